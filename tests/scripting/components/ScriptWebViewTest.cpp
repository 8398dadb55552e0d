/*
 * Checks a script's web view component together with the WebViewData behind it, playing the page's
 * part in C++. Calls from the page are made by invoking the bound callbacks directly, and calls to
 * the page are read from the data's list of persistent calls. The data belongs to the view's id
 * and not to one processor, so bindings made by one script are seen by another view of that id.
 * Cases compile a script that creates the view W before they use view() or data(), and poll the
 * message loop where a change arrives later.
 */
#include "scripting/components/ScriptWebView.h"
#include "frontend/CodeHandler.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using View = ScriptingApi::Content::ScriptWebView;

class ScriptWebViewTest : public test::ScriptModuleTest
{
protected:
    void compileOk(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage() << "\n" << onInit;
    }

    /** A new processor for each case: components outlive compiles. */
    void useNewProcessor()
    {
        // Counts up before use, giving Interface1, Interface2 and so on. The fixture's pointer
        // moves to the new processor, so view() and data() refer to its components from here on.
        processor = new JavascriptMidiProcessor(&mc, "Interface" + juce::String(++numProcessors));
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    int numProcessors = 0;

    // Null when the current content has no web view named W. data() dereferences the result, so it
    // needs a compile that created W.
    View* view() { return dynamic_cast<View*>(processor->getScriptingContent()->getComponentWithName("W")); }
    WebViewData& data() { return *view()->getWebViewData(); }

    /** The page's call of a bound function, with its arguments as JSON. */
    juce::var callFromPage(WebViewData& d, const juce::String& name, const juce::String& args)
    {
        // Gives three distinguishable outcomes: the function's value, "rejected" when invoke
        // returns an empty optional, and "unbound" when no callback has the name.
        for (auto* c : d.getCallbacks())
            if (c->name == name)
                return c->invoke(args).value_or(juce::var("rejected"));

        return "unbound";
    }

    // Gives up silently after 50 turns, so callers check the condition again afterwards.
    void waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 50 && !condition(); ++i)
            runMessageLoop(20);
    }
};

TEST_F(ScriptWebViewTest, ViewsOfOneIdShareTheirBindings)
{
    compileOk("const var W = Content.addWebView('W', 0, 0);"
              "W.bindCallback('next', function(args) { return args[0] + 1; });");
    auto* first = &data();

    useNewProcessor();
    compileOk("const var W = Content.addWebView('W', 0, 0);");
    // The second processor has its own component but must reach the same data object. Its script
    // binds nothing, so the 42 below, from 41 + 1, is computed by the first script's function.
    ASSERT_EQ(&data(), first);
    EXPECT_EQ(callFromPage(data(), "next", "[41]"), juce::var(42));

    // binding the name again replaces the function
    compileOk("const var W = Content.addWebView('W', 0, 0);"
              "W.bindCallback('next', function(args) { return 'again'; });");
    EXPECT_EQ(data().getCallbacks().size(), 1);
    EXPECT_EQ(callFromPage(data(), "next", "[1]"), juce::var("again"));
}

TEST_F(ScriptWebViewTest, BoundFunctionsRunAtOnceAndGiveNothingOnFailure)
{
    compileOk("var got = 0; const var W = Content.addWebView('W', 0, 0);"
              "W.bindCallback('store', function(args) { got = args[0]; return this.getId(); });"
              "W.bindCallback('fail', function(args) { return missingFunction(args); });");

    EXPECT_EQ(callFromPage(data(), "store", "[7]"), juce::var("W")) << "the component is this";
    // Read with no wait in between: the function has run by the time invoke returns.
    EXPECT_EQ(eval("got"), "7");
    // The unknown function is only looked up when the callback runs, so the script compiles and
    // the failure shows up here as an empty result.
    EXPECT_EQ(callFromPage(data(), "fail", "[1]"), juce::var("rejected"));
}

// the bridge's function outlives the script that bound it
TEST_F(ScriptWebViewTest, AFunctionOfAGoneEngineGivesNothing)
{
    compileOk("const var W = Content.addWebView('W', 0, 0); W.bindCallback('f', function(a) { return 1; });");
    // The counted pointer keeps the data and its callbacks alive by itself, whatever the next
    // compile does to the engine that owned the function.
    WebViewData::Ptr kept = &data();
    compileOk("");
    EXPECT_EQ(callFromPage(*kept, "f", "[1]"), juce::var("rejected"));
}

TEST_F(ScriptWebViewTest, CallFunctionWritesItsArgumentAsPageValue)
{
    const std::pair<const char*, juce::String> cases[] = {
        {"'hi'", "setText(\"hi\");"},
        {"3", "setText(3);"},
        {"{'a': [1, 2]}", "setText(" + juce::JSON::toString(juce::JSON::parse("{\"a\": [1, 2]}"), false, 15) + ");"},
        {"'say \"x\" \\\\ end'", "setText(\"say \\\"x\\\" \\\\ end\");"},
    };

    for (const auto& [arg, code] : cases)
    {
        compileOk(juce::String("const var W = Content.addWebView('W', 0, 0); W.callFunction('setText', ") + arg + ");");
        // A plain reference, because C++17 does not let a lambda capture a structured binding.
        const auto& expected = code;
        // Waits for the expected text and not just for an entry, since the shared data may still
        // hold the call of the previous case. The size check then shows that a new call to setText
        // replaces the old one.
        waitFor([&]()
                { return !data().getPersistentCalls().empty() && data().getPersistentCalls()[0].second == expected; });
        ASSERT_EQ(data().getPersistentCalls().size(), 1u) << arg;
        EXPECT_EQ(data().getPersistentCalls()[0].second, code) << arg;
    }

    // a name that is no function name never reaches the page
    const auto code = juce::String(std::rbegin(cases)->second);
    // Taken before the compile, so that an error reported during it counts as a new message.
    const auto before = mc.getConsoleHandler().getNumPendingMessages();
    compileOk("const var W = Content.addWebView('W', 0, 0); W.callFunction('f(1);alert', 2);");
    waitFor([&]() { return mc.getConsoleHandler().getNumPendingMessages() > before; });
    EXPECT_GT(mc.getConsoleHandler().getNumPendingMessages(), before) << "the error reaches the console";
    EXPECT_EQ(data().getPersistentCalls()[0].second, code) << "unchanged";
}

TEST_F(ScriptWebViewTest, FlagsAreWrittenIntoTheViewData)
{
    compileOk("const var W = Content.addWebView('W', 0, 0);");

    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"enableCache", [&]() { return data().isCacheEnabled(); }},
        {"enablePersistence", [&]() { return data().isUsingPersistentCalls(); }},
        {"scaleFactorToZoom", [&]() { return data().scaleFactorToZoom; }},
        {"enableDebugMode", [&]() { return data().debugMode; }},
    };

    for (const auto& [id, flag] : cases)
    {
        // Going on, off and on again covers a change in both directions whatever the flag starts
        // with. There is no wait, so a change made on this thread must reach the data at once.
        for (const bool on : {true, false, true})
        {
            eval(juce::String("W.set('") + id + "', " + (on ? "true" : "false") + ")");
            EXPECT_EQ(flag(), on) << id;
        }
    }
}

TEST_F(ScriptWebViewTest, ChangesFromOtherThreadsArriveOnTheMessageThread)
{
    compileOk("const var W = Content.addWebView('W', 0, 0);");
    std::thread([this]() { view()->setPropertyChecked("enableDebugMode", true, false); }).join();
    // The other thread has finished, yet the flag must still be false: the change waits for the
    // message loop, which first turns in waitFor.
    EXPECT_FALSE(data().debugMode);
    waitFor([&]() { return data().debugMode; });
    EXPECT_TRUE(data().debugMode);
}

TEST_F(ScriptWebViewTest, ResetKeepsTheIndexAndDoesNothingWhileCaching)
{
    juce::TemporaryFile page(".html");
    page.getFile().replaceWithText("<html/>");
    // The path goes into a script string literal, where a backslash would start an escape.
    const auto path = page.getFile().getFullPathName().replace("\\", "/");

    // The order matters: caching is on before reset is called, so the binding must survive this
    // first reset.
    compileOk("const var W = Content.addWebView('W', 0, 0); W.setIndexFile(FileSystem.fromAbsolutePath('" + path +
              "')); W.bindCallback('f', function(a) { return 1; }); W.set('enableCache', true); W.reset();");
    EXPECT_EQ(data().indexFile, "/" + page.getFile().getFileName());
    EXPECT_EQ(data().getRootDirectory(), page.getFile().getParentDirectory());
    EXPECT_EQ(data().getCallbacks().size(), 1) << "kept while caching";

    eval("W.set('enableCache', false)");
    eval("W.reset()");
    // With caching off the same call drops the binding, while the index file and root directory
    // stay.
    EXPECT_EQ(data().getCallbacks().size(), 0);
    EXPECT_EQ(data().indexFile, "/" + page.getFile().getFileName());
    EXPECT_EQ(data().getRootDirectory(), page.getFile().getParentDirectory());

    // anything but a file object leaves the index
    eval("W.setIndexFile('other.html')");
    EXPECT_EQ(data().indexFile, "/" + page.getFile().getFileName());
}

} // namespace
} // namespace runa

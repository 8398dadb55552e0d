// Completion tokens of a script processor: the token classes, the method call
// code, include files, and the provider over a script compiled by the real
// interpreter with a fixture API tree.

#include "editors/script/TokenProvider.h"

#include "editors/script/AutoCompletePopup.h"
#include "markdown/DocUpdater.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/TemporaryFolder.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "ui/widgets/JavascriptTokeniser.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using TP = RunaJavascriptEngine::TokenProvider;

// Makes a method node with the three properties the tokens are built from. The arguments keep
// their brackets, because token texts are the name directly followed by this string.
juce::ValueTree method(const char* name, const char* arguments, const char* description = "")
{
    juce::ValueTree m("method");
    m.setProperty("name", name, nullptr);
    m.setProperty("arguments", arguments, nullptr);
    m.setProperty("description", description, nullptr);
    return m;
}

/** Engine, Console, Content, Graphics and ScriptSlider classes with a few methods. */
juce::ValueTree fixtureTree()
{
    juce::ValueTree root("Api");
    // The class names matter to the tests below: Graphics methods are offered behind "g.", and
    // ScriptSlider methods behind variables that hold a knob, as in Knob1.setValue(double value).
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> classes[] = {
        {"Engine", {{"getUptime", "()"}, {"getSampleRate", "()"}}},
        {"Console", {{"print", "(var debug)"}, {"stop", "(bool condition)"}}},
        {"Content", {{"addKnob", "(String name, int x, int y)"}, {"getComponent", "(var name)"}}},
        {"Graphics", {{"fillAll", "(var colour)"}, {"drawText", "(String text, var area)"}}},
        {"ScriptSlider", {{"setValue", "(double value)"}, {"getValue", "()"}}}};

    for (const auto& c : classes)
    {
        juce::ValueTree node(c.first);

        for (const auto& m : c.second)
            node.appendChild(method(m.first, m.second, "does it"), nullptr);

        root.appendChild(node, nullptr);
    }

    return root;
}

TEST(ScriptTokens, DotRuleMatchingAndInsertion)
{
    const TP::ApiToken t("Engine", method("getUptime", "()"));
    EXPECT_EQ(t.text, "Engine.getUptime()");
    // The second argument is what stands before the typed word, with its dot. An API method needs
    // its own class there, so the same "get" behind "Synth." finds nothing.
    EXPECT_TRUE(t.matches("get", "Engine.", 0));
    EXPECT_FALSE(t.matches("get", "Synth.", 0));
    // What is typed up to the last dot stays in the editor, so the inserted text starts behind it.
    // "Eng" has no dot, and the class name is inserted too.
    EXPECT_EQ(t.getTextToInsert("Engine.get"), "getUptime()");
    EXPECT_EQ(t.getTextToInsert("Eng"), "Engine.getUptime()");
    EXPECT_EQ(t.colour, juce::Colour(0xff66aacc));
    // The link is written in lower case, while the token's text keeps the case of the method.
    EXPECT_EQ(t.getHelpLink().toString(MarkdownLink::Format::Full), "/scripting/scripting-api/engine#getuptime");

    const TP::KeywordToken k("while");
    EXPECT_TRUE(k.matches("whi", "", 0));
    // A keyword belongs to no object, so any prefix such as "Engine." rules it out even though the
    // typed letters fit.
    EXPECT_FALSE(k.matches("whi", "Engine.", 0));
    EXPECT_EQ(k.priority, 50);
}

TEST(ScriptTokens, MethodCallCodeWritesOutCallbacks)
{
    // The nodes name neither g nor newTempo: the code writer supplies these callback parameters
    // itself, depending on the method. Arguments before the callback stay as they are, as bool
    // sync does. The last row shows a second form, for a method that isn't a setter: no line break
    // before the tab and no semicolon at the end.
    const std::pair<juce::ValueTree, const char*> cases[] = {
        {method("setTimerCallback", "(var timerCallback)"), "v.setTimerCallback(function()\n{\n\t \n});"},
        {method("setPaintRoutine", "(var paintFunction)"), "v.setPaintRoutine(function(g)\n{\n\t \n});"},
        {method("setOnTempoChange", "(bool sync, var f)"),
         "v.setOnTempoChange(bool sync, function(newTempo)\n{\n\t \n});"},
        {method("setValue", "(double value)"), "v.setValue(double value)"},
        {method("call", "(var callback)"), "v.call(function()\n{\t \n})"}};

    for (const auto& c : cases)
        EXPECT_EQ(TP::createMethodCallCode(c.first, "v"), juce::String(c.second));

    // the callback's empty body is the parameter range
    auto info = std::make_shared<LambdaValueInformation>([] { return juce::var(); }, juce::Identifier("v"),
                                                         juce::Identifier(), 1, DebugLocation(), juce::String());
    const TP::ObjectMethodToken t(method("setTimerCallback", "(var timerCallback)"), info);
    // The ranges count from the start of the text that is inserted, not of the token's full text,
    // so both calls must be given the same typed text.
    const auto ranges = t.getParameterRanges("v.set");
    // Stops here when there is no range, because ranges[0] is read next.
    ASSERT_EQ(ranges.size(), 1);
    // The inserted text holds a single blank, the one between the tab and the line break, so a
    // result of " " fixes the range to exactly that character.
    EXPECT_EQ(t.getTextToInsert("v.set").substring(ranges[0].getStart(), ranges[0].getEnd()), " ");
}

TEST(ScriptTokens, DocReferenceFollowsTheSiteSetting)
{
    // This is a reference to a setting shared by the whole program. The checks below are EXPECTs,
    // which go on after a failure, so the old value is put back in any case.
    auto& site = DocUpdater::onlineDocumentationAddress();
    const auto previous = site;

    site = {};
    EXPECT_EQ(TP::ApiToken("Engine", method("getUptime", "()", "Uptime.")).helpText, "Uptime.");

    // With an address set, the description is followed by a Markdown link. It uses the same
    // lower-case path as getHelpLink, with index.html put in before the anchor.
    site = "https://docs.example";
    EXPECT_EQ(TP::ApiToken("Engine", method("getUptime", "()", "Uptime.")).helpText,
              "Uptime.  \n[Doc Reference](https://docs.example/scripting/scripting-api/engine/index.html#getuptime)");
    site = previous;
}

TEST(ScriptTokens, IncludeFilesOfTheScriptsFolder)
{
    const auto folder = test::uniqueTempFolder("script_includes");
    folder.createDirectory();
    const auto write = [&](const char* path)
    {
        // create() also makes the parent directories, so a path such as sub/dir/helper.js needs no
        // preparation.
        auto f = folder.getChildFile(path);
        f.create();
        return f;
    };

    write("main.js");
    const auto included = write("included.js");
    write("sub/dir/helper.js");
    write("ScriptProcessors/Interface.js");
    write("lib/ScriptProcessorsTools.js");
    write("notes.txt");

    mcl::TokenCollection::List tokens;
    // Of the six files three remain. included.js is in the list passed here, notes.txt is no
    // script, and Interface.js lies in a folder named ScriptProcessors. A file whose name merely
    // starts with that word, like lib/ScriptProcessorsTools.js, is still offered.
    TP::addIncludeFileTokens(tokens, folder, {included});
    juce::StringArray texts;

    for (auto* t : tokens)
        texts.add(t->text);

    // The order in which a folder is read isn't fixed, so the texts are sorted before they are
    // compared as one string.
    texts.sort(false);
    EXPECT_EQ(texts.joinIntoString("|"), "include(\"lib/ScriptProcessorsTools.js\");|include(\"main.js\");|"
                                         "include(\"sub/dir/helper.js\");");
    EXPECT_EQ(tokens[0]->colour, juce::Colour(0xffff00ff));
    EXPECT_TRUE(tokens[0]->helpText.startsWith("`" + folder.getFullPathName()));
    folder.deleteRecursively();
}

/** A script processor whose holder describes a few API classes. */
struct ApiTreeProcessor : public JavascriptMidiProcessor
{
    using JavascriptMidiProcessor::JavascriptMidiProcessor;
    // Replaces the API description of the real processor, so the expected tokens depend on the few
    // methods of fixtureTree() and not on the full API.
    juce::ValueTree getScriptApiTree() const override { return tree; }
    juce::ValueTree tree = fixtureTree();
};

class TokenProviderTest : public ::testing::Test
{
protected:
    TokenProviderTest()
    {
        // The processor is handed to the chain's handler. The fixture keeps a plain pointer and
        // doesn't delete it.
        processor = new ApiTreeProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    // Replaces the onInit text, which is snippet 0, and compiles it. A failed ASSERT leaves this
    // helper but not the calling test, which goes on with whatever state the compilation left.
    void compile(const juce::String& onInit)
    {
        processor->getSnippet(0)->replaceText(onInit);
        JavascriptProcessor::SnippetResult result;
        // The callback writes to a local variable by reference, so it has to run before
        // compileScript returns.
        processor->compileScript([&result](const JavascriptProcessor::SnippetResult& r) { result = r; });
        ASSERT_TRUE(result.r.wasOk()) << result.r.getErrorMessage();
    }

    juce::StringArray tokenTexts(TP& provider)
    {
        mcl::TokenCollection::List list;
        provider.addTokens(list);
        juce::StringArray texts;

        for (auto* t : list)
            texts.add(t->text);

        return texts;
    }

    test::MasterChainController mc;
    ApiTreeProcessor* processor = nullptr;
};

TEST_F(TokenProviderTest, TokensOfACompiledScript)
{
    compile("const var Knob1 = Content.addKnob(\"Knob1\", 0, 0);\n"
            "namespace Foo { const var bar = 2; }\n"
            "var counter = 12;\n");

    TP provider(processor);
    const auto texts = tokenTexts(provider);

    // One example of each source: script variables, API methods under their class name, the
    // Graphics methods under "g.", and words of the language.
    const char* expected[] = {"Knob1",
                              "counter",
                              "Engine.getUptime()",
                              "Console.print(var debug)",
                              "Content.addKnob(String name, int x, int y)",
                              "g.fillAll(var colour)",
                              "var",
                              "isDefined",
                              "namespace"};

    for (auto* e : expected)
        EXPECT_TRUE(texts.contains(e)) << e << " in " << texts.joinIntoString(" | ");

    // nothing with subscripts or placeholders survives the clean-up
    for (const auto& t : texts)
    {
        // Debug rows also exist for elements and for inner scopes. Their raw names can't be typed
        // as they stand, so they must not reach the list.
        EXPECT_FALSE(t.contains("[")) << t;
        EXPECT_FALSE(t.contains("%PARENT%")) << t;
        EXPECT_FALSE(t.endsWith(".locals")) << t;
    }

    EXPECT_FALSE(texts.contains(""));
}

TEST_F(TokenProviderTest, CompletionsForTypedTextOnACompiledScript)
{
    compile("const var Knob1 = Content.addKnob(\"Knob1\", 0, 0);\n"
            "var counter = 12;\n"
            "namespace Foo { reg level = 3; const var bar = 2; inline function twice(x) { return x * 2; }\n"
            "                const var knob = Content.addKnob(\"Knob2\", 0, 50); }\n");

    TP provider(processor);
    // The list is filled once. The cases below filter it with matches(), so one list has to serve
    // each typed text.
    mcl::TokenCollection::List tokens;
    provider.addTokens(tokens);

    // previous and input together are the typed text, split behind its last dot. A text without a
    // dot has an empty previous.
    struct Case
    {
        const char* previous;
        const char* input;
        const char* text;
        const char* inserted;
        const char* firstRange; // the first parameter range of the inserted text, or empty
    };

    const Case cases[] = {
        {"Knob1.", "setV", "Knob1.setValue(double value)", "setValue(double value)", "double value"},
        {"Knob1.", "getV", "Knob1.getValue()", "getValue()", ""},
        {"Console.", "pr", "Console.print(var debug)", "print(var debug)", "var debug"},
        {"g.", "fill", "g.fillAll(var colour)", "fillAll(var colour)", "var colour"},
        {"", "coun", "counter", "counter", ""},
        {"", "whi", "while", "while", ""},
        {"Foo.", "lev", "Foo.level", "level", ""},
        {"Foo.", "ba", "Foo.bar", "bar", ""},
        {"Foo.", "tw", "Foo.twice(x)", "twice(x)", "x"},
        // the methods of an object in a namespace member
        {"Foo.knob.", "setV", "Foo.knob.setValue(double value)", "setValue(double value)", "double value"}};

    for (const auto& c : cases)
    {
        juce::StringArray matching;
        mcl::TokenCollection::Token* found = nullptr;

        for (auto* t : tokens)
        {
            // Several tokens may match, so the wanted one is found by its full text. The others
            // are collected to make a failure readable.
            if (!t->matches(c.input, c.previous, 0))
                continue;

            matching.add(t->text);

            if (t->text == c.text)
                found = t;
        }

        // The token is used right below, so a missing one has to end the test here.
        ASSERT_NE(found, nullptr) << c.previous << c.input << " offers " << matching.joinIntoString(" | ");
        const juce::String typed = juce::String(c.previous) + c.input;
        // Only the part behind the last dot is replaced: for "Foo.knob.setV" the inserted text is
        // "setValue(double value)".
        const auto inserted = found->getTextToInsert(typed);
        EXPECT_EQ(inserted, c.inserted);

        // For "setValue(double value)" the first range is 9 to 21: "setValue(" has 9 characters
        // and "double value" has 12. After a completion this is the part to be typed over.
        const auto ranges = found->getParameterRanges(typed);
        const auto first =
            ranges.isEmpty() ? juce::String() : inserted.substring(ranges[0].getStart(), ranges[0].getEnd());
        EXPECT_EQ(first, c.firstRange) << c.text;

        // what stands before the dot decides
        if (juce::String(c.previous).isNotEmpty())
        {
            // No case uses "Engine." as its prefix, so a match here would mean that the typed
            // letters alone had decided.
            EXPECT_FALSE(found->matches(c.input, "Engine.", 0)) << c.text;
        }
    }
}

TEST_F(TokenProviderTest, IncludeTokensLeaveOutWhatTheProcessorIncludes)
{
    const auto folder = test::uniqueTempFolder("processor_includes");
    const auto write = [&](const char* path, const char* text)
    {
        auto f = folder.getChildFile(path);
        // Makes the missing parent folders before the text is written.
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text);
        return f;
    };

    const auto helper = write("lib/helper.js", "var helperValue = 5;");
    write("main.js", "var m = 1;");
    write("sub/dir/tools.js", "var t = 1;");
    write("ScriptProcessors/Interface.js", "var i = 1;");

    // The file is included by its full path, since the temporary folder isn't the scripts folder
    // of this processor.
    compile("include(\"" + helper.getFullPathName() + "\");\nvar a = helperValue;\n");
    // Checks that the compilation really registered the included file. Otherwise its absence from
    // the tokens below would have another cause.
    ASSERT_EQ(processor->getNumWatchedFiles(), 1);
    ASSERT_EQ(processor->getWatchedFile(0)->getFile(), helper);

    TP provider(processor);
    mcl::TokenCollection::List tokens;
    // Unlike the call in the test above, no list of included files is passed: the provider takes
    // it from its processor, and lib/helper.js drops out.
    provider.addIncludeFileTokens(tokens, folder);
    juce::StringArray texts;

    for (auto* t : tokens)
        texts.add(t->text);

    texts.sort(false);
    EXPECT_EQ(texts.joinIntoString("|"), "include(\"main.js\");|include(\"sub/dir/tools.js\");");

    // the plug-in's file handler has no scripts folder: a rebuild offers none
    for (const auto& t : tokenTexts(provider))
        EXPECT_FALSE(t.startsWith("include(\"")) << t;

    folder.deleteRecursively();
}

TEST_F(TokenProviderTest, KeywordsWithoutAnEngineAndAbortDuringACompile)
{
    {
        // Without a processor there are no tokens at all, not even the keywords.
        TP provider(nullptr);
        mcl::TokenCollection::List list;
        provider.addTokens(list);
        EXPECT_EQ(list.size(), 0);
    }

    TP provider(processor);
    // This processor hasn't compiled anything yet, but the words of the language are there
    // already.
    const auto before = tokenTexts(provider);
    EXPECT_TRUE(before.contains("var"));
    EXPECT_TRUE(before.contains("readLock"));

    // a compile in progress empties the list between debug objects
    compile("var a = 1; var b = 2;");
    processor->tree.removeChild(processor->tree.getChildWithName("Content"), nullptr);
    {
        // Marks the processor as compiling until the end of this block.
        const ApiProviderBase::Holder::ScopedCompileState compiling(*processor);
        EXPECT_TRUE(provider.shouldAbortRebuild(nullptr));
        mcl::TokenCollection::List list;
        // A token from before the call shows that an aborted run empties the list, which a run
        // that merely added nothing would not do.
        list.add(new mcl::TokenCollection::Token("earlier"));
        provider.addTokens(list);
        EXPECT_EQ(list.size(), 0);
    }
}

TEST_F(TokenProviderTest, RebuildsAfterItsOwnCompilationAndClearsOnAbort)
{
    compile("var a = 1;");
    mcl::TokenCollection::Ptr collection(new mcl::TokenCollection("js"));
    // Makes rebuild() do its work within the call, so the tokens can be checked on the next line.
    collection->useBackgroundThread = false;
    auto* provider = new TP(processor);
    collection->addTokenProvider(provider);
    collection->setDirty();
    collection->rebuild();
    EXPECT_GT(collection->getTokens().size(), 0);

    // the engine's abort clears the list; rebuilds subscribe only once
    collection->setDirty();
    collection->rebuild();
    // A synchronous message is delivered before the call returns, so the list has to be empty at
    // once.
    processor->getScriptEngine()->getAbortBroadcaster().sendMessage(juce::sendNotificationSync, true);
    EXPECT_EQ(collection->getTokens().size(), 0);

    // A compilation reported for something other than the provider's own processor must not mark
    // the collection for another rebuild.
    provider->scriptCompiled(nullptr);
    EXPECT_FALSE(collection->isDirty());
}

TEST_F(TokenProviderTest, RebuildsWhileTheScriptRecompilesOnThisThread)
{
    compile("var a = 1; const var k = Content.addKnob(\"k\", 0, 0);");
    mcl::TokenCollection::Ptr collection(new mcl::TokenCollection("js"));
    collection->addTokenProvider(new TP(processor));

    std::atomic<bool> stop{false};
    // The thread uses collection and stop by reference, so it has to be joined before they go. A
    // failed compile() in the loop below doesn't get in the way, since its ASSERT leaves just the
    // helper.
    std::thread rebuilder(
        [&]
        {
            while (!stop)
            {
                collection->signalRebuild();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        compile("var a = " + juce::String(i) + "; const var k = Content.addKnob(\"k\", 0, 0);");
        // Lets the message thread deliver what the compilation and the rebuilds have posted to it
        // before the next compilation starts.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    stop = true;
    rebuilder.join();
    // The provider works on the fixture's processor, so it is taken out while that still exists
    // and after the last signal was sent.
    collection->clearTokenProviders();
}

// The script thread recompiles in a loop while the collection's thread
// rebuilds and an editor over the processor is typed into and completes
// (ThreadSanitizer). A rebuild waiting for lock 1 held by a compile, whose
// engine abort empties the list under the build lock, deadlocked both.
TEST_F(TokenProviderTest, RebuildsWhileTheScriptThreadRecompiles)
{
    compile("var a = 1; const var k = Content.addKnob(\"k\", 0, 0);");
    mcl::TokenCollection::Ptr collection(new mcl::TokenCollection("js"));
    collection->addTokenProvider(new TP(processor));

    // The document and the tokeniser are declared before the editor that refers to them, so they
    // are destroyed after it.
    juce::CodeDocument doc;
    JavascriptTokeniser tokeniser;
    JavascriptCodeEditor editor(doc, &tokeniser, processor, "onInit");

    constexpr int numCompiles = 30;
    // Counted up in the compile callback and read by both the pusher and the message thread, hence
    // atomic.
    std::atomic<int> compiled{0};
    auto& pool = mc.getJavascriptThreadPool();

    std::thread pusher(
        [&]
        {
            // Each round waits until its own compilation is counted, so at most one of them is
            // pending. The loop below keeps the message thread running in the meantime.
            for (int i = 0; i < numCompiles; ++i)
            {
                pool.pushCompilationForModule(processor,
                                              [&compiled](Processor* p)
                                              {
                                                  dynamic_cast<JavascriptProcessor*>(p)->compileScript(
                                                      [&compiled](const JavascriptProcessor::SnippetResult&)
                                                      { ++compiled; });
                                                  return SafeFunctionCall::done;
                                              });

                while (compiled < i + 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    while (compiled < numCompiles && juce::Time::getMillisecondCounter() < deadline)
    {
        // The rebuild runs on the collection's thread, while typing, opening and closing the popup
        // happen here, each with a possible compilation alongside.
        collection->signalRebuild();
        editor.insertTextAtCaret("a");
        editor.openAutocomplete();
        editor.closeAutocomplete({});

        // an editor opened meanwhile: the compile's clear message reaches it only once it is built
        {
            // This editor has its own document and is gone again before messages are dispatched,
            // so it is built and destroyed at changing points of a compilation.
            juce::CodeDocument otherDoc;
            JavascriptCodeEditor opened(otherDoc, &tokeniser, processor, "onInit");
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }

    pusher.join();
    EXPECT_EQ(compiled.load(), numCompiles);
    collection->clearTokenProviders();
}

} // namespace
} // namespace runa

// The "document", element and style objects that dialog scripts see, run
// through the state's engine on a three-page dialog.

#include "dialogs/Dom.h"
#include "dialogs/Element.h"
#include "dialogs/EventConsole.h"
#include "tests/AllocationCounting.h"
#include "tests/ClipboardLock.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

namespace runa::multipage::test
{
namespace
{

const char* threePages = R"({"Children": [
  {"Type": "List", "Children": [
    {"Type": "TextInput", "ID": "textId", "Text": "Name", "Style": "margin: 4px; color: blue;"},
    {"Type": "Button", "ID": "ok", "Text": "OK", "Enabled": true},
    {"Type": "Button", "ID": "other", "Text": "Other"},
    {"Type": "List", "ID": "box", "Children": [{"Type": "SimpleText", "ID": "inner", "Text": "inside"}]},
    {"Type": "SimpleText", "ID": "label", "Text": "plain", "Style": "content: \"a;b\"; width: 10px"},
    {"Type": "JavascriptFunction", "ID": "act", "EventTrigger": "OnCall", "Code": "state.called = 1;"}]},
  {"Type": "List", "Children": [{"Type": "TextInput", "ID": "textId", "Text": "Second"}]},
  {"Type": "List", "Children": [{"Type": "Button", "ID": "last", "Text": "Last"}]}]})";

class ScriptApiTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        makeDialog(threePages);
        engine = state->getJavascriptEngine();
    }

    /** Runs the statements before the last ';' and gives the value of the
        expression after it as JSON, or the first error message. */
    juce::String run(const juce::String& code)
    {
        const auto split = code.lastIndexOfChar(';') + 1;
        const auto statements = code.substring(0, split);
        auto r = statements.isNotEmpty() ? engine->execute(statements) : juce::Result::ok();

        if (r.failed())
            return "error: " + r.getErrorMessage();

        const auto expression = code.substring(split).trim();
        const auto v = expression.isNotEmpty() ? engine->evaluate(expression, &r) : juce::var::undefined();

        if (r.failed())
            return "error: " + r.getErrorMessage();

        return juce::JSON::toString(v, true);
    }

    juce::var definition(const juce::String& id)
    {
        auto* p = dialog->findPageBaseForID(id);
        return p != nullptr ? p->getInfoObject() : juce::var();
    }

    juce::JavascriptEngine* engine = nullptr;
};

TEST_F(ScriptApiTest, DocumentMethodsGiveTheirResultsOrExactErrors)
{
    const runa::test::ClipboardLock clipboard;
    const std::pair<const char*, const char*> cases[] = {
        // lookups
        {"var a = document.getElementById('textId'); a.mark = 5; document.getElementById('textId').mark", "5"},
        {"typeof document.getElementById('nothing')", "\"undefined\""},
        {"document.getElementById('').getAttribute('id')", "undefined"},
        {"document.getElementById()", "error: Argument amount mismatch: Expected 1"},
        {"document.getElementByTagName('Button').length", "2"},
        {"document.getElementByTagName('Button')[1].Text", "\"Other\""},
        {"document.getElementByTagName('Nothing').length", "0"},
        // creation
        {"document.createElement('div').getAttribute('Type')", "error: Unknown attribute Type"},
        {"typeof document.createElement('List').innerText", "\"undefined\""},
        {"typeof document.createElement('no tag').innerText", "\"undefined\""},
        {"document.createElement()", "error: Argument amount mismatch: Expected 1"},
        // style data, clipboard, quiet counts
        {"typeof document.getStyleData()", "\"object\""},
        {"document.getStyleData(1)", "error: Argument amount mismatch: Expected 0"},
        {"document.setStyleData()", "error: Argument amount mismatch: Expected 1"},
        {"document.copyToClipboard()", "undefined"},
        {"document.copyToClipboard('copied'); document.getClipboardContent(1, 2)", "\"copied\""},
        {"document.readFile()", "\"\""},
        {"document.writeFile('/tmp/x')", "false"},
        {"document.readFile('relative/file.txt')", "\"\""},
        {"document.writeFile('relative/file.txt', 'x')", "false"},
        {"document.writeFile('~/file.txt', 'x')", "false"},
        // listeners and callbacks
        {"document.addEventListener('click')", "error: Argument amount mismatch: Expected 2"},
        {"document.removeEventListener('click')", "error: Argument amount mismatch: Expected 2"},
        {"document.clearEventListeners()", "error: Argument amount mismatch: Expected 1"},
        {"document.bindCallback('x')", "error: Argument amount mismatch: Expected 2"},
        {"var bad = document.bindCallback('x', function() { return missing(); }); bad()",
         "error: Line 1, column 65 : This expression is not a function!"},
        {"Console.print()", "error: Argument amount mismatch: Expected 1"},
        {"Console.setError('x')", "error: Argument amount mismatch: Expected 2"}};

    for (const auto& [code, expected] : cases)
        EXPECT_EQ(run(code), expected) << code;

    const auto created = engine->evaluate("JSON.stringify(document.createElement('div'))").toString();
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(created), true),
              R"({"Type": "List", "NoLabel": true, "Children": []})");

    auto* dom = dynamic_cast<Dom*>(engine->getRootObjectProperties()["document"].getDynamicObject());
    ASSERT_NE(dom, nullptr);
    EXPECT_EQ(dom->getMethodHelp("navigate"), "Navigates to the page with the given index");
    EXPECT_EQ(dom->getMethodHelp("getElementByTagName"),
              "Returns an array with all elements that match the given Type.");
}

TEST_F(ScriptApiTest, ElementMethodsAndAttributes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"document.getElementById('ok').getAttribute('disabled')", "false"},
        {"document.getElementById('ok').setAttribute('disabled', true)", "0"},
        {"document.createElement('div').getAttribute('disabled')", "true"},
        {"document.getElementById('ok').getAttribute('foo')", "error: Unknown attribute foo"},
        {"typeof document.getElementById('ok').getAttribute('Items')", "\"undefined\""},
        {"document.getElementById('ok').getAttribute('Code')", "undefined"},
        {"document.getElementById('ok').getAttribute('id')", "\"ok\""},
        {"document.getElementById('ok').getAttribute()", "error: Argument amount mismatch: Expected 1"},
        {"document.getElementById('ok').setAttribute('id')", "error: Argument amount mismatch: Expected 2"},
        {"document.getElementById('ok').updateElement(1)", "error: Argument amount mismatch: Expected 0"},
        {"document.getElementById('ok').addEventListener('click')",
         "error: addEventListener needs 2 arguments (event type and function)"},
        {"document.getElementById('ok').removeEventListener('click')",
         "error: removeEventListener needs 2 arguments (event type and function)"},
        {"document.getElementById('label').appendChild(document.createElement('div'))",
         "error: Can't append to non-container type"},
        {"document.getElementById('label').replaceChildren([])", "error: Can't replace children of non-container type"},
        {"document.getElementById('box').appendChild(3)", "true"},
        {"document.getElementById('label').style.content", "\"\\\"a;b\\\"\""},
        {"document.getElementById('label').style.width", "\"10px\""},
        {"var st = document.getElementById('textId').style; st.margin + '|' + st.color", "\"4px|blue\""}};

    for (const auto& [code, expected] : cases)
        EXPECT_EQ(run(code), expected) << code;

    EXPECT_FALSE(static_cast<bool>(definition("ok")["Enabled"]));
    EXPECT_EQ(definition("box")["Children"].size(), 1) << "a number is no element";
}

TEST_F(ScriptApiTest, TheStyleIsWrittenBackWithoutSpacesInItsOrder)
{
    EXPECT_EQ(run("document.getElementById('textId').style.color = 'red'; 0"), "0");

    // the engine and the document's cache still hold the element and its style
    EXPECT_EQ(definition("textId")["Style"].toString(), "margin: 4px; color: blue;");

    // releasing the document releases its cached elements and their styles
    ASSERT_TRUE(engine->execute("document = undefined;").wasOk());
    EXPECT_EQ(definition("textId")["Style"].toString(), "margin:4px;color:red;");
    EXPECT_EQ(dialog->findPageBaseForID("textId")->getProperties()["inline-style"].toString(), "margin:4px;color:red;");
}

TEST_F(ScriptApiTest, StyleTextsSplitOutsideQuotes)
{
    using S = Element::StyleObject;
    const std::pair<const char*, const char*> cases[] = {{"margin: 4px; color: blue;", "margin=4px|color=blue"},
                                                         {"content: \"a;b\"; x: 1", "content=\"a;b\"|x=1"},
                                                         {" : 4px; empty: ; novalue; a:b:c", "a=b:c"},
                                                         {"", ""},
                                                         {"\"unclosed; a: b", "\"unclosed; a=b"}};

    for (const auto& [text, expected] : cases)
    {
        juce::StringArray pairs;

        for (const auto& [name, value] : S::parse(text))
            pairs.add(name + "=" + value);

        EXPECT_EQ(pairs.joinIntoString("|"), expected) << text;
    }
}

/** A style object on a definition of the style, kept alive by the returned element. */
juce::var elementOfStyle(State& state, const juce::String& style, juce::var& definition)
{
    auto* o = new juce::DynamicObject();
    definition = juce::var(o);
    o->setProperty("Type", "List");
    o->setProperty("Style", style);
    return juce::var(new Element(state, definition));
}

TEST(ElementStyle, RepeatedNamesKeepTheirFirstPlaceAndLastValue)
{
    State::Ptr state = new State(juce::var());
    juce::var definition;

    {
        auto element = elementOfStyle(*state, "a: 1; b: 2; a: 3; c: 4; b: 5", definition);
        auto* style = element.getDynamicObject()->getProperty("style").getDynamicObject();
        ASSERT_NE(style, nullptr);

        juce::StringArray pairs;

        for (const auto& nv : style->getProperties())
            pairs.add(nv.name.toString() + "=" + nv.value.toString());

        EXPECT_EQ(pairs.joinIntoString("|"), "a=3|b=5|c=4");
        style->setProperty("b", "6");
        style->setProperty("d", "7");
    }

    EXPECT_EQ(definition["Style"].toString(), "a:3;b:6;c:4;d:7;");
    state->finish();
}

TEST(ElementStyle, AStyleOfMoreNamesThanAnObjectHoldsStaysAsWritten)
{
    // each property name joins the toolkit's pool of names, a sorted array,
    // and each was set by a search along the names before it
    const auto style = [](int numNames)
    {
        juce::MemoryOutputStream text;

        for (int i = numNames; i > 0; --i)
            text << "p" << i << ":" << i << ";";

        return text.toString();
    };

    constexpr auto limit = Element::StyleObject::MaxProperties;
    State::Ptr state = new State(juce::var());

    for (const auto numNames : {limit, limit + 1})
    {
        juce::var definition;
        const auto written = style(numNames) + "p1:again";

        {
            auto element = elementOfStyle(*state, written, definition);
            auto* s = element.getDynamicObject()->getProperty("style").getDynamicObject();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->getProperties().size(), numNames > limit ? 0 : numNames);
            s->setProperty("color", "red");
        }

        const auto back = definition["Style"].toString();

        if (numNames > limit)
            EXPECT_TRUE(back == written + ";color:red;")
                << "kept as written, the new one after: " << back.getLastCharacters(40);
        else
            EXPECT_TRUE(back.endsWith("p2:2;p1:again;color:red;")) << back.getLastCharacters(40);
    }

    state->finish();
}

TEST(ElementMarkup, MarkupOfTooManyNamesIsRefusedUnparsed)
{
    // each new name joins the toolkit's pool of names, a sorted array, and
    // the converter walks an element's attributes along their list
    const auto oneElement = [](int numAttributes)
    {
        juce::MemoryOutputStream text;
        text << "<p";

        for (int i = 0; i < numAttributes; ++i)
            text << " a" << i << "=\"1\"";

        text << ">x</p>";
        return text.toString();
    };

    const auto manyElements = [](int numNames)
    {
        juce::MemoryOutputStream text;

        for (int i = numNames; i > 0; --i)
            text << "<p a" << i << "=\"1\">x</p>";

        return text.toString();
    };

    constexpr auto most = Element::MaxMarkupAttributes;
    constexpr auto names = Element::MaxMarkupNames;

    const std::pair<juce::String, const char*> cases[] = {
        {oneElement(most), nullptr},
        {oneElement(most + 1), "Markup with an element of more than 256 attributes"},
        {manyElements(names - 2), nullptr},
        {manyElements(names - 1), "Markup of more than 65536 distinct names"},
    };

    for (const auto& [markup, error] : cases)
    {
        try
        {
            const auto list = Element::convertInnerHtml(markup);
            EXPECT_EQ(error, nullptr) << markup.substring(0, 40);
            EXPECT_TRUE(list["Children"].isArray());
        }
        catch (const juce::String& message)
        {
            EXPECT_EQ(message, juce::String(error != nullptr ? error : "")) << markup.substring(0, 40);
        }
    }
}

TEST(ElementStyle, StyleTextsAreSplitAndWrittenWithoutACopyPerPiece)
{
    // a text grown a character or a declaration at a time copies itself
    // again and again: the work grew with the square of the style's length
    const auto longValue = "color: " + juce::String::repeatedString("x", 20000) + "; width: 1px";

    {
        const runa::test::ScopedAllocationCounter counter;
        const auto list = Element::StyleObject::parse(longValue);
        EXPECT_LT(counter.getNumAllocations(), 64);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].second.length(), 20000);
    }

    juce::MemoryOutputStream declarations;

    for (int i = 0; i < 2000; ++i)
        declarations << "p" << i << ":" << i << ";";

    State::Ptr state = new State(juce::var());
    auto* o = new juce::DynamicObject();
    const juce::var definition(o);
    o->setProperty("Type", "List");
    o->setProperty("Style", declarations.toString());

    {
        juce::var element(new Element(*state, definition));
        element.getDynamicObject()->getProperty("style").getDynamicObject()->setProperty("p0", "changed");

        // the released style writes itself back
        const runa::test::ScopedAllocationCounter counter;
        element = juce::var();
        EXPECT_LT(counter.getNumAllocations(), 200);
    }

    EXPECT_TRUE(definition["Style"].toString().startsWith("p0:changed;p1:1;"));
    EXPECT_TRUE(definition["Style"].toString().endsWith("p1999:1999;"));
    state->finish();
}

TEST_F(ScriptApiTest, TextReachesTheComponentWhenTheElementIsUpdated)
{
    EXPECT_EQ(run("var t = document.getElementById('inner'); t.innerText = 'changed'; t.innerText"), "\"changed\"");
    EXPECT_EQ(definition("inner")["Text"].toString(), "changed");

    auto* before = dialog->findPageBaseForID("inner");
    EXPECT_EQ(run("t.updateElement(); 0"), "0");
    EXPECT_NE(dialog->findPageBaseForID("inner"), nullptr);
    EXPECT_EQ(dialog->findPageBaseForID("inner")->getInfoObject()["Text"].toString(), "changed");
    juce::ignoreUnused(before);
}

TEST_F(ScriptApiTest, ChildrenAreAppendedReplacedAndParsedFromMarkup)
{
    EXPECT_EQ(run("var box = document.getElementById('box');"
                  "var a = document.createElement('button'); a.id = 'a';"
                  "var b = document.createElement('span'); b.id = 'b';"
                  "box.replaceChildren([a, 3, b])"),
              "true");

    const auto children = definition("box")["Children"];
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0]["ID"].toString(), "a");
    EXPECT_EQ(children[1]["Type"].toString(), "SimpleText");
    EXPECT_NE(dialog->findPageBaseForID("a"), nullptr) << "the live container builds the new children";

    EXPECT_EQ(run("box.appendChild(document.createElement('img'))"), "true");
    EXPECT_EQ(definition("box")["Children"].size(), 3);

    // malformed markup fails like a parse error and changes nothing
    const auto broken = run("box.innerHTML = '<p>open'; 0");
    EXPECT_TRUE(broken.startsWith("error: ")) << broken;
    EXPECT_GT(broken.length(), 8);
    EXPECT_EQ(definition("box")["Children"].size(), 3);

    juce::String deep;

    for (int i = 0; i < 200; ++i)
        deep << "<div>";

    EXPECT_EQ(run("box.innerHTML = '" + deep + "'; 0"), "error: Markup nested too deeply");
    EXPECT_EQ(definition("box")["Children"].size(), 3);

    EXPECT_EQ(run("box.innerHTML = '<button id=\"h1\">x</button><p id=\"h2\">y</p>'; box.innerHTML"),
              "\"<button id=\\\"h1\\\">x</button><p id=\\\"h2\\\">y</p>\"");
    ASSERT_EQ(definition("box")["Children"].size(), 2);
    EXPECT_EQ(definition("box")["Children"][1]["Type"].toString(), "MarkdownText");
    EXPECT_NE(dialog->findPageBaseForID("h1"), nullptr);

    // without children the markup is the text
    EXPECT_EQ(run("var l = document.getElementById('label'); l.innerHTML = '<b>'; l.innerText"), "\"<b>\"");
}

TEST_F(ScriptApiTest, ElementListenersAreKeptPerComponentAndRemovedTogether)
{
    EXPECT_EQ(run("var n = 0; function f() { n++; }"
                  "var ok = document.getElementById('ok');"
                  "ok.addEventListener('click', f); ok.addEventListener('click', f); 0"),
              "0");

    auto* button = dialog->findPageBaseForID("ok");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->elementListeners.size(), 2);

    button->callOnValueChange("click");
    EXPECT_EQ(run("n"), "2");

    // during the calls "this" is the element the script already holds
    EXPECT_EQ(
        run("ok.mark = 'held'; var seen = ''; ok.addEventListener('change', function() { seen = this.mark; }); 0"),
        "0");
    button->callOnValueChange("change");
    EXPECT_EQ(run("seen"), "\"held\"");
    EXPECT_EQ(engine->getRootObjectProperties()["this"].getDynamicObject(), nullptr) << "and is cleared afterwards";
    button->elementListeners.removeLast();

    EXPECT_EQ(run("ok.removeEventListener('click', f); 0"), "0");
    EXPECT_EQ(button->elementListeners.size(), 0);
}

TEST_F(ScriptApiTest, ListenerGroupsStayOneSetHoweverOftenTheScriptRuns)
{
    const juce::String script = "document.clearEventListeners('page1');"
                                "document.addEventListener('click', function() {});"
                                "document.addEventListener('change', function() {}); 0";

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run(script), "0");

    EXPECT_EQ(state->getNumEventListeners("page1"), 2);

    EXPECT_EQ(run("function g() {} document.addEventListener('click', g); document.addEventListener('click', g);"
                  "document.getElementById('ok') !== undefined"),
              "true");
    EXPECT_EQ(state->getNumEventListeners("page1"), 3);
}

TEST_F(ScriptApiTest, ABoundCallbackWithoutNativeFunctionLogsAndCallsTheScript)
{
    EventRecorder log(*state);
    EXPECT_EQ(run("var cb = document.bindCallback('cb', function(a, b) { return b + a; }); cb(1, 'x')"), "\"x1\"");
    EXPECT_TRUE(log.texts(MessageType::ActionEvent).contains("Firing custom callback: cb - args: 1, \"x\""))
        << log.all().joinIntoString("\n");

    state->setCustomFunction("cb", [](const juce::var::NativeFunctionArgs& a) { return a.arguments[0]; });
    EXPECT_EQ(run("cb(7, 'y')"), "7");
}

TEST_F(ScriptApiTest, NavigateTakesWholeNumbersOfExistingPages)
{
    const std::tuple<const char*, const char*, int> cases[] = {
        {"document.navigate(2, false)", "true", 2},     {"document.navigate(3, false)", "false", -1},
        {"document.navigate(1.0, false)", "true", 1},   {"document.navigate()", "false", -1},
        {"document.navigate(1.5, false)", "false", -1}, {"document.navigate('1', false)", "false", -1},
        {"document.navigate(-1, false)", "false", -1},  {"document.navigate(0, false)", "true", 0}};

    for (const auto& [code, expected, page] : cases)
    {
        state->currentPageIndex = 0;
        dialog->refreshCurrentPage();
        EXPECT_EQ(run(code), expected) << code;
        runMessages(30);

        if (page >= 0)
        {
            EXPECT_EQ(state->currentPageIndex, page) << code;
            const char* ids[] = {"ok", "textId", "last"};
            EXPECT_NE(dialog->findPageBaseForID(ids[page]), nullptr) << code;
        }
    }

    // with submit the page before is checked first
    state->currentPageIndex = 0;
    dialog->refreshCurrentPage();
    EXPECT_EQ(run("document.navigate(1)"), "true");
    runMessages(30);
    EXPECT_EQ(state->currentPageIndex, 1);
}

TEST_F(ScriptApiTest, ACachedElementIsOnlyReturnedWhileItsDefinitionIsShown)
{
    EXPECT_EQ(run("var first = document.getElementById('textId'); first.innerText"), "\"Name\"");

    state->currentPageIndex = 1;
    dialog->refreshCurrentPage();

    EXPECT_EQ(run("var second = document.getElementById('textId'); second.innerText"), "\"Second\"");
    EXPECT_EQ(run("first === second"), "false");
    EXPECT_EQ(run("second === document.getElementById('textId')"), "true");

    state->currentPageIndex = 0;
    dialog->refreshCurrentPage();
    EXPECT_EQ(run("first === document.getElementById('textId')"), "true");
}

TEST_F(ScriptApiTest, ValueAssignmentsWriteTheGlobalState)
{
    EXPECT_EQ(run("var t = document.getElementById('textId'); t.value = 'typed'; t.value"), "\"typed\"");
    EXPECT_EQ(value("textId").toString(), "typed");
}

TEST_F(ScriptApiTest, FilesOnAbsolutePathsOnly)
{
    const auto folder = runa::test::uniqueTempFolder("dialog_script_files");
    EventRecorder log(*state);
    const auto target = folder.getChildFile("a/b/c.txt");
    state->globalState.getDynamicObject()->setProperty("root", folder.getFullPathName());

    EXPECT_EQ(run("document.writeFile('$root/a/b/c.txt', 'one\\ntwo')"), "true");
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.loadFileAsString(), "one\ntwo");
    EXPECT_EQ(run("document.readFile('$root/a/b/c.txt')"), "\"one\\ntwo\"");
    EXPECT_EQ(run("document.readFile('$root/missing.txt')"), "\"\"");

    const auto fileLines = log.texts(MessageType::FileOperation);
    EXPECT_TRUE(fileLines.contains("write " + target.getFullPathName() + " from JS"));
    EXPECT_TRUE(fileLines.contains("load " + target.getFullPathName() + " into JS"));

    const auto before = log.lines.size();
    EXPECT_EQ(run("document.readFile('a/b/c.txt')"), "\"\"");
    EXPECT_EQ(log.lines.size(), before) << "a relative path touches nothing";
    folder.deleteRecursively();
}

} // namespace
} // namespace runa::multipage::test

namespace runa::multipage::test
{
namespace
{

/** A job on the Tasks thread that runs a script the way tasks do: under the
    message-manager lock and the engine lock. */
struct ScriptJob : public State::Job
{
    ScriptJob(State& s, int i) : Job(s, juce::JSON::parse("{\"ID\": \"job" + juce::String(i) + "\"}")), index(i) {}

    juce::Result run() override
    {
        auto& s = getState();

        for (int i = 0; i < 20; ++i)
        {
            s.logMessage(MessageType::ActionEvent, "job " + juce::String(index) + " step " + juce::String(i));

            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return juce::Result::fail("stopped");

            const juce::ScopedLock sl(s.getJavascriptEngineLock());
            const auto r = s.getJavascriptEngine()->execute(
                "Console.print('from task'); var e = document.getElementById('textId'); state.found = e.innerText;");

            if (r.failed())
                return r;
        }

        // without the lock the dialogs are out of reach: nothing is found
        const juce::ScopedLock sl(s.getJavascriptEngineLock());
        s.getJavascriptEngine()->execute("state.unlocked = typeof document.getElementById('textId');");
        return juce::Result::ok();
    }

    int index;
};

TEST_F(ScriptApiTest, TasksLogAndLookUpElementsWhileTheConsoleIsOpen)
{
    EventConsole console(*state);
    EventRecorder log(*state);

    for (int i = 0; i < 3; ++i)
        state->addJob(new ScriptJob(*state, i));

    for (int i = 0; i < 400 && (state->getNumPendingJobs() > 0 || state->isThreadRunning()); ++i)
    {
        // the message thread uses the engine and the page meanwhile
        {
            const juce::ScopedLock sl(state->getJavascriptEngineLock());
            engine->execute("document.getElementById('ok').innerText;");
        }

        runMessages(5);
    }

    runMessages(50);
    EXPECT_FALSE(state->isThreadRunning());
    EXPECT_EQ(value("found").toString(), "Name");
    EXPECT_EQ(value("unlocked").toString(), "undefined");
    EXPECT_EQ(log.texts(MessageType::Javascript).size(), 60);
    EXPECT_TRUE(console.document.getAllContent().contains("job 2 step 19"));
}

} // namespace
} // namespace runa::multipage::test

/*
 * Drives the actions of a dialog described in JSON and checks when they run, when they are skipped
 * and what they leave behind. A test builds a page or a whole dialog, then triggers an action by
 * finding it by ID and performing it, by turning pages or from a script. The outcome is read from
 * the state, the current page, a file or the recorded events. Skips and calls from another thread
 * need the message loop to run before their effect is checked.
 */
#include "dialogs/Action.h"

#include "dialogs/EventConsole.h"
#include "dialogs/FileAction.h"
#include "dialogs/LabelledComponent.h"
#include "tests/ClipboardLock.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

#include <thread>

namespace runa::multipage::test
{

class ActionTest : public DialogFixture
{
protected:
    // Only the page with index 1 receives the elements, the others stay empty. The dialog
    // therefore opens on an empty page, and the first step forward enters the page under test;
    // count must be at least 2 for the elements to appear at all.
    static juce::String pages(int count, const juce::String& elementsOfPage1)
    {
        juce::StringArray list;

        for (int i = 0; i < count; ++i)
            list.add(R"({"Type": "List", "Children": )" + (i == 1 ? elementsOfPage1 : juce::String("[]")) + "}");

        return R"({"Children": [)" + list.joinIntoString(", ") + "]}";
    }
};

TEST_F(ActionTest, TriggersResolveFromTheirTextAndTheLegacyFlags)
{
    using T = factory::Action::TriggerType;

    // Trigger names are case-sensitive, and an unknown one falls back to OnPageLoad. Once
    // CallOnNext is present, the legacy flags decide and EventTrigger is ignored, as the last case
    // shows. ManualAction wins over CallOnNext when both are true.
    const std::pair<const char*, T> cases[] = {
        {R"({})", T::OnPageLoad},
        {R"({"EventTrigger": "OnPageLoadAsync"})", T::OnPageLoadAsync},
        {R"({"EventTrigger": "OnSubmit"})", T::OnSubmit},
        {R"({"EventTrigger": "OnCall"})", T::OnCall},
        {R"({"EventTrigger": "onsubmit"})", T::OnPageLoad},
        {R"({"CallOnNext": true})", T::OnSubmit},
        {R"({"CallOnNext": true, "ManualAction": true})", T::OnCall},
        {R"({"CallOnNext": false, "ManualAction": true})", T::OnCall},
        {R"({"CallOnNext": false, "EventTrigger": "OnCall"})", T::OnPageLoad},
    };

    for (const auto& [json, expected] : cases)
    {
        auto obj = juce::JSON::parse(json);
        EXPECT_EQ(factory::Action::resolveTriggerType(obj), expected) << json;

        if (juce::String(json).contains("CallOnNext"))
        {
            // Resolving also migrates the object: the legacy flags are removed and the trigger's
            // name is stored instead. The change is visible here because a juce::var shares its
            // object. The cast needs getTriggerNames() to keep the order of the enum.
            EXPECT_FALSE(obj.hasProperty("CallOnNext")) << json;
            EXPECT_FALSE(obj.hasProperty("ManualAction")) << json;
            EXPECT_EQ(obj["EventTrigger"].toString(), factory::Action::getTriggerNames()[static_cast<int>(expected)])
                << json;
        }
    }
}

TEST_F(ActionTest, TheStateValueSwitchesActionsOffAndSkipIfTrueTurnsItRound)
{
    juce::TemporaryFile out;
    // The object is left open on purpose; each case adds its own properties and the closing brace.
    const auto write = R"({"Type": "FileAction", "ID": "go", "ActionType": "WriteString", "Source": "x", "Target": ")" +
                       out.getFile().getFullPathName() + "\"";

    struct Case
    {
        const char* globalState;
        const char* extra;
        bool runs;
        const char* line;
    };

    // The value under the action's own ID switches it: false skips, and SkipIfTrue turns that
    // round. OnCall runs even with false. A missing value also skips an OnSubmit action, but with
    // a different log line.
    const Case cases[] = {
        {R"({"go": false})", R"("EventTrigger": "OnSubmit")", false, "Skip deactivated action: FileAction"},
        {R"({"go": false})", R"("EventTrigger": "OnSubmit", "SkipIfTrue": true)", true, "Perform FileAction"},
        {R"({"go": true})", R"("EventTrigger": "OnSubmit", "SkipIfTrue": true)", false,
         "Skip deactivated action: FileAction"},
        {R"({"go": false})", R"("EventTrigger": "OnCall")", true, "Perform FileAction"},
        {R"({})", R"("EventTrigger": "OnSubmit")", false, "Skip because value is false"},
        {R"({"go": true})", R"("EventTrigger": "OnSubmit")", true, "Perform FileAction"},
    };

    for (const auto& c : cases)
    {
        // Without this, a file from an earlier case would pass for the output of this one.
        out.getFile().deleteFile();
        makePage("[" + write + ", " + c.extra + "}]", c.globalState);
        EventRecorder log(*state);

        auto* a = find<factory::Action>("go");
        // Ends the test before a missing action is dereferenced.
        ASSERT_NE(a, nullptr);
        a->perform();

        EXPECT_EQ(out.getFile().existsAsFile(), c.runs) << c.globalState << c.extra;
        EXPECT_TRUE(log.contains(c.line)) << c.globalState << c.extra << "\n" << log.all().joinIntoString("\n");
    }
}

TEST_F(ActionTest, SubmitActionsFailThePageCheck)
{
    // The source does not exist, so the copy must fail. The action waits for the attempt to leave
    // page 1, which is why the first step forward still arrives there.
    makeDialog(pages(2, R"([{"Type": "FileAction", "EventTrigger": "OnSubmit", "ActionType": "CopyFile",
                             "Source": "/nonexistent/a", "Target": "/nonexistent/b"}])"));
    dialog->navigate(true);
    EXPECT_EQ(state->currentPageIndex, 1);
    EXPECT_FALSE(dialog->navigate(true));
    EXPECT_EQ(dialog->getErrorMessage(), "Couldn't copy file");
    EXPECT_EQ(state->currentPageIndex, 1);
}

TEST_F(ActionTest, SkipStepsOverItsPageInTheDirectionOfTravel)
{
    // Skip has no trigger here, so it runs on page load. Forwards the dialog passes from 0 over 1
    // to 2, and backwards from 2 over 1 to 0.
    makeDialog(pages(3, R"([{"Type": "Skip"}])"));
    ASSERT_EQ(state->currentPageIndex, 0);

    dialog->navigate(true);
    runMessages(30);
    EXPECT_EQ(state->currentPageIndex, 2);

    dialog->navigate(false);
    runMessages(30);
    EXPECT_EQ(state->currentPageIndex, 0);
}

TEST_F(ActionTest, CalledSkipGoesToItsTargetOrFallsBack)
{
    struct Case
    {
        // Counted from 1, while expectedPage counts from 0: target 4 leads to index 3 and target 1
        // to index 0. With four pages, 0 and 5 are out of range, and the dialog moves on from
        // index 1 to 2.
        int target;
        bool checkSubmit;
        int expectedPage;
    };

    // from page 1 of four; a bad target steps on like a load-triggered skip
    const Case cases[] = {{3, false, 2}, {4, true, 3}, {1, false, 0}, {0, false, 2}, {5, false, 2}};

    for (const auto& c : cases)
    {
        makeDialog(pages(4, R"([{"Type": "Skip", "ID": "jump", "EventTrigger": "OnCall", "Target": )" +
                                juce::String(c.target) + R"(, "CheckSubmit": )" + (c.checkSubmit ? "true" : "false") +
                                "}]"));
        dialog->navigate(true);
        // The skip is OnCall, so merely entering its page must not trigger it.
        ASSERT_EQ(state->currentPageIndex, 1);

        find<factory::Action>("jump")->perform();
        runMessages(30);
        EXPECT_EQ(state->currentPageIndex, c.expectedPage) << c.target;
    }
}

TEST_F(ActionTest, ScriptFunctionsRunCodeOrCallTheBoundCallback)
{
    // The value false under "js" does not hold the script back, because its trigger is OnCall. A
    // code of the form {BIND::name} is not run as a script but names a callback.
    makePage(R"([{"Type": "JavascriptFunction", "ID": "js", "EventTrigger": "OnCall", "Code": "state.done = 41 + 1;"},
                 {"Type": "JavascriptFunction", "ID": "bad", "EventTrigger": "OnCall", "Code": "nonsense(;"},
                 {"Type": "JavascriptFunction", "ID": "bound", "EventTrigger": "OnCall", "Code": "{BIND::hook}"}])",
             R"({"js": false})");

    auto* js = find<factory::Action>("js");
    js->perform();
    EXPECT_TRUE(js->getLastResult().wasOk());
    EXPECT_EQ(static_cast<int>(value("done")), 42);

    auto* bad = find<factory::Action>("bad");
    bad->perform();
    EXPECT_TRUE(bad->getLastResult().failed());

    // No callback is registered under "hook" yet: the call still succeeds and is logged.
    EventRecorder log(*state);
    auto* bound = find<factory::Action>("bound");
    bound->perform();
    EXPECT_TRUE(bound->getLastResult().wasOk());
    EXPECT_TRUE(log.all().joinIntoString("\n").contains("Firing custom callback: hook"));

    juce::String calledWith;
    // The callback gets the ID of the calling action as its first argument. It writes to a local
    // variable by reference, so it must not be called after this test has returned.
    state->setCustomFunction("hook",
                             [&](const juce::var::NativeFunctionArgs& a)
                             {
                                 calledWith = a.arguments[0].toString();
                                 return juce::var();
                             });
    bound->perform();
    EXPECT_EQ(calledWith, "bound");
}

TEST_F(ActionTest, ScriptsCallOnlyManualActions)
{
    juce::TemporaryFile out;
    const auto target = out.getFile().getFullPathName();
    makePage(R"([{"Type": "FileAction", "ID": "manual", "EventTrigger": "OnCall", "ActionType": "WriteString",
                  "Source": "called", "Target": ")" +
             target + R"("},
                 {"Type": "FileAction", "ID": "auto", "EventTrigger": "OnSubmit", "ActionType": "WriteString",
                  "Source": "x", "Target": ")" +
             target + R"("}])");

    auto run = [this](const juce::String& code)
    {
        // The engine is also used from a second thread further down, so the lock is held for the
        // whole run of the script.
        const juce::ScopedLock sl(state->getJavascriptEngineLock());
        return state->getJavascriptEngine()->execute(code);
    };

    struct Case
    {
        const char* code;
        // Empty when the script is expected to succeed.
        const char* error;
        bool writes;
    };

    // Too few arguments are an error, surplus ones are ignored. An ID that matches nothing is no
    // error, whereas an action with another trigger than OnCall is refused.
    const Case cases[] = {
        {"document.callAction();", "Argument amount mismatch: Expected 1", false},
        {"document.callAction(\"auto\");", "Only manual actions can be called", false},
        {"document.callAction(\"nothing\");", "", false},
        {"document.callAction(\"\");", "", false},
        {"document.callAction(\"manual\");", "", true},
        {"document.callAction(\"manual\", 2, 3);", "", true},
    };

    for (const auto& c : cases)
    {
        out.getFile().deleteFile();
        const auto r = run(c.code);
        EXPECT_EQ(r.getErrorMessage(), c.error) << c.code;
        EXPECT_EQ(out.getFile().existsAsFile(), c.writes) << c.code;
    }

    // from another thread the visit waits for the message loop, and a refusal is only logged
    EventRecorder log(*state);
    EventConsole console(*state);
    out.getFile().deleteFile();
    juce::Result fromWorker = juce::Result::fail("not run");

    // join() blocks this thread, which runs the message loop, so the calls stay pending and the
    // file cannot exist yet. The script has returned by then, which is why its result is ok
    // although the first call is refused later. After join() the result can be read without a
    // race.
    std::thread worker([&] { fromWorker = run("document.callAction(\"auto\"); document.callAction(\"manual\");"); });
    worker.join();

    EXPECT_TRUE(fromWorker.wasOk()) << fromWorker.getErrorMessage();
    EXPECT_FALSE(out.getFile().existsAsFile());
    runMessages(30);
    // The refusal of the first call does not stop the second one.
    EXPECT_TRUE(out.getFile().existsAsFile());
    EXPECT_TRUE(log.contains("ERROR: Only manual actions can be called"));
    EXPECT_TRUE(console.document.getAllContent().contains("ERROR: Only manual actions can be called"));
}

TEST_F(ActionTest, TheClipboardLoaderFillsItsTarget)
{
    // The system clipboard is shared with other processes, so the lock is held until the test
    // ends.
    const runa::test::ClipboardLock clipboard;
    juce::SystemClipboard::copyTextToClipboard("from the clipboard");
    makePage(R"([{"Type": "TextInput", "ID": "name", "Text": "Name"},
                 {"Type": "ClipboardLoader", "ID": "paste", "Target": "name", "EventTrigger": "OnSubmit"},
                 {"Type": "ClipboardLoader", "ID": "none", "EventTrigger": "OnCall"}])",
             R"({"paste": false})");

    // Without a target the action succeeds and writes nothing into the state.
    auto* none = find<factory::Action>("none");
    none->perform();
    EXPECT_TRUE(none->getLastResult().wasOk());
    EXPECT_FALSE(state->globalState.hasProperty("name"));

    // it runs whatever the state holds under its own ID
    find<factory::Action>("paste")->perform();
    // The text must reach both the state and the visible editor.
    EXPECT_EQ(value("name").toString(), "from the clipboard");
    EXPECT_EQ(find<factory::TextInput>("name")->editor.getText(), "from the clipboard");
}

} // namespace runa::multipage::test

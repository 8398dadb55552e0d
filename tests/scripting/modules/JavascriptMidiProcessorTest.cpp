/*
 * Drives a JavascriptMidiProcessor through the script fixture and reads script variables back with
 * eval to see what the script did. The first group feeds MIDI events into the processor and
 * compares a log string that the callbacks append to. The second sets component values and follows
 * them to the component's own callback, onControl, a macro, a connected module, a radio group or a
 * linked component. The rest covers compiling, includes, saved state, compressed text and the
 * interface models per device. Most tests compile first, reset the variables that onInit touched,
 * act, and then look; those with a second thread also wait or pump the message loop with an upper
 * bound on the time.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "frontend/MacroControlBroadcaster.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/midi/Transposer.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/RunaSettings.h"
#include "scripting/api/Content.h"
#include "scripting/api/Synth.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using Type = RunaEvent::Type;

// Base for the event tests. A script variable serves as the record of which callbacks ran, so a
// test compares one short string per event instead of installing hooks in C++.
class MidiCallbackTest : public test::ScriptModuleTest
{
protected:
    // Callbacks are given as pairs of snippet index and text, with 1 to 4 being note-on, note-off,
    // controller and timer. The extra text runs in onInit, after log exists.
    void compileLogger(const juce::String& extraInit = {})
    {
        const auto r = compile("var log = '';" + extraInit,
                               {{1, "function onNoteOn() { log += 'on' + Message.getNoteNumber() + ' '; }"},
                                {2, "function onNoteOff() { log += 'off '; }"},
                                {3, "function onController() { log += 'cc' + Message.getControllerNumber() + ' '; }"},
                                {4, "function onTimer() { log += 'timer '; }"}});
        // A fatal assertion leaves just this helper, not the test that called it, so the test goes
        // on after a failed compile.
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** What the callbacks logged for the event (changed in place). */
    juce::String logIn(RunaEvent& e)
    {
        // Empties the log first, so the result belongs to this event alone. Reading it straight
        // after processEvent works because callbacks run inside that call unless the script has
        // deferred them.
        eval("log = ''");
        processor->processEvent(e);
        return eval("log").trim();
    }

    // Takes the event by value, so flags set during processing are lost to the caller. Tests that
    // check isIgnored() afterwards need logIn.
    juce::String logFor(RunaEvent e) { return logIn(e); }
};

TEST_F(MidiCallbackTest, EachEventTypeRunsItsCallback)
{
    compileLogger();

    struct Case
    {
        RunaEvent event;
        const char* expected;
    };

    // Pitch bend and aftertouch arrive in onController under the numbers 128 and 129, just above
    // the MIDI controller range of 0 to 127. A program change arrives there too, with the program
    // as its number, hence cc3. The two fades run none of the logging callbacks.
    const Case cases[] = {
        {RunaEvent(Type::NoteOn, 60, 100, 1), "on60"},    {RunaEvent(Type::NoteOff, 60, 0, 1), "off"},
        {RunaEvent(Type::Controller, 1, 20, 1), "cc1"},   {RunaEvent(Type::PitchBend, 0, 64, 1), "cc128"},
        {RunaEvent(Type::Aftertouch, 0, 10, 1), "cc129"}, {RunaEvent(Type::ProgramChange, 3, 0, 1), "cc3"},
        {RunaEvent::createPitchFade(1, 10, 2, 0), ""},    {RunaEvent::createVolumeFade(1, 10, -6), ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(logFor(c.event), c.expected) << "type " << static_cast<int>(c.event.getType());
}

TEST_F(MidiCallbackTest, KeyStateFollowsRealNotesAndTheSustainPedal)
{
    compileLogger();
    auto* synth = processor->getSynthObject();

    // Comes before any note-on so that a count which simply subtracts one would show up as -1.
    logFor(RunaEvent(Type::NoteOff, 61, 0, 1));
    EXPECT_EQ(synth->getNumPressedKeys(), 0) << "a note-off of a key never pressed";

    logFor(RunaEvent(Type::NoteOn, 60, 100, 1));
    logFor(RunaEvent(Type::NoteOn, 62, 100, 1));
    EXPECT_EQ(synth->getNumPressedKeys(), 2);
    EXPECT_TRUE(synth->isKeyDown(62));

    // Marked artificial before it is sent: the callback runs as for a played note, yet the count
    // stays at the 2 keys held by notes 60 and 62.
    auto artificial = RunaEvent(Type::NoteOn, 64, 100, 1);
    artificial.setArtificial();
    EXPECT_EQ(logFor(artificial), "on64") << "artificial notes run the callback";
    EXPECT_EQ(synth->getNumPressedKeys(), 2) << "but are not counted";

    // The logger defines no callback for this event, so the log stays empty while the key state
    // still drops from 2 to 0.
    EXPECT_EQ(logFor(RunaEvent(Type::AllNotesOff, 0, 0, 1)), "") << "only the all-notes-off callback";
    EXPECT_EQ(synth->getNumPressedKeys(), 0);
    EXPECT_FALSE(synth->isKeyDown(60));

    // The pedal counts as down above 64: 65 is down and 64 is already up. Down and up alternate,
    // so a state that stuck at its previous value would fail at the next entry.
    const std::pair<int, bool> pedal[] = {{65, true}, {64, false}, {127, true}, {0, false}};

    for (const auto& [value, down] : pedal)
    {
        logFor(RunaEvent(Type::Controller, 64, static_cast<std::uint8_t>(value), 1));
        EXPECT_EQ(synth->isSustainPedalDown(), down) << value;
    }
}

TEST_F(MidiCallbackTest, TimerEventsOfThisProcessorAreConsumed)
{
    compileLogger();
    // Gives the processor timer 1. Timer events carry an index, and the match with this one
    // decides whether onTimer runs here.
    processor->setTimerIndex(1);

    // Kept in a variable and passed to logIn, because the processor marks the event itself as
    // ignored and the second pass depends on that mark.
    auto own = RunaEvent::createTimerEvent(1, 0);
    EXPECT_EQ(logIn(own), "timer");
    EXPECT_TRUE(own.isIgnored()) << "no later processor sees it";
    EXPECT_EQ(logIn(own), "") << "an ignored timer event runs nothing";

    // Index 2 belongs to another timer, so the event must pass through unmarked for a later
    // processor to handle it.
    auto other = RunaEvent::createTimerEvent(2, 0);
    EXPECT_EQ(logIn(other), "");
    EXPECT_FALSE(other.isIgnored());

    // a failing timer callback stops the timer until the next good compile
    compile("var log = '';", {{4, "function onTimer() { undefinedCall(); }"}});
    // A new event is needed, since the first one is ignored by now and would never reach the
    // failing callback.
    auto t1 = RunaEvent::createTimerEvent(1, 0);
    processor->processEvent(t1);
    EXPECT_TRUE(processor->getLastResult().failed());
}

TEST_F(MidiCallbackTest, DeferredModeRunsCallbacksLaterOnACopy)
{
    // The mode is switched on from the script during onInit, so it already holds when the first
    // event arrives.
    compileLogger("Synth.deferCallbacks(true);");
    ASSERT_TRUE(processor->isDeferred());

    auto e = RunaEvent(Type::NoteOn, 67, 90, 1);

    // Sends the event from a thread that is not the message thread. Joining at once keeps the
    // captured reference valid and guarantees that processEvent has returned before the log is
    // read.
    std::thread audio([&]() { processor->processEvent(e); });
    audio.join();

    EXPECT_EQ(eval("log"), "") << "nothing ran on the audio thread";
    EXPECT_FALSE(e.isIgnored());

    // Deferred callbacks need the message loop to run. The loop stops at the first log entry and
    // gives up after 20 rounds of 20 ms, about 400 ms.
    for (int i = 0; i < 20 && eval("log").isEmpty(); ++i)
        runMessageLoop(20);

    EXPECT_EQ(eval("log").trim(), "on67");

    // the ring drops what does not fit; the rest still arrives
    eval("log = ''");

    // The message loop does not run between these events, so nothing empties the ring while it
    // fills. 1023 of the 1100 are expected to arrive and 77 are dropped.
    for (int i = 0; i < 1100; ++i)
    {
        auto n = RunaEvent(Type::NoteOff, 1, 0, 1);
        processor->processEvent(n);
    }

    for (int i = 0; i < 20; ++i)
        runMessageLoop(20);

    // Every entry ends with a space, so split yields one empty piece at the end, which the
    // subtraction removes: 'off off ' gives 3 pieces for 2 entries.
    EXPECT_EQ(eval("log.split(' ').length - 1"), "1023");
}

//==============================================================================
class ControlRoutingTest : public test::ScriptModuleTest
{
protected:
    ScriptingApi::Content::ScriptComponent* component(const char* name)
    {
        return processor->getScriptingContent()->getComponentWithName(name);
    }
};

TEST_F(ControlRoutingTest, OwnCallbackTakesPrecedenceOverOnControl)
{
    // Snippet 5 is onControl, the general callback. A has its own callback and B does not, and the
    // order of the addKnob calls makes A index 0 and B index 1.
    const auto r = compile("var own = 0; var general = 0;"
                           "const var A = Content.addKnob('A', 0, 0);"
                           "const var B = Content.addKnob('B', 0, 0);"
                           "inline function onA(c, v) { own = v; }"
                           "A.setControlCallback(onA);",
                           {{5, "function onControl(number, value) { general = value; }"}});
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // the values restored after onInit went through both
    eval("own = 0");
    // Both variables restart at 0, so a value other than 0 can come just from the calls below.
    eval("general = 0");

    // A's value must reach onA and leave onControl alone; the 0.5 sent to B then shows that
    // onControl does work for a component without a callback of its own.
    processor->setComponentValue(0, 0.25f);
    EXPECT_EQ(eval("own"), "0.25");
    EXPECT_EQ(eval("general"), "0");

    processor->setComponentValue(1, 0.5f);
    EXPECT_EQ(eval("general"), "0.5");
}

TEST_F(ControlRoutingTest, MacroAndConnectedModulesEndTheRoute)
{
    // Added to the chain before the compile, so a module with the id Target exists when the script
    // connects B and E to it.
    auto* target = new Transposer(&mc, "Target");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(target, nullptr);

    const auto r =
        compile("var own = 0;"
                "const var M = Content.addKnob('M', 0, 0); M.set('macroControl', 'Macro 1'); M.set('max', 127);"
                "inline function onM(c, v) { own = v; } M.setControlCallback(onM);"
                "const var B = Content.addKnob('B', 0, 0); B.set('processorId', 'Target');"
                "B.set('parameterId', 'Bypass');"
                "const var E = Content.addKnob('E', 0, 0); E.set('processorId', 'Target');"
                "E.set('parameterId', 'Enabled');");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // 300 lies above M's maximum of 127, and the macro ends up at exactly 127. The script's 'Macro
    // 1' is index 0 on this side.
    processor->setComponentValue(0, 300.0f);
    EXPECT_EQ(eval("own"), "0") << "the macro takes the value, the callback does not run";
    EXPECT_FLOAT_EQ(mc.getChain().getMacroControlData(0)->getCurrentValue(), 127.0f);

    struct Case
    {
        int index;
        float value;
        bool bypassed;
    };

    // Index 1 drives Bypass and index 2 drives Enabled, which works the other way round. Bypass
    // takes hold above 0.5, while Enabled counts as on from 0.5, so the value 0.5 leaves the
    // module running through either one. Each pair bypasses first so that the second step has to
    // change something.
    const Case cases[] = {{1, 0.7f, true}, {1, 0.5f, false}, {2, 0.3f, true}, {2, 0.5f, false}};

    for (const auto& c : cases)
    {
        processor->setComponentValue(c.index, c.value);
        EXPECT_EQ(target->isBypassed(), c.bypassed) << c.index << " " << c.value;
    }
}

TEST_F(ControlRoutingTest, RadioGroupsLinksAndIndicesOutsideTheList)
{
    // Indices follow the order of creation: buttons A, B and C are 0 to 2, the knob T is 3 and L,
    // linked to T, is 4.
    const auto r = compile("var calls = 0;"
                           "const var A = Content.addButton('A', 0, 0); A.set('radioGroup', 3);"
                           "const var B = Content.addButton('B', 0, 0); B.set('radioGroup', 3);"
                           "const var C = Content.addButton('C', 0, 0); C.set('radioGroup', 3);"
                           "const var T = Content.addKnob('T', 0, 0);"
                           "const var L = Content.addKnob('L', 0, 0); L.set('linkedTo', 'T');"
                           "inline function count(c, v) { calls++; }"
                           "A.setControlCallback(count); B.setControlCallback(count); C.setControlCallback(count);");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // Drops the calls made while the compile restored the values, so that the count below covers
    // two clicks.
    eval("calls = 0");

    // Switches B on, then C. The second call also sets B back to 0, but count runs for the two set
    // values alone; a callback for the cleared button would make it 3.
    processor->setComponentValue(1, 1.0f);
    processor->setComponentValue(2, 1.0f);
    EXPECT_EQ(processor->getComponentValue(1), 0.0f) << "the other button of the group is cleared";
    EXPECT_EQ(processor->getComponentValue(2), 1.0f);
    EXPECT_EQ(eval("calls"), "2") << "cleared buttons get no callback";

    // A is in the same group, yet a value of 0.5 does not count as switching it on, so C keeps its
    // 1.
    processor->setComponentValue(0, 0.5f);
    EXPECT_EQ(processor->getComponentValue(2), 1.0f) << "0.5 leaves the group alone";

    processor->setComponentValue(4, 0.75f);
    EXPECT_EQ(processor->getComponentValue(3), 0.75f) << "a linked component sets its target";

    // Valid indices run from 0 to 4. One step outside on either side the getter answers 1.0
    // instead of failing, so a caller cannot tell a bad index from a real value of 1. A name
    // lookup reports a miss as -1.
    EXPECT_EQ(processor->getComponentValue(-1), 1.0f);
    EXPECT_EQ(processor->getComponentValue(5), 1.0f);
    EXPECT_EQ(processor->getComponentIndex("Nobody"), -1);
}

// Covers the hand-over between threads: setting a value on the message thread queues the callback
// for the script thread, and the setter returns without waiting for it.
TEST_F(ControlRoutingTest, OnTheMessageThreadTheCallbackRunsOnTheScriptThreadOnceTheEngineRuns)
{
    const auto r = compile("var got = 0; const var A = Content.addKnob('A', 0, 0);",
                           {{5, "function onControl(number, value) { got = value; }"}});
    ASSERT_TRUE(r.r.wasOk());
    // Clears what the compile left in got, because the wait at the end looks for a change away
    // from 0.
    eval("got = 0");

    // one audio block initialises the engine: the message thread now queues
    std::thread audio(
        [&]()
        {
            mc.getKillStateHandler().stepKillState();
            // The thread ends right after this block, so it signs off as the audio thread while it
            // still exists.
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();
    ASSERT_TRUE(mc.getKillStateHandler().isActive());

    {
        // the script thread cannot take the job while this thread holds the script lock
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        processor->setComponentValue(0, 0.5f);
        EXPECT_EQ(eval("got"), "0") << "returns before the callback ran";
    }

    // Sleeping is enough here, as the job belongs to the script thread and not to the message
    // loop. The wait ends with the first new value or after about one second.
    for (int i = 0; i < 100 && eval("got") == "0"; ++i)
        juce::Thread::sleep(10);

    EXPECT_EQ(eval("got"), "0.5");
}

//==============================================================================
using CompileTest = test::ScriptModuleTest;

/** The embedded scripts store with one entry per (file name, content). */
juce::ValueTree makeExternalScripts(std::initializer_list<std::pair<const char*, const char*>> files)
{
    // Builds the tree by hand: a Script child per file, with its name and text as properties.
    // Index -1 appends, so the children keep the order of the list, and nullptr means no undo
    // manager is involved.
    juce::ValueTree scripts("ExternalScripts");

    for (const auto& [name, content] : files)
    {
        juce::ValueTree s("Script");
        s.setProperty("FileName", name, nullptr);
        s.setProperty("Content", content, nullptr);
        scripts.addChild(s, -1, nullptr);
    }

    return scripts;
}

TEST_F(CompileTest, ErrorsNameTheirSnippetAndValuesSurviveRecompiles)
{
    // onInit is valid and the syntax error sits in snippet 2, so the result must carry index 2,
    // and the knob that onInit made must still be there.
    auto r = compile("const var K = Content.addKnob('K', 0, 0);", {{2, "function onNoteOff() { var x = ; }"}});
    EXPECT_TRUE(r.r.failed());
    EXPECT_EQ(r.index, 2);
    EXPECT_FALSE(processor->isCompiledOk());
    EXPECT_NE(processor->getScriptingContent()->getComponentWithName("K"), nullptr) << "onInit's components stay";

    // callbacks find their limit set by the compile, failed or not: the
    // audio and script threads never write it
    EXPECT_DOUBLE_EQ(processor->getScriptEngine()->maximumExecutionTime.inSeconds(),
                     JavascriptProcessor::callbackTimeLimitSeconds);

    r = compile("const var K = Content.addKnob('K', 0, 0);", {{2, "function onNoteOff() {}"}});
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // Success is reported as 6, one past the last snippet, onControl at 5. The index therefore
    // names a faulty snippet just when the result has failed.
    EXPECT_EQ(r.index, 6);

    processor->setComponentValue(0, 0.7f);
    // The new script creates a knob with the same id, and the value set on the old one carries
    // over to it.
    r = compile("const var K = Content.addKnob('K', 0, 0);");
    ASSERT_TRUE(r.r.wasOk());
    EXPECT_FLOAT_EQ(processor->getComponentValue(0), 0.7f) << "kept across the recompile";
}

TEST_F(CompileTest, ACustomDataModelInterfaceKeepsItsObjectAcrossRecompilesOnlyWhenPersistent)
{
    struct Case
    {
        const char* name;
        const char* persistent;
        const char* loaded; // what the load callback got at the recompile
    };

    // The script's save function returns the knob's value as v. In persistent mode that object
    // outlives the recompile and the load function receives 0.5; otherwise the load function is
    // not called and loaded keeps its 'none'.
    const Case cases[] = {
        {"persistent object", "true", "0.5"},
        {"not persistent", "false", "none"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The persistent flag is the last argument of setUseCustomUserPresetModel, so it is
        // appended to the end of the text. Both cases share the rest of the script.
        const auto script = juce::String("Content.makeFrontInterface(600, 400);"
                                         "const var K = Content.addKnob('K', 0, 0);"
                                         "var loaded = 'none';"
                                         "var controls = 0;"
                                         "inline function onK(component, value) { controls++; }"
                                         "K.setControlCallback(onK);"
                                         "const var uph = Engine.createUserPresetHandler();"
                                         "uph.setUseCustomUserPresetModel(function(o) { loaded = o.v; },"
                                         "    function(n) { return {'v': K.getValue()}; }, ") +
                            c.persistent + ");";

        ASSERT_TRUE(compile(script).r.wasOk());
        processor->setComponentValue(0, 0.5f);

        // The second compile runs onInit again and resets loaded and controls, so what is read
        // afterwards stems from the recompile and not from the 0.5 set above.
        ASSERT_TRUE(compile(script).r.wasOk());
        EXPECT_EQ(eval("loaded"), juce::String(c.loaded));
        EXPECT_EQ(eval("controls"), juce::String("0")) << "the model, not the content, puts the values back";
        // The custom model is a setting of the controller's preset handler, which both cases
        // share, so it is switched off before the next one.
        mc.getUserPresetHandler().setUseCustomUserPresetModel(false, false);
    }
}

/** Blocks rendered on a thread of their own while the test runs, so compiles
    go to the script thread and their follow-ups to the message thread. */
class RenderingAudio
{
public:
    // Returns once the engine is active, so a compile that follows finds audio already running.
    // The controller is held by reference and must outlive this object.
    explicit RenderingAudio(test::MasterChainController& c) : mc(c)
    {
        mc.prepareToPlay(44100.0, 256);
        audio = std::thread(
            [this]()
            {
                auto& ksh = mc.getKillStateHandler();
                ksh.registerAudioThread();
                juce::AudioBuffer<float> buffer(2, 256);

                while (running.load())
                {
                    // The kill state advances once per block, from the audio thread. The
                    // constructor is waiting for the state this produces, so the loop has to start
                    // before that wait.
                    ksh.stepKillState();
                    mc.renderBlock(buffer);
                    juce::Thread::sleep(1);
                }

                ksh.unregisterAudioThread();
            });

        while (!mc.getKillStateHandler().isActive())
            juce::Thread::sleep(1);
    }

    ~RenderingAudio()
    {
        // The flag must be cleared before the join, or the loop would never end. The thread uses
        // mc and running up to its last step, and the join keeps both alive until then.
        running = false;
        audio.join();
    }

private:
    test::MasterChainController& mc;
    // Written by the test's thread and read by the audio thread, hence atomic.
    std::atomic<bool> running{true};
    std::thread audio;
};

TEST_F(CompileTest, ACompileWhileAudioRendersRunsOnTheScriptThread)
{
    ASSERT_TRUE(compile("const var K = Content.addKnob('K', 0, 0);").r.wasOk());
    processor->setComponentValue(0, 0.6f);

    // Declared outside the inner block because the compile callback captures it by reference and
    // it is read after the audio has stopped.
    std::atomic<bool> done{false};

    {
        RenderingAudio audio(mc);
        // A changed script, so that the recompile has new work to do; it still creates K, which
        // lets the value 0.6 survive.
        processor->getSnippet(0)->replaceText(
            "const var K = Content.addKnob('K', 0, 0); const var T = Engine.getBufferSize();");
        processor->compileScript([&](const JavascriptProcessor::SnippetResult& r) { done = r.r.wasOk(); });

        // The callback needs the message loop, so the wait pumps it in steps of 10 ms and gives up
        // after about 2 seconds.
        for (int i = 0; i < 200 && !done.load(); ++i)
            runMessageLoop(10);
    }

    EXPECT_TRUE(done.load()) << "the follow-up reached the message thread";
    EXPECT_TRUE(processor->isCompiledOk());
    EXPECT_FLOAT_EQ(processor->getComponentValue(0), 0.6f);
}

// The follow-up of the first compile runs on the message thread while the
// second rebuilds the engine on the script thread (a ThreadSanitizer run shows
// a race there); each still reaches its caller.
TEST_F(CompileTest, CompilesQueuedBackToBackEachReachTheMessageThread)
{
    ASSERT_TRUE(compile("const var K = Content.addKnob('K', 0, 0);").r.wasOk());
    std::atomic<int> done{0};

    {
        // The counter above outlives this block, since all 20 callbacks refer to it.
        RenderingAudio audio(mc);

        // Queues 20 compiles without running the message loop in between. The counter rises for
        // successful results alone, so 20 means that none was lost, merged with another or failed.
        for (int round = 0; round < 20; ++round)
            processor->compileScript([&](const JavascriptProcessor::SnippetResult& r) { done += r.r.wasOk() ? 1 : 0; });

        for (int i = 0; i < 500 && done.load() < 20; ++i)
            runMessageLoop(10);
    }

    EXPECT_EQ(done.load(), 20);
    EXPECT_TRUE(processor->isCompiledOk());
}

TEST_F(CompileTest, FrontInterfaceFlagLastsOneCompile)
{
    // The flag belongs to the script that was compiled last: a script without makeFrontInterface
    // takes it away again, and the search finds no processor.
    compile("Content.makeFrontInterface(1280, 760);");
    EXPECT_EQ(JavascriptMidiProcessor::findFrontInterfaceProcessor(&mc), processor);

    compile("var nothing = 1;");
    EXPECT_EQ(JavascriptMidiProcessor::findFrontInterfaceProcessor(&mc), nullptr);
}

TEST_F(CompileTest, JoinAndSplitOfTheStoredScript)
{
    // With empty snippets the join still writes each callback as an empty function. onInit has no
    // header of its own, so the text starts with the separating space.
    juce::String joined;
    processor->joinSnippets(joined, {});
    EXPECT_EQ(joined,
              " function onNoteOn()\n{\n\t\n}\n function onNoteOff()\n{\n\t\n}\n function onController()\n{\n\t\n}\n "
              "function onTimer()\n{\n\t\n}\n function onControl(number, value)\n{\n\t\n}\n ");

    // Dropping the first character removes that space. The include statement then stands directly
    // before the first function, which is the form the join has to reproduce below.
    const auto stored = "include(\"QuarnOrvel.js\");" + joined.substring(1);
    ASSERT_TRUE(processor->splitIntoSnippets(stored));
    EXPECT_EQ(processor->getSnippet(0)->getFunctionText(), "include(\"QuarnOrvel.js\");");

    // Starts at 1 because snippet 0 is onInit and holds the include.
    for (int i = 1; i < processor->getNumSnippets(); ++i)
        EXPECT_TRUE(processor->getSnippet(i)->isEmptySnippet()) << i;

    juce::String back;
    processor->joinSnippets(back, {});
    EXPECT_EQ(back, stored);

    // a missing header fails; the snippets after it keep their new text
    EXPECT_FALSE(processor->splitIntoSnippets("var a; function onControl(number, value) { a = 1; }"));
    EXPECT_TRUE(processor->getSnippet(5)->getFunctionText().contains("a = 1"));
}

TEST_F(CompileTest, IncludesExpandFromTheEmbeddedScriptsAndCollapseBack)
{
    // Wire includes Inner, so one include statement in a script expands over two levels.
    mc.setExternalScriptData(
        makeExternalScripts({{"quarnorvel/Wire.js", "include(\"quarnorvel/Inner.js\");\nvar wire = 1;"},
                             {"quarnorvel/Inner.js", "var inner = 2;"}}));

    // Counts the places where part occurs. The search resumes one character after each hit, so
    // overlapping hits would count as well.
    auto count = [](const juce::String& text, const juce::String& part)
    {
        int n = 0;

        for (int i = text.indexOf(part); i >= 0; i = text.indexOf(i + 1, part))
            ++n;

        return n;
    };

    juce::Array<juce::File> included;
    const auto twice = JavascriptProcessor::expandIncludes(
        "include(\"quarnorvel/Wire.js\");\ninclude(\"quarnorvel/Wire.js\");\ninclude(\"bad-name.js\");", included,
        processor);

    EXPECT_EQ(count(twice, "var wire = 1;"), 2) << "the same statement twice: the text at both places";
    EXPECT_EQ(count(twice, "var inner = 2;"), 2);
    EXPECT_TRUE(twice.contains("include(\"bad-name.js\");")) << "a name with '-' does not match";
    // The text appears at two places but each file is listed once, so the list holds Wire and
    // Inner and not four entries.
    EXPECT_EQ(included.size(), 2);

    included.clear();
    auto collapsed =
        JavascriptProcessor::expandIncludes("include(\"quarnorvel/Wire.js\");\nvar after = 3;\n", included, processor);
    // One marker for Wire and one for Inner nested inside it.
    EXPECT_EQ(count(collapsed, "//{BEGIN}"), 2);

    // Works in both directions: the passed text is changed in place until it holds the include
    // statement again, and the return value pairs each file with its own text. The folder is used
    // to form the file paths.
    const auto files = JavascriptProcessor::collapseIncludes(collapsed, juce::File("/tmp/scripts"), processor);

    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].first.getFileName(), "Inner.js") << "nested files first";
    EXPECT_EQ(files[1].first.getFileName(), "Wire.js");
    EXPECT_TRUE(files[1].second.contains("include(\"quarnorvel/Inner.js\");"));
    EXPECT_TRUE(files[1].second.contains("var wire = 1;"));
    EXPECT_TRUE(collapsed.contains("include(\"quarnorvel/Wire.js\");")) << collapsed;
    EXPECT_TRUE(collapsed.contains("var after = 3;"));
    EXPECT_FALSE(collapsed.contains("//{BEGIN}"));
}

TEST_F(CompileTest, EachIncludedFileKeepsTheErrorItsCompileReported)
{
    mc.setExternalScriptData(
        makeExternalScripts({{"quarnorvel/Good.js", "var good = 1;"}, {"quarnorvel/Bad.js", "var bad = ;"}}));

    // Looks a file up by its plain name among the watched files. A missing file yields a text of
    // its own, as an empty string already means that the file has no error.
    auto errorOf = [&](const juce::String& name) -> juce::String
    {
        for (int i = 0; i < processor->getNumWatchedFiles(); ++i)
            if (auto f = processor->getWatchedFile(i); f->getFile().getFileName() == name)
                return f->getCompileError();

        return "not watched";
    };

    EXPECT_FALSE(compile("include(\"quarnorvel/Good.js\");\ninclude(\"quarnorvel/Bad.js\");").r.wasOk());
    // Lets pending messages run before the errors are read.
    runMessageLoop(50);
    EXPECT_EQ(errorOf("Good.js"), "");
    EXPECT_NE(errorOf("Bad.js"), "");
    // Needed next to the check above, because the text for a missing file is not empty either and
    // would pass it.
    EXPECT_NE(errorOf("Bad.js"), "not watched");

    // The script stays the same and just the stored text of Bad.js changes, so the cleared error
    // must come from reading the file again.
    mc.setExternalScriptData(
        makeExternalScripts({{"quarnorvel/Good.js", "var good = 1;"}, {"quarnorvel/Bad.js", "var bad = 2;"}}));
    EXPECT_TRUE(compile("include(\"quarnorvel/Good.js\");\ninclude(\"quarnorvel/Bad.js\");").r.wasOk());
    runMessageLoop(50);
    EXPECT_EQ(errorOf("Bad.js"), "") << "a good compile clears the error";
}

TEST(GlobalScriptFolder, IncludesResolveFromTheFolderTheSettingsAccept)
{
    // Joins the settings manager and the test controller in one object, as the include lookup gets
    // its folder from the settings of the controller it runs under.
    struct SettingsController : public GlobalSettingManager, public test::MasterChainController
    {
    };

    SettingsController mc;
    mc.initialiseSettingsData(&mc);
    auto* p = new JavascriptMidiProcessor(&mc, "Script");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);

    const auto folder = test::uniqueTempFolder("global_scripts");
    folder.createDirectory();
    folder.getChildFile("Global.js").replaceWithText("var fromGlobal = 7;");

    // the settings window keeps the text as typed and checks it trimmed
    const auto typed = " " + folder.getFullPathName() + " ";
    ASSERT_TRUE(RunaSettings::Data::validateInput("GlobalScriptPath", typed).wasOk());

    // Puts the value into the settings tree directly, with the spaces still around it. Resolving
    // the include therefore has to trim the path just as the validation did.
    juce::ValueTree scripting("ScriptingSettings"), key("GlobalScriptPath");
    key.setProperty("value", typed, nullptr);
    scripting.appendChild(key, nullptr);
    mc.getSettingsObject()->data.appendChild(scripting, nullptr);

    juce::Array<juce::File> included;
    const auto text = JavascriptProcessor::expandIncludes("include(\"{GLOBAL_SCRIPT_FOLDER}Global.js\");", included, p);
    EXPECT_TRUE(text.contains("var fromGlobal = 7;")) << text;
    folder.deleteRecursively();
}

TEST_F(CompileTest, ScriptAndInterfaceModelsRoundTripThroughTheState)
{
    // The stored file contains a complete script with all callback headers, because a state may
    // refer to it in place of its whole script text.
    juce::ValueTree scripts("ExternalScripts");
    juce::ValueTree wire("Script");
    wire.setProperty("FileName", "quarnorvel/Wire.js", nullptr);
    wire.setProperty("Content",
                     "var wired = 1;function onNoteOn()\n{\n\t\n}\n function onNoteOff()\n{\n\t\n}\n "
                     "function onController()\n{\n\t\n}\n function onTimer()\n{\n\t\n}\n "
                     "function onControl(number, value)\n{\n\t\n}\n ",
                     nullptr);
    scripts.addChild(wire, -1, nullptr);
    mc.setExternalScriptData(scripts);

    const juce::String references[] = {"{EXTERNAL_SCRIPT}quarnorvel/Wire.js",
                                       "var stored = 2;function onNoteOn()\n{\n\tstored++;\n}\n function onNoteOff()"
                                       "\n{\n\t\n}\n function onController()\n{\n\t\n}\n function onTimer()\n{\n"
                                       "\t\n}\n function onControl(number, value)\n{\n\t\n}\n "};

    // Covers both forms of the Script property: a reference to an embedded file and the script
    // text itself. Either must be saved again exactly as it was loaded, so a reference is not
    // replaced by the text behind it.
    for (const auto& script : references)
    {
        auto state = processor->saveToValueTree();
        state.setProperty("Script", script, nullptr);

        auto uiData = state.getChildWithName("UIData");
        ASSERT_TRUE(uiData.isValid());
        // A property the processor did not write itself. Finding it again after loading and saving
        // shows that the model was kept whole and not rebuilt from the script.
        uiData.getChild(0).setProperty("Marker", 7, nullptr);

        processor->loadFromValueTree(state);
        EXPECT_TRUE(processor->isCompiledOk()) << processor->getLastResult().getErrorMessage();

        const auto saved = processor->saveToValueTree();
        EXPECT_EQ(saved["Script"].toString(), script);
        EXPECT_TRUE(saved.getChildWithName("UIData").isEquivalentTo(uiData));
        // The brace marks the reference form and picks the variable to read: wired is 1 in the
        // embedded file and stored is 2 in the direct text.
        EXPECT_EQ(eval(script.startsWith("{") ? "wired" : "stored"), script.startsWith("{") ? "1" : "2")
            << "the state's script compiled";
    }
}

TEST_F(CompileTest, DataSlotCountsTravelWithTheState)
{
    // The table is registered at slot 2, while the slider pack is created without being
    // registered, so just the table count appears in the state.
    ASSERT_TRUE(compile("const var T = Content.addTable('T', 0, 0); T.registerAtParent(2);"
                        "const var S = Content.addSliderPack('S', 0, 0);")
                    .r.wasOk());

    const auto state = processor->saveToValueTree();
    EXPECT_EQ(static_cast<int>(state["NumTables"]), 3) << "slot 2 and the two empty entries before it";
    EXPECT_FALSE(state.hasProperty("NumSliderPacks")) << "kinds without objects are not written";

    // a second processor made from the state has the slots before its script runs
    auto copy = std::make_unique<JavascriptMidiProcessor>(&mc, "Copy");
    copy->loadFromValueTree(state);
    EXPECT_EQ(copy->getNumDataObjects(kolt::ExternalData::DataType::Table), 3);
}

TEST_F(CompileTest, ContentOnlyStateTextCarriesTheComponentValues)
{
    ASSERT_TRUE(
        compile("const var K = Content.addKnob('K', 0, 0); const var B = Content.addButton('B', 0, 0);").r.wasOk());
    processor->setComponentValue(0, 0.4f);
    processor->setComponentValue(1, 1.0f);

    const auto text = getStateAsBase64(processor, false, true);
    ASSERT_TRUE(text.isNotEmpty());

    // Moves both values away from the saved ones, so that the restore has to bring them back.
    processor->setComponentValue(0, 0.9f);
    processor->setComponentValue(1, 0.0f);

    EXPECT_TRUE(restoreStateFromBase64(processor, text, true));
    EXPECT_FLOAT_EQ(processor->getComponentValue(0), 0.4f);
    EXPECT_FLOAT_EQ(processor->getComponentValue(1), 1.0f);
    // A text that cannot be read returns false and leaves the values of the last good restore in
    // place.
    EXPECT_FALSE(restoreStateFromBase64(processor, "12.broken", true));
    EXPECT_FLOAT_EQ(processor->getComponentValue(0), 0.4f);
}

TEST_F(CompileTest, CompressedScriptsRoundTripAndBadTextsFail)
{
    compile("var a = 1; // a comment", {{1, "function onNoteOn() { a = 2; }"}});

    test::ScriptedDialogPresenter declines;
    // Answer 0 declines the offer to strip, so the comment in onInit must still be there after the
    // import.
    declines.answer = 0;
    const auto exported = processor->exportCompressedScript(false);
    ASSERT_EQ(declines.windows.size(), 1u);
    EXPECT_EQ(declines.windows[0].title, "Uglify Script");
    EXPECT_EQ(declines.windows[0].bodyText, "Do you want to strip comments & whitespace before compressing?");

    // Overwrites the script, so that a match after the import can only come from the exported
    // text.
    processor->getSnippet(0)->replaceText("changed");
    ASSERT_TRUE(processor->importCompressedScript(exported));
    EXPECT_EQ(processor->getSnippet(0)->getFunctionText().trim(), "var a = 1; // a comment");
    EXPECT_TRUE(processor->getSnippet(1)->getFunctionText().contains("a = 2"));

    for (const auto* bad : {"", "12.abc", "999999999999.A", "5.AAAAAAAAA", "not base 64"})
    {
        EXPECT_FALSE(processor->importCompressedScript(bad)) << bad;
        EXPECT_TRUE(processor->getSnippet(1)->getFunctionText().contains("a = 2")) << "nothing changed";
    }
}

TEST_F(CompileTest, HostParameterNamesComeFromTheComponents)
{
    ASSERT_TRUE(compile("const var K = Content.addKnob('K', 0, 0); K.set('pluginParameterName', 'Bow Pressure');"
                        "const var N = Content.addKnob('N', 0, 0);")
                    .r.wasOk());

    // A parameter index is a component index. K has a name set for the host, N falls back to its
    // id, and index 2, past the last component, gives an empty string.
    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(processor, 0), "Bow Pressure");
    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(processor, 1), "N") << "without a name, the id";
    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(processor, 2), "");
}

TEST_F(CompileTest, InterfaceModelsFollowTheDeviceType)
{
    // The device type is static and would leak into other tests. The destructor resets it to
    // Desktop on every way out, including a failed ASSERT, which returns early.
    struct DeviceGuard
    {
        ~DeviceGuard() { MainController::setCurrentDeviceType(MainController::DeviceType::Desktop); }
    } guard;

    // One model holds a device name and a single component. The x value tells the models apart
    // when they are compared later.
    auto model = [](const char* device, float x)
    {
        juce::ValueTree m("ContentProperties");
        m.setProperty("DeviceType", device, nullptr);
        juce::ValueTree c("Component");
        c.setProperty("x", x, nullptr);
        m.addChild(c, -1, nullptr);
        return m;
    };

    // Wraps models in the current form, under UIData. Copying a ValueTree copies a reference to
    // the same node, so the loop adds the very trees that were passed in.
    auto stateWith = [](std::initializer_list<juce::ValueTree> models)
    {
        juce::ValueTree state("Processor"), ui("UIData");

        for (auto m : models)
            ui.addChild(m, -1, nullptr);

        state.addChild(ui, -1, nullptr);
        return state;
    };

    // A fresh processor has the one desktop model.
    const auto fresh = processor->saveToValueTree().getChildWithName("UIData");
    ASSERT_EQ(fresh.getNumChildren(), 1);
    EXPECT_EQ(fresh.getChild(0)["DeviceType"].toString(), "Desktop");

    MainController::setCurrentDeviceType(MainController::DeviceType::iPad);

    struct Case
    {
        const char* name;
        juce::ValueTree state;
        const char* applied;
    };

    // The old form has its model directly under the processor, without UIData and with an empty
    // device name.
    juce::ValueTree old("Processor");
    old.addChild(model("", 5.0f), -1, nullptr);

    // On an iPad its own model wins; without one the desktop model is applied. The old form counts
    // as a desktop model. It has to stay last, since the check after the loop looks at what it
    // left behind.
    const Case cases[] = {
        {"desktop and iPad", stateWith({model("Desktop", 1.0f), model("iPad", 2.0f)}), "iPad"},
        {"desktop only", stateWith({model("Desktop", 1.0f)}), "Desktop"},
        {"old single model", old, "Desktop"},
    };

    for (const auto& c : cases)
    {
        processor->restoreUIData(c.state);
        EXPECT_EQ(processor->getAppliedInterfaceModel()["DeviceType"].toString(), c.applied) << c.name;
        EXPECT_TRUE(processor->getUIData().isValid()) << c.name;
    }

    EXPECT_EQ(processor->getUIData().getNumChildren(), 1) << "the old form becomes one model";

    // Nothing to restore keeps the models; numbers that are no numbers become 0.
    processor->restoreUIData(juce::ValueTree("Processor"));
    EXPECT_EQ(processor->getUIData().getChild(0)["DeviceType"].toString(), "Desktop");

    processor->restoreUIData(stateWith({model("Desktop", std::numeric_limits<float>::quiet_NaN())}));
    EXPECT_EQ(static_cast<float>(processor->getUIData().getChild(0).getChild(0)["x"]), 0.0f);

    // Copying the desktop model for the current device, asking before replacing.
    MainController::setCurrentDeviceType(MainController::DeviceType::iPhone);
    processor->restoreUIData(stateWith({model("Desktop", 1.0f), model("iPhone", 9.0f)}));

    test::ScriptedDialogPresenter presenter;

    // Answer 0 keeps the phone's x of 9, and answer 1 replaces it with the desktop's 1. The
    // existing model is overwritten in place, so the count stays at 2 either way.
    for (const int answer : {0, 1})
    {
        presenter.answer = answer;
        processor->createModelForCurrentDevice();

        const auto phone = processor->getModelForDevice(static_cast<int>(MainController::DeviceType::iPhone));
        EXPECT_EQ(static_cast<float>(phone.getChild(0)["x"]), answer == 1 ? 1.0f : 9.0f) << "answer " << answer;
        EXPECT_EQ(processor->getUIData().getNumChildren(), 2);
    }

    // Both calls found an existing phone model, so each had to ask once.
    ASSERT_EQ(presenter.windows.size(), 2u);
    EXPECT_EQ(presenter.windows[0].title, "Overwrite existing data");
    EXPECT_EQ(processor->getAppliedInterfaceModel()["DeviceType"].toString(), "iPhone");
    EXPECT_FALSE(processor->hasModelForDevice(static_cast<int>(MainController::DeviceType::iPad)));
    // Asking for a device without a model gives the desktop model instead of an invalid tree,
    // which is why hasModelForDevice is needed to tell the difference.
    EXPECT_EQ(processor->getModelForDevice(static_cast<int>(MainController::DeviceType::iPad))["DeviceType"].toString(),
              "Desktop");
}

TEST_F(CompileTest, StrippedScriptsKeepTheirMeaning)
{
    // A space stays where two words would run together, as in return x, and where two signs would
    // join into another operator: a - -b must not become a--b. Strings come out in double quotes,
    // with inner quotes and raw line feeds escaped. A text with an unclosed string is returned
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"var a = 1; // note\n/* block */ var b = a + 2;", "var a=1;var b=a+2;"},
        {"function f(x)\n{\n    return x;\n}", "function f(x){return x;}"},
        {"var c = a - -b + +a;", "var c=a- -b+ +a;"},
        {"var s = 'say \"hi\"\n';", "var s=\"say \\\"hi\\\"\\n\";"},
        {"for (k in o) { if (k) continue; else k = typeof k; }", "for(k in o){if(k)continue;else k=typeof k;}"},
        {"do x++; while (x < 3);", "do x++;while(x<3);"},
        {"var open = 'never closed", "var open = 'never closed"},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ(JavascriptProcessor::stripCommentsAndWhitespace(text), expected) << text;

    juce::String longScript;

    // Each statement has four tokens, x, =, the number and ;, which makes 400 in total and passes
    // the mark of 256 once. The trim ensures that the line feed found lies inside the text.
    for (int i = 0; i < 100; ++i)
        longScript << "x = " << i << ";\n";

    EXPECT_EQ(JavascriptProcessor::stripCommentsAndWhitespace(longScript).trim().containsChar('\n'), true)
        << "a line feed after every 256th token";

    // The stripped export compiles to the same values.
    compile("var a = 3; // comment\nvar b = a - -a; /* more */\nvar s = 'q\"\\n'; var n = s.length;");
    // Passing true strips the text on export, so this also checks the stripped form after a trip
    // through the compressed text.
    ASSERT_TRUE(processor->importCompressedScript(processor->exportCompressedScript(true)));
    EXPECT_FALSE(processor->getSnippet(0)->getFunctionText().contains("comment"));

    JavascriptProcessor::SnippetResult result;
    // The result is read on the next line, so this relies on the callback having run by the time
    // compileScript returns, as no audio is rendering here.
    processor->compileScript([&result](const JavascriptProcessor::SnippetResult& r) { result = r; });
    ASSERT_TRUE(result.r.wasOk()) << result.r.getErrorMessage();
    // With a = 3, b is 3 - -3 = 6; had the signs been joined, the script would not give this
    // value. The string s is q, a double quote and a line feed, so its length is 3 and shows that
    // the escapes survived.
    EXPECT_EQ(eval("b"), "6");
    EXPECT_EQ(eval("n"), "3");
}

} // namespace
} // namespace runa

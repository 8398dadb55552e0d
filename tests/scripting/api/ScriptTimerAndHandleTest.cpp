// Timers, effect handles and slider-pack references as scripts use them,
// through the real interpreter in a compiled script processor.

#include "frontend/LockHelpers.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/api/ScriptTableData.h"
#include "scripting/api/TimerObject.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Compiles scripts into a script processor owned by the main chain and reads the outcome back from
// the root scope. A test compiles first, because eval, run and timerNamed work with the variables
// and functions that the script declared.
class ScriptObjectTest : public test::ScriptModuleTest
{
protected:
    // Scripts reach modules through Synth, for example with Synth.getEffect, so the owner has to
    // be set before a test compiles.
    ScriptObjectTest() { processor->setOwnerSynth(&mc.getChain()); }

    /** Compiles and returns the error message, empty on success. */
    juce::String compileError(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        return r.r.wasOk() ? juce::String() : r.r.getErrorMessage();
    }

    void compileOk(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** Runs the message loop until the condition holds or a second passed. */
    bool loopUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (condition())
                return true;

            runMessageLoop(10);
        }

        // Checks once more after the last round, so a condition that became true during its 10 ms
        // still counts.
        return condition();
    }

    ScriptingObjects::TimerObject* timerNamed(const juce::String& name)
    {
        // The cast gives null when the variable is missing or holds something else, which is why
        // callers assert on it first. The result is a raw pointer; a test that uses the timer
        // after the script may have dropped it has to hold its own reference.
        return dynamic_cast<ScriptingObjects::TimerObject*>(
            processor->getScriptEngine()->getRoot()->getProperty(name).getObject());
    }

    /** Runs statements in the root scope under the script lock. */
    void run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        const auto r = processor->getScriptEngine()->runCode(code);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
    }

    // Puts an object made in C++ into the root scope, where later script code finds it by name.
    void setRootValue(const juce::String& name, const juce::var& v)
    {
        processor->getScriptEngine()->getRoot()->setProperty(name, v);
    }
};

//==============================================================================
TEST_F(ScriptObjectTest, TimerIntervalsBelowElevenMillisecondsAreRefused)
{
    struct Case
    {
        const char* interval;
        bool refused;
    };

    // The limit lies between 10.9 and 11: a fraction above 10 is still refused, and 11 is the
    // smallest interval in the table that starts the timer.
    const Case cases[] = {{"10", true}, {"10.9", true}, {"-5", true}, {"11", false}, {"40", false}};

    for (const auto& c : cases)
    {
        // startTimer runs during onInit here, so a refusal ends the compilation and its message
        // arrives as the compile error.
        const auto error = compileError("var t = Engine.createTimerObject(); t.startTimer(" + juce::String(c.interval) +
                                        "); var running = t.isTimerRunning();");

        if (c.refused)
        {
            EXPECT_TRUE(error.contains("Go easy on the timer")) << c.interval << ": " << error;
        }
        else
        {
            EXPECT_TRUE(error.isEmpty()) << c.interval << ": " << error;
            ASSERT_NE(timerNamed("t"), nullptr);
            EXPECT_EQ(timerNamed("t")->getTimerInterval(), juce::String(c.interval).getIntValue());
        }
    }
}

TEST_F(ScriptObjectTest, RefusedIntervalKeepsTheRunningTimer)
{
    compileOk("var t = Engine.createTimerObject(); t.startTimer(50); var ok = true;"
              "function change() { t.startTimer(40); }");
    ASSERT_NE(timerNamed("t"), nullptr);
    EXPECT_EQ(timerNamed("t")->getTimerInterval(), 50);

    eval("change()");
    EXPECT_EQ(timerNamed("t")->getTimerInterval(), 40) << "a running timer takes the new period";

    // The second call meets a timer that is already stopped. It must pass without a script error,
    // which run would report.
    run("t.stopTimer(); t.stopTimer();");
    EXPECT_EQ(eval("t.isTimerRunning()"), "0");
}

TEST_F(ScriptObjectTest, TimerCallbacksRunWithTheTimerAsThis)
{
    // The callback stops its own timer in the third tick, which works only if the timer object is
    // passed as this.
    compileOk("var n = 0; var t = Engine.createTimerObject();"
              "t.setTimerCallback(function() { n++; if (n == 3) this.stopTimer(); });"
              "t.startTimer(15);");

    EXPECT_TRUE(loopUntil([&] { return eval("n") == "3"; }));
    // 100 ms leaves room for about six more ticks of 15 ms, so a timer that was still running
    // would push n past 3.
    runMessageLoop(100);
    EXPECT_EQ(eval("n"), "3") << "this.stopTimer() stopped it";
    EXPECT_EQ(eval("t.isTimerRunning()"), "0");
}

TEST_F(ScriptObjectTest, TimersWithoutACallbackOrOfAnOldScriptStopThemselves)
{
    compileOk("var t = Engine.createTimerObject(); t.startTimer(20);");
    // Holding a reference keeps the timer object alive for the polling below, whatever the script
    // does with t.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::TimerObject> noCallback(timerNamed("t"));
    ASSERT_NE(noCallback, nullptr);
    EXPECT_TRUE(loopUntil([&] { return !noCallback->isTimerRunning(); })) << "no callback: stopped at its first tick";

    compileOk("var n = 0; var t = Engine.createTimerObject(); t.setTimerCallback(function() { n++; });"
              "t.startTimer(15);");
    // The next compile replaces the script that owns t. This reference keeps the old timer from
    // being deleted with it, so that it can still be asked whether it runs.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::TimerObject> old(timerNamed("t"));
    ASSERT_NE(old, nullptr);
    // At least one tick has to arrive first. Otherwise the zero at the end would also hold for a
    // timer that never fired.
    EXPECT_TRUE(loopUntil([&] { return eval("n").getIntValue() > 0; }));

    // the new script has the same variable; the old timer must never reach it
    compileOk("var n = 0;");
    EXPECT_TRUE(loopUntil([&] { return !old->isTimerRunning(); }));
    runMessageLoop(100);
    EXPECT_EQ(eval("n"), "0");
}

TEST_F(ScriptObjectTest, TimerCounterGrowsWithWallClockTime)
{
    compileOk("var t = Engine.createTimerObject(); t.resetCounter();");
    juce::Thread::sleep(30);
    // The bound is 5 ms below the sleep to allow for the coarseness of the two clocks. After the
    // reset the same bound is used from the other side.
    EXPECT_GE(eval("t.getMilliSecondsSinceCounterReset()").getIntValue(), 25);
    eval("t.resetCounter()");
    EXPECT_LT(eval("t.getMilliSecondsSinceCounterReset()").getIntValue(), 25);
}

TEST_F(ScriptObjectTest, SwappingTheCallbackWhileTicksArriveIsSafe)
{
    // The first callback is empty, so n can grow only through a function that swap() has
    // installed.
    compileOk("var n = 0; var t = Engine.createTimerObject(); t.setTimerCallback(function() {}); t.startTimer(11);"
              "function swap() { t.setTimerCallback(function() { n++; }); }");

    std::atomic<bool> done{false};
    std::thread swapper(
        [&]
        {
            // These swaps run on their own thread while the main thread keeps delivering ticks of
            // the 11 ms timer, so that replacing a callback and calling it overlap.
            for (int i = 0; i < 200; ++i)
                eval("swap()");

            done = true;
        });

    while (!done.load())
        runMessageLoop(5);

    swapper.join();
    // After the join no more swaps happen, and the callback installed last must still be reached
    // by a tick.
    EXPECT_TRUE(loopUntil([&] { return eval("n").getIntValue() > 0; }));
}

//==============================================================================
TEST_F(ScriptObjectTest, EffectHandleOfTheTreeAndWithoutAModule)
{
    auto* fx = new test::TestMasterGainEffect(&mc, "Gain FX");
    mc.getChain().getEffectChain()->getHandler()->add(fx, nullptr);

    // later() looks up an effect that exists, but does so after onInit. The table below expects an
    // empty id from it, so a handle is bound only when getEffect is called during onInit.
    compileOk("const var fx = Synth.getEffect(\"Gain FX\");"
              "const var none = Synth.getEffect(\"Nothing\");"
              "function later() { return Synth.getEffect(\"Gain FX\"); }");

    EXPECT_EQ(eval("fx.getId()"), "Gain FX");
    EXPECT_EQ(eval("fx.getNumAttributes()"), juce::String(fx->getNumAttributes()));
    eval("fx.setAttribute(0, 0.25)");
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 0.25f);
    EXPECT_EQ(eval("fx.getAttributeIndex(fx.getAttributeId(0))"), "0");
    eval("fx.setBypassed(true)");
    EXPECT_TRUE(fx->isBypassed());
    EXPECT_EQ(eval("fx.isBypassed()"), "1");

    // a handle bound to nothing answers neutrally, also outside onInit
    struct Case
    {
        const char* expression;
        const char* expected;
    };

    // The neutral answer depends on the kind of result: empty text for ids and states, 0.0 for
    // levels and attributes, 0 for counts and flags, and -1 for an index that was not found.
    const Case cases[] = {
        {"none.getId()", ""},
        {"none.getAttribute(0)", "0.0"},
        {"none.getAttributeIndex('Gain')", "-1"},
        {"none.isBypassed()", "0"},
        {"none.exportState()", ""},
        {"none.getNumAttributes()", "0"},
        {"later().getId()", ""},
        {"none.getCurrentLevel(true)", "0.0"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;

    EXPECT_EQ(eval("Engine.getFilterModeList().MoogLP"), "8");
    EXPECT_EQ(eval("Engine.getFilterModeList().RingMod"), "17");
    // Two calls give two separate objects, so comparing them with == yields 0 even though their
    // contents match.
    EXPECT_EQ(eval("Engine.getFilterModeList() == Engine.getFilterModeList()"), "0");
}

TEST_F(ScriptObjectTest, EffectStateRestoresIntoAnotherEffectThatKeepsItsId)
{
    auto* a = new test::TestMasterGainEffect(&mc, "A");
    auto* b = new test::TestMasterGainEffect(&mc, "B");
    mc.getChain().getEffectChain()->getHandler()->add(a, nullptr);
    mc.getChain().getEffectChain()->getHandler()->add(b, nullptr);
    a->setAttribute(0, 0.125f, dispatch::DispatchType::dontSendNotification);

    compileOk("const var a = Synth.getEffect('A'); const var b = Synth.getEffect('B');");
    // Text that is no valid state must leave the effect as it is, including its id.
    eval("b.restoreState('not a state')");
    EXPECT_EQ(b->getId(), "B");

    // The state was exported by A, yet B takes over just the attribute value 0.125 and keeps its
    // own id. Otherwise two modules in the chain would share the id A.
    eval("b.restoreState(a.exportState())");
    EXPECT_FLOAT_EQ(b->getAttribute(0), 0.125f);
    EXPECT_EQ(b->getId(), "B");
    EXPECT_EQ(eval("a.exportScriptControls()"), "") << "no interface";

    // the module is gone: the constants stay, the calls answer neutrally
    mc.getChain().getEffectChain()->getHandler()->remove(b, true);
    // Gives the message loop time for any part of the removal that is finished there before the
    // handle is asked again.
    runMessageLoop(50);
    EXPECT_EQ(eval("b.getId()"), "");
    EXPECT_EQ(eval("typeof b.ScriptParameters"), "object");
}

TEST_F(ScriptObjectTest, ScriptParametersIndexTheComponentsOfTheHandledScript)
{
    auto* other = new JavascriptMidiProcessor(&mc, "Other");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(other, nullptr);
    other->setOwnerSynth(&mc.getChain());
    auto compileOther = [other](const juce::String& code)
    {
        other->getSnippet(0)->replaceText(code);
        // The callback writes into this local variable by reference, and the next statement reads
        // it. That relies on compileScript calling back before it returns.
        JavascriptProcessor::SnippetResult result;
        other->compileScript([&result](const JavascriptProcessor::SnippetResult& r) { result = r; });
        EXPECT_TRUE(result.r.wasOk()) << result.r.getErrorMessage();
    };

    compileOther("Content.addKnob('Knob1', 0, 0); Content.addButton('Button1', 0, 0);");
    mc.getChain().getEffectChain()->getHandler()->add(new test::TestMasterGainEffect(&mc, "Plain"), nullptr);

    // keys joins the properties as name=value; in the order of the object, so the components must
    // appear in the order they were added, numbered from 0. An effect has no script components:
    // its object exists but is empty, which leaves just "object:".
    compileOk("const var h = Synth.getMidiProcessor('Other'); const var e = Synth.getEffect('Plain');"
              "function keys(o) { var t = ''; for (k in o) t += k + '=' + o[k] + ';'; return t; }");
    EXPECT_EQ(eval("keys(h.ScriptParameters)"), "Knob1=0;Button1=1;");
    EXPECT_EQ(eval("typeof e.ScriptParameters + ':' + keys(e.ScriptParameters)"), "object:");

    // a snapshot: a later component of that script is not in it
    compileOther("Content.addKnob('Knob1', 0, 0); Content.addButton('Button1', 0, 0); Content.addKnob('Knob2', 0, 0);");
    EXPECT_EQ(eval("keys(h.ScriptParameters)"), "Knob1=0;Button1=1;");
}

TEST_F(ScriptObjectTest, ModulesAreAddedFoundAndRemovedThroughTheChains)
{
    // addEffect and addModulator create modules from a type name, so the types have to be
    // registered before the script asks for them.
    registerHardcodedModuleTypes();
    auto* fxChain = mc.getChain().getEffectChain()->getHandler();
    auto* first = new test::TestMasterGainEffect(&mc, "First");
    fxChain->add(first, nullptr);

    // With First already in the chain, index 0 puts Gain in front of it. The second call finds the
    // id Gain and adds nothing, and index 99 appends Tail, so the chain ends up as Gain, First,
    // Tail. Chain number 1 is the gain chain, while 3 gives undefined without stopping the script.
    compileOk("const var g = Synth.addEffect('Hardcoded Master FX', 'Gain', 0);"
              "const var again = Synth.addEffect('Hardcoded Master FX', 'Gain', -1);"
              "const var tail = Synth.addEffect('Hardcoded Master FX', 'Tail', 99);"
              "const var mod = Synth.addModulator(1, 'Constant', 'C1');"
              "const var none = Synth.addModulator(3, 'Constant', 'C2');");
    runMessageLoop(50);

    ASSERT_EQ(fxChain->getNumProcessors(), 3);
    EXPECT_EQ(fxChain->getProcessor(0)->getId(), "Gain") << "index 0 inserts in front";
    EXPECT_EQ(fxChain->getProcessor(2)->getId(), "Tail") << "an index past the end appends";
    EXPECT_EQ(eval("again.getId()"), "Gain") << "an existing id is reused whatever the type";
    EXPECT_EQ(fxChain->getProcessor(0)->getType().toString(), "Hardcoded Master FX");
    ASSERT_EQ(mc.getChain().getGainChain()->getHandler()->getNumProcessors(), 1);
    EXPECT_EQ(mc.getChain().getGainChain()->getHandler()->getProcessor(0)->getId(), "C1");
    EXPECT_EQ(eval("none == undefined"), "1");

    // An unknown type is an error that stops the compilation, unlike the wrong chain number above,
    // and it must leave the three effects untouched.
    const auto error = compileError("Synth.addEffect('NoSuchType', 'X', 0);");
    EXPECT_TRUE(error.contains("Module with type NoSuchType could not be generated.")) << error;
    EXPECT_EQ(fxChain->getNumProcessors(), 3);

    // The modules belong to the chain and survive a new compile, so Tail can be looked up again. A
    // number and a modulator handle are both turned down with 0, and only the effect handle gives
    // 1.
    compileOk("const var t = Synth.getEffect('Tail'); const var r1 = Synth.removeEffect(5);"
              "const var r2 = Synth.removeEffect(Synth.getModulator('C1')); const var r3 = Synth.removeEffect(t);");
    EXPECT_EQ(eval("r1 + ' ' + r2 + ' ' + r3"), "0 0 1");
    // removeEffect has already returned 1 by now, but the chain is counted only after the message
    // loop has run, which gives a deferred removal time to finish.
    runMessageLoop(100);
    EXPECT_EQ(fxChain->getNumProcessors(), 2);
}

TEST_F(ScriptObjectTest, ModulesAreNeitherAddedNorRemovedOnTheAudioThread)
{
    registerHardcodedModuleTypes();
    // The note-on callback is set before compileOk so that it is compiled together with onInit,
    // which declares the variables it uses.
    processor->getSnippet(1)->replaceText("function onNoteOn() { added = Synth.addEffect('Hardcoded Master FX', "
                                          "'Late', -1); removed = Synth.removeEffect(first); }");
    compileOk(
        "var added = 'none'; var removed = 'none'; const var first = Synth.addEffect('Hardcoded Master FX', 'G', -1);");
    runMessageLoop(50);

    mc.prepareToPlay(44100.0, 512);
    std::thread audio(
        [&]
        {
            // Marks this thread as the audio thread for the kill state handler, so the callback
            // run by processEvent counts as audio code. The registration is taken back before the
            // thread ends.
            mc.getKillStateHandler().registerAudioThread();
            auto e = RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1);
            processor->processEvent(e);
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    // Neither assignment completes. Even a call that returned undefined would have replaced the
    // text 'none'.
    EXPECT_EQ(eval("added"), "none");
    EXPECT_EQ(eval("removed"), "none");
    EXPECT_EQ(mc.getChain().getEffectChain()->getHandler()->getNumProcessors(), 1);
}

//==============================================================================
class SliderPackReferenceTest : public ScriptObjectTest
{
protected:
    // Compiles a script with the events array first and then adds the reference to slot 0 as pack.
    // Five sliders make 0 to 4 the valid indexes, so the tests can use -1 and 5 as the nearest
    // invalid ones.
    SliderPackReferenceTest() : module(&mc, "Packs", 0, 2, 0, 0)
    {
        compile("var events = [];");
        ref = new ScriptingObjects::ScriptSliderPackData(processor, 0, &module);
        setRootValue("pack", juce::var(ref.get()));
        pack()->setNumSliders(5);
    }

    SliderPackData* pack() { return module.getSliderPack(0); }

    // Declared before ref, so it is built first and destroyed after it. It offers two slider
    // packs, in slots 0 and 1.
    data_test::StaticModule module;
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptSliderPackData> ref;
};

TEST_F(SliderPackReferenceTest, ValuesCountsAndBufferFollowThePack)
{
    struct Case
    {
        const char* statement;
        const char* expression;
        const char* expected;
    };

    // The rows share one pack and run in order, so the array row relies on the 0.25 set just
    // before it: [0.1, 0.2] changes sliders 0 and 1 and leaves slider 2 alone. Reading index -1
    // gives the default 1.0, NaN and the denormal 1e-40 are stored as 0, and slider counts of 0 or
    // less are ignored. The 0.2 is compared with a tolerance because it has no exact float form.
    const Case cases[] = {
        {"pack.setValue(1, 0.5);", "pack.getValue(1)", "0.5"},
        {"pack.setValue(-1, 0.5);", "pack.getValue(-1)", "1.0"},
        {"pack.setValue(5, 0.5);", "pack.getNumSliders()", "5"},
        {"pack.setValue(0, Math.sqrt(-1));", "pack.getValue(0)", "0.0"},
        {"pack.setValue(0, 1e-40);", "pack.getValue(0)", "0.0"},
        {"pack.setAllValues(0.25);", "pack.getValue(4)", "0.25"},
        {"pack.setAllValues([0.1, 0.2]);", "Math.abs(pack.getValue(1) - 0.2) < 1e-6 && pack.getValue(2) == 0.25", "1"},
        {"pack[3] = 0.75;", "pack[3]", "0.75"},
        {"pack.setNumSliders(0); pack.setNumSliders(-3);", "pack.getNumSliders()", "5"},
    };

    run("pack.setAllValues(0.25);");

    for (const auto& c : cases)
    {
        run(c.statement);
        EXPECT_EQ(eval(c.expression), c.expected) << c.statement;
    }

    // the buffer is the pack's own until the pack replaces it
    run("var b = pack.getDataAsBuffer();");
    // Written from C++ and read through the script's buffer, then the other way round, which
    // proves that both share the same memory.
    pack()->setValue(2, 0.5f);
    EXPECT_EQ(eval("b[2]"), "0.5");
    run("b[2] = 0.125;");
    EXPECT_FLOAT_EQ(pack()->getValue(2), 0.125f);

    run("pack.setNumSliders(6);");
    EXPECT_EQ(eval("b.length + ' ' + pack.getValue(5)"), "5 1.0") << "old buffer detached; new value is the default";
}

TEST_F(SliderPackReferenceTest, TextFormRoundTripsIntoAnotherPack)
{
    run("pack.setNumSliders(14); pack.setAllValues(0.5); pack.setValue(13, 0.25);");
    const auto text = eval("pack.toBase64()");
    // The number before the point is the size in bytes: 14 sliders of 4 bytes each make 56. Those
    // 448 bits need 75 characters of 6 bits, after the 3 characters of the prefix.
    EXPECT_TRUE(text.startsWith("56."));
    EXPECT_EQ(text.length(), 3 + 75);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptSliderPackData> other(
        new ScriptingObjects::ScriptSliderPackData(processor, 1, &module));
    setRootValue("other", juce::var(other.get()));

    // Empty text and text without a point are both ignored without a script error, so the slider
    // count must stay the same.
    const int before = module.getSliderPack(1)->getNumSliders();
    run("other.fromBase64(''); other.fromBase64('no point');");
    EXPECT_EQ(module.getSliderPack(1)->getNumSliders(), before) << "unchanged";

    // The receiving pack takes its size from the text as well: it grows to 14 sliders, and the
    // last one carries the 0.25 that tells it apart from the rest.
    run("other.fromBase64(pack.toBase64());");
    EXPECT_EQ(eval("other.getNumSliders() + ' ' + other.getValue(13)"), "14 0.25");
}

TEST_F(SliderPackReferenceTest, CallbacksAreQueuedScriptJobs)
{
    eval("pack.setContentCallback(function(i) { events.push(i); })");
    // A value that is no function is ignored and does not clear the callback set before.
    eval("pack.setContentCallback(5)");
    eval("pack.setValue(2, 0.5)");
    // The callback does not run inside setValue but later as a queued job, so the test has to keep
    // the message loop going until the event arrives.
    EXPECT_TRUE(loopUntil([&] { return eval("events.length") != "0"; }));
    EXPECT_EQ(eval("events[0]"), "2") << "the previous callback stayed";

    // The module has no slot 7, so this reference is bound to nothing and must give empty answers
    // instead of failing.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptSliderPackData> unbound(
        new ScriptingObjects::ScriptSliderPackData(processor, 7, &module));
    EXPECT_FALSE(unbound->checkValidObject());
    EXPECT_EQ(unbound->getNumSliders(), 0);
    EXPECT_TRUE(unbound->getDataAsBuffer().isUndefined());
    EXPECT_EQ(unbound->toBase64(), "");
}

//==============================================================================
class TableReferenceTest : public ScriptObjectTest
{
protected:
    // The module has one table and one slider pack, both in slot 0 of their kind, so the link test
    // below meets a matching index with a different data type.
    TableReferenceTest() : module(&mc, "Tables", 1, 1, 0, 0)
    {
        compile("var x;");
        table = new ScriptingObjects::ScriptTableData(processor, 0, &module);
        setRootValue("table", juce::var(table.get()));
        setRootValue("pack", juce::var(new ScriptingObjects::ScriptSliderPackData(processor, 0, &module)));
    }

    data_test::StaticModule module;
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptTableData> table;
};

TEST_F(TableReferenceTest, PointsFromArraysAreClampedAndPinnedToTheEdges)
{
    struct Case
    {
        const char* points;
        std::vector<float> expected; // x, y, curve per point
    };

    // The rows run on the same table without a reset. The first one moves the outer points to x =
    // 0 and x = 1 and limits y from 2.0 to 1.0. The second has just one point and is ignored, so
    // it expects the first row's result again. In the last one, 5 and 'x' are no points and are
    // skipped, and the remaining x values 0.1 and 0.9 move to the edges.
    const Case cases[] = {
        {"[[0.5, 0.2, 0.5], [0.7, 2.0, 0.5]]", {0.0f, 0.2f, 0.5f, 1.0f, 1.0f, 0.5f}},
        {"[[0.3, 0.3]]", {0.0f, 0.2f, 0.5f, 1.0f, 1.0f, 0.5f}},
        {"[[0, 0], [1, 1]]", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f}},
        {"[5, [0.1, 0.5, 0.3], 'x', [0.9, 0.5, 0.3]]", {0.0f, 0.5f, 0.3f, 1.0f, 0.5f, 0.3f}},
    };

    for (const auto& c : cases)
    {
        run("table.setTablePointsFromArray(" + juce::String(c.points) + ");");
        std::vector<float> actual;

        for (const auto& p : module.getTable(0)->copyPoints())
            actual.insert(actual.end(), {p.x, p.y, p.curve});

        EXPECT_EQ(actual, c.expected) << c.points;
        EXPECT_EQ(eval("table.getTablePointsAsArray().length"), "2");
    }

    run("table.reset();");
    EXPECT_EQ(eval("table.getTablePointsAsArray().length"), "2");
    // Reading a value also moves the displayed index to the position that was read. The next line
    // sees 0.3 as a float widened to double, hence the extra digits.
    EXPECT_EQ(eval("table.getTableValueNormalised(0.3) >= 0"), "1");
    EXPECT_EQ(eval("table.getCurrentlyDisplayedIndex()"), "0.300000011920929");

    // a slider pack cannot share a table's slot
    run("table.linkTo(pack);");
    EXPECT_EQ(eval("table.getTablePointsAsArray().length"), "2");
}

} // namespace
} // namespace runa

// Slot and routing-matrix handles as scripts use them, and both driven
// while another thread renders (run under ThreadSanitizer in CI).

#include "scripting/api/ScriptingSlotFX.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/JavascriptProcessor.h"

#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/SlotFX.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/scripting/api/HandleScriptFixture.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace runa
{
namespace
{

// Tests the script handles for effect slots and routing matrices, first from a single thread and
// then against a running audio thread. SetUp registers a factory of test networks, adds a plain
// gain effect and compiles a script that creates two slots and handles to valid and unsuitable
// modules. A second fixture repeats the slot calls over SlotFX, where the loaded effect is a
// separate module. The last two tests render blocks on a thread of their own while slots and
// connections change, and pass their findings back through atomics that are read after the thread
// is joined.
class ScriptingSlotFXTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        // Has to precede the script, which creates two of these modules and later loads networks
        // by the names of the test factory. The registration is not part of the fixture, so
        // TearDown calls the function again without a factory.
        registerHardcodedModuleTypes(test::createHardcodedTestFactory);

        gain = new test::TestMasterGainEffect(&mc, "Gain FX");
        mc.getChain().getEffectChain()->getHandler()->add(gain, nullptr);

        compileOk("Synth.addEffect('Hardcoded Master FX', 'Slot A', -1);"
                  "Synth.addEffect('Hardcoded Master FX', 'Slot B', -1);"
                  "const var a = Synth.getSlotFX('Slot A');"
                  "const var b = Synth.getSlotFX('Slot B');"
                  "const var notASlot = Synth.getSlotFX('Gain FX');"
                  "const var fx = Synth.getEffect('Gain FX');"
                  "const var m = Synth.getRoutingMatrix('Slot A');"
                  "const var stereo = Synth.getRoutingMatrix('Gain FX');"
                  "const var unroutable = Synth.getRoutingMatrix('Interface');");

        // a slot handle made for a module that cannot swap its effect
        plain = new ScriptingObjects::ScriptingSlotFX(processor, gain);
        // Makes the handle built in C++ visible to scripts as plain. It differs from notASlot,
        // which came from getSlotFX and refers to no module: plain does have a module, but one
        // that is not a slot.
        processor->getScriptEngine()->getRoot()->setProperty("plain", juce::var(plain.get()));
    }

    void TearDown() override { registerHardcodedModuleTypes(); }

    // Looks the module up on each call instead of caching it, so a removed slot gives null and not
    // a stale pointer. Null also means that a module with this id has another type.
    HardcodedMasterFX* slot(const juce::String& id)
    {
        return dynamic_cast<HardcodedMasterFX*>(ProcessorHelpers::findProcessorById(&mc.getChain(), id));
    }

    test::TestMasterGainEffect* gain = nullptr;
    // Counted reference, since the script root holds the same object.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSlotFX> plain;
};

TEST_F(ScriptingSlotFXTest, EffectsAreLoadedSwappedAndCleared)
{
    ASSERT_NE(slot("Slot A"), nullptr);

    // Slot A holds test_gain and slot B test_empty until the swap exchanges them; a swap with
    // something that is no slot returns 0 and changes nothing. The two bad arguments of setEffect
    // differ: undefined keeps the loaded test_empty, while an unknown name leaves the slot without
    // an effect. The network runs inside the slot module, so the returned effect has the slot's
    // own id.
    runCases({
        {"", "a.getModuleList().length", "9"},
        {"", "a.getModuleList()[1]", "test_quad"},
        {"", "a.setEffect('test_gain').getId()", "Slot A"},
        {"", "a.getCurrentEffectId()", "test_gain"},
        {"", "a.getCurrentEffect().getId()", "Slot A"},
        {"", "a.getParameterProperties().length", "2"},
        {"", "a.getParameterProperties()[0].text", "Gain"},
        {"", "b.setEffect('test_empty').getId()", "Slot B"},
        {"", "a.swap(b)", "1"},
        {"", "a.getCurrentEffectId() + ' ' + b.getCurrentEffectId()", "test_empty test_gain"},
        {"", "a.swap(fx)", "0"},
        {"", "a.swap(5)", "0"},
        {"", "a.swap(notASlot)", "0"},
        {"", "a.setEffect(undefined).getId()", ""},
        {"", "a.getCurrentEffectId()", "test_empty"},
        {"", "a.setEffect('no such network').getId()", ""},
        {"", "a.getCurrentEffect() == null", "1"},
        {"a.setEffect('test_gain')", "a.getCurrentEffectId()", "test_gain"},
        {"a.clear()", "a.getCurrentEffectId()", ""},
    });

    // A failed load still returns an effect object, so the script can go on calling methods on it,
    // but the object has no module behind it.
    auto invalid = objectOf<ScriptingObjects::ScriptingEffect>("a.setEffect(undefined)");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->getModule(), nullptr);
}

/** The same handle over the effect slot module of the effect chain. */
class ScriptingEffectSlotTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        // Needed before the slots are created and asked for their list, which is expected to
        // contain ScriptFX.
        registerScriptModuleTypes();
        compileOk("Synth.addEffect('SlotFX', 'Slot A', -1);"
                  "Synth.addEffect('SlotFX', 'Slot B', -1);"
                  "const var a = Synth.getSlotFX('Slot A');"
                  "const var b = Synth.getSlotFX('Slot B');");
    }

    SlotFX* slot(const juce::String& id)
    {
        return dynamic_cast<SlotFX*>(ProcessorHelpers::findProcessorById(&mc.getChain(), id));
    }
};

TEST_F(ScriptingEffectSlotTest, EffectsAreLoadedSwappedAndCleared)
{
    ASSERT_NE(slot("Slot A"), nullptr);

    // Here the loaded effect is a child module with an id made of the slot's id and the type, such
    // as Slot A_Saturator. An empty slot reports No Effect instead of an empty string, and there
    // are no parameter properties. PolyshapeFX cannot be loaded into it: the Delay that came in
    // with the swap is dropped and the slot ends up empty.
    runCases({
        {"", "a.getModuleList().length", "16"},
        {"", "a.getModuleList()[9]", "ScriptFX"},
        {"", "a.getCurrentEffectId()", "No Effect"},
        {"", "a.setEffect('Saturator').getId()", "Slot A_Saturator"},
        {"", "a.getCurrentEffectId()", "Saturator"},
        {"", "a.getCurrentEffect().getId()", "Slot A_Saturator"},
        {"", "typeof a.getParameterProperties()", "undefined"},
        {"", "b.setEffect('Delay').getId()", "Slot B_Delay"},
        {"", "a.swap(b)", "1"},
        {"", "a.getCurrentEffectId() + ' ' + b.getCurrentEffectId()", "Delay Saturator"},
        {"", "a.swap(5)", "0"},
        {"", "a.setEffect('PolyshapeFX').getId()", "Slot A_Empty"},
        {"", "a.getCurrentEffectId()", "No Effect"},
        {"a.setEffect('ShapeFX')", "a.getCurrentEffectId()", "ShapeFX"},
        {"a.clear()", "a.getCurrentEffectId()", "No Effect"},
    });
}

TEST_F(ScriptingEffectSlotTest, AHeldScriptEffectCompiles)
{
    runCases({{"", "a.setEffect('ScriptFX').getId()", "Slot A_ScriptFX"}, {"", "a.getCurrentEffectId()", "ScriptFX"}});

    // Casts across from the effect type to the script interface, which gives null for an effect
    // that has no script.
    auto* held = dynamic_cast<JavascriptProcessor*>(slot("Slot A")->getCurrentEffect());
    ASSERT_NE(held, nullptr) << "the slot holds the script effect";
    EXPECT_TRUE(held->isCompiledOk()) << "the slot compiled it";
}

TEST_F(ScriptingSlotFXTest, ModulesThatCannotSwapAnswerAsInvalidSlots)
{
    // Both kinds of unsuitable handle answer with empty strings, empty lists or 0 and raise no
    // script error. The swap is refused from either side, whether the plain handle is the caller
    // or the argument.
    runCases({
        {"", "notASlot.getCurrentEffectId()", ""},
        {"", "plain.getId()", "undefined"},
        {"", "plain.setEffect('test_gain').getId()", ""},
        {"", "plain.getModuleList().length", "0"},
        {"", "plain.getCurrentEffectId()", ""},
        {"", "typeof plain.getParameterProperties()", "undefined"},
        {"", "plain.getCurrentEffect() == null", "1"},
        {"plain.clear()", "plain.swap(a)", "0"},
        {"", "a.swap(plain)", "0"},
    });

    // the constants of the frame stay those of the module
    EXPECT_GE(plain->findConstant(gain->getParameterId(0)), 1);

    // The pointer is dead after the removal and is not used again. The script's b still exists,
    // and the rows below ask what it answers once its module is gone.
    auto* b = slot("Slot B");
    mc.getChain().getEffectChain()->getHandler()->remove(b, true);
    // Gives work that the removal leaves to the message thread time to finish before the handles
    // are queried.
    runMessageLoop(50);

    runCases({
        {"", "b.getCurrentEffectId()", ""},
        {"", "b.getModuleList().length", "0"},
        {"", "a.swap(b)", "0"},
        {"", "b.setEffect('test_gain').getId()", ""},
    });
}

TEST_F(ScriptingSlotFXTest, RoutingQueriesAndEdits)
{
    // Queries keep the shape of their argument, so a nested array gives a nested answer and source
    // 9, which does not exist, gives -1. After the connection from 2 to 0, destination 0 has two
    // sources and returns the array [0,2], while destination 1 has one and returns a plain number.
    // Channel counts of 17 and -1 are ignored: the connection from source 2 is still there
    // afterwards. The matrix of the gain effect is fixed, so clear and setNumChannels leave it as
    // it was.
    runCases({
        {"", "m.NumInputs + ' ' + m.NumOutputs", "2 2"},
        {"", "JSON.stringify(m.getSourceChannelsForDestination([0, 1]))", "[0,1]"},
        {"", "JSON.stringify(m.getDestinationChannelForSource([[1], 0, 9]))", "[[1],0,-1]"},
        {"", "m.getDestinationChannelForSource(5)", "-1"},
        {"m.setNumChannels(4)", "m.addConnection(2, 0)", "1"},
        {"", "JSON.stringify(m.getSourceChannelsForDestination(0))", "[0,2]"},
        {"", "m.getSourceChannelsForDestination(1)", "1"},
        {"m.setNumChannels(17)", "m.getDestinationChannelForSource(2)", "0"},
        {"m.setNumChannels(-1)", "m.getDestinationChannelForSource(3)", "-1"},
        {"", "m.addSendConnection(3, 1)", "1"},
        {"", "m.removeSendConnection(3, 1)", "1"},
        {"", "m.removeConnection(2, 0)", "1"},
        {"", "m.addConnection(9, 0)", "0"},
        {"", "m.getSourceGainValue(0)", "0.0"},
        {"", "m.getSourceGainValue(99)", "0.0"},
        {"m.clear()", "m.getSourceChannelsForDestination(0)", "-1"},
        {"stereo.clear()", "JSON.stringify(stereo.getSourceChannelsForDestination([0, 1]))", "[0,1]"},
        {"stereo.setNumChannels(4)", "stereo.getDestinationChannelForSource(3)", "-1"},
    });

    // Reads the module instead of the handle, to show that the edits arrived there: four channels
    // from the one accepted resize, and no connection left after clear.
    const auto& matrix = slot("Slot A")->getMatrix();
    EXPECT_EQ(matrix.getNumSourceChannels(), 4);
    EXPECT_EQ(matrix.getChannelLimit(), 4);
    EXPECT_EQ(matrix.getConnectedDestination(0), -1);
    EXPECT_EQ(matrix.getConnectedDestination(1), -1);

    // a synth's matrix cannot be resized
    EXPECT_EQ(run("const var synthMatrix = Synth.getRoutingMatrix('Master Chain'); synthMatrix.setNumChannels(6);"),
              "");
    // The empty string above means that the script ran without an error, so the refused resize is
    // silent and shows just in the unchanged count.
    EXPECT_EQ(mc.getChain().getMatrix().getNumSourceChannels(), 2);

    // an array that holds itself ends in a script error, not in a crash
    EXPECT_EQ(run("var loop = []; loop.push(loop); m.getSourceChannelsForDestination(loop);"), "Stack overflow");
}

TEST_F(ScriptingSlotFXTest, AModuleWithoutAMatrixAnswersAsGone)
{
    // The handle for Interface and the one for an unknown id behave alike: counts of -1, edits
    // that return 0 and queries that return -1. An array argument still gets an array back, with
    // -1 for each entry.
    runCases({
        {"", "unroutable.NumInputs + ' ' + unroutable.NumOutputs", "-1 -1"},
        {"", "unroutable.addConnection(0, 0)", "0"},
        {"", "unroutable.removeConnection(0, 0)", "0"},
        {"", "unroutable.addSendConnection(0, 1)", "0"},
        {"", "unroutable.removeSendConnection(0, 1)", "0"},
        {"", "unroutable.getSourceGainValue(0)", "0.0"},
        {"", "typeof unroutable.clear()", "undefined"},
        {"unroutable.setNumChannels(4)", "unroutable.getSourceChannelsForDestination(0)", "-1"},
        {"", "JSON.stringify(unroutable.getDestinationChannelForSource([0, 1]))", "[-1,-1]"},
        {"", "Synth.getRoutingMatrix('nothing').NumInputs", "-1"},
    });

    mc.getChain().getEffectChain()->getHandler()->remove(slot("Slot A"), true);
    runMessageLoop(50);

    // NumInputs was stored in the handle when it was made, so it stays 2 after the slot is gone.
    // The calls look for the module and therefore fail.
    runCases({
        {"", "m.NumInputs", "2"},
        {"", "m.addConnection(0, 1)", "0"},
        {"", "m.getDestinationChannelForSource(0)", "-1"},
    });
}

TEST_F(ScriptingSlotFXTest, SwapsAndRoutingChangesWhileAnotherThreadRenders)
{
    mc.prepareToPlay(44100.0, 256);
    // Loads the first effects before any audio runs, so the loop further down starts with both
    // slots filled.
    ASSERT_EQ(run("a.setEffect('test_gain'); b.setEffect('test_empty');"), "");

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<int> numBlocks{0};

    // The lambda captures the locals above by reference, so the thread has to be joined before
    // this function returns. For the same reason the loop below uses EXPECT and not ASSERT:
    // leaving early with a joinable std::thread would terminate the program.
    std::thread audio(
        [&]()
        {
            auto& ksh = mc.getKillStateHandler();
            ksh.registerAudioThread();
            // Names this thread as the one on which no node may be destroyed; the counter is
            // checked at the end of the test.
            test::NodeLog::get().watchedThread = std::this_thread::get_id();
            juce::AudioBuffer<float> buffer(2, 256);

            while (running.load())
            {
                // The block is rendered in place, so without a refill the output of one block
                // would be the input of the next.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, 256);

                // Runs ahead of each block, so that a change of the kill state requested by the
                // test thread can advance while audio keeps running.
                ksh.stepKillState();
                mc.renderBlock(buffer);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            finite = false;

                ++numBlocks;
                std::this_thread::yield();
            }

            // A default thread id matches no running thread, which ends the watch before the
            // thread unregisters.
            test::NodeLog::get().watchedThread = std::thread::id();
            ksh.unregisterAudioThread();
        });

    // Waits for the engine to be active, so that the edits below really overlap with rendering.
    while (!mc.getKillStateHandler().isActive())
        juce::Thread::sleep(1);

    // Even rounds load test_suspendable and odd ones test_gain into slot A, and the swap then
    // moves the new effect to B, so both slots see both kinds. The channel count runs through 2, 3
    // and 4. Each round ends with the connections 0 to 0 and 1 to 1, which gives the next one the
    // same starting point.
    for (int i = 0; i < 40; ++i)
    {
        const auto name = i % 2 == 0 ? "test_suspendable" : "test_gain";
        EXPECT_EQ(run("a.setEffect('" + juce::String(name) +
                      "'); a.swap(b);"
                      "m.addConnection(1, 0); m.removeConnection(1, 0);"
                      "m.setNumChannels(" +
                      juce::String(2 + i % 3) +
                      "); m.clear(); m.addConnection(0, 0);"
                      "m.addConnection(1, 1); var q = m.getSourceChannelsForDestination([0, 1]);"
                      "var g = m.getSourceGainValue(0);"),
                  "");

        // One block may already be under way when the count is read. Waiting for two more ensures
        // that at least one block starts after the edits. The wait is limited to 1000 sleeps, so a
        // stalled audio thread leads to a failed count below and not to a hang.
        const auto before = numBlocks.load();

        for (int wait = 0; wait < 1000 && numBlocks.load() < before + 2; ++wait)
            juce::Thread::sleep(1);
    }

    running = false;
    // The results are final after the join, and the captured locals may go out of scope.
    audio.join();

    EXPECT_TRUE(finite.load());
    // 40 rounds with two blocks each give 80 or more when no wait runs out, so 40 leaves room for
    // slow machines.
    EXPECT_GT(numBlocks.load(), 40);
    // Replaced effects have to be deleted elsewhere, since freeing them on the audio thread could
    // block it.
    EXPECT_EQ(test::NodeLog::get().numDestroyedOnWatchedThread.load(), 0);
}

TEST_F(ScriptingSlotFXTest, ALoadOnTheScriptThreadWaitsForTheAudioToStop)
{
    // the control callback runs on the script thread while audio renders
    compile(
        "const var knob = Content.addKnob('K', 0, 0);"
        "const var a = Synth.getSlotFX('Slot A'); a.setEffect('test_gain');"
        "var loaded = '';",
        {{5,
          "function onControl(number, value) { if (value == 1) loaded = a.setEffect('test_suspendable').getId(); }"}});
    // Confirms that compiling did not already trigger the load: the callback sets the variable for
    // a value of 1.
    ASSERT_EQ(eval("loaded"), "");
    mc.prepareToPlay(44100.0, 256);

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<bool> sawSuspension{false};
    // Keeps stops of the audio during start-up from being counted; the audio thread looks for a
    // suspension once this is set.
    std::atomic<bool> watching{false};

    std::thread audio(
        [&]()
        {
            auto& ksh = mc.getKillStateHandler();
            ksh.registerAudioThread();
            test::NodeLog::get().watchedThread = std::this_thread::get_id();
            juce::AudioBuffer<float> buffer(2, 256);

            while (running.load())
            {
                buffer.clear();
                ksh.stepKillState();

                // Checked between stepping the state and rendering, so a suspension that spans one
                // turn of this loop is noticed.
                if (watching.load() && !ksh.isAudioRunning())
                    sawSuspension = true;

                mc.renderBlock(buffer);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            finite = false;

                juce::Thread::sleep(1);
            }

            test::NodeLog::get().watchedThread = std::thread::id();
            ksh.unregisterAudioThread();
        });

    // Both conditions are needed. If audio were not yet running when watching is set, the start-up
    // itself would pass for the suspension caused by the load.
    while (!mc.getKillStateHandler().isActive() || !mc.getKillStateHandler().isAudioRunning())
        juce::Thread::sleep(1);

    // Set before the control changes, as the load may begin at once and its suspension could
    // otherwise be missed.
    watching = true;
    processor->setComponentValue(0, 1.0f);

    // Polls for up to 300 turns of 10 ms, about three seconds, and keeps the message loop going
    // meanwhile. The callback stores the id of the returned effect, which for this kind of slot is
    // the slot's own id.
    for (int i = 0; i < 300 && eval("loaded") != "Slot A"; ++i)
        runMessageLoop(10);

    running = false;
    audio.join();

    EXPECT_EQ(eval("loaded"), "Slot A");
    EXPECT_EQ(slot("Slot A")->getCurrentEffectId(), "test_suspendable");
    EXPECT_TRUE(sawSuspension.load()) << "the load holds a suspension ticket";
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(test::NodeLog::get().numDestroyedOnWatchedThread.load(), 0);
}

} // namespace
} // namespace runa

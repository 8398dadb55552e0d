// The effect slot: the cleared state, loading, rejecting and clearing
// effects, the routed view, bypass, state and swapping, and exchanges while
// another thread renders.

#include "modules/effects/SlotFX.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/ScopedSoftBypassDisabler.h"
#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/SaturatorEffect.h"
#include "tests/modules/core/TestModules.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

// Checks a slot that holds one exchangeable effect, from the empty state through loading, refusal,
// swapping and restoring. Slots are added to the effect chain of a full master controller, and the
// tests reach the held effect through the slot. An effect that is replaced is not destroyed on the
// spot: its deletion is queued and carried out by the message loop, so flush() has to run before a
// test can see it gone. The last test exchanges effects while a second thread renders, and counts
// deletions that happen on the wrong thread.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class SlotFXTest : public ::testing::Test
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 256;

    void SetUp() override { mc = std::make_unique<MasterChainController>(); }

    // Queued jobs and deletions are worked off while the controller still exists; both queues
    // belong to it.
    void TearDown() override
    {
        flush();
        mc = nullptr;
    }

    // Runs the message loop until both the job queue and the deletion queue are empty, or until
    // the time limit passes. Both are checked because either may still have work waiting when the
    // other has run dry.
    bool flush()
    {
        return runMessageLoopUntil(
            [this]
            {
                return mc->getLockFreeDispatcher().getNumPendingJobs() == 0 &&
                       mc->getModuleChangeScheduler().getNumPendingDeletions() == 0;
            },
            10000);
    }

    // Adds the slot without preparing it. Tests that render through the controller call prepare()
    // afterwards, so that the slot is reached too.
    SlotFX* addSlot(const juce::String& id)
    {
        auto* s = new SlotFX(mc.get(), id);
        mc->getChain().getEffectChain()->getHandler()->add(s, nullptr);
        return s;
    }

    void prepare() { mc->getChain().prepareToPlay(Rate, BlockSize); }

    static juce::AudioBuffer<float> constant(float value, int numChannels = 2)
    {
        juce::AudioBuffer<float> b(numChannels, BlockSize);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), value, BlockSize);

        return b;
    }

    std::unique_ptr<MasterChainController> mc;
};

TEST_F(SlotFXTest, ClearedSlotAndTheModuleList)
{
    auto* s = addSlot("FX1");
    EXPECT_EQ(s->getCurrentEffect()->getId(), "FX1_Empty");
    EXPECT_EQ(s->getCurrentEffect()->getType().toString(), "EmptyFX");
    // A cleared slot still holds a real effect, which is why it has one child. The slot reports
    // "No Effect" for it, although the type of the child is "EmptyFX".
    EXPECT_EQ(s->getCurrentEffectId(), "No Effect");
    EXPECT_EQ(s->getCurrentIndex(), -1);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->getNumChildren(), 1);
    EXPECT_EQ(s->getAttribute(3), -1.0f);

    // The comparison includes the order of the names. "PolyphonicFilter" is not in the list, which
    // the next test uses as a refused name.
    const juce::StringArray expected{"CurveEq",      "SimpleReverb", "SimpleGain", "Convolution", "Delay",
                                     "Chorus",       "PhaseFX",      "SendFX",     "Saturator",   "ScriptFX",
                                     "EmptyFX",      "Dynamics",     "Analyser",   "ShapeFX",     "Hardcoded Master FX",
                                     "MidiMetronome"};
    EXPECT_EQ(s->getModuleList(), expected);
}

TEST_F(SlotFXTest, SettingRejectingAndClearing)
{
    auto* s = addSlot("FX1");
    prepare();

    struct Step
    {
        const char* name;
        bool result;
        const char* currentId;
    };

    // on an empty slot an unknown name changes nothing; on a full one it clears
    const Step steps[] = {
        {"PolyphonicFilter", true, "No Effect"},
        {"Saturator", true, "Saturator"},
        {"Saturator", true, "Saturator"},
        {"PolyphonicFilter", false, "No Effect"},
        {"Dynamics", true, "Dynamics"},
        {"no such effect", false, "No Effect"},
        {"Delay", true, "Delay"},
    };

    Processor* last = nullptr;
    juce::String previous;

    for (const auto& step : steps)
    {
        EXPECT_EQ(s->setEffect(step.name, false), step.result) << step.name;
        EXPECT_EQ(s->getCurrentEffectId(), step.currentId) << step.name;

        // This holds for the second "Saturator" step alone. At that point last still points to the
        // effect of the step before, so equal pointers prove that the effect was kept.
        if (previous == step.name && step.result)
        {
            EXPECT_EQ(s->getCurrentEffect(), last) << "the same type is not created again";
        }

        last = s->getCurrentEffect();
        previous = step.name;
    }

    EXPECT_EQ(s->getCurrentEffect()->getId(), "FX1_Delay");
    EXPECT_EQ(s->getCurrentEffect()->getParentProcessor(false), s);
    // The effect was loaded after prepare(), so the slot itself must have passed the sample rate
    // on to it.
    EXPECT_EQ(s->getCurrentEffect()->getSampleRate(), Rate);

    // the cleared effect is deleted later, on the message thread
    const juce::WeakReference<Processor> cleared(last);
    s->clearEffect();
    EXPECT_EQ(s->getCurrentEffectId(), "No Effect");
    EXPECT_TRUE(flush());
    EXPECT_EQ(cleared.get(), nullptr);
    EXPECT_TRUE(s->setEffect("Delay", false));
    EXPECT_EQ(s->getCurrentEffect()->getType().toString(), "Delay");
}

TEST_F(SlotFXTest, AListedEffectThatCannotBeMadeClearsTheSlotAndFails)
{
    // a listed type whose creator is not registered creates nothing
    const juce::Identifier type("Hardcoded Master FX");
    const auto creator = ModuleCreatorRegistry::getCreator(type);
    // The registry is reached through static calls and outlives this test, so the real creator is
    // kept aside and put back below. Without that, later loads of this type would fail as well.
    ModuleCreatorRegistry::registerCreator(type, nullptr);

    auto* s = addSlot("FX1");
    prepare();
    EXPECT_FALSE(s->setEffect(type.toString(), false)) << "on an empty slot";
    EXPECT_EQ(s->getCurrentEffectId(), "No Effect");

    ASSERT_TRUE(s->setEffect("Saturator", false));
    EXPECT_FALSE(s->setEffect(type.toString(), false)) << "on a slot holding an effect";
    EXPECT_EQ(s->getCurrentEffectId(), "No Effect");
    EXPECT_EQ(s->getCurrentEffect()->getId(), "FX1_Empty");
    EXPECT_TRUE(s->isEmpty());
    ModuleCreatorRegistry::registerCreator(type, creator);

    // an exchange the lock order refuses (the sample lock held while it asks
    // for the iterator lock) keeps the held effect
    ASSERT_TRUE(s->setEffect("Saturator", false));
    mc->getChain().setLive(true);
    {
        // The braces release the sample lock before the slot is looked at again.
        const LockHelpers::SafeLock sample(mc.get(), LockHelpers::Type::SampleLock);
        EXPECT_FALSE(s->setEffect("Delay", false));
    }
    EXPECT_EQ(s->getCurrentEffectId(), "Saturator");
    EXPECT_EQ(s->getCurrentEffect()->getType().toString(), "Saturator");
}

TEST_F(SlotFXTest, RenderingRoutingAndBypass)
{
    auto* s = addSlot("FX1");
    prepare();

    // the cleared slot passes audio untouched
    auto b = constant(0.5f);
    mc->renderBlock(b);
    // The level of the untouched signal is measured and not assumed to be 0.5, because the whole
    // master chain lies between input and output.
    const float passed = b.getSample(0, 10);

    ASSERT_TRUE(s->setEffect("Saturator", false));
    auto* fx = s->getCurrentEffect();
    // At -100 dB the saturator gives pure silence, so the output tells whether it was called: 0
    // means yes, the level in passed means no.
    fx->setAttribute(SaturatorEffect::PreGain, -100.0f, None);

    b = constant(0.5f);
    mc->renderBlock(b);
    EXPECT_EQ(b.getSample(0, 10), 0.0f);

    // a fully bypassed held effect is not called
    const ScopedSoftBypassDisabler noRamps(mc.get());
    // The slot hands its bypass to the held effect: the effect becomes soft bypassed, while the
    // slot does not report that state for itself.
    s->setBypassed(true, None);
    EXPECT_TRUE(dynamic_cast<MasterEffectProcessor*>(fx)->isSoftBypassed());
    EXPECT_FALSE(s->isSoftBypassed());
    b = constant(0.5f);
    mc->renderBlock(b);
    EXPECT_EQ(b.getSample(0, 10), passed);
}

TEST_F(SlotFXTest, FourChannelBuffersGiveTheRoutedPair)
{
    auto* s = addSlot("FX1");
    s->setEffect("Saturator", false);
    s->getCurrentEffect()->setAttribute(SaturatorEffect::PreGain, -100.0f, None);
    // The slot is prepared and called directly here, since the test needs a buffer of four
    // channels and its own routing.
    s->prepareToPlay(Rate, BlockSize);

    struct Case
    {
        int left, right;
        bool silenced[4];
    };

    // The muted effect leaves zeros in the channels it was given and 0.5 in the rest. Source
    // channels 2 and 3 go to its inputs 0 and 1 in the first case; the second uses channels 1 and
    // 0, a crossed pair.
    const Case cases[] = {{2, 3, {false, false, true, true}}, {1, 0, {true, true, false, false}}};

    for (const auto& c : cases)
    {
        s->getMatrix().setNumSourceChannels(4, juce::dontSendNotification);
        // Connections left from the previous case would otherwise silence channels that are
        // expected to keep their signal.
        s->getMatrix().clearAllConnections();
        s->getMatrix().addConnection(c.left, 0);
        s->getMatrix().addConnection(c.right, 1);

        auto b = constant(0.5f, 4);
        s->processWholeBuffer(b);

        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(b.getSample(ch, 0) == 0.0f, c.silenced[ch]) << c.left << " " << ch;
    }
}

TEST_F(SlotFXTest, StateRestoresTheHeldEffectUnderTheNewId)
{
    auto* s = addSlot("FX1");
    s->setEffect("Saturator", false);
    s->getCurrentEffect()->setAttribute(SaturatorEffect::Saturation, 0.4f, None);
    const auto state = s->saveToValueTree();
    EXPECT_EQ(state.getChildWithName("ChildProcessors").getChild(0).getProperty("Type").toString(), "Saturator");

    auto* restored = addSlot("FX2");
    restored->loadFromValueTree(state);
    ASSERT_EQ(restored->getCurrentEffectId(), "Saturator");
    // The id of the held effect is built anew from the id of the receiving slot, so the name
    // "FX1_Saturator" from the saved slot does not come along.
    EXPECT_EQ(restored->getCurrentEffect()->getId(), "FX2_Saturator");
    EXPECT_FLOAT_EQ(restored->getCurrentEffect()->getAttribute(SaturatorEffect::Saturation), 0.4f);

    // a saved cleared slot comes back holding "EmptyFX" by type
    auto* cleared = addSlot("FX3");
    // After loading, the id is the type name, unlike the "No Effect" of a slot that was cleared.
    // Code that wants to know whether a slot is empty should therefore ask isEmpty(), which is
    // true for both.
    cleared->loadFromValueTree(addSlot("FX4")->saveToValueTree());
    EXPECT_EQ(cleared->getCurrentEffectId(), "EmptyFX");
    EXPECT_TRUE(cleared->isEmpty());

    // a tree without a child empties the slot
    restored->loadFromValueTree(juce::ValueTree("Processor"));
    EXPECT_EQ(restored->getCurrentEffectId(), "No Effect");
}

TEST_F(SlotFXTest, SwapExchangesTheEffects)
{
    auto* a = addSlot("A");
    auto* b = addSlot("B");
    a->setEffect("Delay", false);
    b->setEffect("Dynamics", false);
    auto* delay = a->getCurrentEffect();

    EXPECT_TRUE(a->swap(b));
    EXPECT_EQ(a->getCurrentEffectId(), "Dynamics");
    EXPECT_EQ(b->getCurrentEffectId(), "Delay");
    // The same object has moved to the other slot; a newly created effect of that type would have
    // another address.
    EXPECT_EQ(b->getCurrentEffect(), delay);
    EXPECT_FALSE(a->swap(nullptr));
}

TEST_F(SlotFXTest, ExchangesWhileAnotherThreadRenders)
{
    auto* s = addSlot("FX1");
    mc->getChain().setLive(true);
    prepare();

    std::atomic<bool> running{true};
    std::atomic<int> numBlocks{0};
    std::atomic<int> deletedOffMessageThread{0};

    std::thread audio(
        [&]()
        {
            // The thread signs on with the kill state handler before its first block and signs off
            // after the last. Within the loop the kill state is stepped ahead of each block.
            auto& ksh = mc->getKillStateHandler();
            ksh.registerAudioThread();
            juce::AudioBuffer<float> buffer(2, BlockSize);

            while (running.load())
            {
                // Rendering overwrites the buffer, so the input is written again for each block.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, BlockSize);

                ksh.stepKillState();
                mc->renderBlock(buffer);
                ++numBlocks;
                std::this_thread::yield();
            }

            ksh.unregisterAudioThread();
        });

    const char* names[] = {"Delay", "Dynamics", "Saturator"};

    // Counts deletions outside the message thread. The callback checks the thread it runs on,
    // which could be the audio thread, and so the counter is atomic.
    struct DeletionWatch : public Processor::DeleteListener
    {
        explicit DeletionWatch(std::atomic<int>& c) : count(c) {}

        void onProcessorDeleted(Processor*) override
        {
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++count;
        }

        void refreshChildEditors(bool) override {}

        std::atomic<int>& count;
    };

    std::vector<std::unique_ptr<DeletionWatch>> watches;

    for (int i = 0; i < 200; ++i)
    {
        // Neighbouring names differ, so each pass really creates an effect and retires the one
        // before; a repeated name would keep the old one.
        ASSERT_TRUE(s->setEffect(names[i % 3], false));
        watches.push_back(std::make_unique<DeletionWatch>(deletedOffMessageThread));
        s->getCurrentEffect()->addDeleteListener(watches.back().get());

        // The condition is false throughout, so the loop runs for its full time. This lets queued
        // deletions happen while the other thread is still rendering.
        if (i % 20 == 0)
            runMessageLoopUntil([] { return false; }, 5);
    }

    running = false;
    audio.join();

    // Without a single rendered block the exchanges would have met no competing thread, and the
    // count below would prove nothing.
    EXPECT_GT(numBlocks.load(), 0);
    EXPECT_TRUE(flush());
    EXPECT_EQ(deletedOffMessageThread.load(), 0);
}

} // namespace
} // namespace test
} // namespace runa

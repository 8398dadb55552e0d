// Proves that rendering the master chain after prepare allocates nothing and
// takes no lock beyond the audio lock.

#include "frontend/LockHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <optional>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

constexpr int BlockSize = 512;
constexpr int NumBlocks = 400;
constexpr int NumWarmUpBlocks = 3;
constexpr int VoiceLimit = 4;

RunaEvent makeAllocationTestNote(RunaEvent::Type t, int index, int timeStamp)
{
    RunaEvent e(t, static_cast<std::uint8_t>(36 + index % 48), t == RunaEvent::Type::NoteOn ? 90 : 0, 1);
    e.setEventId(static_cast<std::uint16_t>(1 + index % 4000));
    e.setTimeStamp(timeStamp);
    return e;
}

/** One host block's events: a note-on every second block and another every
    fifth, each released eight blocks later, and an all-notes-off every 97
    blocks; timestamps spread over the block. */
void addBlockEvents(RunaEventBuffer& events, int block)
{
    if (block % 2 == 0)
        events.addEvent(makeAllocationTestNote(RunaEvent::Type::NoteOn, block, (block * 37) % BlockSize));

    if (block % 5 == 0)
        events.addEvent(makeAllocationTestNote(RunaEvent::Type::NoteOn, block + 1, (block * 91) % BlockSize));

    const int released = block - 8;

    if (released >= 0 && released % 2 == 0)
        events.addEvent(makeAllocationTestNote(RunaEvent::Type::NoteOff, released, 200));

    if (released >= 0 && released % 5 == 0)
        events.addEvent(makeAllocationTestNote(RunaEvent::Type::NoteOff, released + 1, 300));

    if (block % 97 == 96)
        events.addEvent(RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1));
}

TEST(MasterChainAllocation, RenderingAllocatesNothingAndTakesOnlyTheAudioLock)
{
    long numAllocations = -1;
    long numDeallocations = -1;

    // the counter sees an allocation on its thread
    {
        const ScopedAllocationCounter counter;
        int* volatile probe = new int(1); // volatile: the pair may not be left out
        delete probe;
        numAllocations = counter.getNumAllocations();
        numDeallocations = counter.getNumDeallocations();
    }

    ASSERT_EQ(numAllocations, 1);
    ASSERT_EQ(numDeallocations, 1);

    MasterChainController mc;
    auto& chain = mc.getChain();

    auto* transposer = new Transposer(&mc, "Transposer");
    transposer->setAttribute(0, 2.0f, dispatch::DispatchType::dontSendNotification);
    chain.getMidiProcessorChain()->getHandler()->add(transposer, nullptr);

    auto* fx = new TestMasterGainEffect(&mc, "FX");
    fx->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    fx->tail = true;
    chain.getEffectChain()->getHandler()->add(fx, nullptr);

    auto* synth = new TestSynth(&mc, "Synth", 8);
    chain.getHandler()->add(synth, nullptr);
    synth->setAttribute(ModulatorSynth::VoiceLimit, static_cast<float>(VoiceLimit),
                        dispatch::DispatchType::dontSendNotification);
    synth->setAttribute(ModulatorSynth::KillFadeTime, 10.0f, dispatch::DispatchType::dontSendNotification);

    MidiChannelFilter filter;
    filter.setAllChannels(false);
    filter.setChannelEnabled(0, true);
    chain.setChannelFilter(filter);

    chain.setUniformVoiceHandler(true, nullptr);

    mc.prepareToPlay(44100.0, BlockSize);

    juce::AudioBuffer<float> buffer(2, BlockSize);
    int maxActiveVoices = 0;

    // Another thread holds every numbered lock below the audio lock while the
    // blocks render: a render that tried to take one of them would wait.
    juce::WaitableEvent locksHeld, renderDone, releaseLocks;

    std::thread lockHolder(
        [&]
        {
            const juce::ScopedLock scriptLock(mc.getLockUnchecked(LockHelpers::Type::ScriptLock));
            const juce::ScopedLock sampleLock(mc.getLockUnchecked(LockHelpers::Type::SampleLock));
            const juce::ScopedLock iteratorLock(mc.getLockUnchecked(LockHelpers::Type::IteratorLock));
            locksHeld.signal();
            releaseLocks.wait(-1);
        });

    locksHeld.wait(-1);

    std::thread renderThread(
        [&]
        {
            auto& events = mc.getMasterEventBuffer();
            std::optional<ScopedAllocationCounter> counter;

            for (int block = 0; block < NumBlocks; ++block)
            {
                // the first blocks run before counting, for lazily built statics
                if (block == NumWarmUpBlocks)
                    counter.emplace();

                addBlockEvents(events, block);

                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, BlockSize);

                // The plug-in renders under the audio lock. The master chain does
                // not render its child generators, so the block also plays the
                // child with the events the chain processed.
                {
                    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                    chain.renderBlock(buffer, events);
                    synth->renderBlock(buffer, chain.getEventBuffer());
                }

                maxActiveVoices = juce::jmax(maxActiveVoices, chain.getNumActiveVoices());
                events.clear();
            }

            numAllocations = counter->getNumAllocations();
            numDeallocations = counter->getNumDeallocations();
            counter.reset();
            renderDone.signal();
        });

    const bool finishedInTime = renderDone.wait(300000);
    releaseLocks.signal();
    lockHolder.join();
    renderThread.join();

    ASSERT_TRUE(finishedInTime) << "rendering waited for a lock other than the audio lock";

    EXPECT_EQ(numAllocations, 0);
    EXPECT_EQ(numDeallocations, 0);

    // the blocks did what the check is about: voices played up to the limit
    // and were stolen beyond it, and the effect got the events
    EXPECT_EQ(maxActiveVoices, VoiceLimit);

    int numStarts = 0;

    for (int i = 0; i < synth->getNumVoices(); ++i)
        numStarts += synth->getTestVoice(i)->numStarts;

    EXPECT_GT(numStarts, VoiceLimit * 10);
    EXPECT_GT(fx->numEvents, 0);
    EXPECT_GT(fx->numApplied, NumBlocks / 2);
}

} // namespace
} // namespace test
} // namespace runa

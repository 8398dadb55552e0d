// The waveform generator, the loop player (free and synced), the macro
// source with a macro modulator and the event-data modulators render without
// heap traffic once prepared.

#include "modules/core/Builder.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/MacroModulator.h"
#include "modules/synth/AudioLooper.h"
#include "modules/synth/MacroModulationSource.h"
#include "modules/synth/WaveSynth.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace runa
{
namespace test
{
namespace
{

// Time stamps in the loop are taken modulo this size, so each event falls inside its block.
constexpr int BlockSize = 512;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// Builds the whole set under one master chain, lets three blocks pass as a warm-up and counts heap
// traffic over the other 117, once per sync mode.
TEST(NewGeneratorsAllocation, RenderingAllocatesNothingAfterPrepare)
{
    for (const int syncMode : {AudioLooper::FreeMode, 4})
    {
        // A new controller per pass, so memory taken in one sync mode cannot hide an allocation in
        // the next.
        MasterChainController mc(16);
        raw::Builder builder(&mc);
        using S = ModulatorSynth;

        auto* wave = dynamic_cast<WaveSynth*>(builder.create(&mc.getChain(), "WaveSynth"));
        auto* looper = dynamic_cast<AudioLooper*>(builder.create(&mc.getChain(), "AudioLooper"));
        auto* source = dynamic_cast<MacroModulationSource*>(builder.create(&mc.getChain(), "MacroModulationSource"));
        ASSERT_TRUE(wave != nullptr && looper != nullptr && source != nullptr);

        ASSERT_NE(builder.create(wave, "EventDataModulator", S::GainChain), nullptr);
        ASSERT_NE(builder.create(wave, "EventDataEnvelope", S::GainChain), nullptr);
        ASSERT_NE(builder.create(wave, "LFO", WaveSynth::MixModulation), nullptr);
        ASSERT_NE(builder.create(wave, "LFO", WaveSynth::Osc2PitchChain), nullptr);
        ASSERT_NE(builder.create(source, "LFO", MacroModulationSource::FirstMacroChain + 2), nullptr);
        auto* macro = dynamic_cast<MacroModulator*>(builder.create(wave, "MacroModulator", S::PitchChain));
        ASSERT_NE(macro, nullptr);
        // Index 2 matches the source's chain FirstMacroChain + 2, which got an LFO above, so the
        // macro value moves while blocks render.
        macro->setAttribute(MacroModulator::MacroIndex, 2, None);
        wave->setAttribute(WaveSynth::HardSync, 1, None);

        juce::AudioSampleBuffer audio(2, 44100);

        // One second of a sine with a cycle of about 126 samples, roughly 351 Hz.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample(c, i, std::sin(0.05f * static_cast<float>(i)));

        looper->getBuffer().loadBuffer(audio, 44100.0);
        looper->setAttribute(AudioLooper::LoopEnabled, 1, None);
        looper->setAttribute(AudioLooper::SyncMode, static_cast<float>(syncMode), None);

        // Comes after the modules, the loop and the modes are set, so their allocations lie
        // outside the count.
        mc.prepareToPlay(44100.0, BlockSize);
        auto* data = weavenet::routing::GlobalRoutingManager::findEventDataBlock(&mc);
        ASSERT_NE(data, nullptr);

        juce::AudioBuffer<float> buffer(2, BlockSize);
        auto& events = mc.getMasterEventBuffer();
        // Optional, so that counting can begin in the middle of the loop; the counter is built in
        // place.
        std::optional<ScopedAllocationCounter> counter;

        for (int block = 0; block < 120; ++block)
        {
            if (block == 3)
                counter.emplace();

            // Notes run from 48 to 71 and then repeat, while the ids 1 to 120 stay unique.
            RunaEvent on(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(48 + block % 24), 100, 1);
            on.setEventId(static_cast<std::uint16_t>(1 + block));
            // Moves the start through the block: 0, 37, 74, and at block 14 it wraps from 518 to
            // 6.
            on.setTimeStamp((block * 37) % BlockSize);
            events.addEvent(on);

            if (block >= 4)
            {
                // Releases the note of four blocks ago: block 4 ends id 1 on note 48. No more than
                // five keys are down at once, below the 16 voices.
                RunaEvent off(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(48 + (block - 4) % 24), 0, 1);
                off.setEventId(static_cast<std::uint16_t>(block - 3));
                off.setTimeStamp(10);
                events.addEvent(off);
            }

            // Stored under the id of this block's note before rendering, cycling through 0, 0.25,
            // 0.5 and 0.75.
            data->setValue(static_cast<std::uint16_t>(1 + block), 0, 0.25 * (block % 4));
            buffer.clear();

            {
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                mc.getChain().renderBlock(buffer, events);
            }

            // Without this the next block would play the same events again.
            events.clear();
        }

        EXPECT_EQ(counter->getNumAllocations(), 0) << "sync mode " << syncMode;
        EXPECT_EQ(counter->getNumDeallocations(), 0) << "sync mode " << syncMode;
    }
}

} // namespace
} // namespace test
} // namespace runa

// The built-in effects in one chain render 400 blocks without a heap
// allocation while the audio thread itself changes their attributes, the
// filter mode, the convolution's FFT type and the slot's held effect's
// settings.

#include "frontend/KillStateHandler.h"
#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/ChorusEffect.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/SendEffect.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "modules/effects/SlotFX.h"
#include "modules/effects/StereoEffect.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <functional>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

class EffectsAllocationTest : public EffectTest
{
};

// Effects, buffers and function objects are all built on the test's thread first. The audio thread
// then only calls them, and allocations are counted around each call alone.
TEST_F(EffectsAllocationTest, ChangesOnTheAudioThreadAllocateNothing)
{
    constexpr int BlockSize = 256;
    auto& c = makeChain();

    auto* dynamics = addEffect<DynamicsEffect>(c, "Dynamics");
    auto* saturator = addEffect<SaturatorEffect>(c, "Saturator");
    auto* reverb = addEffect<SimpleReverbEffect>(c, "Reverb");
    auto* delay = addEffect<DelayEffect>(c, "Delay");
    auto* chorus = addEffect<ChorusEffect>(c, "Chorus");
    auto* phase = addEffect<PhaseFX>(c, "Phase");
    auto* stereo = addEffect<StereoEffect>(c, "Stereo", NumVoices);
    auto* filter = addEffect<PolyFilterEffect>(c, "Filter", NumVoices);
    auto* convolution = addEffect<ConvolutionEffect>(c, "Convolution");
    auto* analyser = addEffect<AnalyserEffect>(c, "Analyser");
    auto* send = addEffect<SendEffect>(c, "Send");
    addEffect<RouteEffect>(c, "Route");
    auto* slot = addEffect<SlotFX>(c, "Slot");
    // The slot gets its effect before the chain is prepared. The pointer from getCurrentEffect
    // below is taken once and used for all 400 blocks, so the slot must not be given another
    // effect in between.
    ASSERT_TRUE(slot->setEffect("Dynamics", false));

    c.prepareToPlay(44100.0, BlockSize);

    // Noise from a fixed seed that decays to about exp(-6.1) = 0.002 at its end. With 2048 samples
    // it spans eight blocks of 256.
    juce::AudioSampleBuffer impulse(2, 2048);
    juce::Random r(5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < impulse.getNumSamples(); ++i)
            impulse.setSample(ch, i, (r.nextFloat() - 0.5f) * std::exp(-0.003f * i));

    convolution->getBuffer().loadBuffer(impulse, 44100.0);
    analyser->getAnalyserBuffer()->setActive(true);

    // The gate, compressor and limiter are switched on so that the blocks run through them. The
    // changes below then toggle the limiter from block to block.
    for (int i : {DynamicsEffect::GateEnabled, DynamicsEffect::CompressorEnabled, DynamicsEffect::LimiterEnabled})
        dynamics->setAttribute(i, 1.0f, None);

    auto& ksh = mc->getKillStateHandler();

    // Allocated once here and refilled in place by the audio thread; the render entry captures it
    // by reference.
    auto b = makeBuffer(0.0f, BlockSize);

    // each change is counted apart, so a failure names its culprit
    struct Change
    {
        const char* name;
        // Receives the block number, from which the value to set is worked out.
        std::function<void(int)> apply;
        long allocations = 0;
    };

    // Turns an attribute and a value function into a change. Any memory the nested std::function
    // objects need is taken here, outside the counted calls.
    const auto set = [](Processor* p, int index, std::function<float(int)> value)
    { return [p, index, value](int block) { p->setAttribute(index, value(block), None); }; };

    // Seven evenly spaced values from 0 up to 6/7 of the range, a new one in each block. A range
    // of 7 gives 0 to 6, and -7 gives 0 to -6.
    const auto cycle = [](float range)
    { return [range](int block) { return static_cast<float>(block % 7) / 7.0f * range; }; };

    // Applied in this order in every block. Rendering comes last, so it meets all of the block's
    // new settings and its own allocations are counted separately.
    std::vector<Change> changes = {
        {"limiter switch",
         set(dynamics, DynamicsEffect::LimiterEnabled, [](int b) { return b % 2 == 0 ? 1.0f : 0.0f; })},
        {"limiter attack", set(dynamics, DynamicsEffect::LimiterAttack, cycle(7.0f))},
        {"compressor ratio", set(dynamics, DynamicsEffect::CompressorRatio, cycle(7.0f))},
        {"saturation", set(saturator, SaturatorEffect::Saturation, cycle(1.0f))},
        {"room size", set(reverb, SimpleReverbEffect::RoomSize, cycle(1.0f))},
        {"delay time", set(delay, DelayEffect::DelayTimeLeft, cycle(7.0f))},
        {"chorus feedback", set(chorus, ChorusEffect::Feedback, cycle(1.0f))},
        {"phase frequency", set(phase, PhaseFX::Frequency1, cycle(700.0f))},
        {"stereo width", set(stereo, StereoEffect::Width, cycle(140.0f))},
        {"filter mode", set(filter, PolyFilterEffect::Mode, [](int b) { return static_cast<float>(b % 18); })},
        {"FFT type", set(convolution, ConvolutionEffect::FFTType, cycle(7.0f))},
        {"wet gain", set(convolution, ConvolutionEffect::WetGain, cycle(-7.0f))},
        {"send gain", set(send, SendEffect::Gain, cycle(-7.0f))},
        {"slot effect", set(slot->getCurrentEffect(), DynamicsEffect::CompressorEnabled, cycle(2.0f))},
        {"render", [&](int) { renderChainBlock(c, b); }},
    };

    // a thread of its own, registered as the audio thread
    std::thread audio(
        [&]
        {
            // Called on the new thread itself and before the first change, so that the changes and
            // the rendering come from the registered audio thread.
            ksh.registerAudioThread();

            // The last block is 399 = 57 x 7, so the cycled attributes, the FFT type among them,
            // end on 0.
            for (int block = 0; block < 400; ++block)
            {
                // A sine whose phase runs on across the blocks. It is filled outside the counter,
                // so only the effects' own work is measured.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < BlockSize; ++i)
                        b.setSample(ch, i, std::sin(0.05f * static_cast<float>(block * BlockSize + i)) * 0.8f);

                for (auto& change : changes)
                {
                    // One counter for each single change, read before it leaves its scope; the sum
                    // over the 400 blocks is kept in the entry.
                    const ScopedAllocationCounter counter;
                    change.apply(block);
                    change.allocations += counter.getNumAllocations();
                }
            }

            ksh.unregisterAudioThread();
        });

    // The thread uses the locals above by reference and writes the counts, so they may be read
    // only once it has ended.
    audio.join();

    for (const auto& change : changes)
        EXPECT_EQ(change.allocations, 0) << change.name;

    // the rebuild the audio thread asked for ran later on the message thread
    EXPECT_TRUE(runUntil([&] { return convolution->getAttribute(ConvolutionEffect::FFTType) != 5.0f; }));
}

} // namespace
} // namespace test
} // namespace runa

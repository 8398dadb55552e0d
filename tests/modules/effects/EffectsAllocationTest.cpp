// The built-in effects in one chain render 400 blocks without a heap
// allocation while the audio thread itself changes their attributes, the
// filter mode, the convolution's FFT type and the slot's held effect's
// settings, the shaper's mode and oversampling, the analyser's buffer and the
// send's target.

#include "frontend/KillStateHandler.h"
#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/ChorusEffect.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/HarmonicFilter.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/PolyshapeFX.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/SendEffect.h"
#include "modules/effects/ShapeFX.h"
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
    auto* shape = addEffect<ShapeFX>(c, "Shape");
    auto* polyshape = addEffect<PolyshapeFX>(c, "Polyshape", NumVoices);
    auto* harmonic = addEffect<HarmonicFilter>(c, "Harmonic", NumVoices);
    harmonic->setAttribute(BaseHarmonicFilter::NumFilterBands, 4.0f, None);
    polyshape->setAttribute(PolyshapeFX::Oversampling, 1.0f, None);
    ASSERT_TRUE(slot->setEffect("Dynamics", false));

    c.prepareToPlay(44100.0, BlockSize);

    juce::AudioSampleBuffer impulse(2, 2048);
    juce::Random r(5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < impulse.getNumSamples(); ++i)
            impulse.setSample(ch, i, (r.nextFloat() - 0.5f) * std::exp(-0.003f * i));

    convolution->getBuffer().loadBuffer(impulse, 44100.0);
    analyser->getAnalyserBuffer()->setActive(true);

    for (int i : {DynamicsEffect::GateEnabled, DynamicsEffect::CompressorEnabled, DynamicsEffect::LimiterEnabled})
        dynamics->setAttribute(i, 1.0f, None);

    auto& ksh = mc->getKillStateHandler();

    auto b = makeBuffer(0.0f, BlockSize);

    // each change is counted apart, so a failure names its culprit
    struct Change
    {
        const char* name;
        std::function<void(int)> apply;
        long allocations = 0;
    };

    const auto set = [](Processor* p, int index, std::function<float(int)> value)
    { return [p, index, value](int block) { p->setAttribute(index, value(block), None); }; };

    const auto cycle = [](float range)
    { return [range](int block) { return static_cast<float>(block % 7) / 7.0f * range; }; };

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
        {"shape mode", set(shape, ShapeFX::Mode, [](int b) { return static_cast<float>(b % 40); })},
        {"oversampling", set(shape, ShapeFX::Oversampling, [](int b) { return static_cast<float>(1 << (b % 6)); })},
        {"shape gain", set(shape, ShapeFX::Gain, cycle(24.0f))},
        {"shape filters", set(shape, ShapeFX::HighPass, cycle(700.0f))},
        {"polyshape mode", set(polyshape, PolyshapeFX::Mode, [](int b) { return static_cast<float>(b % 34); })},
        {"polyshape drive", set(polyshape, PolyshapeFX::Drive, cycle(20.0f))},
        {"harmonic crossfade", set(harmonic, BaseHarmonicFilter::Crossfade, cycle(1.0f))},
        {"harmonic bands", set(harmonic, BaseHarmonicFilter::NumFilterBands, [](int b) { return 1.0f + b % 5; })},
        {"analyser size",
         set(analyser, AnalyserEffect::BufferSize, [](int b) { return b % 2 == 0 ? 4096.0f : 16384.0f; })},
        {"analyser view", set(analyser, AnalyserEffect::PreviewType, [](int b) { return 2.0f + b % 3; })},
        {"send target", set(send, SendEffect::SendIndex, [](int b) { return static_cast<float>(b % 3); })},
        {"render", [&](int) { renderChainBlock(c, b); }},
        {"voices",
         [&](int block)
         {
             if (block % 8 == 0)
             {
                 polyshape->startVoice(block % NumVoices, makeNoteOn(40 + block % 40, 100));
                 harmonic->startVoice(block % NumVoices, makeNoteOn(40 + block % 40, 100));
             }

             polyshape->renderVoice(block % NumVoices, b, 0, BlockSize);
             harmonic->renderVoice(block % NumVoices, b, 0, BlockSize);
         }},
    };

    // a thread of its own, registered as the audio thread
    std::thread audio(
        [&]
        {
            ksh.registerAudioThread();

            for (int block = 0; block < 400; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < BlockSize; ++i)
                        b.setSample(ch, i, std::sin(0.05f * static_cast<float>(block * BlockSize + i)) * 0.8f);

                for (auto& change : changes)
                {
                    const ScopedAllocationCounter counter;
                    change.apply(block);
                    change.allocations += counter.getNumAllocations();
                }
            }

            ksh.unregisterAudioThread();
        });

    audio.join();

    for (const auto& change : changes)
        EXPECT_EQ(change.allocations, 0) << change.name;

    // the rebuild the audio thread asked for ran later on the message thread
    EXPECT_TRUE(runUntil([&] { return convolution->getAttribute(ConvolutionEffect::FFTType) != 5.0f; }));

    // and so did the ring buffer's last size and view
    EXPECT_TRUE(runUntil([&] { return analyser->getAttribute(AnalyserEffect::BufferSize) == 16384.0f; }));
    EXPECT_EQ(analyser->getAnalyserBuffer()->getPropertyIndex(), AnalyserEffect::GoniometerPropertyIndex);
}

} // namespace
} // namespace test
} // namespace runa

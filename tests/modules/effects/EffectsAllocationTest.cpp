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
    ksh.registerAudioThread();

    long allocations = 0;
    auto b = makeBuffer(0.0f, BlockSize);

    for (int block = 0; block < 400; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < BlockSize; ++i)
                b.setSample(ch, i, std::sin(0.05f * static_cast<float>(block * BlockSize + i)) * 0.8f);

        const ScopedAllocationCounter counter;
        const auto v = static_cast<float>(block % 7);

        dynamics->setAttribute(DynamicsEffect::LimiterEnabled, block % 2 == 0 ? 1.0f : 0.0f, None);
        dynamics->setAttribute(DynamicsEffect::LimiterAttack, v, None);
        dynamics->setAttribute(DynamicsEffect::CompressorRatio, v, None);
        saturator->setAttribute(SaturatorEffect::Saturation, v / 7.0f, None);
        reverb->setAttribute(SimpleReverbEffect::RoomSize, v / 7.0f, None);
        delay->setAttribute(DelayEffect::DelayTimeLeft, v, None);
        chorus->setAttribute(ChorusEffect::Feedback, v / 7.0f, None);
        phase->setAttribute(PhaseFX::Frequency1, 100.0f * v, None);
        stereo->setAttribute(StereoEffect::Width, 20.0f * v, None);
        filter->setAttribute(PolyFilterEffect::Mode, static_cast<float>(block % 18), None);
        convolution->setAttribute(ConvolutionEffect::FFTType, v, None);
        convolution->setAttribute(ConvolutionEffect::WetGain, -v, None);
        send->setAttribute(SendEffect::Gain, -v, None);
        slot->getCurrentEffect()->setAttribute(DynamicsEffect::CompressorEnabled, block % 2, None);

        renderChainBlock(c, b);
        allocations += counter.getNumAllocations();
    }

    ksh.unregisterAudioThread();
    EXPECT_EQ(allocations, 0);

    // the rebuild the audio thread asked for ran later on the message thread
    EXPECT_TRUE(runUntil([&] { return convolution->getAttribute(ConvolutionEffect::FFTType) != 5.0f; }));
}

} // namespace
} // namespace test
} // namespace runa

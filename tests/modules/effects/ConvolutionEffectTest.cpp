// The convolution effect: wet level, gains, attributes, state and rebuilds.

#include "modules/effects/ConvolutionEffect.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "tests/modules/effects/EffectTestHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"

namespace runa
{
namespace test
{
namespace
{

// Feeds a constant signal through a convolution whose impulse is a single 1, so that the output
// level shows the dry and wet gains directly. makeEffect builds and prepares the chain and may
// load that impulse; renderConstant then runs the chain until the level has settled. The other
// tests read attributes back after writing or restoring them, and rebuild everything on a new
// controller to show that a saved file reference is enough to bring the impulse back.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class ConvolutionEffectTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 256;

    // The impulse is loaded after prepareToPlay, into an effect that is already prepared. A 1 at
    // sample 0 of both channels reproduces the input, and passing the chain's own rate leaves no
    // rate difference to account for.
    ConvolutionEffect* makeEffect(bool withImpulse)
    {
        auto& c = makeChain();
        auto* fx = addEffect<ConvolutionEffect>(c, "Reverb");
        c.prepareToPlay(Rate, BlockSize);

        if (withImpulse)
        {
            juce::AudioSampleBuffer unit(2, 64);
            unit.clear();
            unit.setSample(0, 0, 1.0f);
            unit.setSample(1, 0, 1.0f);
            fx->getBuffer().loadBuffer(unit, Rate);
        }

        return fx;
    }

    // Returns the last sample of the last block, when start-up and gain changes have passed; 40
    // blocks are 10240 samples, about 232 ms. The buffer is refilled for each block because
    // rendering overwrites it. numBlocks must be at least 1, or there is no sample to read.
    float renderConstant(float value, int numBlocks = 4)
    {
        juce::AudioSampleBuffer b;

        for (int i = 0; i < numBlocks; ++i)
        {
            b = makeBuffer(value, BlockSize);
            renderChainBlock(*chain, b);
        }

        return b.getSample(0, BlockSize - 1);
    }
};

TEST_F(ConvolutionEffectTest, UnitImpulseGivesHalfTheInputTimesWet)
{
    struct Case
    {
        bool impulse;
        float dryDb, wetDb, expected;
    };

    // -6.0206 dB is a factor of 0.5, so the second case gives 0.5 * 0.5 * 0.4 = 0.1. A dry gain of
    // -100 dB adds at most 0.000004, far inside the tolerance.
    const Case cases[] = {
        {true, -100.0f, 0.0f, 0.5f * 0.4f},      // fresh: wet only, at half level
        {true, -100.0f, -6.0206f, 0.25f * 0.4f}, // wet gain
        {false, 0.0f, 0.0f, 0.4f},               // no impulse: the dry path alone
        {true, 0.0f, 0.0f, 0.4f + 0.5f * 0.4f},  // both
    };

    for (const auto& c : cases)
    {
        auto* fx = makeEffect(c.impulse);
        fx->setAttribute(ConvolutionEffect::DryGain, c.dryDb, None);
        fx->setAttribute(ConvolutionEffect::WetGain, c.wetDb, None);
        EXPECT_NEAR(renderConstant(0.4f, 40), c.expected, 1.0e-3) << c.impulse << " " << c.dryDb;
    }
}

TEST_F(ConvolutionEffectTest, AttributesAndState)
{
    auto* fx = makeEffect(true);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::DryGain), -100.0f);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::FFTType), 5.0f);

    // Writing 0.3 does not stick: the attribute still reads 1.
    fx->setAttribute(ConvolutionEffect::ImpulseLength, 0.3f, None);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::ImpulseLength), 1.0f);
    fx->setAttribute(ConvolutionEffect::FFTType, 0.0f, None);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::FFTType), 0.0f);
    // 5 is what the effect reported at the start, yet it cannot be written back: the previous
    // value, 0, stays.
    fx->setAttribute(ConvolutionEffect::FFTType, 5.0f, None);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::FFTType), 0.0f);
    // The fraction is cut off, not rounded: 12.7 becomes 12.
    fx->setAttribute(ConvolutionEffect::Latency, 12.7f, None);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::Latency), 12.0f);

    fx->setAttribute(ConvolutionEffect::UseBackgroundThread, 1.0f, None);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::UseBackgroundThread), 1.0f);
    // While rendering is not in real time the attribute reads 0, even though 1 was set just
    // before.
    fx->nonRealtimeModeChanged(true);
    EXPECT_EQ(fx->getAttribute(ConvolutionEffect::UseBackgroundThread), 0.0f);
    fx->nonRealtimeModeChanged(false);
    fx->setAttribute(ConvolutionEffect::UseBackgroundThread, 0.0f, None);

    // missing keys: 0 dB dry, but the reported defaults for the hi cut
    auto state = fx->saveToValueTree();
    EXPECT_TRUE(state.hasProperty("FileName"));
    state.removeProperty("DryGain", nullptr);
    state.removeProperty("HiCut", nullptr);
    ConvolutionEffect restored(mc.get(), "R");
    restored.loadFromValueTree(state);
    // A missing DryGain is not the -100 dB of a new instance. Latency, whose key was left in the
    // tree, still arrives as 12.
    EXPECT_EQ(restored.getAttribute(ConvolutionEffect::DryGain), 0.0f);
    EXPECT_EQ(restored.getAttribute(ConvolutionEffect::HiCut), 20000.0f);
    EXPECT_EQ(restored.getAttribute(ConvolutionEffect::Latency), 12.0f);
}

// A saved reverb names an impulse of the audio-file pool's folder; a new
// instance restored from that tree loads it and sounds wet.
TEST_F(ConvolutionEffectTest, ARestoredStatePlaysItsPoolImpulse)
{
    const juce::String reference("{AUDIO_FILES}reverb_restore.wav");
    auto folder = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("reverb_restore.wav");
    ASSERT_TRUE(writeWav(file, 64, Rate, 2, [](int, int i) { return i == 0 ? 1.0f : 0.0f; }));

    auto* fx = makeEffect(false);
    // Despite its name, the method takes a file reference here. The file has to exist by now, and
    // the saved tree holds the same reference string.
    ASSERT_TRUE(fx->getBuffer().fromBase64String(reference));
    const auto state = fx->saveToValueTree();
    EXPECT_EQ(state["FileName"].toString(), reference);

    // The chain and the modules go before the controller they were built with, and fx must not be
    // used from here on. The tree and the file outlive them, and the new controller starts without
    // the earlier effect.
    chain = nullptr;
    modules.clear();
    mc = std::make_unique<MainController>();

    // Made without an impulse, so the 64 samples can only come from the tree. Without them the
    // output would be close to 0 instead of 0.2, as the dry path is at -100 dB.
    auto* copy = makeEffect(false);
    copy->loadFromValueTree(state);
    ASSERT_EQ(copy->getBuffer().getBuffer().getNumSamples(), 64);
    EXPECT_NEAR(renderConstant(0.4f, 40), 0.5f * 0.4f, 1.0e-3);

    file.deleteFile();
}

} // namespace
} // namespace test
} // namespace runa

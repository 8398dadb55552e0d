// The stereo effect's width and pan, and the analyser's ring buffer.

#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/StereoEffect.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

class StereoAnalyserTest : public EffectTest
{
protected:
    static constexpr int BlockSize = 128;
};

TEST_F(StereoAnalyserTest, StereoWidthAndPanWithoutModulation)
{
    struct Case
    {
        float width, left, right, expectedLeft, expectedRight;
    };

    const Case cases[] = {
        {100.0f, 0.2f, 0.6f, 0.2f, 0.6f}, // unchanged
        {0.0f, 0.2f, 0.6f, 0.4f, 0.4f},   // both channels the mid signal
        {200.0f, 0.2f, 0.6f, 0.0f, 0.8f}, // twice the side
    };

    for (const auto& c : cases)
    {
        auto& ch = makeChain();
        auto* fx = addEffect<StereoEffect>(ch, "Stereo", NumVoices);
        fx->setAttribute(StereoEffect::Width, c.width, None);
        // Pan is set to its full amount so that a voice stage which used it without modulation
        // would move the two channels away from 0.5.
        fx->setAttribute(StereoEffect::Pan, 100.0f, None);
        ch.prepareToPlay(44100.0, BlockSize);

        // the voice stage leaves a voice alone while the pan chain is empty
        auto voice = makeBuffer(0.5f, BlockSize);
        fx->renderVoice(0, voice, 0, BlockSize);
        EXPECT_EQ(voice.getSample(0, 3), 0.5f);
        EXPECT_EQ(voice.getSample(1, 3), 0.5f);

        auto b = makeBuffer(c.left, BlockSize);
        // Only the right channel is overwritten, because equal channels have no side signal and
        // would look the same at every width.
        juce::FloatVectorOperations::fill(b.getWritePointer(1), c.right, BlockSize);
        fx->renderBlock(b, 0, BlockSize);
        EXPECT_NEAR(b.getSample(0, 7), c.expectedLeft, 1.0e-6) << c.width;
        EXPECT_NEAR(b.getSample(1, 7), c.expectedRight, 1.0e-6) << c.width;
        EXPECT_FLOAT_EQ(fx->getAttribute(StereoEffect::Width), c.width);
    }
}

// Walks one analyser through its life: the values after prepareToPlay(), changes of type and size,
// rendering, and a state round trip. Later steps rely on what earlier ones left behind.
TEST_F(StereoAnalyserTest, AnalyserPreviewTypesAndBufferSize)
{
    auto& ch = makeChain();
    auto* fx = addEffect<AnalyserEffect>(ch, "Analyser");
    ch.prepareToPlay(44100.0, BlockSize);
    auto* rb = fx->getAnalyserBuffer();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(fx->getAttribute(AnalyserEffect::BufferSize), 8192.0f);
    EXPECT_EQ(fx->getAttribute(5), -1.0f);

    struct Case
    {
        float type;
        int expectedIndex;
    };

    // 0 and 1 keep what the buffer has
    const Case cases[] = {{3.0f, 3002}, {3.0f, 3002}, {1.0f, 3002}, {2.0f, 3003}, {4.0f, 3001}, {0.0f, 3001}};

    // The same ring buffer serves all cases, so their order matters: type 1 must still show the
    // 3002 left by type 3, and type 0 the 3001 left by type 4.
    for (const auto& c : cases)
    {
        fx->setAttribute(AnalyserEffect::PreviewType, c.type, None);
        EXPECT_EQ(rb->getPropertyIndex(), c.expectedIndex) << c.type;
    }

    fx->setAttribute(AnalyserEffect::BufferSize, 4096.0f, None);
    // The attribute is compared with the samples the read buffer really holds, so a stored number
    // that never reached the buffer would fail.
    EXPECT_EQ(fx->getAttribute(AnalyserEffect::BufferSize), static_cast<float>(rb->getReadBuffer().getNumSamples()));

    // the audio passes unchanged, with or without a reader
    for (bool active : {false, true})
    {
        rb->setActive(active);
        auto b = makeBuffer(0.3f, BlockSize);
        renderChainBlock(ch, b);
        EXPECT_EQ(b.getSample(1, 9), 0.3f);
    }

    // The state is taken after the size has moved away from the 8192 seen at the start, so the
    // comparison covers a changed value.
    const auto state = fx->saveToValueTree();
    AnalyserEffect restored(mc.get(), "R");
    restored.loadFromValueTree(state);
    EXPECT_EQ(restored.getAttribute(AnalyserEffect::PreviewType), fx->getAttribute(AnalyserEffect::PreviewType));
    EXPECT_EQ(restored.getAttribute(AnalyserEffect::BufferSize), fx->getAttribute(AnalyserEffect::BufferSize));
}

} // namespace
} // namespace test
} // namespace runa

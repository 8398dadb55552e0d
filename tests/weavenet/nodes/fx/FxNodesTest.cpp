/*
 * Runs four effect nodes inside an opaque node and compares their output with values computed
 * here, mostly for exact equality. Hosted creates and prepares the node; parameters then go in by
 * index through the opaque node, while getters and voices are read from the typed reference.
 * Several tests also set a parameter before the first prepare, because a delay or coefficient must
 * then be recalculated for the prepared rate. The last test repeats processing and parameter
 * changes under an allocation counter.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "weavenet/nodes/fx/Bitcrush.h"
#include "weavenet/nodes/fx/Haas.h"
#include "weavenet/nodes/fx/PhaseDelay.h"
#include "weavenet/nodes/fx/SampleAndHold.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace fx
{
namespace
{

constexpr int BlockSize = 64;

/** A node of class T in an opaque node, prepared for stereo. */
template <class T>
struct Hosted
{
    explicit Hosted(double rate = 44100.0, int numChannels = 2) : node(test::createNode<T>(opaque, false))
    {
        prepare(rate, numChannels);
    }

    void prepare(double rate, int numChannels = 2)
    {
        // No voice handler is passed, so parameters set through the opaque node count as set
        // outside a voice and reach the whole range of voices.
        PrepareSpecs ps{rate, BlockSize, numChannels, nullptr};
        opaque.prepare(&ps);
    }

    // Must stay declared before the reference: members are initialised in this order, and the node
    // is created inside this object.
    OpaqueNode opaque;
    T& node;
};

/** 1, 2, 3 ... on channel 0 and their negatives on channel 1. */
juce::AudioBuffer<float> counting(int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    // Counting starts at 1, so a sample that was lost or cleared (0) can't pass for a held one,
    // and the sign shows which channel a value came from.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, (c % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(i + 1));

    return b;
}

TEST(FxNodes, SampleAndHoldTakesAFrameEveryCounterPlusOneSamples)
{
    struct Case
    {
        double counter;
        int period;
    };

    // The fraction of the counter is dropped (3.4 holds for 3 + 1 samples) and 0 acts like 1. With
    // 1e9 the period is longer than the block, so the first frame fills it.
    for (const auto& c : {Case{1.0, 2}, Case{3.4, 4}, Case{0.0, 2}, Case{1e9, 44101}})
    {
        SCOPED_TRACE(c.counter);
        Hosted<sampleandhold<1>> h;
        test::setParameter(h.opaque, 0, c.counter);

        auto b = counting(BlockSize);
        test::processBlock(h.opaque, b);

        for (int i = 0; i < BlockSize; ++i)
        {
            // The integer division finds the start of the current hold: with a period of 4, sample
            // 5 gives (5 / 4) * 4 + 1 = 5, the value taken at index 4.
            const float expected = static_cast<float>((i / c.period) * c.period + 1);
            ASSERT_EQ(b.getSample(0, i), expected) << i;
            ASSERT_EQ(b.getSample(1, i), -expected) << i;
        }
    }

    // a block shorter than the hold left is filled with the held frame
    Hosted<sampleandhold<1>> h;
    // The period is 65 samples, so after the first 8 the hold still has 57 to go and the second
    // block takes no new frame.
    test::setParameter(h.opaque, 0, 64.0);
    auto first = counting(8);
    test::processBlock(h.opaque, first);
    auto second = counting(8);
    test::processBlock(h.opaque, second);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(second.getSample(1, i), -1.0f);

    // frames hold like blocks
    Hosted<sampleandhold<1>> f;
    // No counter is set here: the default has a period of 2, so index 3 repeats the 3 taken at
    // index 2, and index 5 the -5 taken at index 4.
    auto frames = counting(6);
    test::processStereoFrames(f.opaque, frames);
    EXPECT_EQ(frames.getSample(0, 3), 3.0f);
    EXPECT_EQ(frames.getSample(1, 5), -5.0f);
}

TEST(FxNodes, BitcrushValuesAreExactFloats)
{
    struct Case
    {
        double depth;
        bool bipolar;
        float input, expected;
    };

    // One quantisation step at 16 bits. Powers of two are exact in a float, which is what allows
    // the comparisons with EXPECT_EQ.
    const float e16 = std::ldexp(1.0f, -16);

    // DC rounds up to the next step and goes back half a step, so an input of 0 gives -2^-17 and
    // not 0. The last two cases show the limits of the depth: 0.5 acts as 1 bit, floor(0.7 * 2) /
    // 2 = 0.5, and 40 acts as 16 bits.
    for (const auto& c :
         {Case{16.0, false, 0.0f, -std::ldexp(1.0f, -17)}, Case{16.0, false, 0.5f, 0.5f - std::ldexp(1.0f, -17)},
          Case{16.0, false, 0.25f + 0.3f * e16, 0.25f + e16 - std::ldexp(1.0f, -17)}, Case{4.0, true, 0.7f, 0.6875f},
          Case{4.0, true, -0.7f, -0.6875f}, Case{4.0, false, 0.7f, 0.71875f}, Case{2.0, true, 0.3f, 0.25f},
          Case{0.5, true, 0.7f, 0.5f}, Case{40.0, true, 0.7f, std::floor(0.7f * 65536.0f) / 65536.0f}})
    {
        SCOPED_TRACE(juce::String(c.depth) + (c.bipolar ? " bipolar " : " dc ") + juce::String(c.input));
        Hosted<bitcrush<1>> h;
        test::setParameter(h.opaque, 0, c.depth);
        test::setParameter(h.opaque, 1, c.bipolar ? 1.0 : 0.0);

        juce::AudioBuffer<float> b(2, 5);
        b.clear();

        for (int i = 0; i < 5; ++i)
            b.setSample(0, i, c.input);

        // Copied before the block call, which overwrites its input.
        auto frames = b;
        test::processBlock(h.opaque, b);
        test::processStereoFrames(h.opaque, frames);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(b.getSample(0, i), c.expected) << i;
            EXPECT_EQ(frames.getSample(0, i), c.expected) << i;
        }
    }
}

TEST(FxNodes, PhaseDelayIsAFirstOrderAllpassAtThePreparedRate)
{
    auto a = [](double hz, double rate)
    {
        // The frequency is taken relative to half the rate: 20000 / 22050 is 0.907, so the
        // coefficient is 0.093 / 1.907 = 0.0488.
        const double w = hz / (rate * 0.5);
        return static_cast<float>((1.0 - w) / (1.0 + w));
    };

    // set before the first prepare, then a later prepare at another rate
    OpaqueNode n;
    auto& node = test::createNode<phase_delay<1>>(n, false);
    test::setParameter(n, 0, 20000.0);
    EXPECT_EQ(node.getCoefficient(), a(20000.0, 88200.0)) << "44100 is the half rate before a prepare";

    PrepareSpecs ps{44100.0, BlockSize, 3, nullptr};
    n.prepare(&ps);
    EXPECT_EQ(node.getCoefficient(), a(20000.0, 44100.0));
    EXPECT_NEAR(node.getCoefficient(), 0.0488, 1e-4);

    ps.sampleRate = 96000.0;
    n.prepare(&ps);
    EXPECT_EQ(node.getCoefficient(), a(20000.0, 96000.0));

    // y = z - a x; z = y a + x, per channel; the third channel shares the second's state
    test::setParameter(n, 0, 1000.0);
    // Calculated with the same function and then used in float arithmetic below, so that the
    // recursion matches the node's output bit for bit.
    const float c = a(1000.0, 96000.0);
    juce::AudioBuffer<float> b(3, 4);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            b.setSample(ch, i, i == 0 ? 1.0f : 0.0f);

    test::processBlock(n, b);
    float z = 0.0f;

    for (int i = 0; i < 4; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        const float y = z - c * x;
        z = y * c + x;
        EXPECT_EQ(b.getSample(0, i), y);
        EXPECT_EQ(b.getSample(1, i), y);
    }

    // The impulse on channel 2 meets the state left after channel 1's four samples. With a cleared
    // state its first output would be -c, as on the other two.
    EXPECT_NE(b.getSample(2, 0), b.getSample(1, 0)) << "it went on from channel 1's state";
}

TEST(FxNodes, HaasDelaysTheChannelOppositeThePosition)
{
    struct Case
    {
        double position;
        int leftDelay, rightDelay;
    };

    // The full position is 20 ms, 882 samples at 44100 Hz. A positive position delays the left
    // side (0.5 gives 441), a negative one the right.
    for (const auto& c : {Case{0.5, 441, 0}, Case{-1.0, 0, 882}, Case{0.0, 0, 0}})
    {
        SCOPED_TRACE(c.position);
        Hosted<haas<256>> h;
        test::setParameter(h.opaque, 0, c.position);

        // The first and the last voice stand for the range that a change outside a voice has to
        // reach.
        for (int v : {0, 255})
        {
            EXPECT_EQ(h.node.voices.getVoice(v).left.getDelayTimeSamples(), c.leftDelay);
            EXPECT_EQ(h.node.voices.getVoice(v).right.getDelayTimeSamples(), c.rightDelay);
        }
    }

    // set before prepare: the delay follows the prepared rate
    OpaqueNode n;
    auto& node = test::createNode<haas<1>>(n, false);
    test::setParameter(n, 0, 1.0);
    PrepareSpecs ps{96000.0, BlockSize, 2, nullptr};
    n.prepare(&ps);
    EXPECT_EQ(node.voices.getVoice(0).left.getDelayTimeSamples(), 1920);

    // The block is longer than the delay of 1920 samples, so the delayed left impulse still falls
    // inside it.
    juce::AudioBuffer<float> b(2, 2048);
    b.clear();
    b.setSample(0, 0, 1.0f);
    b.setSample(1, 0, 1.0f);
    test::processBlock(n, b);
    EXPECT_EQ(b.getSample(0, 1920), 1.0f);
    EXPECT_EQ(b.getSample(1, 0), 1.0f);
}

TEST(FxNodes, PolyVoicesChangeInScopeAndNothingAllocatesAfterPrepare)
{
    Hosted<sampleandhold<256>> hold;
    Hosted<bitcrush<256>> crush;
    Hosted<phase_delay<256>> phase;
    Hosted<haas<1>> haasNode;

    test::setParameter(crush.opaque, 0, 5.0);
    EXPECT_EQ(crush.node.getBitDepth(0), 5.0f);
    EXPECT_EQ(crush.node.getBitDepth(255), 5.0f);

    auto b = counting(BlockSize);
    // Starts counting only after the nodes are prepared and the buffer exists, since those steps
    // may allocate.
    runa::test::ScopedAllocationCounter counter;

    for (int block = 0; block < 4; ++block)
    {
        for (auto* o : {&hold.opaque, &crush.opaque, &phase.opaque, &haasNode.opaque})
        {
            test::processBlock(*o, b);
            test::processStereoFrames(*o, b);
            test::setParameter(*o, 0, 3.0 + block);
        }
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace fx
} // namespace weavenet

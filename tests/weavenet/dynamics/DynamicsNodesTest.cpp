/*
 * Runs the comp, envelope_follower and updown_comp nodes on small blocks and frames and checks
 * which channels they change and what they hand out as modulation. Each case prepares a node, sets
 * its parameters through setParameters, processes the audio in place and then reads both the
 * samples and handleModulation. Blocks of constant level are used where a settled gain is wanted,
 * while the follower is compared with a one-pole filter computed beside it. The order prepare,
 * parameters, process matters, and updown_comp also needs a reset before its new settings apply in
 * full.
 */
#include "tests/weavenet/NodeTestCreator.h"
#include "weavenet/dynamics/DynamicsWrapper.h"
#include "weavenet/dynamics/EnvelopeFollower.h"
#include "weavenet/dynamics/UpdownComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace weavenet
{
namespace dynamics
{
namespace
{

constexpr double Rate = 44100.0;

using test::setParameters;

/** A block of constant channels: the given value per channel. */
struct Block
{
    // The process data point into this object's own buffer, so a Block has to be used where it was
    // built: a copy would still point at the samples of its source.
    Block(std::vector<float> levels, int numSamples) : buffer(static_cast<int>(levels.size()), numSamples)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), levels[static_cast<size_t>(c)], numSamples);

        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = buffer.getNumChannels();
        d.numSamples = numSamples;
    }

    // The last sample is read because the gain has had the whole block to settle by then.
    float last(int channel) const { return buffer.getSample(channel, buffer.getNumSamples() - 1); }

    juce::AudioBuffer<float> buffer;
    ProcessData d;
};

/** A hard compressor keyed at once: threshold -20 dB, ratio 32. */
std::unique_ptr<comp> makeSquasher(int mode)
{
    // With these settings a level of 0.9 (-0.9 dB) lies 19.1 dB over the threshold and loses 19.1
    // * 31 / 32 = 18.5 dB, a gain of about 0.12. A level of 0.05 is -26 dB and stays below the
    // threshold, so it is reduced only when a louder channel is the key.
    auto c = std::make_unique<comp>();
    c->prepare({Rate, 512, 2, nullptr});
    setParameters(*c, {{comp::Threshhold, -20.0}, {comp::Attack, 0.0}, {comp::Ratio, 32.0}, {comp::Sidechain, mode}});
    return c;
}

TEST(DynamicsNodes, TheFrameStepTakesItsKeyByChannelCountAndMode)
{
    struct Case
    {
        int mode;
        std::vector<float> levels;
        std::vector<bool> reduced; // per channel: scaled below its input
    };

    // loud channels are reduced where the table processes them; a quiet
    // first channel is reduced only when a loud key drives it
    const Case cases[] = {
        {comp::Disabled, {0.9f, 0.9f}, {true, true}},
        {comp::Original, {0.9f, 0.9f}, {true, false}},
        {comp::SidechainKey, {0.05f, 0.9f}, {true, false}},
        {comp::Disabled, {0.9f, 0.9f, 0.9f, 0.9f}, {true, false, false, false}},
        {comp::Disabled, {0.05f, 0.9f, 0.9f, 0.9f}, {false, false, false, false}},
        {comp::Original, {0.05f, 0.9f, 0.9f, 0.9f}, {true, true, false, false}},
        {comp::SidechainKey, {0.05f, 0.05f, 0.9f, 0.9f}, {true, true, false, false}},
        {comp::SidechainKey, {0.9f}, {true}},
        {comp::Disabled, {0.9f, 0.9f, 0.9f}, {false, false, false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " with " + juce::String(c.levels.size()) + " channels");
        auto node = makeSquasher(c.mode);
        Block b(c.levels, 512);
        // Processing overwrites the block, so the inputs are compared through c.levels.
        node->process(b.d);

        for (size_t ch = 0; ch < c.levels.size(); ++ch)
        {
            // The margin of 10 % separates a real reduction from rounding; the expected gain is
            // far below it.
            EXPECT_EQ(b.last(static_cast<int>(ch)) < c.levels[ch] * 0.9f, c.reduced[ch]) << ch;

            if (!c.reduced[ch])
            {
                // A channel that is not reduced has to come out bit for bit, not merely close.
                EXPECT_EQ(b.last(static_cast<int>(ch)), c.levels[ch]) << ch;
            }
        }
    }
}

TEST(DynamicsNodes, EveryBlockPublishesTheDuckingValueOnce)
{
    for (int numChannels : {1, 2, 3, 4})
    {
        SCOPED_TRACE(numChannels);
        // The reference is only a shorthand; owner deletes the node at the end of each pass.
        auto& node = *makeSquasher(comp::Disabled).release();
        std::unique_ptr<comp> owner(&node);

        // a loud stereo pair first, so a gain below 1 is there to publish
        Block loud({0.9f, 0.9f}, 256);
        node.process(loud.d);
        double value = -1.0;
        ASSERT_TRUE(node.handleModulation(value));
        // The published value is the ducking amount, 1 minus the gain: a gain near 0.12 gives
        // about 0.88.
        EXPECT_NEAR(value, 1.0 - node.processor.getGainFactor(), 1e-6);
        EXPECT_GT(value, 0.5);
        EXPECT_FALSE(node.handleModulation(value)) << "handed out once";

        std::vector<float> levels(static_cast<size_t>(numChannels), 0.0f);
        // Four of these blocks make 16384 samples, about 370 ms, which gives the gain time to
        // recover so that the ducking value falls below 0.5.
        Block silent(levels, 4096);

        for (int i = 0; i < 4; ++i)
            node.process(silent.d);

        // A block of three channels is not processed at all, so nothing new is published and value
        // must not be read as a fresh result.
        EXPECT_EQ(node.handleModulation(value), numChannels != 3) << "3 channels leave the gain as it was";

        if (numChannels != 3)
        {
            EXPECT_LT(value, 0.5);
        }
    }
}

TEST(DynamicsNodes, TheModeIsClampedAndANaNKeepsIt)
{
    comp c;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows run in order on one node. NaN expects 1 because the row before it left the mode at
    // 1, so moving that row changes its expected value. 1.7 is cut to 1, and 1.0e30 must be
    // limited before it becomes an int.
    const std::pair<double, int> cases[] = {{1.7, 1},  {nan, 1}, {1.0e30, 2},
                                            {-5.0, 0}, {2.0, 2}, {std::numeric_limits<double>::infinity(), 2}};

    for (const auto& [value, expected] : cases)
    {
        c.setMode(value);
        EXPECT_EQ(c.sidechainMode.get(), expected) << value;
    }
}

TEST(DynamicsNodes, TheEnvelopeFollowerMatchesAOnePole)
{
    for (bool stereo : {false, true})
    {
        envelope_follower<1> node;
        node.prepare({Rate, 64, stereo ? 2 : 1, nullptr});
        setParameters(node, {{envelope_follower<1>::Attack, 5.0}, {envelope_follower<1>::Release, 40.0}});

        // The coefficient leaves 1 % of the distance after the given time: 5 ms are 220.5 samples,
        // and up to the power of 220.5 is 0.01.
        const double up = std::exp(std::log(0.01) / (5.0 * Rate / 1000.0));
        const double down = std::exp(std::log(0.01) / (40.0 * Rate / 1000.0));
        double expected = 0.0;
        float maxError = 0.0f;

        juce::AudioBuffer<float> b(stereo ? 2 : 1, 64);

        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 64; ++i)
            {
                // Forty blocks of sine exercise attack and release together, then sixty silent
                // blocks (3840 samples) leave only the release.
                const float x = block < 40 ? 0.8f * std::sin(0.05f * static_cast<float>(block * 64 + i)) : 0.0f;
                b.setSample(0, i, x);

                // The right channel is half as loud, so the left one alone decides the expected
                // level.
                if (stereo)
                    b.setSample(1, i, -0.5f * x);
            }

            ProcessData d;
            d.data = const_cast<float**>(b.getArrayOfWritePointers());
            d.numChannels = b.getNumChannels();
            d.numSamples = 64;
            // Processing works in place, so the input is kept for the comparison below.
            juce::AudioBuffer<float> in(b);
            node.process(d);

            for (int i = 0; i < 64; ++i)
            {
                const double level = std::abs(in.getSample(0, i));
                // The distance to the level shrinks by one factor per sample, with the attack
                // factor while the level is above the envelope and the release factor otherwise.
                expected = (expected - level) * (expected < level ? up : down) + level;
                EXPECT_EQ(b.getSample(0, i), in.getSample(0, i)) << "the signal passes";
            }

            double v = 0.0;
            ASSERT_TRUE(node.handleModulation(v));
            maxError = std::max(maxError, static_cast<float>(std::abs(v - expected)));
        }

        EXPECT_LT(maxError, 1.0e-5f);
    }
}

TEST(DynamicsNodes, TheEnvelopeFollowerCanReplaceTheSignal)
{
    envelope_follower<1> node;
    node.prepare({Rate, 64, 2, nullptr});
    setParameters(node, {{envelope_follower<1>::Attack, 0.0}, {envelope_follower<1>::ProcessSignal, 1.0}});

    // an attack of 0 follows a rise at once
    std::array<float, 2> frame{0.3f, -0.7f};
    // The louder channel sets the envelope, max(0.3, 0.7) = 0.7, and it replaces both channels
    // without a sign.
    node.processFrame(frame);
    EXPECT_FLOAT_EQ(frame[0], 0.7f);
    EXPECT_FLOAT_EQ(frame[1], 0.7f);

    setParameters(node, {{envelope_follower<1>::Release, 0.0}});
    // A coefficient of 0 keeps nothing of the old distance, so the envelope drops to the level in
    // one sample.
    EXPECT_EQ(node.getEnvelope(0).getReleaseCoefficient(), 0.0);
}

TEST(DynamicsNodes, TheUpDownCompressorTakesAMonoBlockAsOneChannel)
{
    updown_comp node;
    node.prepare({Rate, 64, 1, nullptr});
    setParameters(node, {{updown_comp::RMS, 0.0},
                         {updown_comp::HighThreshold, -20.0},
                         {updown_comp::HighRatio, 8.0},
                         {updown_comp::Attack, 0.0}});
    // Without the reset the new settings would still be ramping in from their defaults.
    node.reset();

    // one channel pointer only: a second channel would be read past it
    std::vector<float> samples(4096, 0.9f);
    float* channels[1] = {samples.data()};
    ProcessData d;
    d.data = channels;
    d.numChannels = 1;
    d.numSamples = 4096;
    node.process(d);
    // The curve works on linear levels: 0.1 + (0.9 - 0.1) / 8 = 0.2.
    EXPECT_LT(samples.back(), 0.5f);

    double gain = 0.0;
    ASSERT_TRUE(node.handleModulation(gain));
    // This node hands out the gain itself, about 0.2 / 0.9 = 0.22, not 1 minus the gain as comp
    // does.
    EXPECT_NEAR(gain, samples.back() / 0.9f, 1e-4);

    // silence gives a gain of 0, and 0 is what is handed out
    std::fill(samples.begin(), samples.end(), 0.0f);
    node.reset();
    node.process(d);
    ASSERT_TRUE(node.handleModulation(gain));
    EXPECT_EQ(gain, 0.0);
    EXPECT_EQ(samples.back(), 0.0f);
}

} // namespace
} // namespace dynamics
} // namespace weavenet

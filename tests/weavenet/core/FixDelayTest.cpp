/*
 * Checks a delay node that keeps one delay line per channel. Times are set in milliseconds and
 * turned into samples at the prepared rate, so a new rate changes the lengths without another call
 * to the setter. Audio then runs through blocks and single frames to show when an impulse returns.
 */
#include "weavenet/core/FixDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace weavenet
{
namespace core
{
namespace
{

PrepareSpecs delaySpecs(double sampleRate, int numChannels)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 256;
    ps.numChannels = numChannels;
    return ps;
}

TEST(FixDelay, OneLinePerChannelAtTheStoredTime)
{
    fix_delay node;
    EXPECT_TRUE(node.lines.isEmpty()) << "no lines before the first prepare";

    ParameterDescriptionList list;
    node.createParameters(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].getId(), juce::String("DelayTime"));
    EXPECT_EQ(list[0].defaultValue, 100.0f);
    // The middle of the control sits at 100, so the range is skewed.
    EXPECT_NEAR(list[0].toRange().convertFrom0to1(0.5, false), 100.0, 0.1);
    EXPECT_EQ(list[1].getId(), juce::String("FadeTime"));
    EXPECT_EQ(list[1].defaultValue, 512.0f);

    // a time set before prepare is applied at the prepared rate
    node.setDelayTime(10.0);
    node.prepare(delaySpecs(48000.0, 2));
    ASSERT_EQ(node.lines.size(), 2);

    for (auto* l : node.lines)
        EXPECT_EQ(l->getDelayTimeSamples(), 480);

    node.setDelayTime(1000.0);
    // With the lines in place a new time reaches them at once: 1000 ms at 48 kHz are 48000
    // samples.
    EXPECT_EQ(node.lines[1]->getDelayTimeSamples(), 48000);
    node.prepare(delaySpecs(96000.0, 2));
    EXPECT_EQ(node.lines[0]->getDelayTimeSamples(), 65535) << "the ring caps 96000 samples";

    // a new channel count rebuilds the lines; the same count keeps them
    auto* first = node.lines[0];
    node.prepare(delaySpecs(96000.0, 2));
    EXPECT_EQ(node.lines[0], first);
    node.prepare(delaySpecs(96000.0, 3));
    EXPECT_EQ(node.lines.size(), 3);

    node.setFadeTime(64.7);
    node.setFadeTime(std::nan(""));
    // 64.7 is cut to 64, and the setting that is not a number leaves it alone.
    EXPECT_EQ(node.lines[2]->getFadeTimeSamples(), 64);
}

TEST(FixDelay, ChannelsGoThroughTheirLinesAndExtraChannelsPass)
{
    fix_delay node;
    node.setFadeTime(0.0);
    node.setDelayTime(1.0); // 48 samples at 48 kHz
    node.prepare(delaySpecs(48000.0, 2));
    node.setFadeTime(0.0);
    node.setDelayTime(1.0);

    std::vector<float> a(100, 0.0f), b(100, 0.0f), c(100, 0.0f);
    // Each impulse starts at its own index, so swapped lines would show up: 0 returns at 48 and 1
    // at 49.
    a[0] = 1.0f;
    b[1] = 1.0f;
    c[2] = 1.0f;
    float* channels[3] = {a.data(), b.data(), c.data()};
    ProcessData d;
    d.data = channels;
    d.numChannels = 3;
    d.numSamples = 100;
    node.process(d);

    EXPECT_EQ(a[48], 1.0f);
    EXPECT_EQ(b[49], 1.0f);
    EXPECT_EQ(c[2], 1.0f) << "no line for the third channel";

    // frames run the same lines; after reset the delay is silent first
    node.reset();
    std::array<float, 2> frame{};

    for (int i = 0; i < 48; ++i)
    {
        // The frame is filled again each round because the node overwrites it with its output.
        frame = {1.0f, 1.0f};
        node.processFrame(frame);
        ASSERT_EQ(frame[0], 0.0f) << i;
    }

    // The frame goes in holding zeros from the last round, so the ones that come out are the first
    // input, 48 frames late.
    node.processFrame(frame);
    EXPECT_EQ(frame[0], 1.0f);
    EXPECT_EQ(frame[1], 1.0f);
}

} // namespace
} // namespace core
} // namespace weavenet

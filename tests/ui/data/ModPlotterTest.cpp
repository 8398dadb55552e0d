/*
 * Checks the property object a plotter gives to its ring buffer: how it corrects requested lengths
 * and channel counts, how a SimpleRingBuffer picks those corrections up, and when the read buffer
 * is reshaped. The first and last tests call the object directly; the middle one goes through a
 * real ring buffer.
 */
#include "ui/data/ModPlotter.h"

#include <gtest/gtest.h>

#include <climits>

namespace runa
{
namespace
{

using PlotterProperties = ModPlotter::ModPlotterPropertyObject;

TEST(ModPlotterProperties, LengthsArePowersOfTwoAndOneChannel)
{
    PlotterProperties p(nullptr);
    EXPECT_EQ(p.getClassIndex(), 1000);
    EXPECT_TRUE(p.allowModDragger());

    struct Case
    {
        int requested, expected;
        bool alreadyValid;
    };

    // Lengths go up to the next power of two, held between 4096 and 131072: 5000 becomes 8192, 100
    // becomes 4096, and 131073 drops to 131072. Here true means that nothing had to change.
    for (const auto& c :
         {Case{8192, 8192, true}, Case{5000, 8192, false}, Case{100, 4096, false}, Case{0, 4096, false},
          Case{-5, 4096, false}, Case{131072, 131072, true}, Case{131073, 131072, false}, Case{INT_MAX, 131072, false}})
    {
        int v = c.requested;
        EXPECT_EQ(p.validateInt("BufferLength", v), c.alreadyValid) << c.requested;
        EXPECT_EQ(v, c.expected) << c.requested;
    }

    // the channel flag answers whether the value had to change
    for (const auto requested : {0, 1, 2, 16})
    {
        int v = requested;
        EXPECT_EQ(p.validateInt("NumChannels", v), requested != 1) << requested;
        EXPECT_EQ(v, 1);
    }

    // A name the object doesn't handle gives false and leaves the value alone.
    int other = 7;
    EXPECT_FALSE(p.validateInt("Colour", other));
    EXPECT_EQ(other, 7);
}

TEST(ModPlotterProperties, SizeAnEmptyBufferAndCorrectLaterRequests)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new PlotterProperties(nullptr));
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 65536);
    EXPECT_EQ(rb->getReadBuffer().getNumSamples(), 65536);

    rb->setRingBufferSize(2, 5000);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 8192);
}

TEST(ModPlotterProperties, TransformReshapesChannelZeroOnlyWhenSet)
{
    PlotterProperties p(nullptr);
    juce::AudioSampleBuffer b(1, 4);
    b.clear();

    p.transformReadBuffer(b);
    EXPECT_TRUE(b.hasBeenCleared());

    int seenLength = 0;
    p.transformFunction = [&seenLength](float* d, int n)
    {
        seenLength = n;
        d[0] = 1.0f;
    };
    p.transformReadBuffer(b);
    EXPECT_EQ(seenLength, 4);
    // JUCE treats a buffer flagged as cleared as silence, so the flag must be gone once samples
    // were written.
    EXPECT_FALSE(b.hasBeenCleared());
    EXPECT_FLOAT_EQ(b.getSample(0, 0), 1.0f);

    // Without a channel the function isn't called, so the length seen before stays.
    juce::AudioSampleBuffer none;
    p.transformReadBuffer(none);
    EXPECT_EQ(seenLength, 4);
}

} // namespace
} // namespace runa

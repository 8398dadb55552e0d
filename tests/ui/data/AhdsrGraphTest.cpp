/*
 * Checks how an AHDSR graph turns nine values in a ring buffer into region paths, an outline and a
 * position ball. Values reach the ring either through a direct write or from a writer's property
 * object, and an index change message then makes the graph rebuild its paths. A display value
 * message moves the ball separately, without new values. Nearly all expected coordinates come from
 * one geometry: a 206 x 106 component with a margin of 3 on each side, so x runs from 3 to 203 and
 * y from 3 to 103.
 */
#include "ui/data/AhdsrGraph.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using EventType = ComplexDataUIUpdaterBase::EventType;

// Input for one case. The defaults have no attack, hold or decay time, so a test sets only the
// fields it is about.
struct Envelope
{
    float attack = 0.0f, attackLevel = 0.0f, hold = 0.0f, decay = 0.0f, sustain = -12.0f, release = 1000.0f,
          curve = 0.5f;

    // The order is the ring's slot order and must match what the graph reads. The last two slots
    // are not part of the envelope's shape here and stay 0.
    std::array<float, 9> values() const { return {attack, attackLevel, hold, decay, sustain, release, curve, 0, 0}; }
};

/** A 206 x 106 graph (200 x 100 inside the margins) on a nine-value ring. */
struct GraphFixture : public ::testing::Test
{
    GraphFixture()
    {
        // With a null source there is no envelope to copy from, so the values that show() writes
        // are the ones that get drawn.
        rb->setPropertyObject(new AhdsrRingBufferProperties(nullptr));
        graph.setSize(206, 106);
        graph.setComplexDataUIBase(rb.get());
    }

    // Writes the values first and sends the message second, as the rebuild reads what the ring
    // holds at that moment. Called on the message thread with a synchronous notification, it
    // returns with the paths already up to date.
    void show(const Envelope& e)
    {
        const auto v = e.values();
        const float* channels[] = {v.data()};
        rb->write(channels, 1, 9);
        rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
    }

    juce::Rectangle<float> region(AhdsrGraph::Region r) const { return graph.getRegionPath(r).getBounds(); }

    // Declared before the graph, so it is constructed first and the graph is destroyed while this
    // reference still keeps the ring alive.
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    AhdsrGraph graph;
};

TEST_F(GraphFixture, TheRingHoldsNineValues)
{
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 9);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);

    // A request for 2 channels of 4096 samples must leave the ring at 1 x 9, because the property
    // object fixes its size.
    rb->setRingBufferSize(2, 4096);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 9);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);
}

TEST_F(GraphFixture, RegionsFollowTheTimes)
{
    // no attack and no hold: the decay starts at the left margin
    show({});
    EXPECT_FLOAT_EQ(region(AhdsrGraph::AttackRegion).getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(region(AhdsrGraph::HoldRegion).getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(region(AhdsrGraph::DecayRegion).getX(), 3.0f);

    // the sustain level is the higher one: the peak is at the top and the decay flat
    Envelope e;
    e.attack = 500.0f;
    e.sustain = 0.0f;
    e.attackLevel = -6.0f;
    e.decay = 1000.0f;
    show(e);
    const auto decay = region(AhdsrGraph::DecayRegion);
    EXPECT_FLOAT_EQ(decay.getY(), 3.0f);
    EXPECT_GT(region(AhdsrGraph::AttackRegion).getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(graph.getEnvelopePath().getBounds().getY(), 3.0f);
}

TEST_F(GraphFixture, TheDecayEndsAtTheReleaseStartAtTheLatest)
{
    // Worked ends: 20000 gives 3 + 160 = 163 and 40000 about 187, both held at 160; 20 gives 3 +
    // 160 x 0.251189, about 43.2, which is under the limit.
    struct Case
    {
        float decay;
        float end;
    };

    // 4 x (T / 20000)^0.2 x 40 px after the start at 3
    for (const auto& c : {Case{20000.0f, 160.0f}, Case{40000.0f, 160.0f}, Case{20.0f, 3.0f + 160.0f * 0.251189f}})
    {
        Envelope e;
        e.decay = c.decay;
        show(e);

        // the end point of the decay curve, the second curve of the path
        juce::Path::Iterator it(graph.getEnvelopePath());
        int curves = 0;
        // Stays -1 if the path has fewer than two curves, which then fails the comparison below
        // instead of passing by chance.
        float x = -1.0f;

        while (it.next())
            if (it.elementType == juce::Path::Iterator::quadraticTo && ++curves == 2)
                x = it.x2;

        EXPECT_NEAR(x, c.end, 0.01f) << c.decay;
        // The region reaches 160 even when the curve ends at 43.2, since it also covers the
        // sustain plateau up to the release.
        EXPECT_FLOAT_EQ(region(AhdsrGraph::DecayRegion).getRight(), 160.0f);
    }
}

TEST_F(GraphFixture, TheBallFollowsThePosition)
{
    Envelope e;
    e.attack = 200.0f;
    e.hold = 100.0f;
    e.decay = 300.0f;
    show(e);

    // The whole part of a position picks the region and the rest is the way through it: 2.5 is
    // halfway through the decay region, 0.5 halfway through the attack. 3.0 already counts as the
    // start of the release, while 4.2 and -1 give no ball.
    struct Case
    {
        float position;
        bool hasBall;
        AhdsrGraph::Region region;
        float fraction;
    };

    for (const auto& c :
         {Case{2.5f, true, AhdsrGraph::DecayRegion, 0.5f}, Case{0.5f, true, AhdsrGraph::AttackRegion, 0.5f},
          Case{3.0f, true, AhdsrGraph::ReleaseRegion, 0.0f}, Case{4.2f, false, {}, 0.0f}, Case{-1.0f, false, {}, 0.0f}})
    {
        rb->getUpdater().sendDisplayValueMessage(c.position, juce::sendNotificationSync, true);
        // The position is kept as sent, even when it has no ball.
        EXPECT_FLOAT_EQ(graph.getCurrentPosition(), c.position);

        juce::Point<float> ball;
        // An assertion that ends the test, because the checks below would otherwise use a ball
        // that was never set.
        ASSERT_EQ(graph.getBallPosition(ball), c.hasBall) << c.position;

        if (!c.hasBall)
            continue;

        const auto r = region(c.region);
        EXPECT_NEAR(ball.x, r.getX() + c.fraction * r.getWidth(), 1e-3f) << c.position;

        // on the outline: just above is outside the envelope, just below inside
        EXPECT_FALSE(graph.getEnvelopePath().contains(ball.x, ball.y - 1.0f)) << c.position;
        EXPECT_TRUE(graph.getEnvelopePath().contains(ball.x, ball.y + 1.0f)) << c.position;
    }

    // at 3.0 the ball sits at the end of the sustain plateau
    rb->getUpdater().sendDisplayValueMessage(3.0f, juce::sendNotificationSync, true);
    juce::Point<float> ball;
    ASSERT_TRUE(graph.getBallPosition(ball));
    EXPECT_FLOAT_EQ(ball.x, 160.0f);
}

TEST_F(GraphFixture, ParameterEventsOffTheMessageThreadRebuildThere)
{
    show({});
    const auto before = graph.getEnvelopePath().getBounds();

    Envelope e;
    e.attack = 1000.0f;
    e.hold = 500.0f;
    const auto v = e.values();
    const float* channels[] = {v.data()};
    rb->write(channels, 1, 9);

    // The notification is synchronous only for the ring's read on this thread. Joining before the
    // checks means that read has finished and nothing else touches the buffers.
    std::thread sender([&] { rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1); });
    sender.join();

    // the ring read the values on the sending thread; the paths wait
    EXPECT_FLOAT_EQ(rb->getReadBuffer().getSample(0, 0), 1000.0f);
    EXPECT_EQ(graph.getEnvelopePath().getBounds(), before);

    // Runs the message loop so that the pending rebuild can happen; the hold region, empty until
    // then, gets its width from the new hold time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_GT(region(AhdsrGraph::HoldRegion).getWidth(), 0.0f);
}

TEST_F(GraphFixture, BadValuesAreDrawnAtTheirLimits)
{
    Envelope e;
    // One bad value of each kind: a time that is not a number, a level above the top and a
    // negative time.
    e.attack = std::numeric_limits<float>::quiet_NaN();
    e.sustain = 50.0f;
    e.release = -10.0f;
    show(e);

    // the ring reads a non-finite time as 0
    EXPECT_FLOAT_EQ(region(AhdsrGraph::AttackRegion).getWidth(), 0.0f);

    // levels above 0 dB draw at the top, negative times as none
    EXPECT_FLOAT_EQ(graph.getEnvelopePath().getBounds().getY(), 3.0f);
    EXPECT_FLOAT_EQ(region(AhdsrGraph::ReleaseRegion).getWidth(), 0.0f);
}

/** An envelope writer whose values the property object copies in. */
struct EnvelopeWriter : public SimpleRingBuffer::WriterBase, public AhdsrRingBufferProperties::Source
{
    void getDisplayValues(float* nine) const override
    {
        for (int i = 0; i < 9; ++i)
            nine[i] = static_cast<float>(values[static_cast<size_t>(i)]);
    }

    // All but the attack level are non-zero, and the last two differ, so a copy that stops short
    // or mixes up slots shows in slot 8.
    std::array<float, 9> values{100.0f, 0.0f, 50.0f, 300.0f, -6.0f, 400.0f, 0.3f, 7.0f, 8.0f};
};

TEST(AhdsrRingBufferProperties, ValuesComeFromTheEnvelope)
{
    // Declared first so that it outlives the ring and the property object, which are given its
    // plain address.
    EnvelopeWriter writer;
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setCurrentWriter(&writer);
    rb->setPropertyObject(new AhdsrRingBufferProperties(&writer));

    AhdsrGraph graph;
    graph.setSize(206, 106);
    graph.setComplexDataUIBase(rb.get());
    // Nothing is written to the ring here: this message alone has to bring the writer's values in.
    rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);

    EXPECT_FLOAT_EQ(rb->getReadBuffer().getSample(0, 8), 8.0f);
    EXPECT_FALSE(graph.getEnvelopePath().isEmpty());

    // the property object's own outline covers the same span
    const auto p = rb->getPropertyObject()->createPath({}, {}, {0.0f, 0.0f, 206.0f, 106.0f}, 0.0);
    EXPECT_FLOAT_EQ(p.getBounds().getY(), 3.0f);
    EXPECT_FLOAT_EQ(p.getBounds().getBottom(), 103.0f);

    // Passed by reference: the call accepts the request but changes 100 to the fixed length of 9.
    int v = 100;
    EXPECT_TRUE(rb->getPropertyObject()->validateInt("BufferLength", v));
    EXPECT_EQ(v, 9);
}

TEST(AhdsrGraph, PaintsTheActiveRegion)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new AhdsrRingBufferProperties(nullptr));
    AhdsrGraph graph;
    graph.setSize(206, 106);
    graph.setComplexDataUIBase(rb.get());

    // Attack, hold and decay all have a time, so the hold region has an area whose centre can be
    // sampled.
    const std::array<float, 9> v{1000.0f, 0.0f, 1000.0f, 1000.0f, -20.0f, 1000.0f, 0.5f, 0.0f, 0.0f};
    const float* channels[] = {v.data()};
    rb->write(channels, 1, 9);
    rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);

    auto paint = [&graph]
    {
        // Starts fully transparent, so a pixel's alpha comes from the graph's painting alone and
        // two images can be compared.
        juce::Image img(juce::Image::ARGB, 206, 106, true);
        juce::Graphics g(img);
        graph.paintEntireComponent(g, true);
        return img;
    };

    const auto hold = graph.getRegionPath(AhdsrGraph::HoldRegion).getBounds().getCentre().toInt();
    const auto idle = paint();
    // 1.5 is halfway through the hold, which makes that region the active one; the idle image had
    // to be painted before this.
    rb->getUpdater().sendDisplayValueMessage(1.5f, juce::sendNotificationSync, true);
    const auto active = paint();

    // the highlight adds white over the hold region
    EXPECT_GT(active.getPixelAt(hold.x, hold.y).getAlpha(), idle.getPixelAt(hold.x, hold.y).getAlpha());
}

} // namespace
} // namespace runa

#include "weavenet/templates/PolyData.h"

#include <gtest/gtest.h>

#include <thread>

namespace weavenet
{
namespace
{

using Voices = PolyData<int, 8>;

void fill(Voices& d)
{
    d.prepare(PrepareSpecs());

    int i = 0;

    for (auto& v : d)
        v = i++;
}

int countIterated(Voices& d)
{
    int n = 0;

    for (auto& v : d)
    {
        juce::ignoreUnused(v);
        ++n;
    }

    return n;
}

TEST(PolyData, VoiceOfTheHandlerIsUsed)
{
    Voices d;
    fill(d);

    // no handler: voice -1, first element, all elements iterated
    EXPECT_EQ(d.get(), 0);
    EXPECT_EQ(d.getVoiceIndex(), -1);
    EXPECT_EQ(countIterated(d), 8);

    struct Case
    {
        bool enabled;
        int voice;
        int expectedIndex;
        int expectedValue;
        int expectedIterated;
    };

    const Case cases[] = {
        {true, 3, 3, 3, 1},
        {true, -1, -1, 0, 8},
        {false, 3, 0, 0, 1},
        // a host with more voices than the node keeps: the last element
        {true, 12, 12, 7, 1},
    };

    for (const auto& c : cases)
    {
        runa::PolyHandler handler(c.enabled);
        handler.setVoiceIndex(c.voice);

        PrepareSpecs ps;
        ps.polyHandler = &handler;
        d.prepare(ps);

        EXPECT_EQ(d.get(), c.expectedValue) << c.enabled << " " << c.voice;
        EXPECT_EQ(d.getVoiceIndex(), c.expectedIndex) << c.enabled << " " << c.voice;
        EXPECT_EQ(countIterated(d), c.expectedIterated) << c.enabled << " " << c.voice;

        if (c.expectedIterated == 1)
        {
            EXPECT_EQ(*d.begin(), c.expectedValue);
        }
    }
}

TEST(PolyData, AllVoicesThreadSeesEveryVoice)
{
    Voices d;
    fill(d);

    runa::PolyHandler handler(true);
    handler.setVoiceIndex(5);
    PrepareSpecs ps;
    ps.polyHandler = &handler;
    d.prepare(ps);

    {
        runa::PolyHandler::ScopedAllVoiceSetter all(&handler);
        EXPECT_EQ(d.get(), 0);
        EXPECT_EQ(d.getVoiceIndex(), -1);
        EXPECT_EQ(countIterated(d), 8);

        // the thread that renders a voice still gets it
        int seen = -2;
        std::thread other(
            [&]()
            {
                runa::PolyHandler::ScopedVoiceSetter sv(&handler, 6);
                seen = d.get();
            });
        other.join();
        EXPECT_EQ(seen, 6);
    }

    EXPECT_EQ(d.get(), 5);
}

} // namespace
} // namespace weavenet

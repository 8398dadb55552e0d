#include "product/violin/tops/FadingTop.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(FadingTop, GivesWayOnlyToASureEstimateOnceTheTopDiedAwayWithinItsWatch)
{
    // The top E4 (64) taken with energy 1, then estimates (note played,
    // detector's estimate, its confidence, energy at the top now); at each,
    // whether the top faded there.
    struct Estimate
    {
        double played;
        double heard;
        double confidence;
        double energy;
        bool faded;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
    };

    const Case cases[] = {
        {"a resonance dying under a sure bass", {{64, 40, 0.99, 0.5, false}, {64, 40, 0.99, 0.01, true}}},
        {"a string ringing on", {{64, 40, 0.99, 0.5, false}, {64, 40, 0.99, 0.3, false}}},
        {"the estimate unsure", {{64, 40, 0.7, 0.01, false}, {64, 40, 0.9, 0.01, true}}},
        {"the estimate on the top itself", {{64, 64.2, 0.99, 0.01, false}}},
        {"no estimate", {{64, -1, 0.0, 0.01, false}}},
        {"another note played since", {{66, 40, 0.99, 0.01, false}, {64, 40, 0.99, 0.01, false}}},
        {"once only", {{64, 40, 0.99, 0.01, true}, {64, 40, 0.99, 0.01, false}}},
    };

    for (const auto& c : cases)
    {
        FadingTop top;
        top.take(64, 1.0);

        for (const auto& e : c.estimates)
            EXPECT_EQ(top.watch(e.played, e.heard, e.confidence) && top.faded(e.energy), e.faded) << c.what;
    }

    // Past its watch the top is a string, however it fades.
    FadingTop top;
    top.take(64, 1.0);

    for (int k = 0; k < FadingTop::watchEstimates; ++k)
        top.watch(64, 64, 0.99);

    EXPECT_FALSE(top.watch(64, 40, 0.99));
    EXPECT_LT(top.watched(), 0.0);
}

TEST(FadingTop, WasTheAttackOfANoteReadAloneThatRoseItselfOffThatNotesPeriodMultiples)
{
    // The top taken; the estimate (note, confidence) and the note the
    // period of what rose reads (note, confidence).
    struct Case
    {
        const char* what;
        double top;
        double heard;
        double confidence;
        double risen;
        double risenSure;
        bool attack;
    };

    const Case cases[] = {
        {"E2 picked, its attack read as D#4", 63, 40, 0.99, 40, 0.95, true},
        {"the estimate under a note alone's confidence", 63, 40, 0.9, 40, 0.95, false},
        {"what rose read on another period", 63, 40, 0.99, 52, 0.95, false},
        {"what rose read unsurely", 63, 40, 0.99, 40, 0.5, false},
        {"an octave leap over the note read", 69, 57, 0.99, 57, 0.95, false},
        {"a twelfth over it", 59, 40, 0.99, 40, 0.95, false},
        {"over its ninth partial, off the multiples looked at", 81, 43, 0.99, 43, 0.95, true},
        {"no estimate", 63, -1, 0.0, 40, 0.95, false},
    };

    for (const auto& c : cases)
    {
        FadingTop top;
        top.take(c.top, 1.0);
        EXPECT_EQ(top.attackOf(c.heard, c.confidence, c.risen, c.risenSure), c.attack) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

#include "product/violin/HeldTop.h"

#include <gtest/gtest.h>

namespace quarnorvel
{

TEST(HeldTop, HoldsATopThatAnsweredAWaitingPickAgainstTheStringsUnderIt)
{
    // G4 taken over a G7 strum (G2 ringing, the estimates on it or on the
    // period the strings share), then an estimate under the note played.
    struct Case
    {
        const char* what;
        double from, top;
        bool pickWaiting;
        double estimate, confidence, played;
        bool answers, holds;
    };

    const Case cases[] = {
        {"the bass under the top", 43.0, 67.0, true, 43.0, 0.6, 67.0, true, true},
        {"the period the strings share", 43.0, 67.0, true, 37.8, 0.65, 67.0, true, true},
        {"an estimate read surely", 43.0, 67.0, true, 43.0, 0.9, 67.0, true, false},
        {"an estimate under an octave below", 43.0, 67.0, true, 57.0, 0.6, 67.0, true, false},
        {"the note played moved off the top", 43.0, 67.0, true, 43.0, 0.6, 62.0, true, false},
        {"no pick waiting", 43.0, 67.0, false, 43.0, 0.6, 67.0, false, false},
        {"a top under an octave over the notes ringing", 59.0, 67.0, true, 43.0, 0.6, 67.0, false, false},
        {"no note to move from", -1.0, 67.0, true, 43.0, 0.6, 67.0, false, false},
    };

    for (const auto& c : cases)
    {
        HeldTop held;
        EXPECT_EQ(held.take(c.from, c.top, c.pickWaiting), c.answers) << c.what;
        EXPECT_EQ(held.holds(c.estimate, c.confidence, c.played), c.holds) << c.what;
        held.reset();
        EXPECT_FALSE(held.holds(c.estimate, c.confidence, c.played)) << c.what << ", after a pick";
    }
}

} // namespace quarnorvel

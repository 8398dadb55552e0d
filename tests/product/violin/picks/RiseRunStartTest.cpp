/*
 * Checks when a run may start its note without waiting for more estimates: its last two must
 * agree, lie clear of the held note but not as far off as a fifth, and the run must not have begun
 * well before the rise.
 */
#include "product/violin/picks/RiseRunStart.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RiseRunStart, StartsAtOnceOnlyASettledRunPastTheSemitoneBesideTheHeldNoteReadSinceTheRise)
{
    // A3 (57) held; estimates 2 ms apart.
    constexpr double hop = 0.002;
    struct Case
    {
        const char* what;
        double p, before;
        int estimates;
        double sinceRise;
        bool starts;
    };
    // Two estimates span one hop, so with a rise 1.6 ms ago the first came 0.4 ms before it and
    // still passes; four span 6 ms, 4 ms more than their rise's age, and are refused.
    const Case cases[] = {
        {"a whole tone up, on one estimate", 59.0, 59.1, 1, 0.005, true},
        {"a third down, on two estimates", 53.9, 54.05, 2, 0.003, true},
        {"the rise timed just after the run's first estimate", 59.0, 59.0, 2, 0.0016, true},
        {"near the semitone beside the held note", 58.2, 58.2, 2, 0.005, false},
        {"short of the midway past that semitone", 55.6, 55.6, 2, 0.005, false},
        {"still moving on from the held note", 59.6, 60.0, 2, 0.005, false},
        {"the estimate before elsewhere", 59.0, 64.7, 1, 0.005, false},
        {"begun before the rise", 59.0, 59.0, 4, 0.002, false},
        {"a fifth up: the octave checks decide", 64.0, 64.0, 1, 0.005, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RiseRunStart::startsAtOnce(c.p, c.before, 57.0, c.estimates, c.sinceRise, hop), c.starts) << c.what;

    EXPECT_FALSE(RiseRunStart::startsAtOnce(59.0, 59.0, -1.0, 1, 0.005, hop)) << "nothing held";
}

} // namespace
} // namespace quarnorvel

/*
 * Pins down two decisions on fractional note numbers, each asked of RingingPull by one call
 * without an object. The first tells an estimate lying between the note played and a ringing one
 * from an estimate near either; the second tells whether another reading confirms the note played.
 */
#include "product/violin/RingingPull.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RingingPull, ReadsBetweenTheNotePlayedAndTheRingingOneOnlyShortOfBoth)
{
    struct Case
    {
        const char* what;
        double p, played, ringing;
        bool between;
    };

    // An estimate 0.25 off the played note counts and one 0.1 off does not, nor does one 0.3 short
    // of the ringing note. -1.0 stands for no note or no estimate.
    const Case cases[] = {
        {"a minor third below the ringing note", 65.3, 64.0, 67.0, true},
        {"the ringing note below", 63.9, 65.0, 62.0, true},
        {"a fifth of a semitone towards it", 64.25, 64.0, 67.0, true},
        {"within the note's own spread", 64.1, 64.0, 67.0, false},
        {"on the ringing note", 66.7, 64.0, 67.0, false},
        {"away from the ringing note", 63.0, 64.0, 67.0, false},
        {"beyond the ringing note", 68.0, 64.0, 67.0, false},
        {"the two notes a fifth apart", 66.0, 64.0, 71.0, false},
        {"no note ringing", 65.3, 64.0, -1.0, false},
        {"no estimate", -1.0, 64.0, 67.0, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::between(k.p, k.played, k.ringing), k.between) << k.what;
}

TEST(RingingPull, TheFrameWithoutTheRingingNoteReadsThePlayedNoteSurely)
{
    struct Case
    {
        const char* what;
        double without, confidence;
        bool reads;
    };

    const Case cases[] = {
        {"the note played, surely", 64.1, 0.9, true},
        {"not sure", 64.1, 0.7, false},
        {"another note", 65.2, 0.9, false},
        {"nothing read", -1.0, 0.9, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::readsPlayed(k.without, k.confidence, 64.0), k.reads) << k.what;
}

} // namespace
} // namespace quarnorvel

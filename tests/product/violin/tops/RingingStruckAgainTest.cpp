#include "product/violin/tops/RingingStruckAgain.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RingingStruckAgain, ReadsTheRingingNoteStruckAgainOnItsOctave)
{
    // A run D4 C4 D4 C4: C4 struck again under the sounding D4 reads its
    // second partial brightest, while the estimate lies between the two.
    struct Case
    {
        const char* what;
        double n, heard, ringing, played;
        bool again;
    };

    const Case cases[] = {
        {"C5 read while the estimate lies near C4", 72.19, 60.86, 60.0, 62.0, true},
        {"the estimate on C4", 72.1, 60.05, 60.0, 62.0, true},
        {"the estimate on D4, the one played", 72.19, 62.0, 60.0, 62.0, false},
        {"a twelfth over the ringing note", 79.0, 60.5, 60.0, 62.0, false},
        {"off the ringing note's octave", 72.6, 60.5, 60.0, 62.0, false},
        {"the ringing note is the one played", 74.0, 62.1, 62.0, 62.0, false},
        {"nothing ringing", 72.19, 60.86, -1.0, 62.0, false},
        {"no estimate", 72.19, -1.0, 60.0, 62.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RingingStruckAgain::octaveOver(c.n, c.heard, c.ringing, c.played), c.again) << c.what;
}

TEST(RingingStruckAgain, NamesTheNoteMovedFromAnew)
{
    // E4 taken as picked over D4, then D4 picked again: what rose names D4
    // with most of its partials new.
    struct Case
    {
        const char* what;
        double named, share, from;
        bool again;
    };

    const Case cases[] = {
        {"D4 named, its partials new", 62.25, 0.74, 62.0, true},
        {"D4 named, half its partials new", 62.1, 0.5, 62.0, true},
        {"D4 named, its partials mostly rang before", 62.25, 0.3, 62.0, false},
        {"another note named", 64.0, 0.9, 62.0, false},
        {"nothing named", -1.0, 0.0, 62.0, false},
        {"no note moved from", 62.25, 0.9, -1.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RingingStruckAgain::namesAgain(c.named, c.share, c.from), c.again) << c.what;
}

} // namespace
} // namespace quarnorvel

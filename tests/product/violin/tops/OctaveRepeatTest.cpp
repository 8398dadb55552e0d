#include "product/violin/tops/OctaveRepeat.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(OctaveRepeat, TellsTheNoteReadPickedAgainFromANoteAnOctaveOverIt)
{
    struct Case
    {
        const char* what;
        double beforeNote;  ///< what the estimate read before the rise (67 since)
        double before, now; ///< the difference at the octave's period then and now
        double n;           ///< the reading over the estimate
        bool playedAgain;
    };

    // Read off a sound font's G4 picked again while it rings, and octave
    // leaps picked over a ringing string.
    const Case cases[] = {
        {"the note picked again: the frame repeats there no more than before", 67.0, 1.03, 1.49, 79.04, true},
        {"as before", 67.02, 1.20, 1.20, 79.0, true},
        {"an octave picked over it: the difference falls", 67.0, 1.74, 1.09, 79.0, false},
        {"repeating there already: the note's own second partial", 67.0, 0.60, 0.70, 79.0, false},
        {"off the octave", 67.0, 1.03, 1.49, 74.0, false},
        {"another note read before the rise", 64.0, 1.03, 1.49, 79.0, false},
        {"nothing read before the rise", -1.0, 1.03, 1.49, 79.0, false},
    };

    for (const auto& c : cases)
    {
        OctaveRepeat r;
        r.prepare(500.0);

        // 25 estimates in 50 ms: the 15th of 40 is the one compared with.
        for (int k = 0; k < 40; ++k)
            r.add(k < 20 ? c.beforeNote : 67.0, k < 20 ? c.before : c.now);

        EXPECT_EQ(r.noNoteAt(c.n), c.playedAgain) << c.what;
    }
}

TEST(OctaveRepeat, ReadsNothingBeforeItHasTheFrameToCompareWith)
{
    OctaveRepeat r;
    r.prepare(500.0);

    for (int k = 0; k < 10; ++k)
        r.add(67.0, 1.3);

    EXPECT_FALSE(r.noNoteAt(79.0));

    for (int k = 0; k < 30; ++k)
        r.add(67.0, 1.3);

    EXPECT_TRUE(r.noNoteAt(79.0));
    r.reset();
    EXPECT_FALSE(r.noNoteAt(79.0));
}

} // namespace
} // namespace quarnorvel

#include "product/violin/picks/RingingRepick.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RingingRepick, ARiseRefusedAsABeatStandsOnlyOnceBothFramesReadTheRingingNoteRisenWithinTheWindow)
{
    // A rise at sample 1000 refused as a beat; the window is 2880 samples.
    struct Case
    {
        const char* what;
        double now;
        bool fresh, quickFresh;
        double rise, quickRise;
        double stands;
    };

    const Case cases[] = {
        {"struck again", 1400.0, true, true, 3.5, 10.0, 1000.0},
        {"the ringing note rose in the analysis frame alone", 1400.0, true, true, 3.5, 2.0, -1.0},
        {"in the quick frame alone", 1400.0, true, true, 1.0, 10.0, -1.0},
        {"the analysis frame's spectra are from before", 1400.0, false, true, 3.5, 10.0, -1.0},
        {"the quick frame's are", 1400.0, true, false, 3.5, 10.0, -1.0},
        {"past the window", 3880.0, true, true, 3.5, 10.0, -1.0},
    };

    for (const auto& c : cases)
    {
        RingingRepick repick;
        repick.refuse(1000.0);
        EXPECT_EQ(repick.revisit(c.now, 2880.0, c.fresh, c.rise, c.quickFresh, c.quickRise), c.stands) << c.what;
        EXPECT_EQ(repick.stood(1000.0), c.stands >= 0.0) << c.what;
    }
}

TEST(RingingRepick, ARefusedRiseIsRevisitedOnceAndForgottenPastItsWindowOrAtANotesStart)
{
    RingingRepick repick;
    EXPECT_LT(repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0), 0.0) << "nothing refused";

    // Past the window the refused rise is gone: a later reading finds nothing.
    repick.refuse(1000.0);
    EXPECT_LT(repick.revisit(4000.0, 2880.0, false, 0.0, false, 0.0), 0.0);
    EXPECT_LT(repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0), 0.0);

    // Stood once, the rise is no longer waiting; a later rise is not it.
    repick.refuse(1000.0);
    EXPECT_EQ(repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0), 1000.0);
    EXPECT_LT(repick.revisit(1404.0, 2880.0, true, 3.5, true, 10.0), 0.0);
    EXPECT_TRUE(repick.stood(1000.0));
    EXPECT_FALSE(repick.stood(1300.0));

    repick.reset();
    EXPECT_FALSE(repick.stood(1000.0));
}

TEST(RingingRepick, AStartOnTheRingingNoteAfterARiseStoodIsAReturnKeptOverTheNotesStart)
{
    // E4 held over a D4 still ringing; a rise refused as the two beating.
    struct Case
    {
        const char* what;
        bool stood;
        double note, ringing, held;
        bool returned;
    };

    const Case cases[] = {
        {"the ringing note, found struck again", true, 62.0, 62.0, 62.0, true},
        {"the ringing note, no rise stood", false, 62.0, 62.0, 62.0, false},
        {"another note after a rise stood", true, 65.0, 62.0, 65.0, false},
        {"no note ringing", true, 62.0, -1.0, 62.0, false},
        {"a later note held", true, 62.0, 62.0, 64.0, false},
    };

    for (const auto& c : cases)
    {
        RingingRepick repick;
        repick.refuse(1000.0);

        if (c.stood)
            repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0);

        repick.start(c.note, c.ringing);
        repick.reset();
        EXPECT_EQ(repick.returned(c.held), c.returned) << c.what;
    }

    // A start without a rise that stood, or the player's reset, ends the return.
    RingingRepick repick;
    repick.refuse(1000.0);
    repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0);
    repick.start(62.0, 62.0);
    repick.reset();
    repick.start(62.0, 64.0);
    EXPECT_FALSE(repick.returned(62.0));
    repick.refuse(1000.0);
    repick.revisit(1400.0, 2880.0, true, 3.5, true, 10.0);
    repick.start(62.0, 62.0);
    repick.clear();
    EXPECT_FALSE(repick.returned(62.0));
}

} // namespace
} // namespace quarnorvel

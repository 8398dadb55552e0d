#include "product/violin/legato/GuardRelease.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(GuardRelease, ReleasesANoteWhosePeriodLeftTheFrameOrWhoseEstimatesWhatRoseNames)
{
    // A run's estimate away semitones from the note played, after the
    // frame's differences at the played note's period given.
    struct Case
    {
        const char* what;
        std::vector<double> differences;
        double away;
        double confidence;
        double third; ///< difference at three times the estimate's frequency
        bool onRinging;
        double named; ///< what rose names, -1 for none
        bool releases;
        bool damped = false; ///< the note played was damped
    };

    const std::vector<double> heldThenLost = {0.01, 0.01, 0.01, 0.01, 0.01, 0.3, 0.9};
    const std::vector<double> heldAloneThenLost = {0.005, 0.005, 0.005, 0.005, 0.005, 0.9};
    const std::vector<double> heldWithAnotherThenLost = {0.1, 0.1, 0.1, 0.1, 0.1, 0.9};
    const std::vector<double> neverHeld = {0.3, 0.3, 0.3, 0.3, 0.3, 0.9};
    const std::vector<double> stillHeld = {0.01, 0.01, 0.01, 0.01, 0.01, 0.4};
    // Partials growing in as the note rings take the frame over slowly.
    std::vector<double> lostSlowly = {0.01, 0.01, 0.01, 0.01, 0.01};

    for (int k = 1; k <= 40; ++k)
        lostSlowly.push_back(0.2 + 0.01 * k);

    const Case cases[] = {
        {"an octave below, the period lost", heldThenLost, -12.0, 0.95, 0.9, false, -1.0, true},
        {"two octaves below, the period lost", heldThenLost, -24.0, 0.95, 0.9, false, -1.0, true},
        {"the period never held", neverHeld, -12.0, 0.95, 0.9, false, -1.0, false},
        {"the period still in the frame", stillHeld, -12.0, 0.95, 0.9, false, -1.0, false},
        {"the period lost slowly", lostSlowly, -12.0, 0.95, 0.9, false, -1.0, false},
        {"three times a higher note's period", heldThenLost, -12.0, 0.95, 0.3, false, -1.0, false},
        {"read less surely", heldThenLost, -12.0, 0.8, 0.9, false, -1.0, false},
        {"off the octaves", heldThenLost, -7.0, 0.95, 0.9, false, -1.0, false},
        {"above", heldThenLost, 12.0, 0.95, 0.9, false, -1.0, false},
        {"the ringing note, held alone", heldAloneThenLost, -12.0, 0.95, 0.9, true, -1.0, true},
        {"the ringing note, held with it", heldWithAnotherThenLost, -12.0, 0.95, 0.9, true, -1.0, false},
        {"what rose names it", neverHeld, -7.0, 0.95, 0.3, true, 57.1, true},
        {"what rose names another note", neverHeld, -7.0, 0.95, 0.3, true, 59.0, false},
        {"what rose names it, read less surely", neverHeld, -7.0, 0.8, 0.3, true, 57.1, false},
        {"after the note was damped", stillHeld, -12.0, 0.95, 0.3, true, -1.0, true, true},
        {"after the note was damped, off the octaves", stillHeld, -5.0, 0.95, 0.3, false, -1.0, true, true},
        {"after the note was damped, read less surely", stillHeld, -12.0, 0.8, 0.3, true, -1.0, false, true},
    };

    for (const auto& c : cases)
    {
        GuardRelease release;

        for (double d : c.differences)
            release.watch(d);

        EXPECT_EQ(release.releases(c.away, c.confidence, c.third, c.onRinging, c.named, 64.0 + c.away, c.damped),
                  c.releases)
            << c.what;
    }
}

TEST(GuardRelease, ResetForgetsThePeriodHeld)
{
    GuardRelease release;

    for (double d : {0.01, 0.01, 0.01, 0.01, 0.01})
        release.watch(d);

    release.reset();
    release.watch(0.9);
    EXPECT_FALSE(release.releases(-12.0, 0.95, 0.9, false, -1.0, 52.0, false));
}

TEST(GuardRelease, ARePickOfTheNotePlayedKeepsWhatItsPeriodDidUntilThePick)
{
    // The period held the frame alone until a pick; the pick started a note
    // and the frame lost the period at once, under sure estimates an octave
    // or two below it.
    struct Case
    {
        const char* what;
        double started; ///< the note the pick started, the note played 64
        double away;    ///< the estimates, semitones from it
        bool releases;
    };

    const Case cases[] = {
        {"the note played picked again, an octave below", 64.0, -12.0, true},
        {"the note played picked again, two octaves below", 64.0, -24.0, true},
        {"another note", 76.0, -12.0, false},
    };

    for (const auto& c : cases)
    {
        GuardRelease release;

        for (int k = 0; k < 20; ++k)
            release.watch(0.005);

        // The pick waits for some estimates.
        for (int k = 0; k < 10; ++k)
            release.suspend(64.0);

        release.resume(c.started);
        release.watch(0.9);
        EXPECT_EQ(release.releases(c.away, 0.95, 0.9, false, -1.0, c.started + c.away, false), c.releases) << c.what;
    }
}

TEST(GuardRelease, APickThatStartsNoNoteKeepsNothing)
{
    GuardRelease release;

    for (int k = 0; k < 20; ++k)
        release.watch(0.005);

    release.suspend(64.0);
    // Watched again without a start (the pick waiting ended otherwise).
    release.watch(0.9);
    release.resume(64.0);
    release.watch(0.9);
    EXPECT_FALSE(release.releases(-12.0, 0.95, 0.9, false, -1.0, 52.0, false));
}

} // namespace
} // namespace quarnorvel

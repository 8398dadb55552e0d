#include "product/violin/octave/SureReading.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double perSecond = 500.0; // one estimate every 2 ms

/** A reading prepared at 500 estimates a second, a note started at
    `started` estimates, then `estimates` of note p at confidence c. */
struct Reading
{
    SureReading r;

    Reading() { r.prepare(perSecond); }

    void run(double p, double c, int estimates, double before = 0.0)
    {
        for (int i = 0; i < estimates; ++i)
            if (r.add(p, c))
                r.setBefore(before);
    }
};

TEST(SureReadingTest, ARunReadsAFreshNoteOnTheOctavesAndTwelfthOfThePlayedOneOnceLongEnough)
{
    struct Case
    {
        const char* what;
        double played;
        double reading;
        double confidence;
        int estimates;
        double expected;
    };

    const Case cases[] = {
        {"an octave below, 40 ms", 57.0, 45.02, 0.95, 20, 45.0},
        {"a twelfth below", 60.0, 40.98, 0.99, 20, 41.0},
        {"two octaves below", 69.0, 45.0, 0.9, 20, 45.0},
        {"an octave above", 45.0, 57.0, 0.9, 20, 57.0},
        {"a twelfth above", 45.0, 64.0, 0.99, 20, 64.0},
        {"not yet long enough", 57.0, 45.0, 0.95, 19, -1.0},
        {"decided within 20 ms after, or never", 57.0, 45.0, 0.95, 31, -1.0},
        {"unsure", 57.0, 45.0, 0.85, 25, -1.0},
        {"a fifth: another note", 57.0, 50.0, 0.95, 20, -1.0},
        {"on the played note", 57.0, 57.0, 0.95, 20, -1.0},
        {"no note played", -1.0, 45.0, 0.95, 20, -1.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(c.played, 0.99, 100);
        r.r.noteStarted(0.0);
        r.run(-1.0, 0.0, 1);
        r.run(c.reading, c.confidence, c.estimates);
        EXPECT_EQ(r.r.candidate(c.played), c.expected) << c.what;
    }
}

TEST(SureReadingTest, AReadingFromBeforeTheNoteOrReadLatelyIsNoNewReading)
{
    // The lower note read surely 300 ms before the run: a string ringing on.
    {
        Reading r;
        r.run(45.0, 0.95, 10);
        r.run(57.0, 0.99, 150);
        r.r.noteStarted(0.0);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 20);
        EXPECT_EQ(r.r.candidate(57.0), -1.0) << "read 300 ms before";
    }

    // Read 500 ms before, it is fresh again.
    {
        Reading r;
        r.run(45.0, 0.95, 10);
        r.run(57.0, 0.99, 250);
        r.r.noteStarted(0.0);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 20);
        EXPECT_EQ(r.r.candidate(57.0), 45.0) << "read 500 ms before";
    }

    // A run that began before the note started (the note started under it).
    {
        Reading r;
        r.run(57.0, 0.99, 100);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 5);
        r.r.noteStarted(0.0);
        r.run(45.0, 0.95, 15);
        EXPECT_EQ(r.r.candidate(57.0), -1.0) << "begun before the note";
    }

    // The note's pick came before the run: a start taken 10 estimates
    // after its pick still counts the run from the pick on.
    {
        Reading r;
        r.run(57.0, 0.99, 100);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 5);
        r.r.noteStarted(10.0);
        r.run(45.0, 0.95, 15);
        EXPECT_EQ(r.r.candidate(57.0), 45.0) << "begun after the note's pick";
    }

    // A correction after a pick that came after the run began starts the
    // note from that pick; one after a pick before the note changes nothing.
    for (const double pickAgo : {2.0, 50.0})
    {
        Reading r;
        r.run(57.0, 0.99, 100);
        r.r.noteStarted(0.0);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 5);
        r.r.noteCorrected(pickAgo);
        r.run(45.0, 0.95, 15);
        EXPECT_EQ(r.r.candidate(57.0), pickAgo < 5.0 ? -1.0 : 45.0) << "corrected, picked " << pickAgo << " ago";
    }
}

TEST(SureReadingTest, RevisesWhereTheReadingsFundamentalCameWithItsRun)
{
    struct Case
    {
        const char* what;
        double played, reading;
        double before, now, twice, playedNow;
        bool ownPartials;
        bool revises;
    };

    const Case cases[] = {
        {"a lower note picked: its fundamental came with the run", 60.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3, true, true},
        {"a lower string ringing on: it was there before", 60.0, 41.0, 1e-3, 1.2e-3, 2e-3, 4e-3, true, false},
        {"the common period of two notes: no fundamental of its own", 67.0, 48.0, 1e-9, 1e-8, 1e-8, 1e-2, true, false},
        {"a hum without partials of its own", 57.0, 45.0, 1e-9, 1e-3, 1e-3, 1e-3, false, false},
        {"its fundamental far under its second partial", 57.0, 45.0, 1e-9, 1e-5, 1e-2, 1e-3, true, false},
        {"a note over the played one, whose fundamental has gone", 45.0, 64.0, 1e-3, 4e-3, 1e-3, 1e-5, true, true},
        {"the played one still sounds under it", 45.0, 64.0, 1e-3, 4e-3, 1e-3, 1e-3, true, false},
        {"its own partial ringing on, as loud as before", 45.0, 64.0, 3e-3, 4e-3, 1e-3, 1e-5, true, false},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(c.played, 0.99, 100);
        r.r.noteStarted(0.0);
        r.run(-1.0, 0.0, 1);
        r.run(c.reading, 0.95, 20, c.before);
        EXPECT_EQ(r.r.revises(c.played, c.now, c.twice, c.playedNow, c.ownPartials), c.revises) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

#include "product/violin/octave/SureReading.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double perSecond = 500.0; // one estimate every 2 ms

/** A reading prepared at 500 estimates a second. */
struct Reading
{
    SureReading r;

    Reading() { r.prepare(perSecond); }

    /** estimates of note p at confidence c; before, the energy given for a
        run that asks for it. */
    void run(double p, double c, int estimates, double before = 0.0)
    {
        for (int i = 0; i < estimates; ++i)
            if (r.add(p, c))
                r.setBefore(before);
    }

    /** The played note read surely 200 ms, then picked again and started
        on it, then one estimate without a reading. */
    void heldThenPicked(double played)
    {
        run(played, 0.99, 100);
        r.notePicked(static_cast<int>(played), 0.0, false, false);
        run(-1.0, 0.0, 1);
    }
};

// After a string ringing on F5, F3 is picked and read surely, then moved
// to its twelfth while the detector reads that.
void pickF3AndMoveItToItsTwelfth(Reading& r)
{
    r.run(77.0, 0.99, 100);
    r.r.notePicked(53, 3.0, false, false);
    r.run(53.0, 0.95, 8);
    r.run(72.0, 0.99, 10);
    r.r.noteCorrected(10.0, false);
}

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
        {"a twelfth and an octave below", 80.0, 49.0, 0.9, 20, 49.0},
        {"three octaves below (a bright pick's eighth partial)", 85.0, 49.0, 0.99, 20, 49.0},
        {"an octave above", 45.0, 57.0, 0.9, 20, 57.0},
        {"a twelfth above", 45.0, 64.0, 0.99, 20, 64.0},
        {"not yet long enough", 57.0, 45.0, 0.95, 19, -1.0},
        {"read very surely, 10 ms", 57.0, 45.0, 0.995, 5, 45.0},
        {"read very surely, 8 ms", 57.0, 45.0, 0.995, 4, -1.0},
        {"read less surely, 10 ms", 57.0, 45.0, 0.98, 5, -1.0},
        {"decided within 20 ms after, or never", 57.0, 45.0, 0.95, 31, -1.0},
        {"unsure", 57.0, 45.0, 0.85, 25, -1.0},
        {"a fifth: another note", 57.0, 50.0, 0.95, 20, -1.0},
        {"on the played note", 57.0, 57.0, 0.95, 20, -1.0},
        {"no note played", -1.0, 45.0, 0.95, 20, -1.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.heldThenPicked(c.played);
        r.run(c.reading, c.confidence, c.estimates);
        EXPECT_EQ(r.r.candidate(c.played), c.expected) << c.what;
    }
}

TEST(SureReadingTest, AShortDipAsTheAttackSettlesLeavesTheRunToGoOn)
{
    // A note started on its twelfth; the detector reads the note surely
    // 28 ms, dips under its sure confidence as the attack settles, and
    // reads it on.
    struct Case
    {
        const char* what;
        int dip;
        double dipReading, dipConfidence;
        int sincePick; ///< estimates without a reading between the pick and the run
        int after;     ///< estimates of the run after the dip
        double expected;
    };

    const Case cases[] = {
        {"a 10 ms dip", 5, 45.0, 0.8, 1, 6, 45.0},
        {"no reading for 10 ms", 5, -1.0, 0.0, 1, 6, 45.0},
        {"the estimates in the dip do not count", 5, 45.0, 0.8, 1, 5, -1.0},
        {"begun 60 ms after the pick", 5, 45.0, 0.8, 29, 6, 45.0},
        {"a 12 ms dip ends the run: read lately since", 6, 45.0, 0.8, 1, 20, -1.0},
        {"another note read surely in between ends it", 1, 50.0, 0.95, 1, 20, -1.0},
        {"begun 62 ms after the pick: the attack was over", 5, 45.0, 0.8, 30, 20, -1.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(64.0, 0.99, 100);
        r.r.notePicked(64, 0.0, false, false);
        r.run(-1.0, 0.0, c.sincePick);
        r.run(45.0, 0.95, 14);
        r.run(c.dipReading, c.dipConfidence, c.dip);
        r.run(45.0, 0.95, c.after);
        EXPECT_EQ(r.r.candidate(64.0), c.expected) << c.what;
    }

    // While the dip lasts, the newest estimates read no run.
    Reading r;
    r.run(64.0, 0.99, 100);
    r.r.notePicked(64, 0.0, false, false);
    r.run(-1.0, 0.0, 1);
    r.run(45.0, 0.95, 19);
    r.run(45.0, 0.8, 1);
    EXPECT_EQ(r.r.freshRun(1), -1.0);
    EXPECT_FALSE(r.r.readsAfterNote(45.0));
    r.run(45.0, 0.95, 1);
    EXPECT_EQ(r.r.freshRun(1), 45.0);
    EXPECT_EQ(r.r.candidate(64.0), 45.0);
}

TEST(SureReadingTest, AReadingFromBeforeTheNoteOrReadLatelyIsNoNewReading)
{
    // The lower note read surely 200 ms before the run: a string ringing on.
    {
        Reading r;
        r.run(45.0, 0.95, 10);
        r.heldThenPicked(57.0);
        r.run(45.0, 0.95, 20);
        EXPECT_EQ(r.r.candidate(57.0), -1.0) << "read 200 ms before";
    }

    // Read 500 ms before, it is fresh again.
    {
        Reading r;
        r.run(45.0, 0.95, 10);
        r.run(57.0, 0.99, 150);
        r.heldThenPicked(57.0);
        r.run(45.0, 0.95, 20);
        EXPECT_EQ(r.r.candidate(57.0), 45.0) << "read 500 ms before";
    }

    // A run that began before the note started (the note started under it).
    {
        Reading r;
        r.run(57.0, 0.99, 100);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 5);
        r.r.notePicked(57, 0.0, false, false);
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
        r.r.notePicked(57, 10.0, false, false);
        r.run(45.0, 0.95, 15);
        EXPECT_EQ(r.r.candidate(57.0), 45.0) << "begun after the note's pick";
    }

    // A correction to the note beside after a pick that came after the run
    // began starts the note from that pick; one after a pick before the note
    // changes nothing. A move further starts the note read from here on.
    struct Correction
    {
        const char* what;
        double pickAgo;
        bool settling;
        double expected;
    };

    for (const auto& c : {Correction{"settling, picked after the run began", 2.0, true, -1.0},
                          Correction{"settling, picked before the run", 50.0, true, 45.0},
                          Correction{"moved further", 50.0, false, -1.0}})
    {
        Reading r;
        r.run(57.0, 0.99, 100);
        r.r.notePicked(57, 0.0, false, false);
        r.run(-1.0, 0.0, 1);
        r.run(45.0, 0.95, 5);
        r.r.noteCorrected(c.pickAgo, c.settling);
        r.run(45.0, 0.95, 15);
        EXPECT_EQ(r.r.candidate(57.0), c.expected) << c.what;
    }

    // F3 picked and read surely as itself, then moved to its twelfth when
    // the detector read that for a while: read again, F3 is its own
    // reading since its pick, not a string ringing on.
    {
        Reading r;
        pickF3AndMoveItToItsTwelfth(r);
        r.run(72.0, 0.99, 1);
        r.run(53.0, 0.99, 20);
        EXPECT_EQ(r.r.candidate(72.0), 53.0) << "read since its pick";
    }

    // So when the twelfth is picked again while F3 is read (a second onset
    // in the attack): the note started before, and the run still reads on
    // it. A pick of another note starts it anew.
    for (const bool again : {true, false})
    {
        Reading r;
        pickF3AndMoveItToItsTwelfth(r);
        r.run(53.0, 0.99, 8);
        r.r.notePicked(72, 4.0, true, again);
        r.run(53.0, 0.99, 12);
        EXPECT_EQ(r.r.candidate(72.0), again ? 53.0 : -1.0) << (again ? "picked again" : "another note picked");
    }

    // D3 played lately, then read at a pick whose start took two octaves
    // over it: its readings since that pick are its own.
    for (const bool under : {true, false})
    {
        Reading r;
        r.run(50.0, 0.99, 50);
        r.run(52.0, 0.99, 60);
        r.r.notePicked(74, 4.0, true, false);
        r.r.readUnder(under ? 50 : -1);
        r.run(50.0, 0.99, 20);
        EXPECT_EQ(r.r.candidate(74.0), under ? 50.0 : -1.0) << (under ? "read under the start" : "read lately");
    }

    // Another string of the strum that started D3, read since the pick, is
    // read lately when it comes back.
    {
        Reading r;
        r.run(60.0, 0.99, 100);
        r.r.notePicked(50, 2.0, false, false);
        r.run(50.0, 0.95, 10);
        r.run(62.0, 0.95, 30);
        r.run(50.0, 0.95, 10);
        r.run(62.0, 0.95, 20);
        EXPECT_EQ(r.r.candidate(50.0), -1.0) << "another string of the strum";
    }

    // Read so before the pick, it is still a note read lately.
    {
        Reading r;
        r.run(53.0, 0.95, 8);
        r.run(72.0, 0.99, 20);
        r.r.notePicked(72, 0.0, false, false);
        r.run(53.0, 0.99, 20);
        EXPECT_EQ(r.r.candidate(72.0), -1.0) << "read before the pick";
    }
}

TEST(SureReadingTest, AReadingBackAfterAPickHeardTakesTheStartThatPickMadeOverIt)
{
    // E3 read surely, picked again: the pick is heard, the reading breaks
    // off in the attack and comes back, and the start took E4 over it.
    struct Case
    {
        const char* what;
        bool heard;        ///< the pick was heard
        int gap;           ///< estimates without a sure reading after it
        bool changedLater; ///< E4 came by a change without a pick instead
        double expected;
        int pickedAtHeard = 0; ///< 1: the start's pick falls on the estimate the pick was heard at
    };

    const Case cases[] = {
        {"back after the pick heard", true, 3, false, 52.0},
        {"the start's pick on the estimate it was heard at", true, 3, false, 52.0, 1},
        {"no pick heard: a string ringing on", false, 3, false, -1.0},
        {"never broken off after the pick", true, 0, false, -1.0},
        {"E4 reached by a change after the pick heard", true, 3, true, -1.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(52.0, 0.99, 100);

        if (c.heard)
            r.r.pickHeard();

        r.run(52.0, 0.99, 2);

        // Changed to E4 without a pick before the reading came back.
        if (c.changedLater)
            r.r.noteChanged(64);

        r.run(-1.0, 0.0, c.gap);
        r.run(52.0, 0.99, 2);

        if (!c.changedLater)
            r.r.notePicked(64, static_cast<double>(c.gap + 4 - c.pickedAtHeard), true, false);

        r.run(52.0, 0.99, 18);
        EXPECT_EQ(r.r.candidate(64.0), c.expected) << c.what;
        EXPECT_EQ(r.r.returnedRun(), c.heard && c.gap > 0) << c.what;
    }
}

TEST(SureReadingTest, AReadingBackAfterAPickWhoseRiseHasItsPeriodRevisesThoughItRangBefore)
{
    // The reading's note sounded before the pick; the start took a harmonic
    // of it or a note under it, and the reading comes back after the pick.
    struct Case
    {
        const char* what;
        double played, reading;
        bool risen;      ///< what rose with the pick has the reading's period
        bool readBefore; ///< the reading's note sounded before the pick
        int estimates;   ///< of the run back, very sure
        double now, twice, playedNow;
        bool revises;
    };

    const Case cases[] = {
        {"struck again, started on its octave", 64.0, 52.0, true, true, 20, 1.2e-3, 2e-3, 4e-3, true},
        {"what rose has another period: a string ringing under the octave", 64.0, 52.0, false, true, 20, 1.2e-3, 2e-3,
         4e-3, false},
        {"a fresh reading whose fundamental did not grow", 64.0, 52.0, true, false, 20, 1.2e-3, 2e-3, 4e-3, false},
        {"back for 10 ms only", 64.0, 52.0, true, true, 5, 1.2e-3, 2e-3, 4e-3, false},
        {"its fundamental far under its second partial", 64.0, 52.0, true, true, 20, 1e-5, 1e-2, 4e-3, false},
        {"struck again over the note the start took under it, that one gone", 45.0, 64.0, true, true, 20, 1.2e-3, 1e-3,
         1e-5, true},
        {"the note the start took still sounds", 45.0, 64.0, true, true, 20, 1.2e-3, 1e-3, 1e-3, false},
        {"over it, what rose has another period", 45.0, 64.0, false, true, 20, 1.2e-3, 1e-3, 1e-5, false},
    };

    for (const auto& c : cases)
    {
        Reading r;
        const double before = c.readBefore ? c.reading : c.played;
        r.run(before, 0.99, 100);
        r.r.pickHeard();
        r.run(before, 0.99, 2);
        r.run(-1.0, 0.0, 3);
        r.run(c.reading, 0.995, 2, 1e-3);
        r.r.notePicked(static_cast<int>(c.played), 7.0, false, false);
        r.run(c.reading, 0.995, c.estimates - 2);
        EXPECT_EQ(r.r.revises(c.played, c.now, c.twice, c.playedNow, true, false, c.risen), c.revises) << c.what;
    }
}

TEST(SureReadingTest, AMoveOffThePickedNoteAsTheAttackSettlesMayBeTakenBackByItsReading)
{
    // C#4 picked and started; the played note is then moved to its octave
    // while the detector reads on.
    struct Case
    {
        const char* what;
        int quiet;          ///< estimates without a reading after the pick
        double reading;     ///< of the run going on
        bool settledBefore; ///< settled to the semitone beside before the move
        double expected;
    };

    const Case cases[] = {
        {"moved as the attack settles", 0, 61.0, false, 61.0},
        {"moved after the attack settled", 30, 61.0, false, -1.0},
        {"the run reads another note", 0, 49.0, false, -1.0},
        {"settled to the semitone beside before the move", 0, 61.0, true, -1.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(52.0, 0.99, 100);
        r.r.pickHeard();
        r.run(-1.0, 0.0, 2);
        r.r.notePicked(61, 1.0, false, false);
        r.run(-1.0, 0.0, c.quiet);
        r.run(c.reading, 0.95, 2, 1e-9);

        if (c.settledBefore)
            r.r.noteCorrected(1.0, true);

        r.run(c.reading, 0.95, 3);
        r.r.noteCorrected(static_cast<double>(c.quiet + 5), false);
        r.run(c.reading, 0.95, 20);
        EXPECT_EQ(r.r.candidate(73.0), c.expected) << c.what;
    }
}

TEST(SureReadingTest, ANoteReadSurelyOnlySinceTheHeldOneStartedCameAfterIt)
{
    struct Case
    {
        const char* what;
        double before; ///< read surely once the held note started, -1 for nothing
        double reading;
        double asked;
        bool after;
    };

    const Case cases[] = {
        {"read only now", -1.0, 45.0, 45.0, true},
        {"read under the held note before: a string ringing on", 45.0, 45.0, 45.0, false},
        {"another note read before it", 50.0, 45.0, 45.0, true},
        {"the run reads another note", -1.0, 45.0, 50.0, false},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.heldThenPicked(57.0);

        if (c.before >= 0.0)
        {
            r.run(c.before, 0.95, 5);
            r.run(-1.0, 0.0, 2);
        }

        r.run(c.reading, 0.95, 10);
        EXPECT_EQ(r.r.readsAfterNote(c.asked), c.after) << c.what;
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
        bool inAttack; ///< the run began in the attack of a pick started unsurely
        bool revises;
        bool startRead = false; ///< the played note is the octave a start took over this reading
        bool quick = false;     ///< the run read very surely for 10 ms only
        double named = -1.0;    ///< the note what rose named since the note started
    };

    const Case cases[] = {
        {"a lower note picked: its fundamental came with the run", 60.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3, true, false,
         true},
        {"a lower string ringing on: it was there before", 60.0, 41.0, 1e-3, 1.2e-3, 2e-3, 4e-3, true, false, false},
        {"the common period of two notes: no fundamental of its own", 67.0, 48.0, 1e-9, 1e-8, 1e-8, 1e-2, true, false,
         false},
        {"a hum without partials of its own", 57.0, 45.0, 1e-9, 1e-3, 1e-3, 1e-3, false, false, false},
        {"its fundamental far under its second partial", 57.0, 45.0, 1e-9, 1e-5, 1e-2, 1e-3, true, false, false},
        {"the note a bright attack hid under its partials, its fundamental weak", 69.0, 50.0, 1e-9, 1e-6, 4e-5, 1e-4,
         true, true, true},
        {"that note without the attack", 69.0, 50.0, 1e-9, 1e-6, 4e-5, 1e-4, true, false, false},
        {"the note a bright attack hid, without partials over the one played", 83.0, 59.0, 1e-9, 1e-5, 1.5e-5, 3e-4,
         false, true, true},
        {"in that attack, the period under the played note's partials", 75.0, 63.0, 1e-9, 1e-6, 3e-4, 3e-4, false, true,
         false},
        {"in that attack, a string ringing on", 69.0, 50.0, 1e-6, 1.2e-6, 4e-5, 1e-4, true, true, false},
        {"a note over the played one, whose fundamental has gone", 45.0, 64.0, 1e-3, 4e-3, 1e-3, 1e-5, true, false,
         true},
        {"the played one still sounds under it", 45.0, 64.0, 1e-3, 4e-3, 1e-3, 1e-5 * 1e3, true, false, false},
        {"a partial the played note left ringing alone, as loud as before", 45.0, 64.0, 3e-3, 4e-3, 1e-12, 1e-9, true,
         false, false},
        {"a note over a damped one on that note's partial, with a second partial", 45.0, 64.0, 6e-6, 6e-6, 1e-4, 1e-9,
         true, false, true},
        {"the reading a start took the octave over, a partial of the note before on it", 89.0, 77.0, 3e-3, 1e-3, 6e-2,
         6e-2, true, true, true, true},
        {"that reading without partials of its own, its fundamental far under its second", 89.0, 77.0, 3e-3, 1e-4, 6e-2,
         6e-2, false, true, false, true},
        // Read very surely for 10 ms only: the fundamental must be heard
        // beside its second partial, and have grown tenfold.
        {"quick: a lower note picked", 60.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3, true, true, true, false, true},
        {"quick: a lower string grown only 5 times", 60.0, 41.0, 2e-4, 1e-3, 2e-3, 4e-3, true, true, false, false,
         true},
        {"quick: a lower note without partials of its own", 60.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3, false, false, false,
         false, true},
        {"quick: in the attack, a lower note whose partials the played one hides", 60.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3,
         false, true, true, false, true},
        {"quick: its fundamental far under its second partial", 69.0, 50.0, 1e-9, 1e-6, 4e-5, 1e-4, true, true, false,
         false, true},
        {"quick: a note over the played one, grown, with a second partial", 45.0, 64.0, 1e-4, 4e-3, 1e-3, 1e-5, true,
         true, true, false, true},
        {"quick: over it, grown only twice", 45.0, 64.0, 2e-3, 4e-3, 1e-3, 1e-5, true, true, false, false, true},
        {"quick: over it, without a second partial", 45.0, 64.0, 1e-4, 4e-3, 1e-8, 1e-5, true, true, false, false,
         true},
        {"quick: over it, the played note's fundamental not yet gone", 45.0, 64.0, 1e-4, 4e-3, 1e-3, 4e-5, true, true,
         false, false, true},
        {"quick: what rose named the reading's octave", 67.0, 43.0, 1e-7, 1e-3, 2e-3, 4e-3, true, true, true, false,
         true, 55.0},
        {"quick: what rose named a note off the reading's harmonics", 62.0, 43.0, 1e-7, 1e-3, 2e-3, 4e-3, true, true,
         true, false, true, 70.0},
        {"quick: what rose named the played note", 67.0, 43.0, 1e-7, 1e-3, 2e-3, 4e-3, true, true, false, false, true,
         67.0},
        {"quick: what rose named the reading's third harmonic, their common period", 53.0, 41.0, 1e-7, 1e-3, 2e-3, 4e-3,
         true, true, false, false, true, 60.0},
    };

    for (const auto& c : cases)
    {
        Reading r;
        r.run(c.played, 0.99, 100);
        r.r.pickHeard();
        r.run(-1.0, 0.0, 2);
        r.r.notePicked(static_cast<int>(c.played), 1.0, c.inAttack, false);
        r.run(c.reading, c.quick ? 0.995 : 0.95, c.quick ? 5 : 20, c.before);
        r.r.riseNamed(c.named);
        EXPECT_EQ(r.r.revises(c.played, c.now, c.twice, c.playedNow, c.ownPartials, c.startRead), c.revises) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

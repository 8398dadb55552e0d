#include "product/violin/picks/SingleNoteRun.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

/** Starts run on a note picked a whole tone over one read surely on itself
    at note, the picked note's period holding the frame. */
void startAsRunsNextNote(SingleNoteRun& run, double note)
{
    for (int i = 0; i < SingleNoteRun::sureReadings; ++i)
        run.watch(note, 0.9, note);

    run.startAfter(2.0, 0.1);
    run.watchPeriod(0.2);
}

TEST(SingleNoteRun, StartsARunsNextNoteOnFewerEstimatesOnlyWhileTheHeldNoteSoundsAloneAndStops)
{
    using End = SingleNoteRun::End;
    struct Case
    {
        const char* what;
        int sure;        ///< sure readings of the held note on itself
        double step;     ///< semitones from the held note to the run
        double c;        ///< the run's newest estimate's confidence
        double heldFor;  ///< seconds since the held note started
        double heldDiff; ///< the frame's difference at its period
        End held;        ///< how the held note ends
        int needed;
        bool comingIn = false; ///< the estimate read as a note coming in
    };

    const int fewer = SingleNoteRun::estimates;
    const Case cases[] = {
        {"alone, young, stopping, a step away", 4, 2.0, 0.6, 0.1, 0.5, End::Ringing, fewer},
        {"read surely three times only (a strum's note)", 3, 2.0, 0.8, 0.1, 0.5, End::Ringing, 4},
        {"held for longer than a run's note", 6, 2.0, 0.8, 0.15, 0.5, End::Ringing, 4},
        {"its period still holds the frame", 6, 2.0, 0.8, 0.1, 0.3, End::Ringing, 4},
        {"further off than a run's step", 6, 5.0, 0.8, 0.1, 0.5, End::Ringing, 4},
        {"closer than a run's step", 6, 0.5, 0.8, 0.1, 0.5, End::Ringing, 4},
        {"read less surely", 6, 2.0, 0.59, 0.1, 0.5, End::Ringing, 4},
        {"read less surely, a note coming in", 6, 2.0, 0.5, 0.1, 0.5, End::Ringing, fewer, true},
        {"a note coming in, read less surely than a run's estimates", 6, 2.0, 0.49, 0.1, 0.5, End::Ringing, 4, true},
        {"a note coming in, its period still holds the frame", 6, 2.0, 0.55, 0.1, 0.3, End::Ringing, 4, true},
        // A damped note rings under nothing.
        {"damped, held longer, a fifth away, read less surely", 6, 7.0, 0.5, 0.2, 0.5, End::Damped, fewer},
        {"damped, a major sixth away", 6, 9.0, 0.8, 0.1, 0.5, End::Damped, fewer},
        {"damped, an octave away (the octave checks decide)", 6, 12.0, 0.8, 0.1, 0.5, End::Damped, 4},
        {"damped, held for longer than a muted note", 6, 2.0, 0.8, 0.3, 0.5, End::Damped, 4},
        {"damped, read less surely than a run's estimates", 6, 2.0, 0.49, 0.1, 0.5, End::Damped, 4},
        {"damped, its period still holds the frame", 6, 2.0, 0.8, 0.1, 0.3, End::Damped, 4},
        {"damped, read surely three times only", 3, 2.0, 0.8, 0.1, 0.5, End::Damped, 4},
        {"released as damped, however long it was held", 6, 5.0, 0.5, 0.4, 0.5, End::Released, fewer},
    };

    for (const auto& c : cases)
    {
        SingleNoteRun run;
        run.start();

        for (int i = 0; i < c.sure; ++i)
            run.watch(57.1, 0.9, 57.0);

        EXPECT_EQ(run.needed(c.step, c.c, c.heldFor, c.heldDiff, c.held, 4, c.comingIn), c.needed) << c.what;
    }
}

TEST(SingleNoteRun, TellsADampedNoteByItsLevelFallingFast)
{
    using End = SingleNoteRun::End;
    EXPECT_EQ(SingleNoteRun::endOf(false, 0.95), End::Ringing);
    EXPECT_EQ(SingleNoteRun::endOf(false, 0.8), End::Ringing);
    EXPECT_EQ(SingleNoteRun::endOf(false, 0.75), End::Damped);
    EXPECT_EQ(SingleNoteRun::endOf(true, 1.2), End::Released);
}

TEST(SingleNoteRun, CountsOnlySureReadingsOfTheHeldNoteSinceItStarted)
{
    SingleNoteRun run;

    for (int i = 0; i < 8; ++i)
        run.watch(57.0, 0.95, 57.0);

    run.start();
    const struct
    {
        double p, c;
    } readings[] = {{57.0, 0.95}, {57.4, 0.9}, {57.6, 0.95}, {59.0, 0.95}, {57.0, 0.85}, {56.7, 0.86}};

    for (const auto& r : readings)
        run.watch(r.p, r.c, 57.0);

    // three sure readings on the note since it started: one short
    EXPECT_EQ(run.needed(2.0, 0.8, 0.1, 0.5, SingleNoteRun::End::Ringing, 4), 4);
    EXPECT_FALSE(run.readAlone());
    run.watch(57.0, 0.86, 57.0);
    EXPECT_EQ(run.needed(2.0, 0.8, 0.1, 0.5, SingleNoteRun::End::Ringing, 4), SingleNoteRun::estimates);
    EXPECT_TRUE(run.readAlone());
}

TEST(SingleNoteRun, CountsSureReadingsOnTheHeldNotesPitchWhereItWasFollowedFromASemitoneOff)
{
    // A note started at 66 as its attack read flat, its pitch followed onto
    // the 67 sounding.
    const struct
    {
        const char* what;
        double p, tracked;
        bool alone;
    } cases[] = {
        {"read on the pitch followed to", 67.0, 67.0, true},
        {"read on the note started", 66.1, 67.0, true},
        {"read a semitone off, the pitch not followed there", 67.0, 66.0, false},
        {"read between the two", 66.55, 66.0, false},
    };

    for (const auto& c : cases)
    {
        SingleNoteRun run;
        run.start();

        for (int i = 0; i < SingleNoteRun::sureReadings; ++i)
            run.watch(c.p, 0.9, 66.0, c.tracked);

        EXPECT_EQ(run.readAlone(), c.alone) << c.what;
    }
}

TEST(SingleNoteRun, StartsOnTheFirstEstimateOnlyAStepOffTheTrackedPitchReadSurelyOrNamedByWhatRose)
{
    const struct
    {
        double p, c, tracked;
        bool named, starts;
        bool comingIn = false;
    } cases[] = {
        {59.0, 0.8, 57.0, false, true},
        {59.0, 0.77, 57.1, false, true},
        {59.0, 0.76, 57.0, false, false},
        {59.0, 0.6, 57.0, true, true},
        // read less surely, but as a note coming in
        {59.0, 0.5, 57.0, false, true, true},
        {59.0, 0.49, 57.0, false, false, true},
        // the held note read flat, the tracked pitch following it down
        {56.1, 0.9, 56.5, false, false},
        {56.1, 0.9, 56.5, true, false},
        {56.1, 0.6, 56.5, false, false, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SingleNoteRun::startsOnFirst(c.p, c.c, c.tracked, c.named, c.comingIn), c.starts)
            << c.p << " at " << c.c << " tracked " << c.tracked << (c.comingIn ? ", coming in" : "");
}

TEST(SingleNoteRun, ReadsAnEstimateBetweenNotesWhereWhatRoseNamesAnotherNoteBesideIt)
{
    // The held note is G3 (55); the estimate reads F#3 (54.4).
    const struct
    {
        const char* what;
        double risen, risePeriod;
        bool elsewhere;
    } cases[] = {
        {"what rose names nothing", -1.0, -1.0, false},
        {"it names the estimate's note", 54.0, 54.1, false},
        {"it names the held note (its own pick's rise)", 55.0, 55.0, false},
        {"it names F3 beside it", 53.0, -1.0, true},
        {"its period names F3 beside it", -1.0, 53.1, true},
        {"it names a note between two semitones", 52.5, -1.0, false},
        {"it names a note far off (another string)", 58.0, 58.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SingleNoteRun::namedElsewhere(54.4, 55.0, c.risen, c.risePeriod), c.elsewhere) << c.what;
}

TEST(SingleNoteRun, TakesARunAfterAPickOnlyWhenReadInTune)
{
    using End = SingleNoteRun::End;
    const struct
    {
        double p;
        double before; ///< the run's estimate before it, below 0 for none
        End held;
        bool inTune;
    } cases[] = {
        {59.0, -1.0, End::Ringing, true},
        {59.15, -1.0, End::Ringing, true},
        {58.85, -1.0, End::Ringing, true},
        {59.3, -1.0, End::Ringing, false},
        {58.7, -1.0, End::Ringing, false},
        {59.5, -1.0, End::Ringing, false},
        // After a damped note, a sharp attack settling down towards its note.
        {59.3, 59.4, End::Ringing, false},
        {59.3, 59.4, End::Damped, true},
        {59.45, 59.48, End::Released, true},
        {59.3, 59.3, End::Damped, true},
        {59.4, 59.3, End::Damped, false},
        {59.3, -1.0, End::Damped, false},
        {58.7, 58.6, End::Damped, false},
        {58.6, 58.7, End::Damped, false},
        {59.3, 60.1, End::Damped, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SingleNoteRun::inTuneAfterPick(c.p, c.before, c.held), c.inTune) << c.p << " after " << c.before;
}

TEST(SingleNoteRun, TakesReadingsLeaningPastTheMidwayAsTheNoteBesideOnlyWhereTheyReadNoOtherNote)
{
    const struct
    {
        const char* what;
        double p, before, ringing, named;
        bool leans;
    } cases[] = {
        {"past the midway up, twice", 57.6, 57.55, -1.0, -1.0, true},
        {"past the midway down, twice", 56.35, 56.45, -1.0, -1.0, true},
        {"the estimate before short of the midway", 57.6, 57.45, -1.0, -1.0, false},
        {"short of the midway", 57.45, 57.55, -1.0, -1.0, false},
        {"a run's step off: read as that note anyway", 57.75, 57.7, -1.0, -1.0, false},
        {"away from the note that rang before", 57.6, 57.6, 55.0, -1.0, true},
        {"towards the note that rang before (the two read together)", 57.6, 57.6, 59.0, -1.0, false},
        {"the held note picked again on itself", 56.4, 56.4, 57.0, -1.0, false},
        {"what rose names the note beside", 57.6, 57.6, -1.0, 58.0, true},
        {"what rose names a partial of it", 57.6, 57.6, -1.0, 77.0, true},
        {"what rose names the note it is a partial of", 57.6, 57.6, -1.0, 46.0, true},
        {"what rose names another note (a wider step passed through)", 57.6, 57.6, -1.0, 60.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SingleNoteRun::leansToNeighbour(c.p, c.before, 57.0, c.ringing, c.named), c.leans) << c.what;
}

TEST(SingleNoteRun, ReadsTheNoteBesideOnlyAfterARunsNoteThatSoundedAlone)
{
    const struct
    {
        const char* what;
        int sure;
        double heldFor;
        bool reads;
        bool next = false;      ///< picked as the next note of a run, its period held
        bool afterPick = false; ///< the readings follow a pick
    } cases[] = {
        {"a run's note read alone", 4, 0.1, true},
        {"read surely three times only", 3, 0.1, false},
        {"held for longer than a run's note", 4, 0.15, false},
        {"a run's next note, its period held", 0, 0.1, true, true},
        // A pick's attack reads between notes as it settles.
        {"a run's next note, its period held, after a pick", 0, 0.1, false, true, true},
        {"a run's note read alone, after a pick", 4, 0.1, true, false, true},
    };

    for (const auto& c : cases)
    {
        SingleNoteRun run;
        run.start();

        if (c.next)
            startAsRunsNextNote(run, 55.0);

        for (int i = 0; i < c.sure; ++i)
            run.watch(57.0, 0.9, 57.0);

        // The first leaning estimate has none before it past the midway.
        EXPECT_FALSE(run.readsNeighbour(57.6, 57.0, c.heldFor, -1.0, -1.0, c.afterPick)) << c.what;
        EXPECT_EQ(run.readsNeighbour(57.6, 57.0, c.heldFor, -1.0, -1.0, c.afterPick), c.reads) << c.what;
    }
}

TEST(SingleNoteRun, TakesARunsNextNoteAsSoundingAloneOnceItsPeriodHeldTheFrame)
{
    // A distorted run's notes are seldom read surely: the note picked a
    // run's step after a run's note that sounded alone sounds alone too once
    // its own period has held the frame. A strum's string, ringing with the
    // others, seldom holds it.
    const struct
    {
        const char* what;
        int sureBefore;    ///< sure readings of the note before on itself
        double beforeFor;  ///< seconds the note before was held
        double step;       ///< semitones from it to the note picked
        double difference; ///< the least frame's difference at the picked note's period
        bool alone;
        bool chained = false; ///< the note before was such a run's next note itself
    } cases[] = {
        {"a whole tone up, its period held", 4, 0.1, 2.0, 0.25, true},
        {"a semitone down, its period held", 4, 0.1, -1.0, 0.3, true},
        {"its period never held the frame", 4, 0.1, 2.0, 0.35, false},
        {"after a note read surely three times only", 3, 0.1, 2.0, 0.25, false},
        {"after a note held longer than a run's note", 4, 0.15, 2.0, 0.25, false},
        {"further off than a run's step", 4, 0.1, 5.0, 0.25, false},
        {"closer than a run's step", 4, 0.1, 0.5, 0.25, false},
        {"after a run's next note that sounded alone", 0, 0.1, 2.0, 0.25, true, true},
    };

    for (const auto& c : cases)
    {
        SingleNoteRun run;
        run.start();

        if (c.chained)
            startAsRunsNextNote(run, 53.0);

        for (int i = 0; i < c.sureBefore; ++i)
            run.watch(55.0, 0.9, 55.0);

        run.startAfter(c.step, c.beforeFor);
        EXPECT_FALSE(run.readAlone()) << c.what;

        for (const double d : {0.9, c.difference, 0.6})
            if (run.watchesPeriod())
                run.watchPeriod(d);

        EXPECT_EQ(run.readAlone(), c.alone) << c.what;
        EXPECT_EQ(run.needed(2.0, 0.6, 0.05, 0.5, SingleNoteRun::End::Ringing, 4),
                  c.alone ? SingleNoteRun::estimates : 4)
            << c.what;
    }

    // A note started otherwise (legato, or the same note picked again) is
    // no run's next.
    SingleNoteRun run;

    for (int i = 0; i < SingleNoteRun::sureReadings; ++i)
        run.watch(55.0, 0.9, 55.0);

    run.start();
    EXPECT_FALSE(run.watchesPeriod());
    EXPECT_FALSE(run.readAlone());
}

} // namespace
} // namespace quarnorvel

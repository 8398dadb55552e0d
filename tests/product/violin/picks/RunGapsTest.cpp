#include "product/violin/picks/RunGaps.h"
#include "tests/product/violin/ModelPlayerFixture.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

using namespace playertest;

TEST(RunGaps, PassesOverWhatDoesNotReadTheNamedRunsNote)
{
    // A run on 73 of three estimates so far (on 52, of one or three, picked
    // over nothing), its estimates at least 0.5.
    struct Case
    {
        const char* what;
        double p, c;
        int count;
        bool named;
        bool alone; ///< picked over nothing
        bool passes;
    };

    const Case cases[] = {
        {"the run's note, less confident", 73.1, 0.45, 3, true, false, true},
        {"the run's note, confident enough: it counts", 73.1, 0.55, 3, true, false, false},
        {"the third multiple of its period", 53.98, 0.6, 3, true, false, true},
        {"the fifth multiple", 45.14, 0.53, 3, true, false, true},
        {"two octaves below", 49.0, 0.7, 3, true, false, true},
        {"an octave below: a note of its own there", 61.0, 0.6, 3, true, false, false},
        {"between multiples", 66.0, 0.6, 3, true, false, false},
        {"above the run", 92.02, 0.6, 3, true, false, false},
        {"what rose names another note", 45.14, 0.53, 3, false, false, false},
        {"less confident, not named", 73.1, 0.45, 3, false, false, false},
        {"no run under way", 45.14, 0.53, 0, true, false, false},
        // E3 after a rest, distorted: 0.50, 0.497, 0.65 on the note.
        {"less confident, not named, picked over nothing", 52.0, 0.497, 1, false, true, true},
        {"picked over nothing, no run under way", 52.0, 0.497, 0, false, true, false},
        {"picked over nothing, the third multiple, not named", 32.98, 0.6, 3, false, true, false},
        {"picked over nothing, confident enough: it counts", 52.0, 0.52, 1, false, true, false},
    };

    for (const auto& c : cases)
    {
        RunGaps gaps;
        EXPECT_EQ(gaps.passes(c.p, c.c, c.alone ? 52.0 : 73.0, c.count, 0.5, c.named, c.alone), c.passes) << c.what;
    }
}

TEST(RunGaps, PassesOverAFewInAll)
{
    RunGaps gaps;
    EXPECT_TRUE(gaps.passes(45.14, 0.53, 73.0, 3, 0.5, true, false));
    EXPECT_TRUE(gaps.passes(45.2, 0.5, 73.0, 3, 0.5, true, false));
    EXPECT_TRUE(gaps.passes(73.0, 0.4, 73.0, 3, 0.5, true, false));

    // Three in all: the next one is the run's own business again.
    EXPECT_FALSE(gaps.passes(45.14, 0.53, 73.0, 3, 0.5, true, false));

    gaps.reset();
    EXPECT_TRUE(gaps.passes(45.14, 0.53, 73.0, 3, 0.5, true, false));
}

TEST(RunGaps, ARunOnWhatRoseTakesInTheRunBeforeItOnAMultipleOfItsPeriod)
{
    // A run starting on 72 after one of two estimates.
    struct Case
    {
        const char* what;
        double before;
        bool named;
        int taken;
    };

    const Case cases[] = {
        {"an octave below", 60.0, true, 2},
        {"the third multiple", 53.0, true, 2},
        {"the fifth multiple", 44.14, true, 2},
        {"between multiples", 55.0, true, 0},
        {"above", 84.0, true, 0},
        {"what rose names another note", 60.0, false, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RunGaps::takenFromBelow(72.0, c.before, 2, c.named), c.taken) << c.what;

    EXPECT_EQ(RunGaps::takenFromBelow(72.0, 60.0, 0, true), 0) << "no run before";
}

/** B4 rings and C5 is picked over it; the player runs up to where the
    partials that came in read C5 while its pick still waits. Then a run of
    two less confident estimates on C5 begins (after one reading of nothing,
    so that it begins afresh). */
class RunOnWhatRoseTest : public ModelPlayerTest
{
protected:
    void SetUp() override
    {
        ModelPlayerTest::SetUp();
        useBank(sineBank(28, 100, 3));
    }

    void startRun()
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(0.9 * fs), 0.0);
        std::uint32_t noise = 7;
        addPicked(input, test::pluckedTone(fs, 0.9, keyHz(71), 0.3, 1.5, 0.0), 0.05, noise);
        addPicked(input, test::pluckedTone(fs, 0.4, keyHz(72), 0.3, 1.5, 0.0), 0.5, noise);
        const auto& partials = player.getNewPartials();
        double left = 0.0, right = 0.0;
        bool read = false;

        for (std::size_t i = 0; i < input.size() && !read; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            read = player.isNotePending() && partials.getNote() >= 0.0 && std::lround(partials.getNote()) == 72;
        }

        ASSERT_TRUE(read);
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 71);
        player.trackNote(77.0, 0.2, true);
        player.trackNote(72.02, 0.58, true);
        player.trackNote(72.0, 0.56, true);
    }
};

TEST_F(RunOnWhatRoseTest, GoesOnPastAReadingOfTheStrumsSharedPeriod)
{
    // One estimate between the run's that reads C5 less confidently still,
    // or the period it shares with strings below: the run goes on past it
    // and starts the note at its fourth estimate. An octave below or
    // elsewhere, that estimate starts the run over.
    struct Case
    {
        const char* what;
        double p, c; ///< the estimate between
        bool starts;
    };

    const Case cases[] = {
        {"less confident still", 72.02, 0.45, true},
        {"the fifth multiple of its period", 44.16, 0.6, true},
        {"the third multiple", 53.0, 0.62, true},
        {"an octave below", 60.0, 0.6, false},
        {"elsewhere", 67.0, 0.6, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        startRun();
        player.trackNote(c.p, c.c, true);
        player.trackNote(71.98, 0.57, true);
        EXPECT_TRUE(player.isNotePending());
        player.trackNote(72.01, 0.56, true);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.starts ? 72 : 71);
    }
}

TEST_F(RunOnWhatRoseTest, TakesInTheRunBeforeItOnAMultipleOfItsPeriod)
{
    // The run's first two estimates read C4 or the third multiple of C5's
    // period, where C5's own readings lie: the two on C5 after them
    // complete the run. Read elsewhere first, the run on C5 begins there.
    struct Case
    {
        const char* what;
        double before;
        bool starts;
    };

    const Case cases[] = {
        {"an octave below", 60.0, true},
        {"the third multiple", 53.0, true},
        {"elsewhere", 67.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        startRun();
        player.trackNote(77.0, 0.2, true);
        player.trackNote(c.before, 0.58, true);
        player.trackNote(c.before + 0.02, 0.56, true);
        player.trackNote(71.98, 0.57, true);
        EXPECT_TRUE(player.isNotePending());
        player.trackNote(72.01, 0.56, true);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.starts ? 72 : 71);
    }
}

} // namespace
} // namespace quarnorvel

#include "product/violin/releases/ReleaseRise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;
constexpr int ringSize = 4096;

double hz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

/** A ring ending now: A3 falling since the start, and a softer note from
    `newFor` seconds before the end (none for 0). */
std::vector<float> ring(double newNote, double newFor)
{
    std::vector<float> r(ringSize, 0.0f);
    const double pi = 3.14159265358979323846;

    for (int i = 0; i < ringSize; ++i)
    {
        const double t = i / rate;
        const double sinceNew = t - (ringSize / rate - newFor);
        double x = 0.0;

        for (int h = 1; h <= 8; ++h)
        {
            x += 0.3 * std::exp(-t / 0.03) / h * std::sin(2.0 * pi * h * hz(57.0) * t);

            if (newFor > 0.0 && sinceNew > 0.0)
                x += 0.05 * std::min(1.0, sinceNew / 0.002) / h * std::sin(2.0 * pi * h * hz(newNote) * sinceNew);
        }

        r[static_cast<std::size_t>(i)] = static_cast<float>(x);
    }

    return r;
}

TEST(ReleaseRiseTest, ReadsTheNoteThatRoseUnderAFallingOne)
{
    struct Case
    {
        const char* what;
        double newNote;
        double newFor; ///< seconds, 0 for none
        double reads;  ///< -1 for none
    };

    const Case cases[] = {
        {"C4 under A3", 60.0, 0.02, 60.0},
        {"D4 under A3", 62.0, 0.02, 62.0},
        {"A3 falling alone", 0.0, 0.0, -1.0},
    };

    for (const auto& c : cases)
    {
        ReleaseRise rise;
        rise.prepare(rate, 16, 343);
        const auto r = ring(c.newNote, c.newFor);
        rise.read(r.data(), ringSize - 1, 0, true);

        if (c.reads < 0.0)
            EXPECT_LT(rise.getNote(), 0.0) << c.what;
        else
            EXPECT_NEAR(rise.getNote(), c.reads, 0.3) << c.what;
    }
}

TEST(ReleaseRiseTest, TakesTheNoteThatRoseOnlyWhereTheEstimateReadsAMix)
{
    // C4 rose under A3 (played): an estimate between the two is read as C4;
    // one on A3, one past C4 or C4 as an octave of the note played is not.
    // Read alike twice, C4 is the note whatever the estimate.
    struct Case
    {
        const char* what;
        double estimate;
        double played;
        int readings;
        double over;      ///< noteOver, -1 for none
        double confirmed; ///< confirmedNote, -1 for none
    };

    const Case cases[] = {
        {"between the two", 59.05, 57.0, 1, 60.0, -1.0},
        {"on the note played", 57.2, 57.0, 1, -1.0, -1.0},
        {"far under the new note", 58.0, 56.0, 1, -1.0, -1.0},
        {"above the new note", 60.4, 57.0, 1, -1.0, -1.0},
        {"an octave of the note played", 59.05, 48.0, 2, -1.0, -1.0},
        {"read twice", 56.7, 57.0, 2, -1.0, 60.0},
    };

    const auto r = ring(60.0, 0.02);

    for (const auto& c : cases)
    {
        ReleaseRise rise;
        rise.prepare(rate, 16, 343);

        for (int k = 0; k < c.readings; ++k)
            rise.read(r.data(), ringSize - 1, 0, true);

        const double over = rise.noteOver(c.estimate, c.played);
        const double confirmed = rise.confirmedNote(c.played);

        if (c.over < 0.0)
            EXPECT_LT(over, 0.0) << c.what;
        else
            EXPECT_NEAR(over, c.over, 0.3) << c.what;

        if (c.confirmed < 0.0)
            EXPECT_LT(confirmed, 0.0) << c.what;
        else
            EXPECT_NEAR(confirmed, c.confirmed, 0.3) << c.what;
    }
}

TEST(ReleaseRiseTest, ReadsAtEveryEstimateAndConfirmsOnlyAcrossAnalyses)
{
    // C4 rose under A3 (played), read at every estimate, every other one at
    // an analysis. A reading that takes no note leaves the one before it
    // standing for that estimate; only two analyses in a row that read C4
    // confirm it.
    struct Reading
    {
        bool rose; ///< C4 in the frames, else A3 falling alone
        bool onAnalysis;
    };

    struct Case
    {
        const char* what;
        std::vector<Reading> readings;
        double note;      ///< getNote, -1 for none
        double confirmed; ///< confirmedNote, -1 for none
    };

    const Case cases[] = {
        {"C4, then nothing", {{true, true}, {false, false}}, 60.0, -1.0},
        {"C4, then nothing twice", {{true, true}, {false, false}, {false, true}}, -1.0, -1.0},
        {"C4 at an analysis and the estimate after it", {{true, true}, {true, false}}, 60.0, -1.0},
        {"C4 at two analyses", {{true, true}, {true, false}, {true, true}}, 60.0, 60.0},
        {"C4 at two analyses, nothing between", {{true, true}, {false, false}, {true, true}}, 60.0, 60.0},
        {"confirmed, then nothing", {{true, true}, {true, false}, {true, true}, {false, false}}, 60.0, 60.0},
        {"C4 between two analyses only", {{false, true}, {true, false}, {false, true}}, 60.0, -1.0},
    };

    const auto risen = ring(60.0, 0.02);
    const auto alone = ring(0.0, 0.0);

    for (const auto& c : cases)
    {
        ReleaseRise rise;
        rise.prepare(rate, 16, 343);

        for (const auto& r : c.readings)
            rise.read((r.rose ? risen : alone).data(), ringSize - 1, 0, r.onAnalysis);

        if (c.note < 0.0)
            EXPECT_LT(rise.getNote(), 0.0) << c.what;
        else
            EXPECT_NEAR(rise.getNote(), c.note, 0.3) << c.what;

        const double confirmed = rise.confirmedNote(57.0);

        if (c.confirmed < 0.0)
            EXPECT_LT(confirmed, 0.0) << c.what;
        else
            EXPECT_NEAR(confirmed, c.confirmed, 0.3) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

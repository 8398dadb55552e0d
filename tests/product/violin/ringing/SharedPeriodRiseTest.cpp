/*
 * Checks when a note named by what rose is taken over a sure estimate that reads a period shared
 * with the note played. read collects a run, one call per analysis, and take weighs it against the
 * estimate, giving the note or a negative value. The second test keeps one object throughout,
 * since the run lives in it between calls.
 */
#include "product/violin/ringing/SharedPeriodRise.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

/** What rose names `named` over `analyses` analyses (share 0.6, lead 0.8,
    rise 0.35), then the estimate reads heard at confidence; the note taken. */
double taken(double named, int analyses, double heard, double confidence, double played, double ring)
{
    SharedPeriodRise rise;

    for (int i = 0; i < analyses; ++i)
        rise.read(named, 0.6, 0.8, 0.35, false);

    return rise.take(heard, confidence, played, ring);
}

TEST(SharedPeriodRise, TakesWhatRoseWhereTheSureEstimateIsTheTwoNotesPeriod)
{
    struct Case
    {
        const char* what;
        double named;
        int analyses;
        double heard, confidence, played, ring;
        double note;
    };

    // 67 is 19 semitones over 48, a twelfth, so both repeat at the period of 48, which 47.95
    // reads. 61 over 54 is a fifth, whose shared period lies an octave under 54, at 42, hence the
    // 42.1. Three analyses are enough and two are not.
    const Case cases[] = {
        {"a twelfth over a ringing C3, read on C3", 67.0, 4, 47.95, 0.95, 48.0, 0.3, 67.0},
        {"E3 struck under the E4 played over it, read on E3", 52.0, 3, 52.01, 0.93, 64.0, 0.0, 52.0},
        {"a fifth over a ringing F#3, read an octave under that", 61.0, 4, 42.1, 0.93, 54.0, 0.2, 61.0},
        {"two octaves over the note played", 72.0, 3, 48.0, 0.97, 48.0, 0.1, 72.0},
        {"the note played named again", 48.1, 5, 48.0, 0.99, 48.0, 0.0, -1.0},
        {"its own partials changed too: the note played struck again", 60.0, 4, 48.0, 0.97, 48.0, 0.9, -1.0},
        {"too short a run", 67.0, 2, 48.0, 0.97, 48.0, 0.1, -1.0},
        {"the estimate less sure, a third string sounding", 67.0, 4, 48.0, 0.87, 48.0, 0.1, -1.0},
        {"a fourth over the note played shares no period with it", 53.0, 4, 48.0, 0.97, 48.0, 0.1, -1.0},
        {"the estimate reads neither note's period", 67.0, 4, 50.0, 0.97, 48.0, 0.1, -1.0},
        {"nothing played", 67.0, 4, 48.0, 0.97, -1.0, 0.1, -1.0},
    };

    for (const auto& k : cases)
        EXPECT_NEAR(taken(k.named, k.analyses, k.heard, k.confidence, k.played, k.ring), k.note, 1e-9) << k.what;
}

TEST(SharedPeriodRise, CountsOneRunOfCloseClearReadingsAndTakesItOnce)
{
    SharedPeriodRise rise;
    rise.read(67.0, 0.6, 0.8, 0.35, false);
    rise.read(66.8, 0.6, 0.8, 0.35, false);
    // A reading less clear than the floors starts the run over.
    rise.read(67.0, 0.6, 0.5, 0.35, false);
    rise.read(67.0, 0.6, 0.8, 0.35, false);
    rise.read(67.1, 0.6, 0.8, 0.35, false);
    // Only the two readings since the unclear one count; the two before it are lost.
    EXPECT_LT(rise.take(48.0, 0.95, 48.0, 0.1), 0.0);

    // The refused take left the run standing, so this third reading completes it.
    rise.read(67.0, 0.6, 0.8, 0.35, false);
    EXPECT_DOUBLE_EQ(rise.take(48.0, 0.95, 48.0, 0.1), 67.0);
    // The successful take used up the run, so the same question now gets no note.
    EXPECT_LT(rise.take(48.0, 0.95, 48.0, 0.1), 0.0);

    // Another note named starts a run of its own.
    for (int i = 0; i < SharedPeriodRise::runAnalyses; ++i)
        rise.read(72.0, 0.6, 0.8, 0.35, false);

    EXPECT_DOUBLE_EQ(rise.take(48.0, 0.95, 48.0, 0.1), 72.0);
}

} // namespace
} // namespace quarnorvel

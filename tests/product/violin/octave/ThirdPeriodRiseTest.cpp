#include "product/violin/octave/ThirdPeriodRise.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(ThirdPeriodRiseTest, ConfirmsOnlyWhenThePeriodOfWhatRoseReadsTheEstimatesNoteSurely)
{
    struct Case
    {
        const char* what;
        double p, c, riseNote, riseConfidence;
        bool confirms;
    };

    const Case cases[] = {
        {"flat high note, what rose on it", 85.64, 0.89, 86.07, 0.90, true},
        {"estimate a little sharp, both less sure", 86.3, 0.65, 86.02, 0.82, true},
        {"what rose reads no period", 85.7, 0.89, -1.0, 0.0, false},
        {"what rose reads the start's note", 85.7, 0.89, 67.0, 0.95, false},
        {"what rose a semitone off", 85.7, 0.89, 85.0, 0.95, false},
        {"what rose between two notes", 85.6, 0.89, 85.55, 0.95, false},
        {"estimate too far off the note", 85.5, 0.89, 86.0, 0.95, false},
        {"estimate unsure", 85.8, 0.55, 86.0, 0.95, false},
        {"what rose unsure", 85.8, 0.89, 86.0, 0.75, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(ThirdPeriodRise::confirms(k.p, k.c, k.riseNote, k.riseConfidence), k.confirms) << k.what;
}

TEST(ThirdPeriodRiseTest, NamesTheNoteAboveOnlyWhenWhatRoseLiesOnItsPartialsAlone)
{
    // E4 over a start on A2: what rose is read as a harmonic sum.
    struct Case
    {
        const char* what;
        double p, note, share, lead;
        bool readAbove, named;
    };

    const Case cases[] = {
        {"what rose all on E4", 63.82, 64.0, 1.0, 1.0, true, true},
        {"estimate a little flat of it", 63.6, 64.0, 0.95, 0.8, true, true},
        {"nothing named", 63.82, -1.0, 0.0, 0.0, true, false},
        {"named on A2, the start", 63.82, 45.0, 1.0, 1.0, true, false},
        {"named a semitone off", 63.82, 65.0, 1.0, 1.0, true, false},
        {"what rose partly elsewhere", 63.82, 64.0, 0.6, 1.0, true, false},
        {"the sum not leading the frame", 63.82, 64.0, 1.0, 0.5, true, false},
        // A sure F3 started far under a ringing F5: its own third partial
        // (C5, a quarter tone sharp on a guitar tuned so) rose alone.
        {"the note above not read before", 72.30, 72.5, 0.99, 0.97, false, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(ThirdPeriodRise::namedByPartials(k.p, k.note, k.share, k.lead, k.readAbove), k.named) << k.what;
}

TEST(ThirdPeriodRiseTest, NamesTheNoteAboveAStartTheEstimatesStillReadOnlyFromWhatRoseOnItAlone)
{
    // A start on A2 while E4 was picked: the estimates still read A2, what
    // rose is read as a harmonic sum.
    struct Case
    {
        const char* what;
        double p, note, share, lead;
        bool readAbove, named;
    };

    const Case cases[] = {
        {"estimates on A2, what rose all on E4", 44.80, 64.0, 1.0, 1.0, true, true},
        {"E4 not read since the pick", 44.80, 64.0, 1.0, 1.0, false, false},
        {"the estimate off the start", 46.0, 64.0, 1.0, 1.0, true, false},
        {"what rose on A2 itself", 44.80, 45.25, 1.0, 1.0, true, false},
        {"what rose partly elsewhere", 44.80, 64.0, 0.6, 1.0, true, false},
        {"named a semitone off E4", 44.80, 65.0, 1.0, 1.0, true, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(ThirdPeriodRise::namesAboveStart(k.p, 45.0, k.note, k.share, k.lead, k.readAbove), k.named) << k.what;
}

} // namespace
} // namespace quarnorvel

/*
 * Tests the two static checks by which StartHarmonic keeps a started note when a harmonic of it is
 * named instead. ownPartial weighs the current estimate, the one before, the period of what rose
 * and the note sounding at the pick; onSureReading goes by one sure reading. Both answer true to
 * keep the start, and both give way when a strum's later string rose.
 */
#include "product/violin/octave/StartHarmonic.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(StartHarmonicTest, KeepsAStartReadOnItselfAgainstItsOwnHarmonics)
{
    struct Case
    {
        const char* what;
        double n, played, p, c, risen, periodConfidence, sounding;
        bool strummed;
        bool keeps;
        // Kept rows that take this default read surer than 0.7, so the comparison with the
        // estimate before does not stand in their way. The last row falls to it: 0.802 after
        // 0.805.
        double before = 0.7; ///< confidence of the estimate before
    };

    // There are two ways to keep a start. Either the estimate and the rise's period both lie on
    // the played note with enough confidence, as 0.83 with 0.85, or the estimate alone is very
    // sure, where 0.96 passes without a period and 0.93 does not. The second way is closed when
    // the played note was already sounding. A start 17 semitones under the sounding note (69 under
    // 86) is refused, but 50 under 74 is kept because the note asked about is that 74.
    const Case cases[] = {
        {"a twelfth over D3", 69.0, 50.0, 50.13, 0.83, 49.99, 0.85, 48.0, false, true},
        {"an octave over F#4", 78.0, 66.0, 65.93, 0.75, 66.0, 0.97, 64.0, false, true},
        {"two octaves over", 74.0, 50.0, 50.0, 0.9, 50.0, 0.9, -1.0, false, true},
        {"a fifth over: no harmonic", 57.0, 50.0, 50.0, 0.9, 50.0, 0.9, 48.0, false, false},
        {"the estimate elsewhere", 69.0, 50.0, 52.0, 0.9, 50.0, 0.9, 48.0, false, false},
        {"the estimate unsure (a strum)", 72.0, 53.0, 52.9, 0.6, 53.0, 0.9, 64.0, false, false},
        {"no rise period", 69.0, 50.0, 50.0, 0.9, -1.0, 0.0, 48.0, false, false},
        {"the period elsewhere", 69.0, 50.0, 50.0, 0.9, 69.0, 0.9, 48.0, false, false},
        {"the period unsure", 69.0, 50.0, 50.0, 0.9, 50.0, 0.7, 48.0, false, false},
        {"a strum's later string rose", 72.0, 53.0, 52.9, 0.8, 53.0, 0.83, 64.0, true, false},
        {"start far under the note sounding: a period of the top", 88.0, 69.0, 68.8, 0.72, 69.0, 0.87, 86.0, false,
         false},
        {"far under it, the note that sounded itself", 74.0, 50.0, 50.0, 0.9, 50.0, 0.9, 74.0, false, true},
        {"read very surely while the period names the octave (a bright string)", 78.0, 66.0, 66.03, 0.982, 77.99, 0.82,
         67.0, false, true, 0.892},
        {"so with no rise period", 69.0, 50.0, 50.0, 0.96, -1.0, 0.0, -1.0, false, true},
        {"read very surely on the note sounding at the pick: it may ring under one picked over it", 78.0, 66.0, 66.0,
         0.98, 78.0, 0.9, 66.0, false, false},
        {"surely, but under very sure", 78.0, 66.0, 66.03, 0.93, 77.99, 0.82, 67.0, false, false},
        {"read less surely than the estimate before (the strings of a strum)", 72.0, 53.0, 52.87, 0.802, 53.02, 0.83,
         64.0, false, false, 0.805},
    };

    for (const auto& c : cases)
        EXPECT_EQ(StartHarmonic::ownPartial(c.n, c.played, c.p, c.c, c.before, c.risen, c.periodConfidence, c.sounding,
                                            c.strummed),
                  c.keeps)
            << c.what;
}

TEST(StartHarmonicTest, KeepsANoteJustStartedAndReadSurelyAgainstItsHarmonics)
{
    struct Case
    {
        const char* what;
        double n, played, reading;
        bool strummed;
        bool keeps;
    };

    // Read surely as a new reading (reading), the note just started is the
    // note read, whatever named a harmonic of it.
    const Case cases[] = {
        {"a twelfth over the note read (the leap's G3 taken as D5)", 74.0, 55.0, 55.02, false, true},
        {"an octave over it", 67.0, 55.0, 54.9, false, true},
        {"two octaves over it", 79.0, 55.0, 55.0, false, true},
        {"a stiff string's stretched octave over the reading beside the note played", 68.0, 56.0, 55.15, false, true},
        {"its 5th harmonic", 83.0, 55.0, 55.0, false, true},
        {"its 9th harmonic, a distorted string's partial", 79.0, 41.0, 41.02, false, true},
        {"between its 5th and 6th harmonics", 84.5, 55.0, 55.0, false, false},
        {"its 11th harmonic, beyond the highest", 96.5, 55.0, 55.0, false, false},
        {"a fifth over: no harmonic", 62.0, 55.0, 55.0, false, false},
        {"no fresh sure reading", 74.0, 55.0, -1.0, false, false},
        {"the reading far from the note played", 74.0, 50.0, 55.0, false, false},
        {"a strum's later string rose: its top may lie on a harmonic of the bass", 67.0, 55.0, 55.0, true, false},
        {"below the note played", 43.0, 55.0, 55.0, false, false},
    };

    // Harmonic h lies 12 * log2(h) semitones up: the 5th 27.9, so 83 over 55 matches, and the 9th
    // 38.0, so 79 over 41 does. 84.5 is 29.5 up, between the 5th and the 6th at 31.0. The
    // stretched octave, 68 over 55.15, is 12.85 from the reading but exactly 12 from the played
    // 56.
    for (const auto& c : cases)
        EXPECT_EQ(StartHarmonic::onSureReading(c.n, c.played, c.reading, c.strummed), c.keeps) << c.what;
}

} // namespace
} // namespace quarnorvel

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
        double before = 0.7; ///< confidence of the estimate before
    };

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
        {"read less surely than the estimate before (the strings of a strum)", 72.0, 53.0, 52.87, 0.802, 53.02, 0.83,
         64.0, false, false, 0.805},
    };

    for (const auto& c : cases)
        EXPECT_EQ(StartHarmonic::ownPartial(c.n, c.played, c.p, c.c, c.before, c.risen, c.periodConfidence, c.sounding,
                                            c.strummed),
                  c.keeps)
            << c.what;
}

} // namespace
} // namespace quarnorvel

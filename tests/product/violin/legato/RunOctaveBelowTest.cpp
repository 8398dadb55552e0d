/*
 * Checks the one decision of when an estimate is passed over: it must lie about an octave under
 * the run's note while a sure rise period reads that note itself.
 */
#include "product/violin/legato/RunOctaveBelow.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RunOctaveBelow, PassesOverTheRunNotesOctaveBelowWhileTheRisePeriodReadsIt)
{
    struct Case
    {
        const char* what;
        double p, runNote, periodNote, confidence;
        bool passes;
    };

    // The octave under 55.0 is 43.0, so 43.4 is near enough and 43.6 is not. A period on 43.0
    // backs the estimate rather than the run's note, so nothing is passed over then.
    const Case cases[] = {
        {"an octave below, the period on the run's note", 43.05, 55.0, 55.08, 0.99, true},
        {"a little sharp of it", 43.4, 55.0, 55.08, 0.99, true},
        {"a semitone off the octave", 43.6, 55.0, 55.08, 0.99, false},
        {"on the run's note itself", 55.05, 55.0, 55.08, 0.99, false},
        {"an octave above", 67.0, 55.0, 55.08, 0.99, false},
        {"the period unsure", 43.05, 55.0, 55.08, 0.7, false},
        {"the period on another note", 43.05, 55.0, 52.1, 0.99, false},
        {"the period on the octave below", 43.05, 55.0, 43.0, 0.99, false},
        {"no period reading", 43.05, 55.0, -1.0, 0.0, false},
        {"no run under way", 43.05, -1.0, 55.08, 0.99, false},
        {"no estimate", -1.0, 55.0, 55.08, 0.99, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RunOctaveBelow::passesOver(c.p, c.runNote, c.periodNote, c.confidence), c.passes) << c.what;
}

} // namespace
} // namespace quarnorvel

/*
 * Feeds note and confidence pairs to a ThirdPeriodBefore in order, then asks it whether a given
 * note was read. The answer rests on a history: two sure readings near the note are enough, other
 * notes may come between them, and they stop counting once newer estimates push them out or a
 * reset clears them.
 */
#include "product/violin/ThirdPeriodBefore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarnorvel
{
namespace
{

TEST(ThirdPeriodBeforeTest, ReadsANoteOnlyFromEnoughSureReadingsSinceTheReset)
{
    // Readings of E4 (64.02, the note with a third of A2's period).
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> estimates; ///< note, confidence
        bool above;
    };

    // Confidence 0.66 counts and 0.62 does not; 63.7, which is 0.32 off 64.02, counts and 64.5,
    // 0.48 off, does not. The last case puts sixteen estimates after its two readings.
    const Case cases[] = {
        {"two sure readings of E4 among A2's", {{63.7, 0.66}, {44.7, 0.5}, {63.7, 0.79}, {44.7, 0.9}}, true},
        {"one reading of E4", {{63.7, 0.9}, {44.7, 0.9}, {44.7, 0.9}}, false},
        {"E4 read unsurely", {{63.7, 0.6}, {63.8, 0.62}, {44.7, 0.9}}, false},
        {"readings of E4 off by half a semitone", {{64.5, 0.9}, {64.5, 0.9}, {44.7, 0.9}}, false},
        {"the octave over A2 read instead", {{57.0, 0.9}, {57.0, 0.9}, {44.7, 0.9}}, false},
        {"E4 read before the last sixteen estimates only",
         {{64.0, 0.9},
          {64.0, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9},
          {44.7, 0.9}},
         false},
    };

    for (const auto& k : cases)
    {
        ThirdPeriodBefore before;

        for (const auto& [p, c] : k.estimates)
            before.watch(p, c);

        // Three times the frequency lies 12 * log2(3) = 19.02 semitones up.
        EXPECT_EQ(before.read(45.0 + 19.02), k.above) << k.what;
    }

    ThirdPeriodBefore reset;
    reset.watch(64.0, 0.9);
    reset.watch(64.0, 0.9);
    reset.reset();
    reset.watch(44.7, 0.9);
    EXPECT_FALSE(reset.read(64.02)) << "readings before the reset";
}

} // namespace
} // namespace quarnorvel

/*
 * Feeds pairs of note and confidence to a fresh ThirdPeriodBefore for each case and checks what it
 * then says of E4. Estimates go in through watch; read wants two sure readings among those kept
 * since the reset, while readOnce is content with one. After startWithout, each new estimate is
 * put to readAfterStart before watch keeps it, and stopAfter ends that wait.
 */
#include "product/violin/octave/ThirdPeriodBefore.h"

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

    // The rows hold the limits from both sides: 63.7 lies 0.32 off 64.02 and counts, 64.5 lies
    // 0.48 off and does not; a confidence of 0.66 is enough, 0.6 is not. In the last row sixteen
    // readings of A2 follow the two of E4 and push both out of reach.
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

        // A third of the period is three times the frequency, 12 * log2(3) = 19.02 semitones up,
        // so over A2 at 45 the note asked for is 64.02.
        EXPECT_EQ(before.read(45.0 + 19.02), k.above) << k.what;
    }

    ThirdPeriodBefore reset;
    reset.watch(64.0, 0.9);
    reset.watch(64.0, 0.9);
    reset.reset();
    reset.watch(44.7, 0.9);
    EXPECT_FALSE(reset.read(64.02)) << "readings before the reset";

    // The estimates since the reset are the ones read, not those kept
    // before it.
    ThirdPeriodBefore again;
    again.watch(64.0, 0.9);
    again.watch(64.0, 0.9);
    again.reset();
    again.watch(44.7, 0.9);
    again.watch(64.0, 0.9);
    EXPECT_FALSE(again.read(64.02)) << "one reading since the reset";
}

TEST(ThirdPeriodBeforeTest, ReadsANoteOnceFromOneSureReadingSinceTheReset)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> estimates; ///< note, confidence
        bool once;
    };

    const Case cases[] = {
        {"one reading of E4 among A2's", {{44.7, 0.9}, {63.7, 0.76}, {44.7, 0.9}}, true},
        {"E4 read unsurely", {{63.55, 0.59}, {44.7, 0.9}}, false},
        {"A2 alone", {{44.7, 0.9}, {44.7, 0.9}}, false},
    };

    for (const auto& k : cases)
    {
        ThirdPeriodBefore before;

        for (const auto& [p, c] : k.estimates)
            before.watch(p, c);

        EXPECT_EQ(before.readOnce(45.0 + 19.02), k.once) << k.what;
    }

    ThirdPeriodBefore reset;
    reset.watch(64.0, 0.9);
    reset.reset();
    reset.watch(44.7, 0.9);
    EXPECT_FALSE(reset.readOnce(64.02)) << "a reading before the reset";
}

TEST(ThirdPeriodBeforeTest, AStartWithoutTheNoteAboveTakesItFromTheEstimatesAfterWhileTheAttackFlips)
{
    // A start on A2 with E4 not read enough before it; the estimates after
    // it, each asked before it is kept.
    struct Case
    {
        const char* what;
        double above; ///< the note over the start, -1 for none
        std::vector<std::pair<double, double>> estimates;
        int at; ///< the estimate that reads E4 (-1 for none)
    };

    // E4 comes first, then A2 twice, then E4 again from index 3 on. The answer is due at index 4,
    // the second E4 in a row after the flip back, not at index 3.
    const std::vector<std::pair<double, double>> flips = {{63.71, 0.77}, {44.72, 0.88}, {44.78, 0.91},
                                                          {63.82, 0.92}, {63.83, 0.93}, {63.85, 0.94}};
    const Case cases[] = {
        {"E4 right after the start and later", 64.02, flips, 4},
        {"no start without it", -1.0, flips, -1},
        {"the start read on itself right after",
         64.02,
         {{44.72, 0.88}, {63.71, 0.77}, {63.82, 0.92}, {63.83, 0.93}, {63.85, 0.94}},
         -1},
        {"E4 read unsurely right after", 64.02, {{63.71, 0.6}, {63.82, 0.92}, {63.83, 0.93}, {63.85, 0.94}}, -1},
    };

    for (const auto& k : cases)
    {
        ThirdPeriodBefore before;
        // 62.4 lies 1.62 semitones under 64.02, so the start has an estimate before it, but none
        // that reads E4.
        before.watch(62.4, 0.6);
        before.startWithout(k.above);
        int at = -1;

        for (std::size_t i = 0; i < k.estimates.size(); ++i)
        {
            const auto [p, c] = k.estimates[i];

            // The call stands first in the condition so that every estimate is asked about, even
            // once at is set; at keeps the first index that answered true.
            if (before.readAfterStart(p, c) && at < 0)
                at = static_cast<int>(i);

            before.watch(p, c);
        }

        EXPECT_EQ(at, k.at) << k.what;
    }

    // The same flips after a start with the same note above are answered at index 4 in the first
    // case, so this loop shows that stopAfter ends the wait.
    ThirdPeriodBefore stopped;
    stopped.startWithout(64.02);
    stopped.stopAfter();

    for (const auto& [p, c] : flips)
    {
        EXPECT_FALSE(stopped.readAfterStart(p, c)) << "a start given up";
        stopped.watch(p, c);
    }
}

} // namespace
} // namespace quarnorvel

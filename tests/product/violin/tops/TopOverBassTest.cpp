#include "product/violin/tops/TopOverBass.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{

TEST(TopOverBass, HoldsAMelodyOverARingingBassAgainstTheBasssPartials)
{
    // C5 taken over a ringing C3 (the estimate on it), then estimates on
    // the bass, read less surely, then one more estimate.
    struct Case
    {
        const char* what;
        bool byTracking; ///< the move made after the estimate, not by its readings
        int bassReads;
        bool picked;     ///< a pick after the bass estimates
        bool newlyRisen; ///< the last estimate's note is the newest risen
        double estimate, confidence;
        double expected;
    };

    const Case cases[] = {
        {"the bass's twelfth", false, 10, false, false, 67.0, 0.85, 72.0},
        {"the bass's twelfth after a move by the tracking", true, 10, false, false, 67.0, 0.85, 72.0},
        {"the bass itself", false, 10, false, false, 48.0, 0.85, 48.0},
        {"the bass's octave", false, 10, false, false, 60.0, 0.85, 60.0},
        {"off the bass's multiples", false, 10, false, false, 65.0, 0.85, 65.0},
        {"the bass heard only a few times", false, 4, false, false, 67.0, 0.85, 67.0},
        {"read surely", false, 10, false, false, 67.0, 0.99, 67.0},
        {"after a pick", false, 10, true, false, 67.0, 0.85, 67.0},
        {"a note newly risen", false, 10, false, true, 67.0, 0.85, 67.0},
    };

    NewPartials partials;
    partials.prepare(24000.0, 96);

    for (const auto& c : cases)
    {
        partials.reset();

        if (c.newlyRisen)
        {
            // G4 over both frames at a level jump: the newest note read.
            std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
            const double f = notes::noteToFrequency(c.estimate);

            for (std::size_t j = NewPartials::frameSize; j < ring.size(); ++j)
                for (int h = 1; h <= 8; ++h)
                    ring[j] +=
                        static_cast<float>(0.3 / h * std::sin(2.0 * 3.14159265358979323846 * h * f * j / 24000.0));

            for (int k = 0; k < 40 && !partials.isNewestFresh(); ++k)
                partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 2.0);

            ASSERT_TRUE(partials.isNewestFresh()) << c.what;
            ASSERT_NEAR(partials.getNewest(), c.estimate, 0.25) << c.what;
        }

        TopOverBass hold;
        hold.reset();
        hold.follow(48.0, 48.0, 48.0, 0.85, 48.0, partials);

        if (c.byTracking)
        {
            hold.follow(48.0, 48.0, 48.0, 0.85, 48.0, partials);
            EXPECT_EQ(hold.follow(48.0, 72.0, 48.0, 0.85, 72.0, partials), 48.0) << c.what;
        }
        else
            EXPECT_EQ(hold.follow(48.0, 48.0, 72.0, 0.85, 72.0, partials), 72.0) << c.what;

        for (int k = 1; k < c.bassReads; ++k)
            hold.follow(48.0, 72.0, 48.0, 0.85, 72.0, partials);

        if (c.picked)
            hold.release();

        EXPECT_EQ(hold.follow(c.estimate, 72.0, c.estimate, c.confidence, 72.0, partials), c.expected) << c.what;
    }
}

} // namespace quarnorvel

/*
 * Checks that HeldPartialGrowth reports growth when a held note's partial has gained clearly on
 * the lowest energy watched so far. watch takes the estimates in order, grew answers after the
 * last of them, and reset or a change of note starts the watch over.
 */
#include "product/violin/octave/HeldPartialGrowth.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(HeldPartialGrowth, GrowsOnlyWhereEnergyCameInOverTheLeastSinceTheWatchBegan)
{
    // Estimates (held note, energy at its partial) and whether the partial
    // grew after the last.
    struct Estimate
    {
        double note;
        double energy;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
        bool grew;
    };

    // 0.8 to 1.02 is a ratio of 1.275 and does not count, 0.2 to 0.3 is 1.5 and does. Note 50 is
    // measured from its own energies, not from the 0.2 seen on 45.
    const Case cases[] = {
        {"dying away", {{45, 1.0}, {45, 0.8}, {45, 0.6}, {45, 0.4}}, false},
        {"beating under the ratio", {{45, 1.0}, {45, 0.8}, {45, 1.0}, {45, 0.8}, {45, 1.02}}, false},
        {"a note came in over it", {{45, 1.0}, {45, 0.8}, {45, 0.6}, {45, 1.0}}, true},
        {"grown from the least, not from the first", {{45, 1.0}, {45, 0.2}, {45, 0.3}}, true},
        {"the note held before grew, the new one not", {{45, 0.2}, {45, 1.0}, {50, 1.0}, {50, 0.9}}, false},
        {"a settling semitone is the same note", {{45.0, 1.0}, {45.3, 0.5}, {45.1, 0.7}}, true},
        {"nothing watched", {}, false},
    };

    for (const auto& c : cases)
    {
        HeldPartialGrowth g;

        for (const auto& e : c.estimates)
            g.watch(e.note, e.energy);

        EXPECT_EQ(g.grew(), c.grew) << c.what;
    }

    // Forgotten, the next watch starts from its own first energy.
    HeldPartialGrowth g;
    g.watch(45, 0.1);
    g.watch(45, 1.0);
    ASSERT_TRUE(g.grew());
    g.reset();
    EXPECT_FALSE(g.grew());
    // A least of 0.1 left over from before would make this 1.0 a tenfold growth.
    g.watch(45, 1.0);
    EXPECT_FALSE(g.grew());
}

} // namespace
} // namespace quarnorvel

/*
 * Feeds estimates to a fresh ReadBeforeRise, marks a rise, feeds some more, then asks whether note
 * 48 was read before that rise. The order matters: only estimates added ahead of rise() can count,
 * so the same readings after it leave the answer false.
 */
#include "product/violin/picks/ReadBeforeRise.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarnorvel
{
namespace
{

TEST(ReadBeforeRise, ReadsTheNotesOfTheNewestEstimatesBeforeTheLastRise)
{
    using Estimates = std::vector<std::pair<double, double>>; // semitones, confidence

    struct Case
    {
        const char* what;
        Estimates before; ///< estimates before the rise
        Estimates after;  ///< and after it
        bool read;        ///< whether note 48 was read before the rise
    };

    // Three of the four lie within 0.1 of 48 at confidences of just 0.35 to 0.45, with a surer
    // 44.0 among them, so the readings need be neither consecutive nor the surest.
    const Estimates three = {{48.1, 0.4}, {44.0, 0.9}, {47.9, 0.35}, {48.0, 0.45}};
    const Estimates old = {{48.0, 0.5}, {48.1, 0.5}, {48.0, 0.5}};
    Estimates oldThenOther = old;

    // A whole window of other readings pushes the three on 48 out, whatever value window has.
    for (int i = 0; i < ReadBeforeRise::window; ++i)
        oldThenOther.push_back({44.0, 0.9});

    const Case cases[] = {
        {"three readings among others", three, {}, true},
        {"two readings", {{48.1, 0.4}, {44.0, 0.9}, {48.0, 0.45}}, {}, false},
        {"three too weak", {{48.1, 0.25}, {47.9, 0.2}, {48.0, 0.29}}, {}, false},
        {"three beyond a step", {{48.6, 0.5}, {47.4, 0.5}, {48.55, 0.5}}, {}, false},
        {"three readings older than the window", oldThenOther, {}, false},
        {"three readings after the rise only", {{44.0, 0.9}}, {{48.0, 0.5}, {48.0, 0.6}, {48.0, 0.7}}, false},
        {"no rise yet", {}, {}, false},
    };

    for (const auto& k : cases)
    {
        ReadBeforeRise read;

        for (const auto& [p, c] : k.before)
            read.add(p, c);

        // The last case marks no rise, so it asks an object that was given nothing.
        if (!k.before.empty())
            read.rise();

        for (const auto& [p, c] : k.after)
            read.add(p, c);

        EXPECT_EQ(read.readBefore(48.0), k.read) << k.what;
    }

    // A later rise forgets what the estimates read before the first.
    ReadBeforeRise read;

    for (const auto& [p, c] : three)
        read.add(p, c);

    read.rise();

    for (int i = 0; i < ReadBeforeRise::window; ++i)
        read.add(52.0, 0.8);

    read.rise();
    EXPECT_FALSE(read.readBefore(48.0));
    EXPECT_TRUE(read.readBefore(52.0));
}

} // namespace
} // namespace quarnorvel

/*
 * Feeds the same stream of rectangles to SearchHitList and to juce::RectangleList, which serves as
 * the reference. The merged results must agree in count, in order and in exact coordinates, so a
 * different but equivalent split of the same area fails.
 */
#include "markdown/SearchHitList.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(SearchHitListTest, MergesAsARectangleListDoes)
{
    // hits side by side, overlapping, inside and around each other, equal,
    // across many cells and far out of the grid
    juce::Random random(167);

    for (int round = 0; round < 200; ++round)
    {
        juce::RectangleList<float> expected;
        SearchHitList hits;

        for (int i = 0; i < 60; ++i)
        {
            // Rounds cycle by four: in rounds 3, 7, 11 and so on positions reach up to 1e9, and in
            // rounds 2, 6, 10 every tenth hit may be up to 1e6 wide.
            const auto scale = round % 4 == 3 ? 1.0e9f : 400.0f;
            const auto x = random.nextFloat() * scale, y = random.nextFloat() * scale;
            const auto wide = round % 4 == 2 && i % 10 == 0 ? 1.0e6f : 200.0f;
            const auto w = random.nextInt(8) == 0 ? 0.0f : random.nextFloat() * wide;
            const auto h = random.nextInt(5) == 0 ? 20.0f : random.nextFloat() * 150.0f;
            // Positions snap to multiples of ten, which makes shared edges and equal corners
            // likely.
            const juce::Rectangle<float> r(std::round(x / 10.0f) * 10.0f, std::round(y / 10.0f) * 10.0f, w, h);

            for (const auto& each : {r, r, r.reduced(5.0f), r.expanded(7.0f, 0.0f)})
            {
                expected.add(each);
                hits.add(each);
            }
        }

        const auto merged = hits.toRectangleList();
        ASSERT_EQ(merged.getNumRectangles(), expected.getNumRectangles()) << round;

        for (int i = 0; i < merged.getNumRectangles(); ++i)
            ASSERT_EQ(merged.getRectangle(i), expected.getRectangle(i)) << round << " " << i;
    }
}

} // namespace
} // namespace runa

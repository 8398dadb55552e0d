/*
 * Checks that a table header column is filled except for its last pixel, which stays clear as a
 * gap. The first test calls the draw methods directly with ordinary and degenerate widths; the
 * second lets a real header component call them through a snapshot.
 */
#include "ui/laf/TableHeaderLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(TableHeaderLookAndFeelTest, ColumnsFillAllButTheirLastPixel)
{
    struct Case
    {
        int width;
        bool drawn;
    };

    // Width 1 draws nothing, because its single pixel is the one left free; zero and negative
    // widths must be harmless.
    const Case cases[] = {{0, false}, {-5, false}, {1, false}, {80, true}};
    TableHeaderLookAndFeel laf;
    juce::TableHeaderComponent header;

    for (const auto& c : cases)
    {
        juce::Image img(juce::Image::ARGB, 100, 20, true);
        juce::Graphics g(img);
        // The background is drawn in each case, so the empty cases also show that it adds no
        // pixels of its own.
        laf.drawTableHeaderBackground(g, header);
        laf.drawTableHeaderColumn(g, header, "File name", 1, c.width, 20, true, true,
                                  juce::TableHeaderComponent::sortedForwards);

        int covered = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                covered += img.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

        EXPECT_EQ(covered > 0, c.drawn) << c.width;

        if (c.drawn)
        {
            // Row 1 is above the title text, so the plain fill colour can be compared exactly.
            EXPECT_EQ(img.getPixelAt(c.width - 2, 1), juce::Colour(0xFF474747));
            EXPECT_EQ(img.getPixelAt(c.width - 1, 1).getAlpha(), 0) << "a gap between columns";
        }
    }
}

TEST(TableHeaderLookAndFeelTest, DrawsAHeader)
{
    TableHeaderLookAndFeel laf;
    juce::TableHeaderComponent header;
    header.setLookAndFeel(&laf);
    header.addColumn("File name", 1, 160);
    header.addColumn("Size", 2, 60);
    header.addColumn("Hidden", 3, 0);
    header.addColumn("A very long column name", 4, 80);
    header.setSize(300, 22);

    const auto img = header.createComponentSnapshot(header.getLocalBounds());
    header.setLookAndFeel(nullptr);
    writePicture(img, "table_header_look.png");

    EXPECT_EQ(img.getPixelAt(100, 2), juce::Colour(0xFF474747));
    // The first column is 160 wide and covers x 0 to 159, so 159 is its gap.
    EXPECT_EQ(img.getPixelAt(159, 2).getAlpha(), 0);
}

} // namespace
} // namespace runa

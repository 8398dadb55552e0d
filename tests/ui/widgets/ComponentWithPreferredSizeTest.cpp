/*
 * Checks how a list adds up its children's preferred sizes, places them inside its margins, and
 * carries a changed size up to the outermost list. Fixed is a leaf that reports whatever its two
 * fields hold, while List lays its children out from resized. A test therefore sets the settings
 * and children first and then changes the size, which is what triggers the layout.
 */
#include "ui/widgets/ComponentWithPreferredSize.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

struct Fixed : public juce::Component, public ComponentWithPreferredSize
{
    // juce::Component is the first base, so it is already constructed when its pointer goes to the
    // second one.
    Fixed(int w, int h) : ComponentWithPreferredSize(this), width(w), height(h) {}

    int getPreferredWidth() const override { return width; }
    int getPreferredHeight() const override { return height; }

    // Mutable, so a test can change a leaf's preferred size after it has been added.
    int width, height;
};

/** A list body that lays out on every resize and counts its layouts. */
struct List : public juce::Component, public ComponentWithPreferredSize
{
    explicit List(ComponentWithPreferredSize::Layout l) : ComponentWithPreferredSize(this) { settings.layout = l; }

    void resized() override
    {
        ++layouts;
        layoutChildren();
    }

    // Ownership moves to the list; the returned pointer is only for looking at the child and
    // changing it.
    Fixed* add(int w, int h, bool visible = true)
    {
        auto c = std::make_unique<Fixed>(w, h);
        auto* raw = c.get();
        addChildWithPreferredSize(std::move(c));
        raw->setVisible(visible);
        return raw;
    }

    int layouts = 0;
};

using Layout = ComponentWithPreferredSize::Layout;

TEST(ComponentWithPreferredSize, SizesOfColumnsAndRows)
{
    struct Case
    {
        const char* name;
        Layout layout;
        std::initializer_list<std::tuple<int, int, bool>> children;
        // In a column, a child of nonzero height is followed by a gap unless it is last in the
        // list, and a hidden last child still counts as last. Heights 20 and 0 give 2 + 20 + 4 + 0
        // + 3 = 29, while 0 and 20 give 2 + 0 + 20 + 3 = 25.
        int width, height;
    };

    // margins: top 2, bottom 3, left 5, right 7; gap 4
    const Case cases[] = {
        {"column, zero height last", Layout::ChildrenAsRows, {{10, 20, true}, {30, 0, true}}, 42, 29},
        {"column, zero height first", Layout::ChildrenAsRows, {{10, 0, true}, {30, 20, true}}, 42, 25},
        {"column, hidden child", Layout::ChildrenAsRows, {{10, 20, true}, {90, 50, false}, {30, 5, true}}, 42, 34},
        {"column, hidden last", Layout::ChildrenAsRows, {{10, 20, true}, {90, 50, false}}, 22, 29},
        {"column, empty", Layout::ChildrenAsRows, {}, 12, 0},
        {"row", Layout::ChildrenAsColumns, {{10, 20, true}, {30, 8, true}}, 56, 25},
        {"row, zero width", Layout::ChildrenAsColumns, {{0, 20, true}, {30, 8, true}}, 42, 25},
        {"row, empty", Layout::ChildrenAsColumns, {}, 0, 0},
    };

    for (const auto& c : cases)
    {
        List list(c.layout);
        list.settings.padding = 4;
        list.settings.marginTop = 2;
        list.settings.marginBottom = 3;
        list.settings.marginLeft = 5;
        list.settings.marginRight = 7;

        for (const auto& [w, h, visible] : c.children)
            list.add(w, h, visible);

        // An empty column still reports its side margins, 5 + 7 = 12, but no height; an empty row
        // reports 0 for both.
        EXPECT_EQ(list.getPreferredWidth(), c.width) << c.name;
        EXPECT_EQ(list.getPreferredHeight(), c.height) << c.name;
    }
}

TEST(ComponentWithPreferredSize, ChildrenAreLaidOutInsideTheMarginsAndCutToWhatIsLeft)
{
    List column(Layout::ChildrenAsRows);
    column.settings.padding = 4;
    column.settings.marginLeft = 5;
    column.settings.marginTop = 2;
    auto* a = column.add(10, 20);
    auto* hidden = column.add(10, 20, false);
    auto* b = column.add(30, 40);

    column.setSize(100, 50);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(5, 2, 95, 20));
    EXPECT_EQ(hidden->getBounds(), juce::Rectangle<int>(0, 0, 10, 20)) << "left where it was";
    // The top is 2 + 20 + 4 = 26, as the hidden child takes neither space nor gap. Of the 40
    // wanted, 50 - 26 = 24 are left.
    EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(5, 26, 95, 24)) << "cut at the bottom";

    column.settings.stretchChildren = false;
    // The width changes too, so resized runs and the new setting is applied. It leaves 20 - 5 = 15
    // for the children.
    column.setSize(20, 50);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(5, 2, 10, 20)) << "its own width";
    EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(5, 26, 15, 24)) << "no wider than the column";

    List row(Layout::ChildrenAsColumns);
    row.settings.padding = 3;
    row.settings.stretchChildren = false;
    auto* c = row.add(10, 5);
    auto* d = row.add(10, 50);
    row.setSize(40, 30);
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(0, 0, 10, 5));
    // Starts at 10 + 3 = 13, and its height of 50 is cut to the row's 30.
    EXPECT_EQ(d->getBounds(), juce::Rectangle<int>(13, 0, 10, 30));
}

TEST(ComponentWithPreferredSize, ResizingToThePreferredSizeLaysOutAgainAndReachesTheOutermostList)
{
    List outer(Layout::ChildrenAsRows);
    auto inner = std::make_unique<List>(Layout::ChildrenAsRows);
    auto* innerList = inner.get();
    // The leaf goes in before the inner list is handed over, so the inner list already prefers a
    // height of 10 when it is added.
    auto* leaf = innerList->add(10, 10);
    outer.addChildWithPreferredSize(std::move(inner));
    EXPECT_EQ(innerList->getBounds().getHeight(), 10) << "a child takes its preferred size when added";

    outer.resizeToPreferredSize();
    const int layouts = outer.layouts;
    outer.resizeToPreferredSize();
    // A JUCE component gets resized only when its size changes, so the extra count shows that the
    // second call forces a layout.
    EXPECT_EQ(outer.layouts, layouts + 1) << "laid out again at the same size";

    // Writing the field notifies nobody; the inner list has to start the update, which resizes the
    // outer list as well as itself.
    leaf->height = 30;
    innerList->updateOutermostSize();
    EXPECT_EQ(outer.getHeight(), 30);
    EXPECT_EQ(innerList->getHeight(), 30);
}

} // namespace
} // namespace runa

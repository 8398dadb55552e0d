/*
 * Checks the pixel layout of row and column containers, their resizers, folding, title bar and
 * JSON form. Layout builds a root tile with a container of given sizes, and the tests compare
 * child bounds after refreshLayout, after simulated drags or after a fold. A negative size is a
 * share of the space left over and a positive one is a pixel count. Changes to a child's layout
 * data need a refreshLayout call before the bounds are read, whereas a drag or toggleFold updates
 * them itself.
 */
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"

#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Builds a one-click event in the component's own coordinates. The same time serves for press and
// event, and the last argument marks it as dragged once the position differs from the press point.
juce::MouseEvent makeEvent(juce::Component& c, juce::Point<float> downAt, juce::Point<float> now)
{
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), now, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t, downAt, t, 1,
                            now != downAt);
}

/** A root tile holding a container with the given children's sizes, laid out. */
struct Layout
{
    // The type must name a panel that is a ResizableFloatingTileContainer, as the cast result is
    // used unchecked. The root gets its size first, so the later refresh has an area to divide.
    Layout(const char* type, juce::Array<double> sizes, int w, int h)
    {
        root.setSize(w, h);
        root.setNewContent(juce::Identifier(type));
        container = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());

        // A new container already holds one child, so for two sizes this adds one tile.
        while (container->getNumComponents() < sizes.size())
            container->addEmptyTile();

        for (int i = 0; i < sizes.size(); ++i)
            tile(i)->getLayoutData().setCurrentSize(sizes[i]);

        container->refreshLayout();
    }

    FloatingTile* tile(int i) { return container->getComponent(i); }

    void drag(int resizer, int dx, int dy)
    {
        auto* r = container->getResizer(resizer);
        // Resizers are 4 pixels thick, so (2, 2) lies inside one in either direction.
        const juce::Point<float> down(2.0f, 2.0f);
        r->mouseDown(makeEvent(*r, down, down));
        r->mouseDrag(makeEvent(*r, down, down + juce::Point<float>((float)dx, (float)dy)));
        r->mouseUp(makeEvent(*r, down, down + juce::Point<float>((float)dx, (float)dy)));
    }

    FloatingTile root;
    ResizableFloatingTileContainer* container = nullptr;
};

TEST(ResizableFloatingTileContainer, ChildrenShareWhatAbsoluteFoldedAndResizerPixelsLeave)
{
    Layout columns("VerticalTile", {-0.5, -0.5}, 400, 300);
    ASSERT_FALSE(columns.root.showTitle());
    // The resizer takes 4 of the 400 pixels and each half of the other 396 is 198, which puts the
    // second child at 198 + 4 = 202.
    EXPECT_EQ(columns.tile(0)->getBounds(), juce::Rectangle<int>(0, 0, 198, 300));
    EXPECT_EQ(columns.tile(1)->getBounds(), juce::Rectangle<int>(202, 0, 198, 300));
    ASSERT_EQ(columns.container->getNumResizers(), 1);
    EXPECT_EQ(columns.container->getResizer(0)->getBounds(), juce::Rectangle<int>(198, 0, 4, 300));

    columns.drag(0, 40, 0);
    // The drag is measured against the full width: 40 / 400 = 0.1 moves from one child to the
    // other. The widths still divide 396 pixels: 237.6 and 158.4, cut to 237 and 158.
    EXPECT_NEAR(columns.tile(0)->getLayoutData().getCurrentSize(), -0.6, 1e-9);
    EXPECT_NEAR(columns.tile(1)->getLayoutData().getCurrentSize(), -0.4, 1e-9);
    EXPECT_EQ(columns.tile(0)->getWidth(), 237);
    EXPECT_EQ(columns.tile(1)->getWidth(), 158);

    // past the edge the drag stops there; sizes stay within [-1, -0.001]
    columns.drag(0, 5000, 0);
    EXPECT_NEAR(columns.tile(0)->getLayoutData().getCurrentSize(), -1.0, 1e-9);
    EXPECT_NEAR(columns.tile(1)->getLayoutData().getCurrentSize(), -0.001, 1e-9);

    Layout rows("HorizontalTile", {100, -1}, 200, 300);
    EXPECT_EQ(rows.tile(0)->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
    // The absolute child takes its 100 pixels first, then the resizer 4, which leaves 300 - 104 =
    // 196 for the relative one.
    EXPECT_EQ(rows.tile(1)->getBounds(), juce::Rectangle<int>(0, 104, 200, 196));
    EXPECT_EQ(rows.container->getResizer(0)->getY(), 100);

    struct Case
    {
        juce::Array<double> sizes;
        int foldIndex;
        juce::Array<int> heights;
        juce::Array<int> tops;
    };

    // In the first case 300 - 2 * 4 - 16 = 276 pixels remain for two equal children, 138 each. In
    // the second the layout counts 10 pixels, so the next child starts at 10 + 4 = 14 and gets
    // 286, although the first is shown 16 high.
    const Case cases[] = {
        {{-0.5, -0.5, -0.5}, 1, {138, 16, 138}, {0, 142, 162}}, // a folded child takes 16
        {{10, -1}, -1, {16, 286}, {0, 14}},                     // 16 shown, the next starts 10 later
    };

    for (const auto& c : cases)
    {
        Layout l("HorizontalTile", c.sizes, 200, 300);

        if (c.foldIndex >= 0)
        {
            l.tile(c.foldIndex)->getLayoutData().setFoldState(1);
            l.container->refreshLayout();
        }

        for (int i = 0; i < c.heights.size(); ++i)
        {
            EXPECT_EQ(l.tile(i)->getHeight(), c.heights[i]) << i;
            EXPECT_EQ(l.tile(i)->getY(), c.tops[i]) << i;
        }
    }
}

// With a sum of zero a share cannot be found by dividing by the total, which would give NaN. The
// children split the 396 pixels equally instead, and a drag must leave both stored sizes at
// exactly 0.
TEST(ResizableFloatingTileContainer, RelativeSizesOfZeroShareEquallyAndDragsChangeNothing)
{
    Layout columns("VerticalTile", {0, 0}, 400, 300);
    EXPECT_EQ(columns.tile(0)->getWidth(), 198);
    EXPECT_EQ(columns.tile(1)->getWidth(), 198);

    columns.drag(0, 40, 0);

    for (int i = 0; i < 2; ++i)
    {
        const auto s = columns.tile(i)->getLayoutData().getCurrentSize();
        EXPECT_FALSE(std::isnan(s));
        EXPECT_DOUBLE_EQ(s, 0.0);
    }

    EXPECT_EQ(columns.tile(0)->getWidth(), 198);
}

TEST(ResizableFloatingTileContainer, MinSizeHidesAChildButKeepsItsSlot)
{
    Layout rows("HorizontalTile", {-0.5, -0.5}, 200, 100);
    rows.tile(0)->getLayoutData().setMinSize(60);
    rows.container->refreshLayout();

    // Each child's share is (100 - 4) / 2 = 48 pixels, below the minimum of 60, so the first is
    // hidden while the second stays where it was.
    EXPECT_FALSE(rows.tile(0)->isVisible());
    EXPECT_EQ(rows.tile(1)->getY(), 48 + 4);

    // one visible relative child fills the area; resizers are off
    rows.tile(1)->getLayoutData().setVisible(false);
    // A minimum of -1 sets no limit, so the first child can show again. With its neighbour hidden
    // no resizer space is taken off, and it gets all 100 pixels.
    rows.tile(0)->getLayoutData().setMinSize(-1);
    rows.container->refreshLayout();
    EXPECT_EQ(rows.tile(0)->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
    EXPECT_FALSE(rows.container->getResizer(0)->isEnabled());
}

TEST(ResizableFloatingTileContainer, ATitleBarShiftsTheChildrenAndShowsTheAddButtonWhenDynamic)
{
    Layout rows("HorizontalTile", {-0.5, -0.5}, 200, 300);
    static_cast<FloatingTileContent*>(rows.container)->setTitle("Rows");
    // The root is laid out again by hand after the title change, before the container refreshes
    // its children.
    rows.root.resized();
    ASSERT_TRUE(rows.root.showTitle());
    rows.container->refreshLayout();

    // The title bar takes the top 20 pixels of 300, and the children start below it.
    EXPECT_EQ(rows.container->getContainerBounds(), juce::Rectangle<int>(0, 20, 200, 280));
    EXPECT_EQ(rows.tile(0)->getY(), 20);
    EXPECT_TRUE(rows.container->getAddButton().isVisible());

    rows.container->setDynamic(false);
    rows.container->refreshLayout();
    EXPECT_FALSE(rows.container->getAddButton().isVisible());
}

TEST(ResizableFloatingTileContainer, ContainersWriteDynamicOnlyWhenOffAndAlwaysTheirContent)
{
    FloatingTile root;
    root.setNewContent("HorizontalTile");
    auto* rows = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());

    auto data = rows->toDynamicObject();
    // On is the default and is left out; a new container writes the one child it starts with.
    EXPECT_FALSE(data.hasProperty("Dynamic"));
    EXPECT_EQ(data["Content"].size(), 1);

    rows->setDynamic(false);
    rows->removeAllTiles();
    data = rows->toDynamicObject();
    EXPECT_FALSE((bool)data["Dynamic"]);
    // An empty container still writes an empty array, since a missing key and an empty list are
    // different JSON.
    ASSERT_TRUE(data["Content"].isArray());
    EXPECT_EQ(data["Content"].size(), 0);

    // reading JSON without "Content" removes every child
    rows->addEmptyTile();
    rows->fromDynamicObject(juce::JSON::parse(R"({"Type": "HorizontalTile"})"));
    EXPECT_EQ(rows->getNumComponents(), 0);
    // The missing "Dynamic" key also puts the flag back to its default, undoing the
    // setDynamic(false) above.
    EXPECT_TRUE(rows->isDynamic());

    // removing a tile twice has no second effect
    rows->addEmptyTile();
    rows->addEmptyTile();
    auto* first = rows->getComponent(0);
    rows->removeFloatingTile(first);
    EXPECT_EQ(rows->getNumComponents(), 1);
    rows->removeFloatingTile(first);
    EXPECT_EQ(rows->getNumComponents(), 1);
}

TEST(ResizableFloatingTileContainer, FoldsSlideTheChildrenOtherChangesMoveThemAtOnce)
{
    Layout rows("HorizontalTile", {-0.5, -0.5}, 200, 300);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    rows.tile(1)->getLayoutData().setCurrentSize(-0.25);
    rows.container->refreshLayout();
    EXPECT_FALSE(animator.isAnimating(rows.tile(1)));
    // Shares are weighed against their sum: 296 * 0.25 / 0.75 = 98.67, cut to 98.
    EXPECT_EQ(rows.tile(1)->getHeight(), 98);

    ASSERT_EQ(rows.tile(0)->toggleFold(), rows.tile(0));
    EXPECT_TRUE(animator.isAnimating(rows.tile(1)));
    // The folded first child keeps 16 pixels and the resizer 4, so the second slides to y = 20 and
    // a height of 280.
    EXPECT_EQ(animator.getComponentDestination(rows.tile(1)), juce::Rectangle<int>(0, 20, 200, 280));

    // Passing true moves the components to their destinations, so the final bounds can be read
    // without waiting.
    animator.cancelAllAnimations(true);
    EXPECT_EQ(rows.tile(1)->getBounds(), juce::Rectangle<int>(0, 20, 200, 280));
}

} // namespace
} // namespace runa

/*
 * Builds small tile trees, either from JSON or through setNewContent, and checks which icons a
 * VisibilityToggleBar makes for the tiles beside it. The bar is an ordinary panel in the same
 * container as the tiles it controls, so the tests reach it through the container's child index. A
 * click on an icon changes the visible state in the tile's layout data, and the tooltip follows.
 * The last test looks at the panel a tile has before any content is set.
 */
#include "ui/floating_tiles/VisibilityToggleBar.h"

#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Gives null when the tile holds another kind of panel, so the result is asserted before it is
// used. The tile itself must not be null.
VisibilityToggleBar* barOf(FloatingTile* t)
{
    return dynamic_cast<VisibilityToggleBar*>(t->getCurrentPanel());
}

TEST(VisibilityToggleBar, ShowsOneIconPerOtherPanelAndTogglesItsTile)
{
    FloatingTile root;
    root.setSize(300, 300);
    // Of the four children, just the last gets an icon: the bar skips itself, the spacer and the
    // empty tile. The title "Inner" goes into the tooltip.
    root.loadFromJSON(R"({"Type": "HorizontalTile", "LayoutData": {"Folded": -1}, "Content": [
        {"Type": "VisibilityToggleBar"}, {"Type": "Spacer"}, {"Type": "Empty"},
        {"Type": "HorizontalTile", "Title": "Inner", "LayoutData": {"ID": "inner"}}]})");

    auto* rows = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());
    ASSERT_NE(rows, nullptr);
    auto* bar = barOf(rows->getComponent(0));
    ASSERT_NE(bar, nullptr);

    EXPECT_DOUBLE_EQ(rows->getComponent(0)->getLayoutData().getCurrentSize(), 26) << "the bar's fixed height";
    ASSERT_EQ(bar->getNumIcons(), 1) << "spacers and empty tiles get no icon";
    auto* icon = bar->getIcon(0);
    EXPECT_EQ(icon->getBounds(), juce::Rectangle<int>((300 - 26) / 2, 0, 26, 26));
    EXPECT_EQ(icon->getButton().getTooltip(), "Hide Inner");

    auto* inner = rows->getComponent(3);
    icon->getButton().triggerClick();
    // triggerClick posts its click as a message, so the loop has to run before the tile's state is
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(inner->getLayoutData().isVisible());
    EXPECT_FALSE(inner->isVisible());
    EXPECT_EQ(icon->getButton().getTooltip(), "Show Inner");
}

TEST(VisibilityToggleBar, IconIdsWaitUntilEveryTileCanBeFound)
{
    FloatingTile root;
    root.setSize(300, 300);
    // No tile has the ID "later" yet, so the bar falls back to its two siblings.
    root.loadFromJSON(R"({"Type": "VerticalTile", "LayoutData": {"Folded": -1}, "Content": [
        {"Type": "VisibilityToggleBar", "IconIds": ["later"]},
        {"Type": "HorizontalTile", "LayoutData": {"ID": "a"}},
        {"Type": "HorizontalTile", "LayoutData": {"ID": "b"}}]})");

    auto* columns = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());
    auto* bar = barOf(columns->getComponent(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(columns->getComponent(0)->getLayoutData().getCurrentSize(), 32) << "the bar's fixed width";
    EXPECT_EQ(bar->getNumIcons(), 2) << "unresolved ids: the siblings";

    // saved while pending: the ids are kept
    const auto saved = bar->toDynamicObject();
    ASSERT_EQ(saved["IconIds"].size(), 1);
    EXPECT_EQ(saved["IconIds"][0].toString(), "later");

    columns->addEmptyTile();
    auto* later = columns->getComponent(3);
    later->setNewContent("HorizontalTile");
    // The ID has to be in place before notifySiblingChange, after which the bar is expected to
    // find the tile. Index 3 is the new tile, behind the bar, "a" and "b".
    later->getLayoutData().setID("later");
    columns->notifySiblingChange();

    ASSERT_EQ(bar->getNumIcons(), 1);
    EXPECT_EQ(bar->getIcon(0)->getTile(), later);
    EXPECT_EQ(bar->toDynamicObject()["IconIds"][0].toString(), "later");
}

TEST(VisibilityToggleBar, CentredIconsStepByTheirSizePlusFive)
{
    FloatingTile root;
    root.setSize(300, 300);
    root.setNewContent("HorizontalTile");
    auto* rows = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());

    for (int i = 0; i < 4; ++i)
    {
        // The container already has a tile at index 0, which is kept for the bar; the new tiles
        // take 1 to 4.
        rows->addEmptyTile();
        rows->getComponent(i + 1)->setNewContent("VerticalTile");
    }

    rows->getComponent(0)->setNewContent("VisibilityToggleBar");
    rows->refreshLayout();
    auto* bar = barOf(rows->getComponent(0));
    ASSERT_EQ(bar->getNumIcons(), 4);

    // The start comes from the icon widths alone: (300 - 4 * 26) / 2 = 98. Each step is 26 + 5 =
    // 31, giving 98, 129, 160 and 191.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->getIcon(i)->getBounds(), juce::Rectangle<int>(98 + 31 * i, 0, 26, 26)) << i;
}

TEST(EmptyComponent, EachEmptyPanelHasItsOwnFaintTint)
{
    // Neither tile is given content, and each is expected to hold an EmptyComponent from the
    // start.
    FloatingTile a, b;
    auto* ea = dynamic_cast<EmptyComponent*>(a.getCurrentPanel());
    auto* eb = dynamic_cast<EmptyComponent*>(b.getCurrentPanel());
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(ea->getTint().getAlpha(), 26);
    EXPECT_NE(ea->getTint(), eb->getTint());
    EXPECT_EQ(ea->getTooltip(), "Right click to create a Panel");
}

} // namespace
} // namespace runa

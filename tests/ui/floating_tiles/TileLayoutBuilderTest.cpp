/*
 * Checks the builder that assembles a tile layout through integer indexes. Index 0 is the root,
 * addChild returns the next number or -1 when it fails, and the other calls find their tile by
 * that number. The fixture prepares three children under the root, and the tests then change their
 * sizes, folding, visibility and names, reading the result from the tiles themselves. Lists meant
 * for children must match their number, and the layout is refreshed only when a notification is
 * asked for.
 */
#include "ui/floating_tiles/TileLayoutBuilder.h"

#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/VisibilityToggleBar.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A 400 x 300 root holding rows of a spacer, a column container and an empty tile. */
struct BuiltLayout
{
    BuiltLayout()
    {
        root.setSize(400, 300);
        root.setNewContent("HorizontalTile");
        // A container set directly on a tile starts with one child; it is removed so that the
        // three added next are the only ones.
        static_cast<FloatingTileContainer*>(root.getCurrentPanel())->removeAllTiles();

        spacer = builder.addChild(0, "Spacer");
        columns = builder.addChild(0, "VerticalTile");
        empty = builder.addChild(0, "Empty");
    }

    FloatingTile root;
    // Takes the root's address, so it has to be declared after it.
    TileLayoutBuilder builder{&root};
    int spacer = -1, columns = -1, empty = -1;
};

TEST(TileLayoutBuilder, AddsChildrenOnlyToContainersAndNumbersThemInOrder)
{
    BuiltLayout l;
    EXPECT_EQ(l.spacer, 1);
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.empty, 3);

    // Failed calls use up no number: the next child added below still gets 4.
    EXPECT_EQ(l.builder.addChild(l.spacer, "Spacer"), -1) << "a plain panel holds no children";
    EXPECT_EQ(l.builder.addChild(99, "Spacer"), -1);
    EXPECT_EQ(l.builder.getContainer(l.columns)->getNumComponents(), 0) << "a new container starts empty";

    const int first = l.builder.addChild(l.columns, "Spacer");
    EXPECT_EQ(first, 4);
    EXPECT_EQ(l.builder.getContainer(l.columns)->getNumComponents(), 1);
    EXPECT_EQ(l.builder.getTile(first)->getParentContainer(), l.builder.getContainer(l.columns));
    EXPECT_EQ(l.builder.getContainer(0)->getNumComponents(), 3);

    // Without a type the tile becomes a tab container. It keeps its index, and the new container
    // starts empty like one made by addChild.
    EXPECT_TRUE(l.builder.setNewContent(first));
    EXPECT_EQ(l.builder.getContent(first)->getTypeId(), juce::Identifier("Tabs"));
    EXPECT_EQ(l.builder.getContainer(first)->getNumComponents(), 0);
    EXPECT_FALSE(l.builder.setNewContent(42));

    l.builder.getContainer(l.columns)->removeFloatingTile(l.builder.getTile(first));
    // The index stays reserved for the removed tile, so using it as a parent fails like an unknown
    // one.
    EXPECT_EQ(l.builder.getTile(first), nullptr) << "a gone tile reads as null";
    EXPECT_EQ(l.builder.addChild(first, "Spacer"), -1);
}

TEST(TileLayoutBuilder, ChildListsMustMatchTheNumberOfChildren)
{
    BuiltLayout l;
    auto* rows = l.builder.getTileManager(0);
    ASSERT_NE(rows, nullptr);

    l.builder.setSizes(0, {50.0, -1.0}, juce::sendNotification);
    // The list has two sizes for three children, so the first keeps the default share of -0.5.
    EXPECT_DOUBLE_EQ(rows->getComponent(0)->getLayoutData().getCurrentSize(), -0.5) << "one short: unchanged";

    l.builder.setSizes(0, {50.0, -1.0, -1.0}, juce::sendNotification);
    EXPECT_EQ(rows->getComponent(0)->getHeight(), 50) << "the notification refreshes the layout";

    l.builder.setSizes(0, {80.0, -1.0, -1.0}, juce::dontSendNotification);
    // The layout data already holds 80 while the component is still 50 high; the two agree again
    // after the next refresh.
    EXPECT_DOUBLE_EQ(rows->getComponent(0)->getLayoutData().getCurrentSize(), 80.0);
    EXPECT_EQ(rows->getComponent(0)->getHeight(), 50) << "written without a refresh";

    l.builder.setFolded(0, {false, true}, juce::sendNotification);
    EXPECT_FALSE(rows->getComponent(1)->isFolded());
    l.builder.setFolded(0, {false, true, false}, juce::sendNotification);
    EXPECT_TRUE(rows->getComponent(1)->isFolded());

    l.builder.setVisibility(0, true, {true, false}, juce::sendNotification);
    EXPECT_TRUE(rows->getComponent(1)->getLayoutData().isVisible()) << "a mismatched list changes no child";
    // The first flag is for the container itself and the list for its children, in order.
    l.builder.setVisibility(0, true, {true, true, false}, juce::sendNotification);
    EXPECT_FALSE(rows->getComponent(2)->getLayoutData().isVisible());
    EXPECT_FALSE(rows->getComponent(2)->isVisible());

    // An empty child list suits a spacer, which has no children; here only the tile's own flag
    // matters.
    l.builder.setVisibility(l.spacer, false, {}, juce::dontSendNotification);
    EXPECT_FALSE(l.builder.getTile(l.spacer)->getLayoutData().isVisible());
    EXPECT_TRUE(l.builder.getTile(l.spacer)->isVisible()) << "no refresh without a notification";

    l.builder.setFoldable(0, true, {true, false, true});
    EXPECT_TRUE(rows->getComponent(0)->canBeFolded());
    EXPECT_FALSE(rows->getComponent(1)->canBeFolded());
    // Not foldable is saved as -1, which also replaces the folded state this child was given
    // above.
    EXPECT_EQ((int)rows->toDynamicObject()["Content"][1]["LayoutData"]["Folded"], -1);
}

TEST(TileLayoutBuilder, NamesIdsAndToggleTargets)
{
    BuiltLayout l;
    l.builder.setCustomName(0, "Rows", {"One", "Two", "Three"});
    l.builder.setId(l.spacer, "TopSpacer");

    auto* rows = l.builder.getContainer(0);
    // The single name goes to the container's own title, while the list names the children by
    // position.
    EXPECT_EQ(l.builder.getContent(0)->getStoredTitle(), "Rows");
    EXPECT_EQ(rows->getComponent(1)->getCurrentPanel()->getStoredTitle(), "Two");
    EXPECT_EQ(l.builder.getTile(l.spacer)->getLayoutData().getID(), juce::Identifier("TopSpacer"));

    l.builder.setCustomName(0, "Again", {"Only one"});
    EXPECT_EQ(rows->getComponent(0)->getCurrentPanel()->getStoredTitle(), "One") << "a mismatched list names no child";

    const int a = l.builder.addChild(l.columns, "Spacer");
    const int b = l.builder.addChild(l.columns, "HorizontalTile");
    const int bar = l.builder.addChild(l.columns, "VisibilityToggleBar");
    // This child lets the check at the end see whether the layout reached a nested container.
    l.builder.addChild(b, "Spacer");

    // Index 77 was never given out, so of the two targets only b gets an icon.
    l.builder.setVisibilityToggleTargets(bar, {b, 77});
    auto* toggles = dynamic_cast<VisibilityToggleBar*>(l.builder.getContent(bar));
    ASSERT_NE(toggles, nullptr);
    EXPECT_EQ(toggles->getNumIcons(), 1) << "an index with no tile adds nothing";
    l.builder.setVisibilityToggleTargets(a, {b}); // a spacer is no bar: nothing happens

    auto* root = l.builder.finalizeAndReturnRoot();
    EXPECT_EQ(root, &l.root);
    // Two levels below the root the lone spacer is as wide as its row container, so sizes have
    // been passed all the way down.
    EXPECT_EQ(l.builder.getTile(b)->getChildTile(0)->getWidth(), l.builder.getTile(b)->getWidth());
}

} // namespace
} // namespace runa

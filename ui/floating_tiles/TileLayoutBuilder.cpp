/*
 * Turns a series of index-based calls into a tree of tiles. The constructor puts the root at index
 * 0 and addChild appends further tiles, so a parent has to be added before its children. The
 * setters resolve their index through getTile, and panel-specific work goes on through getContent
 * and a cast, so an index that leads nowhere ends as a null pointer and an early return. Per-child
 * values are matched by position, so they belong after the children have been added.
 * finalizeAndReturnRoot comes last and lays the tree out.
 */
#include "ui/floating_tiles/TileLayoutBuilder.h"

#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/VisibilityToggleBar.h"

namespace runa
{
namespace tilelayoutbuilder_detail
{

/** Every new container starts with one empty child; the builder adds its own. */
void removeInitialChild(FloatingTile& tile)
{
    // The cast lets panels that hold no children pass through untouched.
    if (auto* c = dynamic_cast<FloatingTileContainer*>(tile.getCurrentPanel()))
        if (c->getNumComponents() > 0)
            c->removeFloatingTile(c->getComponent(0));
}

} // namespace tilelayoutbuilder_detail

TileLayoutBuilder::TileLayoutBuilder(FloatingTile* root)
{
    // Has to be the first entry, because finalizeAndReturnRoot looks the root up as tile 0.
    tiles.emplace_back(root);
}

// The returned index is the position of the new entry: with just the root present, the first call
// grows the list to two and returns 1.
int TileLayoutBuilder::addChild(int parentIndex, const juce::Identifier& typeId)
{
    auto* container = getContainer(parentIndex);

    // A missing parent tile also ends here, so the getTile call below needs no check of its own.
    if (container == nullptr)
        return -1;

    auto* tile = new FloatingTile(getTile(parentIndex)->getMainController(), container, {});
    container->addFloatingTile(tile);
    // The list holds a weak reference, so it neither keeps the tile alive nor deletes it.
    tiles.emplace_back(tile);

    tile->setNewContent(typeId);
    // Otherwise the empty child would sit in front of the added ones, and the count checks in
    // setSizes or setFolded would see one child too many.
    tilelayoutbuilder_detail::removeInitialChild(*tile);
    return (int)tiles.size() - 1;
}

bool TileLayoutBuilder::setNewContent(int index)
{
    auto* tile = getTile(index);

    if (tile == nullptr)
        return false;

    tile->setNewContent(FloatingTabComponent::getPanelId());
    tilelayoutbuilder_detail::removeInitialChild(*tile);
    return true;
}

void TileLayoutBuilder::setId(int index, const juce::String& id)
{
    if (auto* tile = getTile(index))
        tile->getLayoutData().setID(id);
}

void TileLayoutBuilder::setSizes(int index, const juce::Array<double>& sizes, juce::NotificationType n)
{
    auto* c = getTileManager(index);

    // A wrong count rejects the whole call before any size is written: three children need exactly
    // three values.
    if (c == nullptr || c->getNumComponents() != sizes.size())
        return;

    for (int i = 0; i < sizes.size(); ++i)
        c->getComponent(i)->getLayoutData().setCurrentSize(sizes[i]);

    // With dontSendNotification the values are stored and the layout pass is left to a later call.
    if (n == juce::sendNotification)
        c->refreshLayout();
}

void TileLayoutBuilder::setFolded(int index, const juce::Array<bool>& folded, juce::NotificationType n)
{
    auto* c = getTileManager(index);

    if (c == nullptr || c->getNumComponents() != folded.size())
        return;

    // 1 means folded and 0 unfolded but foldable; setFoldable adds -1 for a tile that can't be
    // folded.
    for (int i = 0; i < folded.size(); ++i)
        c->getComponent(i)->getLayoutData().setFoldState(folded[i] ? 1 : 0);

    if (n == juce::sendNotification)
        c->refreshLayout();
}

void TileLayoutBuilder::setVisibility(int index, bool visible, const juce::Array<bool>& children,
                                      juce::NotificationType n)
{
    auto* tile = getTile(index);

    if (tile == nullptr)
        return;

    // The tile's own flag needs no container panel; the child flags below do, and an empty list
    // leaves them as they are.
    tile->getLayoutData().setVisible(visible);

    if (!children.isEmpty())
    {
        if (auto* c = getTileManager(index))
        {
            if (c->getNumComponents() != children.size())
                return;

            for (int i = 0; i < children.size(); ++i)
                c->getComponent(i)->getLayoutData().setVisible(children[i]);
        }
    }

    if (n != juce::dontSendNotification)
        tile->refreshRootLayout();
}

// Writes 0 or -1 over the present fold state, so a fold set earlier with setFolded is lost. Call
// this one first.
void TileLayoutBuilder::setFoldable(int index, bool foldable, const juce::Array<bool>& children)
{
    auto* tile = getTile(index);

    if (tile == nullptr)
        return;

    tile->getLayoutData().setFoldState(foldable ? 0 : -1);
    tile->resized();

    auto* c = getContainer(index);

    if (c == nullptr || c->getNumComponents() != children.size())
        return;

    for (int i = 0; i < children.size(); ++i)
    {
        auto* child = c->getComponent(i);
        child->getLayoutData().setFoldState(children[i] ? 0 : -1);
        child->resized();
    }
}

void TileLayoutBuilder::setDynamic(int index, bool dynamic)
{
    if (auto* c = getContainer(index))
        c->setDynamic(dynamic);
}

// The titles go to the panels, not the tiles, so the content must be in place before this call. A
// child list of the wrong length is ignored, while the tile's own title is still set.
void TileLayoutBuilder::setCustomName(int index, const juce::String& name, const juce::StringArray& children)
{
    auto* panel = getContent(index);

    if (panel == nullptr)
        return;

    panel->setTitle(name);

    auto* c = getContainer(index);

    if (children.isEmpty() || c == nullptr || c->getNumComponents() != children.size())
        return;

    for (int i = 0; i < children.size(); ++i)
        if (auto* childPanel = c->getComponent(i)->getCurrentPanel())
            childPanel->setTitle(children[i]);
}

void TileLayoutBuilder::setVisibilityToggleTargets(int index, const juce::Array<int>& targets)
{
    auto* bar = dynamic_cast<VisibilityToggleBar*>(getContent(index));

    if (bar == nullptr)
        return;

    // Targets are added to those the bar already has, and must have been built before. An index
    // without a tile adds a null entry, which refreshButtons drops.
    for (int t : targets)
        bar->addCustomPanel(getTile(t));

    bar->refreshButtons();
}

// A tile that has been deleted keeps its slot and yields null, so the indices after it don't
// shift.
FloatingTile* TileLayoutBuilder::getTile(int index) const
{
    return juce::isPositiveAndBelow(index, (int)tiles.size()) ? tiles[(size_t)index].get() : nullptr;
}

FloatingTileContainer* TileLayoutBuilder::getContainer(int index) const
{
    return dynamic_cast<FloatingTileContainer*>(getContent(index));
}

ResizableFloatingTileContainer* TileLayoutBuilder::getTileManager(int index) const
{
    return dynamic_cast<ResizableFloatingTileContainer*>(getContent(index));
}

FloatingTileContent* TileLayoutBuilder::getContent(int index) const
{
    auto* tile = getTile(index);
    return tile != nullptr ? tile->getCurrentPanel() : nullptr;
}

FloatingTile* TileLayoutBuilder::finalizeAndReturnRoot()
{
    auto* root = getTile(0);

    if (root == nullptr)
        return nullptr;

    root->resized();

    // Runs after the root's resized(), so that the rows are refreshed within the bounds just
    // handed down.
    for (auto* rows : FloatingTile::collectPanels<HorizontalTile>(root))
        rows->refreshLayout();

    return root;
}

} // namespace runa

/*
 * Holds a panel's child tiles in layout order, saves and restores them as JSON, and refreshes the
 * layout of nested containers. Each added or removed child passes through the derived class's
 * componentAdded() or componentRemoved() before the tree is refreshed. While a LayoutBatch is
 * open, refreshLayout() and notifySiblingChange() do nothing, so bulk changes don't lay out
 * half-built lists. The free functions at the end build ready-made arrangements from these
 * containers.
 */
#include "ui/floating_tiles/FloatingTileContainer.h"

#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/TileLayoutBuilder.h"

namespace runa
{

FloatingTileContainer::FloatingTileContainer(FloatingTile* parent) : FloatingTileContent(parent) {}

FloatingTileContainer::~FloatingTileContainer()
{
    // The derived part is gone by now, so componentRemoved() can't be called and the children are
    // just deleted, last one first. Derived destructors have to call
    // clearChildrenBeforeDestruction() if they need that hook.
    while (!components.empty())
        components.pop_back();
}

// Has to run while the derived object is still whole, because removeFloatingTile() calls the pure
// virtual componentRemoved().
void FloatingTileContainer::clearChildrenBeforeDestruction()
{
    // nothing is laid out while the tree goes
    const FloatingTile::LayoutBatch batch(nullptr);

    while (!components.empty())
        removeFloatingTile(components.back().get());
}

juce::var FloatingTileContainer::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();
    storePropertyInObject(object, DynamicKey, dynamic, true);

    juce::Array<juce::var> children;

    // Children without a current panel are left out, so the saved array can be shorter than the
    // list.
    for (const auto& c : components)
        if (auto* p = c->getCurrentPanel())
            children.add(p->toDynamicObject());

    storePropertyInObject(object, ContentKey, children, juce::var());
    return object;
}

void FloatingTileContainer::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);
    dynamic = (bool)getPropertyWithDefault(data, DynamicKey);

    // Opened before the old children go and held until the new ones are in, so neither step lays
    // out a partial list.
    const FloatingTile::LayoutBatch batch(getParentShell());
    removeAllTiles();

    const auto content = getPropertyWithDefault(data, ContentKey);

    if (auto* children = content.getArray())
    {
        // Without a holding tile the children are still made, but with a null main controller.
        auto* tile = getParentShell();

        for (const auto& child : *children)
            addFloatingTile(new FloatingTile(tile != nullptr ? tile->getMainController() : nullptr, this, child));
    }
}

juce::var FloatingTileContainer::getDefaultProperty(int index) const
{
    if (index == DynamicKey)
        return true;

    if (index == ContentKey)
        return juce::Array<juce::var>();

    return FloatingTileContent::getDefaultProperty(index);
}

juce::Identifier FloatingTileContainer::getDefaultablePropertyId(int index) const
{
    if (index == DynamicKey)
        return "Dynamic";

    if (index == ContentKey)
        return "Content";

    return FloatingTileContent::getDefaultablePropertyId(index);
}

void FloatingTileContainer::refreshLayout()
{
    auto* tile = getParentShell();

    if (tile == nullptr || FloatingTile::LayoutBatch::isOpen())
        return;

    // Each nested container refreshes only itself here: letting each refresh
    // its own nested ones again would take time exponential in the depth.
    const auto nested = FloatingTile::collectPanels<FloatingTileContainer>(tile);

    // Starts at 1 because the first entry is this container itself, which is refreshed last, once
    // the nested ones are done.
    for (size_t i = 1; i < nested.size(); ++i)
        nested[i]->refreshOwnLayout();

    refreshOwnLayout();
}

FloatingTile* FloatingTileContainer::getComponent(int index)
{
    return juce::isPositiveAndBelow(index, (int)components.size()) ? components[(size_t)index].get() : nullptr;
}

const FloatingTile* FloatingTileContainer::getComponent(int index) const
{
    return juce::isPositiveAndBelow(index, (int)components.size()) ? components[(size_t)index].get() : nullptr;
}

int FloatingTileContainer::countVisibleChildren() const
{
    int n = 0;

    for (const auto& c : components)
        if (c->getLayoutData().isVisible())
            ++n;

    return n;
}

int FloatingTileContainer::countVisibleRelativeChildren() const
{
    int n = 0;

    for (const auto& c : components)
    {
        const auto& ld = c->getLayoutData();

        // Of four visible children, one folded and one absolute, this counts 2 while
        // countVisibleChildren() counts 4.
        if (ld.isVisible() && !ld.isFolded() && !ld.isAbsolute())
            ++n;
    }

    return n;
}

int FloatingTileContainer::getIndexOf(const FloatingTile* tile) const
{
    // from the end: a container taken down removes its last child first
    for (auto i = components.size(); i-- > 0;)
        if (components[i].get() == tile)
            return (int)i;

    return -1;
}

void FloatingTileContainer::addFloatingTile(FloatingTile* newTile)
{
    if (newTile == nullptr)
        return;

    // Ownership passes to the list before componentAdded() runs, so the hook already finds the
    // tile through getIndexOf().
    components.emplace_back(newTile);
    componentAdded(newTile);
    newTile->refreshRootLayout();
}

void FloatingTileContainer::addEmptyTile()
{
    auto* tile = getParentShell();
    addFloatingTile(new FloatingTile(tile != nullptr ? tile->getMainController() : nullptr, this, juce::var()));
}

void FloatingTileContainer::removeFloatingTile(FloatingTile* tile)
{
    const auto index = getIndexOf(tile);

    if (index < 0)
        return;

    // The tile leaves the list first, so the hook and the refresh see only the remaining children.
    // It stays alive in this local until the function ends, which lets componentRemoved() still
    // use it.
    std::unique_ptr<FloatingTile> taken = std::move(components[(size_t)index]);
    components.erase(components.begin() + index);
    componentRemoved(taken.get());

    if (auto* holder = getParentShell())
        holder->refreshRootLayout();
}

void FloatingTileContainer::removeAllTiles()
{
    while (!components.empty())
        removeFloatingTile(components.back().get());
}

void FloatingTileContainer::moveTile(int oldIndex, int newIndex)
{
    if (!juce::isPositiveAndBelow(oldIndex, (int)components.size()))
        return;

    auto taken = std::move(components[(size_t)oldIndex]);
    components.erase(components.begin() + oldIndex);

    // The new index counts positions after the tile has been taken out. With A B C D, moving 0 to
    // 2 gives B C A D; moving 0 to 3 meets a list of three, so A is appended.
    if (newIndex < 0 || newIndex >= (int)components.size())
        components.push_back(std::move(taken));
    else
        components.insert(components.begin() + newIndex, std::move(taken));
}

void FloatingTileContainer::notifySiblingChange()
{
    if (FloatingTile::LayoutBatch::isOpen())
        return;

    for (auto& c : components)
        if (auto* p = c->getCurrentPanel())
            p->siblingsChanged();
}

void FloatingTileContainer::setSwapSource(bool enabled, FloatingTile* source)
{
    // Held weakly, so a source tile that is deleted during a swap reads as null here.
    swapSource = enabled ? source : nullptr;

    for (auto& c : components)
        c->setSwapSource(enabled, swapSource.get());
}

//==============================================================================

void createGridLayout(FloatingTile* tile)
{
    if (tile == nullptr)
        return;

    tile->setNewContent(HorizontalTile::getPanelId());

    if (auto* rows = dynamic_cast<FloatingTileContainer*>(tile->getCurrentPanel()))
    {
        // One tile is added to the one the new container already holds, which makes two rows; each
        // row gets its second column the same way.
        rows->addEmptyTile();

        for (int i = 0; i < rows->getNumComponents(); ++i)
        {
            auto* row = rows->getComponent(i);
            row->setNewContent(VerticalTile::getPanelId());

            // Fetched again after setNewContent(), since that call replaced the row's panel.
            if (auto* columns = dynamic_cast<FloatingTileContainer*>(row->getCurrentPanel()))
                columns->addEmptyTile();
        }
    }
}

namespace floatingtilecontainer_detail
{

void createThree(FloatingTile* tile, const juce::Identifier& type)
{
    if (tile == nullptr)
        return;

    tile->setNewContent(type);

    if (auto* c = dynamic_cast<FloatingTileContainer*>(tile->getCurrentPanel()))
    {
        c->addEmptyTile();
        c->addEmptyTile();
    }
}

} // namespace floatingtilecontainer_detail

void createThreeColumnLayout(FloatingTile* tile)
{
    floatingtilecontainer_detail::createThree(tile, VerticalTile::getPanelId());
}

void createThreeRowLayout(FloatingTile* tile)
{
    floatingtilecontainer_detail::createThree(tile, HorizontalTile::getPanelId());
}

juce::var createSettingsLayout(MainController* mc)
{
    // Declared first and so released last: the temporary tree is both built and destroyed under
    // the lock.
    const juce::MessageManagerLock lock;

    FloatingTile root(mc, nullptr, {});
    root.setSettingsFlag(false);

    TileLayoutBuilder builder(&root);
    builder.setNewContent(0);
    builder.setDynamic(0, false);

    auto* tabs = builder.getContent(0);
    tabs->setCurrentStyleColour(FloatingTileContent::bgColour, juce::Colour(0xff000000));
    tabs->setCurrentStyleColour(FloatingTileContent::itemColour1, juce::Colour(0xff333333));

    // The returned index is how the builder finds this child again below; index 0 stands for the
    // tab container.
    const auto settings = builder.addChild(0, "CustomSettings");
    auto hidden = juce::var(new juce::DynamicObject());

    for (auto* key : {"BufferSize", "SampleRate", "Output", "Driver", "Device"})
        hidden.getDynamicObject()->setProperty(key, false);

    builder.getContent(settings)->fromDynamicObject(hidden);
    builder.addChild(0, "MidiChannelList");

    if (auto* t = dynamic_cast<FloatingTabComponent*>(tabs))
        t->setCurrentTabIndex(0, true);

    builder.setCustomName(0, "Settings", {"Plugin Settings", "MIDI Channels"});
    // The tabs live inside the local root tile, so they are turned into JSON before it goes out of
    // scope.
    return tabs->toDynamicObject();
}

} // namespace runa

#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

class FloatingTile;

/** The base of the panels that hold child tiles. It owns the children in
    layout order, reads and writes them as "Content", keeps "Dynamic" (the
    user may change the children) and refreshes the layout of the tree. What
    a child occupies on screen is the derived class's business. */
class FloatingTileContainer : public FloatingTileContent
{
public:
    enum ContainerProperty
    {
        DynamicKey = numBaseProperties,
        ContentKey,
        numContainerProperties
    };

    explicit FloatingTileContainer(FloatingTile* parent);
    ~FloatingTileContainer() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numContainerProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    bool wantsTitleBar() const override { return false; }

    /** The area, in the container component's coordinates, that the children share. */
    virtual juce::Rectangle<int> getContainerBounds() const = 0;

    /** Refreshes the containers nested in this one in pre-order, each once,
        then this one. */
    virtual void refreshLayout();

    int getNumComponents() const noexcept { return (int)components.size(); }
    FloatingTile* getComponent(int index);
    const FloatingTile* getComponent(int index) const;
    int countVisibleChildren() const;
    int countVisibleRelativeChildren() const;
    int getIndexOf(const FloatingTile* tile) const;

    /** Appends the tile (owned from now on), shows it and refreshes the tree. */
    void addFloatingTile(FloatingTile* newTile);
    void addEmptyTile();

    /** Takes a child off screen, refreshes the tree and deletes it; other tiles are ignored. */
    void removeFloatingTile(FloatingTile* tile);
    void removeAllTiles();

    /** Moves a child in the list only; a new index out of range appends. */
    void moveTile(int oldIndex, int newIndex);

    void notifySiblingChange();
    void setSwapSource(bool enabled, FloatingTile* source);

    bool isDynamic() const noexcept { return dynamic; }
    void setDynamic(bool shouldBeDynamic) noexcept { dynamic = shouldBeDynamic; }

    /** The holding tile's container component. */
    juce::Component* asComponent() { return dynamic_cast<juce::Component*>(this); }

protected:
    /** This container's own part of a refresh, without the nested ones. */
    virtual void refreshOwnLayout() {}

    virtual void componentAdded(FloatingTile* tile) = 0;
    virtual void componentRemoved(FloatingTile* tile) = 0;

    /** The derived destructors call this before their members go. */
    void clearChildrenBeforeDestruction();

private:
    bool dynamic = true;
    juce::WeakReference<FloatingTile> swapSource;
    std::vector<std::unique_ptr<FloatingTile>> components;

    JUCE_DECLARE_NON_COPYABLE(FloatingTileContainer)
};

/** Two rows of two empty tiles. */
void createGridLayout(FloatingTile* tile);

/** Three empty columns. */
void createThreeColumnLayout(FloatingTile* tile);

/** Three empty rows. */
void createThreeRowLayout(FloatingTile* tile);

/** The JSON of a "Settings" tab container with the settings panel (device
    rows hidden) and the MIDI channel list; holds the message-manager lock
    while it builds, so any thread may call it. */
juce::var createSettingsLayout(MainController* mc);

} // namespace runa

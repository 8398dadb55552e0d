#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace runa
{

class FloatingTile;
class FloatingTileContainer;
class FloatingTileContent;
class ResizableFloatingTileContainer;

/** Builds a tile layout in code. Every tile is addressed by its index: the
    root is 0, each added tile gets the next one. The layout owns the tiles;
    an index with no tile, or a tile whose panel is not of the kind an
    operation needs, makes that operation do nothing. */
class TileLayoutBuilder
{
public:
    explicit TileLayoutBuilder(FloatingTile* root);

    /** Adds a tile with a new panel of the type to the container at the
        index; a new container starts without children. The new index, or -1
        when the parent is no container. */
    int addChild(int parentIndex, const juce::Identifier& typeId);

    /** Makes the tile's panel a tab container without children. */
    bool setNewContent(int index);

    void setId(int index, const juce::String& id);
    void setSizes(int index, const juce::Array<double>& sizes, juce::NotificationType n = juce::sendNotification);
    void setFolded(int index, const juce::Array<bool>& folded, juce::NotificationType n = juce::sendNotification);
    void setVisibility(int index, bool visible, const juce::Array<bool>& children,
                       juce::NotificationType n = juce::sendNotification);
    void setFoldable(int index, bool foldable, const juce::Array<bool>& children);
    void setDynamic(int index, bool dynamic);
    void setCustomName(int index, const juce::String& name, const juce::StringArray& children = {});
    void setVisibilityToggleTargets(int index, const juce::Array<int>& targets);

    FloatingTile* getTile(int index) const;
    FloatingTileContainer* getContainer(int index) const;
    ResizableFloatingTileContainer* getTileManager(int index) const;
    FloatingTileContent* getContent(int index) const;

    /** Lays the root out, then every row container of the tree. */
    FloatingTile* finalizeAndReturnRoot();

private:
    std::vector<juce::WeakReference<FloatingTile>> tiles;
};

} // namespace runa

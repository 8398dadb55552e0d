#pragma once

#include "ui/floating_tiles/FloatingTileContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

/** Lays its children out along one axis, by absolute pixels or relative
    shares, with a 4-pixel bar between neighbours that rescales the relative
    sizes on both sides while dragged. Vertical containers stack their
    children top to bottom; the others place them side by side. */
class ResizableFloatingTileContainer : public FloatingTileContainer,
                                       public juce::Component,
                                       public juce::Button::Listener
{
public:
    static constexpr int FoldedSize = 16;
    static constexpr int ResizerSize = 4;

    class InternalResizer : public juce::Component
    {
    public:
        /** The bar after the child at gapIndex. */
        InternalResizer(ResizableFloatingTileContainer& owner, int gapIndex);

        /** lastBefore: the last child up to the gap that resizes (neither folded
            nor absolute), or null; anyAfter: whether such a child follows it. */
        void setNeighbours(FloatingTile* lastBefore, bool anyAfter);

        bool isDragEnabled() const;
        bool hasSomethingToResize() const;
        int getCurrentSize() const { return ResizerSize; }
        int getIndex() const noexcept { return index; }

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;

    private:
        /** The children that resize, on either side of the gap. */
        void collectTiles();

        int downPosition = 0;
        juce::WeakReference<FloatingTile> lastBefore;
        bool hasBefore = false;
        bool hasAfter = false;
        juce::Array<juce::WeakReference<FloatingTile>> tilesBefore;
        juce::Array<juce::WeakReference<FloatingTile>> tilesAfter;
        double totalBefore = 0.0;
        double totalAfter = 0.0;
        std::vector<double> sizesBefore;
        std::vector<double> sizesAfter;
        juce::Path handle;
        bool active = false;
        ResizableFloatingTileContainer& container;
        const int index;
    };

    ResizableFloatingTileContainer(FloatingTile* parent, bool isVerticalContainer);
    ~ResizableFloatingTileContainer() override;

    juce::String getTitle() const override { return getStoredTitle(); }
    juce::Rectangle<int> getContainerBounds() const override;

    bool isVertical() const noexcept { return vertical; }

    void rebuildResizers();
    void performLayout(juce::Rectangle<int> area);
    void setBoundsOnAxis(juce::Component* c, int position, int size, juce::Rectangle<int> area);

    int getAxisStart(juce::Rectangle<int> r) const { return vertical ? r.getY() : r.getX(); }
    int getAxisEnd(juce::Rectangle<int> r) const { return vertical ? r.getBottom() : r.getRight(); }
    int getAxisSize(juce::Rectangle<int> r) const { return vertical ? r.getHeight() : r.getWidth(); }
    int getContainerStart() const { return getAxisStart(getContainerBounds()); }
    int getContainerEnd() const { return getAxisEnd(getContainerBounds()); }

    /** The next layout slides the children over 150 ms (set before a fold's refresh). */
    void enableAnimationForNextLayout() noexcept { animateNextLayout = true; }

    int getNumResizers() const noexcept { return (int)resizers.size(); }
    InternalResizer* getResizer(int i) const;
    juce::ShapeButton& getAddButton() noexcept { return addButton; }

    void buttonClicked(juce::Button* b) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    /** Rebuilds the resizers and lays out again. */
    void refreshOwnLayout() override;

    void componentAdded(FloatingTile* tile) override;
    void componentRemoved(FloatingTile* tile) override;

private:
    std::vector<std::unique_ptr<InternalResizer>> resizers;
    juce::ShapeButton addButton;
    const bool vertical;
    bool animateNextLayout = false;

    JUCE_DECLARE_NON_COPYABLE(ResizableFloatingTileContainer)
};

/** Rows: children stacked from top to bottom. */
class HorizontalTile : public ResizableFloatingTileContainer
{
public:
    explicit HorizontalTile(FloatingTile* parent) : ResizableFloatingTileContainer(parent, true) {}

    static juce::Identifier getPanelId() { return "HorizontalTile"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
};

/** Columns: children side by side from left to right. */
class VerticalTile : public ResizableFloatingTileContainer
{
public:
    explicit VerticalTile(FloatingTile* parent) : ResizableFloatingTileContainer(parent, false) {}

    static juce::Identifier getPanelId() { return "VerticalTile"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
};

} // namespace runa

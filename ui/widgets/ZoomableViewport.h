#pragma once

#include "ui/laf/ScrollbarFader.h"
#include "ui/raster/PostActionRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

/** Shows one content component scaled by a zoom factor inside a frame with
    two fading scroll bars. The content may be moved until only a quarter of
    the view still shows it. Panning by grab and drag (with momentum), wheel
    scrolling, zooming about the mouse, drag scrolling near the edges,
    animated scrolling, an animated content swap and one floating popup over
    a dimmed view. Message thread only. */
class ZoomableViewport
    : public juce::Component,
      public juce::ScrollBar::Listener,
      public juce::ComponentListener,
      public juce::Timer,
      public juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener
{
public:
    using Dragger = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    enum ColourIds
    {
        backgroundColourId = 9000
    };

    struct ZoomListener
    {
        virtual ~ZoomListener();
        virtual void zoomChanged(float newZoomFactor) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(ZoomListener)
    };

    /** Scrolls the view while a drag inside the content goes past the inner
        area, and runs the animated scrolling. */
    class DragScrollTimer : public juce::Timer
    {
    public:
        explicit DragScrollTimer(ZoomableViewport& parent) : viewport(parent) {}

        void setPosition(const juce::MouseEvent& e, bool isMouseUp);
        void timerCallback() override;

        bool wasInside = false;
        int dx = 0, dy = 0;
        double vx = 0.0, vy = 0.0;
        double startX = 0.0, startY = 0.0;
        double targetX = 0.0, targetY = 0.0;
        int step = -1;

    private:
        ZoomableViewport& viewport;
    };

    /** The dimming overlay under the popup; a click on it closes the popup. */
    class Dark : public juce::Component
    {
    public:
        void setRuler(juce::Rectangle<int> target, juce::Rectangle<int> shadowArea);
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

        juce::Rectangle<float> ruler;
        juce::Rectangle<int> shadow;
    };

    /** The floating window: the component under a 32-pixel title bar over a
        blurred copy of the view, movable with the mouse. It owns the
        component. */
    class Holder : public juce::Component, public juce::ComponentListener
    {
    public:
        Holder(juce::Component* content, juce::Rectangle<int> target);
        ~Holder() override;

        juce::Component* getContent() const { return content.get(); }
        juce::Rectangle<int> getTarget() const { return target; }
        const juce::Image& getBackground() const { return background; }

        void updateSize();
        void updatePosition();
        void updateShadow();

        /** Half the size of the snapshot, blurred with radius 20. */
        void setBackground(juce::Image snapshot);

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;

    private:
        juce::Image background;
        PostActionRenderer::ScratchList scratchList;
        juce::Rectangle<int> target;
        std::unique_ptr<juce::Component> content;
        bool positioned = false;
        juce::ComponentDragger dragger;
    };

    /** Remembers the last mouse position over the content, in viewport and
        content coordinates. */
    class MouseWatcher : public juce::MouseListener
    {
    public:
        explicit MouseWatcher(ZoomableViewport& parent);
        ~MouseWatcher() override;

        void refreshListener();
        void detach();
        void setToCentre();
        juce::Point<float> getDeltaAfterResize() const;

        void mouseMove(const juce::MouseEvent& e) override;

        juce::Point<float> viewportPosition, contentPosition;

    private:
        ZoomableViewport& viewport;
        juce::Component::SafePointer<juce::Component> attached;
    };

    /** Takes ownership of the content, which may be null. */
    explicit ZoomableViewport(juce::Component* content = nullptr);
    ~ZoomableViewport() override;

    void setZoomFactor(float z, juce::Point<float> centreInContent);
    void zoomToRectangle(juce::Rectangle<int> areaInContent);
    bool changeZoom(bool zoomIn);
    float getZoomFactor() const noexcept { return zoomFactor; }
    void setMaxZoomFactor(float z) { maxZoom = z; }

    void setDragScrollEnabled(bool shouldBeEnabled);
    void setMouseWheelScrollEnabled(bool shouldBeEnabled) { wheelScroll = shouldBeEnabled; }

    juce::Component* getContentComponent() const { return content.get(); }
    juce::ScrollBar& getHorizontalScrollBar() { return hBar; }
    juce::ScrollBar& getVerticalScrollBar() { return vBar; }

    void addZoomListener(ZoomListener* l);
    void removeZoomListener(ZoomListener* l);

    void refreshScrollbars();
    void refreshPosition();

    /** Lets children of the content pan with the middle button; kind 0 is
        down, 1 up, 2 drag. True when the event was taken. */
    static bool checkMiddleMouseDrag(const juce::MouseEvent& e, int kind);

    /** Forwards a child's wheel event to the enclosing viewport when one of
        its deltas is positive. */
    static bool checkViewportScroll(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

    /** Called by children of the content from their drag (false) and mouse up
        (true) handlers: scrolls the view while the mouse is near its edges. */
    static void checkDragScroll(const juce::MouseEvent& e, bool isMouseUp);

    /** True between a drag reported through checkDragScroll and its mouse up. */
    bool isDragScrolling() const noexcept { return dragScrolling; }
    DragScrollTimer& getDragScrollTimer() noexcept { return dragScrollTimer; }
    MouseWatcher& getMouseWatcher() noexcept { return *mouseWatcher; }

    void scrollToRectangle(juce::Rectangle<int> areaInContent, bool skipIfVisible, bool animate);
    void centreContent();

    void makeSwapSnapshot(float newSwapScale);
    void clearSwapSnapshot();
    float getSwapAlpha() const noexcept { return swapAlpha; }

    /** Swaps in the content (owned) behind a fading snapshot of the old one
        after 500 ms, zooming to the target (may be null) after 300 ms. */
    void setNewContent(juce::Component* newContent, juce::Component* target);
    juce::Component* getPendingContent() const { return pendingNewContent.get(); }

    /** Shows the component (owned) as popup for the target area, in viewport
        coordinates; null closes the popup. */
    void setCurrentModalWindow(juce::Component* c, juce::Rectangle<int> target);
    Holder* getCurrentModalWindow() const { return currentModalWindow.get(); }
    juce::Rectangle<int> getCurrentTarget() const;
    Dark& getDarkOverlay() noexcept { return dark; }

    std::function<void(juce::Component*)> contentFunction;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;

    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;
    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;
    void positionChanged(Dragger& d, double newPosition) override;
    void timerCallback() override;

private:
    void closeModalWindow();
    void swapInPendingContent();
    void recordGrab(juce::Point<float> m);
    juce::Point<double> getNormalisedPosition(juce::Point<float> m) const;

    DragScrollTimer dragScrollTimer{*this};
    ScrollbarFader::Laf scrollbarLaf;
    Dark dark;
    float zoomFactor = 1.0f;
    juce::ScrollBar hBar{false}, vBar{true};
    juce::Rectangle<float> swapArea;
    juce::Image swapImage;
    float swapScale = 1.0f;
    float swapAlpha = 1.0f;
    std::unique_ptr<Holder> currentModalWindow;
    std::unique_ptr<juce::Component> pendingNewContent;
    bool positionInitialised = false;
    float maxZoom = 3.0f;
    bool dragScroll = false;
    bool wheelScroll = true;
    bool dragScrolling = false;
    double grabX = 0.0, grabY = 0.0;
    double startH = 0.0, startV = 0.0;
    ScrollbarFader fader;
    Dragger xDragger, yDragger;
    juce::Array<juce::WeakReference<ZoomListener>> zoomListeners;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<MouseWatcher> mouseWatcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ZoomableViewport)
    JUCE_DECLARE_NON_COPYABLE(ZoomableViewport)
};

} // namespace runa

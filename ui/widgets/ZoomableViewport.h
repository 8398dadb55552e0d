#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** A frame around one content component that can also show a floating
    window over it. Zooming, panning and animated content swaps are not
    built yet: new content replaces the old one at once. */
class ZoomableViewport : public juce::Component
{
public:
    /** The floating window: the component under a title bar, 20 pixels wider
        and 52 pixels higher than it. It owns the component. */
    class Holder : public juce::Component
    {
    public:
        Holder(juce::Component* content, juce::Rectangle<int> target);

        juce::Component* getContent() const { return content.get(); }
        juce::Rectangle<int> getTarget() const { return target; }

        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Rectangle<int> target;
        std::unique_ptr<juce::Component> content;
    };

    ZoomableViewport();
    ~ZoomableViewport() override;

    /** Takes the new content (owned) in place of the current one; target may
        be null. */
    void setNewContent(juce::Component* newContent, juce::Component* target);
    juce::Component* getContentComponent() const { return content.get(); }

    /** Shows the component (owned) as the floating window for the target
        area, in viewport coordinates; null closes the window. */
    void setCurrentModalWindow(juce::Component* c, juce::Rectangle<int> target);
    Holder* getCurrentModalWindow() const { return currentModalWindow.get(); }

    /** Tells the nearest enclosing viewport of the event's component that a
        drag goes on (or ended, for a mouse up). */
    static void checkDragScroll(const juce::MouseEvent& e, bool isMouseUp);
    bool isDragScrolling() const noexcept { return dragScrolling; }

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<Holder> currentModalWindow;
    bool dragScrolling = false;

    JUCE_DECLARE_NON_COPYABLE(ZoomableViewport)
};

} // namespace runa

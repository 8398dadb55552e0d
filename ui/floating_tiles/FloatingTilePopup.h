#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** Shows a component (its content) in a small window inside a floating tile,
    attached to a target component at a point of the target. It follows the
    target and the content's size, and is closed by its tile once the target
    has gone or was released. */
class FloatingTilePopup : public juce::Component, public juce::ComponentListener
{
public:
    enum class RectangleType
    {
        FullBounds,
        InnerBox,
        TitleArea,
        ContentArea
    };

    /** Takes ownership of content; target must exist. */
    FloatingTilePopup(juce::Component* content, juce::Component* target, juce::Point<int> point);
    ~FloatingTilePopup() override;

    /** Places the popup next to its point, or has its tile close it when the
        target is gone. */
    void updatePosition();

    /** Stops following the target, releases it and closes the popup. */
    void detachAndClose();

    juce::Rectangle<int> getRectangle(RectangleType type) const;
    bool hasTitle() const;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    bool isArrowAtBottom() const noexcept { return arrowAtBottom; }
    int getArrowX() const noexcept { return arrowX; }

    void resized() override;
    void paint(juce::Graphics&) override {}

    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& c) override;

private:
    void releaseTarget();

    bool arrowAtBottom = false;
    int arrowX = -1;
    juce::Component::SafePointer<juce::Component> target;
    juce::Point<int> point;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE(FloatingTilePopup)
};

} // namespace runa

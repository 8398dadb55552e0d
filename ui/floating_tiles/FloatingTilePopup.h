#pragma once

#include "core/gui/PathFactory.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

/** Shows a component (its content) in a small window inside a floating tile,
    attached to a target component at a point of the target. It follows the
    target and the content's size, can be detached with its move button and
    dragged, and closes with its close button, Escape or the target's
    deletion. Its tile owns and deletes it. */
class FloatingTilePopup : public juce::Component, public juce::Button::Listener, public juce::ComponentListener
{
public:
    enum class RectangleType
    {
        FullBounds,
        InnerBox,
        TitleArea,
        CloseButtonArea,
        ContentArea
    };

    class CloseButton : public juce::Button
    {
    public:
        CloseButton();

        void resized() override;
        void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;

    private:
        juce::Path cross;
    };

    /** The move button's icon, a four-way arrow, for every name. */
    class Factory : public PathFactory
    {
    public:
        juce::Path createPath(const juce::String& name) override;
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

    /** The content, or the component inside it when it is a resizable viewport. */
    juce::Component* getContent() const;

    /** The component the popup owns and shows. */
    juce::Component* getShownComponent() const noexcept { return content.get(); }

    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    /** Hands a resizable viewport content a component above it; otherwise deletes it. */
    void setTopComponent(juce::Component* c);

    bool isArrowAtBottom() const noexcept { return arrowAtBottom; }
    int getArrowX() const noexcept { return arrowX; }
    bool isDetached() const { return moveButton.getToggleState(); }

    const juce::Path& getBoxOutline() const noexcept { return boxOutline; }
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    CloseButton& getCloseButton() noexcept { return closeButton; }
    RunaShapeButton& getMoveButton() noexcept { return moveButton; }

    /** Called with true when the move button detaches the popup, false when it attaches it. */
    std::function<void(bool)> detachCallback;

    /** Detaches a popup that its tile keeps detached from the start; it cannot attach again. */
    void startDetached();

    /** Rebuilds the box outline and the shadow image from the current layout. */
    void rebuildBoxPath();

    void resized() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void buttonClicked(juce::Button* b) override;
    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& c) override;

private:
    void releaseTarget();

    bool arrowAtBottom = false;
    int arrowX = -1;
    bool skipDetachToggle = false;
    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    Factory factory;
    juce::Path boxOutline;
    juce::Image shadowImage;
    juce::Component::SafePointer<juce::Component> target;
    juce::Point<int> point;
    std::unique_ptr<juce::Component> content;
    CloseButton closeButton;
    RunaShapeButton moveButton;

    JUCE_DECLARE_NON_COPYABLE(FloatingTilePopup)
};

} // namespace runa

/*
 * Declares a component that puts a knob, a drag handle and two overlaid buttons around a single
 * parameter tree. The children call back into the owner: the handle through its parent reference,
 * the buttons through the listener interface. The listeners follow the value trees, so edits made
 * elsewhere also reach the warning.
 */
#pragma once

#include "core/valuetree/ChildListener.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "editors/graph/ParameterSlider.h"
#include "ui/laf/RunaShapeButton.h"

namespace weavenet
{

/** The knob of a container parameter with the handle its connections are
    dragged from, a range-mismatch warning and a delete button. */
class MacroParameterSlider : public juce::Component, public runa::PathFactory, public juce::Button::Listener
{
public:
    // Repaints itself on mouse activity and keeps no drag state of its own; it reads and sets the
    // parent's flag.
    class Dragger : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Dragger(MacroParameterSlider& parent);

        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;

        // A plain reference is enough, because the handle is a member of the slider it refers to.
        MacroParameterSlider& parent;
        juce::Path icon;
    };

    MacroParameterSlider(NodeBase* container, int index);
    ~MacroParameterSlider() override;

    juce::Path createPath(const juce::String& name) override;

    // Turning this on disables the knob, shows the delete button and routes the knob's mouse
    // events here.
    void setEditEnabled(bool shouldBeEnabled);
    void checkRangeMismatch(juce::ValueTree target);
    void checkAllTargets();

    /** The connection drag description of this parameter. */
    juce::var createDragDescription() const;

    void buttonClicked(juce::Button* b) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& k) override;
    void resized() override;

    ParameterSlider& getSlider() { return slider; }
    runa::RunaShapeButton& getWarningButton() { return warningButton; }
    runa::RunaShapeButton& getDeleteButton() { return deleteButton; }
    // True from the start of a connection drag until the handle gets its mouseUp().
    bool isDragging() const noexcept { return dragging; }

private:
    void repaintGraph();

    bool editEnabled = false;
    bool dragging = false;
    ParameterSlider slider;
    runa::RunaShapeButton warningButton, deleteButton;
    Dragger dragger;
    runa::valuetree::RecursivePropertyListener rangeWatcher;
    runa::valuetree::PropertyListener ownRangeListener;
    runa::valuetree::ChildListener connectionsListener;
    // Weak, so the node can be deleted before this component; the methods test it before use.
    juce::WeakReference<NodeBase> container;
    juce::ValueTree parameterTree;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MacroParameterSlider)
};

} // namespace weavenet

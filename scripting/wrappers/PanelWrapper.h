#pragma once

#include "scripting/components/ScriptPanel.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"
#include "ui/frontend/BorderPanel.h"

namespace runa
{

namespace ScriptCreatedComponentWrappers
{

/** Shows a script panel as a BorderPanel that replays the panel's recorded
    drawing, hands its mouse and file-drop events to the script, writes the
    position of a dragged panel back and shows the panel's child panels as
    nested widgets. */
class PanelWrapper : public ScriptCreatedComponentWrapper,
                     public MouseCallbackComponent::Listener,
                     public MouseCallbackComponent::RectangleConstrainer::Listener,
                     public ScriptingApi::Content::ScriptComponent::SubComponentListener,
                     public ScriptingApi::Content::ScriptPanel::AnimationListener
{
public:
    using ScriptPanel = ScriptingApi::Content::ScriptPanel;

    PanelWrapper(ScriptContentComponent* content, ScriptPanel* panel, int index);
    /** A child panel's widget: connected to no attribute. */
    PanelWrapper(ScriptContentComponent* content, ScriptPanel* childPanel);
    ~PanelWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;
    void refreshWidgetValue(const juce::var& newValue) override;

    void mouseCallback(const juce::var& eventObject) override;
    void fileDropCallback(const juce::var& eventObject) override;
    void boundsChanged(const juce::Rectangle<int>& newBounds) override;

    void childComponentAdded(ScriptComponent* newComponent) override;
    void childComponentRemoved(ScriptComponent* componentToBeRemoved) override;

    void animationReplaced() override;
    void paintModeChanged() override;

    BorderPanel* getBorderPanel() const { return dynamic_cast<BorderPanel*>(getComponent()); }
    ScriptPanel* getPanel() const { return dynamic_cast<ScriptPanel*>(getScriptComponent()); }
    int getNumChildWrappers() const noexcept { return childWrappers.size(); }

private:
    void build();
    void addChildWrapper(ScriptPanel* child);
    void updateColours();
    void updateRange();
    void updateScriptDrawn();
    void closeAsPopup();

    /** A panel neither made by addChildPanel nor listed by the content gets
        no events. */
    ScriptPanel* panelForEvents() const;

    juce::OwnedArray<PanelWrapper> childWrappers;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PanelWrapper)
    JUCE_DECLARE_NON_COPYABLE(PanelWrapper)
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa

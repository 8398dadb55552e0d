#pragma once

#include "scripting/wrappers/ComplexDataWrapper.h"
#include "ui/data/TableEditor.h"

namespace runa
{

namespace ScriptCreatedComponentWrappers
{

/** Shows a script table as a table editor on the controller's undo manager;
    drags and bends show value popups above the edited point. */
class TableWrapper : public ComplexDataWrapper, public TableEditor::EditListener
{
public:
    TableWrapper(ScriptContentComponent* content, int index);
    ~TableWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override {}

    juce::Point<int> getValuePopupPosition(juce::Rectangle<int> widgetArea) const override;
    juce::String getTextForValuePopup() override { return popupText; }

    void handleGrabbed(juce::Point<int> position, float x, float y) override;
    void handleReleased() override;
    void handleDragged(juce::Point<int> position, float x, float y) override;
    void curveBent(juce::Point<int> position, float curve) override;

    TableEditor* getEditor() const;

    /** The script's popup function at (x, y), else the editor's own text. */
    juce::String getTextFor(float x, float y);

private:
    juce::String popupText;
    juce::Point<int> lastEditPosition;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa

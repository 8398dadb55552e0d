#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** A drop-down list; its value is the 1-based index of the chosen item. */
class ScriptingApi::Content::ScriptComboBox : public ScriptComponent
{
public:
    enum Properties
    {
        items = ScriptComponent::numProperties,
        fontName,
        fontSize,
        fontStyle,
        enableMidiLearn,
        popupAlignment,
        useCustomPopup,
        numAllProperties
    };

    ScriptComboBox(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                   int height);
    ~ScriptComboBox() override;

    juce::Identifier getObjectName() const override { return "ScriptComboBox"; }
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;
    bool isAutomatable() const override { return true; }

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    juce::Array<std::pair<int, juce::var>> getLinkedPropertyPairs() const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;

    /** The lines of `items` without empty or blank ones. */
    juce::StringArray getItemList() const;

    /** Appends at most 128 characters of the name and raises `max` by one. */
    void addItem(const juce::String& itemName);
    juce::String getItemText() const;

protected:
    void applyTypeDeactivations() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptComboBox)
};

} // namespace runa

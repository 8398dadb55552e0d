#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** A toggle or momentary button; it can carry popup data for its widget. */
class ScriptingApi::Content::ScriptButton : public ScriptComponent
{
public:
    enum Properties
    {
        filmstripImage = ScriptComponent::numProperties,
        numStrips,
        isVertical,
        scaleFactor,
        radioGroup,
        isMomentary,
        enableMidiLearn,
        setValueOnClick,
        mouseCursor,
        numAllProperties
    };

    ScriptButton(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                 int height);
    ~ScriptButton() override;

    juce::Identifier getObjectName() const override { return "ScriptButton"; }
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;
    bool isAutomatable() const override { return true; }

    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;

    /** Stores both, then throws the position error for a malformed area. */
    void setPopupData(const juce::var& data, const juce::var& position);
    const juce::var& getPopupData() const noexcept { return popupData; }
    juce::Rectangle<int> getPopupPosition() const noexcept { return popupPosition; }

    /** The twenty standard cursor names by type number. */
    static const juce::StringArray& getCursorNames();

protected:
    void applyTypeDeactivations() override;

private:
    juce::Rectangle<int> popupPosition;
    juce::var popupData;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptButton)
};

} // namespace runa

#pragma once

#include "core/dispatch/SingleValueSource.h"
#include "frontend/CustomAutomationData.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace runa
{

/** The host parameter of one custom automation slot. Its identifier and
    name are the slot's id; it follows every value the slot takes (on the
    thread that sets it) and passes host changes back to the slot. */
class CustomAutomationParameter : public juce::AudioProcessorParameterWithID, public dispatch::ListenerOwner
{
public:
    using Data = MainController::UserPresetHandler::CustomAutomationData;

    explicit CustomAutomationParameter(Data::Ptr slot);
    ~CustomAutomationParameter() override;

    /** The slot's last value in the host's 0..1 range. */
    float getValue() const override;

    /** Unless it echoes a change of the slot, the slot is set to the value
        (through its range) and calls its connections. */
    void setValue(float newValue) override;

    float getDefaultValue() const override { return 0.0f; }

    /** The text read as a number. */
    float getValueForText(const juce::String& text) const override;

    /** True when the slot drives another slot. */
    bool isMetaParameter() const override;

    Data& getData() noexcept { return *data; }

    /** The slot's value in the host's 0..1 range: sanitized, then converted
        through the range (limited to 0..1). */
    static float convertToHostRange(const juce::NormalisableRange<float>& range, float value) noexcept;

private:
    void onSlotValue(float newValue);

    Data::Ptr data;
    bool recursive = false;
    dispatch::SingleValueSource<float>::Listener slotListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomAutomationParameter)
};

} // namespace runa

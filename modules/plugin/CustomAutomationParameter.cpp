/*
 * Links a custom automation slot with a host parameter in both directions. A slot change arrives
 * through the listener and is reported to the host in the 0..1 range; a host change arrives in
 * setValue() and is sent to the slot in the slot's own range. Both paths set the shared recursive
 * flag, which keeps setValue() from passing an echo to the slot again.
 */
#include "modules/plugin/CustomAutomationParameter.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/MainController.h"

namespace runa
{

CustomAutomationParameter::CustomAutomationParameter(Data::Ptr slot)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(slot->getId(), 0), slot->getId()), data(slot),
      slotListener(data->getMainController()->getRootDispatcher(), *this,
                   [this](int, float newValue) { onSlotValue(newValue); })
{
    slotListener.addListenerToSlotGroup(data->getValueSource(), 0, dispatch::DispatchType::sendNotificationSync);
}

CustomAutomationParameter::~CustomAutomationParameter() = default;

// For a linear range of 0..200, a value of 50 gives 0.25 and 300 ends at 1.
float CustomAutomationParameter::convertToHostRange(const juce::NormalisableRange<float>& range, float value) noexcept
{
    FloatSanitizers::sanitizeFloatNumber(value);

    // An empty range divides by zero; the sanitizer turns that into 0.
    auto normalised = range.convertTo0to1(value);
    FloatSanitizers::sanitizeFloatNumber(normalised);
    return juce::jlimit(0.0f, 1.0f, normalised);
}

void CustomAutomationParameter::onSlotValue(float newValue)
{
    // setValueNotifyingHost() calls setValue() on this object; the flag makes that call return at
    // once.
    const juce::ScopedValueSetter<bool> svs(recursive, true);
    setValueNotifyingHost(convertToHostRange(data->getRange(), newValue));
}

float CustomAutomationParameter::getValue() const
{
    return convertToHostRange(data->getRange(), data->getLastValue());
}

void CustomAutomationParameter::setValue(float newValue)
{
    if (recursive)
        return;

    // If the slot answers by running onSlotValue() inside this call, the inner setter restores
    // true, not false, so the guard holds until the outer one ends.
    const juce::ScopedValueSetter<bool> svs(recursive, true);
    data->call(data->getRange().convertFrom0to1(juce::jlimit(0.0f, 1.0f, newValue)), juce::sendNotificationSync);
}

float CustomAutomationParameter::getValueForText(const juce::String& text) const
{
    return text.getFloatValue();
}

bool CustomAutomationParameter::isMetaParameter() const
{
    for (auto* c : data->getConnections())
        if (dynamic_cast<const Data::MetaConnection*>(c) != nullptr)
            return true;

    return false;
}

} // namespace runa

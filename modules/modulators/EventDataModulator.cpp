/*
 * Turns one slot of the data written for an event into a modulation value from 0 to 1 at the
 * moment its voice starts. Both parameters are brought into range by applyAttribute before they
 * are stored, so calculateVoiceStartValue uses them without checking again. The lookup goes
 * through readEventData, and the stored default steps in whenever that reports no value.
 */
#include "modules/modulators/EventDataModulator.h"

#include "weavenet/routing/GlobalRoutingManager.h"

#include <cmath>

namespace runa
{

int sanitiseEventDataSlot(float value) noexcept
{
    // The finite and magnitude tests come before the cast because converting a float that does not
    // fit an int is undefined; such input counts as 0. Traced: 3.7 gives 3, 17 gives 16, 256 wraps
    // to 0, 300 wraps to 44 and so gives 16, and -0.5 truncates to 0 and stays slot 0.
    const int truncated = std::isfinite(value) && std::abs(value) < 1.0e9f ? static_cast<int>(value) : 0;
    const int wrapped = static_cast<int>(static_cast<std::uint8_t>(truncated & 0xFF));

    // a negative value wraps high as an unsigned byte: it becomes 16 as well
    return truncated < 0 || wrapped > 16 ? 16 : wrapped;
}

bool readEventData(MainController* mc, std::uint16_t eventId, int slot, double& value) noexcept
{
    auto* block = weavenet::routing::GlobalRoutingManager::findEventDataBlock(mc);

    if (block == nullptr || eventId == 0)
        return false;

    // The caller's value is written only on success, so on false it still holds what it held
    // before.
    if (const auto v = block->getValue(eventId, static_cast<std::uint8_t>(slot)))
    {
        value = *v;
        return true;
    }

    return false;
}

//==============================================================================
EventDataModulator::EventDataModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode)
{
    weavenet::routing::GlobalRoutingManager::getOrCreate(mc);

    parameterNames.add("SlotIndex");
    parameterNames.add("DefaultValue");
    updateParameterSlots();
}

EventDataModulator::~EventDataModulator() = default;

float EventDataModulator::getAttribute(int index) const
{
    switch (index)
    {
    case SlotIndex:
        return static_cast<float>(slotIndex.get());
    case DefaultValue:
        return defaultValue;
    default:
        return 0.0f;
    }
}

void EventDataModulator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (index == SlotIndex)
        slotIndex = sanitiseEventDataSlot(value);
    else if (index == DefaultValue)
        defaultValue = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
}

float EventDataModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    double v = 0.0;

    if (readEventData(getMainController(), e.getEventId(), slotIndex.get(), v))
        return juce::jlimit(0.0f, 1.0f, static_cast<float>(v));

    return defaultValue;
}

juce::ValueTree EventDataModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();
    v.setProperty("SlotIndex", getAttribute(SlotIndex), nullptr);
    v.setProperty("DefaultValue", getAttribute(DefaultValue), nullptr);
    return v;
}

void EventDataModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);

    // A property that the tree lacks is passed on as 0.
    for (int i = 0; i < numParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa

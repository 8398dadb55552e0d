#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** The slot index rule of the event-data modulators: truncated, taken modulo
    256, 0..16 kept and anything larger 16 (which reads slot 0). */
int sanitiseEventDataSlot(float value) noexcept;

/** The value a script wrote for the event id and slot through the routing
    manager's event-data table, or none (no table, event 0, a record that
    another event took since). Lock-free. */
bool readEventData(MainController* mc, std::uint16_t eventId, int slot, double& value) noexcept;

/** "EventDataModulator": the value of an event-data slot at voice start,
    clamped to 0..1, else the default value. */
class EventDataModulator : public VoiceStartModulator
{
public:
    enum Parameters
    {
        SlotIndex = 0,
        DefaultValue,
        numParameters
    };

    EventDataModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~EventDataModulator() override;

    static juce::Identifier getClassType() { return "EventDataModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Event Data Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a modulation value based on the event data written through the global routing manager.";
    }

    /** The stored values; 0 for other indexes. */
    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    RelaxedAtomic<int> slotIndex{0};
    RelaxedAtomic<float> defaultValue{0.0f};
};

} // namespace runa

#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "scripting/modules/HardcodedScriptProcessor.h"

#include <array>
#include <atomic>

namespace runa
{

/** Plays every note at its release instead of its start; with
    "TimeAttenuate" on, the velocity follows "TimeTable" over the held time
    relative to "Time" seconds. In MPE mode the note-off's velocity is used. */
class ReleaseTriggerScriptProcessor : public HardcodedScriptProcessor,
                                      public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    ReleaseTriggerScriptProcessor(MainController* mc, const juce::String& id);
    ~ReleaseTriggerScriptProcessor() override;

    static juce::Identifier getClassType() { return "ReleaseTrigger"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Release Trigger"; }
    juce::String getDescription() const override
    {
        return "Allows release trigger functionality with a time variant decrease of the velocity. ";
    }

    void onInit() override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onNoteOn() override;
    void onNoteOff() override;

    void onMpeModeChange(bool isEnabled) override { mpeEnabled = isEnabled; }
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

    /** The held time over "Time", in 0..1; 1 for a time of 0 or below. */
    static double getTimeRatio(double heldSeconds, double timeSeconds);

private:
    /** Seconds since start at the current event. */
    double getEventTime() const;

    const juce::Identifier timeAttenuate{"TimeAttenuate"};
    const juce::Identifier time{"Time"};
    const juce::Identifier timeTable{"TimeTable"};

    std::array<RunaEvent, 128> noteOns;
    std::array<double, 128> noteOnTimes{};
    float attenuationFactor = 1.0f;
    double lastTimeRatio = 0.0;
    std::atomic<bool> mpeEnabled{false};
};

} // namespace runa

/*
 * Declares a channel filter whose note and controller callbacks share one test, with the settings
 * cached in members so that the test does not look up knobs.
 */
#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "scripting/modules/HardcodedScriptProcessor.h"

#include <atomic>
#include <bitset>

namespace runa
{

/** Ignores note and controller events of other channels than the selected
    one; in MPE mode those outside the MPE channel range (and channel 1). */
class ChannelFilterScriptProcessor : public HardcodedScriptProcessor,
                                     public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    ChannelFilterScriptProcessor(MainController* mc, const juce::String& id);
    ~ChannelFilterScriptProcessor() override;

    static juce::Identifier getClassType() { return "ChannelFilter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Channel Filter"; }
    juce::String getDescription() const override { return "Filters messages that do not fit the given channel."; }

    void onInit() override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onNoteOn() override { filter(); }
    void onNoteOff() override { filter(); }
    // The base class also sends pitch bend and aftertouch here, so they are filtered like
    // controllers.
    void onController() override { filter(); }

    void onMpeModeChange(bool isEnabled) override { mpeEnabled = isEnabled; }
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

private:
    void filter();

    // These identifiers both create the knobs and tell them apart in onControl();
    // finishConstruction() takes them over as parameter names.
    const juce::Identifier channelNumber{"channelNumber"};
    const juce::Identifier mpeStart{"mpeStart"};
    const juce::Identifier mpeEnd{"mpeEnd"};

    int channel = 1;
    // Atomic so that the listener callback can write it while filter() reads it. The flag just
    // selects a branch and publishes no other data, so a relaxed load is enough.
    std::atomic<bool> mpeEnabled{false};
    std::bitset<16> mpeChannels;
};

} // namespace runa

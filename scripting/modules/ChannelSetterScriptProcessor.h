/*
 * Declares a processor that sends its note and controller callbacks to one helper, which
 * overwrites the event's channel with the cached knob value.
 */
#pragma once

#include "scripting/modules/HardcodedScriptProcessor.h"

namespace runa
{

/** Writes its channel into every note and controller event. */
class ChannelSetterScriptProcessor : public HardcodedScriptProcessor
{
public:
    ChannelSetterScriptProcessor(MainController* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "ChannelSetter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Channel Setter"; }
    juce::String getDescription() const override { return "Changes the MIDI channel of every incoming message."; }

    void onInit() override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onNoteOn() override { setChannel(); }
    void onNoteOff() override { setChannel(); }
    // Pitch bend and aftertouch arrive here as well, while all-notes-off and timer events have
    // callbacks of their own and keep their channel.
    void onController() override { setChannel(); }

private:
    void setChannel();

    int channel = 1;
};

} // namespace runa

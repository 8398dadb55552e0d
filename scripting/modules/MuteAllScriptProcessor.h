/*
 * A note filter driven by two flags and a set of key bits: onControl() copies the button states to
 * the flags, and the note callbacks read them and keep the bits.
 */
#pragma once

#include "scripting/modules/HardcodedScriptProcessor.h"

#include <bitset>

namespace runa
{

/** Mutes note-ons (and their note-offs) while "ignoreButton" is on; with
    "fixStuckNotes" the note-offs of keys pressed before pass. */
class MuteAllScriptProcessor : public HardcodedScriptProcessor
{
public:
    MuteAllScriptProcessor(MainController* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "MidiMuter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MidiMuter"; }
    juce::String getDescription() const override
    {
        return "Mutes the incoming note-on messages, but leaves everything else through.";
    }

    void onInit() override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onNoteOn() override;
    void onNoteOff() override;

private:
    // These identifiers both name the buttons in onInit() and select the flag in onControl().
    const juce::Identifier ignoreButton{"ignoreButton"};
    const juce::Identifier fixStuckNotesButton{"fixStuckNotes"};

    bool ignoreAll = false;
    bool fixStuckNotes = false;
    // Set by a note-on and cleared by a note-off of the same number, on whatever channel.
    std::bitset<128> keys;
};

} // namespace runa

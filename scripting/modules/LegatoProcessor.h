#pragma once

#include "scripting/modules/HardcodedScriptProcessor.h"

namespace runa
{

/** Monophonic legato: a new key cuts the held one, and releasing the new key
    while the earlier one is still held starts the earlier one again (with the
    velocity of the key just released). Only one earlier key is remembered. */
class LegatoProcessor : public HardcodedScriptProcessor
{
public:
    LegatoProcessor(MainController* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "LegatoWithRetrigger"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Legato with Retrigger"; }
    juce::String getDescription() const override
    {
        return "Enables monophonic mode and retriggers the pressed key if there was a key release. ";
    }

    void onNoteOn() override;
    void onNoteOff() override;

private:
    int lastNote = -1;
    int lastEventId = -1;
    int lastChannel = 0;
    int lastVelocity = 0;
    int retriggerNote = -1;
    int retriggerChannel = -1;
};

} // namespace runa

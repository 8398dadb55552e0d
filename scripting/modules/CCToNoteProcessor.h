#pragma once

#include "scripting/modules/HardcodedScriptProcessor.h"

namespace runa
{

/** Plays the held key each time the selected controller arrives, with the
    controller value as velocity; the keys themselves are muted. The sampler
    group switching it was made for does nothing without a sampler owner. */
class CCToNoteProcessor : public HardcodedScriptProcessor
{
public:
    CCToNoteProcessor(MainController* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "CC2Note"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI CC to Note Generator"; }
    juce::String getDescription() const override { return "deprecated"; }

    void onInit() override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onController() override;

private:
    /** The next pair of round-robin groups, never the previous one; the
        previous one when no other exists. */
    void drawPair();

    const juce::Identifier bypassButton{"Bypass"};
    const juce::Identifier ccSelector{"ccSelector"};

    int selectedController = 0;
    int heldNote = -1;
    int groupCount = 1;
    int lastPair = 0;
    int currentPair = 0;
    bool toggle = false;
    juce::Random random;
};

} // namespace runa

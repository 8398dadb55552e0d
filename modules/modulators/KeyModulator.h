/*
 * Declares a voice-start modulator whose whole setting is one lookup table, taken from
 * LookupTableProcessor, rather than numbered parameters.
 */
#pragma once

#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** The note number, shaped by a table, as a voice value. */
class KeyModulator : public VoiceStartModulator, public LookupTableProcessor
{
public:
    KeyModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~KeyModulator() override;

    // The type id matches neither the class name nor the displayed name, so a search for either
    // will miss it.
    static juce::Identifier getClassType() { return "KeyNumber"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Notenumber Modulator"; }
    juce::String getDescription() const override { return "Creates a modulation value based on the note-number."; }

    // There are no parameters: every index reads 0 and writes are dropped.
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    /** The table at note number / 127. */
    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;
};

} // namespace runa

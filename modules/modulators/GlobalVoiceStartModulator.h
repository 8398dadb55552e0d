/*
 * Declares a voice-start modulator that computes nothing of its own and passes on a connected
 * source's value. VoiceStartModulator asks for one value per started voice, while GlobalModulator
 * finds the source and keeps the parameters behind the attribute methods.
 */
#pragma once

#include "modules/modulators/GlobalModulator.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** Reads the start value a global voice-start modulator computed for the
    note. */
class GlobalVoiceStartModulator : public VoiceStartModulator, public GlobalModulator
{
public:
    static juce::Identifier getClassType() { return "GlobalVoiceStartModulator"; }

    GlobalVoiceStartModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~GlobalVoiceStartModulator() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Voice Start Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global VoiceStartModulator (eg. Velocity).";
    }

    ModulatorType getModulatorType() const override { return VoiceStart; }

    float getAttribute(int index) const override { return getGlobalAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        setGlobalAttribute(index, value, false);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** 1.0 unconnected; else the source's value for the note through table
        and inversion. */
    float calculateVoiceStartValue(const RunaEvent& e) override;

    // Both bases share one tree: the voice-start part creates it and the global part adds its own
    // properties, so their property names must not clash. Loading hands the same tree to both in
    // that order.
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;
};

} // namespace runa

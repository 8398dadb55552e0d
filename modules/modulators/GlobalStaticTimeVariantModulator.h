/*
 * Combines a voice-start modulator with the global connection, so that a continuously changing
 * source can be frozen at note-on. The voice-start base supplies the per-voice handling, while the
 * options, the connection and their saved state come from GlobalModulator.
 */
#pragma once

#include "modules/modulators/GlobalModulator.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** Takes the last value of a global time-variant modulator when a voice
    starts. */
class GlobalStaticTimeVariantModulator : public VoiceStartModulator, public GlobalModulator
{
public:
    static juce::Identifier getClassType() { return "GlobalStaticTimeVariantModulator"; }

    GlobalStaticTimeVariantModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    // The modulator base is listed first so that it is still alive when the GlobalModulator part
    // disconnects through it.
    ~GlobalStaticTimeVariantModulator() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Static Time Variant Modulator"; }
    juce::String getDescription() const override
    {
        return "A voice start modulator that connects to a global TimeVariantModulator (eg. LFO).";
    }

    ModulatorType getModulatorType() const override { return StaticTimeVariant; }

    float getAttribute(int index) const override { return getGlobalAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        // Passing true selects the strict threshold: 0.4 leaves UseTable off and 0.6 turns it on.
        setGlobalAttribute(index, value, true);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** 1.0 unconnected; else the source's last value through table and
        inversion. */
    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;
};

} // namespace runa

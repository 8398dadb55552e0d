#pragma once

#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/GlobalModulator.h"

#include <cstdint>

namespace runa
{

/** Copies the voice signal of a global envelope; unconnected it is a gate
    from note-on to note-off. */
class GlobalEnvelopeModulator : public EnvelopeModulator, public GlobalModulator
{
public:
    static juce::Identifier getClassType() { return "GlobalEnvelopeModulator"; }

    static constexpr int MaxVoices = 256;

    GlobalEnvelopeModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~GlobalEnvelopeModulator() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Envelope Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global EnvelopeModulator (eg. AHDSR).";
    }

    ModulatorType getModulatorType() const override { return Envelope; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    /** "UseTable" and "Inverted" in place of the envelope options (which
        keep their defaults). */
    float getAttribute(int index) const override { return getGlobalAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        setGlobalAttribute(index, value, true);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The source's channel for the current voice (a unison group's voices
        share one), else the neutral value. */
    void calculateBlock(int startSample, int numSamples) override;

    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;
    bool isPlaying(int voiceIndex) const override;

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new ModulatorState(voiceIndex); }

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    bool isConnected() const { return getConnectedContainer() != nullptr && getSourceModulator() != nullptr; }

    /** The channel of the source this voice reads. */
    int getSourceVoiceIndex(int voiceIndex) const;

    std::uint8_t voicePlaying[MaxVoices] = {};
};

} // namespace runa

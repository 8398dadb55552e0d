#pragma once

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"

namespace runa
{

class NoiseSynth;

/** The sound of the noise generator: every note, channel and velocity. */
class NoiseSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A voice of white noise in -1..1, the same on both channels. Its
    generator belongs to the voice and is used by the audio thread only. */
class NoiseVoice : public ModulatorSynthVoice
{
public:
    explicit NoiseVoice(NoiseSynth* owner);

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;

    /** Restarts the voice's generator; call while the voice does not render. */
    void setRandomSeed(juce::int64 seed) { random.setSeed(seed); }

private:
    NoiseSynth* noiseSynth;
    juce::Random random;
};

/** "Noise": a polyphonic white-noise generator; its pitch chain is
    bypassed. */
class NoiseSynth : public ModulatorSynth
{
public:
    NoiseSynth(MainController* mc, const juce::String& id, int numVoices);
    ~NoiseSynth() override;

    static juce::Identifier getClassType() { return "Noise"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Noise Generator"; }
    juce::String getDescription() const override { return "A simple noise generator."; }

    /** Voice i continues with seed + i; call while no block renders. */
    void setRandomSeed(juce::int64 seed);

    JUCE_DECLARE_NON_COPYABLE(NoiseSynth)
};

} // namespace runa

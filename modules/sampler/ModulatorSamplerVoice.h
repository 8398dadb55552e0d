#pragma once

#include "modules/synth/ModulatorSynthVoice.h"

namespace runa
{

/** A voice of the sampler. It keeps the sound it was started with, so the
    sampler's last started voice names the sound being played; it streams
    no samples and renders silence. */
class ModulatorSamplerVoice : public ModulatorSynthVoice
{
public:
    explicit ModulatorSamplerVoice(ModulatorSynth* owner) : ModulatorSynthVoice(owner) {}

    /** The base start, then tells the sampler of the sound. */
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;

    void computeBlock(int startSample, int numSamples) override;
};

} // namespace runa

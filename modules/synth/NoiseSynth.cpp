/*
 * Renders polyphonic white noise. Each voice fills its left channel from its own random generator,
 * then applies gain modulation and the voice effects in place, so the note number has no part in
 * the raw signal.
 */
#include "modules/synth/NoiseSynth.h"

#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"

namespace runa
{

// The index keeps voices built within the same millisecond from sharing a seed, which would make
// them play identical noise.
NoiseVoice::NoiseVoice(NoiseSynth* owner)
    : ModulatorSynthVoice(owner), noiseSynth(owner), random(juce::Time::currentTimeMillis() + getVoiceIndex())
{
}

void NoiseVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);
    uptime = 0.0;
    // A step of 1 makes uptime count the samples rendered since the note started.
    pitchDelta = 1.0;
    startPitchDelta = 1.0;
}

void NoiseVoice::computeBlock(int startSample, int numSamples)
{
    float* left = voiceBuffer.getWritePointer(0, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        // nextInt gives 0 to 32767, so both ends are reached: 0 maps to -1 and 32767 to 1.
        left[i] = static_cast<float>(random.nextInt(32768)) / 32767.0f * 2.0f - 1.0f;
        uptime += pitchDelta;
    }

    applyGainModulation(startSample, numSamples, true);
    noiseSynth->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

//==============================================================================
NoiseSynth::NoiseSynth(MainController* mc, const juce::String& id, int numVoices) : ModulatorSynth(mc, id, numVoices)
{
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new NoiseVoice(this));

    addSound(new NoiseSound());
    finishChainSetup();

    getPitchChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
}

NoiseSynth::~NoiseSynth() = default;

void NoiseSynth::setRandomSeed(juce::int64 seed)
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<NoiseVoice*>(getVoice(i)))
            v->setRandomSeed(seed + i);
}

} // namespace runa

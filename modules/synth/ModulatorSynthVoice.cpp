/*
 * Carries a voice from its start event to its reset and shapes what the concrete voice writes into
 * the voice buffer. A rendered sub-block passes through the volume fade and the kill fade, is
 * added to the target and closes with the end test, which also runs at note-off. The steps share
 * state: a constant fade gain of 0 raises the kill flag, and the kill fade then shrinks its gain
 * until the end test resets the voice. The voice index selects this voice's state in the owner's
 * chains and effects.
 */
#include "modules/synth/ModulatorSynthVoice.h"

#include "core/util/FloatSanitizers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/UniformVoiceHandler.h"

#include <cmath>

namespace runa
{

ModulatorSynthVoice::ModulatorSynthVoice(ModulatorSynth* owner)
    : voiceBuffer(2, 0), voiceIndex(owner != nullptr ? owner->getNumVoices() : 0), ownerSynth(owner)
{
}

ModulatorSynthVoice::~ModulatorSynthVoice() = default;

bool ModulatorSynthVoice::canPlaySound(juce::SynthesiserSound* s)
{
    return s != nullptr;
}

void ModulatorSynthVoice::startNote(int, float, juce::SynthesiserSound*, int)
{
    // The kill fade gain is not restored here; resetVoice() does that, and setStartEvent() sets
    // the fade values.
    killThisVoice = false;
    uptime = 0.0;
    pitchDelta = 0.0;
    startPitchDelta = 0.0;
    released = false;
    active = true;
}

void ModulatorSynthVoice::stopNote(float, bool)
{
    released = true;

    // Has to precede the end test, which asks the gain chain whether this index still plays. Both
    // arguments are ignored, so envelopes may finish even when no tail-off is allowed.
    if (ownerSynth != nullptr)
        ownerSynth->stopVoiceModulation(voiceIndex);

    endIfFinished();
}

void ModulatorSynthVoice::renderNextBlock(juce::AudioBuffer<float>& target, int startSample, int numSamples)
{
    if (!active)
        return;

    computeBlock(startSample, numSamples);
    applyVolumeFade(startSample, numSamples);

    // Tested after the volume fade because that step can raise the flag within this same
    // sub-block.
    if (killThisVoice)
        applyKillFade(startSample, numSamples);

    const int numChannels = juce::jmin(voiceBuffer.getNumChannels(), target.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
        target.addFrom(c, startSample, voiceBuffer, c, startSample, numSamples);

    endIfFinished();
}

void ModulatorSynthVoice::applyVolumeFade(int startSample, int numSamples) noexcept
{
    // A ramp's last step lands exactly on its target, so the exact comparison skips a finished
    // fade to 1, while a finished fade to 0 reaches the constant path in the next sub-block.
    if (gainFadeRamp.isRunning())
        applyGainFade(startSample, numSamples);
    else if (fadeGain != 1.0f)
        applyConstantFadeGain(startSample, numSamples);
}

void ModulatorSynthVoice::prepareToPlay(double sampleRate, int blockSize)
{
    setCurrentPlaybackSampleRate(sampleRate);

    if (blockSize > 0)
        resizeVoiceBuffer(blockSize);
}

void ModulatorSynthVoice::resizeVoiceBuffer(int blockSize)
{
    ModulatorSynth::resizeBufferForDevice(voiceBuffer, voiceBuffer.getNumChannels(), blockSize);
}

void ModulatorSynthVoice::deactivate()
{
    pitchDelta = 0.0;
    active = false;
}

void ModulatorSynthVoice::resetVoice()
{
    // Makes the playing sound null, by which endIfFinished() recognises a voice that is already
    // reset and avoids releasing its uniform voice index twice.
    clearCurrentNote();
    setKeyDown(false);

    if (ownerSynth != nullptr)
    {
        for (auto* chain : {ownerSynth->getGainChain(), ownerSynth->getPitchChain()})
            if (chain != nullptr && chain->hasAnyEnvelopes())
                chain->reset(voiceIndex);

        if (auto* fx = ownerSynth->getEffectChain())
            fx->resetVoice(voiceIndex);
    }

    killFadeGain = 1.0f;
    pitchDelta = 0.0;
    startTime = std::numeric_limits<double>::max();
    uptime = 0.0;
    pitchFadeRamp.setCurrentAndTarget(1.0);
    pitchFadeFactor = 1.0;
    released = false;
    active = false;
    killThisVoice = false;
    gainFadeRamp.setCurrentAndTarget(1.0f);
    fadeGain = 1.0f;

    if (ownerSynth != nullptr)
        ownerSynth->addVoiceToRemove(this);

    currentEvent = RunaEvent();

    if (ownerSynth != nullptr)
        if (auto* uvh = ownerSynth->getUniformVoiceHandler())
            uvh->decVoiceCounter(ownerSynth, voiceIndex);
}

void ModulatorSynthVoice::endIfFinished()
{
    // already reset (a voice may reset itself while rendering)
    if (getCurrentlyPlayingSound() == nullptr)
        return;

    // A kill fade that is still audible does not hold the voice; the tests below may end it
    // sooner.
    if (killThisVoice && FloatSanitizers::isSilence(killFadeGain))
    {
        resetVoice();
        return;
    }

    if (ownerSynth != nullptr)
    {
        auto* g = ownerSynth->getGainChain();

        if (g != nullptr && g->hasActiveEnvelopes() && g->isPlaying(voiceIndex))
            return;

        if (auto* fx = ownerSynth->getEffectChain())
            if (fx->hasTailingVoiceEffects())
                return;
    }

    resetVoice();
}

void ModulatorSynthVoice::setStartEvent(const RunaEvent& e)
{
    currentEvent = e;
    transposeAmount = e.getTransposeAmount();

    const int gainDb = e.getGain();
    // A gain of -6 gives about 0.501 and 0 gives exactly 1, which skips the fade. At -100 or below
    // the gain is exactly 0, so the first sub-block raises the kill flag.
    fadeGain = gainDb > -100 ? static_cast<float>(std::pow(10.0, 0.05 * gainDb)) : 0.0f;
    pitchFadeFactor = e.getPitchFactor();

    gainFadeRamp.setCurrentAndTarget(fadeGain);
    pitchFadeRamp.setCurrentAndTarget(pitchFadeFactor);
}

int ModulatorSynthVoice::addToStartOffset(int n) noexcept
{
    const int old = currentEvent.getStartOffset();
    // The sum is stored in 16 bits and must stay within 65535: 65530 + 10 would become 4.
    currentEvent.setStartOffset(static_cast<std::uint16_t>(old + n));
    return old;
}

void ModulatorSynthVoice::applyKillFade(int startSample, int numSamples) noexcept
{
    const int numChannels = voiceBuffer.getNumChannels();
    auto* const* channels = voiceBuffer.getArrayOfWritePointers();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // The gain carries over between sub-blocks; with factor 0.5 a fresh fade scales successive
        // samples by 0.5, 0.25 and 0.125.
        killFadeGain *= killFadeFactor;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= killFadeGain;
    }
}

void ModulatorSynthVoice::setVolumeFade(double fadeTimeSeconds, float targetGain) noexcept
{
    if (fadeTimeSeconds != 0.0)
    {
        // At 48000 Hz, 0.5 s gives 24000 steps, while 0.00001 s floors to 0 steps and jumps to the
        // target.
        gainFadeRamp.rampTo(targetGain, static_cast<int>(std::floor(fadeTimeSeconds * getSampleRate())));
        fadeGain = gainFadeRamp.current;
    }
    else
    {
        gainFadeRamp.setCurrentAndTarget(targetGain);
        fadeGain = targetGain;
    }
}

void ModulatorSynthVoice::setPitchFade(double fadeTimeSeconds, double targetPitchFactor) noexcept
{
    if (fadeTimeSeconds != 0.0)
    {
        pitchFadeRamp.rampTo(targetPitchFactor, static_cast<int>(std::floor(fadeTimeSeconds * getSampleRate())));

        // Only a jump is taken over here; a running ramp updates the factor sample by sample in
        // applyPitchFade().
        if (!pitchFadeRamp.isRunning())
            pitchFadeFactor = pitchFadeRamp.current;
    }
    else
    {
        pitchFadeRamp.setCurrentAndTarget(targetPitchFactor);
        pitchFadeFactor = targetPitchFactor;
    }
}

void ModulatorSynthVoice::applyGainFade(int startSample, int numSamples) noexcept
{
    const int numChannels = voiceBuffer.getNumChannels();
    auto* const* channels = voiceBuffer.getArrayOfWritePointers();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // If the ramp ends inside the range, the remaining samples get the target gain.
        fadeGain = gainFadeRamp.getNext();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= fadeGain;
    }
}

void ModulatorSynthVoice::applyConstantFadeGain(int startSample, int numSamples) noexcept
{
    if (fadeGain == 0.0f)
        killThisVoice = true;

    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply(voiceBuffer.getWritePointer(c, startSample), fadeGain, numSamples);
}

double ModulatorSynthVoice::computePitchDeltaFromFade() noexcept
{
    // A running fade is left out because applyPitchFade() multiplies it in per sample. Starting
    // from the saved delta keeps repeated calls from compounding: 2.0 with factor 1.5 gives 3.0
    // each time.
    const double f = pitchFadeRamp.isRunning() ? 1.0 : pitchFadeFactor;
    pitchDelta = f * startPitchDelta;
    return pitchDelta;
}

void ModulatorSynthVoice::applyPitchFade(float* values, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (pitchFadeRamp.isRunning())
            pitchFadeFactor = pitchFadeRamp.getNext();

        // Indexing starts at 0, so the caller passes a pointer to the first sample of its range.
        values[i] = static_cast<float>(values[i] * pitchFadeFactor);
    }
}

void ModulatorSynthVoice::applyGainModulation(int startSample, int numSamples, bool copyLeftToRight) noexcept
{
    if (ownerSynth == nullptr)
        return;

    const float* gainValues = ownerSynth->getVoiceGainValues();
    const float constantGain = ownerSynth->getConstantGainValue();
    const int numChannels = copyLeftToRight ? 1 : juce::jmin(2, voiceBuffer.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        float* d = voiceBuffer.getWritePointer(c, startSample);

        // Gain values are indexed by the same sample position as the voice buffer and take
        // precedence over the constant gain.
        if (gainValues != nullptr)
            juce::FloatVectorOperations::multiply(d, gainValues + startSample, numSamples);
        else if (constantGain != 1.0f)
            juce::FloatVectorOperations::multiply(d, constantGain, numSamples);
    }

    if (copyLeftToRight && voiceBuffer.getNumChannels() > 1)
        voiceBuffer.copyFrom(1, startSample, voiceBuffer, 0, startSample, numSamples);
}

} // namespace runa

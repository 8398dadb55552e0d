/*
 * Hosts voice effects on voices that produce only silence. A voice clears its buffer, runs the
 * effect chain over it and is ended by endIfFinished, which looks at the effects and the constant
 * gain instead of an envelope. The channel count comes from the routing matrix, and a change there
 * is passed on to the voice buffers, the internal buffer and the routable effects.
 */
#include "modules/synth/SilentSynth.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/LockHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"

namespace runa
{

SilentVoice::SilentVoice(SilentSynth* owner) : ModulatorSynthVoice(owner), silentSynth(owner) {}

void SilentVoice::computeBlock(int startSample, int numSamples)
{
    // The effects work in place, so without the clear they would process their own output of the
    // previous block again.
    voiceBuffer.clear(startSample, numSamples);
    silentSynth->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

void SilentVoice::prepareToPlay(double sampleRate, int blockSize)
{
    const int numChannels = silentSynth->getMatrix().getNumSourceChannels();
    // A negative block size becomes 0. The last argument lets the buffer keep its memory when the
    // new size fits into it.
    voiceBuffer.setSize(numChannels, juce::jmax(0, blockSize), true, true, true);
    ModulatorSynthVoice::prepareToPlay(sampleRate, blockSize);
}

void SilentVoice::endIfFinished()
{
    if (getCurrentlyPlayingSound() == nullptr)
        return;

    // A killed voice ends only after its fade has reached silence, since cutting it earlier could
    // click. This comes before the tail check, so a tail does not keep a killed voice alive.
    if (isBeingKilled() && FloatSanitizers::isSilence(getKillFadeGain()))
    {
        resetVoice();
        return;
    }

    auto* fx = silentSynth->getEffectChain();

    // With no tail to wait for, the voice ends here even while its key is held.
    if (fx == nullptr || !fx->hasTailingVoiceEffects())
    {
        resetVoice();
        return;
    }

    // With a tailing effect, both conditions are needed: a held note stays alive at zero gain, and
    // a released one stays until the gain is silent.
    if (hasReceivedNoteOff() && FloatSanitizers::isSilence(silentSynth->getConstantGainValue()))
        resetVoice();
}

//==============================================================================
SilentSynth::SilentSynth(MainController* mc, const juce::String& id, int numVoices) : ModulatorSynth(mc, id, numVoices)
{
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new SilentVoice(this));

    addSound(new SilentSound());
    finishChainSetup();

    getGainChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    getPitchChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    getMatrix().setAllowResizing(true);
}

SilentSynth::~SilentSynth() = default;

void SilentSynth::beforeVoiceRendering(int startSample, int numSamples)
{
    effectChain->preRenderCallback(startSample, numSamples);
}

void SilentSynth::numSourceChannelsChanged()
{
    const int numChannels = getMatrix().getNumSourceChannels();

    {
        // the voice buffers and the internal buffer are reallocated
        const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        // Before the first preparation there is no sample rate to prepare the voices with, so only
        // the internal buffer is changed.
        if (getSampleRate() > 0.0)
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = getModulatorSynthVoice(i))
                    v->prepareToPlay(getSampleRate(), getBlockSize());

        internalBuffer.setSize(numChannels, internalBuffer.getNumSamples(), true, true, true);
    }

    // The effects are updated after the audio lock has been released. Both sides of their matrices
    // take the new count, since they work in place on the generator's channels.
    for (int i = 0; i < effectChain->getNumChildren(); ++i)
    {
        if (auto* rp = dynamic_cast<RoutableProcessor*>(effectChain->getChild(i)))
        {
            rp->getMatrix().setNumSourceChannels(numChannels, juce::sendNotification);
            rp->getMatrix().setNumDestinationChannels(numChannels, juce::sendNotification);
        }
    }
}

} // namespace runa

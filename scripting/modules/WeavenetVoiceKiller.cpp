/*
 * Keeps one atomic playing flag per voice, and that flag alone decides whether the envelope counts
 * as sounding. startVoice() raises it, reset() and onVoiceReset() lower it, and isPlaying() and
 * getNumActiveVoices() read it. The rendered gain stays at 1.0 throughout, so ending a voice
 * changes no samples here. The constructor also starts a delayed callback that hands the object to
 * the owning sound generator.
 */
#include "scripting/modules/WeavenetVoiceKiller.h"

#include "core/threads/ReadWriteSpinLock.h"
#include "frontend/LockHelpers.h"
#include "modules/synth/ModulatorSynth.h"
#include "weavenet/network/DspNetworkHolder.h"

#include <juce_events/juce_events.h>

namespace runa
{

WeavenetVoiceKiller::WeavenetVoiceKiller(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode)
{
    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    // This state has index -1 and stays outside the states array, so no flag lookup reaches it and
    // it never adds to the active count.
    monophonicState.reset(createSubclassedState(-1));

    juce::WeakReference<WeavenetVoiceKiller> weakThis(this);

    juce::Timer::callAfterDelay(RegistrationDelayMs,
                                [weakThis]()
                                {
                                    if (auto* k = weakThis.get())
                                        k->registerWithOwnerSynth();
                                });
}

WeavenetVoiceKiller::~WeavenetVoiceKiller()
{
    // Runs before the base destructors, so that the weak reference in the delayed callback reads
    // null instead of a half-destroyed object.
    masterReference.clear();
}

WeavenetVoiceKiller::State* WeavenetVoiceKiller::stateFor(int voiceIndex) const noexcept
{
    // An index of -1 or states.size() gives null, which the callers treat as a voice that is not
    // playing.
    return juce::isPositiveAndBelow(voiceIndex, states.size()) ? static_cast<State*>(states.getUnchecked(voiceIndex))
                                                               : nullptr;
}

void WeavenetVoiceKiller::setPlaying(int voiceIndex, bool shouldPlay) noexcept
{
    if (auto* s = stateFor(voiceIndex))
        s->playing.exchange(shouldPlay ? 1 : 0);
}

float WeavenetVoiceKiller::startVoice(int voiceIndex)
{
    setPlaying(voiceIndex, true);
    return 1.0f;
}

void WeavenetVoiceKiller::calculateBlock(int startSample, int numSamples)
{
    juce::FloatVectorOperations::fill(getCalculatedValues() + startSample, 1.0f, numSamples);
}

bool WeavenetVoiceKiller::isPlaying(int voiceIndex) const
{
    auto* s = stateFor(voiceIndex);
    return s != nullptr && s->playing.load() != 0;
}

void WeavenetVoiceKiller::reset(int voiceIndex)
{
    EnvelopeModulator::reset(voiceIndex);
    setPlaying(voiceIndex, false);
}

void WeavenetVoiceKiller::onVoiceReset(bool allVoices, std::int32_t voiceIndex)
{
    if (!allVoices)
    {
        setPlaying(voiceIndex, false);
        return;
    }

    for (int i = 0; i < states.size(); ++i)
        setPlaying(i, false);
}

std::int32_t WeavenetVoiceKiller::getNumActiveVoices() const
{
    std::int32_t n = 0;

    for (int i = 0; i < states.size(); ++i)
        n += isPlaying(i) ? 1 : 0;

    return n;
}

void WeavenetVoiceKiller::registerWithOwnerSynth()
{
    if (registered)
        return;

    auto* owner = getParentProcessor(true);
    auto* parent = getParentProcessor(false);

    if (owner == nullptr)
        return;

    // Outside the gain chain the handover is skipped, yet registered is still set below; the early
    // returns leave it false, so a later call can try again.
    if (parent != nullptr && parent == owner->getChild(ModulatorSynth::GainChain))
    {
        auto* holder = dynamic_cast<weavenet::DspNetwork::Holder*>(owner);

        if (holder == nullptr)
            return;

        // the voices read the resetter under the audio lock when they start,
        // the nodes under the network lock while the network renders
        const LockHelpers::SafeLock audioLock(getMainController(), LockHelpers::Type::AudioLock);

        if (audioLock.isRefused())
            return;

        // Taken inside the audio lock; both are held until setVoiceKiller() has returned.
        ReadWriteSpinLock::ScopedWriteLock sl(holder->getNetworkLock());
        holder->setVoiceKiller(this);
    }

    registered = true;
}

} // namespace runa

/*
 * Renders an effect inside each voice and keeps the data needed to tell when a voice has gone
 * quiet. For a voice, renderVoice() first computes the modulation over the full range and then
 * calls the subclass in short pieces that read from it. The silence record is set up by
 * startVoice() and ended by reset(). renderVoice() does not run the two suspension checks itself;
 * a subclass that skips silent voices calls them around its own rendering.
 */
#include "modules/effects/VoiceEffectProcessor.h"

namespace runa
{

// At least one record exists, even when the voice count is zero or negative.
VoiceEffectProcessor::VoiceEffectProcessor(MainController* mc, const juce::String& id, int numVoices)
    : EffectProcessor(mc, id, numVoices), voiceStates(static_cast<size_t>(juce::jmax(1, numVoices)))
{
}

VoiceEffectProcessor::~VoiceEffectProcessor() = default;

//==============================================================================
bool VoiceEffectProcessor::isSuspended() const
{
    if (!canSuspendOnSilence())
        return false;

    // One active voice that is not silent keeps the effect running; with no active voice at all it
    // counts as suspended.
    for (const auto& v : voiceStates)
        if (v.active && !v.silent)
            return false;

    return true;
}

void VoiceEffectProcessor::handleEvent(RunaEvent& e)
{
    EffectProcessor::handleEvent(e);
}

//==============================================================================
void VoiceEffectProcessor::preRenderCallback(int startSample, int numSamples)
{
    // a monophonic voice effect shares the voice-0 values like a master effect
    renderModulationChains(startSample, numSamples, monophonic);
}

void VoiceEffectProcessor::renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (!juce::isPositiveAndBelow(voiceIndex, ModulatorChain::MaxVoices))
        return;

    for (auto& slot : modChains)
    {
        auto* c = slot.getChain();

        if (c == nullptr || !c->needsProcessing())
        {
            // Clears the slot so that values of an earlier render are not taken for current ones.
            slot.clear();
            continue;
        }

        // Computed once for the whole range, before the split; applyEffect() finds its part
        // through the start sample it is given.
        slot.calculateVoiceValues(voiceIndex, startSample, numSamples);

        if (slot.isCheckingForConstantValues())
            slot.collapseConstantVoiceValues(voiceIndex, startSample, numSamples);
    }

    int s = startSample;
    int remaining = numSamples;

    // 150 samples become pieces of 64, 64 and 22. The rest is handled after the loop, and a range
    // that divides evenly makes no extra call.
    for (; remaining >= SubBlockSize; remaining -= SubBlockSize, s += SubBlockSize)
        applyEffect(voiceIndex, buffer, s, SubBlockSize);

    if (remaining > 0)
        applyEffect(voiceIndex, buffer, s, remaining);
}

void VoiceEffectProcessor::startVoice(int voiceIndex, const RunaEvent&)
{
    startVoiceModulation(voiceIndex);

    if (canSuspendOnSilence() && juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())))
    {
        auto& v = voiceStates[static_cast<size_t>(voiceIndex)];
        v.active = true;
        v.silent = false;
        v.silentBlocks = 0;
    }
}

// The voice stays marked active, because it may still sound after the stop; only reset() ends it.
void VoiceEffectProcessor::stopVoice(int voiceIndex)
{
    stopVoiceModulation(voiceIndex);
}

void VoiceEffectProcessor::reset(int voiceIndex)
{
    resetVoiceModulation(voiceIndex);

    if (canSuspendOnSilence() && juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())))
        voiceStates[static_cast<size_t>(voiceIndex)].active = false;
}

//==============================================================================
bool VoiceEffectProcessor::isVoiceActive(int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())) &&
           voiceStates[static_cast<size_t>(voiceIndex)].active;
}

bool VoiceEffectProcessor::isVoiceSilent(int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())) &&
           voiceStates[static_cast<size_t>(voiceIndex)].silent;
}

int VoiceEffectProcessor::getNumSilentBlocks(int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size()))
               ? voiceStates[static_cast<size_t>(voiceIndex)].silentBlocks
               : 0;
}

// Works on the count that checkPostSuspension() left from earlier blocks, so the two belong
// together, one before and one after rendering the voice.
bool VoiceEffectProcessor::checkPreSuspension(int voiceIndex, const juce::AudioSampleBuffer& input, int startSample,
                                              int numSamples)
{
    if (!canSuspendOnSilence() || !juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())))
        return false;

    auto& v = voiceStates[static_cast<size_t>(voiceIndex)];

    // The limit itself still renders: with a limit of 10, the input is first examined at a count
    // of 11. Once past it, a silent input lets the voice be skipped while the count stays as it
    // is, and a loud one gets it rendered again.
    if (v.silentBlocks <= getSilenceBlockLimit())
    {
        v.silent = false;
        return false;
    }

    // a loud input wakes the voice up again
    v.silent = isSilent(input, startSample, numSamples);
    return v.silent;
}

bool VoiceEffectProcessor::checkPostSuspension(int voiceIndex, const juce::AudioSampleBuffer& output, int startSample,
                                               int numSamples)
{
    if (!hasTail() && !canSuspendOnSilence())
        return false;

    const bool loud = !isSilent(output, startSample, numSamples);
    setTailActive(loud);

    // An index out of range only skips the counting; the return value still describes the output.
    if (juce::isPositiveAndBelow(voiceIndex, static_cast<int>(voiceStates.size())))
    {
        auto& v = voiceStates[static_cast<size_t>(voiceIndex)];
        // A single loud block starts the count again, so only consecutive silent blocks lead to
        // suspension.
        v.silentBlocks = loud ? 0 : v.silentBlocks + 1;
    }

    return loud;
}

} // namespace runa

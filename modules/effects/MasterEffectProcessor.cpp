/*
 * Runs an effect in place on the two routed channels of a whole buffer and crossfades it against
 * the dry signal when its bypass changes. setRampedBypass() sets a target gain, a step and a
 * countdown in atomics; processWholeBuffer() takes one step per block through advanceRamp() and
 * settles the state when the countdown reaches 0. Outside a fade, effects that allow it are
 * suspended after enough silent blocks. prepareToPlay() has to run first, as the fade length in
 * blocks comes from the sample rate and block size.
 */
#include "modules/effects/MasterEffectProcessor.h"

#include "frontend/MainController.h"

#include <cmath>

namespace runa
{

namespace master_effect_detail
{
/** d[i] = s[i] x a linear ramp from g0 (first sample) towards g1 (excluded). */
void copyWithRamp(float* d, const float* s, int numSamples, float g0, float g1) noexcept
{
    if (g0 == 1.0f && g1 == 1.0f)
    {
        juce::FloatVectorOperations::copy(d, s, numSamples);
        return;
    }

    if (g0 == 0.0f && g1 == 0.0f)
    {
        juce::FloatVectorOperations::clear(d, numSamples);
        return;
    }

    // The end gain is left out so that the next block can start on it: 1 to 0.5 over 4 samples
    // gives 1, 0.875, 0.75, 0.625.
    const float delta = (g1 - g0) / static_cast<float>(numSamples);

    for (int i = 0; i < numSamples; ++i)
        d[i] = s[i] * (g0 + delta * static_cast<float>(i));
}

/** d[i] *= the same ramp. */
void applyRamp(float* d, int numSamples, float g0, float g1) noexcept
{
    // unity leaves d as it is (and keeps the copy below from running in place)
    if (g0 == 1.0f && g1 == 1.0f)
        return;

    // Working in place is fine here, as d[i] depends on s[i] alone.
    copyWithRamp(d, d, numSamples, g0, g1);
}

float peakOf(const float* d, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    const auto r = juce::FloatVectorOperations::findMinAndMax(d, numSamples);
    // The larger magnitude of both extremes counts: a range of -0.8 to 0.5 gives 0.8.
    return juce::jmax(std::abs(r.getStart()), std::abs(r.getEnd()));
}
} // namespace master_effect_detail

//==============================================================================
MasterEffectProcessor::MasterEffectProcessor(MainController* mc, const juce::String& id) : EffectProcessor(mc, id, 1)
{
    // With a limit of 2, processWholeBuffer() runs the effect only when both a left and a right
    // source are routed.
    getMatrix().setChannelLimit(2);
    getMatrix().setAllowResizing(true);
    getMatrix().resetToDefault();
}

MasterEffectProcessor::~MasterEffectProcessor() = default;

//==============================================================================
void MasterEffectProcessor::setBypassed(bool shouldBeBypassed, dispatch::DispatchType n)
{
    // the base does nothing when the flag does not change
    Processor::setBypassed(shouldBeBypassed, n);

    auto* mc = getMainController();
    setRampedBypass(shouldBeBypassed, mc == nullptr || mc->isSoftBypassEnabled());
}

void MasterEffectProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    EffectProcessor::prepareToPlay(newSampleRate, samplesPerBlock);

    if (newSampleRate > 0.0 && samplesPerBlock > 0)
    {
        // A fade lasts about 0.1 s, counted in blocks: 48000 Hz with 512 samples gives 9.375, so 9
        // steps. Blocks longer than 0.1 s give 0 steps, and setRampedBypass() then jumps to the
        // target.
        numRampSteps.store(static_cast<int>(std::floor(newSampleRate / samplesPerBlock * 0.1)));
        rampCountdown.store(0);
        // A running fade is cut short here. Its state stays Fading until the next
        // processWholeBuffer() finds the countdown at 0 and settles it.
        rampCurrent.store(rampTarget.load());
    }

    silentBlocks = 0;
    suspended.store(false);
}

juce::ValueTree MasterEffectProcessor::saveToValueTree() const
{
    auto v = EffectProcessor::saveToValueTree();
    v.addChild(getMatrix().saveToValueTree(), -1, nullptr);
    return v;
}

void MasterEffectProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    EffectProcessor::loadFromValueTree(v);

    const auto matrixTree = v.getChildWithName("RoutingMatrix");

    // A state without this child keeps the current routing.
    if (matrixTree.isValid())
        getMatrix().loadFromValueTree(matrixTree);
}

//==============================================================================
void MasterEffectProcessor::renderBlock(juce::AudioSampleBuffer&, int startSample, int numSamples)
{
    // Just the modulation is rendered here; the audio goes through processWholeBuffer().
    renderModulationChains(startSample, numSamples);
}

bool MasterEffectProcessor::isFadingOut() const
{
    // The target is 0 or 1, so 0.5 tells the two fade directions apart.
    return getSoftBypassState() == Fading && rampTarget.load() < 0.5f;
}

void MasterEffectProcessor::refreshRampedBypass()
{
    const bool b = isBypassed();
    // A bypassed module goes silent at once, an active one fades in.
    setRampedBypass(b, !b);
}

void MasterEffectProcessor::setRampedBypass(bool shouldBeBypassed, bool useRamp)
{
    // A bypass change wakes a suspended effect and restarts the silence count.
    silentBlocks = 0;
    suspended.store(false);

    const int endState = shouldBeBypassed ? Bypassed : Active;
    const float newTarget = shouldBeBypassed ? 0.0f : 1.0f;

    if (!useRamp)
    {
        rampCurrent.store(newTarget);
        rampTarget.store(newTarget);
        rampCountdown.store(0);
        // Stored last with release order: a thread that reads this state with acquire also sees
        // the ramp values written above.
        softBypassState.store(endState, std::memory_order_release);
        return;
    }

    // Repeating the current target leaves a running fade alone instead of restarting it.
    if (newTarget != rampTarget.load())
    {
        rampTarget.store(newTarget);
        const int steps = numRampSteps.load();

        if (steps > 0)
        {
            // The step starts from the gain reached so far, so a fade reversed midway has no jump:
            // from 0.5 back to 1 in 8 steps is 0.0625 per block.
            rampStep.store((newTarget - rampCurrent.load()) / static_cast<float>(steps));
            rampCountdown.store(steps);
        }
        else
        {
            rampCurrent.store(newTarget);
            rampCountdown.store(0);
        }
    }

    int state = softBypassState.load();

    if (state != endState)
        state = Fading;

    // With nothing left to ramp, for example at 0 steps, the end state applies without a fade.
    if (rampCurrent.load() == rampTarget.load())
        state = endState;

    softBypassState.store(state, std::memory_order_release);
}

void MasterEffectProcessor::startMonophonicVoice()
{
    // The base is constructed with a single voice, so its modulation always has index 0.
    startVoiceModulation(0);
}

void MasterEffectProcessor::stopMonophonicVoice()
{
    stopVoiceModulation(0);
}

void MasterEffectProcessor::resetMonophonicVoice()
{
    resetVoiceModulation(0);
}

//==============================================================================
void MasterEffectProcessor::advanceRamp(float& g0, float& g1) noexcept
{
    float current = rampCurrent.load();
    g0 = juce::jmin(current, 1.0f);

    const int countdown = rampCountdown.load();

    if (countdown > 0)
    {
        // the last step lands exactly on the target
        current = countdown == 1 ? rampTarget.load() : current + rampStep.load();
        rampCurrent.store(current);
        rampCountdown.store(countdown - 1);
    }

    // g1 is the g0 of the next block, which keeps the gain continuous across blocks.
    g1 = juce::jmax(current, 0.0f);
}

void MasterEffectProcessor::updateMatrixMeters(const juce::AudioSampleBuffer& buffer, bool bufferIsClear)
{
    auto& m = getMatrix();

    if (!m.areMetersEnabled())
        return;

    if (bufferIsClear)
    {
        float zeros[RoutableProcessor::MatrixData::NumMaxChannels] = {};
        m.setGainValues(zeros, true);
        m.setGainValues(zeros, false);
        return;
    }

    m.handleDisplayValues(buffer, buffer, true);
}

void MasterEffectProcessor::processWholeBuffer(juce::AudioSampleBuffer& buffer)
{
    const int state = softBypassState.load(std::memory_order_acquire);

    if (state == Bypassed)
        return;

    const auto& matrix = getMatrix();
    const int l = getLeftSourceChannel();
    const int r = getRightSourceChannel();
    const int numDestinations = matrix.getNumDestinationChannels();

    if (l >= numDestinations || r >= numDestinations)
        return;

    // An unrouted side is -1. Left 0 without a right source is processed as mono when the channel
    // limit is not 2, and skipped when it is.
    const bool bothSet = l != -1 && r != -1;
    const bool freeRouting = matrix.getChannelLimit() != 2 && !(l == -1 && r == -1);

    if (!(bothSet || freeRouting) || l < 0)
        return;

    // a routed channel the host buffer does not have cannot be processed
    if (l >= buffer.getNumChannels() || r >= buffer.getNumChannels())
        return;

    const int numSamples = buffer.getNumSamples();
    const int numWorkChannels = r != -1 ? 2 : 1;

    // The work buffer refers to the host's channels without copying, so the effect finds its
    // signal in channels 0 and 1 even when 2 and 3 are routed.
    float* workChannels[2] = {buffer.getWritePointer(l), r != -1 ? buffer.getWritePointer(r) : nullptr};
    juce::AudioSampleBuffer work(workChannels, numWorkChannels, numSamples);

    if (state == Fading)
    {
        silentBlocks = 0;
        suspended.store(false);

        float g0 = 1.0f, g1 = 1.0f;
        advanceRamp(g0, g1);

        const bool useDry = !isInSendContainer() && dryBuffer != nullptr &&
                            dryBuffer->getNumChannels() >= numWorkChannels && dryBuffer->getNumSamples() >= numSamples;

        // The dry copy has to be taken before applyEffect() overwrites the input. Its gain
        // complements the wet one, so both add up to 1.
        if (useDry)
            for (int c = 0; c < numWorkChannels; ++c)
                master_effect_detail::copyWithRamp(dryBuffer->getWritePointer(c), work.getReadPointer(c), numSamples,
                                                   1.0f - g0, 1.0f - g1);

        applyEffect(work, 0, numSamples);

        // Read before getWritePointer() below, which resets the cleared flag. The tail is also
        // measured ahead of the ramp, so the fade itself does not make it look finished.
        const bool workCleared = work.hasBeenCleared();
        setTailActive(!isSilent(work, 0, numSamples));

        if (!workCleared)
            for (int c = 0; c < numWorkChannels; ++c)
                master_effect_detail::applyRamp(work.getWritePointer(c), numSamples, g0, g1);

        if (useDry)
        {
            for (int c = 0; c < numWorkChannels; ++c)
            {
                // A cleared wet signal adds nothing, so the dry one simply replaces it.
                if (workCleared)
                    juce::FloatVectorOperations::copy(workChannels[c], dryBuffer->getReadPointer(c), numSamples);
                else
                    juce::FloatVectorOperations::add(workChannels[c], dryBuffer->getReadPointer(c), numSamples);
            }
        }

        int newState = Fading;

        // advanceRamp() has already counted this block, so the last block of the fade settles the
        // state itself.
        if (rampCountdown.load() == 0)
        {
            if (g1 < 0.5f)
            {
                onVoicesKilled();
                newState = Bypassed;
            }
            else
            {
                newState = Active;
            }

            // a bypass change made meanwhile on another thread wins
            int expected = Fading;
            softBypassState.compare_exchange_strong(expected, newState);
        }

        const bool showNothing = newState == Bypassed || workCleared;
        const float left = showNothing ? 0.0f : master_effect_detail::peakOf(workChannels[0], numSamples);
        const float right = (showNothing || r == -1) ? 0.0f : master_effect_detail::peakOf(workChannels[1], numSamples);
        auto values = getDisplayValues();
        values.outL = left;
        values.outR = right;
        setDisplayValues(values);
    }
    else
    {
        const int limit = getSilenceBlockLimit();

        // The work buffer still holds the input here, so suspension needs silent output before and
        // silent input now. With a limit of 10, 11 silent outputs in a row let the 12th block be
        // skipped; a louder input resumes processing.
        if (canSuspendOnSilence() && silentBlocks > limit && isSilent(work, 0, numSamples))
        {
            updateMatrixMeters(buffer, true);
            suspended.store(true);
            return;
        }

        suspended.store(false);
        applyEffect(work, 0, numSamples);

        if (canSuspendOnSilence())
        {
            const bool loud = !isSilent(work, 0, numSamples);
            setTailActive(loud);
            silentBlocks.store(loud ? 0 : silentBlocks.load() + 1);
        }
        else if (hasTail())
        {
            setTailActive(!isSilent(work, 0, numSamples));
            silentBlocks = 0;
        }
        else
        {
            setTailActive(false);
            silentBlocks = 0;
        }
    }

    updateMatrixMeters(buffer, false);
}

} // namespace runa

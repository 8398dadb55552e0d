/*
 * Convolves up to two channels with an impulse that can be replaced while audio runs. prepareBase
 * has to supply a positive sample rate first; until then triggerReload does nothing. reloadImpulse
 * copies and shapes the impulse and builds its convolvers without holding swapLock, then takes the
 * write side just to exchange the pairs. processBase holds the read side while convolve fills
 * wetBuffer, from which the wet signal is added to the dry one. A replaced pair stays as the
 * previous one until its fade ends and retire has handed it over.
 */
#include "modules/convolution/ConvolutionEffectBase.h"

#include "core/util/FloatSanitizers.h"
#include "modules/dsp/MultiChannelFilter.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <cmath>

namespace runa
{

namespace
{
constexpr int convolutionMaxTailSize = 8192;
constexpr int convolutionHiCutChunk = 64;

// Sets the state along with the parameter, where setWetGain and setDryGain change the parameter
// alone.
void setGainerState(ScriptingDsp::SmoothedGainer& g, float gain)
{
    g.setParameter(ScriptingDsp::SmoothedGainer::Gain, gain);
    g.setState(gain);
}
} // namespace

void ConvolutionEffectBase::RetiredConvolverTimer::timerCallback()
{
    parent.releaseRetiredConvolvers();

    // A running crossfade will still retire a pair, so an empty list alone is no reason to stop.
    if (!parent.isCrossfading() && parent.getNumRetiredConvolvers() == 0)
        stopTimer();
}

ConvolutionEffectBase::ConvolutionEffectBase()
{
    swapLock.setEnabled(true);
    setGainerState(dryGain, dryGainValue);
    setGainerState(wetGain, wetGainValue);
    convolverLeft = createConvolver();
    convolverRight = createConvolver();
}

ConvolutionEffectBase::~ConvolutionEffectBase()
{
    // The pending reload and the timer go first, since both would reach for convolvers that are
    // released below.
    cancelPendingUpdate();
    retiredTimer.stopTimer();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(swapLock);
        convolverLeft = nullptr;
        convolverRight = nullptr;
        previousConvolverLeft = nullptr;
        previousConvolverRight = nullptr;
    }

    backgroundThread.stopThread(1000);
}

MultithreadedConvolver::Ptr ConvolutionEffectBase::createConvolver() const
{
    MultithreadedConvolver::Ptr c = new MultithreadedConvolver();
    c->reset();

    // The const_cast is needed because this method is const while the convolver takes a mutable
    // thread.
    if (useBackgroundThread && !nonRealtime)
        c->setBackgroundThread(const_cast<MultithreadedConvolver::BackgroundThread*>(&backgroundThread));

    return c;
}

void ConvolutionEffectBase::prepareBase(double newSampleRate, int samplesPerBlock)
{
    // The buffers only grow. A smaller block size keeps the larger ones, and processBase takes its
    // piece length from them.
    if (wetBuffer.getNumSamples() < samplesPerBlock)
    {
        for (auto* b : {&wetBuffer, &previousWetBuffer, &rampedInput})
        {
            b->setSize(2, samplesPerBlock);
            b->clear();
        }
    }

    blockSize = samplesPerBlock;

    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        // The step per sample that takes the crossfade from 0 to 1 in 20 ms: 960 samples at 48000
        // Hz, about 0.00104 each.
        rampDelta = sampleRate > 0.0 ? (float)(1.0 / (sampleRate * 0.02)) : 0.0f;

        if (sampleRate > 0.0)
        {
            for (auto* g : {&wetGain, &dryGain})
                g->prepareToPlay(sampleRate, samplesPerBlock);

            predelayLeft.setSampleRate(sampleRate);
            predelayRight.setSampleRate(sampleRate);
            // The delay lines count in samples, so the same milliseconds must be converted again
            // for the new rate.
            applyPredelay();
        }
    }

    ready = sampleRate > 0.0;

    if (ready)
    {
        // The reload below does the work of one still pending.
        cancelPendingUpdate();
        reloadImpulse();
    }
}

void ConvolutionEffectBase::resetBase()
{
    setGainerState(wetGain, wetGainValue);
    setGainerState(dryGain, dryGainValue);
    wetBuffer.clear();

    if (predelayMs.load() != 0.0f)
    {
        predelayLeft.clear();
        predelayRight.clear();
    }

    previousWetBuffer.clear();
    fadeInInputOnNextBlock = false;

    // Cleared state has nothing to crossfade from.
    retire(previousConvolverLeft);
    retire(previousConvolverRight);
    // Read from the pointer rather than set to false, because a full list may have left the old
    // pair in place.
    crossfading = previousConvolverLeft != nullptr;
    // Should the old pair remain, a finished ramp gives it no weight, and convolve tries to retire
    // it again.
    rampValue = 1.0f;

    for (auto* c : {convolverLeft.get(), convolverRight.get()})
        if (c != nullptr)
            c->reset();
}

void ConvolutionEffectBase::setProcessInput(bool shouldProcess)
{
    if (shouldProcess == processInput)
        return;

    processInput = shouldProcess;
    wetFadeActive = true;
    wetFadeIn = shouldProcess;
    wetFadeCounter = 0;

    // Makes convolve clear the old tails and ramp the input up, so that the sound from before the
    // switch does not return.
    if (shouldProcess)
        fadeInInputOnNextBlock = true;
}

void ConvolutionEffectBase::setWetGain(float linearGain) noexcept
{
    // The plain value is kept as well: resetBase restarts the gainer from it, and the wet fade in
    // processBase multiplies by it directly.
    wetGainValue = linearGain;
    wetGain.setParameter(ScriptingDsp::SmoothedGainer::Gain, linearGain);
}

void ConvolutionEffectBase::setDryGain(float linearGain) noexcept
{
    dryGainValue = linearGain;
    dryGain.setParameter(ScriptingDsp::SmoothedGainer::Gain, linearGain);
}

void ConvolutionEffectBase::setDamping(float newDamping)
{
    // NaN reads as no damping; the same value reloads nothing
    const auto d = newDamping >= 0.0f ? juce::jmin(1.0f, newDamping) : (newDamping < 0.0f ? 0.0f : 1.0f);

    if (d == damping)
        return;

    damping = d;
    triggerReload(ReloadReason::Damping);
}

void ConvolutionEffectBase::setHiCut(double newHiCut)
{
    // 5 becomes 20 and 30000 becomes 20000. NaN fails both comparisons and ends at 20000, which
    // means no high cut.
    const auto h = newHiCut >= 20.0 ? juce::jmin(20000.0, newHiCut) : (newHiCut < 20.0 ? 20.0 : 20000.0);

    if (h == hiCut)
        return;

    hiCut = h;
    triggerReload(ReloadReason::HiCut);
}

void ConvolutionEffectBase::setPredelay(float milliseconds)
{
    // The negated comparison catches NaN as well as negative values.
    if (!(milliseconds >= 0.0f))
        milliseconds = 0.0f;

    if (milliseconds == predelayMs.load())
        return;

    predelayMs = milliseconds;
    applyPredelay();
}

void ConvolutionEffectBase::applyPredelay()
{
    const auto milliseconds = predelayMs.load();

    for (auto* d : {&predelayLeft, &predelayRight})
    {
        // 20 ms at 48000 Hz are 960 samples; longer delays are held at MaxDelay.
        const auto samples = milliseconds / 1000.0f * static_cast<float>(d->getSampleRate());
        d->setDelayTimeSamples(FloatSanitizers::toClampedInt(samples, 0, d->MaxDelay, 0));
    }
}

void ConvolutionEffectBase::triggerReload(ReloadReason reason)
{
    // Nothing is lost by returning here, as prepareBase reloads once the rate is known.
    if (!ready)
        return;

    // Without a message manager nobody would deliver the asynchronous call, so the caller does the
    // work. Otherwise several triggers before the callback end in a single reload.
    if (reason == ReloadReason::FFTType || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        cancelPendingUpdate();
        reloadImpulse();
        return;
    }

    triggerAsyncUpdate();
}

void ConvolutionEffectBase::handleAsyncUpdate()
{
    reloadImpulse();
}

void ConvolutionEffectBase::nonRealtimeModeChanged(bool isNonRealtime)
{
    nonRealtime = isNonRealtime;

    ReadWriteSpinLock::ScopedReadLock sl(swapLock);
    auto* t = useBackgroundThread && !nonRealtime ? &backgroundThread : nullptr;

    for (auto* c : {convolverLeft.get(), convolverRight.get()})
        if (c != nullptr)
            c->setBackgroundThread(t);
}

void ConvolutionEffectBase::setUseBackgroundThread(bool shouldUse)
{
    // The write side keeps processBase out while the thread changes. The previous pair is switched
    // too, since convolve runs it until the crossfade ends.
    ReadWriteSpinLock::ScopedWriteLock sl(swapLock);
    useBackgroundThread = shouldUse;
    auto* t = useBackgroundThread && !nonRealtime ? &backgroundThread : nullptr;

    for (auto* c :
         {convolverLeft.get(), convolverRight.get(), previousConvolverLeft.get(), previousConvolverRight.get()})
        if (c != nullptr)
            c->setBackgroundThread(t);
}

void ConvolutionEffectBase::releaseRetiredConvolvers()
{
    backgroundThread.dropKeptConvolvers();
}

// Callers look at c afterwards: null means the list has taken it.
void ConvolutionEffectBase::retire(MultithreadedConvolver::Ptr& c) noexcept
{
    // A full list keeps the convolver where it is until the next try.
    backgroundThread.keepAlive(c);
}

// Blocks in steps of 10 ms, so it is not for the audio thread. reloadImpulse calls it before
// taking the write lock, which keeps audio blocks from being turned away during the wait.
void ConvolutionEffectBase::waitForIdleBackgroundThread() const
{
    while (backgroundThread.isBusy())
        juce::Thread::sleep(10);
}

// Shapes the impulse in place. It needs two channels, which reloadImpulse provides even for a mono
// source.
void ConvolutionEffectBase::processImpulse(juce::AudioSampleBuffer& impulse, int& length) const
{
    const auto n = length;

    if (damping != 1.0f)
    {
        for (int i = 0; i < n; i++)
        {
            // Starts at 1 and decays towards damping: with 0.25 it is about 0.35 halfway and 0.26
            // at the end.
            const auto g = std::exp(-4.0f * (float)i / (float)n) * (1.0f - damping) + damping;

            for (int c = 0; c < 2; c++)
                impulse.getWritePointer(c)[i] *= g;
        }
    }

    if (hiCut < 20000.0)
    {
        // the cutoff falls from 20000 Hz towards hiCut as the impulse decays
        const auto ratio = hiCut / 20000.0;
        MultiChannelFilter<SimpleOnePoleSubType> filter;
        filter.setSampleRate(sampleRate);
        filter.setSmoothingTime(0.0);
        filter.setType(0);
        filter.setFrequency(20000.0);

        // One filter runs through all chunks, so its state carries over the seams. With hiCut at
        // 5000 the factor is 1 at the start and about 0.26 halfway, near 5300 Hz. The last chunk
        // takes the rest: 100 samples run as 64 and 36.
        for (int s = 0; s < n; s += convolutionHiCutChunk)
        {
            FilterRenderSpec chunk(impulse, -1, s, juce::jmin(convolutionHiCutChunk, n - s));
            chunk.frequencyModFactor = std::exp(-8.0 * s / n) * (1.0 - ratio) + ratio;
            filter.render(chunk);
        }
    }

    for (int c = 0; c < 2; c++)
    {
        auto* d = impulse.getWritePointer(c);
        FloatSanitizers::sanitizeArray(d, n);

        // Adding and taking away 0.1 flushes what is too small to matter.
        for (int i = 0; i < n; i++)
            d[i] = (d[i] + 0.1f) - 0.1f;
    }
}

void ConvolutionEffectBase::reloadImpulse()
{
    // With the background thread off nothing drains the list by itself, so each reload makes room
    // first.
    if (!useBackgroundThread || nonRealtime)
        releaseRetiredConvolvers();

    auto& source = getImpulseBufferBase();
    juce::AudioSampleBuffer impulse;
    double fileSampleRate = sampleRate;

    {
        // The source is locked for the copy alone; the slow work below runs on our own buffer.
        ReadWriteSpinLock::ScopedReadLock sl(source.getDataLock());
        const auto& b = source.getBuffer();

        if (b.getNumChannels() > 0 && b.getNumSamples() > 0)
        {
            impulse.setSize(2, b.getNumSamples());

            // A mono source fills both channels from channel 0; channels beyond the second are
            // ignored.
            for (int c = 0; c < 2; c++)
                impulse.copyFrom(c, 0, b, juce::jmin(c, b.getNumChannels() - 1), 0, b.getNumSamples());

            // A source without a rate counts as being at the playback rate and is not resampled.
            if (source.getSampleRate() > 0.0)
                fileSampleRate = source.getSampleRate();
        }
    }

    if (impulse.getNumSamples() == 0)
    {
        waitForIdleBackgroundThread();
        ReadWriteSpinLock::ScopedWriteLock sl(swapLock);

        // No impulse: the current convolvers are emptied in place, without a swap or a crossfade.
        // The write lock is needed because the audio thread runs these same objects.
        for (auto* c : {convolverLeft.get(), convolverRight.get()})
            if (c != nullptr)
                c->init(1, 1, nullptr, 0);

        return;
    }

    int length = impulse.getNumSamples();

    if (fileSampleRate != sampleRate && fileSampleRate > 0.0)
    {
        // From 44100 to 48000 Hz the ratio is about 1.088, so 44100 samples become 48000. The
        // interpolator wants the inverse, the input samples used per output sample.
        const auto ratio = sampleRate / fileSampleRate;
        const int newLength = juce::roundToInt(length * ratio);
        juce::AudioSampleBuffer resampled(2, juce::jmax(1, newLength));

        for (int c = 0; c < 2; c++)
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.process(1.0 / ratio, impulse.getReadPointer(c), resampled.getWritePointer(c), newLength,
                                 length, 0);
        }

        impulse = std::move(resampled);
        length = newLength;
    }

    // A very short impulse can round to nothing, such as one sample taken from 192000 to 48000 Hz.
    // The old convolvers then stay in use.
    if (length <= 0)
        return;

    processImpulse(impulse, length);

    // A block of 480 gives a head of 512. An impulse of 48000 then gets the largest tail, 8192,
    // and one of 300 gets a tail equal to the head, since the tail is never smaller.
    const int head = juce::nextPowerOfTwo(juce::jmax(1, blockSize));
    const int tail =
        juce::jmax(head, juce::jmin(convolutionMaxTailSize, juce::nextPowerOfTwo(juce::jmax(1, length - head))));

    MultithreadedConvolver::Ptr left = createConvolver(), right = createConvolver();
    std::vector<float> silence((size_t)juce::jmin(length, 2048), 0.0f);

    for (int c = 0; c < 2; c++)
    {
        auto& conv = c == 0 ? left : right;
        conv->init(head, tail, impulse.getReadPointer(c), length);
        conv->reset();
        // The first run of a new convolver takes place here, before the swap, and not on the audio
        // thread.
        conv->process(silence.data(), silence.data(), (int)silence.size());
    }

    waitForIdleBackgroundThread();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(swapLock);
        // A pair left from an unfinished crossfade must be retired before the current pair takes
        // over its pointers.
        retire(previousConvolverLeft);
        retire(previousConvolverRight);
        previousConvolverLeft = std::move(convolverLeft);
        previousConvolverRight = std::move(convolverRight);
        convolverLeft = std::move(left);
        convolverRight = std::move(right);
        crossfading = previousConvolverLeft != nullptr;
        // The new pair starts at gain 0 while the old one is still at full level.
        rampValue = 0.0f;
    }

    // The timer needs the message thread. A reload elsewhere leaves the pair to the drain at the
    // top of the next one.
    if ((!useBackgroundThread || nonRealtime) && juce::MessageManager::existsAndIsCurrentThread())
        retiredTimer.startTimer(50);
}

// Fills wetBuffer and leaves the input untouched. processBase ensures one or two channels and a
// positive length that fits the buffers.
void ConvolutionEffectBase::convolve(const float* const* input, int numChannels, int numSamples)
{
    if (fadeInInputOnNextBlock)
    {
        const float delta = 1.0f / (float)numSamples;

        for (int c = 0; c < numChannels; c++)
        {
            auto* r = rampedInput.getWritePointer(c);

            // Rises from 0 across this one block: four samples get 0, 0.25, 0.5 and 0.75.
            for (int i = 0; i < numSamples; i++)
                r[i] = input[c][i] * delta * (float)i;
        }

        wetBuffer.clear();
        convolverLeft->reset();
        convolverRight->reset();
        input = rampedInput.getArrayOfReadPointers();
        fadeInInputOnNextBlock = false;
    }
    else if (previousConvolverLeft != nullptr)
    {
        // The new pair gets its input faded in, while the old pair gets the full input and has its
        // output faded out. Halfway through, both squared gains are 0.25.
        float r = rampValue;

        for (int i = 0; i < numSamples; i++)
        {
            const auto clamped = juce::jlimit(0.0f, 1.0f, r);

            for (int c = 0; c < numChannels; c++)
                rampedInput.getWritePointer(c)[i] = input[c][i] * clamped * clamped;

            r += rampDelta;
        }

        previousConvolverLeft->process(input[0], previousWetBuffer.getWritePointer(0), numSamples);

        if (numChannels == 2)
            previousConvolverRight->process(input[1], previousWetBuffer.getWritePointer(1), numSamples);

        convolverLeft->process(rampedInput.getReadPointer(0), wetBuffer.getWritePointer(0), numSamples);

        if (numChannels == 2)
            convolverRight->process(rampedInput.getReadPointer(1), wetBuffer.getWritePointer(1), numSamples);

        // Goes back to the start of the block, so that the fade-out covers the same ramp positions
        // as the fade-in above.
        r = rampValue;

        for (int i = 0; i < numSamples; i++)
        {
            const auto out = 1.0f - juce::jlimit(0.0f, 1.0f, r);

            for (int c = 0; c < numChannels; c++)
                wetBuffer.getWritePointer(c)[i] += previousWetBuffer.getReadPointer(c)[i] * out * out;

            r += rampDelta;
        }

        rampValue = r;

        // At 48000 Hz with blocks of 512 this is reached in the second block. If the list is full
        // the old pair runs on at gain 0, and the next block tries again.
        if (rampValue >= 1.0f)
        {
            retire(previousConvolverLeft);
            retire(previousConvolverRight);
            crossfading = previousConvolverLeft != nullptr;
        }

        return;
    }

    // Also serves the fade-in case above, where input now points at the ramped copy.
    convolverLeft->process(input[0], wetBuffer.getWritePointer(0), numSamples);

    if (numChannels == 2)
        convolverRight->process(input[1], wetBuffer.getWritePointer(1), numSamples);
}

void ConvolutionEffectBase::processBase(float* const* channels, int numChannels, int numSamples)
{
    // A try lock, so the audio thread does not wait for a swap; if it fails, the channels stay as
    // they came.
    ReadWriteSpinLock::ScopedTryReadLock sl(swapLock);

    if (!sl.isLocked() || numChannels < 1 || numSamples <= 0)
        return;

    numChannels = juce::jmin(2, numChannels);

    // A NaN let in here would live on in the convolvers' history.
    for (int c = 0; c < numChannels; c++)
        FloatSanitizers::sanitizeArray(channels[c], numSamples);

    isProcessing = true;

    // Blocks longer than the prepared size run in pieces of it.
    const int maxChunk = juce::jmax(1, wetBuffer.getNumSamples());

    // With 512 prepared, a block of 1200 runs as 512, 512 and 176.
    for (int offset = 0; offset < numSamples; offset += maxChunk)
    {
        const int n = juce::jmin(maxChunk, numSamples - offset);
        float* chunk[2] = {channels[0] + offset, numChannels == 2 ? channels[1] + offset : nullptr};

        // Once the input is off and its fade has ended, the convolvers rest and just the dry gain
        // applies.
        if (!(processInput || wetFadeActive) || wetBuffer.getNumSamples() == 0)
        {
            dryGain.processBlock(chunk, numChannels, n);
            continue;
        }

        // Must come before the dry gain, which changes the chunk in place.
        convolve(chunk, numChannels, n);
        dryGain.processBlock(chunk, numChannels, n);

        float* wet[2] = {wetBuffer.getWritePointer(0), wetBuffer.getWritePointer(1)};

        if (!wetFadeActive)
        {
            if (predelayMs.load() != 0.0f)
            {
                predelayLeft.processBlock(wet[0], n);

                if (numChannels == 2)
                    predelayRight.processBlock(wet[1], n);
            }

            wetGain.processBlock(wet, numChannels, n);

            for (int c = 0; c < numChannels; c++)
                juce::FloatVectorOperations::addWithMultiply(chunk[c], wet[c], 0.5f, n);

            continue;
        }

        // 60 ms, which is 2880 samples at 48000 Hz.
        const int fadeLength = juce::jmax(1, ((int)sampleRate * 60) / 1000);

        for (int i = 0; i < n; i++)
        {
            // Halfway the squared ramp gives 0.25 when fading in and 0.75 when fading out. The
            // limit holds it at 1 when the fade ends inside a chunk.
            auto g = juce::jmin(1.0f, (float)wetFadeCounter / (float)fadeLength);
            g *= g;

            if (!wetFadeIn)
                g = 1.0f - g;

            for (int c = 0; c < numChannels; c++)
                chunk[c][i] += wetGainValue * 0.5f * g * wet[c][i];

            wetFadeCounter++;
        }

        if (wetFadeCounter >= fadeLength)
            wetFadeActive = false;
    }

    isProcessing = false;
}

} // namespace runa

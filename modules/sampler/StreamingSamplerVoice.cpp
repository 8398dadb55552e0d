/*
 * Plays one note of a streamed sample. renderNextBlock takes source samples from the loader,
 * crossfades them into the release part when that is pending, interpolates them to the output
 * pitch and, with timestretching on, sends them through the stretcher. voiceUptime is the read
 * position in source samples, and its fraction is carried into the interpolation. setPitchFactor
 * has to run before startNote, which scales the step it left behind. The stretcher is filled at
 * the first block, in place or on the loading thread; in the second case atomics and a note number
 * carry the result back to the audio thread.
 */
#include "modules/sampler/StreamingSamplerVoice.h"

#include <cmath>

namespace runa
{

namespace
{
// Maps 32767 to exactly 1.0; -32768 lands just below -1.0.
constexpr float int16Scale = 1.0f / 32767.0f;

// what the interpolation reads beyond the last position: the neighbour and
// the fraction of the first
constexpr int interpolationMargin = 4;

/** The two-point kernel over plain arrays; the position and the step are
    single-precision. Returns the outputs written. */
template <typename SampleType>
int interpolate(const SampleType* inL, const SampleType* inR, float* outL, float* outR, int numSamples,
                const float* pitch, float delta, float position, int limit, float scale)
{
    // With a pitch curve the end position isn't known beforehand, so each output tests the limit
    // before it reads. The last index read is limit itself, as the neighbour of limit - 1.
    if (pitch != nullptr)
    {
        int i = 0;

        for (; i < numSamples; ++i)
        {
            const int idx = static_cast<int>(position);

            if (idx >= limit)
                break;

            // Position 2.25 gives a = 0.25, so the output is a quarter of sample 3 plus three
            // quarters of sample 2.
            const float a = position - static_cast<float>(idx);
            outL[i] = (a * static_cast<float>(inL[idx + 1]) + (1.0f - a) * static_cast<float>(inL[idx])) * scale;

            if (outR != nullptr)
                outR[i] = (a * static_cast<float>(inR[idx + 1]) + (1.0f - a) * static_cast<float>(inR[idx])) * scale;

            position += pitch[i];
        }

        return i;
    }

    // A fixed step lets the count be worked out once, which spares the loop a test for each
    // sample. With limit 100, position 0.5 and step 1.5 it is 99.5 / 1.5 = 66 outputs, the last at
    // position 98. Outputs from there up to numSamples are not written.
    const int n = juce::jlimit(0, numSamples, static_cast<int>((static_cast<float>(limit) - position) / delta));

    for (int i = 0; i < n; ++i)
    {
        const int idx = static_cast<int>(position);
        const float a = position - static_cast<float>(idx);
        outL[i] = (a * static_cast<float>(inL[idx + 1]) + (1.0f - a) * static_cast<float>(inL[idx])) * scale;

        if (outR != nullptr)
            outR[i] = (a * static_cast<float>(inR[idx + 1]) + (1.0f - a) * static_cast<float>(inR[idx])) * scale;

        position += delta;
    }

    return n;
}
} // namespace

StreamingSamplerVoice::StreamingSamplerVoice(SampleThreadPool* pool) : loader(pool) {}

StreamingSamplerVoice::~StreamingSamplerVoice() = default;

int StreamingSamplerVoice::getTemporaryBufferSize(int blockSize, double largestWholeSampleRatio)
{
    // Fully loaded sounds aren't held to maxStreamingPitch, so their largest ratio counts too,
    // with a fifth on top. A ratio of 20 gives 24, and where that is the larger value a block of
    // 512 needs 24 * 512 + 4 = 12292 samples.
    const double most = juce::jmax(maxStreamingPitch, 1.2 * largestWholeSampleRatio);
    return static_cast<int>(std::ceil(most * juce::jmax(1, blockSize))) + interpolationMargin;
}

void StreamingSamplerVoice::prepareTemporaryBuffers(rlac::RlacSampleBuffer& temp, juce::AudioBuffer<float>& stretch,
                                                    bool isFloat, int blockSize, double largestWholeSampleRatio)
{
    const int size = getTemporaryBufferSize(blockSize, largestWholeSampleRatio);

    // Reallocates only for another sample type, too few samples or a wrong channel count, so
    // repeated calls with the same settings keep the buffer and its pointers.
    if (temp.isFloatingPoint() != isFloat || temp.getNumSamples() < size || temp.getNumChannels() != 2)
        temp = rlac::RlacSampleBuffer(isFloat, 2, size);

    // 16-bit data with gain ranges becomes floats here before it is read
    if (!isFloat && temp.getFloatBuffer().getNumSamples() < size)
        temp.getFloatBuffer().setSize(2, size);

    // Grows but never shrinks. Eight blocks is the room for stretcher input; renderNextBlock cuts
    // its count to this length.
    stretch.setSize(2, juce::jmax(stretch.getNumSamples(), 8 * juce::jmax(1, blockSize)));
}

void StreamingSamplerVoice::setTemporaryVoiceBuffer(rlac::RlacSampleBuffer* temp, juce::AudioBuffer<float>* stretch)
{
    // Only the pointers are kept, so both buffers must outlive their use here. Without the stretch
    // buffer the voice plays unstretched, even when the stretcher is enabled.
    tempBuffer = temp;
    stretchBuffer = stretch;
}

// Works out the step from the note distance: note 69 on root 57 is 12 semitones, so the factor
// doubles. The step kept for playback is capped for streamed sounds, while the returned factor is
// not, so the two can differ.
double StreamingSamplerVoice::setPitchFactor(int midiNote, int rootNote, StreamingSamplerSound* sound,
                                             double globalPitchFactor)
{
    double factor = globalPitchFactor;

    if (midiNote != rootNote)
        factor *= std::pow(2.0, static_cast<double>(midiNote - rootNote) / 12.0);

    const bool whole = sound != nullptr && sound->isEntireSampleLoaded();
    uptimeDelta = whole ? factor : juce::jmin(factor, maxStreamingPitch);
    return factor;
}

// Counts the source samples a block uses up. A pitch curve replaces the fixed step instead of
// scaling it: four values of 1.5 need 6 samples, whatever uptimeDelta is.
double StreamingSamplerVoice::getSamplesNeededForBlock(int startSample, int numSamples) const noexcept
{
    if (pitchData == nullptr)
        return numSamples * uptimeDelta;

    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += pitchData[startSample + i];

    return sum;
}

void StreamingSamplerVoice::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // A rate of -1 leaves the loader and the scratch buffers as they were.
    if (sampleRate == -1.0)
        return;

    loader.setMinimumBufferSize(8 * samplesPerBlock);
    setCurrentPlaybackSampleRate(sampleRate);
    sizePrerollScratch();
}

void StreamingSamplerVoice::setStreamingBufferDataType(bool isFloat)
{
    loader.setStreamingBufferDataType(isFloat);
    // The pre-roll buffer has to match the sample type of the loader's buffers, so it is checked
    // again after the switch.
    sizePrerollScratch();
}

void StreamingSamplerVoice::enableTimestretch(bool shouldBeEnabled, const juce::Identifier& engineId)
{
    stretcher.enable(shouldBeEnabled, engineId);
    sizePrerollScratch();
}

// Sizes the pre-roll buffers ahead of time, because runPreroll doesn't allocate on the audio
// thread and falls back to a plain reset when they are too small. It therefore runs after each
// change of block size, sample type or stretch engine.
void StreamingSamplerVoice::sizePrerollScratch()
{
    if (!stretcher.isEnabled())
        return;

    // the latency at the largest stretch ratio
    const int size = static_cast<int>(std::ceil(stretcher.getLatency(2.0))) + interpolationMargin;
    const bool isFloat = loader.getBufferA().isFloatingPoint();

    if (prerollTemp.isFloatingPoint() != isFloat || prerollTemp.getNumSamples() < size)
        prerollTemp = rlac::RlacSampleBuffer(isFloat, 2, size);

    // Needed for 16-bit data with gain ranges, which interpolateSamples converts in this float
    // buffer.
    if (prerollTemp.getFloatBuffer().getNumSamples() < size)
        prerollTemp.getFloatBuffer().setSize(2, size);

    if (prerollScratch.getNumSamples() < size)
        prerollScratch.setSize(2, size);
}

// Starts the loader and sets the state that the first block builds on. It multiplies uptimeDelta
// in place, so setPitchFactor has to be called anew for each note; otherwise the rate ratio would
// be applied on top of the last one.
void StreamingSamplerVoice::startNote(int, float, juce::SynthesiserSound* s, int)
{
    auto* sound = dynamic_cast<StreamingSamplerSound*>(s);

    if (sound == nullptr)
        return;

    const int channels = sound->isStereo() ? 2 : 1;

    // a busy engine is prepared by the first block instead
    if (!isPrerollPending())
        stretcher.prepare(channels, sound->getSampleRate(), true);

    // nothing to play: an empty range, or a missing or purged sample
    if (sound->getSampleLength() < 1 || !sound->hasActiveState())
    {
        resetVoice();
        return;
    }

    // The new number makes a pre-roll still queued for the previous note stale: runPreroll and
    // renderNextBlock both compare it with the number stored at queueing.
    noteId.fetch_add(1);
    prerollAnswered = false;

    // Loader and voice must begin at the same offset, since later calls hand voiceUptime to the
    // loader as the absolute position.
    loader.startNote(sound, sampleStartModValue);
    voiceUptime = sampleStartModValue;

    const double playbackRate = getSampleRate();
    // A 44100 Hz sample played at 48000 Hz steps by 0.91875 for each output sample. An unknown
    // rate counts as equal.
    const double rateRatio =
        playbackRate > 0.0 && sound->getSampleRate() > 0.0 ? sound->getSampleRate() / playbackRate : 1.0;
    uptimeDelta *= rateRatio;

    // The rate ratio can lift a step that setPitchFactor had already capped, so the cap is applied
    // once more.
    if (!sound->isEntireSampleLoaded())
        uptimeDelta = juce::jmin(uptimeDelta, maxStreamingPitch);

    // Clears what a release of the previous note may have left, above all its matched gain, which
    // would scale this note too.
    releaseStartPending = false;
    releaseFadeLength = 0;
    releaseFadeRemaining = 0.0;
    releaseGain = 1.0f;
    isActive = true;
    // The stretcher is set up by the first rendered block, where the transposition and stretch
    // ratio in force are known.
    stretchPending = stretcher.isEnabled();
}

// Ends the note at once; both arguments are ignored and there is no tail-off.
void StreamingSamplerVoice::stopNote(float, bool)
{
    clearCurrentNote();
    loader.reset();
}

void StreamingSamplerVoice::resetVoice()
{
    releaseFadeLength = 0;
    releaseFadeRemaining = 0.0;
    voiceUptime = 0.0;
    uptimeDelta = 0.0;
    releaseStartPending = false;
    isActive = false;
    loader.reset();
    clearCurrentNote();
}

// Prepares the stretcher for the loaded sound. It returns 0 when rendering can go on, a negative
// value when the engine is busy and the next block should try again, and PrefillOnLoadingThread
// when the pre-roll was queued.
int StreamingSamplerVoice::initialiseStretcher(float transposeSemitones)
{
    auto* sound = loader.getLoadedSound();

    if (sound == nullptr)
        return 0;

    if (!stretcher.prepare(sound->isStereo() ? 2 : 1, sound->getSampleRate(), true))
        return -1;

    if (stretcher.getResampleRatio() != 1.0)
        stretcher.setResampleRatio(1.0, nullptr, 0);

    stretcher.setTransposeSemitones(transposeSemitones, tonality);

    // Offline rendering fills the stretcher in place whatever the mode, so its output doesn't
    // depend on when the loading thread runs.
    if (stretchPrefillMode == PrefillOnAudioThread || loader.isNonRealtime())
        return runPreroll(true) ? 0 : -1;

    if (stretchPrefillMode == PrefillOnLoadingThread)
    {
        // Note number and ratio are stored before the job is queued, because the loading thread
        // reads them as soon as it runs. The ratio is a copy, so a later change of stretchRatio
        // doesn't reach the job.
        prerollNote = noteId.load();
        prerollRatio = stretchRatio;
        prerollAnswered = false;
        loader.setVoiceToPrefill(this);
        loader.queueRun();

        if (!loader.isNonRealtime() && prefillCallback)
            prefillCallback(true, voiceIndex);

        return PrefillOnLoadingThread;
    }

    // In the remaining mode the stretcher starts empty, with no source samples consumed.
    return stretcher.reset(true) ? 0 : -1;
}

void StreamingSamplerVoice::prerollStretcher()
{
    runPreroll(false);
}

// Feeds the stretcher one latency's worth of source samples, so that the note doesn't begin with
// the engine's delay. On the audio thread the read position moves on directly; on the loading
// thread the consumed amount is left for renderNextBlock to pick up. False means a stale note or a
// busy engine.
bool StreamingSamplerVoice::runPreroll(bool onAudioThread)
{
    const double ratio = onAudioThread ? stretchRatio : prerollRatio.load();

    // a pre-roll left from a note that has ended does nothing
    if (!onAudioThread && prerollNote.load() != noteId.load())
        return false;

    const int latency = juce::roundToInt(stretcher.getLatency(ratio));

    // Allocating isn't acceptable here, so buffers that are too small lead to a start without
    // pre-roll.
    if (onAudioThread &&
        (latency + interpolationMargin > prerollTemp.getNumSamples() || latency > prerollScratch.getNumSamples()))
        return stretcher.reset(true);

    if (!onAudioThread)
    {
        // the loading thread may size its own scratch
        if (prerollTemp.getNumSamples() < latency + interpolationMargin ||
            prerollTemp.isFloatingPoint() != loader.getBufferA().isFloatingPoint())
            prerollTemp =
                rlac::RlacSampleBuffer(loader.getBufferA().isFloatingPoint(), 2, latency + interpolationMargin);

        if (prerollTemp.getFloatBuffer().getNumSamples() < prerollTemp.getNumSamples())
            prerollTemp.getFloatBuffer().setSize(2, prerollTemp.getNumSamples());

        if (prerollScratch.getNumSamples() < latency)
            prerollScratch.setSize(2, latency);
    }

    auto result = loader.getReadBuffer(&prerollTemp, latency);
    float* scratch[2] = {prerollScratch.getWritePointer(0), prerollScratch.getWritePointer(1)};
    // Where the loader yields fewer samples than the latency, the rest is fed as silence.
    prerollScratch.clear();

    // the loading thread never writes samplesNeeded: the audio thread owns it
    interpolateSamples(0, scratch[0], scratch[1], latency, nullptr, 1.0, 0.0, result, result.numSamples, latency,
                       &prerollTemp.getFloatBuffer());

    const double consumed = stretcher.feedLatency(scratch, ratio, onAudioThread);

    // A negative amount reports that the engine took nothing.
    if (consumed < 0.0)
        return false;

    if (onAudioThread)
    {
        voiceUptime += consumed;

        // The reset leaves the loader without a sound, yet the result is still true, so the caller
        // checks the loaded sound afterwards.
        if (!loader.advanceReadIndex(voiceUptime))
            resetVoice();

        return true;
    }

    // The amount is written before the flag: the audio thread reads it once it sees the flag set.
    prerollConsumed = consumed;
    prerollAnswered = true;

    if (prefillCallback)
        prefillCallback(false, voiceIndex);

    return true;
}

// Renders one block. It relies on samplesNeeded being set for the block when not stretching; with
// stretching it sets the value itself.
void StreamingSamplerVoice::renderNextBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    auto* sound = loader.getLoadedSound();

    if (sound == nullptr)
    {
        resetVoice();
        return;
    }

    // a pre-roll on the loading thread: the block stays untouched
    if (isPrerollPending())
        return;

    // The exchange takes the answer just once, and an answer for an earlier note is dropped. The
    // position then skips the samples already inside the stretcher, which would otherwise be heard
    // twice.
    if (prerollAnswered.exchange(false) && prerollNote.load() == noteId.load())
    {
        voiceUptime += prerollConsumed.load();

        if (!loader.advanceReadIndex(voiceUptime))
        {
            resetVoice();
            return;
        }
    }

    const bool stretching = stretcher.isEnabled() && stretchBuffer != nullptr;
    float* outL = output.getWritePointer(0, startSample);
    float* outR = output.getNumChannels() > 1 ? output.getWritePointer(1, startSample) : nullptr;
    int count = numSamples;
    const float* pitch = pitchData;
    double delta = uptimeDelta;

    if (stretching)
    {
        // The stretcher turns this many source samples into numSamples outputs: 512 outputs at a
        // ratio of 1.5 take 768.
        samplesNeeded = numSamples * stretchRatio;
        count = juce::roundToInt(numSamples * stretchRatio);

        // One transposition holds for the whole block, so only the first value of the curve is
        // used.
        if (pitch != nullptr)
            delta *= pitch[startSample];

        // A step of 2 becomes 12 semitones and 0.5 becomes -12. The lower bound keeps the
        // logarithm finite for a step of zero.
        const double transpose = 12.0 * std::log2(juce::jmax(1.0e-6, delta));

        if (stretchPending)
        {
            const int state = initialiseStretcher(static_cast<float>(transpose));

            // a busy engine is tried again with the next block
            if (state < 0)
                return;

            // Cleared only after a busy engine has been ruled out, so the early return above leads
            // to another attempt.
            stretchPending = false;

            if (state == PrefillOnLoadingThread || isPrerollPending())
                return;

            if (loader.getLoadedSound() == nullptr)
                return;
        }
        else
        {
            stretcher.setTransposeSemitones(transpose, tonality);
        }

        // The stretcher does the pitch change, so the source is read one to one into its input
        // buffer instead of the output.
        pitch = nullptr;
        outL = stretchBuffer->getWritePointer(0);
        outR = stretchBuffer->getWritePointer(1);
        count = juce::jmin(count, stretchBuffer->getNumSamples());
        delta = 1.0;
    }

    // The loader's read starts at a whole sample, so only the fraction is left as the position in
    // the buffer: an uptime of 100.25 starts at 0.25.
    const double frac = voiceUptime - std::floor(voiceUptime);
    const double blockNeeds = samplesNeeded;

    // what does not fit the temporary buffer stays silent
    const int room = tempBuffer != nullptr ? tempBuffer->getNumSamples() - interpolationMargin : 0;
    double needed = blockNeeds;

    // With room for 1024 samples, a fraction of 0.5 and 2000 needed, needed drops to 1023.5; at a
    // step of 2 that makes 511 outputs, and the rest are cleared.
    if (frac + needed > room)
    {
        needed = juce::jmax(0.0, room - frac);

        if (pitch == nullptr)
        {
            const int fit = juce::jlimit(0, count, static_cast<int>(needed / delta));
            juce::FloatVectorOperations::clear(outL + fit, count - fit);

            if (outR != nullptr)
                juce::FloatVectorOperations::clear(outR + fit, count - fit);

            count = fit;
        }
    }

    auto result = loader.getReadBuffer(tempBuffer, frac + needed);
    bool addedScaled = false;

    // Has to come before the interpolation, because the fade is counted and mixed in source
    // samples.
    if (releaseStartPending || releaseFadeRemaining > 0.0)
        applyReleaseFade(*sound, result, frac, addedScaled);

    interpolateSamples(startSample, outL, outR, count, pitch, delta, frac, result, result.numSamples, needed);

    trackReleasePeak(*sound, outL, outR, count, addedScaled);

    // Moves by the full need even when the block was cut to fit, so the note keeps its timing.
    voiceUptime += blockNeeds;

    if (stretching)
    {
        float* in[2] = {stretchBuffer->getWritePointer(0), stretchBuffer->getWritePointer(1)};
        float* out[2] = {output.getWritePointer(0, startSample), output.getNumChannels() > 1
                                                                     ? output.getWritePointer(1, startSample)
                                                                     : stretchBuffer->getWritePointer(1)};

        stretcher.process(in, juce::roundToInt(blockNeeds), out, numSamples);

        // A mono sound prepares the stretcher with one channel, so the right output is filled from
        // the left.
        if (!sound->isStereo() && output.getNumChannels() > 1)
            juce::FloatVectorOperations::copy(out[1], out[0], numSamples);
    }

    const bool ok = loader.advanceReadIndex(voiceUptime);
    bool goesOn = false;

    if (ok)
    {
        const int length = sound->getSampleLength();
        // A loop keeps the note going without end; otherwise it lasts until the position reaches
        // the sample length.
        goesOn = (sound->isLoopEnabled() && sound->getLoopLength() > 0) || static_cast<int>(voiceUptime) < length;

        // After the jump to the release a loop no longer holds the note, which ends once the
        // position passes the length.
        if (loader.getReleaseMode() == 1)
            goesOn = goesOn && voiceUptime <= length;
    }
    else if (!output.hasBeenCleared())
    {
        // the loader fell behind: silence for this block, and the note ends
        if (startSample == 0 && numSamples == output.getNumSamples())
            output.clear();
        else
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.clear(c, startSample, numSamples);
    }

    if (!goesOn)
        resetVoice();
}

// Fades the source samples out while adding the cached release start, working in the temporary
// buffer before interpolation. The first call fixes the gain and length; the call that uses up the
// fade moves the voice and the loader to the release part. It may redirect result to the temporary
// buffer.
void StreamingSamplerVoice::applyReleaseFade(StreamingSamplerSound& s, SampleLoader::ReadResult& result, double frac,
                                             bool& addedScaled)
{
    auto* cache = s.getReleaseStartCache();
    const auto options = s.getReleaseStartOptions();

    if (cache == nullptr || options == nullptr || tempBuffer == nullptr)
    {
        releaseStartPending = false;
        return;
    }

    if (releaseStartPending)
    {
        releaseGain = 1.0f;

        // Matches the release to the level last played: a peak of 0.5 against 0.25 in the cache
        // gives a gain of 2. The limit is 4, and a silent cache start gives 1 instead of a
        // division by zero.
        if (options->gainMatchingMode == StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume)
            releaseGain = cache->peakAtStart == 0.0f
                              ? 1.0f
                              : juce::jlimit(0.0f, 4.0f, cache->currentPeak.load() / cache->peakAtStart);

        releaseFadeLength = juce::jlimit(0, 1 << 20, options->releaseFadeTime);
        releaseFadeRemaining = releaseFadeLength;
        releaseStartPending = false;
    }

    // Also guards the divisions by the length further down.
    if (releaseFadeLength <= 0)
    {
        releaseFadeRemaining = 0.0;
        return;
    }

    // Two samples more than the rounded need, for the neighbour the interpolation reads: 0.25 +
    // 512 gives 513 + 2 = 515.
    const int n = juce::jmin(static_cast<int>(std::ceil(frac + samplesNeeded)) + 2, tempBuffer->getNumSamples());

    // The loader can hand out a buffer other than the temporary one. The fade changes samples in
    // place, so they are copied first and the loader's data stays as it is; whatever the loader
    // didn't supply becomes silence.
    if (result.buffer != tempBuffer && result.buffer != nullptr)
    {
        tempBuffer->clearGainRanges(0, tempBuffer->getNumSamples());
        tempBuffer->setMonoMirror(result.buffer->isMonoMirrored());
        tempBuffer->copyFrom(*result.buffer, 0, result.offset, juce::jmin(n, result.numSamples));
        tempBuffer->clear(juce::jmin(n, result.numSamples), n - juce::jmin(n, result.numSamples));
        result = {tempBuffer, 0, n};
    }

    tempBuffer->bakeGainRanges(true);

    const float gamma = options->fadeGamma;
    const auto length = static_cast<float>(releaseFadeLength);
    // With a length of 1000, 600 remaining and n = 515, the ramp input runs from 0.6 to 0.085. It
    // stops at 0 when the fade ends within the block.
    const float startGain = static_cast<float>(juce::jmax(releaseFadeRemaining, 0.0)) / length;
    const float endGain = juce::jmax(static_cast<float>(releaseFadeRemaining - n) / length, 0.0f);

    for (int c = 0; c < 2; ++c)
        tempBuffer->applyGammaRamp(c, 0, n, startGain, endGain, gamma);

    // The fade's progress is also the read position in the cache; k stops the mix at the cache's
    // end.
    const int position = static_cast<int>(releaseFadeLength - releaseFadeRemaining);
    const int k = juce::jmin(n, cache->buffer.getNumSamples() - position);

    if (k > 0 && position >= 0)
    {
        if (releaseGain != 1.0f)
        {
            tempBuffer->addFromWithGain(cache->buffer, 0, position, k, releaseGain);
            // Tells trackReleasePeak that the gain is already in this block, so it isn't applied
            // twice.
            addedScaled = true;
        }
        else
        {
            tempBuffer->addFrom(cache->buffer, 0, position, k);
        }
    }

    releaseFadeRemaining -= samplesNeeded + frac;

    if (releaseFadeRemaining <= 0.0)
    {
        // The remainder is zero or negative here, and its size is the overshoot into the release.
        // samplesNeeded is subtracted because renderNextBlock adds it afterwards. Release start
        // 48000, sample start 0, length 1000, remainder -412 and 512 needed give 48900, which
        // becomes 49412 after that addition.
        voiceUptime =
            (s.getReleaseStart() - s.getSampleStart()) + releaseFadeLength - releaseFadeRemaining - samplesNeeded;
        releaseFadeRemaining = 0.0;
        loader.setJumpToReleasePending();
        loader.setReleaseMode(1);
    }
}

// Does one of two jobs: it scales the output to the matched release level, or it records the
// block's peak, from which a later release takes its gain. Scaled blocks return early, so they
// don't alter the stored peak.
void StreamingSamplerVoice::trackReleasePeak(StreamingSamplerSound& s, float* outL, float* outR, int count,
                                             bool addedScaled)
{
    if (releaseGain != 1.0f && !addedScaled)
    {
        // the release plays at the matched level
        for (auto* out : {outL, outR})
            if (out != nullptr && count > 0)
                juce::FloatVectorOperations::multiply(out, releaseGain, count);

        return;
    }

    auto* cache = s.getReleaseStartCache();

    if (cache == nullptr || count <= 0)
        return;

    float p = 0.0f;

    // Only the left channel is measured.
    for (int i = 0; i < count; ++i)
        p = juce::jmax(p, std::abs(outL[i]));

    const float current = cache->currentPeak.load();
    const auto smoothing = s.getReleaseStartOptions() != nullptr ? s.getReleaseStartOptions()->peakSmoothing : 0.96f;

    // A louder block replaces the stored peak at once, while a quieter one is blended with it.
    if (p <= current)
        p = (1.0f - smoothing) * current + smoothing * p;

    cache->currentPeak = p;
}

// Picks the kernel for the buffer's sample type and brings 16-bit data to float range.
// indexInBuffer counts from result.offset, and delta is ignored when a pitch curve is given. A
// missing buffer or left output leaves the outputs untouched.
void StreamingSamplerVoice::interpolateSamples(int startSample, float* outL, float* outR, int numSamples,
                                               const float* pitch, double delta, double indexInBuffer,
                                               SampleLoader::ReadResult result, int available, double sourceNeeded,
                                               juce::AudioBuffer<float>* floatScratch)
{
    auto* b = result.buffer;

    if (b == nullptr || numSamples <= 0 || outL == nullptr)
        return;

    const int limit = static_cast<int>(available + indexInBuffer);
    // The curve is indexed like the output block, so it has to be moved on by startSample; the
    // output pointers already are.
    const float* steps = pitch != nullptr ? pitch + startSample : nullptr;
    const auto position = static_cast<float>(indexInBuffer);
    const auto step = static_cast<float>(delta);

    if (b->isFloatingPoint())
    {
        const auto* l = static_cast<const float*>(b->getReadPointer(0, result.offset));
        const auto* r = static_cast<const float*>(b->getReadPointer(1, result.offset));

        // Without a right channel the left one feeds both outputs.
        if (l != nullptr)
            interpolate(l, r != nullptr ? r : l, outL, outR, numSamples, steps, step, position, limit, 1.0f);

        return;
    }

    if (!b->hasGainRanges())
    {
        const auto* l = static_cast<const int16_t*>(b->getReadPointer(0, result.offset));
        const auto* r = static_cast<const int16_t*>(b->getReadPointer(1, result.offset));

        if (l != nullptr)
            interpolate(l, r != nullptr ? r : l, outL, outR, numSamples, steps, step, position, limit, int16Scale);

        return;
    }

    // 16-bit data with gain ranges becomes floats first
    auto* scratch =
        floatScratch != nullptr ? floatScratch : (tempBuffer != nullptr ? &tempBuffer->getFloatBuffer() : nullptr);

    if (scratch == nullptr || scratch->getNumChannels() < 2)
        return;

    // Converts just what the block reads: index 0.5 with 100 samples needed gives 101 + 1 = 102,
    // cut to what the loader and the scratch buffer hold.
    const int n =
        juce::jmin(static_cast<int>(std::ceil(indexInBuffer + sourceNeeded)) + 1, available, scratch->getNumSamples());

    if (n <= 0)
        return;

    const bool mono = b->getNumChannels() == 1 || b->isMonoMirrored();
    float* converted[2] = {scratch->getWritePointer(0), scratch->getWritePointer(1)};

    b->convertToFloat(converted, mono ? 1 : 2, result.offset, n);

    // The kernel reads one sample past its last index, so the limit stays one below the converted
    // count: with 102 samples the last pair is 100 and 101.
    const int convertedLimit = juce::jmin(limit, n - 1);

    if (mono)
    {
        // One channel is converted and interpolated, then copied to the right, which saves doing
        // the same work twice.
        interpolate(converted[0], converted[0], outL, nullptr, numSamples, steps, step, position, convertedLimit, 1.0f);

        if (outR != nullptr)
            juce::FloatVectorOperations::copy(outR, outL, numSamples);
    }
    else
    {
        interpolate(converted[0], converted[1], outL, outR, numSamples, steps, step, position, convertedLimit, 1.0f);
    }
}

} // namespace runa

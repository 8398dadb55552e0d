/*
 * Plays one loaded audio buffer through voices that render in two ways: free, resampled by pitch
 * with an optional loop, or synced, time-stretched so that the audio follows the host tempo. Sync
 * mode changes, prepareToPlay() and newly loaded audio meet in refreshTempoSync(), which derives
 * the audio's own tempo and switches the voices' stretchers. startNote() then sets a voice's
 * position and step, and computeBlock() moves it on block by block. Voices read the samples under
 * the buffer's read lock, and their position counts source samples, not output samples.
 */
#include "modules/synth/AudioLooper.h"

#include "frontend/MainController.h"
#include "modules/doc/ProcessorDocumentation.h"
#include "modules/dsp/PitchDetection.h"
#include "modules/effects/EffectProcessorChain.h"

#include <cmath>

namespace runa
{

namespace audio_looper_detail
{
// Equal temperament around note 69 at 440 Hz; twelve notes double the frequency, so note 81 gives
// 880 Hz.
double noteFrequency(int n) noexcept
{
    return 440.0 * std::pow(2.0, (n - 69) / 12.0);
}

/** The quarter notes of a synced mode. */
double quartersForMode(int mode) noexcept
{
    static constexpr double quarters[] = {2, 4, 8, 16, 32, 48, 64};
    // Modes 3 to 9 index the table from its first entry, so mode 5 gives 8 quarters; other modes
    // count as one quarter.
    return mode >= 3 && mode <= 9 ? quarters[mode - 3] : 1.0;
}

/** x mod m for x >= 0 and m > 0. */
int wrap(int x, int m) noexcept
{
    return x % m;
}
} // namespace audio_looper_detail

//==============================================================================
AudioLooperVoice::AudioLooperVoice(AudioLooper* owner) : ModulatorSynthVoice(owner), looper(owner) {}

void AudioLooperVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    // The fallback rate keeps the divisions below defined while the voice has no sample rate yet.
    const double voiceRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    uptime = static_cast<double>(getCurrentEvent().getStartOffset());
    // The modulation is a range in milliseconds of which each note draws a random part: 100 at
    // 44100 Hz moves the start by less than 4410 samples.
    uptime += static_cast<double>(looper->getSampleStartMod()) / 1000.0 * voiceRate * random.nextDouble();

    auto& buffer = looper->getBuffer();
    ReadWriteSpinLock::ScopedReadLock sl(buffer.getDataLock());

    const auto& data = buffer.getBuffer();
    const bool hasAudio = data.getNumChannels() > 0 && data.getNumSamples() > 0;
    auto* mc = looper->getMainController();
    const double globalPitch = mc != nullptr ? mc->getGlobalPitchFactor() : 1.0;

    // The step is in source samples per output sample: 44100 Hz audio in an 88200 Hz voice moves
    // by 0.5 at a global factor of 1. Without audio it is 0.
    pitchDelta = (hasAudio ? 1.0 : 0.0) * buffer.getSampleRate() / voiceRate * globalPitch;

    // Twelve semitones above the root double the step: note 76 against root 64, without
    // transposition, gives a factor of 2.
    if (looper->isPitchTracking())
        pitchDelta *= std::pow(2.0, (midiNoteNumber + getTransposeAmount() - looper->getRootNote()) / 12.0);

    startPitchDelta = pitchDelta;

    // A stretched note first feeds the engine its latency from the start position. The position
    // then moves on by what was consumed, so the first block does not feed the same samples again.
    if (looper->isSynced() && hasAudio && stretcher.isEnabled())
    {
        const double e = looper->getStretchRatio();
        const int pos = juce::roundToInt(uptime);
        const int latency = juce::roundToInt(stretcher.getLatency(e));

        // the pre-roll reads its latency from the position: only when the audio holds it
        if (pos >= 0 && pos + latency < data.getNumSamples())
        {
            // The engine takes non-const input pointers, hence the casts. Mono audio passes
            // channel 0 twice.
            float* in[2] = {const_cast<float*>(data.getReadPointer(0, pos)),
                            const_cast<float*>(data.getReadPointer(juce::jmin(1, data.getNumChannels() - 1), pos))};
            // This only tries the lock, so that a note start does not wait for a reconfiguration;
            // a busy lock returns -1 and the position stays where it was.
            const double consumed = stretcher.feedLatency(in, e, true);

            if (consumed > 0.0)
                uptime += consumed;
        }
    }
}

void AudioLooperVoice::computeBlock(int startSample, int numSamples)
{
    auto& buffer = looper->getBuffer();
    bool endAfterBlock = false;

    {
        ReadWriteSpinLock::ScopedReadLock sl(buffer.getDataLock());

        const auto& data = buffer.getBuffer();
        const auto range = buffer.getCurrentRange();
        const int length = juce::jmin(range.getLength(), data.getNumSamples());
        const bool looping = looper->isLooping();

        // A one-shot past its end, or a buffer without audio, writes silence and frees the voice
        // at once; this return also skips the effects.
        if ((!looping && uptime > length) || data.getNumChannels() == 0 || length <= 0)
        {
            voiceBuffer.clear(startSample, numSamples);
            resetVoice();
            return;
        }

        const auto loop = buffer.getLoopRange(false);
        // The loop is cut to the current range and its start made relative to it. A range of 1000
        // to 5000 with a loop of 2000 to 6000 gives offset 1000 and length 3000. A loop outside
        // the range gives a length of zero or less, which renderFree() treats as no loop.
        const int loopStart = juce::jmax(range.getStart(), loop.getStart());
        const int loopEnd = juce::jmin(range.getEnd(), loop.getEnd());
        const int loopOffset = juce::jmax(0, loopStart - range.getStart());
        const int loopLength = looping ? loopEnd - loopStart : length;

        // Only the free renderer can report the end of the note; the synced one wraps around by
        // itself.
        if (looper->isSynced())
            renderSynced(data, length - 1, startSample, numSamples);
        else
            endAfterBlock = renderFree(data, startSample, numSamples, length, loopOffset, loopLength, looping);

        applyGainModulation(startSample, numSamples, false);

        // Falls back to the whole length, so that the modulo below does not divide by zero for an
        // empty loop.
        const int g = loopLength > 0 ? loopLength : length;

        // Only the voice started last reports its position, so several voices do not pull the
        // display back and forth.
        if (looper->isLastStartedVoice(this) && g != 0)
        {
            int pos = static_cast<int>(uptime);

            // The display folds the running position back into the audio. With g = 1000, a
            // reversed voice at 1200 shows 800; a forward one at 1500 with loop offset 200 shows
            // 200 + 1300 % 1000 = 500.
            if (looper->isReversed())
                pos = pos > g ? g - audio_looper_detail::wrap(pos, g) : g - pos;
            else if (pos >= loopOffset)
                pos = loopOffset + audio_looper_detail::wrap(pos - loopOffset, g);

            buffer.getUpdater().sendDisplayValueIfIdle(static_cast<float>(pos));
        }
    }

    // The effects need no source samples, so they run after the read lock is released. Resetting
    // waits until they are done, so that the last, partly filled block still passes through them.
    looper->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);

    if (endAfterBlock)
        resetVoice();
}

void AudioLooperVoice::renderSynced(const juce::AudioSampleBuffer& data, int last, int startSample, int numSamples)
{
    const float* pitchValues = looper->getVoicePitchValues();
    const double e = looper->getStretchRatio();
    // The transposition is set once per block, so the block's first pitch value stands for all of
    // it.
    const double p = pitchValues != nullptr ? static_cast<double>(pitchValues[startSample]) : 1.0;

    if (stretcher.isEnabled())
        stretcher.setTransposeFactor(p * pitchDelta, 0.17);

    // process() needs a whole sample index, so the position is rounded, and the limit keeps the
    // read pointer inside the audio.
    const int pos = juce::jlimit(0, juce::jmax(0, last), static_cast<int>(std::nearbyint(uptime)));
    double needed = numSamples * e;
    double over = 0.0;
    int k = numSamples;
    int out2 = 0;

    // Splits a block that runs past the last sample. With 512 outputs at ratio 1, last = 1000 and
    // pos = 700, 300 samples remain: over and out2 become 212, k becomes 300 and needed 300.
    if (pos + needed > last)
    {
        over = static_cast<double>(static_cast<int>(needed - (last - pos)));
        out2 = juce::jmin(numSamples, juce::roundToInt(over / e));
        k = numSamples - out2;
        needed = last - pos;
    }

    const int second = juce::jmin(1, data.getNumChannels() - 1);
    const double ratio = stretcher.getResampleRatio();
    // Translates outputs of this voice into samples the engine must make. At a resample ratio of
    // 2, 512 outputs ask for 1024, which process() reads back down to 512.
    const auto outputFor = [ratio](int n) { return ratio != 1.0 && ratio > 0.0 ? juce::roundToInt(n * ratio) : n; };

    float* out[2] = {voiceBuffer.getWritePointer(0, startSample), voiceBuffer.getWritePointer(1, startSample)};
    float* in[2] = {const_cast<float*>(data.getReadPointer(0, pos)),
                    const_cast<float*>(data.getReadPointer(second, pos))};
    stretcher.process(in, juce::roundToInt(needed), out, outputFor(k));
    // The position advances by the unrounded amount, so fractions of a sample add up over the
    // blocks instead of being lost.
    uptime += needed;

    if (over > 0.0)
    {
        // wrapped: the rest comes from the start of the audio, never beyond its end
        const int fromStart = juce::jmin(static_cast<int>(over), data.getNumSamples());
        float* in2[2] = {const_cast<float*>(data.getReadPointer(0)), const_cast<float*>(data.getReadPointer(second))};
        float* outRest[2] = {out[0] + k, out[1] + k};
        stretcher.process(in2, fromStart, outRest, outputFor(out2));
        // After a wrap the position is the part taken from the start, 212 in the split above.
        uptime = over;
    }
}

bool AudioLooperVoice::renderFree(const juce::AudioSampleBuffer& data, int startSample, int numSamples, int length,
                                  int loopOffset, int loopLength, bool looping)
{
    const float* pitchValues = looper->getVoicePitchValues();
    const bool reversed = looper->isReversed();
    const int last = length - 1;

    // an empty loop plays the audio once instead of dividing by zero
    if (loopLength <= 0)
    {
        looping = false;
        loopLength = length;
        loopOffset = 0;
    }

    // Mono audio is read as both channels.
    const float* ch0 = data.getReadPointer(0);
    const float* ch1 = data.getReadPointer(juce::jmin(1, data.getNumChannels() - 1));
    float* left = voiceBuffer.getWritePointer(0);
    float* right = voiceBuffer.getWritePointer(1);

    const auto indexOf = [&](int e)
    {
        int idx;

        // Reversed playback counts down from the last sample, and each further pass starts there
        // again. Forward playback runs through the part before the loop once, then stays in it:
        // offset 100, loop length 400 and e = 750 give 100 + 650 % 400 = 350.
        if (reversed)
            idx = e > loopLength ? last - audio_looper_detail::wrap(e, loopLength) : last - e;
        else
            idx = e < loopOffset ? e : loopOffset + audio_looper_detail::wrap(e - loopOffset, loopLength);

        // Keeps the index inside the audio whatever the offset and length add up to.
        return juce::jlimit(0, last, idx);
    };

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const double d = uptime;
        const int e = static_cast<int>(d);

        // Interpolation reads e and e + 1, so a one-shot of length 1000 still renders at e = 998
        // and ends at 999. The rest of the block is cleared, and computeBlock() resets the voice
        // after the effects.
        if (!looping && e + 2 > loopLength)
        {
            voiceBuffer.clear(i, startSample + numSamples - i);
            return true;
        }

        const int idx = indexOf(e);
        // The neighbour is mapped separately, so that at the loop's end it is the loop's first
        // sample and the interpolation runs across the seam.
        const int idx1 = indexOf(e + 1);
        const auto phi = static_cast<float>(d - e);
        left[i] = phi * ch0[idx1] + (1.0f - phi) * ch0[idx];
        right[i] = phi * ch1[idx1] + (1.0f - phi) * ch1[idx];

        // Unlike in the synced renderer, the pitch value is applied per sample.
        uptime += (pitchValues != nullptr ? static_cast<double>(pitchValues[i]) : 1.0) * pitchDelta;
    }

    return false;
}

//==============================================================================
AudioLooper::AudioLooper(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices), AudioSampleProcessor(mc)
{
    for (const char* p : {"SyncMode", "LoopEnabled", "PitchTracking", "RootNote", "SampleStartMod", "Reversed"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new AudioLooperVoice(this));

    addSound(new AudioLooperSound());
    finishChainSetup();

    // no loop until a file is loaded
    syncer.get(0).sampleTempo = 0.0;

    // The buffer now calls back into this object, so the destructor takes the listener off again.
    getBuffer().addListener(this);
}

AudioLooper::~AudioLooper()
{
    getBuffer().removeListener(this);
    // The main controller would otherwise keep a pointer to the syncer, which goes away with this
    // object.
    setTempoListening(false);
}

ProcessorDocumentation* AudioLooper::makeDocumentation() const
{
    auto* d = new ModulatorSynth::Documentation();
    d->setTitle("Audio Loop Player");
    d->addParameter({SyncMode, "SyncMode", "Sync Mode", "Syncs the looper to the host tempo", {}});
    d->addParameter({LoopEnabled, "LoopEnabled", "Loop Enabled", "Enables looped playback", {}});
    d->addParameter({PitchTracking,
                     "PitchTracking",
                     "Pitch Tracking",
                     "Repitches the sample based on the note and the root note.",
                     {}});
    d->addParameter({RootNote, "RootNote", "Root Note", "Sets the root note when pitch tracking is enabled", {}});
    d->addParameter({SampleStartMod, "SampleStartMod", "Sample Start modulation", "Modulates the sample start", {}});
    d->addParameter({Reversed, "Reversed", "Reversed", "Reverses the sample", {}});
    return d;
}

float AudioLooper::getAttribute(int index) const
{
    switch (index)
    {
    case SyncMode:
        return static_cast<float>(syncMode.get());
    case LoopEnabled:
        return loopEnabled.get() ? 1.0f : 0.0f;
    case PitchTracking:
        return pitchTracking.get() ? 1.0f : 0.0f;
    case RootNote:
        return static_cast<float>(rootNote.get());
    case SampleStartMod:
        return static_cast<float>(sampleStartMod.get());
    case Reversed:
        return reversed.get() ? 1.0f : 0.0f;
    default:
        // Indices not matched above belong to the base class when within its range; the rest
        // answer -1.
        return index < numModulatorSynthParameters ? ModulatorSynth::getAttribute(index) : -1.0f;
    }
}

float AudioLooper::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case LoopEnabled:
        return 1.0f;
    case RootNote:
        return 64.0f;
    case SyncMode:
    case PitchTracking:
    case SampleStartMod:
    case Reversed:
        return 0.0f;
    default:
        return index < numModulatorSynthParameters ? ModulatorSynth::getDefaultAttribute(index) : -1.0f;
    }
}

void AudioLooper::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // Casting NaN, infinity or a float beyond the int range is undefined in C++, so such values
    // become 0. Others lose their fraction towards zero: 1.9 gives 1 and -1.9 gives -1.
    const auto truncated = [](float v) { return std::isfinite(v) && std::abs(v) < 1.0e9f ? static_cast<int>(v) : 0; };

    switch (index)
    {
    case SyncMode:
        setSyncMode(truncated(value));
        break;
    case LoopEnabled:
        loopEnabled = value > 0.5f;
        break;
    case PitchTracking:
        pitchTracking = value > 0.5f;
        break;
    case RootNote:
        rootNote = truncated(value);
        break;
    case SampleStartMod:
        // A negative range would let startNote() place a note before the first sample.
        sampleStartMod = juce::jmax(0, truncated(value));
        break;
    case Reversed:
        reversed = value > 0.5f;
        break;
    default:
        if (index < numModulatorSynthParameters)
            ModulatorSynth::applyAttribute(index, value, n);
        break;
    }
}

void AudioLooper::setSyncMode(int newMode)
{
    {
        ReadWriteSpinLock::ScopedReadLock sl(getBuffer().getDataLock());
        syncMode = newMode;

        // Free mode keeps the length chosen before.
        if (newMode != FreeMode)
            loopLengthQuarters = audio_looper_detail::quartersForMode(newMode);
    }

    // Called after the scope above has ended, because it takes the data lock itself.
    refreshTempoSync();
}

void AudioLooper::setTempoListening(bool shouldListen)
{
    auto* mc = getMainController();

    // The flag pairs each registration with one removal, so repeated calls with the same value do
    // nothing.
    if (mc == nullptr || shouldListen == listeningToTempo)
        return;

    listeningToTempo = shouldListen;

    if (shouldListen)
    {
        // Hands over the present tempo before registering, so that the syncer need not wait for
        // the next tempo change; 120 stands in when the host gives none.
        syncer.tempoChanged(mc->getBpm() > 0.0 ? mc->getBpm() : 120.0);
        mc->addTempoListener(&syncer);
    }
    else
    {
        mc->removeTempoListener(&syncer);
    }
}

// Source samples per output sample: a host at 120 BPM and audio at 100 BPM give 1.2. The result is
// capped at 2, so a host at 250 BPM still gives 2. Without a known audio tempo the ratio is 1.
double AudioLooper::getStretchRatio() const noexcept
{
    const double loopTempo = syncer.get(0).sampleTempo;

    if (syncer.enabled == 0 || loopTempo == 0.0)
        return 1.0;

    return juce::jmin(2.0, syncer.getBpm() / loopTempo);
}

void AudioLooper::refreshTempoSync()
{
    auto& b = getBuffer();
    double s = 0.0;
    int total = 0;

    {
        // Only the two values are copied under the lock; the work below, which may allocate and
        // take other locks, runs without it.
        ReadWriteSpinLock::ScopedReadLock sl(b.getDataLock());
        s = b.getSampleRate();
        total = b.getBuffer().getNumSamples();
    }

    if (total > 0 && s > 0.0)
    {
        const double seconds = total / s;
        double q = loopLengthQuarters.get();

        // A length of 0 is replaced by the power of two nearest to the beats at the host tempo,
        // measured on a logarithmic scale. At 120 BPM, 4 seconds hold 8 beats and give 8; 3
        // seconds hold 6 and also give 8.
        if (q == 0.0)
            q = std::pow(2.0, std::round(std::log2(seconds / (60.0 / syncer.getBpm()))));

        auto& loop = syncer.get(0);
        // The tempo at which the audio lasts exactly q quarters: 4 seconds with 8 quarters give 60
        // / 0.5 = 120 BPM.
        loop.sampleTempo = 60.0 / (seconds / q);
        loop.numSamples = total;
        loop.numQuarters = q;

        const double rate = getSampleRate();

        if (rate > 0.0)
        {
            const double ratio = rate / s;
            // Equal rates need no scratch. Otherwise eight blocks of floats are split into two
            // channels of four blocks, which holds one block's engine output up to a ratio of 4.
            const int size = ratio == 1.0 ? 0 : 8 * juce::jmax(1, getBlockSize());

            if (ratio != resampleRatio || size != resampleScratchSize)
            {
                const juce::ScopedLock sl(getMainController()->getLock());
                resampleRatio = ratio;
                resampleScratchSize = size;
                resampleScratch.calloc(static_cast<size_t>(juce::jmax(1, size)));

                for (int i = 0; i < getNumVoices(); ++i)
                    if (auto* v = dynamic_cast<AudioLooperVoice*>(getVoice(i)))
                        v->getStretcher().setResampleRatio(ratio, size > 0 ? resampleScratch.get() : nullptr, size);
            }

            // The stretchers work at the audio's rate, not the host's. The host stores it even
            // while disabled, so that a later enable() configures the engine from it.
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = dynamic_cast<AudioLooperVoice*>(getVoice(i)))
                    v->getStretcher().prepare(2, s);
        }
    }

    const bool shouldStretch = isSynced();
    auto* first = dynamic_cast<AudioLooperVoice*>(getVoice(0));

    // The voices are always switched together, so the first one answers for all. Nothing more is
    // done when its state already fits.
    if (first == nullptr || first->getStretcher().isEnabled() == shouldStretch)
        return;

    setTempoListening(shouldStretch);

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<AudioLooperVoice*>(getVoice(i)))
        {
            v->getStretcher().enable(shouldStretch);

            // Does nothing when the loop above has already stored these values; it matters when
            // that loop was skipped because the host rate was not known yet.
            if (shouldStretch && s > 0.0)
                v->getStretcher().prepare(2, s);
        }
}

void AudioLooper::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // The base class takes the new rate and block size first, as the resample ratio and scratch
    // size are derived from them next.
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);
    refreshTempoSync();
}

int AudioLooper::getNoteForFrequency(double f) noexcept
{
    if (f >= 0.0 && f < audio_looper_detail::noteFrequency(1) / 2.0)
        return 0;

    // Each note owns the band reaching halfway, in Hz, to its neighbours: note 69 takes about
    // 427.7 to 453.1 Hz. The lower edge is included and the upper is not, so a frequency on a
    // border goes to the higher note.
    for (int j = 1; j <= 125; ++j)
    {
        const double fj = audio_looper_detail::noteFrequency(j);
        const double low = fj - (fj - audio_looper_detail::noteFrequency(j - 1)) / 2.0;
        const double high = juce::jmax(fj + (audio_looper_detail::noteFrequency(j + 1) - fj) / 2.0, low);

        if (f >= low && f < high)
            return j;
    }

    // No band holds the frequency; bufferWasLoaded() then leaves the root note alone.
    return -1;
}

void AudioLooper::bufferWasLoaded()
{
    // New audio has a new length and so a new tempo, with or without pitch tracking; hence this
    // comes before the return below.
    refreshTempoSync();

    if (!pitchTracking.get())
        return;

    juce::AudioSampleBuffer copy;
    double s = 0.0;

    {
        auto& b = getBuffer();
        ReadWriteSpinLock::ScopedReadLock sl(b.getDataLock());
        // Detection scans the whole audio, so it works on a copy and the lock is held only while
        // copying.
        copy.makeCopyOf(b.getBuffer());
        s = getSampleRate() > 0.0 ? getSampleRate() : b.getSampleRate();
    }

    if (copy.getNumChannels() == 0 || copy.getNumSamples() == 0 || !(s > 0.0))
        return;

    const double f = PitchDetection::detectPitchOfRange(copy, 0, copy.getNumSamples(), s);

    // A failed detection or a frequency without a note keeps the present root note.
    if (f > 0.0)
        if (const int note = getNoteForFrequency(f); note >= 0)
            setAttribute(RootNote, static_cast<float>(note), dispatch::DispatchType::sendNotificationAsync);
}

juce::ValueTree AudioLooper::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    for (int i : {SyncMode, PitchTracking, LoopEnabled, RootNote, SampleStartMod, Reversed})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    saveAudioSampleState(v);
    return v;
}

void AudioLooper::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);
    // The audio comes back before the parameters, so a root note that bufferWasLoaded() sets
    // during the restore is overwritten by the saved one.
    restoreAudioSampleState(v);

    // A property the tree lacks loads as 0. Setting SyncMode runs refreshTempoSync() again, so the
    // stretchers match the restored mode.
    for (int i : {SyncMode, PitchTracking, LoopEnabled, RootNote, SampleStartMod, Reversed})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa

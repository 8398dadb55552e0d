/*
 * Plays a note through one or more streaming voices, each writing its own channel pair, then
 * shapes the sum with gains, envelopes, filter and effects. startNote() either starts the streams
 * at once or hands the note to a loading job, in which case computeBlock() starts them on the
 * audio thread once the job is through. From then on computeBlock() renders block by block until a
 * stream ends, and resetVoice() drops the sound. Two atomic flags carry the hand-over between the
 * threads, and the order in which they are written and read matters.
 */
#include "modules/sampler/ModulatorSamplerVoice.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/ModulatorSampler.h"

namespace runa
{

namespace
{
// Gives null when the sampler or its controller is missing; code that queues a job or takes the
// job lock tests for that first.
SampleThreadPool* getLoadingPool(ModulatorSampler* s)
{
    auto* mc = s != nullptr ? s->getMainController() : nullptr;
    return mc != nullptr ? &mc->getSampleManager().getGlobalSampleThreadPool() : nullptr;
}
} // namespace

//==============================================================================
void ModulatorSamplerVoice::PlayFromPurger::start(int noteNumber, float v)
{
    note = noteNumber;
    velocity = v;
    // Set before the job can run: a fast job could otherwise clear the flag first, and the voice
    // would then wait for a load that has already ended.
    voice.waitingForPurgeLoad.store(true);

    // A non-realtime voice loads inside this call, so its very next computeBlock() already finds
    // the start request.
    if (voice.nonRealtime)
        runJob();
    else if (auto* pool = getLoadingPool(&voice.sampler))
        pool->addJob(this);
}

SampleThreadPool::Job::Status ModulatorSamplerVoice::PlayFromPurger::runJob()
{
    auto* sound = voice.currentSound;

    if (sound != nullptr)
    {
        int size = static_cast<int>(voice.sampler.getAttribute(ModulatorSampler::PreloadSize));

        // A size of -1 is passed on as it is, since scaling by 2 would make it -2. Other sizes are
        // multiplied: 8192 with a factor of 2 preloads 16384.
        if (size != -1)
            size *= voice.sampler.getPreloadScaleFactor();

        for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
        {
            // An interrupted run leaves waitingForPurgeLoad set, so the voice stays silent, and a
            // later run begins again at mic 0.
            if (shouldExit())
                return runAgain;

            if (auto* s = sound->getReferenceToSound(i))
            {
                // The exception is caught per mic, so one failed load does not keep the remaining
                // mics from loading.
                try
                {
                    s->setPreloadSize(size, false);
                }
                catch (const StreamingSamplerSound::LoadingError&)
                {
                    // the voice plays what could be loaded
                }
            }
        }

        // the voice starts on the audio thread, at its next block
        voice.startAfterPurgeLoad.store(true);
        voice.sampler.refreshMemoryUsage(true);
    }

    // Cleared last. computeBlock() tests this flag first, so once it reads false the preload
    // buffers are done and the start request is already visible.
    voice.waitingForPurgeLoad.store(false);
    return done;
}

//==============================================================================
ModulatorSamplerVoice::ModulatorSamplerVoice(ModulatorSampler* owner, int numMics)
    : ModulatorSynthVoice(owner), sampler(*owner)
{
    // At least one stream is created even for a count of 0, which computeBlock() relies on when it
    // takes streams.front().
    const int n = juce::jlimit(1, ModulatorSampler::MaxNumPurgeableChannels, numMics);
    auto* pool = getLoadingPool(owner);

    for (int i = 0; i < n; ++i)
    {
        auto v = std::make_unique<StreamingSamplerVoice>(pool);
        v->setTemporaryVoiceBuffer(&owner->getTemporaryVoiceBuffer(), &owner->getStretchBuffer());
        v->setVoiceIndex(getVoiceIndex());
        v->setLoaderBufferSize(owner->getPreloadScaleFactor() *
                               static_cast<int>(owner->getAttribute(ModulatorSampler::BufferSize)));
        streams.push_back(std::move(v));
    }

    // Mic i writes channels 2i and 2i + 1, so 3 mics need 6 channels. The test uses n because a
    // virtual isMultiMicVoice() call in this constructor would still reach the base version and
    // return false.
    if (n > 1)
        getVoiceBuffer().setSize(2 * n, getVoiceBuffer().getNumSamples());
}

ModulatorSamplerVoice::~ModulatorSamplerVoice()
{
    // The job refers to this voice, so its state is reset under the pool's job lock and it is
    // destroyed before the streams are.
    if (purger != nullptr)
    {
        if (auto* pool = getLoadingPool(&sampler))
        {
            const juce::ScopedLock sl(pool->getJobLock());
            purger->resetJobState();
        }
    }

    purger = nullptr;
    streams.clear();
}

void ModulatorSamplerVoice::setHasPurgeJob(bool shouldHave)
{
    // Asking for the state that already holds changes nothing, so an existing job is never
    // replaced by a new one while it may be queued.
    if (shouldHave == (purger != nullptr))
        return;

    if (shouldHave)
        purger = std::make_unique<PlayFromPurger>(*this);
    else
    {
        if (auto* pool = getLoadingPool(&sampler))
        {
            const juce::ScopedLock sl(pool->getJobLock());
            purger->resetJobState();
        }

        purger = nullptr;
    }
}

void ModulatorSamplerVoice::prepareToPlay(double sampleRate, int blockSize)
{
    // The buffer is resized when the channel count differs or it is too short; a longer buffer is
    // kept. With 4 mics it gets 8 channels.
    if (isMultiMicVoice() && blockSize > 0)
    {
        const int channels = 2 * static_cast<int>(streams.size());
        auto& b = getVoiceBuffer();

        if (b.getNumChannels() != channels || b.getNumSamples() < blockSize)
            b.setSize(channels, blockSize);
    }

    ModulatorSynthVoice::prepareToPlay(sampleRate, blockSize);

    for (auto& s : streams)
        s->prepareToPlay(sampleRate, blockSize);
}

void ModulatorSamplerVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    currentSound = dynamic_cast<ModulatorSamplerSound*>(s);
    const int note = midiNoteNumber + getTransposeAmount();

    // A null sound or one of another type fails the cast, and the voice is released instead of
    // staying active without anything to play.
    if (currentSound == nullptr)
    {
        resetVoice();
        return;
    }

    // The velocity becomes a whole number by truncation, so 0.5 gives 63. The gain is looked up
    // once and holds for the whole note in applyGains().
    velocityXFadeGain = currentSound->getGainValueForVelocityXFade(static_cast<int>(velocity * 127.0f));
    sampler.voiceStarted(currentSound, note, velocity);

    // the low-pass envelope starts from a clean filter state
    if (auto* filter = sampler.getEnvelopeFilter();
        filter != nullptr && !isMultiMicVoice() &&
        currentSound->getEnvelope(ModulatorSamplerSound::EnvelopeTable::LowPassTable) != nullptr)
    {
        // The filter is shared by the sampler's voices, so the reset runs with this voice's index
        // set in the filter's voice handler.
        const PolyHandler::ScopedVoiceSetter vs(&filter->getVoiceHandler(), getVoiceIndex());
        filter->reset();
    }

    if (purger != nullptr)
    {
        // One mic that is not purged and has an empty preload buffer is enough to require the job.
        // Purged mics don't count here, so they alone never delay a note.
        bool needsLoad = false;

        for (int i = 0; i < currentSound->getNumMultiMicSamples(); ++i)
            if (auto* ss = currentSound->getReferenceToSound(i))
                needsLoad = needsLoad || (!ss->isPurged() && ss->getPreloadBuffer().getNumSamples() == 0);

        if (needsLoad)
        {
            // The streams stay untouched here. computeBlock() later starts them with the
            // transposed note and the velocity stored in the job.
            purger->start(note, velocity);
            return;
        }
    }

    startVoiceInternal(note, velocity);
}

// Needs a non-null currentSound. It can end in resetVoice(), which sets currentSound to null, so a
// caller that goes on using the sound must test it again.
void ModulatorSamplerVoice::startVoiceInternal(int noteNumber, float velocity)
{
    auto* first = currentSound->getReferenceToSound(0);

    if (first == nullptr)
    {
        resetVoice();
        return;
    }

    // The range comes from mic 0 and the resulting offset is used for all mics, which keeps them
    // aligned in time.
    const int range = first->getSampleStartModulation();
    int offset = 0;

    // Values from 0 up are a fraction of the range, negative ones a sample count. With a range of
    // 1000, 0.25 starts at 250, -300 at 300, and -5000 is held at 1000.
    if (sampleStartValue >= 0.0f)
        offset = static_cast<int>(static_cast<float>(range) * juce::jlimit(0.0f, 1.0f, sampleStartValue));
    else
        offset = range == 0 ? 0 : juce::jmin(range, static_cast<int>(-sampleStartValue));

    // Without pitch tracking the played note serves as its own root, so the distance between note
    // and root is zero for every key.
    const int root = sampler.isPitchTrackingEnabled() ? currentSound->getRootNote() : noteNumber;
    const double globalPitch = sampler.getMainController()->getGlobalPitchFactor();

    StreamingSamplerVoice* last = nullptr;
    // The sound may have fewer or more mics than this voice has streams; the smaller count keeps
    // both lists within bounds.
    const int numMics = juce::jmin(getNumMicStreams(), currentSound->getNumMultiMicSamples());

    for (int i = 0; i < numMics; ++i)
    {
        auto* ss = currentSound->getReferenceToSound(i);

        if (ss == nullptr || !ss->hasActiveState() || (numMics > 1 && currentSound->isChannelPurged(i)))
            continue;

        auto& stream = *streams[static_cast<size_t>(i)];
        stream.setPitchFactor(noteNumber, root, ss, globalPitch);
        stream.setSampleStartModValue(offset);
        stream.startNote(noteNumber, velocity, ss, -1);

        // startNote() on a stream can leave it stopped, so only a stream that really plays counts
        // as started.
        if (stream.isPlaying())
            last = &stream;
    }

    if (last == nullptr)
    {
        resetVoice();
        return;
    }

    // The base class keeps one uptime and one pitch delta for the whole voice. computeBlock()
    // builds the ratio of all streams from this delta, so it has to be set before it is saved as
    // the start value.
    setUptime(last->getVoiceUptime());
    setPitchDelta(last->getUptimeDelta());
    saveStartPitchDelta();
}

void ModulatorSamplerVoice::computeBlock(int startSample, int numSamples)
{
    auto& buffer = getVoiceBuffer();

    // The waiting flag has to be read before the start request below, mirroring the order in which
    // the job writes them.
    if (waitingForPurgeLoad.load() || currentSound == nullptr)
    {
        buffer.clear(startSample, numSamples);
        return;
    }

    // The exchange takes the request and clears it in one step, so a finished load starts the
    // streams once and not again in the next block.
    if (startAfterPurgeLoad.exchange(false) && purger != nullptr)
    {
        startVoiceInternal(purger->getNote(), purger->getVelocity());
        saveStartPitchDelta();

        // The start may have failed and reset the voice, and everything below needs the sound.
        if (currentSound == nullptr)
        {
            buffer.clear(startSample, numSamples);
            return;
        }
    }

    // One stream with a pending preroll silences the whole block. No stream advances meanwhile, so
    // the mics stay in step.
    for (auto& s : streams)
        if (s->isPrerollPending())
        {
            buffer.clear(startSample, numSamples);
            return;
        }

    if (sampler.isTempoSynced())
        for (auto& s : streams)
            s->setStretchRatio(juce::jlimit(0.0625, 2.0, sampler.getTimestretchRatioForVoice(getVoiceIndex())));

    using Envelope = ModulatorSamplerSound::EnvelopeTable;
    auto* gainEnvelope = currentSound->getEnvelope(Envelope::GainTable);
    auto* pitchEnvelope = currentSound->getEnvelope(Envelope::PitchTable);
    auto* lowPassEnvelope = currentSound->getEnvelope(Envelope::LowPassTable);

    // the envelopes read where the block starts and where it ends
    StreamingSamplerVoice* positionStream = nullptr;

    // The first stream that plays supplies the position, not simply mic 0, because mic 0 may have
    // been purged and never started.
    for (auto& s : streams)
        if (s->getLoadedSound() != nullptr && s->isPlaying())
        {
            positionStream = s.get();
            break;
        }

    const double previousPosition = positionStream != nullptr ? positionStream->getVoiceUptime() : 0.0;

    // the pitch chain's values become per-sample steps
    float* pitchValues = sampler.getVoicePitchValues();
    // The pitch envelope is read once, at the block's start position, so its factor stays constant
    // within a block.
    double ratio = getPitchDelta() * currentSound->getPropertyPitch();

    if (pitchEnvelope != nullptr)
        ratio *= pitchEnvelope->getUptimeValue(previousPosition);

    // The number of source samples this block consumes: a ratio of 1.5 over 512 samples needs 768.
    double advance = ratio * numSamples;

    if (pitchValues != nullptr)
    {
        // The array is scaled in place and holds steps from here on, so this must happen once per
        // block, before the loop over the streams. With a ratio of 2, the values 1.0 and 1.5
        // become 2 and 3, and the advance is their sum, 5.
        juce::FloatVectorOperations::multiply(pitchValues + startSample, static_cast<float>(ratio), numSamples);
        advance = 0.0;

        for (int i = 0; i < numSamples; ++i)
            advance += pitchValues[startSample + i];
    }

    // Mics that are skipped below write nothing, so without this their channels would still hold
    // the previous block.
    buffer.clear(startSample, numSamples);

    bool stopped = false;
    bool anyPlaying = false;

    for (size_t i = 0; i < streams.size(); ++i)
    {
        auto& stream = *streams[i];

        if (stream.getLoadedSound() == nullptr || !stream.isPlaying())
            continue;

        stream.setPitchData(pitchValues);
        stream.setUptimeDelta(ratio);
        stream.setSamplesNeeded(advance);

        // a block of the streaming voice writes the first two channels
        juce::AudioBuffer<float> pair(buffer.getArrayOfWritePointers() + 2 * i, 2, buffer.getNumSamples());
        stream.renderNextBlock(pair, startSample, numSamples);

        setUptime(stream.getVoiceUptime());
        anyPlaying = true;

        // A single stream that ends stops the whole voice, but only after the block's gains and
        // effects have been applied to what it rendered.
        if (!stream.isPlaying())
            stopped = true;
    }

    // Past this point positionStream is not null, since it was chosen by the same test that lets a
    // stream render.
    if (!anyPlaying)
    {
        resetVoice();
        return;
    }

    // Silent pairs of unused mics are skipped. The single-mic voice is always processed, even if
    // its stream has let go of the sound while rendering.
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i]->getLoadedSound() != nullptr || !isMultiMicVoice())
            applyGains(startSample, numSamples, static_cast<int>(2 * i));

    if (gainEnvelope != nullptr)
    {
        const float g0 = gainEnvelope->getUptimeValue(previousPosition);
        const float g1 = gainEnvelope->getUptimeValue(positionStream->getVoiceUptime());

        // The difference is tested with both signs so that a falling gain gets a ramp just like a
        // rising one. A steady gain is a plain multiply, left out when it is exactly 1.
        if (FloatSanitizers::isNotSilence(g1 - g0) || FloatSanitizers::isNotSilence(g0 - g1))
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.applyGainRamp(c, startSample, numSamples, g0, g1);
        }
        else if (g0 != 1.0f)
        {
            buffer.applyGain(startSample, numSamples, g0);
        }
    }

    // This is the same condition as for the reset in startNote(). The cutoff value is read at the
    // block's start only, and the filter works on the first channel pair.
    if (auto* filter = sampler.getEnvelopeFilter();
        filter != nullptr && lowPassEnvelope != nullptr && !isMultiMicVoice())
    {
        const PolyHandler::ScopedVoiceSetter vs(&filter->getVoiceHandler(), getVoiceIndex());
        juce::AudioBuffer<float> pair(buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
        filter->process(lowPassEnvelope->getUptimeValue(previousPosition), pair, startSample, numSamples);
    }

    sampler.getEffectChain()->renderVoice(getVoiceIndex(), buffer, startSample, numSamples);

    // Only the voice started last reports its position, so overlapping notes don't move the
    // display back and forth.
    if (sampler.isLastStartedVoice(this))
        updateDisplayPosition(*streams.front());

    // Left until the end because resetVoice() clears currentSound, which applyGains() still reads.
    if (stopped)
        resetVoice();
}

void ModulatorSamplerVoice::applyGains(int startSample, int numSamples, int channelOffset)
{
    auto& buffer = getVoiceBuffer();
    float* l = buffer.getWritePointer(channelOffset, startSample);
    float* r = buffer.getWritePointer(channelOffset + 1, startSample);

    // A null pointer means there is no gain modulation for this block, and the signal stays as it
    // is.
    if (const float* gainValues = sampler.getVoiceGainValues())
    {
        juce::FloatVectorOperations::multiply(l, gainValues + startSample, numSamples);
        juce::FloatVectorOperations::multiply(r, gainValues + startSample, numSamples);
    }

    // The sound counts its groups from 1 and this lookup from 0, so group 1 asks for index 0.
    if (sampler.isCrossfadeGroupsEnabled())
        if (const float* xf =
                sampler.getCrossfadeModValues(getVoiceIndex(), startSample, numSamples, currentSound->getRRGroup() - 1))
        {
            juce::FloatVectorOperations::multiply(l, xf + startSample, numSamples);
            juce::FloatVectorOperations::multiply(r, xf + startSample, numSamples);
        }

    // The factors that are constant over the block are folded into one, so each channel needs a
    // single multiply. A product of 0.2 with balance 1.0 left and 0.5 right gives 0.2 and 0.1.
    const float w = sampler.getConstantGainValue() * sampler.getGroupGain(currentSound->getRRGroup()) *
                    currentSound->getPropertyVolume() * currentSound->getNormalizedPeak() * velocityXFadeGain;

    const float wl = w * currentSound->getBalance(false);
    const float wr = w * currentSound->getBalance(true);

    if (wl != 1.0f)
        juce::FloatVectorOperations::multiply(l, wl, numSamples);
    if (wr != 1.0f)
        juce::FloatVectorOperations::multiply(r, wr, numSamples);
}

void ModulatorSamplerVoice::updateDisplayPosition(StreamingSamplerVoice& stream)
{
    auto* s = stream.getLoadedSound();

    if (s == nullptr)
        return;

    const double length = static_cast<double>(s->getSampleLength());

    // Guards the division below against an empty sample.
    if (length <= 0.0)
        return;

    double pos = stream.getVoiceUptime();
    const bool reversed = s->isReversed();

    if (s->isLoopEnabled())
    {
        const double loopStart = s->getLoopStart(reversed) - s->getSampleStart();
        const double loopLength = s->getLoopEnd(reversed) - s->getLoopStart(reversed);

        // The uptime keeps growing while the sound loops, so it is folded back into the loop. With
        // a loop start of 1000 and a length of 500, position 1700 is shown as 1200.
        if (loopLength > 0.0 && pos > loopStart + loopLength)
            pos = loopStart + std::fmod(pos - loopStart, loopLength);
    }

    pos /= length;
    // A reversed sound runs from right to left on the display: 0.25 becomes 0.75.
    sampler.setPlaybackPosition(reversed ? 1.0 - pos : pos);
}

void ModulatorSamplerVoice::resetVoice()
{
    // The sampler is told before the base class resets, while the voice's event still holds the
    // note.
    if (sampler.isLastStartedVoice(this) || isMultiMicVoice())
        sampler.lastVoiceEnded(getCurrentEvent().getNoteNumber() + (isMultiMicVoice() ? 0 : getTransposeAmount()));

    for (auto& s : streams)
        s->resetVoice();

    // A start that was requested but not yet taken by a block is dropped, so it can't fire for the
    // next note.
    startAfterPurgeLoad.store(false);
    currentSound = nullptr;
    ModulatorSynthVoice::resetVoice();
}

void ModulatorSamplerVoice::jumpToReleaseStart() noexcept
{
    for (auto& s : streams)
        s->jumpToReleaseStart();
}

void ModulatorSamplerVoice::setNonRealtime(bool shouldBeNonRealtime) noexcept
{
    for (auto& s : streams)
        s->setNonRealtime(shouldBeNonRealtime);

    // a multi-mic voice's purge job always goes to the loading thread
    if (!isMultiMicVoice())
        nonRealtime = shouldBeNonRealtime;
}

void ModulatorSamplerVoice::setLoaderBufferSize(int numSamples)
{
    // The size is used as given, whereas the constructor multiplies the attribute by the preload
    // scale factor first.
    for (auto& s : streams)
        s->setLoaderBufferSize(numSamples);
}

void ModulatorSamplerVoice::setStreamingBufferDataType(bool isFloat)
{
    for (auto& s : streams)
        s->setStreamingBufferDataType(isFloat);
}

double ModulatorSamplerVoice::getDiskUsage()
{
    double sum = 0.0;

    for (auto& s : streams)
        sum += static_cast<double>(s->getLoader().getDiskUsage());

    return sum;
}

juce::int64 ModulatorSamplerVoice::getStreamingMemory()
{
    juce::int64 sum = 0;

    for (auto& s : streams)
        sum += s->getLoader().getMemoryUsage();

    return sum;
}

void ModulatorSamplerVoice::setTimestretchOptions(int mode, const juce::Identifier& engineId, bool skipLatency,
                                                  double tonality)
{
    for (auto& s : streams)
    {
        // Mode 0 turns stretching off and any other number turns it on; the mode has no further
        // effect here.
        s->enableTimestretch(mode != 0, isMultiMicVoice() ? juce::Identifier() : engineId);
        s->setStretchPrefillMode(skipLatency ? StreamingSamplerVoice::PrefillOnAudioThread
                                             : StreamingSamplerVoice::PrefillOnLoadingThread);
        s->setTonality(juce::jlimit(0.0, 1.0, tonality));
    }
}

void ModulatorSamplerVoice::setTimestretchRatio(double ratio) noexcept
{
    // With tempo sync on, computeBlock() overwrites this ratio in the next block it renders.
    for (auto& s : streams)
        s->setStretchRatio(juce::jlimit(0.0625, 2.0, ratio));
}

} // namespace runa

/*
 * Keeps a sampler's sample data in step with its settings and its sample map. Changes to preload
 * scale, purge state, lazy loading or direction are handed to jobs on the loading thread, which
 * set flags on the sounds or voices and in most cases end in preloadAllSamples. That method reads
 * the sounds under a try lock and, once it succeeds, refreshes the memory figure and clears the
 * pending flag. Jobs that need silent voices go through killAllVoicesAndCall or
 * callAsyncIfJobsPending, which share one counter of outstanding jobs. Channel switches set the
 * purge flags at once and leave the loading to an asynchronous update.
 */
#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/SampleFileMetadata.h"
#include "modules/synth/ModulatorSynthChain.h"

#include "core/logging/DebugLogger.h"
#include "core/util/CheckedAudioReader.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/sampler/StreamingHelpers.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/PoolHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The sampler's loading: memory use, preloading, purging, sample maps, and the
// jobs that run with all voices killed.

namespace runa
{

//==============================================================================
void ModulatorSampler::refreshMemoryUsage(bool fast)
{
    // Before a block size is known the buffers cannot be sized, so nothing is updated and no
    // change message is sent.
    if (sampleMap == nullptr || lastBlockSize < 1)
        return;

    const bool monolith = StreamingHelpers::toWholeNumber(sampleMap->getValueTree().getProperty("SaveMode", 0)) == 2;

    // The fast path leaves the voice and temporary buffers alone and just recounts the bytes.
    if (!fast)
    {
        const bool wantFloat = !monolith;

        // Voices are switched over just when the buffer is still empty or its sample type differs
        // from the wanted one, so a repeated call with an unchanged map leaves them as they are.
        if (tempBuffer.getNumSamples() == 0 || tempBuffer.isFloatingPoint() != wantFloat)
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = getSamplerVoice(i))
                    v->setStreamingBufferDataType(wantFloat);

        StreamingSamplerVoice::prepareTemporaryBuffers(tempBuffer, stretchBuffer, wantFloat, lastBlockSize);
    }

    juce::int64 preloadBytes = 0;
    // Starts at the streaming limit, so the value rises above it only if some sound can be pitched
    // further than streaming normally allows.
    double largestRatio = StreamingSamplerVoice::maxStreamingPitch;

    {
        // A try lock, so the caller never waits for a thread that is changing the sounds. If it
        // fails, the total covers the voice buffers alone.
        ReadWriteSpinLock::ScopedTryReadLock sl(soundLock);

        if (sl.isLocked())
            for (int i = 0; i < getNumSounds(); ++i)
                if (auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get()))
                {
                    // The smaller of the two counts bounds the loop, as a sound may hold fewer mic
                    // positions than the sampler has channels.
                    for (int c = 0; c < juce::jmin(numChannels, s->getNumMultiMicSamples()); ++c)
                        if (auto* ss = s->getReferenceToSound(c))
                            preloadBytes += ss->getActualPreloadSize();

                    largestRatio = juce::jmax(largestRatio, s->getMaxPitchRatio());
                }
    }

    // The temporary buffers are prepared a second time with the larger ratio, because the first
    // call above did not yet know the sounds' pitch range.
    if (!fast && largestRatio > StreamingSamplerVoice::maxStreamingPitch)
        StreamingSamplerVoice::prepareTemporaryBuffers(tempBuffer, stretchBuffer, !monolith, lastBlockSize,
                                                       largestRatio);

    // The cast comes first so that the whole product is computed in 64 bits. With 2 channels, a
    // buffer size of 4096 and 64 voices, a map that is not a monolith gives 16 * 2 * 4096 * 64 =
    // 8388608 bytes, to which the preloaded bytes are added.
    memoryUsage.store(static_cast<juce::int64>(monolith ? 8 : 16) * numChannels * bufferSize * getNumVoices() +
                      preloadBytes);

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

juce::String ModulatorSampler::getMemoryUsageText() const
{
    // Divides by 1024 twice, so 8388608 bytes read as "8.00MB".
    return juce::String(static_cast<double>(getMemoryUsage()) / 1024.0 / 1024.0, 2) + "MB";
}

double ModulatorSampler::getDiskUsage()
{
    double sum = 0.0;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            sum += v->getDiskUsage();

    return sum * 100.0;
}

int ModulatorSampler::getDisplayedValue(const juce::Identifier& id) const
{
    if (id == juce::Identifier("RRGroup"))
        return displayedGroup;
    // Both velocity limits share one stored value, so toggling either of them changes what is
    // returned for both.
    if (id == juce::Identifier("LoVel") || id == juce::Identifier("HiVel"))
        return displayedVelocity;
    return 0;
}

void ModulatorSampler::toggleDisplayedValue(const juce::Identifier& id, int value)
{
    // -1 stands for nothing displayed. From -1, a value of 3 is stored as 3; the next call resets
    // it to -1 whatever value it passes, even a different one.
    auto toggle = [value](int& m) { m = m == -1 ? value : -1; };

    if (id == juce::Identifier("RRGroup"))
        toggle(displayedGroup);
    else if (id == juce::Identifier("LoVel") || id == juce::Identifier("HiVel"))
        toggle(displayedVelocity);
}

//==============================================================================
bool ModulatorSampler::preloadAllSamples()
{
    isPreloading = true;
    // Lazy loading wins and gives 0, a preload size of -1 is passed on unscaled, and other sizes
    // are multiplied by the scale factor: 8192 with a factor of 2 becomes 16384.
    const int size = preloadSize == -1 || lazyLoading ? (lazyLoading ? 0 : -1) : preloadSize * preloadScaleFactor;
    bool ok = true;

    {
        ReadWriteSpinLock::ScopedTryReadLock sl(soundLock);

        // The first error clears ok, which ends both loops without leaving the method, so the lock
        // is released and isPreloading is reset below on failure as well.
        for (int i = 0; sl.isLocked() && i < getNumSounds() && ok; ++i)
        {
            auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get());

            if (s == nullptr)
                continue;

            for (int c = 0; c < s->getNumMultiMicSamples() && ok; ++c)
            {
                auto* ss = s->getReferenceToSound(c);

                if (ss == nullptr)
                    continue;

                // a pitch beyond what streaming can follow needs the whole sample
                const int soundSize =
                    size != 0 && s->getMaxPitchRatio() > StreamingSamplerVoice::maxStreamingPitch ? -1 : size;
                juce::String error;

                // Sounds without an active state are asked for a size of 0, even when their pitch
                // ratio would call for the whole sample.
                if (!ss->preloadSample(ss->hasActiveState() ? soundSize : 0, error))
                {
                    lastLoadingError = "Error at preloading sample " + error;
                    getMainController()->getDebugLogger().logStringMessage(lastLoadingError);
                    getMainController()->sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage,
                                                            lastLoadingError);
                    ok = false;
                }
            }
        }
    }

    isPreloading = false;

    if (!ok)
        return false;

    // Rebuilt from scratch on each successful preload, looking at the first mic position of each
    // sound.
    hasReleaseStart = false;

    for (auto* s : getSounds())
        if (auto* first = s->getReferenceToSound(0))
            hasReleaseStart = hasReleaseStart || first->getReleaseStart() > 0;

    refreshMemoryUsage();
    preloadPending.store(false);
    return true;
}

juce::Array<juce::WeakReference<Processor>> ModulatorSampler::collectSamplers(MainController* mc)
{
    juce::Array<juce::WeakReference<Processor>> samplers;

    if (mc == nullptr)
        return samplers;

    // Held for the whole walk, so the processor tree is read under the iterator lock.
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock);

    // A std::function rather than auto, since the lambda has to call itself by name.
    std::function<void(Processor*)> collect = [&](Processor* p)
    {
        if (p == nullptr)
            return;

        // A sampler is added before its children are visited, so parents come before their
        // descendants in the list. The weak references let the caller keep the list after a
        // processor is deleted.
        if (dynamic_cast<ModulatorSampler*>(p) != nullptr)
            samplers.add(p);

        for (int i = 0; i < p->getNumChildren(); ++i)
            collect(p->getChild(i));
    };

    collect(mc->getMainSynthChain());
    return samplers;
}

void ModulatorSampler::schedulePreload()
{
    if (getNumSounds() == 0)
        return;

    // While preloading is skipped the request is just remembered; a later successful
    // preloadAllSamples clears the flag.
    if (getMainController()->getSampleManager().isPreloadingSkipped())
    {
        preloadPending.store(true);
        return;
    }

    callOnLoadingThread(
        [](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->preloadAllSamples();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setPreloadSizeDirect(int newSize)
{
    // A size of 0 or an unchanged size loads nothing and just updates the memory figure. A new
    // size is preloaded directly on the calling thread.
    if (newSize != 0 && newSize != preloadSize)
    {
        preloadSize = newSize;
        preloadAllSamples();
        return;
    }

    refreshMemoryUsage();
}

void ModulatorSampler::setPreloadScaleFactor(int f)
{
    // Factors below 1 are raised to 1, so the scaled preload and loader buffer sizes cannot become
    // zero or negative through the factor.
    f = juce::jmax(1, f);

    if (f == preloadScaleFactor)
        return;

    preloadScaleFactor = f;
    callOnLoadingThread(
        [](Processor* p)
        {
            auto* s = static_cast<ModulatorSampler*>(p);
            // Resets the voices and resizes their loader buffers before the samples are loaded at
            // the new scale.
            s->refreshPurgeJobs();
            s->preloadAllSamples();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setPurged(bool shouldBePurged, bool async)
{
    if (shouldBePurged == purged)
        return;

    getMainController()->getDebugLogger().logStringMessage(
        (shouldBePurged ? "**Purging samples** from " : "**Unpurging samples** from ") + getId());

    if (async)
    {
        callOnLoadingThread(
            [shouldBePurged](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);
                // The flag changes inside the job together with the sounds, so until the job runs
                // the sampler still reports its old state.
                s->purged = shouldBePurged;

                for (auto* sound : s->getSounds())
                    sound->setPurged(shouldBePurged);

                s->preloadAllSamples();
                // preloadAllSamples returns before its own refresh when a sample fails, so this
                // call keeps the memory figure current in that case too.
                s->refreshMemoryUsage();
                return SafeFunctionCall::done;
            });
        return;
    }

    purged = shouldBePurged;

    for (auto* sound : getSounds())
        sound->setPurged(shouldBePurged);
}

void ModulatorSampler::setLazyLoading(bool shouldBeLazy, bool refresh)
{
    if (shouldBeLazy == lazyLoading)
        return;

    lazyLoading = shouldBeLazy;

    if (refresh)
        callOnLoadingThread(
            [](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);

                if (s->getNumSounds() > 0)
                    s->preloadAllSamples();

                // Runs even without sounds, because the voices must learn the new lazy state
                // either way.
                s->refreshPurgeJobs();
                s->refreshMemoryUsage();
                return SafeFunctionCall::done;
            });
}

void ModulatorSampler::refreshPurgeJobs()
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
        {
            // A playing voice is stopped first, so its loader buffer size does not change while it
            // is reading from it.
            if (v->isActive())
                v->resetVoice();

            v->setLoaderBufferSize(preloadScaleFactor * bufferSize);
            v->setHasPurgeJob(lazyLoading);
        }
}

void ModulatorSampler::setReversed(bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;

    callOnLoadingThread(
        [shouldBeReversed](Processor* p)
        {
            auto* s = static_cast<ModulatorSampler*>(p);
            s->reversed = shouldBeReversed;

            for (auto* sound : s->getSounds())
                sound->setReversed(shouldBeReversed);

            s->refreshMemoryUsage();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setRRGroupAmount(int n)
{
    // Groups count from 1. Reducing the amount from 8 to 3 while group 5 is current moves the
    // current group to 3 below.
    rrGroupAmount = juce::jlimit(1, MaxNumGroups, n);
    allNotesOff(1, true);

    for (auto* s : getSounds())
        s->setMaxRRGroupIndex(rrGroupAmount);

    currentGroupState.currentGroup = juce::jlimit(1, rrGroupAmount, currentGroupState.currentGroup);
    refreshVoiceLimit();
}

bool ModulatorSampler::isNoteNumberMapped(int noteNumber) const
{
    for (auto* s : getSounds())
        if (s->appliesToNote(noteNumber))
            return true;

    return false;
}

//==============================================================================
bool ModulatorSampler::loadSampleMap(const PoolReference& r)
{
    juce::ValueTree tree;
    auto& project = getMainController()->getSampleManager().getProjectHandler();

    // a loose map file wins over the embedded one
    auto file = r.getFile();

    if (!file.existsAsFile() && r.isEmbeddedReference())
        file = r.getFileForHandler(project, FileHandlerBase::SampleMaps);

    if (file.existsAsFile())
        tree = PoolHelpers::readSampleMapFile(file);
    else if (auto* pools = project.getPoolCollection())
    {
        // The map gets its own deep copy, so edits to it do not reach the tree that the pool
        // shares with other users.
        if (auto item = pools->getSampleMapPool().loadFromReference(r, PoolLoadMode::CacheWeak))
            tree = item.getData()->createCopy();
    }

    // Checked before the current map is touched, so a missing or foreign file leaves the loaded
    // map in place.
    if (!tree.isValid() || !tree.hasType("samplemap"))
        return false;

    sampleMap->load(tree);
    // reloadSampleMap reads this reference back to load the same map again.
    sampleMap->setReference(r);

    // a reload of the reference in the pool (from the pool's file table) loads the map again
    if (auto* pools = project.getPoolCollection())
        sampleMap->followPool(&pools->getSampleMapPool());

    return true;
}

void ModulatorSampler::reloadSampleMap()
{
    // Kept as a local copy, because loadSampleMap refills the map and sets its reference while
    // still using the argument.
    const auto r = sampleMap->getReference();

    if (r.isValid())
        loadSampleMap(r);
}

juce::ValueTree ModulatorSampler::createSampleTreeFromFile(const juce::File& f)
{
    auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection();
    auto* pool = pools != nullptr ? pools->getSamplerSoundPool() : nullptr;
    auto& formats = pool != nullptr ? pool->afm : StreamingSamplerSoundPool::getDefaultFormatManager();

    const auto reader = CheckedAudioReader::open(formats, f);

    // An unreadable file yields an invalid tree, which callers can test with isValid().
    if (reader == nullptr)
        return {};

    juce::ValueTree s("sample");
    s.copyPropertiesFrom(createSamplePropertiesFromMetadata(reader->metadataValues), nullptr);

    // Must follow the metadata copy, since copyPropertiesFrom removes properties that the source
    // does not have and would drop a file name set earlier.
    const PoolReference ref(getMainController(), f.getFullPathName(), FileHandlerBase::Samples);
    s.setProperty("FileName", ref.getReferenceString(), nullptr);
    return s;
}

//==============================================================================
bool ModulatorSampler::killAllVoicesAndCall(const SafeFunctionCall::Function& job, bool restrictToLoadingThread)
{
    auto* mc = getMainController();
    auto& ks = mc->getKillStateHandler();
    const auto thread = ks.getCurrentThread();

    // The loading thread always qualifies; the message thread does so unless the caller restricts
    // the job to the loading thread.
    const bool threadAllowed =
        thread == ThreadRole::SampleLoadingThread || (!restrictToLoadingThread && thread == ThreadRole::MessageThread);

    // With no active voice there is nothing to kill, so the job runs right here and never enters
    // the pending counter.
    if (threadAllowed && getNumActiveVoices() == 0)
    {
        job(this);
        return true;
    }

    // Counted before the handover, since the job may run and decrement the counter before
    // killVoicesAndCall returns.
    ++numPendingJobs;
    auto counted = [this, job](Processor* p)
    {
        const auto status = job(p);
        --numPendingJobs;
        return status;
    };

    const bool ran = ks.killVoicesAndCall(this, counted, ThreadRole::SampleLoadingThread);

    // True as well while jobs are still waiting, so the result does not tell whether the job has
    // already finished.
    return ran || numPendingJobs.load() > 0;
}

bool ModulatorSampler::callAsyncIfJobsPending(const SafeFunctionCall::Function& job)
{
    // behind this sampler's jobs and the sample manager's queued preloads
    if (hasPendingJobs() || getMainController()->getSampleManager().hasQueuedFunction(this))
    {
        // Counting this job too makes later calls queue behind it instead of taking the direct
        // route below.
        ++numPendingJobs;
        auto counted = [this, job](Processor* p)
        {
            const auto status = job(p);
            --numPendingJobs;
            return status;
        };
        return getMainController()->getKillStateHandler().killVoicesAndCall(this, counted,
                                                                            ThreadRole::SampleLoadingThread);
    }

    // With nothing queued the job may run immediately on the calling thread.
    return killAllVoicesAndCall(job);
}

//==============================================================================
void ModulatorSampler::setChannelEnabled(int channelIndex, bool shouldBeEnabled)
{
    if (!juce::isPositiveAndBelow(channelIndex, numChannels))
        return;

    channelData[static_cast<size_t>(channelIndex)].enabled = shouldBeEnabled;
    // The purge flags follow at once, while the loading waits for the asynchronous update. Several
    // switches in a row are merged into one callback, so the samples are scheduled once instead of
    // per channel.
    refreshAfterPurge();
    asyncPurger.triggerAsyncUpdate();
}

ModulatorSampler::AsyncPurger::~AsyncPurger()
{
    // Both triggers are cancelled here, because their callbacks lead to the sampler reference.
    cancelPendingUpdate();
    stopTimer();
}

void ModulatorSampler::AsyncPurger::handleAsyncUpdate()
{
    // the flags of the channels switched meanwhile, then the data they ask for
    sampler.refreshAfterPurge();
    sampler.schedulePreload();
}

void ModulatorSampler::AsyncPurger::timerCallback()
{
    // Makes the timer fire once and pass its work on to handleAsyncUpdate.
    stopTimer();
    triggerAsyncUpdate();
}

void ModulatorSampler::refreshAfterPurge()
{
    bool anyEnabled = false;

    for (int i = 0; i < numChannels; ++i)
        anyEnabled = anyEnabled || channelData[static_cast<size_t>(i)].enabled;

    // a sound with no loaded channel left is purged as a whole
    for (auto* s : getSounds())
    {
        if (!anyEnabled)
        {
            s->setPurged(true);
            continue;
        }

        if (s->isPurged())
            continue;

        // The flag is inverted, as an enabled channel is one that is not purged. With 3 channels
        // and a sound of 2 mic positions, channels 0 and 1 are set.
        for (int c = 0; c < juce::jmin(numChannels, s->getNumMultiMicSamples()); ++c)
            s->setChannelPurged(c, !channelData[static_cast<size_t>(c)].enabled);
    }

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

} // namespace runa

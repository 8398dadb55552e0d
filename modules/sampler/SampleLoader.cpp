/*
 * Plays one voice's sample from its preload and then from two alternating buffers, while a pool
 * thread reads ahead. startNote() points reading at the preload and requests the first fill;
 * advanceReadIndex() turns the voice's position into an index within the read buffer and, once
 * that is used up, swaps buffers and requests another fill. The pool runs runJob(), whose
 * serveFill() writes the data that getReadBuffer() later hands out. The threads coordinate through
 * atomics: the numbers of requested and completed fills, the claim on a buffer and the cancel
 * mark. reset() ends the note and leaves closing a streamed file to the unmapper.
 */
#include "modules/sampler/SampleLoader.h"

#include "modules/sampler/StreamingSamplerVoice.h"

#include <cmath>

namespace runa
{

SampleLoader::Unmapper::Unmapper(SampleLoader& p) : SampleThreadPool::Job("Unmapper"), parent(p)
{
    setRunsWhenCleared(true);
}

SampleLoader::Unmapper::~Unmapper()
{
    // The parent declares its pool pointer ahead of the unmapper, so it can still be read while
    // this member is destroyed. The list is emptied only after the weak reference is gone.
    if (parent.pool != nullptr)
    {
        const juce::ScopedLock sl(parent.pool->getJobLock());
        clearWeakReference();
    }

    releaseAll(true);
}

bool SampleLoader::Unmapper::setSoundToUnmap(StreamingSamplerSound* s)
{
    if (s == nullptr)
        return false;

    // Counted before the push, because the loading thread may pop the sound and drop this
    // reference before push() has even returned.
    s->incReferenceCount();

    if (sounds.push(s))
        return true;

    // the sampler still holds the sound, so this never deletes it here; if
    // it would, the sound is left rather than freed on this thread
    s->decReferenceCountWithoutDeleting();
    return false;
}

void SampleLoader::Unmapper::releaseAll(bool closeFiles)
{
    StreamingSamplerSound* s = nullptr;

    while (sounds.pop(s))
    {
        if (closeFiles)
            s->closeFileHandles(true);

        // sounds are released under the sharing lock, as the pool takes them up
        const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
        s->decReferenceCount();
    }
}

SampleThreadPool::Job::Status SampleLoader::Unmapper::runJob()
{
    // The parent's own job may still be reading from these files, so closing them waits for a
    // later run.
    if (parent.isRunning())
        return runAgain;

    releaseAll(true);
    return done;
}

//==============================================================================
SampleLoader::SampleLoader(SampleThreadPool* p) : SampleThreadPool::Job("SampleLoader"), pool(p), unmapper(*this)
{
    const juce::ScopedLock sl(lock);
    bufferSize = defaultBufferSize;
    refreshBufferSizes();
}

SampleLoader::~SampleLoader()
{
    // a running fill ends first, and no queued one starts afterwards
    if (pool != nullptr)
    {
        const juce::ScopedLock sl(pool->getJobLock());
        clearWeakReference();
    }

    // Taking the pointer out by exchange gives the voice count back once. The files are closed
    // right here, not through the unmapper, which is destroyed along with this loader.
    if (auto* s = sound.exchange(nullptr))
    {
        if (voiceCounterWasIncreased)
            s->decreaseVoiceCount();

        s->closeFileHandles(true);
    }
}

void SampleLoader::startNote(StreamingSamplerSound* s, int startModValue)
{
    diskUsage = 0.0f;
    releaseMode = 0;
    jumpToReleasePending = false;

    if (auto* cache = s->getReleaseStartCache())
        cache->currentPeak = 0.0f;

    // The preload acts as the first read buffer and bufferA receives the first fill. The first
    // swap therefore finds a read buffer other than bufferA and moves on to bufferA, with bufferB
    // as the next target.
    readBuffer = &s->getPreloadBuffer();
    writeBuffer = &bufferA;
    readBufferOffset = 0.0;
    sampleStartModValue = startModValue;
    isReadingFromPreloadBuffer = true;
    readIndex = static_cast<double>(startModValue);
    // The first fill continues where the preload ends: with a preload of 8192 samples it starts at
    // sample 8192.
    positionInSampleFile = s->getPreloadBuffer().getNumSamples();

    // counted here, so the loading thread never reads for a sound no voice holds
    s->increaseVoiceCount();
    voiceCounterWasIncreased = true;

    entireSampleIsLoaded = s->isEntireSampleLoaded();
    firstFillOfNote = true;
    // Stored after the positions, buffers and flags above, and before the fill is queued, since
    // serveFill() takes the sound from here.
    sound = s;

    if (!entireSampleIsLoaded.load())
        queueFill(true);
}

bool SampleLoader::isBusy(const rlac::RlacSampleBuffer* b) const noexcept
{
    // The loader's own address stands for a claim on both buffers, so it makes either one busy.
    const auto* busy = busyBuffer.load();
    return busy == this || busy == b;
}

SampleLoader::ReadResult SampleLoader::getReadBuffer(rlac::RlacSampleBuffer* tempBuffer, double numSamplesNeeded)
{
    auto* rb = readBuffer.load();
    auto* s = sound.load();

    if (rb == nullptr || s == nullptr)
        return {tempBuffer, 0, 0};

    const double index = readIndex.load();
    const int length = rb->getNumSamples();
    // One sample beyond the last position is asked for as well: index 10.5 with 100 samples needed
    // gives 111, and the read buffer is used directly only if it is longer than that.
    const int end = static_cast<int>(index + numSamplesNeeded) + 1;
    const bool entire = entireSampleIsLoaded.load();

    // a wholly loaded loop with a release start: the preload holds no loop
    // copies, so the loop is read from memory with its wrap
    if (entire && s->getReleaseStart() > 0 && s->isLoopEnabled())
    {
        if (tempBuffer == nullptr || tempBuffer->isFloatingPoint() != rb->isFloatingPoint())
            return {tempBuffer, 0, 0};

        const int position = static_cast<int>(index + readBufferOffset.load());
        const int n = juce::jmin(tempBuffer->getNumSamples(), static_cast<int>(numSamplesNeeded) + 2);
        tempBuffer->setMonoMirror(rb->isMonoMirrored());
        tempBuffer->clear(0, tempBuffer->getNumSamples());
        s->fillFromMemory(*tempBuffer, n, position, releaseMode.load());
        return {tempBuffer, 0, n};
    }

    if (end < length)
        return {rb, static_cast<int>(index), length - static_cast<int>(index)};

    if (tempBuffer == nullptr)
        return {tempBuffer, 0, 0};

    // the block straddles the read buffer's end
    const int start = juce::jmax(0, static_cast<int>(index));
    const int remaining = juce::jmax(0, length - start);
    const int tempLength = tempBuffer->getNumSamples();

    tempBuffer->setMonoMirror(rb->isMonoMirrored());
    tempBuffer->clearGainRanges(0, tempLength);

    if (tempBuffer->isFloatingPoint() != rb->isFloatingPoint())
    {
        tempBuffer->clear(0, tempLength);
        return {tempBuffer, 0, 0};
    }

    if (remaining > 0)
        tempBuffer->copyFrom(*rb, 0, start, remaining);

    // Example: at index 4000 of 4096 with 256 samples needed, 96 remain and ceil(160) + 1 = 161
    // more are wanted. The limit keeps the sum within the temporary buffer, so the returned count
    // can be smaller than what was asked for.
    const int more = juce::jlimit(0, juce::jmax(0, tempLength - remaining),
                                  static_cast<int>(std::ceil(numSamplesNeeded - remaining)) + 1);

    if (entire)
    {
        const int loopLength = s->getLoopLength();

        if (s->isLoopEnabled() && loopLength > 0 && length - loopLength >= 0)
        {
            // the preload continues with loop copies, so its last loop
            // length is one whole turn of the loop
            for (int done = 0; done < more;)
            {
                const int n = juce::jmin(loopLength, more - done);
                tempBuffer->copyFrom(*rb, remaining + done, length - loopLength, n);
                done += n;
            }
        }
        else
        {
            tempBuffer->clear(remaining, more);
        }

        return {tempBuffer, 0, remaining + more};
    }

    auto* wb = writeBuffer.load();

    // silence rather than data that is not filled yet
    if (wb == nullptr || isFillPending() || isBusy(wb) || wb->isFloatingPoint() != tempBuffer->isFloatingPoint())
    {
        tempBuffer->clear(remaining, more);
        return {tempBuffer, 0, remaining + more};
    }

    // The write buffer holds the stretch directly after the read buffer, so its first samples
    // continue the block; whatever it cannot supply is cleared.
    const int k = juce::jmin(more, wb->getNumSamples());
    tempBuffer->copyFrom(*wb, remaining, 0, k);
    tempBuffer->clear(remaining + k, more - k);
    return {tempBuffer, 0, remaining + more};
}

bool SampleLoader::advanceReadIndex(double uptime)
{
    auto* s = sound.load();

    if (s == nullptr)
        return false;

    if (jumpToReleasePending.exchange(false))
    {
        if (entireSampleIsLoaded.load())
        {
            // With the whole sample in memory no buffer changes; dropping the offset makes the
            // index equal to uptime again, undoing earlier loop turns.
            readIndex = uptime;
            readBufferOffset = 0.0;
            return true;
        }

        auto* cache = s->getReleaseStartCache();

        if (cache == nullptr)
            return true;

        readBuffer = &cache->buffer;
        writeBuffer = &bufferA;
        // The offset is counted from the sample start. With a sample start of 1000, a release
        // start of 51000 and a cache of 4096 samples it is 50000: uptime 50010 reads index 10, and
        // the next fill starts at 54096.
        readBufferOffset = static_cast<double>(s->getReleaseStart() - s->getSampleStart());
        readIndex = uptime - readBufferOffset.load();
        positionInSampleFile = static_cast<int>(cache->buffer.getNumSamples() + readBufferOffset.load());
        isReadingFromPreloadBuffer = false;

        // the fill for the old position is no longer wanted
        return queueFill(true);
    }

    auto* rb = readBuffer.load();
    readIndex = uptime - readBufferOffset.load();

    if (rb == nullptr)
        return false;

    if (readIndex.load() < rb->getNumSamples())
        return true;

    if (entireSampleIsLoaded.load())
    {
        const int loopLength = s->getLoopLength();

        if (s->isLoopEnabled() && loopLength > 0)
        {
            // Moves the index back by whole loop turns into the last loop length of the preload.
            // With 10000 samples, a loop of 3000 and uptime 16500, over is 6500 and turns is 3, so
            // the offset grows by 9000 and the index becomes 7500.
            const double over = readIndex.load() - rb->getNumSamples();
            const double turns = std::floor(over / loopLength) + 1.0;
            readBufferOffset = readBufferOffset.load() + turns * loopLength;
            readIndex = uptime - readBufferOffset.load();
        }

        // Without a loop the index stays beyond the end, and getReadBuffer() then answers with
        // silence.
        return true;
    }

    // positionInSampleFile still names the start of the buffer filled last, which becomes the read
    // buffer now, so it has to be used as the offset before it advances. From 8192 with buffers of
    // 4096, the offset becomes 8192 and the next fill starts at 12288.
    readBufferOffset = static_cast<double>(positionInSampleFile.load());
    readIndex = uptime - readBufferOffset.load();
    positionInSampleFile = positionInSampleFile.load() + bufferA.getNumSamples();

    if (rb == &bufferA)
    {
        readBuffer = &bufferB;
        writeBuffer = &bufferA;
    }
    else
    {
        readBuffer = &bufferA;
        writeBuffer = &bufferB;
    }

    isReadingFromPreloadBuffer = false;
    return requestNewData();
}

bool SampleLoader::requestNewData()
{
    return queueFill(false);
}

bool SampleLoader::queueFill(bool supersede)
{
    cancelled = false;

    // A note start or release jump supersedes a pending fill instead of counting as late. A
    // pending fill is also tolerated while a voice waits for its pre-roll, as runJob() does both
    // in one run.
    if (!supersede && isFillPending() && voiceToPrefill.load() == nullptr)
    {
        // late: the pending fill is cancelled first, then the write buffer
        // is cleared unless that fill has claimed it already (it writes
        // there now; the note ends anyway)
        cancelled = true;

        if (auto* wb = writeBuffer.load())
        {
            const void* idle = nullptr;

            if (busyBuffer.compare_exchange_strong(idle, wb))
            {
                wb->clear();
                busyBuffer = nullptr;
            }
        }

        if (pool != nullptr)
            pool->notify();

        return false;
    }

    // Numbered before the job runs or is queued; otherwise serveFill() would see equal numbers and
    // return without reading.
    requestedFill.fetch_add(1);

    if (nonRealtime.load() || pool == nullptr)
    {
        runJob();
        return true;
    }

    // a waiting entry serves the newest request when it runs
    if (pool->addJob(this) || isQueued())
        return true;

    // The request stays pending, so getReadBuffer() gives silence instead of the unfilled buffer.
    cancelled = true;
    return false;
}

bool SampleLoader::queueRun()
{
    cancelled = false;

    if (nonRealtime.load() || pool == nullptr)
    {
        runJob();
        return true;
    }

    return pool->addJob(this) || isQueued();
}

SampleThreadPool::Job::Status SampleLoader::runJob()
{
    // The fill goes first, so the pre-roll can find its data. The voice is cleared only after its
    // pre-roll, as queueFill() uses it to tell a late fill from an expected wait.
    serveFill();

    if (auto* v = voiceToPrefill.load())
    {
        v->prerollStretcher();
        voiceToPrefill = nullptr;
    }

    return done;
}

void SampleLoader::matchBufferKind(const StreamingSamplerSound& s)
{
    // Monolithic sounds stream as 16-bit values, all others as floats; getReadBuffer() gives
    // silence when the kinds of its buffers differ.
    const bool wantsFloat = !s.isMonolithic();

    if (bufferA.isFloatingPoint() == wantsFloat)
        return;

    setStreamingBufferDataType(wantsFloat);
}

void SampleLoader::serveFill()
{
    // The number is taken before any note state is read. If request 8 arrives while 7 is served, 7
    // is stored as completed and the fill still counts as pending.
    const auto id = requestedFill.load();

    if (id == completedFill.load() || cancelled.load() || isReading.exchange(true))
        return;

    // the buffers are claimed (both, while their kind may change) before the
    // cancel mark is read again: a late voice clears the write buffer only
    // when it claims it first, after cancelling this fill
    const void* idle = nullptr;

    if (!busyBuffer.compare_exchange_strong(idle, this))
    {
        isReading = false;
        return;
    }

    if (cancelled.load())
    {
        busyBuffer = nullptr;
        isReading = false;
        return;
    }

    const double t0 = juce::Time::getMillisecondCounterHiRes();
    auto* s = sound.load();

    if (s != nullptr && firstFillOfNote.exchange(false))
        matchBufferKind(*s);

    auto* target = writeBuffer.load();
    const int position = positionInSampleFile.load();
    const int mode = releaseMode.load();
    // The claim narrows from both buffers to the target, since the buffer kind is settled by now.
    busyBuffer = target;

    if (s != nullptr && target != nullptr)
    {
        const int n = target->getNumSamples();
        const int length = s->getSampleLength();
        const bool looped = s->isLoopEnabled() && s->getLoopLength() != 0;

        // A loop fills the whole buffer at any position. Otherwise the tail is silence: with
        // length 10000, position 8192 and 4096 samples, 1808 are read and 2288 cleared.
        if (looped || position + n < length)
        {
            s->fillSampleBuffer(*target, n, position, mode);
        }
        else if (position < length)
        {
            s->fillSampleBuffer(*target, length - position, position, mode);
            target->clear(length - position, n + position - length);
        }
        else
        {
            target->clear();
        }
    }

    busyBuffer = nullptr;
    isReading = false;

    // a request made meanwhile stays pending
    completedFill.store(id);

    const double t1 = juce::Time::getMillisecondCounterHiRes();

    if (t1 > lastCallToRequestData)
    {
        // Time spent filling, relative to the time since the previous fill began: starts at 1000
        // and 1080 ms with an end at 1090 ms give 10 / 90, about 0.11. The peak is kept until
        // getDiskUsage() takes it.
        const auto ratio = static_cast<float>((t1 - t0) / (t1 - lastCallToRequestData));
        diskUsage = juce::jmax(diskUsage.load(), ratio);
    }

    lastCallToRequestData = t0;
}

void SampleLoader::reset()
{
    releaseMode = 0;
    jumpToReleasePending = false;

    // The exchange makes a repeated reset harmless to the voice count, as the second call finds no
    // sound.
    if (auto* s = sound.exchange(nullptr))
    {
        if (voiceCounterWasIncreased)
        {
            s->decreaseVoiceCount();
            voiceCounterWasIncreased = false;
        }

        // monolith readers stay open; a file is closed once no voice streams it
        if (!s->isMonolithic())
        {
            if (nonRealtime.load() || pool == nullptr)
                s->closeFileHandles(true);
            else if (unmapper.setSoundToUnmap(s))
                pool->addJob(&unmapper);
        }
    }

    diskUsage = 0.0f;
    // A fill still queued for this note returns from serveFill() without reading; queueFill()
    // lifts the mark for the next request.
    cancelled = true;
    voiceToPrefill = nullptr;
    resetJobState();
}

void SampleLoader::refreshBufferSizes()
{
    const int size = juce::jmax(bufferSize, minimumBufferSize);

    // Buffers only grow here: asking for 2048 after 4096 keeps 4096. Growing replaces their
    // contents, so the reset below ends the current note.
    if (bufferA.getNumSamples() >= size)
        return;

    bufferA.setSize(2, size);
    bufferA.clear();

    if (bufferB.getNumSamples() < size)
    {
        bufferB.setSize(2, size);
        bufferB.clear();
    }

    readBuffer = &bufferA;
    writeBuffer = &bufferB;
    reset();
}

void SampleLoader::setBufferSize(int newBufferSize)
{
    const juce::ScopedLock sl(lock);
    bufferSize = juce::jmax(1, newBufferSize);
    refreshBufferSizes();
}

void SampleLoader::setMinimumBufferSize(int numSamples)
{
    const juce::ScopedLock sl(lock);
    minimumBufferSize = juce::jmax(0, numSamples);
    refreshBufferSizes();
}

void SampleLoader::setStreamingBufferDataType(bool isFloat)
{
    if (bufferA.isFloatingPoint() == isFloat)
        return;

    const juce::ScopedLock sl(lock);
    const int size = juce::jmax(bufferSize, minimumBufferSize);
    // Assigned in place, so readBuffer and writeBuffer, which hold the addresses of these members,
    // still point at the right objects.
    bufferA = rlac::RlacSampleBuffer(isFloat, 2, size);
    bufferB = rlac::RlacSampleBuffer(isFloat, 2, size);
}

} // namespace runa

#pragma once

#include "core/threads/LockfreeQueue.h"
#include "modules/sampler/SampleThreadPool.h"
#include "modules/sampler/StreamingSamplerSound.h"

#include <atomic>

namespace runa
{

class StreamingSamplerVoice;

/** The double buffer of one streaming voice. While the voice plays the
    preload of its sound, the next stretch of the sample is filled into the
    write buffer on the sample-loading thread; when the voice's position
    leaves the read buffer the two swap and the next fill is queued.

    The audio thread never waits: it reads only buffers whose fill has
    completed (a fill counts as pending from its request until it has run),
    gets silence where a block would need data still being filled, and a
    fill still pending at the next swap makes the loader late, which ends the
    note. Fills are numbered, so a fill left running from an earlier note
    never passes for the current one. */
class SampleLoader : public SampleThreadPool::Job
{
public:
    /** Where the voice reads its block. */
    struct ReadResult
    {
        rlac::RlacSampleBuffer* buffer = nullptr;
        int offset = 0;

        /** Samples from the offset that hold data. */
        int numSamples = 0;
    };

    /** Closes the files this voice no longer streams and lets go of their
        sounds, on the loading thread. Clearing the pool's pending tasks keeps
        it queued, so no release is lost. */
    class Unmapper : public SampleThreadPool::Job
    {
    public:
        static constexpr int capacity = 64;

        explicit Unmapper(SampleLoader& parent);

        /** Lets go of the sounds still waiting. */
        ~Unmapper() override;

        /** Any thread, without allocating: takes a counted reference to the
            sound until its files are closed. False when the list is full (the
            files then close with the sound or its next unmapping). */
        bool setSoundToUnmap(StreamingSamplerSound* sound);

        Status runJob() override;

    private:
        void releaseAll(bool closeFiles);

        LockfreeQueue<StreamingSamplerSound*> sounds{capacity};
        SampleLoader& parent;
    };

    static constexpr int defaultBufferSize = 4096;

    explicit SampleLoader(SampleThreadPool* pool);
    ~SampleLoader() override;

    /** Audio thread: starts reading the sound's preload at the offset and
        queues the first fill (unless the whole sample is in memory). */
    void startNote(StreamingSamplerSound* sound, int startModValue);

    /** Audio thread: the buffer and offset of the next numSamplesNeeded
        samples; a block that straddles the read buffer's end is assembled in
        the temporary buffer (silence for what is not ready). */
    ReadResult getReadBuffer(rlac::RlacSampleBuffer* tempBuffer, double numSamplesNeeded);

    /** Audio thread: the voice is at uptime (samples from the sample start);
        swaps the buffers when the read buffer is used up. False when the
        loader fell behind. */
    bool advanceReadIndex(double uptime);

    /** Queues the next fill; false when the previous one has not run yet
        (the loader is late) or the queue is full. */
    bool requestNewData();

    Status runJob() override;

    /** Ends the note: the voice's hold on the sound is given back and its
        files are closed on the loading thread. */
    void reset();

    void refreshBufferSizes();
    void setBufferSize(int newBufferSize);
    void setMinimumBufferSize(int numSamples);

    /** Float or 16-bit streaming buffers. */
    void setStreamingBufferDataType(bool isFloat);

    /** The largest disk-load ratio since the last call. */
    float getDiskUsage() noexcept { return diskUsage.exchange(0.0f); }
    juce::int64 getMemoryUsage() const { return 4 * static_cast<juce::int64>(bufferA.getNumSamples()); }
    int getNumSamplesForStreamingBuffers() const { return bufferA.getNumSamples(); }

    StreamingSamplerSound* getLoadedSound() const noexcept { return sound.load(); }

    /** Offline rendering: fills and unmapping run at once on the calling thread. */
    void setNonRealtime(bool shouldBeNonRealtime) noexcept { nonRealtime = shouldBeNonRealtime; }
    bool isNonRealtime() const noexcept { return nonRealtime.load(); }

    /** The voice switches to the release-start data at the next advance. */
    void setJumpToReleasePending() noexcept { jumpToReleasePending = true; }
    void setReleaseMode(int mode) noexcept { releaseMode = mode; }
    int getReleaseMode() const noexcept { return releaseMode.load(); }

    /** A fill was requested and has not run yet. */
    bool isFillPending() const noexcept { return requestedFill.load() != completedFill.load(); }

    /** The voice whose stretch pre-roll the next run performs (after the
        pending fill). */
    void setVoiceToPrefill(StreamingSamplerVoice* v) noexcept { voiceToPrefill = v; }
    StreamingSamplerVoice* getVoiceToPrefill() const noexcept { return voiceToPrefill.load(); }

    /** Queues the loader for a run (a pre-roll), without a new fill. */
    bool queueRun();

    const rlac::RlacSampleBuffer& getBufferA() const noexcept { return bufferA; }

private:
    bool queueFill(bool supersede);
    void serveFill();
    void matchBufferKind(const StreamingSamplerSound& s);
    bool isBusy(const rlac::RlacSampleBuffer* b) const noexcept;

    SampleThreadPool* pool = nullptr;
    std::atomic<int> releaseMode{0};
    std::atomic<bool> jumpToReleasePending{false};
    std::atomic<bool> nonRealtime{false};
    std::atomic<StreamingSamplerVoice*> voiceToPrefill{nullptr};
    Unmapper unmapper;
    juce::CriticalSection lock;
    std::atomic<bool> isReading{false};
    std::atomic<double> readIndex{0.0};
    std::atomic<double> readBufferOffset{0.0};
    std::atomic<StreamingSamplerSound*> sound{nullptr};
    std::atomic<int> sampleStartModValue{0};
    int bufferSize = defaultBufferSize;
    int minimumBufferSize = 0;
    std::atomic<int> positionInSampleFile{0};
    std::atomic<bool> isReadingFromPreloadBuffer{true};
    std::atomic<bool> entireSampleIsLoaded{false};
    bool voiceCounterWasIncreased = false;
    std::atomic<rlac::RlacSampleBuffer*> readBuffer{nullptr};
    std::atomic<rlac::RlacSampleBuffer*> writeBuffer{nullptr};
    std::atomic<float> diskUsage{0.0f};
    double lastCallToRequestData = 0.0;
    rlac::RlacSampleBuffer bufferA{true, 2, 0}, bufferB{true, 2, 0};
    std::atomic<bool> cancelled{false};

    // fills are numbered: a fill is pending while the last requested number
    // has not been served
    std::atomic<juce::uint32> requestedFill{0}, completedFill{0};
    std::atomic<bool> firstFillOfNote{false};

    // the buffer a fill writes now (this loader itself: both, while their
    // kind changes)
    std::atomic<const void*> busyBuffer{nullptr};

    JUCE_DECLARE_NON_COPYABLE(SampleLoader)
};

} // namespace runa

#pragma once

#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/RlacSampleBuffer.h"
#include "modules/sampler/StreamingHelpers.h"
#include "modules/sampler/StreamingSamplerSoundPool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <bitset>
#include <limits>
#include <memory>
#include <vector>

namespace runa
{

/** One sample as the disk-streaming engine plays it: a sample file, or one
    sample of one microphone channel inside a monolith. The start of the
    playable range stays in memory (the preload buffer), so that a voice can
    start at once while its loader streams the rest on the sample-loading
    thread through fillSampleBuffer(). Loops shorter than 8192 samples that
    the preload does not hold are kept whole in memory, loop crossfades are
    computed once per change, and the start of the release part stays in
    memory when a release start is set.

    Setters and preloads run on the message or loading thread under the
    sound's lock, and so do the loader's reads. Voices read the buffers
    without the lock: the owner keeps voices off a sound while its settings
    change. */
class StreamingSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StreamingSamplerSound>;

    static constexpr int largestInt = std::numeric_limits<int>::max();
    static constexpr int minimumPreloadSize = 2048;
    static constexpr int smallLoopLimit = 8192;

    /** What sample loading throws. */
    struct LoadingError
    {
        juce::String fileName;
        juce::String errorDescription;
    };

    /** A found ascending zero crossing of the release material. */
    struct ZeroCrossing
    {
        int index = 0;
        float peak = 0.0f;
    };

    /** The release material in memory, from the release start on. */
    struct ReleaseStartCache
    {
        std::vector<ZeroCrossing> zeroCrossings;
        rlac::RlacSampleBuffer buffer;
        float peakAtStart = 0.0f;

        /** The running peak of the playing voice, reset at every note start. */
        std::atomic<float> currentPeak{0.0f};
    };

    /** Opens, reads and closes the readers of the sound's file or monolith
        section. Opening and closing take the file lock for writing, reads
        for reading, so a close waits for a running read. */
    class FileAccess
    {
    public:
        FileAccess(StreamingSamplerSound& owner, StreamingSamplerSoundPool* pool);
        ~FileAccess();

        /** An absolute path becomes the file; any other text is kept as the
            faulty name. Drops a monolith reference. */
        void setFile(const juce::String& reference);

        /** Checks the reference; for an existing file clears the faulty name
            and recomputes the mapping flag and hash. */
        void refreshFileInformation();

        /** Nothing while they are open. */
        void openFileHandles();

        /** Nothing for a monolith sample and nothing while voices stream. */
        void closeFileHandles(bool notifyPool = true);

        /** The memory-mapped reader, else the plain one; opens the handles first. */
        juce::AudioFormatReader* getReader();

        /** Reads numSamples at the position (from the end of the playable
            range when reversed) into the buffer from destStart on. The mapped
            path is used when asked and the mapped section holds the range;
            otherwise the plain reader reads. Without a reader the range is
            silence. */
        void readFromDisk(rlac::RlacSampleBuffer& buffer, int destStart, int numSamples, int position,
                          bool useMemoryMapped);

        /** A new, caller-owned reader: the monolith's fallback reader or the
            format manager's reader of the file. */
        juce::AudioFormatReader* createReaderForPreview() const;

        /** A writer of the file's format for the stream (which it takes
            over); null for monolith samples, which delete the stream. */
        juce::AudioFormatWriter* createWriterWithSameFormat(juce::FileOutputStream* out) const;

        /** Touches the mapped page at the sample start. */
        void wakeSound();

        void increaseVoiceCount() noexcept { voiceCount.fetch_add(1); }

        /** Never below 0. */
        void decreaseVoiceCount() noexcept;
        int getVoiceCount() const noexcept { return voiceCount.load(); }

        bool isMonolithic() const noexcept { return monolithInfo != nullptr; }
        bool isMissing() const noexcept { return missing.load(); }

        juce::AudioFormatManager& getFormatManager() const;

        std::atomic<bool> reversed{false};
        /** Gone pools are not told; their sounds fall back to the default formats. */
        juce::WeakReference<StreamingSamplerSoundPool> pool;
        RlacMonolithInfo::Ptr monolithInfo;
        int monolithSampleIndex = -1;
        int monolithChannelIndex = -1;
        juce::String monolithFileName;
        juce::ReadWriteLock fileLock;
        std::atomic<bool> stereo{true};
        std::atomic<int> sampleLength{0};
        juce::File file;
        juce::String faultyFileName;
        juce::int64 hashCode = 0;

    private:
        friend class StreamingSamplerSound;

        StreamingSamplerSound& sound;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> memoryReader;
        std::unique_ptr<juce::AudioFormatReader> normalReader;
        std::atomic<bool> fileHandlesOpen{false};
        std::atomic<int> voiceCount{0};
        bool mappable = true;
        bool countedInPool = false;
        std::atomic<bool> missing{true};

        JUCE_DECLARE_NON_COPYABLE(FileAccess)
    };

    /** A sound of the file at the reference (an absolute path; any other text
        is kept as the faulty name), with the pool's format manager, or the
        default one without a pool. It stays missing until checkFileReference()
        finds the file. */
    explicit StreamingSamplerSound(const juce::String& fileReference, StreamingSamplerSoundPool* pool = nullptr);

    /** The sample sampleIndex of microphone channel channelIndex of a
        monolith; missing for sample index -1. */
    StreamingSamplerSound(RlacMonolithInfo::Ptr info, int channelIndex, int sampleIndex);

    ~StreamingSamplerSound() override;

    /** Taken while a weak reference to a sound becomes a counted one and
        while counted ones are released, so that a sound is never taken up
        while another thread deletes it. One lock for the process, also the
        sound pool's entry lock; a leaf, taken inside the audio lock and the
        sampler's sound lock when a map loads, never on the audio thread. */
    static juce::CriticalSection& getSharingLock();

    bool appliesToNote(int midiNote) override;
    bool appliesToChannel(int) override { return true; }

    //==========================================================================
    // File and state.

    /** A monolith sample's name; else the faulty text (whole or after its
        last "/"), else the file's full path or name. */
    juce::String getFileName(bool fullPath) const;
    juce::File getFile() const { return fileAccess.file; }
    std::int64_t getHashCode() const noexcept { return fileAccess.hashCode; }
    bool isMonolithic() const noexcept { return fileAccess.isMonolithic(); }
    bool isOpened() const noexcept { return fileAccess.fileHandlesOpen.load(); }

    /** A file sound marked missing is missing while its file does not exist;
        once found, the length, rate and channels are read from its header. */
    void checkFileReference();
    bool isMissing() const noexcept { return fileAccess.isMissing(); }

    /** Points the sound at another file; an existing one gets a fresh
        8192-sample preload. Throws LoadingError when the file has no reader. */
    void replaceFileReference(const juce::String& reference);

    void setPurged(bool shouldBePurged) noexcept { purged = shouldBePurged; }
    bool isPurged() const noexcept { return purged.load(); }
    bool hasActiveState() const noexcept { return !isMissing() && !isPurged(); }

    /** "Normal", "Purged", "Missing" or "Purged+Missing". */
    juce::String getSampleStateAsText() const;

    /** Reloads the preload and the loop data on a change. */
    void setReversed(bool shouldBeReversed);
    bool isReversed() const noexcept { return fileAccess.reversed.load(); }

    /** While set, preload and loop rebuilds only store the requested values;
        switching it off rebuilds them. */
    void setDelayPreloadInitialisation(bool shouldDelay);

    /** The length of the file (or monolith section) as its reader gives it;
        0 while unknown. */
    int getLengthInSamples() const noexcept { return fileAccess.sampleLength.load(); }

    /** The source's rate; -1 without a readable file. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    bool isStereo() const noexcept { return fileAccess.stereo.load(); }

    /** Bits per sample of a fresh preview reader; -1 without one. */
    int getBitDepth() const;

    /** 2 ^ ((noteToPlay - rootNote) / 12). */
    static double getPitchFactor(int noteToPlay, int rootNote);

    void setBasicMappingData(const StreamingHelpers::MappingData& data);
    int getRootNote() const noexcept { return rootNote; }

    /** The largest absolute sample of the playable range; the file is read
        once, later calls give the stored value. 0 without a reader. */
    float getPeakLevel();

    /** A new, caller-owned reader of the file (opened through
        `CheckedAudioReader`, so its length is what the file can hold) or of
        the monolith sample (as floats); null when none can be made. */
    juce::AudioFormatReader* createAudioReader() const;

    void openFileHandles() { fileAccess.openFileHandles(); }
    void closeFileHandles(bool notifyPool = true) { fileAccess.closeFileHandles(notifyPool); }

    /** Touches the mapped page at the sample start. */
    void wakeSound() { fileAccess.wakeSound(); }

    void increaseVoiceCount() noexcept { fileAccess.increaseVoiceCount(); }
    void decreaseVoiceCount() noexcept { fileAccess.decreaseVoiceCount(); }
    int getNumVoices() const noexcept { return fileAccess.getVoiceCount(); }

    /** Writes new audio into the sample's file through a temporary file: 2
        channels for a stereo sound, 1 for a mono one. */
    bool replaceAudioFile(const juce::AudioSampleBuffer& b);

    //==========================================================================
    // Preload.

    /** Rebuilds the preload for newSize samples (-1: the whole sample; 0:
        none). Throws LoadingError when the buffer cannot be allocated. */
    void setPreloadSize(int newSize, bool forceReload = false);

    void loadEntireSample() { setPreloadSize(-1, false); }

    /** setPreloadSize(size, true) (0 for a missing or purged sound), then the
        handles are closed; a LoadingError becomes the message. */
    bool preloadSample(int size, juce::String& errorMessage);

    int getInternalPreloadSize() const noexcept { return internalPreloadSize.load(); }
    bool isEntireSampleLoaded() const noexcept { return entireSampleLoaded.load(); }

    /** Bytes of the preload and crossfade buffers. */
    juce::int64 getActualPreloadSize() const;

    const rlac::RlacSampleBuffer& getPreloadBuffer() const noexcept { return preloadBuffer; }
    rlac::RlacSampleBuffer& getPreloadBuffer() noexcept { return preloadBuffer; }

    /** True while a loop of non-zero length plays or position < the sample length. */
    bool hasEnoughSamplesForBlock(int position) const noexcept;

    //==========================================================================
    // Range, loop and crossfade.

    /** Ignored when equal, or when the loop is on and the start is not before the loop start. */
    void setSampleStart(int start);

    /** Ignored when equal, or when the loop is on and its end is not before the new end. */
    void setSampleEnd(int end);
    void setSampleStartModulation(int maxOffset);
    int getSampleStart() const noexcept { return sampleStart.load(); }

    /** The file's length once known. */
    int getSampleEnd() const noexcept { return sampleEnd.load(); }

    /** sampleEnd - sampleStart, never below 0. */
    int getSampleLength() const noexcept;
    int getSampleStartModulation() const noexcept { return sampleStartModulation.load(); }

    /** Switching on moves a loop start before the sample start to it,
        otherwise a loop end past the sample end to it. */
    void setLoopEnabled(bool shouldBeEnabled);

    /** Stored no lower than the sample start. */
    void setLoopStart(int start);

    /** Stored no higher than the sample end. */
    void setLoopEnd(int end);
    void setLoopCrossfade(int length);
    void setCrossfadeGamma(float gamma);

    bool isLoopEnabled() const noexcept { return loopEnabled.load(); }

    /** In playback order: counted from the end of the playable range when
        reversed; the loop end is never past the sample end. */
    int getLoopStart(bool forReversed = false) const noexcept;
    int getLoopEnd(bool forReversed = false) const noexcept;
    int getLoopLength() const noexcept;
    int getLoopCrossfade() const noexcept { return crossfadeLength.load(); }

    /** [start, end) in playback order where the crossfade plays. */
    juce::Range<int> getCrossfadeArea() const noexcept { return {crossfadeStart.load(), crossfadeEnd.load()}; }

    const rlac::RlacSampleBuffer* getCrossfadeBuffer() const noexcept { return crossfadeBuffer.get(); }
    const rlac::RlacSampleBuffer* getSmallLoopBuffer() const noexcept { return smallLoopBuffer.get(); }

    /** The positioned read of the loaders (loading thread): samplesToCopy
        samples from the position (from the sample start, in playback order)
        with the loop and its crossfade applied; in releaseMode 1 the loop is
        ignored and nothing past the sample end is read. Writes nothing
        unless a voice holds the file or the whole sample is in memory. */
    void fillSampleBuffer(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position, int releaseMode);

    /** The same read from memory alone, without the lock (audio thread), for
        a sound that is wholly loaded: what the preload does not hold is
        silence. */
    void fillFromMemory(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position, int releaseMode = 0) const;

    //==========================================================================
    // Release start.

    /** 0 (a negative position) removes it; kept no later than the sample end. */
    void setReleaseStart(int position);
    int getReleaseStart() const noexcept { return releaseStart.load(); }

    void setReleaseStartOptions(StreamingHelpers::ReleaseStartOptions::Ptr options);
    StreamingHelpers::ReleaseStartOptions::Ptr getReleaseStartOptions() const { return releaseStartOptions; }

    ReleaseStartCache* getReleaseStartCache() const noexcept { return releaseStartCache.get(); }

    FileAccess& getFileAccess() noexcept { return fileAccess; }

    /** Guards rebuilds and the loaders' reads; the audio thread never takes it. */
    juce::CriticalSection& getSoundLock() const noexcept { return lock; }

private:
    void readHeader();
    void lengthChanged();
    void loopChanged();

    /** Moves the loop points inside the sample (and inside the file when
        withFileLength is set and its handles are open), so that nothing
        sized from them can exceed what the file holds. */
    void clampLoopToSample(bool withFileLength);
    void calculateCrossfadeArea();
    void createCrossfadeBuffer();
    void applyCrossfadeToPreloadBuffer();
    void rebuildReleaseStartCache();
    bool isFloatStorage() const noexcept { return !isMonolithic(); }
    int getNumSourceChannels() const noexcept { return isStereo() ? 2 : 1; }

    void fillWithLoop(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position, int releaseMode,
                      bool fromDisk) const;
    void fillInternal(rlac::RlacSampleBuffer& buffer, int count, int position, int releaseMode, int destOffset,
                      bool fromDisk) const;
    void copyFromLoopBuffer(rlac::RlacSampleBuffer& buffer, int destOffset, int sourceOffset, int count) const;

    mutable juce::CriticalSection lock;
    mutable FileAccess fileAccess;
    std::atomic<bool> purged{false};
    std::atomic<bool> delayPreloadInitialisation{false};
    rlac::RlacSampleBuffer preloadBuffer;
    std::atomic<double> sampleRate{-1.0};
    std::atomic<int> preloadSize{0};
    std::atomic<int> internalPreloadSize{0};
    std::atomic<bool> entireSampleLoaded{false};
    std::atomic<bool> preloadHasLoopCopies{false};
    std::atomic<int> sampleStart{0};
    std::atomic<int> sampleEnd{largestInt};
    std::atomic<int> sampleStartModulation{0};
    std::atomic<bool> loopEnabled{false};
    std::atomic<int> loopStart{0};
    std::atomic<int> loopEnd{largestInt};
    std::atomic<int> crossfadeLength{0};
    std::atomic<float> crossfadeGamma{1.0f};
    std::atomic<int> crossfadeStart{0}, crossfadeEnd{0};
    int8_t rootNote = 0;
    std::bitset<128> midiNotes, velocityRange;
    std::unique_ptr<rlac::RlacSampleBuffer> crossfadeBuffer;
    std::unique_ptr<rlac::RlacSampleBuffer> smallLoopBuffer;
    std::atomic<int> releaseStart{0};
    StreamingHelpers::ReleaseStartOptions::Ptr releaseStartOptions;
    std::unique_ptr<ReleaseStartCache> releaseStartCache;

    juce::CriticalSection peakLock;
    float peak = -1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StreamingSamplerSound)
    JUCE_DECLARE_NON_COPYABLE(StreamingSamplerSound)
};

} // namespace runa

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <limits>
#include <memory>

namespace runa
{

/** One sample file as the sampler's sounds use it: the file reference and its
    state, the playable range, the loop and the release start as stored values,
    and readers of the file. Nothing is streamed or preloaded: the sampler's
    voices stay silent. */
class StreamingSamplerSound : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StreamingSamplerSound>;

    /** What sample loading throws. */
    struct LoadingError
    {
        juce::String fileName;
        juce::String errorDescription;
    };

    /** A sound of the file at the reference: an absolute path, any other text
        is kept as the faulty name. Readers are made by a format manager with
        the basic formats and RLAC. The sound starts out missing until
        checkFileReference() finds the file. */
    explicit StreamingSamplerSound(const juce::String& fileReference);

    ~StreamingSamplerSound() override;

    /** Taken while a weak reference to a sound becomes a counted one and
        while counted ones are released, so that a sound is never taken up
        while another thread deletes it. */
    static juce::CriticalSection& getSharingLock();

    //==========================================================================
    // File and state.

    /** The faulty text (whole or after its last "/"), else the file's full
        path or name. */
    juce::String getFileName(bool fullPath) const;
    juce::File getFile() const { return file; }
    std::int64_t getHashCode() const noexcept { return hashCode; }

    /** A file sound marked missing is missing while its file does not exist;
        once found, the length, rate and channels are read from its header. */
    void checkFileReference();
    bool isMissing() const noexcept { return missing.load(); }

    void setPurged(bool shouldBePurged) noexcept { purged = shouldBePurged; }
    bool isPurged() const noexcept { return purged.load(); }
    bool hasActiveState() const noexcept { return !isMissing() && !isPurged(); }

    /** "Normal", "Purged", "Missing" or "Purged+Missing". */
    juce::String getSampleStateAsText() const;

    void setReversed(bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
    bool isReversed() const noexcept { return reversed.load(); }

    /** The file's length in samples as its header gives it; 0 while unknown. */
    int getLengthInSamples() const noexcept { return fileLength.load(); }

    /** The file's rate; -1 without a readable file. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    bool isStereo() const noexcept { return stereo.load(); }

    /** The largest absolute sample of the playable range; the file is read
        once, later calls give the stored value. 0 without a reader. */
    float getPeakLevel();

    /** A new, caller-owned reader of the file, opened through
        `CheckedAudioReader` (so its length is what the file can hold); null
        when no format reads it. */
    juce::AudioFormatReader* createAudioReader() const;

    /** Nothing is kept open by this sound: both do nothing. */
    void openFileHandles() {}
    void closeFileHandles() {}

    /** Marks the sample as wanted in memory as a whole. */
    void loadEntireSample() noexcept { entireSampleLoaded = true; }
    bool isEntireSampleLoaded() const noexcept { return entireSampleLoaded.load(); }

    //==========================================================================
    // Range, loop and release start.

    /** Ignored when the loop is on and the start is past the loop start. */
    void setSampleStart(int start);

    /** Ignored when the loop is on and its end is past the new end. */
    void setSampleEnd(int end);
    void setSampleStartModulation(int maxOffset);
    int getSampleStart() const noexcept { return sampleStart.load(); }

    /** The file's length until a sample end is set. */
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
    void setLoopCrossfade(int length) noexcept { crossfadeLength = juce::jmax(0, length); }
    void setCrossfadeGamma(float gamma) noexcept { crossfadeGamma = gamma; }

    bool isLoopEnabled() const noexcept { return loopEnabled.load(); }

    /** Counted from the end of the playable range when reversed; the loop end
        is never past the sample end. */
    int getLoopStart(bool forReversed = false) const noexcept;
    int getLoopEnd(bool forReversed = false) const noexcept;
    int getLoopCrossfade() const noexcept { return crossfadeLength.load(); }
    float getCrossfadeGamma() const noexcept { return crossfadeGamma.load(); }

    void setReleaseStart(int start) noexcept { releaseStart = juce::jmax(0, start); }
    int getReleaseStart() const noexcept { return releaseStart.load(); }

private:
    void readHeader();

    juce::File file;
    juce::String faultyFileName;
    std::int64_t hashCode = 0;

    std::atomic<bool> missing{true};
    std::atomic<bool> purged{false};
    std::atomic<bool> reversed{false};
    std::atomic<bool> stereo{false};
    std::atomic<bool> entireSampleLoaded{false};

    std::atomic<int> fileLength{0};
    std::atomic<double> sampleRate{-1.0};

    std::atomic<int> sampleStart{0};
    std::atomic<int> sampleEnd{std::numeric_limits<int>::max()};
    std::atomic<int> sampleStartModulation{0};
    std::atomic<bool> loopEnabled{false};
    std::atomic<int> loopStart{0};
    std::atomic<int> loopEnd{std::numeric_limits<int>::max()};
    std::atomic<int> crossfadeLength{0};
    std::atomic<float> crossfadeGamma{1.0f};
    std::atomic<int> releaseStart{0};

    juce::CriticalSection peakLock;
    float peak = -1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StreamingSamplerSound)
    JUCE_DECLARE_NON_COPYABLE(StreamingSamplerSound)
};

} // namespace runa

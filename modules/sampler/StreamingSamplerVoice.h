#pragma once

#include "modules/sampler/SampleLoader.h"
#include "modules/sampler/TimestretchHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace runa
{

class DebugLogger;

/** Renders one note of one StreamingSamplerSound: the source is resampled
    by a per-sample pitch factor with linear interpolation, optionally fed
    through a time-stretch engine, and crossfaded into the release material
    when asked to jump to the release start. The output channels are
    overwritten, not added to.

    The owner (the sampler's voice) shares one temporary buffer and one
    stretch buffer among its voices; prepareTemporaryBuffers() sizes them for
    the most a voice may ask, so that rendering never allocates. A block that
    would still need more renders what fits and leaves the rest silent. */
class StreamingSamplerVoice : public juce::SynthesiserVoice
{
public:
    /** Where the stretch engine's latency pre-roll runs. */
    enum StretchPrefillMode
    {
        PrefillOnAudioThread = 2,
        PrefillOnLoadingThread = 3
    };

    /** Streamed sounds step at most this many source samples per output sample. */
    static constexpr double maxStreamingPitch = 8.0;

    explicit StreamingSamplerVoice(SampleThreadPool* pool);
    ~StreamingSamplerVoice() override;

    /** Source samples one block may ask of the temporary buffer: eight blocks
        (the pitch limit of streamed sounds) or 1.2 times the largest ratio of
        wholly loaded sounds, and room for the interpolation's neighbours. */
    static int getTemporaryBufferSize(int blockSize, double largestWholeSampleRatio = 0.0);

    /** Sizes the owner's shared buffers at prepare time: the temporary buffer
        (float or 16-bit, two channels, with its float scratch for 16-bit
        data) and the two-channel stretch buffer of eight blocks. */
    static void prepareTemporaryBuffers(rlac::RlacSampleBuffer& temp, juce::AudioBuffer<float>& stretch, bool isFloat,
                                        int blockSize, double largestWholeSampleRatio = 0.0);

    void setTemporaryVoiceBuffer(rlac::RlacSampleBuffer* temp, juce::AudioBuffer<float>* stretch);
    rlac::RlacSampleBuffer* getTemporaryVoiceBuffer() const noexcept { return tempBuffer; }

    void setSampleStartModValue(int value) noexcept { sampleStartModValue = value; }

    /** The factor of the note against the root (times the global factor);
        the step is limited to 8 unless the sound is loaded whole. Returns the
        unlimited factor. */
    double setPitchFactor(int midiNote, int rootNote, StreamingSamplerSound* sound, double globalPitchFactor);

    /** Per-sample steps of the next block (indexed from the block's start
        sample), or null for the constant step. */
    void setPitchData(const float* data) noexcept { pitchData = data; }

    /** Source samples the next block consumes. */
    void setSamplesNeeded(double n) noexcept { samplesNeeded = n; }

    /** numSamples * the step, or the sum of the pitch data. */
    double getSamplesNeededForBlock(int startSample, int numSamples) const noexcept;

    /** Minimum streaming buffers of eight blocks and the playback rate; the
        pre-roll scratch when stretching is on. Not while audio renders. */
    void prepareToPlay(double sampleRate, int samplesPerBlock);

    void setLoaderBufferSize(int numSamples) { loader.setBufferSize(numSamples); }
    void setStreamingBufferDataType(bool isFloat);
    StreamingSamplerSound* getLoadedSound() const noexcept { return loader.getLoadedSound(); }
    void setDebugLogger(DebugLogger* l) noexcept { logger = l; }
    void setNonRealtime(bool shouldBeNonRealtime) noexcept { loader.setNonRealtime(shouldBeNonRealtime); }

    bool canPlaySound(juce::SynthesiserSound*) override { return true; }
    void startNote(int midiNote, float velocity, juce::SynthesiserSound* sound, int pitchWheel) override;

    /** Frees the voice at once, without a tail. */
    void stopNote(float velocity, bool allowTailOff) override;
    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}
    void renderNextBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void resetVoice();

    /** The owner asks to crossfade into the release start. */
    void jumpToReleaseStart() noexcept { releaseStartPending = true; }

    /** The note plays; the owner frees its voice once this turns false. */
    bool isPlaying() const noexcept { return isActive; }

    //==========================================================================
    // Time stretching.

    /** Switches stretching on (with the engine of the id) or off, and sizes
        the pre-roll scratch; not while audio renders. */
    void enableTimestretch(bool shouldBeEnabled, const juce::Identifier& engineId = {});
    timestretch_host& getStretcher() noexcept { return stretcher; }

    void setStretchRatio(double ratio) noexcept { stretchRatio = ratio; }
    double getStretchRatio() const noexcept { return stretchRatio; }
    void setTonality(double t) noexcept { tonality = t; }
    void setStretchPrefillMode(int mode) noexcept { stretchPrefillMode = mode; }

    /** Told true when a pre-roll job is queued and false when it has run. */
    void setPrefillCallback(std::function<void(bool, int)> f) { prefillCallback = std::move(f); }
    void setVoiceIndex(int index) noexcept { voiceIndex = index; }

    /** The work of the first stretched block: the engine prepared and
        transposed, then the pre-roll by the prefill mode. 3 when a pre-roll
        job was queued on the loading thread, else 0. */
    int initialiseStretcher(float transposeSemitones);

    /** Feeds the engine its latency from the note's start: on the loading
        thread for a queued pre-roll (the next block then moves on by what it
        consumed), or at once on the audio thread. */
    void prerollStretcher();

    /** A pre-roll waits for the loading thread; blocks leave their output untouched. */
    bool isPrerollPending() const noexcept { return loader.getVoiceToPrefill() != nullptr; }

    //==========================================================================
    /** Linear interpolation of numSamples outputs from the result, the
        position starting at indexInBuffer (relative to the result's offset)
        and stepping by the pitch data or delta; stops where the source ends
        (available samples from the offset). sourceNeeded is what the call
        consumes; floatScratch takes 16-bit data with gain ranges (the
        temporary buffer's float storage when null). */
    void interpolateSamples(int startSample, float* outL, float* outR, int numSamples, const float* pitchData,
                            double delta, double indexInBuffer, SampleLoader::ReadResult result, int available,
                            double sourceNeeded, juce::AudioBuffer<float>* floatScratch = nullptr);

    double getUptimeDelta() const noexcept { return uptimeDelta; }

    /** The constant step of the next blocks (the owner's pitch ratio). */
    void setUptimeDelta(double d) noexcept { uptimeDelta = d; }
    double getVoiceUptime() const noexcept { return voiceUptime; }
    float getReleaseGain() const noexcept { return releaseGain; }
    SampleLoader& getLoader() noexcept { return loader; }

private:
    void applyReleaseFade(StreamingSamplerSound& s, SampleLoader::ReadResult& result, double frac, bool& addedScaled);
    void trackReleasePeak(StreamingSamplerSound& s, float* outL, float* outR, int count, bool addedScaled);
    bool runPreroll(bool onAudioThread);
    void sizePrerollScratch();

    bool isActive = false;
    int voiceIndex = -1;
    std::function<void(bool, int)> prefillCallback;
    bool stretchPending = false;
    int releaseFadeLength = 0;
    double releaseFadeRemaining = 0.0;
    bool releaseStartPending = false;
    float releaseGain = 1.0f;
    double tonality = 0.0;
    int stretchPrefillMode = PrefillOnLoadingThread;
    double samplesNeeded = 0.0;
    rlac::RlacSampleBuffer* tempBuffer = nullptr;
    juce::AudioBuffer<float>* stretchBuffer = nullptr;
    timestretch_host stretcher{false};
    double stretchRatio = 1.0;
    const float* pitchData = nullptr;
    double voiceUptime = 0.0;
    double uptimeDelta = 1.0;
    int sampleStartModValue = 0;
    DebugLogger* logger = nullptr;

    // the pre-roll: asked by the audio thread for one note, answered by
    // whoever runs it
    std::atomic<juce::uint32> noteId{0};
    std::atomic<juce::uint32> prerollNote{0};
    std::atomic<double> prerollRatio{1.0};
    std::atomic<double> prerollConsumed{0.0};
    std::atomic<bool> prerollAnswered{false};
    rlac::RlacSampleBuffer prerollTemp;
    juce::AudioBuffer<float> prerollScratch;

    SampleLoader loader;

    JUCE_DECLARE_NON_COPYABLE(StreamingSamplerVoice)
};

} // namespace runa

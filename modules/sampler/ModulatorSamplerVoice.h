#pragma once

#include "modules/sampler/SampleThreadPool.h"
#include "modules/sampler/StreamingSamplerVoice.h"
#include "modules/synth/ModulatorSynthVoice.h"

#include <atomic>
#include <memory>
#include <vector>

namespace runa
{

class ModulatorSampler;
class ModulatorSamplerSound;

/** A voice of the sampler: one streaming voice per mic position of the
    sampler at creation (channel pair 2i, 2i + 1 belongs to mic i), and on top
    of the streamed signal the sound's gain, balance, velocity crossfade and
    normalisation, the sampler's gain and pitch modulation, group gains and
    crossfades, sample-start modulation, time stretching and the voice
    effects. */
class ModulatorSamplerVoice : public ModulatorSynthVoice
{
public:
    /** Loads the preload buffers of a lazily loaded sound, then starts the voice. */
    class PlayFromPurger : public SampleThreadPool::Job
    {
    public:
        explicit PlayFromPurger(ModulatorSamplerVoice& v) : SampleThreadPool::Job("Play from purge"), voice(v) {}

        /** Runs the job at once for a non-realtime voice, else queues it. */
        void start(int noteNumber, float velocity);
        Status runJob() override;

        int getNote() const noexcept { return note; }
        float getVelocity() const noexcept { return velocity; }

    private:
        ModulatorSamplerVoice& voice;
        int note = 0;
        float velocity = 0.0f;
    };

    /** One streaming voice rendering 2 channels. */
    explicit ModulatorSamplerVoice(ModulatorSampler* owner) : ModulatorSamplerVoice(owner, 1) {}
    ~ModulatorSamplerVoice() override;

    /** Whether the voice plays one streaming voice per mic position. */
    virtual bool isMultiMicVoice() const noexcept { return false; }

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    void resetVoice() override;

    /** Starts the streaming voices (after a purge load in lazy mode). */
    void startVoiceInternal(int noteNumber, float velocity);

    void jumpToReleaseStart() noexcept;
    void setNonRealtime(bool shouldBeNonRealtime) noexcept;
    void setLoaderBufferSize(int numSamples);
    void setStreamingBufferDataType(bool isFloat);

    /** Read and reset: the loaders' disk usage since the last call. */
    double getDiskUsage();
    juce::int64 getStreamingMemory();

    void setTimestretchOptions(int mode, const juce::Identifier& engineId, bool skipLatency, double tonality);
    void setTimestretchRatio(double ratio) noexcept;

    void setSampleStartValue(float v) noexcept { sampleStartValue = v; }

    /** The lazy-loading job; false removes it. */
    void setHasPurgeJob(bool shouldHave);
    bool isWaitingForPurgeLoad() const noexcept { return waitingForPurgeLoad.load(); }

    int getNumMicStreams() const noexcept { return static_cast<int>(streams.size()); }
    StreamingSamplerVoice& getStream(int mic = 0) noexcept { return *streams[static_cast<size_t>(mic)]; }
    ModulatorSamplerSound* getCurrentSamplerSound() const noexcept { return currentSound; }

protected:
    /** numMics streaming voices, 1 to 8. */
    ModulatorSamplerVoice(ModulatorSampler* owner, int numMics);

private:
    void applyGains(int startSample, int numSamples, int channelOffset);
    void updateDisplayPosition(StreamingSamplerVoice& stream);

    ModulatorSampler& sampler;
    std::vector<std::unique_ptr<StreamingSamplerVoice>> streams;
    ModulatorSamplerSound* currentSound = nullptr;
    float velocityXFadeGain = 1.0f;
    float sampleStartValue = 0.0f;
    std::unique_ptr<PlayFromPurger> purger;
    std::atomic<bool> waitingForPurgeLoad{false};
    std::atomic<bool> startAfterPurgeLoad{false};
    bool nonRealtime = false;

    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerVoice)
};

/** A voice of a sampler with several mic positions: one streaming voice per
    position at creation, rendering 2 channels each. It always ends the
    display of its note when it resets, its purge job always runs on the
    loading thread, and its streaming voices stretch with the default engine. */
class MultiMicModulatorSamplerVoice : public ModulatorSamplerVoice
{
public:
    MultiMicModulatorSamplerVoice(ModulatorSampler* owner, int numChannels) : ModulatorSamplerVoice(owner, numChannels)
    {
    }

    bool isMultiMicVoice() const noexcept override { return true; }
};

} // namespace runa

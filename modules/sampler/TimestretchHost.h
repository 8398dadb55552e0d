#pragma once

#include "modules/sampler/TimestretchEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** One user's time stretcher (a streaming voice, the loop player, the
    stretch player): at most one engine chosen by id, guarded by a lock, with
    an optional resampling of the engine's output and a latency pre-roll.
    The audio thread only tries the lock: a block that meets a
    reconfiguration or a pre-roll on another thread is skipped and its output
    left as it was. */
class timestretch_host
{
public:
    static constexpr int feedChunkSize = 512;
    static constexpr int outputOnAfter = 1536;

    /** Registers the "signalsmith" engine, then enable(enabled). */
    explicit timestretch_host(bool enabled = false);
    ~timestretch_host();

    void registerEngine(timestretch_engine_base::Factory factory);

    /** On: the engine of the id (empty: "signalsmith"; an id no factory
        makes falls back to "signalsmith"); off: no engine. */
    void enable(bool shouldBeEnabled, const juce::Identifier& engineId = {});

    bool isEnabled() const noexcept { return engine != nullptr; }
    juce::Identifier getEngineId() const;
    static juce::Identifier getDefaultEngineId() { return "signalsmith"; }

    /** Nothing when both are the stored values; else stores them and
        configures and resets the engine. With onlyTry a busy lock changes
        nothing and gives false. */
    bool prepare(int numChannels, double sampleRate, bool onlyTry = false);

    /** The engine's reset under the lock; false when onlyTry met a busy lock. */
    bool reset(bool onlyTry = false);

    // Forwarded without the lock; only while an engine exists.
    void setTransposeSemitones(double semitones, double tonalityLimit);
    void setTransposeFactor(double factor, double tonalityLimit);
    void setBlockSize(int blockSamples, int intervalSamples);
    double getLatency(double ratio) const;

    /** Ratio 1: the engine writes the output itself; else it writes into
        numFloats of memory (two channels of numFloats / 2) that is then read
        into the output at the ratio. Set before the first process(). */
    void setResampleRatio(double ratio, float* memory, int numFloats);
    double getResampleRatio() const noexcept { return resampleRatio; }

    /** Only when the lock can be had at once; the engine makes numOutput
        samples (numOutput / resampleRatio after resampling). */
    void process(float** input, int numInput, float** output, int numOutput);

    /** Resets the engine and feeds it its latency at the ratio, in chunks of
        512 input samples with the output off for the first 1536; returns the
        input samples consumed (-1 when onlyTry met a busy lock). */
    double feedLatency(float** input, double ratio, bool onlyTry = false);

    /** The engine, for its own settings. */
    timestretch_engine_base* getEngine() const noexcept { return engine.get(); }

private:
    double feedLatencyLocked(float** input, double ratio);

    std::vector<timestretch_engine_base::Factory> factories;
    double resampleRatio = 0.0;
    juce::AudioBuffer<float> resampleBuffer;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::CriticalSection lock;
    std::unique_ptr<timestretch_engine_base> engine;
    juce::AudioBuffer<float> discarded;

    JUCE_DECLARE_NON_COPYABLE(timestretch_host)
};

namespace runa
{
/** The loop player's name of the host. */
using VoiceTimeStretcher = ::timestretch_host;

/** The stretch player's name of the host. */
using TimeStretchWrapper = ::timestretch_host;
} // namespace runa

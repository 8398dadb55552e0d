/*
 * Keeps one time-stretch engine and runs audio through it, with side buffers for resampled and for
 * discarded output. Factories make the engine by id; the channel count and sample rate are stored
 * even while no engine exists, so that enable() can configure a new one from them. Replacing,
 * configuring, resetting and running the engine happen under one lock, while the plain setters go
 * straight to it. The other settings live in the engine object itself, so after a switch the host
 * does not carry over the transposition or block size.
 */
#include "modules/sampler/TimestretchHost.h"

#include "modules/sampler/SignalSmithStretcher.h"

#include <cmath>

namespace
{
// the pre-roll's thrown-away output holds a chunk at the smallest ratio
constexpr int discardedSamples = timestretch_host::feedChunkSize * 16;
} // namespace

timestretch_host::timestretch_host(bool enabled)
{
    // The factory has to be known before enable() runs, which would otherwise find nothing to make
    // an engine with.
    registerEngine(&signal_smith_stretcher::create);
    enable(enabled);
}

timestretch_host::~timestretch_host() = default;

void timestretch_host::registerEngine(timestretch_engine_base::Factory factory)
{
    if (factory != nullptr)
        factories.push_back(factory);
}

juce::Identifier timestretch_host::getEngineId() const
{
    return engine != nullptr ? engine->getEngineId() : juce::Identifier();
}

void timestretch_host::enable(bool shouldBeEnabled, const juce::Identifier& engineId)
{
    const auto id = engineId.isValid() ? engineId : getDefaultEngineId();

    // Asking for the present state returns before the lock, so a repeated call neither rebuilds
    // the engine nor drops its history.
    if (shouldBeEnabled == (engine != nullptr) && (engine == nullptr || engine->getEngineId() == id))
        return;

    const juce::ScopedLock sl(lock);

    if (!shouldBeEnabled)
    {
        engine.reset();
        return;
    }

    const auto make = [this](const juce::Identifier& which) -> timestretch_engine_base*
    {
        // Factories are asked in the order of registration and the first engine made wins;
        // ownership passes to the unique_ptr below.
        for (auto f : factories)
            if (auto* e = f(which))
                return e;

        return nullptr;
    };

    std::unique_ptr<timestretch_engine_base> e(make(id));

    if (e == nullptr && id != getDefaultEngineId())
        e.reset(make(getDefaultEngineId()));

    // When not even the default engine can be made, the present one stays in place.
    if (e == nullptr)
        return;

    // The new engine is configured and reset while still local, so the member is replaced only by
    // one that is ready to run.
    if (numChannels != 0 && sampleRate != 0.0)
        e->configure(numChannels, sampleRate);

    e->reset();
    engine = std::move(e);

    // Allocated here, so that feedLatencyLocked() finds its 8192 samples per channel without
    // allocating on the audio thread.
    if (discarded.getNumSamples() < discardedSamples)
        discarded.setSize(2, discardedSamples);
}

bool timestretch_host::prepare(int newNumChannels, double newSampleRate, bool onlyTry)
{
    if (newNumChannels == numChannels && newSampleRate == sampleRate)
        return true;

    const juce::GenericScopedTryLock<juce::CriticalSection> tryLock(lock);

    if (!tryLock.isLocked())
    {
        if (onlyTry)
            return false;

        // CriticalSection is re-entrant, so once the wait is over the nested call gets its
        // try-lock on the same thread. It also compares the values again, as another thread may
        // have stored the same ones meanwhile.
        const juce::ScopedLock sl(lock);
        return prepare(newNumChannels, newSampleRate, true);
    }

    numChannels = newNumChannels;
    sampleRate = newSampleRate;

    if (engine != nullptr && numChannels > 0 && sampleRate > 0.0)
    {
        engine->configure(numChannels, sampleRate);
        engine->reset();
    }

    return true;
}

bool timestretch_host::reset(bool onlyTry)
{
    if (onlyTry)
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> tryLock(lock);

        if (!tryLock.isLocked())
            return false;

        if (engine != nullptr)
            engine->reset();

        return true;
    }

    const juce::ScopedLock sl(lock);

    if (engine != nullptr)
        engine->reset();

    return true;
}

void timestretch_host::setTransposeSemitones(double semitones, double tonalityLimit)
{
    if (engine != nullptr)
        engine->setTransposeSemitones(semitones, tonalityLimit);
}

void timestretch_host::setTransposeFactor(double factor, double tonalityLimit)
{
    if (engine != nullptr)
        engine->setTransposeFactor(factor, tonalityLimit);
}

void timestretch_host::setBlockSize(int blockSamples, int intervalSamples)
{
    if (engine != nullptr)
        engine->setBlockSize(blockSamples, intervalSamples);
}

double timestretch_host::getLatency(double ratio) const
{
    return engine != nullptr ? engine->getLatency(ratio) : 0.0;
}

void timestretch_host::setResampleRatio(double ratio, float* memory, int numFloats)
{
    if (ratio == resampleRatio)
        return;

    resampleRatio = ratio;

    // The buffer refers to the caller's memory and does not copy it, so the memory must outlive
    // its use in process(). 4096 floats give two channels of 2048.
    if (ratio != 1.0 && memory != nullptr && numFloats >= 2)
    {
        float* channels[2] = {memory, memory + numFloats / 2};
        resampleBuffer = juce::AudioBuffer<float>(channels, 2, numFloats / 2);
    }
    else
    {
        resampleBuffer = juce::AudioBuffer<float>();
    }
}

void timestretch_host::process(float** input, int numInput, float** output, int numOutput)
{
    const juce::GenericScopedTryLock<juce::CriticalSection> tryLock(lock);

    if (!tryLock.isLocked() || engine == nullptr)
        return;

    // The stored ratio starts at 0, which counts as no resampling, and so does a ratio set without
    // memory.
    const bool resamples = resampleRatio != 1.0 && resampleRatio > 0.0 && resampleBuffer.getNumChannels() == 2;

    if (!resamples)
    {
        engine->process(input, numInput, output, numOutput);
        return;
    }

    numOutput = juce::jmin(numOutput, resampleBuffer.getNumSamples());
    float* targets[2] = {resampleBuffer.getWritePointer(0), resampleBuffer.getWritePointer(1)};
    engine->process(input, numInput, targets, numOutput);

    // At ratio 2, 1024 engine samples become 512 outputs read at 0, 2, 4 and so on; at ratio 0.5,
    // 256 become 512, every second one halfway between two neighbours.
    const int m = juce::roundToInt(numOutput / resampleRatio);

    for (int c = 0; c < juce::jmin(2, juce::jmax(1, numChannels)); ++c)
    {
        const float* b = targets[c];
        double p = 0.0;

        for (int j = 0; j < m; ++j, p += resampleRatio)
        {
            // Both neighbours are held at the last engine sample, so a read near the end repeats
            // it instead of running into samples this call did not write.
            const int i = juce::jmin(static_cast<int>(p), numOutput - 1);
            const auto f = static_cast<float>(p - static_cast<int>(p));
            output[c][j] = (1.0f - f) * b[i] + f * b[juce::jmin(i + 1, numOutput - 1)];
        }
    }
}

double timestretch_host::feedLatency(float** input, double ratio, bool onlyTry)
{
    if (onlyTry)
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> tryLock(lock);
        // The -1 sets a busy lock apart from 0, which means that nothing had to be fed.
        return tryLock.isLocked() ? feedLatencyLocked(input, ratio) : -1.0;
    }

    const juce::ScopedLock sl(lock);
    return feedLatencyLocked(input, ratio);
}

double timestretch_host::feedLatencyLocked(float** input, double ratio)
{
    // The negated comparison also turns away a NaN ratio, which a test for ratio <= 0 would let
    // through.
    if (engine == nullptr || !(ratio > 0.0))
        return 0.0;

    engine->reset();
    const int latency = juce::roundToInt(engine->getLatency(ratio));
    engine->setEnableOutput(false);

    // chunks whose output fits the thrown-away buffer
    const int chunkLimit = juce::jlimit(1, feedChunkSize, static_cast<int>(discarded.getNumSamples() * ratio));
    float* scratch[2] = {discarded.getWritePointer(0), discarded.getWritePointer(1)};
    int consumed = 0;

    for (int remaining = latency; remaining > 0;)
    {
        const int chunk = juce::jmin(remaining, chunkLimit);
        // Mono callers may pass a null second channel; the first then feeds both.
        float* in[2] = {input[0] + consumed, input[1] != nullptr ? input[1] + consumed : input[0] + consumed};
        engine->process(in, chunk, scratch, juce::jmin(discarded.getNumSamples(), static_cast<int>(chunk / ratio)));
        consumed += chunk;
        remaining -= chunk;

        // A latency of 2000 runs as 512, 512 and 512 samples with the output off, then 464 with it
        // on.
        if (consumed >= outputOnAfter)
            engine->setEnableOutput(true);
    }

    // a latency below the threshold still ends with the output on
    engine->setEnableOutput(true);
    return consumed;
}

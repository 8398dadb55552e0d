#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/core/Error.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/wrappers/ChunkCursor.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace weavenet
{
namespace wrap
{

/** Runs the inner object at F times the sample rate between the up- and
    down-sampling of a JUCE polyphase IIR half-band oversampler (log2 F
    stages). F = -1 takes its factor at run time (1 until set). The
    oversampler is made at prepare; its latency is not compensated.

    Processing spins on the read side of the lock: only a prepare writes,
    and the network's write lock already keeps the audio thread out then. */
template <int F, class T>
struct oversample
{
    static_assert(F == -1 || F == 2 || F == 4 || F == 8 || F == 16, "factors are 2, 4, 8, 16 or -1");

    using Initialiser = void (*)(void* inner, PrepareSpecs& oversampledSpecs);

    /** Error 15 in a polyphonic host; else the inner object gets the
        oversampled specs and a new oversampler replaces the old one. */
    void prepare(PrepareSpecs ps)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        lastSpecs = ps;

        if (ps.polyHandler != nullptr && ps.polyHandler->isEnabled())
            Error::throwError(Error::IllegalPolyphony);

        outerBlockSize = ps.blockSize;
        numChannels = juce::jlimit(0, chunk_cursor::MaxChannels, static_cast<int>(ps.numChannels));

        const int f = getFactor();
        ps.sampleRate *= f;
        ps.blockSize *= f;

        if (initialiser != nullptr)
            initialiser(&obj, ps);

        detail::prepareInner(obj, ps);

        if (ps.blockSize != 0 && numChannels > 0)
        {
            auto stages = static_cast<size_t>(juce::roundToInt(std::log2(static_cast<double>(f))));
            auto o = std::make_unique<Oversampler>(static_cast<size_t>(numChannels), stages,
                                                   Oversampler::filterHalfBandPolyphaseIIR, false, false);

            if (outerBlockSize >= 1)
                o->initProcessing(static_cast<size_t>(outerBlockSize));

            oversampler = std::move(o);
        }
    }

    void reset()
    {
        runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (oversampler != nullptr)
            oversampler->reset();

        obj.reset();
    }

    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    /** Blocks longer than the prepared size, or with more channels than
        prepared, pass untouched. */
    void process(ProcessData& d)
    {
        runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (oversampler == nullptr || d.numSamples <= 0 || d.numSamples > outerBlockSize || d.numChannels <= 0 ||
            d.numChannels > numChannels)
            return;

        const auto channels = static_cast<size_t>(d.numChannels);
        juce::dsp::AudioBlock<float> outer(d.data, channels, static_cast<size_t>(d.numSamples));
        auto up = oversampler->processSamplesUp(juce::dsp::AudioBlock<const float>(outer));

        float* ptrs[chunk_cursor::MaxChannels] = {};

        for (size_t c = 0; c < channels; ++c)
            ptrs[c] = up.getChannelPointer(c);

        // the length the oversampler made: its factor, even while a new one waits for the next prepare
        ProcessData inner = d;
        inner.data = ptrs;
        inner.numSamples = static_cast<int>(up.getNumSamples());
        obj.process(inner);

        oversampler->processSamplesDown(outer);
    }

    /** The run-time factor: 2 to the power of the index limited to 0..4.
        With known specs the wrapper is prepared again when prepareNow is
        set (a container prepares itself and its children instead). */
    void setFactorIndex(int index, bool prepareNow = true)
    {
        static_assert(F == -1, "only the run-time variant changes its factor");

        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
            factor.store(1 << juce::jlimit(0, 4, index), std::memory_order_relaxed);
        }

        if (prepareNow && lastSpecs.numChannels > 0 && lastSpecs.sampleRate > 0.0 && lastSpecs.blockSize > 0)
            prepare(lastSpecs);
    }

    int getFactor() const noexcept { return factor.load(std::memory_order_relaxed); }
    bool hasOversampler() const noexcept { return oversampler != nullptr; }

    using Oversampler = juce::dsp::Oversampling<float>;

    PrepareSpecs lastSpecs;
    runa::ReadWriteSpinLock lock;
    std::atomic<int> factor{F == -1 ? 1 : F};
    int outerBlockSize = 0;
    int numChannels = 0;
    Initialiser initialiser = nullptr;
    std::unique_ptr<Oversampler> oversampler;
    T obj;
};

} // namespace wrap
} // namespace weavenet

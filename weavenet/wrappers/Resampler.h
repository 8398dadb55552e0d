#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "core/util/FloatSanitizers.h"
#include "weavenet/wrappers/ChunkCursor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace weavenet
{
namespace wrap
{

/** One direction of one channel of the resampler, in the three
    interpolation kinds; each keeps its history across blocks. */
struct switchable_interpolator
{
    enum class Type
    {
        Cubic,
        Linear,
        None
    };

    void reset() noexcept;
    int process(Type type, double speed, const float* in, float* out, int numOut, int numIn) noexcept;

    juce::Interpolators::CatmullRom cubic;
    juce::Interpolators::Linear linear;
    juce::Interpolators::ZeroOrderHold none;
};

/** Resamples a block of one or two channels by 1 / factor (0.5 to 2), lets
    the inner object process the resampled signal without events and
    resamples it back. Other channel counts pass untouched, and a block that
    finds a setting being changed is skipped. */
template <class T>
struct resampler
{
    using Type = switchable_interpolator::Type;

    /** The work buffer holds (2 x blockSize + 3) x channels floats; it grows
        only, and goes for a block size of 1. */
    void prepare(const PrepareSpecs& ps)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        if (ps.blockSize > 1)
        {
            const auto size = static_cast<size_t>((2 * ps.blockSize + 3) * juce::jmax(1, (int)ps.numChannels));

            if (work.size() < size)
                work.resize(size, 0.0f);
        }
        else
        {
            work.clear();
            work.shrink_to_fit();
        }
    }

    void reset()
    {
        {
            runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
            resetInterpolators();
        }

        obj.reset();
    }

    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    void process(ProcessData& d)
    {
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

        if (!sl.isLocked() || d.numSamples <= 0 || (d.numChannels != 1 && d.numChannels != 2))
            return;

        const int n = d.numSamples;
        const int m = juce::roundToInt(n * inverse);
        const double r = static_cast<double>(m) / n;

        if (m <= 0 || static_cast<size_t>(m * d.numChannels) > work.size())
            return;

        float* channels[2] = {};

        for (int k = 0; k < d.numChannels; ++k)
        {
            channels[k] = work.data() + k * m;
            interpolators[2 + k].process(type, 1.0 / r, d.data[k], channels[k], m, n);
        }

        ProcessData inner;
        inner.data = channels;
        inner.numChannels = d.numChannels;
        inner.numSamples = m;
        obj.process(inner);

        for (int k = 0; k < d.numChannels; ++k)
            interpolators[k].process(type, r, channels[k], d.data[k], n, m);
    }

    /** factor limited to 0.5 .. 2, with its reciprocal beside it. */
    void setFactor(double v)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        factor = juce::jlimit(0.5, 2.0, std::isnan(v) ? 1.0 : v);
        inverse = 1.0 / factor;
    }

    /** The integer part of the value: 0 "Cubic", 1 "Linear", 2 "None"; a
        value that is not finite keeps the kind. The interpolators start over. */
    void setInterpolation(double v)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        type = static_cast<Type>(runa::FloatSanitizers::toClampedInt(v, 0, 2, static_cast<int>(type)));
        resetInterpolators();
    }

    void resetInterpolators() noexcept
    {
        for (auto& i : interpolators)
            i.reset();
    }

    switchable_interpolator interpolators[4]; // channel 0 back, channel 1 back, channel 0 forth, channel 1 forth
    runa::ReadWriteSpinLock lock;
    Type type = Type::Cubic;
    double factor = 1.0;
    double inverse = 1.0;
    T obj;
    std::vector<float> work;
};

} // namespace wrap
} // namespace weavenet

#pragma once

#include "weavenet/core/DataTryReadLock.h"
#include "weavenet/core/Gain.h"
#include "weavenet/kolt/Block.h"
#include "weavenet/templates/DataBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace core
{

/** A symmetrical waveshaper: each sample x becomes sign(x) × table(|x|),
    the 512-point table read with linear interpolation at |x| × 512. The
    magnitude of the last shaped sample is the target of a 20 ms output ramp
    reported as modulation value; a × table(a) goes to the table's display.

    Nothing happens without a table. The table is read only under its data
    object's read lock, taken with one attempt: a busy block passes. */
struct table : public data::base
{
    static constexpr int NumPoints = 512;
    static constexpr bool isNormalisedModulation = true;

    static const char* getDescription() { return "a (symmetrical) lookup table based waveshaper"; }

    void prepare(PrepareSpecs ps) noexcept { value.prepare(ps.sampleRate, 20.0); }

    void reset() noexcept
    {
        value.reset();
        changed = true;
    }

    void process(ProcessData& d) noexcept
    {
        DataTryReadLock r(descriptorLock, externalData);

        if (points.getSize() <= 0 || !r.ok || d.numSamples <= 0)
            return;

        Last last;

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = shape(d.data[c][i], last);

        finish(last, d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        DataTryReadLock r(descriptorLock, externalData);

        if (points.getSize() <= 0 || !r.ok)
            return;

        Last last;

        for (auto& s : frame)
            s = shape(s, last);

        finish(last, 1);
    }

    bool handleModulation(double& v) noexcept
    {
        if (!changed)
            return false;

        changed = false;
        v = static_cast<double>(value.get());
        return true;
    }

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
        data::base::setExternalData(d, index);
        d.referBlockTo(points, 0);
    }

    /** The input magnitude and the shaped magnitude of the last sample. */
    struct Last
    {
        float input = 0.0f, shaped = 0.0f;
    };

    /** table(|x|) with the sign of x; NaN passes. */
    float shape(float x, Last& last) const noexcept
    {
        if (std::isnan(x))
            return x;

        const auto a = std::abs(x);
        const auto t = lookup(a);
        last = {a, std::abs(t)};
        return x < 0.0f ? -t : t;
    }

    float lookup(float a) const noexcept
    {
        const int n = juce::jmin(NumPoints, points.getSize());
        const auto p = juce::jmin(a * static_cast<float>(NumPoints), static_cast<float>(NumPoints));
        const auto i = static_cast<int>(p);
        const auto y0 = points[juce::jlimit(0, n - 1, i)];
        const auto y1 = points[juce::jlimit(0, n - 1, i + 1)];
        return y0 + (y1 - y0) * (p - static_cast<float>(i));
    }

    kolt::block points;
    RampedFloat value;
    bool changed = false;
    runa::ReadWriteSpinLock descriptorLock;

private:
    void finish(Last last, int numSamples) noexcept
    {
        externalData.setDisplayedValue(static_cast<double>(last.input * last.shaped));
        const auto before = value.get();

        if (value.target != last.shaped)
            value.set(last.shaped);

        for (int i = 0; i < numSamples && value.isActive(); ++i)
            value.advance();

        changed = changed || value.get() != before;
    }
};

} // namespace core
} // namespace weavenet

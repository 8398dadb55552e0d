#include "product/violin/RisePeriod.h"

#include "product/dsp/FourierTransform.h"
#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

RisePeriod::RisePeriod() = default;
RisePeriod::~RisePeriod() = default;

void RisePeriod::prepare(double analysisRate, int frameSize, int fftOrder, int minimumLag, int maximumLag,
                         const float* frameWindow)
{
    rate = analysisRate;
    size = 1 << fftOrder;
    lowest = std::max(2, minimumLag);
    highest = std::clamp(maximumLag, lowest + 2, std::min(frameSize, size / 2) - 2);
    fft = std::make_unique<FourierTransform>(fftOrder);
    buffer.assign(static_cast<std::size_t>(2 * size), 0.0f);
    difference.assign(static_cast<std::size_t>(highest + 2), 1.0);

    std::vector<double> w(static_cast<std::size_t>(frameSize));

    if (frameWindow != nullptr)
        std::copy(frameWindow, frameWindow + frameSize, w.begin());
    else
        hannWindow(w.data(), frameSize);

    windowOverlap.assign(static_cast<std::size_t>(highest + 2), 0.0);

    for (int tau = 0; tau <= highest + 1; ++tau)
    {
        double s = 0.0;

        for (int j = 0; j + tau < frameSize; ++j)
            s += w[static_cast<std::size_t>(j)] * w[static_cast<std::size_t>(j + tau)];

        windowOverlap[static_cast<std::size_t>(tau)] = s;
    }

    reset();
}

void RisePeriod::reset() noexcept
{
    period = 0.0;
    confidence = 0.0;
    fresh = false;
    candidate = -1.0;
    candidateCount = 0;
    release();
    std::fill(difference.begin(), difference.end(), 1.0);
}

void RisePeriod::read(const float* now, const float* before) noexcept
{
    period = 0.0;
    confidence = 0.0;
    fresh = true;

    if (fft == nullptr)
        return;

    // The power of the rise, as a real spectrum; its inverse transform is
    // the autocorrelation of the part that rose.
    const int bins = size / 2 + 1;
    std::fill(buffer.begin(), buffer.end(), 0.0f);

    for (int k = 0; k < bins; ++k)
    {
        const float r = std::max(0.0f, now[k] - before[k]);
        buffer[static_cast<std::size_t>(2 * k)] = r * r;
    }

    fft->inverseReal(reinterpret_cast<const std::complex<float>*>(buffer.data()), buffer.data());

    // Each lag's product over the samples the window leaves it, as the
    // window's own overlap there, so a steady period shows as deep at
    // every lag.
    const double a0 = buffer[0];

    if (!(a0 > 1e-20))
        return;

    auto& d = difference;
    d[0] = 1.0;
    double total = 0.0;

    for (int tau = 1; tau <= highest + 1; ++tau)
    {
        const double a =
            buffer[static_cast<std::size_t>(tau)] * windowOverlap[0] / windowOverlap[static_cast<std::size_t>(tau)];
        // Undone, the taper can leave the difference under zero at the
        // period; it stays so, so that the dip's lowest point is found.
        const double s = 2.0 * (a0 - a);
        total += std::max(0.0, s);
        d[static_cast<std::size_t>(tau)] = total > 0.0 ? tau * s / total : 1.0;
    }

    for (int tau = lowest; tau < highest; ++tau)
    {
        if (d[static_cast<std::size_t>(tau)] >= dipThreshold)
            continue;

        int best = tau;

        while (best + 1 < highest && d[static_cast<std::size_t>(best + 1)] < d[static_cast<std::size_t>(best)])
            ++best;

        const double a = d[static_cast<std::size_t>(best - 1)];
        const double b = d[static_cast<std::size_t>(best)];
        const double c = d[static_cast<std::size_t>(best + 1)];
        const double denominator = a - 2.0 * b + c;
        period = std::abs(denominator) > 1e-12 ? best + 0.5 * (a - c) / denominator : best;
        confidence = std::clamp(1.0 - b, 0.0, 1.0);
        return;
    }
}

double RisePeriod::differenceAt(double frequency) const noexcept
{
    if (!(frequency > 0.0))
        return 1.0;

    const int centre = static_cast<int>(std::lround(rate / frequency));

    if (centre - 1 < lowest || centre + 1 > highest)
        return 1.0;

    double least = 1.0;

    for (int tau = centre - 1; tau <= centre + 1; ++tau)
        least = std::min(least, difference[static_cast<std::size_t>(tau)]);

    return least;
}

double RisePeriod::frequencyNear(double frequency) const noexcept
{
    if (!(frequency > 0.0))
        return 0.0;

    const int centre = static_cast<int>(std::lround(rate / frequency));

    if (centre - 2 < lowest || centre + 2 > highest)
        return 0.0;

    int best = centre - 1;

    for (int tau = centre; tau <= centre + 1; ++tau)
        if (difference[static_cast<std::size_t>(tau)] < difference[static_cast<std::size_t>(best)])
            best = tau;

    const double a = difference[static_cast<std::size_t>(best - 1)];
    const double b = difference[static_cast<std::size_t>(best)];
    const double c = difference[static_cast<std::size_t>(best + 1)];
    const double denominator = a - 2.0 * b + c;
    const double lag = denominator > 1e-12 ? best + std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : best;
    return rate / lag;
}

void RisePeriod::release() noexcept
{
    taken = -1.0;
    ringingCount = 0;
}

double RisePeriod::take(double estimate, double estimateConfidence, double played) noexcept
{
    if (!fresh)
        return -1.0;

    fresh = false;

    if (confidence < takeConfidence || estimate <= 0.0 || played < 0.0)
    {
        candidateCount = 0;
        return -1.0;
    }

    const double q = notes::frequencyToNote(getFrequency());

    // Over the notes that rang, on a semitone (a rise of partials that moved
    // reads between notes), and not on a partial of the estimate (its own
    // partials rising with a pick of it).
    const double fromEstimate = q - estimate;
    bool onPartial = fromEstimate < smallestStep;

    for (const double s : {12.0, 19.02, 24.0, 27.86, 31.02})
        onPartial = onPartial || std::abs(fromEstimate - s) <= partialSpan;

    // What rose repeating at the estimate's period too is its own partials.
    const int lag = static_cast<int>(std::lround(rate / notes::noteToFrequency(estimate)));

    if (lag + 1 <= highest + 1)
        for (int k = std::max(1, lag - 1); k <= lag + 1; ++k)
            onPartial = onPartial || difference[static_cast<std::size_t>(k)] < ownPeriodDip;

    // The octave of a note a step from the one played is that note picked
    // again with its even partials grown.
    const double underOctave = std::abs(q - 12.0 - played);
    onPartial = onPartial || (underOctave > 0.5 && underOctave <= neighbourStep);

    if (std::abs(q - played) <= 0.5 || std::abs(estimate - played) > 0.5 || onPartial ||
        std::abs(q - std::round(q)) > inTune || estimateConfidence < ringingConfidence)
    {
        candidateCount = 0;
        return -1.0;
    }

    candidateCount = candidateCount > 0 && std::abs(q - candidate) < 0.5 ? candidateCount + 1 : 1;
    candidate = q;

    if (candidateCount < takeReadings)
        return -1.0;

    candidateCount = 0;

    if (taken < 0.0)
        ringingCount = 0;

    for (const double r : {played, estimate})
    {
        bool known = false;

        for (int i = 0; i < ringingCount; ++i)
            known = known || std::abs(ringing[static_cast<std::size_t>(i)] - r) < 0.5;

        if (!known && ringingCount < ringingNotes)
            ringing[static_cast<std::size_t>(ringingCount++)] = r;
    }

    taken = q;
    return q;
}

double RisePeriod::onRinging(double p, double played) noexcept
{
    if (taken < 0.0 || p <= 0.0)
        return p;

    if (std::abs(played - taken) > 0.5)
    {
        release();
        return p;
    }

    if (std::abs(p - taken) <= 0.5)
        return p;

    // The taken note's octaves and the ringing notes' are read as they ring.
    const auto onOctaves = [p](double r) { return notes::fromOctaves(p - r) < 0.5; };

    if (onOctaves(taken))
        return taken;

    for (int i = 0; i < ringingCount; ++i)
        if (onOctaves(ringing[static_cast<std::size_t>(i)]))
            return taken;

    release();
    return p;
}

} // namespace quarnorvel

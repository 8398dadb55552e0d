#include "product/violin/PitchDetector.h"

#include "product/dsp/Goertzel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quarnorvel
{

namespace
{

/** Four doubles; compiled as two 128-bit halves where 256-bit vectors are
    not enabled. */
typedef double DetectorLanes __attribute__((vector_size(32)));

/** The squared differences of 4 * vectors neighbouring lags at once. Each
    lag is summed over j in the same order as the one-lag loop, so the sums
    are the same to the last bit; the lags run side by side in vector lanes.
    The frame is padded with zeros, so the last block may pass the maximum
    lag. */
template <int vectors>
__attribute__((always_inline)) inline void squaredDifferenceBlocks(const double* f, int window, int maximumLag,
                                                                   double* d) noexcept
{
    constexpr int lags = 4 * vectors;
    static_assert(lags <= PitchDetector::lagBlock, "the frame padding covers one block");

    for (int first = 1; first <= maximumLag; first += lags)
    {
        DetectorLanes sums[vectors];

        for (auto& v : sums)
            v = DetectorLanes{0.0, 0.0, 0.0, 0.0};

        for (int j = 0; j < window; ++j)
        {
            const double a = f[j];
            const DetectorLanes current{a, a, a, a};
            const double* g = f + j + first;

            for (int v = 0; v < vectors; ++v)
            {
                DetectorLanes later;
                std::memcpy(&later, g + 4 * v, sizeof later);
                const DetectorLanes diff = current - later;
                sums[v] += diff * diff;
            }
        }

        for (int v = 0; v < vectors; ++v)
            std::memcpy(d + first + 4 * v, &sums[v], sizeof sums[v]);
    }
}

void squaredDifferencesBlocked(const double* f, int window, int maximumLag, double* d) noexcept
{
    squaredDifferenceBlocks<4>(f, window, maximumLag, d);
}

// The same blocks compiled for 256-bit vectors where the processor has them
// (no fused multiply-add: the results stay those of separate steps).
#if defined(__x86_64__)
__attribute__((target("avx2"))) void squaredDifferencesAvx2(const double* f, int window, int maximumLag,
                                                            double* d) noexcept
{
    squaredDifferenceBlocks<8>(f, window, maximumLag, d);
}

/** One block of squaredDifferenceBlocks<vectors> from the lag first, with
    half of the subtractions done as a - 1 * b in one fused step, which
    rounds once and so gives the same difference: the multiply units take
    them, and the additions no longer queue for the adders alone. Every
    product and sum is still rounded on its own, so the sums are those of
    the one-lag loop to the last bit. */
template <int vectors>
__attribute__((target("avx2,fma"), optimize("fp-contract=off"), always_inline)) inline void
fusedBlock(const double* f, int window, int first, double* d) noexcept
{
    static_assert(4 * vectors <= PitchDetector::lagBlock, "the frame padding covers one block");
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d sums[vectors];

    for (auto& v : sums)
        v = _mm256_setzero_pd();

    for (int j = 0; j < window; ++j)
    {
        const __m256d current = _mm256_broadcast_sd(f + j);
        const double* g = f + j + first;

        for (int v = 0; v < vectors; ++v)
        {
            const __m256d later = _mm256_loadu_pd(g + 4 * v);
            const __m256d diff = v % 2 == 0 ? _mm256_sub_pd(current, later) : _mm256_fnmadd_pd(later, one, current);
            sums[v] = _mm256_add_pd(sums[v], _mm256_mul_pd(diff, diff));
        }
    }

    for (int v = 0; v < vectors; ++v)
        _mm256_storeu_pd(d + first + 4 * v, sums[v]);
}

/** Blocks of 32 lags, the last one only as wide as the lags left need. */
__attribute__((target("avx2,fma"), optimize("fp-contract=off"))) void
squaredDifferencesFused(const double* f, int window, int maximumLag, double* d) noexcept
{
    for (int first = 1; first <= maximumLag; first += 32)
    {
        const int left = maximumLag - first + 1;

        if (left > 24)
            fusedBlock<8>(f, window, first, d);
        else if (left > 16)
            fusedBlock<6>(f, window, first, d);
        else if (left > 8)
            fusedBlock<4>(f, window, first, d);
        else
            fusedBlock<2>(f, window, first, d);
    }
}

void squaredDifferencesWide(const double* f, int window, int maximumLag, double* d) noexcept
{
    if (__builtin_cpu_supports("fma"))
        squaredDifferencesFused(f, window, maximumLag, d);
    else
        squaredDifferencesAvx2(f, window, maximumLag, d);
}

bool hasWideVectors() noexcept
{
    return __builtin_cpu_supports("avx2");
}
#else
void squaredDifferencesWide(const double* f, int window, int maximumLag, double* d) noexcept
{
    squaredDifferenceBlocks<4>(f, window, maximumLag, d);
}

bool hasWideVectors() noexcept
{
    return false;
}
#endif

/** The lag of the parabola through the difference at best and its two
    neighbours. */
double interpolatedLag(const double* d, int best) noexcept
{
    const double a = d[best - 1];
    const double b = d[best];
    const double c = d[best + 1];
    const double denominator = a - 2.0 * b + c;
    return std::abs(denominator) > 1e-12 ? best + 0.5 * (a - c) / denominator : best;
}

/** The sum of squares of the n values from x. */
double energyOf(const double* x, int n) noexcept
{
    double energy = 0.0;

    for (int j = 0; j < n; ++j)
        energy += x[j] * x[j];

    return energy;
}

} // namespace

PitchDetector::PitchDetector()
{
    prepare(48000.0);
}

int PitchDetector::minimumLagAt(double analysisRate) noexcept
{
    return std::max(2, static_cast<int>(std::floor(analysisRate / 1500.0)));
}

int PitchDetector::maximumLagAt(double analysisRate) noexcept
{
    return static_cast<int>(std::ceil(analysisRate / 70.0));
}

void PitchDetector::prepare(double fs)
{
    sampleRate = fs;
    decimation = std::max(1, static_cast<int>(std::lround(fs / 24000.0)));
    analysisRate = fs / decimation;
    maximumLag = maximumLagAt(analysisRate);
    minimumLag = minimumLagAt(analysisRate);
    shortestLag = std::max(2, static_cast<int>(std::floor(analysisRate / highestFrequency)));
    window = maximumLag;

    difference.assign(static_cast<std::size_t>(maximumLag + 2), 0.0);
    sums.assign(static_cast<std::size_t>(maximumLag + lagBlock + 1), 0.0);
    frame.assign(static_cast<std::size_t>(window + maximumLag + lagBlock), 0.0);
    wideVectors = hasWideVectors();
    cancelled.assign(frame.size(), 0.0);
    cancelledOnce.assign(static_cast<std::size_t>(window + 2 * maximumLag + 2), 0.0);
    cancelledSums.assign(sums.size(), 0.0);
    cancelledDifference.assign(difference.size(), 0.0);
    // The dyad test looks at the unpadded frame only.
    windowed.assign(static_cast<std::size_t>(window + maximumLag), 0.0);
    hann.assign(windowed.size(), 0.0);
    hannWindow(hann.data(), static_cast<int>(hann.size()));

    highpass.design(Biquad::Highpass, fs, 60.0, 0.707, 0.0);
    lowpassA.design(Biquad::Lowpass, fs, 1300.0, 0.6, 0.0);
    lowpassB.design(Biquad::Lowpass, fs, 1300.0, 0.6, 0.0);
    antiAlias.design(Biquad::Lowpass, fs, std::min(8000.0, 0.4 * fs / decimation), 0.707, 0.0);

    pitchRing.fill(0.0f);
    wideRing.fill(0.0f);
    decimationCounter = 0;
    hopCounter = 0;
    writeIndex = 0;
    frequency = 0.0;
    confidence = 0.0;
    otherFrequency = 0.0;
    otherConfidence = 0.0;
    newEstimate = false;
}

void PitchDetector::squaredDifferencesOf(const double* f, double* d, int w) const noexcept
{
    if (!referenceKernels)
    {
        if (wideVectors)
            squaredDifferencesWide(f, w, maximumLag, d);
        else
            squaredDifferencesBlocked(f, w, maximumLag, d);

        return;
    }

    for (int tau = 1; tau <= maximumLag; ++tau)
    {
        double s = 0.0;

        for (int j = 0; j < w; ++j)
        {
            const double diff = f[j] - f[j + tau];
            s += diff * diff;
        }

        d[tau] = s;
    }
}

void PitchDetector::normalisedDifference(const double* s, double* d) const noexcept
{
    d[0] = 1.0;
    double total = 0.0;

    for (int tau = 1; tau <= maximumLag; ++tau)
    {
        total += s[tau];
        d[tau] = total > 0.0 ? tau * s[tau] / total : 1.0;
    }
}

int PitchDetector::firstDip(const double* s, double* d) const noexcept
{
    const int L = maximumLag;
    normalisedDifference(s, d);

    for (int tau = minimumLag; tau < L; ++tau)
    {
        if (d[tau] < 0.15)
        {
            int best = tau;

            while (best + 1 < L && d[best + 1] < d[best])
                ++best;

            return best;
        }
    }

    return -1;
}

void PitchDetector::analyse() noexcept
{
    const int L = maximumLag;
    const int W = window;
    const int N = L + W;

    if (N < 1)
    {
        confidence = 0.0;
        return;
    }

    double energy = 0.0;

    // newest first: frame[j] is the sample j + 1 steps back
    for (int j = 0; j < N; ++j)
    {
        const float v = pitchRing[static_cast<std::size_t>((writeIndex - 1 - j) & ringMask)];
        frame[static_cast<std::size_t>(j)] = v;
        energy += static_cast<double>(v) * static_cast<double>(v);
    }

    if (energy < 1e-9)
    {
        confidence = 0.0;
        return;
    }

    squaredDifferencesOf(frame.data(), sums.data(), window);

    double* d = difference.data();
    int best = firstDip(sums.data(), d);

    if (best < 0)
    {
        double lowest = 1e9;

        for (int tau = minimumLag; tau < L; ++tau)
        {
            if (d[tau] < lowest)
            {
                lowest = d[tau];
                best = tau;
            }
        }

        // While one note gives way to the next no dip reaches the threshold,
        // and the sounding note's period repeats at its multiples nearly as
        // deep: the deepest can be a multiple, a note one or two octaves
        // below anything that rings. A dip at a half, a third or a quarter
        // of it that is nearly as deep is the period.
        for (int k = 4; best >= 0 && k >= 2; --k)
        {
            const int centre = static_cast<int>(std::lround(static_cast<double>(best) / k));

            if (centre - 2 < minimumLag)
                continue;

            int dip = centre;

            for (int lag = centre - 2; lag <= centre + 2; ++lag)
                if (d[lag] < d[dip])
                    dip = lag;

            if (d[dip] < lowest + nearlyAsDeep && d[dip] <= d[dip - 1] && d[dip] <= d[dip + 1])
            {
                best = dip;
                break;
            }
        }
    }

    if (best < 0)
    {
        confidence = 0.0;
        return;
    }

    // A dip at a multiple of the lag that is much deeper means the first
    // dip was the second harmonic: take the lower octave. A third or a
    // quarter only replaces a shallow first dip: under a deep one the
    // deeper multiple is a faint low sound beside the note (a body
    // resonance, a sympathetic string), not its fundamental.
    if (d[best] > 0.02)
    {
        for (int m = 2; m <= 4 && m * best + 2 < L; ++m)
        {
            const int centre = m * best;
            int candidate = centre;

            for (int lag = centre - 2; lag <= centre + 2; ++lag)
                if (d[lag] < d[candidate])
                    candidate = lag;

            if (d[candidate] < 0.45 * d[best] && d[candidate] < 0.12 && (m == 2 || d[best] > shallowDip))
            {
                best = candidate;
                break;
            }
        }
    }

    best = periodAboveRange(best);
    const double lag = best > 1 && best < L ? interpolatedLag(d, best) : best;

    frequency = analysisRate * dominantToneDivisor(best) / lag;
    confidence = std::clamp(1.0 - d[best], 0.0, 1.0);
}

int PitchDetector::periodAboveRange(int best) const noexcept
{
    // A note above the lag range (a high fret or a harmonic, up to
    // highestFrequency) first dips at twice or three times its period; its
    // own period, under the minimum lag, dips about as deep (between whole
    // lags it may miss the threshold, and the octave check then doubles it).
    const double* d = difference.data();

    for (int k = 2; k <= 4; ++k)
    {
        const int centre = static_cast<int>(std::lround(static_cast<double>(best) / k));

        if (centre > minimumLag)
            continue;

        if (centre - 1 < shortestLag)
            break;

        int dip = centre;

        for (int lag = centre - 1; lag <= std::min(centre + 1, minimumLag); ++lag)
            if (d[lag] < d[dip])
                dip = lag;

        // A note whose period is the minimum lag itself is in the range.
        if (dip < minimumLag && d[dip] < d[best] + aboveRangeMargin && d[dip] <= d[dip - 1] && d[dip] <= d[dip + 1])
            return dip;
    }

    return best;
}

int PitchDetector::dominantToneDivisor(int best) noexcept
{
    // Two ringing notes a fifth or a fourth apart repeat together at their
    // common period, a twelfth or two octaves below the higher one. Their own
    // periods show as clear dips at a third or a quarter of it, and the
    // frame has nothing at the common period's first, fifth and seventh
    // harmonics, which a single note of that period always has. The stronger
    // note is taken.
    const double* d = difference.data();
    int divisor = 1;
    double deepest = dyadDipLimit;

    for (int k = 3; k <= 4; ++k)
    {
        const int centre = static_cast<int>(std::lround(static_cast<double>(best) / k));

        if (centre - 2 < minimumLag)
            break;

        int dip = centre;

        for (int lag = centre - 2; lag <= centre + 2; ++lag)
            if (d[lag] < d[dip])
                dip = lag;

        if (d[dip] < deepest && d[dip] <= d[dip - 1] && d[dip] <= d[dip + 1])
        {
            deepest = d[dip];
            divisor = k;
        }
    }

    if (divisor == 1)
        return 1;

    const int n = static_cast<int>(windowed.size());

    for (int j = 0; j < n; ++j)
        windowed[static_cast<std::size_t>(j)] = frame[static_cast<std::size_t>(j)] * hann[static_cast<std::size_t>(j)];

    const double f = analysisRate / best;
    auto energy = [&](int h) { return Goertzel::magnitude(windowed.data(), n, h * f, analysisRate); };
    const double notes = std::max(energy(divisor), energy(divisor - 1));
    const double missing = std::max({energy(1), energy(5), energy(7)});

    return missing < dyadGapRatio * notes ? divisor : 1;
}

double PitchDetector::ringAt(int j) const noexcept
{
    return static_cast<double>(pitchRing[static_cast<std::size_t>((writeIndex - 1 - j) & ringMask)]);
}

double PitchDetector::ringEnergy(int n) const noexcept
{
    double energy = 0.0;

    for (int j = 0; j < n; ++j)
        energy += ringAt(j) * ringAt(j);

    return energy;
}

void PitchDetector::cancelPeriod(double period, int n, double* out) const noexcept
{
    // The ringing note repeats a period later: subtracting the sample a
    // period back (read between samples) leaves what came with the pick.
    const int whole = static_cast<int>(period);
    const double part = period - whole;

    for (int j = 0; j < n; ++j)
        out[j] = ringAt(j) - ((1.0 - part) * ringAt(j + whole) + part * ringAt(j + whole + 1));
}

bool PitchDetector::cancelNote(double frequency) noexcept
{
    if (!(frequency > 0.0))
        return false;

    const double period = analysisRate / frequency;

    if (!(period >= 2.0 && period <= maximumLag))
        return false;

    cancelPeriod(period, maximumLag + window, cancelled.data());
    return true;
}

void PitchDetector::analyseWithout(double ringingFrequency) noexcept
{
    otherFrequency = 0.0;
    otherConfidence = 0.0;

    if (!cancelNote(ringingFrequency))
        return;

    const int N = maximumLag + window;
    otherEnergyRatio = 0.0;
    readCancelled(energyOf(cancelled.data(), N), ringEnergy(N), false);
}

double PitchDetector::energyRatioWithout(double ringingFrequency) noexcept
{
    if (!cancelNote(ringingFrequency))
        return 0.0;

    const int N = maximumLag + window;
    const double original = ringEnergy(N);
    return original > 0.0 ? energyOf(cancelled.data(), N) / original : 0.0;
}

void PitchDetector::analyseWithoutBoth(double ringingFrequency, double olderFrequency) noexcept
{
    otherFrequency = 0.0;
    otherConfidence = 0.0;
    otherEnergyRatio = 0.0;

    if (!(ringingFrequency > 0.0) || !(olderFrequency > 0.0))
        return;

    const double first = analysisRate / ringingFrequency;
    const double second = analysisRate / olderFrequency;

    if (!(first >= 2.0 && first <= maximumLag && second >= 2.0 && second <= maximumLag))
        return;

    const int N = maximumLag + window;
    const int wholeSecond = static_cast<int>(second);
    const double partSecond = second - wholeSecond;

    // Without the first note over the frame and a period of the second
    // beyond it; then the same with the second note's period.
    cancelPeriod(first, N + wholeSecond + 2, cancelledOnce.data());

    for (int j = 0; j < N; ++j)
    {
        const auto k = static_cast<std::size_t>(j);
        const double back = (1.0 - partSecond) * cancelledOnce[k + static_cast<std::size_t>(wholeSecond)] +
                            partSecond * cancelledOnce[k + static_cast<std::size_t>(wholeSecond) + 1];
        cancelled[k] = cancelledOnce[k] - back;
    }

    readCancelled(energyOf(cancelled.data(), N), ringEnergy(N), true);
}

void PitchDetector::analyseRecentWithout(double ringingFrequency) noexcept
{
    recentFrequency = 0.0;
    recentConfidence = 0.0;
    recentEnergyRatio = 0.0;

    if (!(ringingFrequency > 0.0))
        return;

    const double period = analysisRate / ringingFrequency;

    if (!(period >= minimumLag && period <= window))
        return;

    // The newest period, compared with the samples up to the maximum lag
    // before it; the scratch buffers of the other readings hold it.
    const int L = maximumLag;
    const int W = static_cast<int>(period);
    double* r = cancelled.data();
    cancelPeriod(period, W + L, r);
    const double original = ringEnergy(W + L);
    recentEnergyRatio = original > 0.0 ? energyOf(r, W + L) / original : 0.0;

    double* d = cancelledDifference.data();
    squaredDifferencesOf(r, cancelledSums.data(), W);
    normalisedDifference(cancelledSums.data(), d);

    // The note an octave below repeats at twice the ringing note's period
    // (its odd partials are what the cancelling leaves). A note a fifth
    // above the ringing one repeats there too, three of its own periods: a
    // dip at its period as well is that note.
    const int lo = static_cast<int>(std::ceil(2.0 * period * octaveBelowSpan[0]));
    const int hi = std::min(L - 1, static_cast<int>(2.0 * period * octaveBelowSpan[1]));
    int best = -1;

    for (int tau = lo; tau <= hi; ++tau)
        if (best < 0 || d[tau] < d[best])
            best = tau;

    if (best < 0 || d[best] >= recentThreshold)
        return;

    const int fifthFrom = std::max(minimumLag, static_cast<int>(std::ceil(2.0 * period / 3.0 * octaveBelowSpan[0])));
    const int fifthTo = static_cast<int>(2.0 * period / 3.0 * octaveBelowSpan[1]);

    for (int tau = fifthFrom; tau <= fifthTo; ++tau)
        if (d[tau] < recentThreshold)
            return;

    recentFrequency = analysisRate / interpolatedLag(d, best);
    recentConfidence = std::clamp(1.0 - d[best], 0.0, 1.0);
}

void PitchDetector::readCancelled(double energy, double original, bool deepestWithoutDip) noexcept
{
    if (energy < 1e-9)
        return;

    otherEnergyRatio = energy / original;
    squaredDifferencesOf(cancelled.data(), cancelledSums.data(), window);
    double* d = cancelledDifference.data();
    int best = firstDip(cancelledSums.data(), d);

    if (best < 0 && deepestWithoutDip)
    {
        for (int tau = minimumLag + 1; tau < maximumLag; ++tau)
            if (d[tau] <= d[tau - 1] && d[tau] <= d[tau + 1] && (best < 0 || d[tau] < d[best]))
                best = tau;
    }

    if (best < 0)
        return;

    otherFrequency = analysisRate / interpolatedLag(d, best);
    otherConfidence = std::clamp(1.0 - d[best], 0.0, 1.0);
}

} // namespace quarnorvel

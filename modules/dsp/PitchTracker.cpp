/*
 * Estimates pitch from the spacing of waveform peaks, measured on a copy of the window at
 * successively halved resolution until two neighbouring levels agree. computePitch() passes that
 * raw value to dynamicProcess(), which smooths it against prevPitch and confidence. Those two
 * fields carry over between calls, so the windows of one signal must arrive in order. The integer
 * helpers pick window lengths that can be halved evenly.
 */
#include "modules/dsp/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace runa
{

// Halves n until it reaches 2 or 0, or an odd value fails it: 8, 4, 2 passes, while 6 stops at 3.
// The rounding helpers handle 1 separately because it fails here.
bool PitchTracker::isPowerOfTwo(int n) noexcept
{
    while (n != 0 && n != 2)
    {
        if ((n & 1) != 0)
            return false;

        n >>= 1;
    }

    return true;
}

int PitchTracker::bitCount(int n) noexcept
{
    if (n <= 2)
        return n < 0 ? 0 : n;

    return bitCount(n / 2) + 1;
}

int PitchTracker::ceilPowerOfTwo(int n) noexcept
{
    if (isPowerOfTwo(n))
        return n;

    if (n == 1)
        return 2;

    // For n = 100, bitCount(50) is 6, so the result is 2 to the 7th, 128; floorPowerOfTwo() halves
    // the same value to 64.
    return powerOfTwo(bitCount(n / 2) + 1);
}

int PitchTracker::floorPowerOfTwo(int n) noexcept
{
    if (isPowerOfTwo(n))
        return n;

    if (n == 1)
        return 1;

    return powerOfTwo(bitCount(n / 2) + 1) / 2;
}

int PitchTracker::powerOfTwo(int k) noexcept
{
    // The exponent stops at 30 so that the shift stays within a positive int.
    return k <= 0 ? 1 : (1 << std::min(k, 30));
}

int PitchTracker::neededSampleCount(int minimumFrequency) noexcept
{
    // 50 Hz gives 2646 samples, rounded up to 4096.
    return ceilPowerOfTwo(minimumFrequency > 0 ? 132300 / minimumFrequency : 132300);
}

namespace pitch_tracker_cpp_helpers
{
// Far enough below zero that the first extremum always passes the spacing test.
constexpr int noPosition = -1000000;

// Positions of the minima and maxima above the threshold, at least minDist apart.
void findExtrema(const std::vector<float>& s, int n, double mean, double threshold, int minDist,
                 std::vector<int>& minima, std::vector<int>& maxima)
{
    minima.clear();
    maxima.clear();
    int lastMin = noPosition, lastMax = noPosition;
    bool findMin = false, findMax = false;
    bool hasPreviousDv = false;
    double previousDv = 0.0;

    for (int i = 2; i < n; ++i)
    {
        const double si = s[static_cast<size_t>(i)] - mean;
        const double si1 = s[static_cast<size_t>(i - 1)] - mean;

        // Crossing the mean arms the search for one extremum on that side; it stays armed until a
        // turn passes both the threshold and the spacing test.
        if (si1 <= 0.0 && si > 0.0)
            findMax = true;

        if (si1 >= 0.0 && si < 0.0)
            findMin = true;

        const double dv = si - si1;

        if (hasPreviousDv)
        {
            // The turn itself is at i - 1. Storing i shifts each position by the same sample, so
            // the distances are unaffected.
            if (findMin && previousDv < 0.0 && dv >= 0.0 && std::abs(si) >= threshold && i > lastMin + minDist)
            {
                minima.push_back(i);
                lastMin = i;
                findMin = false;
            }

            if (findMax && previousDv > 0.0 && dv <= 0.0 && std::abs(si) >= threshold && i > lastMax + minDist)
            {
                maxima.push_back(i);
                lastMax = i;
                findMax = false;
            }
        }

        previousDv = dv;
        hasPreviousDv = true;
    }
}

void addDistances(const std::vector<int>& positions, std::vector<int>& histogram)
{
    const auto count = positions.size();

    // Pairs each position with the next two: 10, 110, 210 count distance 100 twice and 200 once.
    for (size_t k = 0; k < count; ++k)
        for (size_t step = 1; step <= 2 && k + step < count; ++step)
            ++histogram[static_cast<size_t>(std::abs(positions[k] - positions[k + step]))];
}
} // namespace pitch_tracker_cpp_helpers

double PitchTracker::computeWaveletPitch(const float* samples, int start, int count)
{
    using namespace pitch_tracker_cpp_helpers;

    count = floorPowerOfTwo(count);

    if (samples == nullptr || count < 2)
        return 0.0;

    // The levels below overwrite the samples in place, so they work on a copy.
    std::vector<float> s(samples + start, samples + start + count);
    std::vector<int> histogram(static_cast<size_t>(count)), minima, maxima;
    minima.reserve(static_cast<size_t>(count));
    maxima.reserve(static_cast<size_t>(count));

    double sum = 0.0, minimum = 0.0, maximum = 0.0;

    for (const auto x : s)
    {
        sum += x;
        minimum = std::min(minimum, static_cast<double>(x));
        maximum = std::max(maximum, static_cast<double>(x));
    }

    // Mean and threshold are taken once at full resolution; averaging pairs leaves the mean
    // unchanged.
    const double mean = sum / count;
    const double threshold = ExtremumThreshold * std::max(maximum - mean, mean - minimum);
    double previousMode = -1.0;
    int n = count;

    for (int j = 0; j < MaxLevels; ++j)
    {
        // The shortest period accepted, in samples of this level: 14, 7, 3, 1, 0, 0.
        const int minDist = static_cast<int>(ReferenceRate / (powerOfTwo(j) * MaxFrequency));

        if (n < 2)
            return 0.0;

        findExtrema(s, n, mean, threshold, minDist, minima, maxima);

        if (minima.empty() && maxima.empty())
            return 0.0;

        std::fill(histogram.begin(), histogram.begin() + n, 0);
        addDistances(minima, histogram);
        addDistances(maxima, histogram);

        int best = -1, bestSum = -1;

        for (int d = 0; d < n; ++d)
        {
            int windowSum = 0;

            for (int k = std::max(0, d - minDist); k <= std::min(n - 1, d + minDist); ++k)
                windowSum += histogram[static_cast<size_t>(k)];

            // Equal sums keep the earlier distance unless the new one is exactly double. With
            // minDist 14, a lone peak at 100 selects 86, whose window still reaches 100, and the
            // weighted mean below recovers 100.
            if (windowSum > bestSum || (windowSum == bestSum && d == 2 * best))
            {
                best = d;
                bestSum = windowSum;
            }
        }

        double weighted = 0.0;
        int weight = 0;

        for (int k = std::max(0, best - minDist); k <= std::min(n - 1, best + minDist); ++k)
        {
            const auto c = histogram[static_cast<size_t>(k)];

            if (c > 0)
            {
                weighted += static_cast<double>(k) * c;
                weight += c;
            }
        }

        // a single extremum of each kind gives no distance to agree on
        if (weight == 0)
            return 0.0;

        const double modeDistance = weighted / weight;

        // A period halves with the resolution: 100 samples followed by 50 agree, and the finer
        // value gives 44100 / 100 = 441 Hz.
        if (previousMode > -1.0 && std::abs(2.0 * modeDistance - previousMode) <= 2.0 * minDist)
            return ReferenceRate / (powerOfTwo(j - 1) * previousMode);

        previousMode = modeDistance;

        if (j == MaxLevels - 1)
            break;

        // Writing index i never passes the read index 2 * i, so no unread sample is overwritten.
        for (int i = 0; i < n / 2; ++i)
            s[static_cast<size_t>(i)] = (s[static_cast<size_t>(2 * i)] + s[static_cast<size_t>(2 * i + 1)]) * 0.5f;

        n /= 2;
    }

    return 0.0;
}

double PitchTracker::dynamicProcess(double p) noexcept
{
    // The negated test also turns NaN into a miss.
    if (!(p > 0.0))
        p = -1.0;

    double estimate = -1.0;

    if (p < 0.0)
    {
        if (prevPitch >= 0.0)
        {
            if (confidence >= 1)
            {
                // Each miss costs one confidence. From 3, two misses still return prevPitch, the
                // third returns 0, and a fourth forgets it.
                --confidence;
                estimate = prevPitch;
            }
            else
            {
                prevPitch = -1.0;
                confidence = 0;
            }
        }
    }
    else if (prevPitch < 0.0)
    {
        prevPitch = p;
        confidence = 1;
        estimate = p;
    }
    else if (std::abs(prevPitch - p) / p < MaxRelativeError)
    {
        prevPitch = p;
        confidence = std::min(confidence + 1, MaxConfidence);
        estimate = p;
    }
    else if (confidence >= OctaveConfidence && std::abs(prevPitch - 2.0 * p) / (2.0 * p) < MaxRelativeError)
    {
        // With prevPitch at 200, a reading of 100 is doubled back to 200; confidence stays as it
        // was.
        prevPitch = 2.0 * p;
        estimate = prevPitch;
    }
    else if (confidence >= OctaveConfidence && std::abs(prevPitch - 0.5 * p) / (0.5 * p) < MaxRelativeError)
    {
        prevPitch = 0.5 * p;
        estimate = prevPitch;
    }
    else if (confidence >= 1)
    {
        // An outlier is not adopted while confidence lasts; once it is 0, the next unrelated
        // reading replaces prevPitch.
        confidence = std::max(0, confidence - 1);
        estimate = prevPitch;
    }
    else
    {
        prevPitch = p;
        confidence = 1;
        estimate = p;
    }

    return confidence >= 1 && estimate != -1.0 ? estimate : 0.0;
}

double PitchTracker::computePitch(const float* samples, int start, int count)
{
    return dynamicProcess(computeWaveletPitch(samples, start, count));
}

} // namespace runa

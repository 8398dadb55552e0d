#pragma once

#include "tools/GuitarPhrase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace test
{

/** How far apart two renders' 50 ms levels may be and still sound the same:
    well below the smallest level change a listener hears (about 0.5 dB),
    far below what a latched state leaves (3 dB and more). */
constexpr double sameLevelDb = 0.1;

/** One input above full scale, to be heard against the same input limited
    to full scale from compareFrom (seconds) on. */
struct HotInputCase
{
    const char* name;
    std::vector<double> input;
    double compareFrom;
};

/** The guitar phrase with its peak 6 dB below full scale. */
inline std::vector<double> normalGuitar(double sampleRate)
{
    auto guitar = runa::GuitarPhrase::render(sampleRate);
    double peak = 0.0;

    for (double v : guitar)
        peak = std::max(peak, std::abs(v));

    for (double& v : guitar)
        v *= 0.5 / peak;

    return guitar;
}

/** One sample of 1e3, 1e6 and 1e30 in the guitar at 1 s; two seconds of the
    guitar 24 or 40 dB hot, a second of silence and the guitar at its normal
    level; a 1e3 sample every 1,000 samples through the first 4 s. Each is
    compared from a second after its hot part. */
inline std::vector<HotInputCase> hotInputCases(double sampleRate)
{
    const auto guitar = normalGuitar(sampleRate);
    const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * sampleRate); };
    std::vector<HotInputCase> cases;

    for (const auto& spike : {std::make_pair("OneSampleOf1e3", 1e3), std::make_pair("OneSampleOf1e6", 1e6),
                              std::make_pair("OneSampleOf1e30", 1e30)})
    {
        auto input = guitar;
        input[at(1.0)] = spike.second;
        cases.push_back({spike.first, input, 2.0});
    }

    for (const auto& stretch : {std::make_pair("StretchAt24dB", 24.0), std::make_pair("StretchAt40dB", 40.0)})
    {
        std::vector<double> input(guitar.begin(), guitar.begin() + static_cast<std::ptrdiff_t>(at(2.0)));

        for (double& v : input)
            v *= std::pow(10.0, stretch.second / 20.0);

        input.resize(at(3.0), 0.0);
        input.insert(input.end(), guitar.begin(), guitar.end());
        cases.push_back({stretch.first, input, 3.0});
    }

    auto repeated = guitar;

    for (std::size_t i = 0; i < at(4.0); i += 1000)
        repeated[i] = 1e3;

    cases.push_back({"1e3Every1000Samples", repeated, 5.0});
    return cases;
}

inline std::vector<double> limitedToFullScale(std::vector<double> input)
{
    for (double& v : input)
        v = std::clamp(v, -1.0, 1.0);

    return input;
}

/** Short-window levels, in dB of full scale, of n samples from `from` on. */
inline std::vector<double> windowLevelsDb(const float* samples, int n, int from, int window)
{
    std::vector<double> levels;

    for (int start = from; start + window <= n; start += window)
    {
        double sum = 0.0;

        for (int i = start; i < start + window; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];

        levels.push_back(10.0 * std::log10(sum / window + 1e-30));
    }

    return levels;
}

/** The largest difference in dB of the two signals' 50 ms levels from `from`
    on, over the windows where either is above -70 dB of full scale. */
inline double worstLevelDifferenceDb(const float* a, const float* b, int n, int from, double sampleRate)
{
    const int window = static_cast<int>(0.05 * sampleRate);
    const auto la = windowLevelsDb(a, n, from, window);
    const auto lb = windowLevelsDb(b, n, from, window);
    double worst = 0.0;

    for (std::size_t w = 0; w < la.size(); ++w)
        if (std::max(la[w], lb[w]) > -70.0)
            worst = std::max(worst, std::abs(la[w] - lb[w]));

    return worst;
}

} // namespace test
} // namespace quarnorvel

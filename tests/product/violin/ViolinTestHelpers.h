#pragma once

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"
#include "tests/TemporaryFolder.h"
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace quarnorvel
{
namespace test
{

/** A folder of one test, unique across the test processes CTest runs side
    by side, removed with everything in it. */
struct TemporaryFolder
{
    TemporaryFolder() : folder(runa::test::uniqueTempFolder("quarnorvel_violin_test")) { folder.createDirectory(); }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File operator[](const char* relativePath) const { return folder.getChildFile(relativePath); }
    std::string path() const { return folder.getFullPathName().toStdString(); }

    juce::File folder;
};

/** Polls a condition until it holds or a generous time has passed. */
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    return true;
}

/** Adds a string's first eight partials (falling as 1/h) at note to ring,
    from sample `from` on. */
inline void addStringPartials(std::vector<float>& ring, double note, double amplitude, int from, double sampleRate)
{
    const double f = notes::noteToFrequency(note);

    for (int j = from; j < static_cast<int>(ring.size()); ++j)
        for (int h = 1; h <= 8; ++h)
            ring[static_cast<std::size_t>(j)] +=
                static_cast<float>(amplitude / h * std::sin(2.0 * 3.14159265358979323846 * h * f * j / sampleRate));
}

/** The readers of what rose, prepared as the player prepares them. */
struct RiseReaders
{
    explicit RiseReaders(double sampleRate)
    {
        partials.prepare(sampleRate, 96);
        period.prepare(sampleRate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343);
    }

    NewPartials partials;
    RisePeriod period;
};

/** Resets partials and feeds it ring (read at its last sample) until it
    takes its spectra, the fast level stepping from 1 to jump as the newest
    frame comes in. */
inline void analyseUntilSpectra(NewPartials& partials, const std::vector<float>& ring, double jump = 2.0)
{
    partials.reset();

    for (int k = 0; k < 20 && !partials.tookSpectra(); ++k)
        partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : jump);
}

/** A synthetic plucked string: eight harmonics of falling strength with an
    exponential decay; the frequency may move over time (phase-continuous).
    Starts after a given stretch of silence. */
inline std::vector<double> pluckedTone(double sampleRate, double seconds,
                                       const std::function<double(double)>& frequency, double amplitude = 0.3,
                                       double decaySeconds = 1.5, double silenceSeconds = 0.1)
{
    const int silence = static_cast<int>(silenceSeconds * sampleRate);
    const int length = static_cast<int>(seconds * sampleRate);
    std::vector<double> out(static_cast<std::size_t>(silence + length), 0.0);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;

        for (int h = 1; h <= 8; ++h)
            v += std::sin(2.0 * 3.14159265358979323846 * h * phase) / h;

        out[static_cast<std::size_t>(silence + i)] = amplitude * std::exp(-t / decaySeconds) * v;
        phase += frequency(t) / sampleRate;
        phase -= std::floor(phase);
    }

    return out;
}

inline std::vector<double> pluckedTone(double sampleRate, double seconds, double frequency, double amplitude = 0.3,
                                       double decaySeconds = 1.5, double silenceSeconds = 0.1)
{
    return pluckedTone(
        sampleRate, seconds, [frequency](double) { return frequency; }, amplitude, decaySeconds, silenceSeconds);
}

inline double semitonesBetween(double f, double reference)
{
    return 12.0 * std::log2(f / reference);
}

} // namespace test
} // namespace quarnorvel

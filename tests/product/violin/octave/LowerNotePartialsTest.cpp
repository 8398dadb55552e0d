#include "product/violin/octave/LowerNotePartials.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 24000.0;
constexpr int n = 768; // 31.25 Hz bins

/** A Hann-windowed block of harmonic tones: {note, level} each, partial h
    at level / h. */
std::vector<double> windowed(std::initializer_list<std::pair<double, double>> tones)
{
    std::vector<double> x(n, 0.0), w(n);
    hannWindow(w.data(), n);

    for (const auto& [note, level] : tones)
        for (int h = 1; h <= 8; ++h)
            for (int i = 0; i < n; ++i)
                x[static_cast<std::size_t>(i)] +=
                    level / h * std::sin(2.0 * pi * h * notes::noteToFrequency(note) * i / rate + 0.3 * h);

    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] *= w[static_cast<std::size_t>(i)];

    return x;
}

TEST(LowerNotePartials, HannLeakIsWhatTheWindowLeavesOffAPartial)
{
    std::vector<double> w(n);
    hannWindow(w.data(), n);
    const double f = 1000.0;
    std::vector<double> x(n);

    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(2.0 * pi * f * i / rate) * w[static_cast<std::size_t>(i)];

    const double peak = Goertzel::magnitude(x.data(), n, f, rate);

    for (double bins : {0.0, 0.4, 1.0, 1.03, 1.5, 1.8})
    {
        const double read = Goertzel::magnitude(x.data(), n, f + bins * rate / n, rate) / peak;
        EXPECT_NEAR(LowerNotePartials::hannLeak(bins), read, 0.01) << bins << " bins";
        EXPECT_NEAR(LowerNotePartials::hannLeak(-bins), read, 0.01) << -bins << " bins";
    }

    EXPECT_EQ(LowerNotePartials::hannLeak(2.0), 0.0);
    EXPECT_EQ(LowerNotePartials::hannLeak(3.5), 0.0);
}

TEST(LowerNotePartials, CountsWhatStandsAboveTheRingingNotesLeak)
{
    // F3 sounds, D3 rings beside it (the note it replaced); the note asked
    // about is F2, an octave under F3. Its third partial (C4, 261.6 Hz) lies
    // a bin under D3's second (293.7 Hz), whose main lobe reaches it.
    struct Case
    {
        const char* what;
        std::vector<double> block;
        double ringing;
        bool sounds;
    };

    const Case cases[] = {
        {"F3 alone", windowed({{53.0, 1.0}}), -1.0, false},
        {"D3 ringing beside, named", windowed({{53.0, 1.0}, {50.0, 1.0}}), 50.0, false},
        {"D3 ringing beside, not named", windowed({{53.0, 1.0}, {50.0, 1.0}}), -1.0, true},
        {"F2 picked under the two", windowed({{53.0, 1.0}, {50.0, 1.0}, {41.0, 2.0}}), 50.0, true},
        {"F2 picked under F3 alone", windowed({{53.0, 1.0}, {41.0, 1.0}}), -1.0, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ(LowerNotePartials::sound(c.block.data(), n, rate, 41.0, 53.0, c.ringing, 0.03), c.sounds) << c.what;
}

} // namespace
} // namespace quarnorvel

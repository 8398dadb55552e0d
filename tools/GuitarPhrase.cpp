/*
 * Synthesises a fixed phrase by summing decaying sine harmonics and a noise burst for each note.
 * render() starts from a silent buffer and has addPluck() mix each table entry into it, handing
 * one noise seed on from note to note, so a given rate yields the same samples on each call.
 * renderStereo() narrows that result to float and copies it to the second channel.
 */
#include "tools/GuitarPhrase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace runa
{

void GuitarPhrase::addPluck(std::vector<double>& out, double sampleRate, double start, double duration, double note,
                            double bendTo, double bendStart, double amplitude, std::uint32_t& seed)
{
    const auto first = static_cast<std::size_t>(start * sampleRate);
    const auto count = static_cast<std::size_t>(duration * sampleRate);
    double phase = 0.0;

    for (std::size_t i = 0; i < count && first + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        // Ramps linearly over 0.15 s, then holds: 59 to 61 from 0.5 s on is one semitone up at
        // 0.575 s.
        const double bend = t < bendStart ? 0.0 : std::min(1.0, (t - bendStart) / 0.15) * (bendTo - note);
        const double f = 440.0 * std::pow(2.0, (note + bend - 69.0) / 12.0);
        double v = 0.0;

        for (int h = 1; h <= 10; ++h)
            v += std::sin(2.0 * juce::MathConstants<double>::pi * h * phase) * std::exp(-t * (0.8 + 0.5 * h)) / h;

        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits, scaled to -1 up to just below 1; the burst falls to 1/e every 4 ms.
        const double noise = ((seed >> 8) / 8388608.0 - 1.0) * std::exp(-t / 0.004) * 0.3;
        const double release = t > duration - 0.03 ? (duration - t) / 0.03 : 1.0;

        out[first + i] += amplitude * (v + noise) * release;
        // Summing the phase, not computing f * t, keeps the wave continuous while a bend changes
        // f.
        phase += f / sampleRate;
        phase -= std::floor(phase);
    }
}

std::vector<double> GuitarPhrase::render(double sampleRate)
{
    struct Pluck
    {
        double start, duration, note, bendTo, bendStart, amplitude;
    };

    // A bendStart of 9 s lies past each duration here, so those notes stay level.
    const Pluck plucks[] = {{0.2, 0.9, 52, 52, 9, 0.30},  {1.1, 0.9, 55, 55, 9, 0.26},   {2.0, 1.4, 59, 61, 0.5, 0.28},
                            {3.4, 0.35, 62, 62, 9, 0.24}, {3.75, 0.35, 64, 64, 9, 0.24}, {4.1, 1.2, 67, 67, 9, 0.26},
                            {5.3, 2.0, 40, 40, 9, 0.34}};

    std::vector<double> out(static_cast<std::size_t>(lengthSeconds * sampleRate), 0.0);
    std::uint32_t seed = 12345;

    for (const auto& p : plucks)
        addPluck(out, sampleRate, p.start, p.duration, p.note, p.bendTo, p.bendStart, p.amplitude, seed);

    return out;
}

void GuitarPhrase::renderStereo(double sampleRate, juce::AudioBuffer<float>& buffer)
{
    const auto phrase = render(sampleRate);
    const auto length = static_cast<int>(phrase.size());
    buffer.setSize(2, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample(0, i, static_cast<float>(phrase[static_cast<std::size_t>(i)]));

    buffer.copyFrom(1, 0, buffer, 0, 0, length);
}

} // namespace runa

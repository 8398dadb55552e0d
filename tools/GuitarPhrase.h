#pragma once

#include <cstdint>
#include <vector>

namespace juce
{
template <typename Type>
class AudioBuffer;
} // namespace juce

namespace runa
{

/** A short plucked-string melody used as test and demonstration input: a slow
    E minor line of single notes, a bend up a whole tone, a pair of quick notes
    and a held low note, 7.5 seconds long. */
class GuitarPhrase
{
public:
    static constexpr double lengthSeconds = 7.5;

    /** The phrase as mono samples at a sample rate. */
    static std::vector<double> render(double sampleRate);

    /** The phrase in both channels of a stereo buffer (resized to fit). */
    static void renderStereo(double sampleRate, juce::AudioBuffer<float>& buffer);

    /** Adds one plucked note: harmonics with their own decays, a short pick
        noise and an optional bend from bendStart on, starting at a time. */
    static void addPluck(std::vector<double>& out, double sampleRate, double start, double duration, double note,
                         double bendTo, double bendStart, double amplitude, std::uint32_t& seed);

    GuitarPhrase() = delete;
};

} // namespace runa

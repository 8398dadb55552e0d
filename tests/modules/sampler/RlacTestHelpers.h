#pragma once

// RLAC files written in memory, the 16-bit values the writer keeps of a
// float, and the signals of the round trips.

#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tools/InstrumentNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace runa
{
namespace test
{

constexpr int rlacBlockSize = 4096;

/** The 16-bit value the writer stores for x (mode 0). */
inline int16_t quantise16(float x)
{
    return static_cast<int16_t>(juce::roundToInt(juce::jlimit(-32767.0, 32767.0, 32767.0 * static_cast<double>(x))));
}

/** The float a reader gives back for x. */
inline float quantised(float x)
{
    return static_cast<float>(quantise16(x)) * (1.0f / 32767.0f);
}

/** The signal as an RLAC file; options replace the writer's encoder options. */
inline juce::MemoryBlock writeRlac(const juce::AudioBuffer<float>& signal, double rate = 44100.0,
                                   const rlac::BlockEncoder::Options* options = nullptr)
{
    RunaLosslessAudioFormat format;
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(data, false), rate,
                               static_cast<unsigned int>(signal.getNumChannels()), 16, {}, 0));
    EXPECT_NE(writer, nullptr);

    if (options != nullptr)
        dynamic_cast<RunaLosslessAudioFormatWriter&>(*writer).setEncoderOptions(*options);

    EXPECT_TRUE(writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples()));
    writer.reset();
    return data;
}

struct TestSignal
{
    const char* name;
    juce::AudioBuffer<float> audio;
};

/** Stereo signals of a few blocks: the instrument notes (when fluidsynth
    renders them), noise, silence, a full-scale square and a sine. */
inline std::vector<TestSignal> makeTestSignals(int frames = 5 * rlacBlockSize + 777)
{
    std::vector<TestSignal> signals;
    const auto& notes = InstrumentNotes::get();

    if (notes.getNumSamples() > 0)
    {
        juce::AudioBuffer<float> b(2, std::min(notes.getNumSamples(), 4 * frames));
        b.copyFrom(0, 0, notes, 0, 0, b.getNumSamples());
        b.copyFrom(1, 0, notes, notes.getNumChannels() - 1, 0, b.getNumSamples());
        signals.push_back({"instrument notes", std::move(b)});
    }
    else
    {
        ADD_FAILURE() << "fluidsynth did not render the instrument notes";
    }

    juce::Random rng(17);
    juce::AudioBuffer<float> noise(2, frames), silence(2, frames), square(2, frames), sine(2, frames);
    silence.clear();

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < frames; ++i)
        {
            noise.setSample(c, i, rng.nextFloat() * 2.0f - 1.0f);
            square.setSample(c, i, (i / (50 + 13 * c)) % 2 == 0 ? 1.0f : -1.0f);
            sine.setSample(c, i, 0.7f * std::sin(static_cast<float>(i) * (0.01f + 0.02f * static_cast<float>(c))));
        }
    }

    signals.push_back({"noise", std::move(noise)});
    signals.push_back({"silence", std::move(silence)});
    signals.push_back({"full-scale square", std::move(square)});
    signals.push_back({"sine", std::move(sine)});
    return signals;
}

} // namespace test
} // namespace runa

#pragma once

#include "tests/product/violin/ModelBankWriter.h"
#include "tools/GuitarPhrase.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <set>
#include <thread>

namespace runa::plugintest
{

/** The engine ends in a soft clip that bends every sample toward at most 1.25. */
constexpr float outputBound = 1.25f;

/** Loudness below which an output counts as silent, or as equal to its input. */
constexpr double silenceRms = 1.0e-4;

struct AudioCheck
{
    bool finite = true;
    int firstBadSample = -1;
    float peak = 0.0f;
    double rms = 0.0;
};

inline AudioCheck checkAudio(const juce::AudioBuffer<float>& audio, int start = 0, int end = -1)
{
    AudioCheck result;
    end = end < 0 ? audio.getNumSamples() : std::min(end, audio.getNumSamples());
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        const float* data = audio.getReadPointer(c);

        for (int i = start; i < end; ++i)
        {
            if (!std::isfinite(data[i]))
            {
                if (result.finite)
                    result.firstBadSample = i;

                result.finite = false;
                continue;
            }

            result.peak = std::max(result.peak, std::abs(data[i]));
            sum += static_cast<double>(data[i]) * data[i];
        }
    }

    result.rms = end > start ? std::sqrt(sum / (2.0 * (end - start))) : 0.0;
    return result;
}

/** Loudness of the difference of two stereo buffers from a sample on: a
    plug-in that passes its input through untouched gives 0. */
inline double differenceRms(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    const int end = std::min(a.getNumSamples(), b.getNumSamples());
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = start; i < end; ++i)
        {
            const double d = static_cast<double>(a.getSample(c, i)) - b.getSample(c, i);
            sum += d * d;
        }

    return end > start ? std::sqrt(sum / (2.0 * (end - start))) : 0.0;
}

/** The opening of the built-in guitar phrase (its first notes start at 0.2 s). */
inline juce::AudioBuffer<float> phraseOpening(double sampleRate, double seconds)
{
    juce::AudioBuffer<float> phrase;
    GuitarPhrase::renderStereo(sampleRate, phrase);
    phrase.setSize(2, static_cast<int>(seconds * sampleRate), true);
    return phrase;
}

/** A small bank (looped sines every three semitones; the violin's louder
    than the others) in the model folder of this test process's own home
    folder, so the sampled voice plays. */
inline void writeTestBank(const char* stem = "violin")
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto folder = PluginHost::getModelFolderForHome(home);
    const auto file = folder.getChildFile(juce::String(stem) + ".qob");

    if (file.existsAsFile())
        return;

    quarnorvel::ModelBankWriter writer;
    writer.sampleRate = 48000;
    const double level = juce::String(stem) == "violin" ? 0.4 : 0.2;

    for (int note = 40; note <= 88; note += 3)
        writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
            note, 0, 12000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, level));

    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(writer.writeFile(file.getFullPathName().toStdString()));
}

/** The ids of this process's threads. */
inline std::set<int> threadIds()
{
    std::set<int> ids;

    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        ids.insert(task.getFileName().getIntValue());

    return ids;
}

/** Those of the threads whose name is the given one. */
inline std::set<int> threadsNamed(const std::set<int>& threads, const juce::String& name)
{
    std::set<int> named;

    for (const int id : threads)
        if (juce::File("/proc/self/task/" + juce::String(id) + "/comm").loadFileAsString().trim() == name)
            named.insert(id);

    return named;
}

/** Those of the threads that are still there, after waiting up to five
    seconds for them to end. */
inline std::set<int> stillRunning(const std::set<int>& threads)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);

    for (;;)
    {
        std::set<int> left;
        const auto now = threadIds();
        std::set_intersection(threads.begin(), threads.end(), now.begin(), now.end(),
                              std::inserter(left, left.begin()));

        if (left.empty() || std::chrono::steady_clock::now() > deadline)
            return left;

        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/** A fresh plug-in instance per test, loaded from the bundle this build makes. */
class LoadedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto bundle = PluginHost::getBuiltBundle();
        ASSERT_TRUE(bundle.exists()) << "no bundle at \"" << bundle.getFullPathName() << "\"";
        writeTestBank();
        ASSERT_TRUE(host.load(bundle, error)) << error;
    }

    void TearDown() override { host.unload(); }

    /** Prepares and renders, failing the test on a host error. */
    void prepareAndRender(double rate, int maximumBlock, juce::AudioBuffer<float>& audio,
                          const PluginHost::RenderOptions& options)
    {
        ASSERT_TRUE(host.prepare(rate, maximumBlock, error)) << error;
        ASSERT_TRUE(host.render(audio, options, error)) << error;
    }

    PluginHost host;
    juce::String error;
};

} // namespace runa::plugintest

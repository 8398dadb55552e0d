// The sampler's cost per second of audio with 64 voices playing chords from
// whole-loaded, looped samples at a shifted pitch, and the streaming voice's linear
// interpolation against libsamplerate's linear converter on the same data.

#include "frontend/MainController.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/StreamingSamplerVoice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <samplerate.h>

#include <cmath>
#include <vector>

namespace
{

using namespace runa;

// Times a full sampler rendering held notes, and separately compares two ways of resampling a sine
// by linear interpolation. The sampler benchmark writes its tones to a temporary folder, loads
// them through a sample map and starts all voices in one untimed block, so the timed blocks
// contain steady playback only. The two interpolation benchmarks share the source, ratio and
// output length, and report items as output frames, which makes their rates comparable.
constexpr double Rate = 44100.0;
constexpr int BlockSize = 256;
constexpr int Length = 44100 * 4;

// The writer owns the output stream and is destroyed on return, so the file is complete by the
// time the caller has its path. The index multiplies the frequency, from 0.01 radians per sample
// for tone 0 to 0.08 for tone 7, and the right channel is 0.01 radians ahead of the left.
juce::File writeTone(const juce::File& dir, int index)
{
    auto f = dir.getChildFile("tone" + juce::String(index) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w(wav.createWriterFor(new juce::FileOutputStream(f), Rate, 2, 16, {}, 0));
    juce::AudioBuffer<float> b(2, Length);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < Length; ++i)
            b.setSample(c, i, 0.2f * std::sin(0.01f * static_cast<float>((index + 1) * i + c)));

    w->writeFromAudioSampleBuffer(b, 0, Length);
    return f;
}

void BM_Sampler64VoicesPerSecond(benchmark::State& state)
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("runa_sampler_bench");
    dir.createDirectory();

    MainController mc;
    // one spare voice and limit: a start that would take the last free voice steals one
    ModulatorSampler sampler(&mc, "Sampler", 65);
    sampler.addDefaultEnvelope();
    sampler.setAttribute(ModulatorSynth::VoiceLimit, 65.0f, dispatch::DispatchType::dontSendNotification);

    juce::ValueTree map("samplemap");

    for (int k = 0; k < 8; ++k)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", writeTone(dir, k).getFullPathName(), nullptr);
        // Sample k covers eight notes around its root, four below to three above: 56 to 63 for k =
        // 0 and 112 to 119 for k = 7. The ranges join without gap or overlap, so each note starts
        // one sample, and only the root itself plays at its original pitch.
        s.setProperty("Root", 60 + 8 * k, nullptr);
        s.setProperty("LoKey", 60 + 8 * k - 4, nullptr);
        s.setProperty("HiKey", 60 + 8 * k + 3, nullptr);
        s.setProperty("SampleEnd", Length, nullptr);

        // looped, so every iteration plays all 64 voices
        s.setProperty("LoopEnabled", true, nullptr);
        // The loop spans the last three of the four seconds, frames 44100 to 176400.
        s.setProperty("LoopStart", Length / 4, nullptr);
        s.setProperty("LoopEnd", Length, nullptr);
        map.appendChild(s, nullptr);
    }

    sampler.prepareToPlay(Rate, BlockSize);
    sampler.getSampleMap()->load(map);
    // With -1 the samples are loaded whole, so the timed blocks do not depend on streaming from
    // disk.
    sampler.setAttribute(ModulatorSampler::PreloadSize, -1.0f, dispatch::DispatchType::dontSendNotification);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;

    for (int i = 0; i < 64; ++i)
    {
        // Notes 56 to 119 match the mapped ranges exactly, eight notes to a sample, and each has
        // its own event id from 1 to 64.
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(56 + i), 100, 1);
        e.setEventId(static_cast<std::uint16_t>(i + 1));
        events.addEvent(e);
    }

    // This untimed block starts the voices. The events must be cleared afterwards, or every later
    // block would start the 64 notes again; no note-offs follow, so the notes stay held.
    sampler.renderBlock(out, events);
    events.clear();

    // The integer division gives 44100 / 256 = 172 blocks, or 44032 frames, slightly less than a
    // full second.
    const int blocksPerSecond = static_cast<int>(Rate) / BlockSize;

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            out.clear();
            sampler.renderBlock(out, events);
            benchmark::DoNotOptimize(out.getReadPointer(0));
        }

    // Read after the last block, so a value below 64 means that the timing covered fewer voices
    // than intended.
    state.counters["voices"] = sampler.getNumActiveVoices();
    dir.deleteRecursively();
}
BENCHMARK(BM_Sampler64VoicesPerSecond)->Unit(benchmark::kMillisecond);

//==============================================================================
std::vector<float> makeSource(int n)
{
    std::vector<float> v(static_cast<size_t>(n));

    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = std::sin(0.013f * static_cast<float>(i));

    return v;
}

constexpr double Ratio = 1.2599; // four semitones up
constexpr int OutLength = 65536;

void BM_VoiceLinearInterpolation(benchmark::State& state)
{
    // The 16 extra samples leave room for the right-hand neighbour. The size is 82568 + 16 =
    // 82584, while the last output, at position 65535 * 1.2599 = 82567.5, reads indices 82567 and
    // 82568.
    const auto src = makeSource(static_cast<int>(OutLength * Ratio) + 16);
    std::vector<float> l(OutLength), r(OutLength);

    for (auto _ : state)
    {
        double pos = 0.0;

        // the voice's inner loop: position, fraction and two neighbours per output
        for (int i = 0; i < OutLength; ++i)
        {
            // Truncation gives the left neighbour and the remainder its distance: the third output
            // is at 2.5198, so p is 2 and a is about 0.52. Positions are never negative here, so
            // truncating equals rounding down.
            const int p = static_cast<int>(pos);
            const float a = static_cast<float>(pos - p);
            const float v =
                src[static_cast<size_t>(p)] + a * (src[static_cast<size_t>(p) + 1] - src[static_cast<size_t>(p)]);
            l[static_cast<size_t>(i)] = v;
            r[static_cast<size_t>(i)] = v;
            pos += Ratio;
        }

        benchmark::DoNotOptimize(l.data());
    }

    state.SetItemsProcessed(state.iterations() * OutLength);
}
BENCHMARK(BM_VoiceLinearInterpolation);

void BM_LibsamplerateLinear(benchmark::State& state)
{
    const auto src = makeSource(static_cast<int>(OutLength * Ratio) + 16);
    std::vector<float> out(OutLength);

    for (auto _ : state)
    {
        SRC_DATA d{};
        d.data_in = src.data();
        d.input_frames = static_cast<long>(src.size());
        d.data_out = out.data();
        d.output_frames = OutLength;
        // libsamplerate defines its ratio as output rate over input rate, the inverse of the step
        // used above: 1 / 1.2599 is about 0.794. The 82584 input frames could give about 65548
        // outputs, so output_frames sets the limit.
        d.src_ratio = 1.0 / Ratio;
        // One channel is converted, while the voice loop also stores its value to a second one.
        // src_simple sets up and frees a converter on each call, and that is part of the time.
        src_simple(&d, SRC_LINEAR, 1);
        benchmark::DoNotOptimize(out.data());
    }

    state.SetItemsProcessed(state.iterations() * OutLength);
}
BENCHMARK(BM_LibsamplerateLinear);

} // namespace

// The core nodes against their JUCE peers, side by side: a 256-voice saw
// oscillator node against one juce::dsp::Oscillator per voice (a naive saw),
// "fix_delay" against juce::dsp::DelayLine without interpolation, and the
// granulator's cost per second of stereo with its grains running.

#include "bench/BenchMain.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/core/FixDelay.h"
#include "weavenet/core/Granulator.h"
#include "weavenet/core/Oscillator.h"
#include "weavenet/core/PolyHandler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace
{

constexpr double Rate = 48000.0;
constexpr int Voices = 256;
constexpr int Block = 64;

// Shared settings at Rate and Block. The handler is null for the nodes that are not polyphonic.
weavenet::PrepareSpecs specs(runa::PolyHandler* h, int channels)
{
    weavenet::PrepareSpecs ps;
    ps.sampleRate = Rate;
    ps.blockSize = Block;
    ps.numChannels = channels;
    ps.polyHandler = h;
    return ps;
}

// All voices live in one node, and the handler's current voice decides which of them a call
// reaches. Frequencies run from 100 Hz in steps of 7 Hz up to 1885 Hz, the same as in the JUCE
// version.
void sawOscillatorNode(benchmark::State& state)
{
    auto node = std::make_unique<weavenet::core::oscillator<Voices>>();
    runa::PolyHandler handler(true);
    node->prepare(specs(&handler, 1));
    node->setMode(1.0);

    for (int v = 0; v < Voices; ++v)
    {
        // Without a voice set, the frequency would not go to this voice alone.
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
        node->setFrequency(100.0 + v * 7.0);
    }

    juce::AudioBuffer<float> b(1, Block);
    weavenet::ProcessData d;
    // Set up once, as the buffer is never resized and its pointers stay valid through the loop.
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = Block;

    for (auto _ : state)
    {
        b.clear();

        for (int v = 0; v < Voices; ++v)
        {
            // Needed around process as well, so that each pass renders its own voice.
            runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
            node->process(d);
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    // Counts samples over all voices: 64 * 256 = 16384 items per iteration.
    state.SetItemsProcessed(state.iterations() * Block * Voices);
}

void juceOscillators(benchmark::State& state)
{
    std::vector<std::unique_ptr<juce::dsp::Oscillator<float>>> oscillators;
    const juce::dsp::ProcessSpec spec{Rate, static_cast<juce::uint32>(Block), 1};

    for (int v = 0; v < Voices; ++v)
    {
        // JUCE passes a phase from -pi to pi, so dividing by pi gives a ramp from -1 to 1. No
        // table size is given, so the function is evaluated for every sample.
        oscillators.push_back(
            std::make_unique<juce::dsp::Oscillator<float>>([](float x) { return x / juce::MathConstants<float>::pi; }));
        oscillators.back()->prepare(spec);
        // true sets the frequency at once instead of gliding to it.
        oscillators.back()->setFrequency(100.0f + v * 7.0f, true);
    }

    juce::AudioBuffer<float> b(1, Block);
    juce::dsp::AudioBlock<float> block(b);

    for (auto _ : state)
    {
        // Each oscillator adds to what the block already holds, so without clearing the sum would
        // grow from one iteration to the next.
        b.clear();

        for (auto& o : oscillators)
            o->process(juce::dsp::ProcessContextReplacing<float>(block));

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * Block * Voices);
}

// White noise between -1 and 1. The generator is seeded anew on each call, so equal arguments give
// equal buffers and both delays start from the same input.
juce::AudioBuffer<float> noise(int channels, int n)
{
    juce::AudioBuffer<float> b(channels, n);
    juce::Random r(1);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

void fixDelayNode(benchmark::State& state)
{
    auto node = std::make_unique<weavenet::core::fix_delay>();
    node->prepare(specs(nullptr, 2));
    // Comes before the delay time, so that the change of delay has no fade to run.
    node->setFadeTime(0.0);
    node->setDelayTime(10.0);
    auto b = noise(2, 512);
    weavenet::ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 512;

    for (auto _ : state)
    {
        // The buffer is not refilled, so one iteration's output is the next one's input. The JUCE
        // version does the same.
        node->process(d);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    // Counts both channels: 1024 items per iteration.
    state.SetItemsProcessed(state.iterations() * 512 * 2);
}

void juceDelayLine(benchmark::State& state)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line(65536);
    line.prepare({Rate, 512, 2});
    // This delay is given in samples: 48000 * 0.01 = 480, or 10 ms, well under the line's maximum
    // of 65536.
    line.setDelay(static_cast<float>(Rate * 0.01));
    auto b = noise(2, 512);
    juce::dsp::AudioBlock<float> block(b);

    for (auto _ : state)
    {
        line.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * 512 * 2);
}

void granulatorSecond(benchmark::State& state)
{
    // Two seconds of stereo noise, 96000 samples at 48 kHz, for the grains to read. Declared
    // before the node, so it is still there when the node is destroyed.
    runa::MultiChannelAudioBuffer::Ptr file = new runa::MultiChannelAudioBuffer();
    file->loadBuffer(noise(2, 96000), Rate);

    auto node = std::make_unique<weavenet::core::granulator>();
    node->prepare(specs(nullptr, 2));
    node->setExternalData(kolt::ExternalData(file.get(), 0), 0);
    node->setGrainSize(80.0);
    node->setDensity(0.9);
    node->setSpread(0.5);

    // Three notes are started and never released, so they stay held through all the iterations.
    for (const int note : {60, 64, 67})
    {
        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(note), 100, 1);
        node->handleRunaEvent(e);
    }

    auto b = noise(2, 512);
    weavenet::ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 512;
    // 48000 / 512 is 93.75, cut to 93 blocks. An iteration thus renders 47616 samples, about 0.99
    // seconds.
    constexpr int blocksPerSecond = static_cast<int>(Rate) / 512;

    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerSecond; ++i)
            node->process(d);

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    // Read once after the loop: the number of grains running at the end, not a mean.
    state.counters["grains"] = node->getNumActiveGrains();
}

} // namespace

BENCHMARK(sawOscillatorNode);
BENCHMARK(juceOscillators);
BENCHMARK(fixDelayNode);
BENCHMARK(juceDelayLine);
BENCHMARK(granulatorSecond)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}

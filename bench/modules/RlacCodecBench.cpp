// Encoding and decoding ten seconds of stereo audio at 44.1 kHz through the
// RLAC writer and reader, for a smooth and a noisy signal.

#include "bench/BenchMain.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int benchFrames = 441000;

juce::AudioSampleBuffer makeSignal(bool noisy)
{
    juce::AudioSampleBuffer b(2, benchFrames);
    juce::Random rng(1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < benchFrames; ++i)
            b.setSample(c, i,
                        noisy ? rng.nextFloat() * 1.6f - 0.8f
                              : 0.7f * std::sin(static_cast<float>(i) * (0.01f + 0.003f * static_cast<float>(c))));

    return b;
}

juce::MemoryBlock encode(runa::RunaLosslessAudioFormat& format, const juce::AudioSampleBuffer& signal)
{
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(data, false), 44100.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples());
    writer.reset();
    return data;
}

void encodeBench(benchmark::State& state)
{
    const auto signal = makeSignal(state.range(0) != 0);
    runa::RunaLosslessAudioFormat format;
    size_t bytes = 0;

    for (auto _ : state)
    {
        auto data = encode(format, signal);
        bytes = data.getSize();
        benchmark::DoNotOptimize(data.getData());
    }

    state.counters["ratio"] = static_cast<double>(bytes) / (4.0 * benchFrames);
    state.SetItemsProcessed(state.iterations() * benchFrames);
}

void decodeBench(benchmark::State& state)
{
    runa::RunaLosslessAudioFormat format;
    const auto data = encode(format, makeSignal(state.range(0) != 0));
    juce::AudioSampleBuffer out(2, benchFrames);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::MemoryInputStream(data, false), true));
        reader->read(&out, 0, benchFrames, 0, true, true);
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * benchFrames);
}

BENCHMARK(encodeBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}

// Reducing ten minutes of stereo audio to a 1000-pixel waveform: the framework's
// thumbnail (one synchronous pass) against JUCE's AudioThumbnail fed the same
// samples block by block.

#include "bench/BenchMain.h"
#include "modules/dsp/VariantBuffer.h"
#include "ui/data/RunaAudioThumbnail.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace
{

// 26,460,000 samples per channel, well within the range of int.
constexpr int numSamples = 10 * 60 * 44100;

// Owns the samples both thumbnails read: left and right hold them, while channels and buffer only
// point to them.
struct Audio
{
    Audio()
    {
        juce::Random r(7);

        // One random generator serves both channels in turn, so they share the sine but differ in
        // their noise. The peak stays within 0.65.
        for (auto* b : {left.get(), right.get()})
        {
            float* d = b->getWritePointer();

            for (int i = 0; i < numSamples; ++i)
                d[i] = 0.6f * std::sin((float)i * 0.013f) + 0.1f * (r.nextFloat() - 0.5f);
        }

        // Refers to the samples without copying, so left and right must live as long as buffer.
        buffer.setDataToReferTo(channels, 2, numSamples);
    }

    juce::VariantBuffer::Ptr left = new juce::VariantBuffer(numSamples);
    juce::VariantBuffer::Ptr right = new juce::VariantBuffer(numSamples);
    // Initialised from left and right, so it must stay declared after them.
    float* channels[2] = {left->getWritePointer(), right->getWritePointer()};
    juce::AudioSampleBuffer buffer;
};

// Filled on first use, before the timed loop, and shared by both benchmarks.
Audio& audio()
{
    static Audio a;
    return a;
}

void RunaThumbnailPass(benchmark::State& state)
{
    auto& a = audio();
    runa::RunaAudioThumbnail th;
    th.setRebuildOnResize(false);
    th.setSize(1000, 200);

    for (auto _ : state)
    {
        th.setBuffer(juce::var(a.left.get()), juce::var(a.right.get()), true);
        benchmark::DoNotOptimize(th.getWaveform(true).getBounds());
        // Empties the thumbnail so that the next iteration doesn't start with this one's waveform.
        th.clear();
    }
}

void JuceThumbnailPass(benchmark::State& state)
{
    auto& a = audio();
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache(1);

    for (auto _ : state)
    {
        // One thumbnail point covers 512 samples, about 51,680 points per channel.
        juce::AudioThumbnail th(512, formats, cache);
        th.reset(2, 44100.0, numSamples);

        // Makes 404 blocks; the last one starts at 26,411,008 and is cut to the remaining 48,992
        // samples.
        for (int start = 0; start < numSamples; start += 65536)
            th.addBlock(start, a.buffer, start, std::min(65536, numSamples - start));

        benchmark::DoNotOptimize(th.getApproximatePeak());
    }
}

} // namespace

BENCHMARK(RunaThumbnailPass)->Unit(benchmark::kMillisecond);
BENCHMARK(JuceThumbnailPass)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}

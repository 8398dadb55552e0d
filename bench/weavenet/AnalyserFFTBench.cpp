// The spectrum analyser's transform of one 8192-sample read buffer (one
// frame, no overlap) and the path of its spectrum on a 512 x 256 display.

#include "bench/BenchMain.h"
#include "weavenet/templates/AnalyserHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{

using weavenet::analyse::Helpers::FFT;

constexpr int Length = 8192;

// Members are initialised before the constructor body runs, so the body can already use the buffer
// and the noise generator. The fixed seed gives the same signal in every run.
struct Fixture
{
    Fixture()
    {
        rb->setPropertyObject(fft.get());
        rb->setSamplerate(48000.0);

        // 0.05 radians per sample at 48 kHz is a sine of about 382 Hz, with noise between 0 and
        // 0.01 on top.
        for (int i = 0; i < Length; ++i)
            source.setSample(0, i, 0.5f * std::sin(static_cast<float>(i) * 0.05f) + noise.nextFloat() * 0.01f);
    }

    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    juce::ReferenceCountedObjectPtr<FFT> fft = new FFT();
    juce::AudioSampleBuffer source{1, Length};
    juce::Random noise{5};
};

void AnalyserTransform(benchmark::State& state)
{
    Fixture f;
    auto& readBuffer = f.rb->getReadBuffer();

    for (auto _ : state)
    {
        // Refilled each time so that every transform starts from the same samples, whatever the
        // last one left in the buffer. The copy is part of the measured time.
        readBuffer.copyFrom(0, 0, f.source, 0, 0, Length);
        f.fft->transformReadBuffer(readBuffer);
        benchmark::DoNotOptimize(readBuffer.getReadPointer(0));
    }
}

void AnalyserPath(benchmark::State& state)
{
    Fixture f;
    auto& readBuffer = f.rb->getReadBuffer();
    readBuffer.copyFrom(0, 0, f.source, 0, 0, Length);
    // One transform before the loop gives createPath a spectrum to draw, so only the path is
    // timed.
    f.fft->transformReadBuffer(readBuffer);

    for (auto _ : state)
    {
        auto p = f.fft->createPath({}, {}, {0.0f, 0.0f, 512.0f, 256.0f}, 0.0);
        benchmark::DoNotOptimize(p);
    }
}

} // namespace

BENCHMARK(AnalyserTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyserPath)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}

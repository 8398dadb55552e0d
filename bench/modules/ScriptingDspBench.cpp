// About one second of stereo audio at 48 kHz in 512-sample blocks through the
// script DSP modules "biquad" (a 1 kHz low-pass) and "delay" (441 samples),
// against two of JUCE's IIRFilter with the same coefficients and a plain
// ring buffer doing the same delay.

#include "bench/BenchMain.h"
#include "modules/dsp/Biquad.h"
#include "modules/dsp/Delay.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{

// Times two script DSP modules and a plain counterpart for each, all driven by the same helper
// over the same noise. Each benchmark prepares its processor once and passes the helper a function
// that works in place on two channels. The processors keep their state from block to block and
// from pass to pass, so only the audio buffer is renewed.
constexpr double Rate = 48000.0;
constexpr int BlockSize = 512;
constexpr int DelaySamples = 441;

juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> b(2, BlockSize);
    // The fixed seed gives every benchmark and every run the same noise, scaled from 0..1 to
    // -1..1.
    juce::Random r(7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

/** Runs one second of audio through f(channels, numSamples) per iteration. */
template <class F>
void runSecond(benchmark::State& state, F&& f)
{
    const auto source = noise();
    juce::AudioBuffer<float> work(2, BlockSize);
    // The integer division gives 48000 / 512 = 93 blocks, which is 47616 frames or 0.992 seconds.
    const int blocks = static_cast<int>(Rate) / BlockSize;

    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            // Processing overwrites the buffer, so each block starts from a new copy of the noise;
            // otherwise a filter would keep filtering its own output. The copy is timed, equally
            // for all four benchmarks.
            work.makeCopyOf(source, true);
            float* channels[2] = {work.getWritePointer(0), work.getWritePointer(1)};
            f(channels, BlockSize);
        }

        benchmark::DoNotOptimize(work.getReadPointer(1)[BlockSize - 1]);
    }

    // The rate counter multiplies the seconds of audio per pass by the passes and divides by the
    // elapsed time, so 100 means a hundred times faster than real time.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(blocks * BlockSize) / Rate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScriptBiquad(benchmark::State& state)
{
    runa::ScriptingDsp::Biquad f;
    f.prepareToPlay(Rate, BlockSize);
    f.setParameter(runa::ScriptingDsp::Biquad::Frequency, 1000.0f); // retunes for the prepared rate
    runSecond(state, [&](float** ch, int n) { f.processBlock(ch, 2, n); });
}

void BM_JuceIIRFilter(benchmark::State& state)
{
    // An IIRFilter holds the state of a single channel, so stereo needs two that share the
    // coefficients.
    juce::IIRFilter l, r;
    const auto c = juce::IIRCoefficients::makeLowPass(Rate, 1000.0, 1.0 / juce::MathConstants<double>::sqrt2);
    l.setCoefficients(c);
    r.setCoefficients(c);
    runSecond(state,
              [&](float** ch, int n)
              {
                  l.processSamples(ch[0], n);
                  r.processSamples(ch[1], n);
              });
}

void BM_ScriptDelay(benchmark::State& state)
{
    runa::ScriptingDsp::Delay d;
    d.prepareToPlay(Rate, BlockSize);
    d.setParameter(0, static_cast<float>(DelaySamples));
    runSecond(state, [&](float** ch, int n) { d.processBlock(ch, 2, n); });
}

void BM_PlainRingBuffer(benchmark::State& state)
{
    std::vector<float> ring[2];
    ring[0].assign(1 << 16, 0.0f);
    ring[1].assign(1 << 16, 0.0f);
    int writeIndex = 0;
    // The ring length is a power of two, so a mask replaces the modulo and also wraps negative
    // indices: with w = 0, (0 - 441) & 65535 is 65095. This holds only for delays shorter than
    // 65536.
    constexpr int mask = (1 << 16) - 1;

    runSecond(state,
              [&](float** ch, int n)
              {
                  for (int c = 0; c < 2; ++c)
                  {
                      auto& buf = ring[c];
                      // Both channels start from the same index, so writeIndex moves on only after
                      // the second one is done. It lives outside the function, which keeps the
                      // delay continuous across blocks.
                      int w = writeIndex;

                      for (int i = 0; i < n; ++i)
                      {
                          buf[static_cast<size_t>(w)] = ch[c][i];
                          ch[c][i] = buf[static_cast<size_t>((w - DelaySamples) & mask)];
                          w = (w + 1) & mask;
                      }
                  }

                  writeIndex = (writeIndex + n) & mask;
              });
}

BENCHMARK(BM_ScriptBiquad);
BENCHMARK(BM_JuceIIRFilter);
BENCHMARK(BM_ScriptDelay);
BENCHMARK(BM_PlainRingBuffer);

} // namespace

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}

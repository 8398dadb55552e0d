// The "signalsmith" stretch engine against librubberband (real-time mode):
// the cost of one second of stereo output at 44.1 kHz in blocks of 256, and
// the frequency error of a stretched 1 kHz sine in cents (counter "cents").

#include "bench/BenchMain.h"
#include "modules/sampler/SignalSmithStretcher.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Runs two stretch engines over the same sine at a given time ratio and measures both their speed
// and how far the output pitch has moved. Each pass resets its engine, collects at least one
// second of left-channel output in blocks of 256, and derives the pitch error from zero crossings.
// One engine is told how much input to turn into each block, while the other asks for input and
// delivers output when it has some, so each has its own feeding loop. The error calculation is
// inside the timed loop for both.
constexpr double benchRate = 44100.0;
constexpr int benchBlock = 256;
constexpr double sineFrequency = 1000.0;

/** Two seconds of a stereo 1 kHz sine at half level. */
const std::vector<float>& sine()
{
    // Built once on first use and then shared. It holds 88200 samples of a single channel, which
    // the callers pass as both left and right.
    static const std::vector<float> s = []
    {
        std::vector<float> v(static_cast<size_t>(2 * benchRate));

        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * sineFrequency * static_cast<double>(i) / benchRate));

        return v;
    }();

    return s;
}

/** The frequency of the middle half of the signal from its upward zero crossings. */
double measureFrequency(const std::vector<float>& x)
{
    // Leaving out the first and last quarter keeps the start-up of the engine and the end of the
    // output from affecting the result.
    const size_t from = x.size() / 4, to = 3 * x.size() / 4;
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Interpolates where the line between the two samples meets zero: with -0.1 and 0.3
            // the crossing is at i - 1 + 0.25. Without this the times would be rounded to whole
            // samples, too coarse for a reading in cents.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);

            // The first crossing only opens the first period, so crossings counts whole periods
            // between first and last.
            if (first < 0.0)
                first = t;
            else
                ++crossings;

            last = t;
        }
    }

    // Fewer than two crossings give no period to measure, and 0 reports that.
    return crossings > 0 ? benchRate * crossings / (last - first) : 0.0;
}

// Positive values are too high and negative ones too low; 1001 Hz gives about 1.7 cents. If no
// frequency was found, the result is 1200, a full octave, so that silence cannot pass for a
// perfect score.
double centsOff(const std::vector<float>& output)
{
    const double f = measureFrequency(output);
    return f > 0.0 ? 1200.0 * std::log2(f / sineFrequency) : 1200.0;
}

/** Feeds the sine through a block function (input count -> 256 outputs) for
    one second of output, looping the input; returns the left output. */
template <typename ProcessBlock>
std::vector<float> runSecond(double ratio, ProcessBlock&& processBlock)
{
    const auto& in = sine();
    std::vector<float> output;
    output.reserve(static_cast<size_t>(benchRate) + benchBlock);
    double consumed = 0.0;

    while (output.size() < static_cast<size_t>(benchRate))
    {
        // Wrapping 4096 samples before the end leaves room for a block read from any start. At
        // ratio 0.5 the wrap comes after 84104 input samples, around output sample 42052 and so
        // beyond the middle half that is measured.
        const auto from = static_cast<size_t>(std::lround(consumed)) % (in.size() - 4096);
        consumed += benchBlock / ratio;
        // Taking the difference of rounded totals keeps the rounding error from adding up. At
        // ratio 1.5 a block needs 170.67 samples, and the counts run 171, 170, 171, which is
        // exactly 512 for three blocks.
        const auto count = static_cast<int>(std::lround(consumed) - std::lround(consumed - benchBlock / ratio));
        processBlock(in.data() + from, count, output);
    }

    return output;
}

void SignalSmithEngine(benchmark::State& state)
{
    // The argument is the ratio in percent, output length over input length: 50 halves the
    // duration and 200 doubles it.
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    signal_smith_stretcher engine;
    engine.configure(2, benchRate);
    std::vector<float> left(benchBlock), right(benchBlock);
    double cents = 0.0;

    for (auto _ : state)
    {
        engine.reset();
        const auto output = runSecond(ratio,
                                      [&](const float* in, int count, std::vector<float>& out)
                                      {
                                          float* input[2] = {const_cast<float*>(in), const_cast<float*>(in)};
                                          float* outputs[2] = {left.data(), right.data()};
                                          engine.process(input, count, outputs, benchBlock);
                                          // Both channels get the same input, so the left output
                                          // is enough for the measurement.
                                          out.insert(out.end(), left.begin(), left.end());
                                      });
        cents = centsOff(output);
        benchmark::DoNotOptimize(output.data());
    }

    state.counters["cents"] = cents;
}

void RubberBandEngine(benchmark::State& state)
{
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    using RB = RubberBand::RubberBandStretcher;
    RB stretcher(static_cast<size_t>(benchRate), 2, RB::OptionProcessRealTime | RB::OptionEngineFiner, ratio, 1.0);
    const auto& in = sine();
    std::vector<float> left(8192), right(8192), pending;
    double cents = 0.0;

    for (auto _ : state)
    {
        stretcher.reset();
        pending.clear();
        std::vector<float> output;
        output.reserve(static_cast<size_t>(benchRate) + benchBlock);
        size_t position = 0;

        // blocks of 256 as the engine under test gives them: input is fed
        // as the stretcher asks until a block is ready
        while (output.size() < static_cast<size_t>(benchRate))
        {
            while (pending.size() < static_cast<size_t>(benchBlock))
            {
                // At least one sample is fed even if none is asked for, so the loop always moves
                // on; the upper limit is 1024.
                const auto wanted = std::max<size_t>(1, std::min<size_t>(stretcher.getSamplesRequired(), 1024));
                // Starts the sine again from the beginning when the next piece would run past its
                // end.
                position = position + wanted > in.size() ? 0 : position;
                const float* input[2] = {in.data() + position, in.data() + position};
                stretcher.process(input, wanted, false);
                position += wanted;

                // Takes out everything that is ready, at most 8192 frames at a time because that
                // is the size of left and right. What exceeds a block of 256 stays in pending for
                // the next one.
                for (int available = stretcher.available(); available > 0; available = stretcher.available())
                {
                    float* outputs[2] = {left.data(), right.data()};
                    const auto n = stretcher.retrieve(outputs, static_cast<size_t>(std::min(available, 8192)));
                    pending.insert(pending.end(), left.begin(), left.begin() + static_cast<long>(n));
                }
            }

            output.insert(output.end(), pending.begin(), pending.begin() + benchBlock);
            pending.erase(pending.begin(), pending.begin() + benchBlock);
        }

        cents = centsOff(output);
        benchmark::DoNotOptimize(output.data());
    }

    state.counters["cents"] = cents;
}

} // namespace

BENCHMARK(SignalSmithEngine)->Arg(50)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(RubberBandEngine)->Arg(50)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}

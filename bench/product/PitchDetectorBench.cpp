// The engine's pitch detector (fast and reference kernels) and the framework's
// wavelet pitch tracker against aubio's YIN on the same synthetic plucked tones. Each run reports its cost (time
// per pass over the whole set) and, as counters, the number of analysis frames and the fraction of them
// whose pitch is more than 50 cents off (a missing pitch counts as off).

#include "modules/dsp/PitchTracker.h"
#include "product/violin/PitchDetector.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr int hop = 96; // 2 ms, the detector's estimate rate at 48 kHz

struct Tone
{
    double frequency;
    std::vector<float> samples;
};

/** A plucked string: twenty harmonics shaped by the pluck position, higher
    ones dying faster, after a short noise burst, over a little hiss. A
    fundamental gain below 1 stands for a pickup near the bridge. */
Tone pluck(double note, double position, double fundamentalGain, std::mt19937& rng)
{
    Tone tone;
    tone.frequency = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    const int length = static_cast<int>(1.5 * sampleRate);
    tone.samples.assign(static_cast<std::size_t>(length), 0.0f);

    std::uniform_real_distribution<double> phaseDistribution(0.0, 2.0 * pi);
    std::normal_distribution<double> noise(0.0, 1.0);

    for (int h = 1; h <= 20; ++h)
    {
        const double f = h * tone.frequency;

        if (f > 0.45 * sampleRate)
            break;

        const double amplitude =
            std::abs(std::sin(pi * h * position)) / (h * h) * 0.6 * (h == 1 ? fundamentalGain : 1.0);
        const double decay = 0.6 / (1.0 + 0.15 * h);
        const double phase = phaseDistribution(rng);

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            tone.samples[static_cast<std::size_t>(i)] +=
                static_cast<float>(amplitude * std::exp(-t / decay) * std::sin(2.0 * pi * f * t + phase));
        }
    }

    for (int i = 0; i < length; ++i)
        tone.samples[static_cast<std::size_t>(i)] +=
            static_cast<float>((i < 0.005 * sampleRate ? 0.05 : 0.0005) * noise(rng));

    return tone;
}

const std::vector<Tone>& tones()
{
    static const std::vector<Tone> set = []
    {
        std::mt19937 rng(7);
        std::vector<Tone> t;

        // E2 to C6, some of them between the semitones; plucked in the middle
        // and near the bridge, the latter also with a weak fundamental.
        for (double note :
             {40.0, 42.37, 45.0, 47.0, 50.0, 52.81, 55.0, 59.0, 61.5, 64.0, 69.0, 71.23, 76.0, 81.0, 84.0})
        {
            t.push_back(pluck(note, 0.18, 1.0, rng));
            t.push_back(pluck(note, 0.08, 0.25, rng));
            t.push_back(pluck(note, 0.5, 0.1, rng));
        }

        return t;
    }();

    return set;
}

/** Frames from 50 ms after the pick on count. */
constexpr int firstCountedSample = static_cast<int>(0.05 * sampleRate);

bool isOff(double estimate, double truth)
{
    return !(estimate > 0.0) || std::abs(1200.0 * std::log2(estimate / truth)) > 50.0;
}

void reportErrors(benchmark::State& state, long frames, long errors)
{
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["error_fraction"] = frames > 0 ? static_cast<double>(errors) / frames : 0.0;
}

/** The engine's detector; argument 1 selects its reference kernels. */
void BM_QuarnPitchDetector(benchmark::State& state)
{
    quarnorvel::PitchDetector detector;
    detector.setReferenceKernels(state.range(0) != 0);
    tones(); // made outside the timed loop
    long frames = 0;
    long errors = 0;

    for (auto _ : state)
    {
        frames = 0;
        errors = 0;

        for (const auto& tone : tones())
        {
            detector.prepare(sampleRate);
            const int n = static_cast<int>(tone.samples.size());

            for (int i = 0; i < n; ++i)
            {
                detector.process(tone.samples[static_cast<std::size_t>(i)]);

                if (detector.hasNewEstimate() && i >= firstCountedSample)
                {
                    ++frames;
                    errors += isOff(detector.getFrequency(), tone.frequency) ? 1 : 0;
                }
            }

            benchmark::DoNotOptimize(detector.getFrequency());
        }
    }

    reportErrors(state, frames, errors);
}

/** aubio's YIN ("yin" or the FFT form "yinfast") with a 2048-sample window,
    the same 0.15 threshold and the same estimate rate; "yinfft" (the
    spectrally weighted form the tracking scorer runs) with its own. */
void aubioYin(benchmark::State& state, const char* method)
{
    constexpr int window = 2048;
    fvec_t* in = new_fvec(hop);
    fvec_t* out = new_fvec(1);
    tones();
    long frames = 0;
    long errors = 0;

    for (auto _ : state)
    {
        frames = 0;
        errors = 0;

        for (const auto& tone : tones())
        {
            aubio_pitch_t* pitch = new_aubio_pitch(method, window, hop, static_cast<uint_t>(sampleRate));
            aubio_pitch_set_unit(pitch, "Hz");
            if (std::string(method) != "yinfft")
                aubio_pitch_set_tolerance(pitch, 0.15f);
            const int n = static_cast<int>(tone.samples.size());

            for (int start = 0; start + hop <= n; start += hop)
            {
                for (int j = 0; j < hop; ++j)
                    in->data[j] = tone.samples[static_cast<std::size_t>(start + j)];

                aubio_pitch_do(pitch, in, out);

                if (start + hop - 1 >= firstCountedSample)
                {
                    ++frames;
                    errors += isOff(out->data[0], tone.frequency) ? 1 : 0;
                }
            }

            benchmark::DoNotOptimize(out->data[0]);
            del_aubio_pitch(pitch);
        }
    }

    del_fvec(in);
    del_fvec(out);
    reportErrors(state, frames, errors);
}

void BM_AubioYin(benchmark::State& state)
{
    aubioYin(state, "yin");
}

void BM_AubioYinFast(benchmark::State& state)
{
    aubioYin(state, "yinfast");
}

void BM_AubioYinFft(benchmark::State& state)
{
    aubioYin(state, "yinfft");
}

/** The wavelet tracker, one per tone, on the last 2048 samples at every hop
    (three periods of E2 at 48 kHz); its result is for 44.1 kHz. */
void BM_WaveletPitchTracker(benchmark::State& state)
{
    constexpr int window = 2048;
    tones();
    long frames = 0;
    long errors = 0;

    for (auto _ : state)
    {
        frames = 0;
        errors = 0;

        for (const auto& tone : tones())
        {
            runa::PitchTracker tracker;
            const int n = static_cast<int>(tone.samples.size());
            double estimate = 0.0;

            for (int end = hop; end <= n; end += hop)
            {
                if (end < window)
                    continue;

                estimate = tracker.computePitch(tone.samples.data(), end - window, window) * sampleRate /
                           runa::PitchTracker::ReferenceRate;

                if (end - 1 >= firstCountedSample)
                {
                    ++frames;
                    errors += isOff(estimate, tone.frequency) ? 1 : 0;
                }
            }

            benchmark::DoNotOptimize(estimate);
        }
    }

    reportErrors(state, frames, errors);
}

} // namespace

BENCHMARK(BM_QuarnPitchDetector)->ArgName("reference")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AubioYin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AubioYinFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AubioYinFft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveletPitchTracker)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The whole bowed-string engine per second of stereo audio: a model bank
// loaded, both voices on, the room on, a plucked guitar line as input.
// Arguments: block size, sample rate, and 1 for the reference kernels. The
// table at the end gives each run's multiple of real time (on the CPU time of
// the one thread, best of the repetitions) and the fast kernels' speed-up
// over the reference ones measured in the same run.

#include "product/engine/Engine.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

using quarnorvel::Engine;
using quarnorvel::ModelBankWriter;

constexpr double bankRate = 48000.0;

/** Three layers of looped sines every three semitones over the default range. */
ModelBankWriter benchBank()
{
    ModelBankWriter w;
    w.sampleRate = static_cast<std::int32_t>(bankRate);

    for (int note = 55; note <= 100; note += 3)
        for (int layer = 0; layer < 3; ++layer)
            w.recordings.push_back(ModelBankWriter::sine(note, layer, 24000, 440.0 * std::pow(2.0, (note - 69) / 12.0),
                                                         bankRate, 0.2 + 0.1 * layer));

    return w;
}

/** One second of four plucked notes (eight harmonics, decaying). */
std::vector<float> guitarSecond(double benchRate)
{
    std::vector<float> out(static_cast<std::size_t>(benchRate), 0.0f);
    const double notes[4] = {57, 60, 64, 67};

    for (int k = 0; k < 4; ++k)
    {
        const double f = 440.0 * std::pow(2.0, (notes[k] - 69) / 12.0);
        const auto start = static_cast<std::size_t>(k * benchRate / 4);

        for (std::size_t i = 0; i < static_cast<std::size_t>(benchRate / 4); ++i)
        {
            const double t = static_cast<double>(i) / benchRate;
            double v = 0.0;

            for (int h = 1; h <= 8; ++h)
                v += std::sin(2.0 * 3.14159265358979323846 * h * f * t) / h;

            out[start + i] = static_cast<float>(0.3 * std::exp(-t / 0.8) * v);
        }
    }

    return out;
}

/** An engine with the bank loaded from a temporary folder. */
struct LoadedEngine
{
    LoadedEngine(int blockSize, double rate, bool reference)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("quarnorvel_engine_bench_" + juce::String(juce::Time::getHighResolutionTicks())))
    {
        folder.createDirectory();
        benchBank().writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString());

        engine.setReferenceKernels(reference);
        engine.prepare(rate, blockSize);
        auto& loader = engine.getPlayer().getLoader();
        loader.start(folder.getFullPathName().toStdString(), quarnorvel::InstrumentTable::stems,
                     quarnorvel::InstrumentTable::numInstruments);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

        while (loader.getLoadedIndex() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        ready = loader.getState() == quarnorvel::BankLoader::Ready;
    }

    ~LoadedEngine() { folder.deleteRecursively(); }

    juce::File folder;
    Engine engine;
    bool ready = false;
};

void BM_EngineSecond(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    LoadedEngine loaded(blockSize, rate, state.range(2) != 0);

    if (!loaded.ready)
    {
        state.SkipWithError("the model bank did not load");
        return;
    }

    const auto input = guitarSecond(rate);
    const int total = static_cast<int>(input.size());
    std::vector<float> left(static_cast<std::size_t>(blockSize)), right(static_cast<std::size_t>(blockSize));

    for (auto _ : state)
    {
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min(blockSize, total - start);
            std::copy_n(input.begin() + start, n, left.begin());
            std::copy_n(input.begin() + start, n, right.begin());
            loaded.engine.processBlock(left.data(), right.data(), n);
        }

        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * total);
    state.counters["voices"] = loaded.engine.getDisplayValue(Engine::Voices);
}

/** The console table, then real-time multiples and speed-ups. */
class RealTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);

        // the fastest repetition: the least disturbed by other work on the machine
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;

            std::string name = run.benchmark_name();
            name = name.substr(0, name.find("/repeats:"));
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const auto known = cpuSeconds.find(name);

            if (known == cpuSeconds.end() || seconds < known->second)
                cpuSeconds[name] = seconds;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-50s %14s %12s %10s\n", "run", "ms per second", "x real time", "speed-up");

        for (const auto& [name, seconds] : cpuSeconds)
        {
            // each run renders one second of audio per iteration
            const bool reference = name.size() > 2 && name.compare(name.size() - 2, 2, ":1") == 0;
            double speedUp = 0.0;

            if (!reference)
            {
                const auto match = cpuSeconds.find(name.substr(0, name.size() - 1) + "1");

                if (match != cpuSeconds.end() && seconds > 0.0)
                    speedUp = match->second / seconds;
            }

            std::printf("%-50s %14.2f %12.1f", name.c_str(), 1000.0 * seconds, seconds > 0.0 ? 1.0 / seconds : 0.0);

            if (speedUp > 0.0)
                std::printf(" %9.2fx", speedUp);

            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> cpuSeconds;
};

} // namespace

BENCHMARK(BM_EngineSecond)
    ->ArgNames({"block", "rate", "reference"})
    ->Args({64, 48000, 0})
    ->Args({512, 48000, 0})
    ->Args({512, 48000, 1})
    ->Args({512, 44100, 0})
    ->Args({512, 96000, 0})
    ->Args({512, 96000, 1})
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The whole bowed-string engine per second of 48 kHz stereo audio: a model
// bank loaded, both voices on, the room on, a plucked guitar line as input.

#include "product/engine/Engine.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using quarnorvel::Engine;
using quarnorvel::ModelBankWriter;

constexpr double benchRate = 48000.0;

/** Three layers of looped sines every three semitones over the default range. */
ModelBankWriter benchBank()
{
    ModelBankWriter w;
    w.sampleRate = static_cast<std::int32_t>(benchRate);

    for (int note = 55; note <= 100; note += 3)
        for (int layer = 0; layer < 3; ++layer)
            w.recordings.push_back(ModelBankWriter::sine(note, layer, 24000, 440.0 * std::pow(2.0, (note - 69) / 12.0),
                                                         benchRate, 0.2 + 0.1 * layer));

    return w;
}

/** One second of four plucked notes (eight harmonics, decaying). */
std::vector<float> guitarSecond()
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
    LoadedEngine(int blockSize)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("quarnorvel_engine_bench_" + juce::String(juce::Time::getHighResolutionTicks())))
    {
        folder.createDirectory();
        benchBank().writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString());

        engine.prepare(benchRate, blockSize);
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
    LoadedEngine loaded(blockSize);

    if (!loaded.ready)
    {
        state.SkipWithError("the model bank did not load");
        return;
    }

    const auto input = guitarSecond();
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

} // namespace

BENCHMARK(BM_EngineSecond)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

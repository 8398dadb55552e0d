// The plug-in as a host runs it: cost per second of 48 kHz stereo audio through
// the VST3 bundle against the bowed-string engine alone, the time to create an
// instance and the time to open its editor (needs an X display, e.g. xvfb-run).

#include "bench/BenchMain.h"
#include "product/engine/Engine.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tools/GuitarPhrase.h"
#include "tools/PluginHost.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace
{

constexpr double benchRate = 48000.0;

/** One second of the guitar phrase, from its first note on. */
juce::AudioBuffer<float> phraseSecond()
{
    juce::AudioBuffer<float> phrase;
    runa::GuitarPhrase::renderStereo(benchRate, phrase);
    juce::AudioBuffer<float> second(2, static_cast<int>(benchRate));

    for (int c = 0; c < 2; ++c)
        second.copyFrom(c, 0, phrase, c, static_cast<int>(0.2 * benchRate), second.getNumSamples());

    return second;
}

/** A folder with a small violin bank, shared by the engine and (through the
    home folder) the plug-in. */
struct BenchBanks
{
    BenchBanks()
        : home(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("quarnorvel_plugin_bench_" + juce::String(::getpid())))
    {
        const auto folder = runa::PluginHost::getModelFolderForHome(home);
        folder.createDirectory();
        quarnorvel::ModelBankWriter writer;
        writer.sampleRate = static_cast<std::int32_t>(benchRate);

        for (int note = 40; note <= 88; note += 3)
            writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
                note, 0, 24000, 440.0 * std::pow(2.0, (note - 69) / 12.0), benchRate, 0.4));

        writer.writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString());
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~BenchBanks() { home.deleteRecursively(); }

    juce::File home;
};

BenchBanks& banks()
{
    static BenchBanks b;
    return b;
}

void BM_EngineAlone(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    quarnorvel::Engine engine;
    engine.prepare(benchRate, blockSize);
    auto& loader = engine.getPlayer().getLoader();
    loader.start(runa::PluginHost::getModelFolderForHome(banks().home).getFullPathName().toStdString(),
                 quarnorvel::InstrumentTable::stems, quarnorvel::InstrumentTable::numInstruments);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    while (loader.getLoadedIndex() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const auto input = phraseSecond();
    juce::AudioBuffer<float> work(2, input.getNumSamples());

    for (auto _ : state)
    {
        work.makeCopyOf(input, true);

        for (int start = 0; start < work.getNumSamples(); start += blockSize)
        {
            const int n = std::min(blockSize, work.getNumSamples() - start);
            engine.processBlock(work.getWritePointer(0, start), work.getWritePointer(1, start), n);
        }

        benchmark::DoNotOptimize(work.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * input.getNumSamples());
}

void BM_ThroughHost(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    banks();
    runa::PluginHost host;
    juce::String error;

    if (!host.load(runa::PluginHost::getBuiltBundle(), error) || !host.prepare(benchRate, blockSize, error))
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }

    runa::PluginHost::runMessageLoop(500); // the bank loads
    const auto input = phraseSecond();
    juce::AudioBuffer<float> work(2, input.getNumSamples());

    for (auto _ : state)
    {
        work.makeCopyOf(input, true);

        for (int start = 0; start < work.getNumSamples(); start += blockSize)
            host.processBlock(work, start, std::min(blockSize, work.getNumSamples() - start));

        benchmark::DoNotOptimize(work.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * input.getNumSamples());
}

void BM_Instantiate(benchmark::State& state)
{
    banks();
    const auto bundle = runa::PluginHost::getBuiltBundle();
    juce::String error;

    for (auto _ : state)
    {
        runa::PluginHost host;

        if (!host.load(bundle, error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }

        host.unload();
    }
}

void BM_OpenEditor(benchmark::State& state)
{
    banks();

    if (!runa::PluginHost::hasDisplay())
    {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }

    runa::PluginHost host;
    juce::String error;

    if (!host.load(runa::PluginHost::getBuiltBundle(), error) || !host.prepare(benchRate, 512, error))
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }

    for (auto _ : state)
    {
        if (!host.openEditor(error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }

        state.PauseTiming();
        host.closeEditor();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_EngineAlone)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughHost)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Instantiate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    runa::PluginHost::tolerateDisplayErrors();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return runa::BenchMain::run(argc, argv);
}

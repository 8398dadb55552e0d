// The plug-in as a host runs it: cost per second of 48 kHz stereo audio through
// the VST3 bundle against the bowed-string engine alone, the time to create an
// instance, cold (the first in a fresh process) and warm (a further one), with
// its preparation and first block, and the time to open its editor (needs an
// X display, e.g. xvfb-run). Like a host, the bench stays a client of the
// display between instances.

#include "bench/BenchMain.h"
#include "bench/plugin/SessionDisplay.h"
#include "product/engine/Engine.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tools/GuitarPhrase.h"
#include "tools/PluginHost.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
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

/** Times of one instance: creating it, preparing it and its first block. */
struct StartTimes
{
    double instantiateMs = 0.0;
    double prepareMs = 0.0;
    double firstBlockMs = 0.0;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/** Creates an instance from a scanned description, prepares it for 512-sample
    blocks and runs one block of the phrase through it. */
bool startInstance(runa::PluginHost& host, const juce::PluginDescription& description, StartTimes& times,
                   juce::String& error)
{
    auto start = std::chrono::steady_clock::now();

    if (!host.load(description, error))
        return false;

    times.instantiateMs = millisecondsSince(start);
    start = std::chrono::steady_clock::now();

    if (!host.prepare(benchRate, 512, error))
        return false;

    times.prepareMs = millisecondsSince(start);
    static const auto phrase = phraseSecond();
    auto block = phrase;
    start = std::chrono::steady_clock::now();
    host.processBlock(block, 0, 512);
    times.firstBlockMs = millisecondsSince(start);
    return true;
}

/** The description a host keeps from its scan. */
bool scannedDescription(juce::PluginDescription& description, juce::String& error)
{
    static juce::PluginDescription scanned;
    static juce::String scanError;
    static const bool ok = [&]
    {
        runa::PluginHost host;
        return host.scan(runa::PluginHost::getBuiltBundle(), scanned, scanError);
    }();

    description = scanned;
    error = scanError;
    return ok;
}

/** The bench banks in place and the scanned description; false, with the
    benchmark skipped, when the bundle cannot be scanned. */
bool prepareStart(benchmark::State& state, juce::PluginDescription& description)
{
    banks();
    juce::String error;

    if (scannedDescription(description, error))
        return true;

    state.SkipWithError(error.toRawUTF8());
    return false;
}

constexpr const char* coldOption = "--cold-start";

/** The child side of the cold case: a fresh process that reads a scanned
    description, starts one instance and prints its times. */
int runColdStart(const char* descriptionFile)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::PluginDescription description;
    const auto xml = juce::parseXML(juce::File(descriptionFile));

    if (xml == nullptr || !description.loadFromXml(*xml))
    {
        std::cerr << "cannot read the plug-in description " << descriptionFile << "\n";
        return 1;
    }

    runa::PluginHost host;
    StartTimes times;
    juce::String error;

    if (!startInstance(host, description, times, error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    std::cout << times.instantiateMs << " " << times.prepareMs << " " << times.firstBlockMs << "\n";
    host.unload();
    return 0;
}

void reportStart(benchmark::State& state, const std::vector<StartTimes>& runs)
{
    StartTimes sum;

    for (const auto& t : runs)
    {
        sum.prepareMs += t.prepareMs;
        sum.firstBlockMs += t.firstBlockMs;
    }

    const auto n = static_cast<double>(std::max<size_t>(1, runs.size()));
    state.counters["prepare_ms"] = sum.prepareMs / n;
    state.counters["first_block_ms"] = sum.firstBlockMs / n;
}

/** The first instance in a fresh process (the library loads, nothing is cached
    yet); each iteration is a new process. The time is the instantiation. */
void BM_InstantiateCold(benchmark::State& state)
{
    juce::PluginDescription description;

    if (!prepareStart(state, description))
        return;

    const auto file = banks().home.getChildFile("description.xml");

    if (!description.createXml()->writeTo(file))
    {
        state.SkipWithError("cannot write the plug-in description");
        return;
    }

    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    std::vector<StartTimes> runs;

    for (auto _ : state)
    {
        juce::ChildProcess child;
        StartTimes times;

        if (!child.start(juce::StringArray{self, coldOption, file.getFullPathName()}, juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError("cannot start the cold instance");
            return;
        }

        const auto output = juce::StringArray::fromTokens(child.readAllProcessOutput(), true);

        if (!child.waitForProcessToFinish(60000) || child.getExitCode() != 0 || output.size() < 3)
        {
            state.SkipWithError("the cold instance failed");
            return;
        }

        times.instantiateMs = output[0].getDoubleValue();
        times.prepareMs = output[1].getDoubleValue();
        times.firstBlockMs = output[2].getDoubleValue();
        runs.push_back(times);
        state.SetIterationTime(times.instantiateMs / 1000.0);
    }

    reportStart(state, runs);
}

/** A further instance in a process that has made one before: with argument
    0 after the earlier ones closed (the plug-in's toolkit, its message thread
    and display connection start again), with 1 beside one that stays open,
    as in a session with the plug-in on two tracks. */
void BM_InstantiateWarm(benchmark::State& state)
{
    juce::PluginDescription description;
    juce::String error;

    if (!prepareStart(state, description))
        return;

    runa::PluginHost open;

    if (state.range(0) != 0 && !open.load(description, error))
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }

    std::vector<StartTimes> runs;

    for (auto _ : state)
    {
        runa::PluginHost host;
        StartTimes times;

        if (!startInstance(host, description, times, error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }

        host.unload();
        runs.push_back(times);
        state.SetIterationTime(times.instantiateMs / 1000.0);
    }

    reportStart(state, runs);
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
BENCHMARK(BM_InstantiateCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_InstantiateWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], coldOption) == 0)
        return runColdStart(argv[2]);

    runa::PluginHost::tolerateDisplayErrors();
    const runa::SessionDisplay sessionDisplay;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return runa::BenchMain::run(argc, argv);
}

// The plug-in as a host runs it: cost per second of 48 kHz stereo audio through
// the VST3 bundle against the bowed-string engine alone; and its start-up
// against a minimal JUCE gain plug-in built beside it (bench/plugin's
// RunaReferenceGain): a whole fresh process that scans the bundle, creates an
// instance, prepares it and renders one block; the time to create an
// instance, cold (the first in a fresh process) and warm (a further one), with
// its preparation and first block; and the time to open its editor (needs an
// X display, e.g. xvfb-run). Argument 0 of the start-up benchmarks is the
// reference, 1 QuarnOrvel; the run ends with the comparison and its budgets.
// Like a host, the bench stays a client of the display between instances.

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
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

#ifndef RUNA_REFERENCE_BUNDLE
#define RUNA_REFERENCE_BUNDLE ""
#endif

namespace
{

constexpr double benchRate = 48000.0;

/** The start-up benchmarks' argument: 0 the reference, 1 QuarnOrvel. */
juce::File bundleFor(juce::int64 which)
{
    return which == 0 ? juce::File(RUNA_REFERENCE_BUNDLE) : runa::PluginHost::getBuiltBundle();
}

const char* bundleName(juce::int64 which)
{
    return which == 0 ? "reference" : "QuarnOrvel";
}

/** Mean times of the start-up benchmarks by case and bundle, for the summary. */
std::map<std::string, double>& startFigures()
{
    static std::map<std::string, double> figures;
    return figures;
}

void recordFigure(const char* what, juce::int64 which, double sumMs, std::size_t runs)
{
    if (runs > 0)
        startFigures()[std::string(what) + "/" + bundleName(which)] = sumMs / static_cast<double>(runs);
}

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

/** The description a host keeps from its scan of a bundle. */
bool scannedDescription(juce::int64 which, juce::PluginDescription& description, juce::String& error)
{
    struct Scan
    {
        bool ok = false;
        juce::PluginDescription description;
        juce::String error;
    };

    static std::map<juce::int64, Scan> scans;

    if (scans.count(which) == 0)
    {
        runa::PluginHost host;
        auto& scan = scans[which];
        scan.ok = host.scan(bundleFor(which), scan.description, scan.error);
    }

    const auto& scan = scans[which];
    description = scan.description;
    error = scan.error;
    return scan.ok;
}

/** The bench banks in place and the scanned description; false, with the
    benchmark skipped, when the bundle cannot be scanned. */
bool prepareStart(benchmark::State& state, juce::PluginDescription& description)
{
    banks();
    juce::String error;

    if (scannedDescription(state.range(0), description, error))
        return true;

    state.SkipWithError(error.toRawUTF8());
    return false;
}

constexpr const char* coldOption = "--cold-start";
constexpr const char* wholeProcessOption = "--whole-process";

/** The child side of the whole-process case: scans the bundle, creates an
    instance, prepares it and renders one block, as a host's first use of a
    plug-in does. */
int runWholeProcess(const char* bundle)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    runa::PluginHost host;
    juce::String error;
    juce::PluginDescription description;

    if (!host.scan(juce::File(bundle), description, error) || !host.load(description, error) ||
        !host.prepare(benchRate, 512, error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    host.processBlock(block, 0, 512);
    host.unload();
    return 0;
}

/** Runs this program as a child with two arguments and waits for it; its
    output, or false when it failed. */
bool runChild(const char* option, const juce::String& argument, juce::String& output)
{
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;

    if (!child.start(juce::StringArray{self, option, argument}, juce::ChildProcess::wantStdOut))
        return false;

    output = child.readAllProcessOutput();
    return child.waitForProcessToFinish(60000) && child.getExitCode() == 0;
}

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

/** A whole fresh process that scans the bundle, creates an instance,
    prepares it and renders one block; each iteration is a new process, timed
    from its start to its end. */
void BM_WholeProcessCold(benchmark::State& state)
{
    juce::PluginDescription description;

    if (!prepareStart(state, description))
        return;

    const auto bundle = bundleFor(state.range(0)).getFullPathName();
    double sum = 0.0;
    std::size_t runs = 0;

    for (auto _ : state)
    {
        juce::String output;
        const auto start = std::chrono::steady_clock::now();

        if (!runChild(wholeProcessOption, bundle, output))
        {
            state.SkipWithError("the whole process failed");
            return;
        }

        const auto ms = millisecondsSince(start);
        sum += ms;
        ++runs;
        state.SetIterationTime(ms / 1000.0);
    }

    recordFigure("whole process cold", state.range(0), sum, runs);
}

/** The first instance in a fresh process (the library loads, nothing is cached
    yet); each iteration is a new process. The time is the instantiation. */
void BM_InstantiateCold(benchmark::State& state)
{
    juce::PluginDescription description;

    if (!prepareStart(state, description))
        return;

    const auto file = banks().home.getChildFile("description-" + juce::String(state.range(0)) + ".xml");

    if (!description.createXml()->writeTo(file))
    {
        state.SkipWithError("cannot write the plug-in description");
        return;
    }

    std::vector<StartTimes> runs;
    double sum = 0.0;

    for (auto _ : state)
    {
        juce::String text;

        if (!runChild(coldOption, file.getFullPathName(), text))
        {
            state.SkipWithError("the cold instance failed");
            return;
        }

        const auto output = juce::StringArray::fromTokens(text, true);

        if (output.size() < 3)
        {
            state.SkipWithError("the cold instance printed no times");
            return;
        }

        StartTimes times;
        times.instantiateMs = output[0].getDoubleValue();
        times.prepareMs = output[1].getDoubleValue();
        times.firstBlockMs = output[2].getDoubleValue();
        runs.push_back(times);
        sum += times.instantiateMs;
        state.SetIterationTime(times.instantiateMs / 1000.0);
    }

    reportStart(state, runs);
    recordFigure("instantiate cold", state.range(0), sum, runs.size());
}

/** A further instance in a process that has made one before: with a second
    argument 0 after the earlier ones closed (the plug-in's toolkit, its
    message thread and display connection start again), with 1 beside one
    that stays open, as in a session with the plug-in on two tracks. */
void BM_InstantiateWarm(benchmark::State& state)
{
    juce::PluginDescription description;
    juce::String error;

    if (!prepareStart(state, description))
        return;

    runa::PluginHost open;

    if (state.range(1) != 0 && !open.load(description, error))
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }

    // a first instance, so that the library is loaded
    {
        runa::PluginHost first;
        StartTimes ignored;

        if (state.range(1) == 0 && !startInstance(first, description, ignored, error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
    }

    std::vector<StartTimes> runs;
    double sum = 0.0;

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
        sum += times.instantiateMs;
        state.SetIterationTime(times.instantiateMs / 1000.0);
    }

    reportStart(state, runs);
    recordFigure(state.range(1) == 0 ? "instantiate warm" : "instantiate beside another", state.range(0), sum,
                 runs.size());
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

    if (!host.load(bundleFor(state.range(0)), error) || !host.prepare(benchRate, 512, error))
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }

    double sum = 0.0, firstMs = 0.0;
    std::size_t runs = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();

        if (!host.openEditor(error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }

        const auto ms = millisecondsSince(start);
        sum += ms;
        ++runs;
        state.SetIterationTime(ms / 1000.0);
        host.closeEditor();

        if (runs == 1)
            firstMs = ms;
    }

    // the first open pays what a process does once (decoding pictures, loading glyphs)
    state.counters["first_ms"] = firstMs;

    if (runs > 1)
        state.counters["later_ms"] = (sum - firstMs) / static_cast<double>(runs - 1);

    recordFigure("editor", state.range(0), sum, runs);
}

/** The product's start-up against the reference's, with the budgets. */
void printStartComparison()
{
    struct Budget
    {
        const char* what;
        bool ratio; ///< a factor of the reference's time, else milliseconds above it
        double limit;
    };

    const Budget budgets[] = {{"whole process cold", true, 1.5},
                              {"instantiate cold", false, -1.0},
                              {"instantiate warm", false, 20.0},
                              {"instantiate beside another", false, 20.0},
                              {"editor", false, 30.0}};
    auto& figures = startFigures();
    bool printed = false;

    for (const auto& b : budgets)
    {
        const auto product = figures.find(std::string(b.what) + "/QuarnOrvel");
        const auto reference = figures.find(std::string(b.what) + "/reference");

        if (product == figures.end() || reference == figures.end())
            continue;

        if (!printed)
            std::printf("\nstart-up against the reference plug-in (means of this run):\n");

        printed = true;
        const double p = product->second, r = reference->second;
        std::printf("  %-27s QuarnOrvel %7.1f ms, reference %7.1f ms: ", b.what, p, r);

        if (b.ratio)
            std::printf("%.2f times (budget %.1f) %s\n", p / r, b.limit, p / r <= b.limit ? "ok" : "OVER");
        else if (b.limit >= 0.0)
            std::printf("%+.1f ms (budget %+.0f) %s\n", p - r, b.limit, p - r <= b.limit ? "ok" : "OVER");
        else
            std::printf("%+.1f ms\n", p - r);
    }
}

} // namespace

BENCHMARK(BM_EngineAlone)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughHost)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeProcessCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_InstantiateCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_InstantiateWarm)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_OpenEditor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], coldOption) == 0)
        return runColdStart(argv[2]);

    if (argc == 3 && std::strcmp(argv[1], wholeProcessOption) == 0)
        return runWholeProcess(argv[2]);

    runa::PluginHost::tolerateDisplayErrors();
    const runa::SessionDisplay sessionDisplay;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = runa::BenchMain::run(argc, argv);
    printStartComparison();
    return result;
}

// Instances made, run and destroyed over and over, through the built bundle,
// the way DAWs drive a plug-in: the module entered and left, instances made,
// processed and destroyed on different threads while their banks load, the
// editor opened and closed while the audio and the host's parameter changes
// run, states saved and restored mid-run, and processes that end with the
// plug-in in every state a host leaves it in. RUNA_STRESS_CYCLES sets the
// number of cycles (a few by default; the sanitizer runs use a thousand).
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RawPluginModule.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNA_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUNA_STRESS_SANITIZED 1
#endif
#endif

namespace runa::plugintest
{
namespace
{

int stressCycles(int fallback)
{
    const char* text = std::getenv("RUNA_STRESS_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : fallback;
}

juce::File builtModule()
{
    const auto bundle = PluginHost::getBuiltBundle();
    return bundle.getChildFile("Contents/x86_64-linux").getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}

/** The instruments the stress moves between (indices 0, 1, 2 of the
    nineteen), each with a bank of a few megabytes, so that a load takes a
    while and an instance can go while one runs. */
constexpr const char* bankStems[] = {"violin", "viola", "cello"};
constexpr int numBanks = 3;

void writeStressBanks()
{
    const auto folder =
        PluginHost::getModelFolderForHome(juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    ASSERT_TRUE(folder.createDirectory());

    for (const auto* stem : bankStems)
    {
        const auto file = folder.getChildFile(juce::String(stem) + ".qob");

        if (file.existsAsFile())
            continue;

        quarnorvel::ModelBankWriter writer;
        writer.sampleRate = 48000;

        for (int note = 40; note <= 88; note += 3)
            writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
                note, 0, 48000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, 0.3));

        ASSERT_TRUE(writer.writeFile(file.getFullPathName().toStdString()));
    }
}

/** The normalised value of one of the nineteen instruments. */
double instrumentValue(int steps, int index)
{
    return steps > 0 ? static_cast<double>(index % numBanks) / steps : 0.0;
}

/** The guitar phrase, looped block by block into two channels. */
class PhraseLoop
{
public:
    PhraseLoop(double rate, int blockSize) : phrase(phraseOpening(rate, 2.0)), block(2, blockSize) {}

    float* const* next(int numSamples)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                block.setSample(c, i, phrase.getSample(c, (position + i) % phrase.getNumSamples()));

        position = (position + numSamples) % phrase.getNumSamples();
        return block.getArrayOfWritePointers();
    }

    bool lastBlockIsFinite(int numSamples) const { return checkAudio(block, 0, numSamples).finite; }

private:
    juce::AudioBuffer<float> phrase;
    juce::AudioBuffer<float> block;
    int position = 0;
};

/** A host without the toolkit, as Ardour is: a fresh host context for each
    entry into the module; the interface thread makes the instances, each
    instance is processed on an audio thread of its own while the interface
    thread moves parameters and saves and restores states, and they are
    destroyed on yet other threads, one of them right after it was asked for
    another instrument, so while its bank loads. Once the module is left, no
    thread of the plug-in runs and it holds nothing of the host. */
TEST(PluginStress, InstancesComeAndGoOnTheHostsThreadsWhileTheModuleIsEnteredAndLeft)
{
    const auto path = builtModule().getFullPathName();

    // another host of this process would share the module's factory
    if (void* loadedAlready = dlopen(path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
    {
        dlclose(loadedAlready);
        GTEST_SKIP() << "the module is loaded by this process already";
    }

    // a sanitizer starts a thread of its own with the process's first one
    std::thread([] {}).join();
    writeStressBanks();
    const int cycles = stressCycles(3);
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr int blocks = 48;
    constexpr int blockSizes[] = {256, 1, 77, 0, 200, 256};
    RawPluginModule module(path.toStdString());

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto host = std::make_unique<RawHostApplication>();
        auto handler = std::make_unique<RawComponentHandler>();
        std::string error;
        const auto threadsBefore = threadIds();
        ASSERT_TRUE(module.enter(host.get(), error)) << error;

        RawPluginInstance instances[2];
        std::string errors[2];
        bool made[2] = {};

        // made on the host's interface thread; one of them renders offline, as an export does
        std::thread(
            [&]
            {
                for (int i = 0; i < 2; ++i)
                    made[i] = instances[i].create(module, *host, *handler, errors[i]) &&
                              instances[i].prepare(rate, block, i == 1 && cycle % 2 == 1, errors[i]);
            })
            .join();

        ASSERT_TRUE(made[0]) << errors[0];
        ASSERT_TRUE(made[1]) << errors[1];
        const auto* instrument = instances[0].findParameter("Instrument");
        ASSERT_NE(instrument, nullptr);
        const auto instrumentId = instrument->id;
        const int instrumentSteps = instrument->steps;
        const auto parameters = instances[0].getParameters();
        ASSERT_GE(parameters.size(), 20u);

        std::atomic<int> running{2};
        std::atomic<bool> finite[2] = {true, true};
        std::thread audio[2];

        for (int i = 0; i < 2; ++i)
            audio[i] = std::thread(
                [&, i]
                {
                    PhraseLoop input(rate, block);
                    RawParameterChanges changes;

                    for (int b = 0; b < blocks; ++b)
                    {
                        changes.clear();

                        if (b % 12 == 0)
                            changes.add(instrumentId, instrumentValue(instrumentSteps, cycle + i + b / 12));

                        const auto& moved = parameters[static_cast<size_t>(b) % parameters.size()];

                        if (moved.id != instrumentId)
                            changes.add(moved.id, (b % 5) / 4.0);

                        // blocks split where the host's automation points fall, the
                        // empty ones included, and parameter flushes without audio
                        const int n = blockSizes[static_cast<size_t>(b) % std::size(blockSizes)];

                        if (b % 9 == 4)
                            instances[i].process(nullptr, 0, &changes);
                        else
                            instances[i].process(input.next(n), n, &changes);

                        if (!input.lastBlockIsFinite(n))
                            finite[i] = false;
                    }

                    EXPECT_EQ(changes.heldByPlugin(), 0) << "instance " << i;
                    --running;
                });

        // the interface thread, meanwhile: the host's own parameter changes
        // and a save and restore of each instance's state
        std::thread interface(
            [&]
            {
                RawMemoryStream state;

                for (int round = 0; running.load() > 0; ++round)
                {
                    auto& instance = instances[round % 2];
                    const auto& moved = parameters[static_cast<size_t>(round * 7) % parameters.size()];
                    instance.setControllerValue(moved.id, (round % 3) / 2.0);

                    if (round % 4 == 1 && instance.saveState(state))
                        instance.restoreState(state);

                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }

                EXPECT_EQ(state.heldByPlugin(), 0);
            });

        for (auto& thread : audio)
            thread.join();

        interface.join();
        EXPECT_TRUE(finite[0]);
        EXPECT_TRUE(finite[1]);

        // one instance goes at once; the other is asked for the next
        // instrument and destroyed while its loader reads the bank
        {
            PhraseLoop input(rate, block);
            RawParameterChanges changes;
            changes.add(instrumentId, instrumentValue(instrumentSteps, cycle + 2));
            instances[1].process(input.next(block), block, &changes);
        }

        // (one after the other: the toolkit's wrapper counts its users
        // without a lock, so a host makes and releases instances on one
        // thread at a time, as the format asks)
        std::thread([&] { instances[0].destroy(); }).join();
        std::thread([&] { instances[1].destroy(); }).join();

        EXPECT_TRUE(module.leave());
        std::set<int> started;
        const auto threadsAfter = threadIds();
        std::set_difference(threadsAfter.begin(), threadsAfter.end(), threadsBefore.begin(), threadsBefore.end(),
                            std::inserter(started, started.begin()));
        const auto left = stillRunning(started);
        EXPECT_TRUE(left.empty()) << left.size() << " threads of the module outlived its exit, the first \""
                                  << juce::File("/proc/self/task/" + juce::String(left.empty() ? 0 : *left.begin()) +
                                                "/comm")
                                         .loadFileAsString()
                                         .trim()
                                  << "\"";
        EXPECT_EQ(host->heldByPlugin(), 0) << "the plug-in kept the host context after the module was left";
        EXPECT_EQ(handler->heldByPlugin(), 0) << "the plug-in kept the component handler";
        EXPECT_GT(handler->calls.load(), 0);
    }
}

/** The toolkit's host, as the project's own host drives the plug-in: each
    cycle makes an instance from the scan's description; some go right after
    a change of instrument, while their bank loads; the others play, offline
    every other cycle, while the message thread opens and closes the editor,
    moves every parameter and saves and restores the state, and the audio
    thread moves the instrument and the other parameters before its blocks. */
TEST(PluginStress, InstancesComeAndGoWhileTheEditorOpensAndTheAudioRuns)
{
    if (!PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    writeStressBanks();
    const int cycles = stressCycles(3);
    constexpr double rate = 48000.0;
    juce::String error;
    juce::PluginDescription description;

    {
        PluginHost scanner;
        ASSERT_TRUE(scanner.scan(PluginHost::getBuiltBundle(), description, error)) << error;
    }

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        PluginHost host;
        ASSERT_TRUE(host.load(description, error)) << error;

        std::vector<juce::AudioProcessorParameter*> moved;
        juce::AudioProcessorParameter* instrument = nullptr;

        for (const auto& p : host.getParameters())
        {
            if (!p.automatable || p.bypass)
                continue;

            if (p.name == "Instrument")
                instrument = host.getParameter(p.index);
            else
                moved.push_back(host.getParameter(p.index));
        }

        ASSERT_NE(instrument, nullptr);
        ASSERT_FALSE(moved.empty());
        const int steps = std::max(1, instrument->getNumSteps() - 1);

        if (cycle % 3 == 2)
        {
            instrument->setValueNotifyingHost(static_cast<float>(instrumentValue(steps, cycle + 1)));
            host.unload();
            continue;
        }

        host.setOffline(cycle % 2 == 1);
        ASSERT_TRUE(host.prepare(rate, 256, error)) << error;
        auto audio = phraseOpening(rate, 0.5);
        juce::MemoryBlock state;
        bool opened = true;

        PluginHost::RenderOptions options;
        options.blockSizes = {256, 128, 256, 64};
        options.beforeBlock = [&](juce::int64 position, int)
        {
            const auto number = position / 64;

            if (number % 16 == 0)
                instrument->setValue(static_cast<float>(instrumentValue(steps, cycle + static_cast<int>(number / 16))));

            moved[static_cast<size_t>(number) % moved.size()]->setValue(static_cast<float>(number % 7) / 6.0f);
        };
        options.messageActions = {
            {0, [&] { opened = host.openEditor(error) && opened; }},
            {3000, [&] { host.moveParametersAway(); }},
            {6000, [&] { state = host.saveState(); }},
            {9000, [&] { host.restoreState(state); }},
            {12000, [&] { host.closeEditor(); }},
            {15000, [&] { opened = host.openEditor(error) && opened; }},
            {18000, [&] { host.moveParametersAway(); }},
        };

        ASSERT_TRUE(host.render(audio, options, error)) << error;
        EXPECT_TRUE(opened) << error;
        const auto result = checkAudio(audio);
        EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
        EXPECT_LE(result.peak, outputBound);
        EXPECT_GT(state.getSize(), 0u);

        // gone with its editor open
        host.unload();
    }
}

/** How a host leaves the plug-in when its process ends. */
enum class LeftAtExit
{
    instancesLive,     ///< instances made and played, their loaders and threads running
    instancesReleased, ///< the instances released, the module never left
    moduleLeft,        ///< the module left and closed
    leftByStaticObject ///< released and left by the host's static object, after the module's own
};

/** What the host of a child process holds, where a leak check finds it. */
struct ChildHost
{
    std::unique_ptr<RawHostApplication> host = std::make_unique<RawHostApplication>();
    std::unique_ptr<RawComponentHandler> handler = std::make_unique<RawComponentHandler>();
    std::unique_ptr<RawPluginModule> module;
    std::unique_ptr<RawPluginInstance> instances[2];

    void releaseAll(bool leave)
    {
        for (auto& instance : instances)
            instance.reset();

        if (leave && module != nullptr)
            module->leave();
    }
};

ChildHost*& childHost()
{
    static ChildHost* held = nullptr;
    return held;
}

/** Released and left when the process's static objects are destroyed: a
    static object made before the module was opened goes after the module's
    own static objects. */
struct StaticHostObject
{
    ~StaticHostObject()
    {
        if (auto* child = childHost())
            child->releaseAll(true);
    }
};

/** The child process: makes and plays the plug-in, leaves it as asked and
    ends the process with exit(0), as a DAW's session tool does after an
    export. */
[[noreturn]] void playAndExit(LeftAtExit left)
{
    // an exit that hangs fails the test instead of hanging it
    std::thread(
        []
        {
            std::this_thread::sleep_for(std::chrono::seconds(120));
            ::_exit(3);
        })
        .detach();

    if (left == LeftAtExit::leftByStaticObject)
        static StaticHostObject staticHost;

    auto* child = new ChildHost;
    childHost() = child;
    std::string error;
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    child->module = std::make_unique<RawPluginModule>(builtModule().getFullPathName().toStdString());

    if (!child->module->enter(child->host.get(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }

    for (auto& instance : child->instances)
    {
        instance = std::make_unique<RawPluginInstance>();

        if (!instance->create(*child->module, *child->host, *child->handler, error) ||
            !instance->prepare(rate, block, false, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
    }

    const auto* instrument = child->instances[0]->findParameter("Instrument");

    if (instrument == nullptr)
        std::exit(2);

    PhraseLoop input(rate, block);

    // played, the last block asking for another instrument: its bank is
    // still being read when the process ends
    for (int b = 0; b < 40; ++b)
        for (int i = 0; i < 2; ++i)
        {
            RawParameterChanges changes;

            if (b % 10 == 0)
                changes.add(instrument->id, instrumentValue(instrument->steps, b / 10 + i + 1));

            child->instances[i]->process(input.next(block), block, &changes);
        }

    switch (left)
    {
    case LeftAtExit::instancesReleased:
        child->releaseAll(false);
        break;
    case LeftAtExit::moduleLeft:
        child->releaseAll(true);
        delete child;
        childHost() = nullptr;
        break;
    default:
        break;
    }

    std::exit(0);
}

/** Runs playAndExit in a process of its own (the test program started
    again), with freed memory overwritten where no sanitizer checks, and
    AddressSanitizer's leak and stack checks where it does. */
void expectCleanExit(LeftAtExit left, const char* name)
{
    SCOPED_TRACE(name);

    // the child reads the banks of this process's home folder
    if (const char* inherited = std::getenv("RUNA_STRESS_HOME"))
    {
        ::rmdir(std::getenv("HOME"));
        ::setenv("HOME", inherited, 1);
    }
    else
        ::setenv("RUNA_STRESS_HOME", std::getenv("HOME"), 1);

    writeStressBanks();

#if defined(RUNA_STRESS_SANITIZED)
    const std::string before = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (before + ":detect_leaks=1:detect_stack_use_after_return=1").c_str(), 1);
#else
    // freed blocks are overwritten, so a write after a free corrupts what
    // glibc's allocator checks and ends the process. Not its checking
    // library: a child the toolkit forks (the desktop's theme check, on a
    // window event of the display) can hang in it before its exec.
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.perturb=165", 1);
#endif

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(left), ::testing::ExitedWithCode(0), "");

#if defined(RUNA_STRESS_SANITIZED)
    ::setenv("ASAN_OPTIONS", before.c_str(), 1);
#else
    ::unsetenv("GLIBC_TUNABLES");
#endif
}

// A DAW's session tool ends its process after an export, with the plug-in in
// whatever state the tool left it: the module's static objects are destroyed
// then (the module stays loaded once opened), with its threads perhaps still
// running. The process ends with code 0 and no heap fault in each case.
TEST(PluginStressAtExit, TheProcessEndsCleanlyWithInstancesStillPlaying)
{
    expectCleanExit(LeftAtExit::instancesLive, "instances live");
}

TEST(PluginStressAtExit, TheProcessEndsCleanlyWithTheModuleNeverLeft)
{
    expectCleanExit(LeftAtExit::instancesReleased, "instances released");
}

TEST(PluginStressAtExit, TheProcessEndsCleanlyAfterTheModuleWasLeft)
{
    expectCleanExit(LeftAtExit::moduleLeft, "module left");
}

TEST(PluginStressAtExit, TheProcessEndsCleanlyWhenTheHostLeavesTheModuleDuringExit)
{
    expectCleanExit(LeftAtExit::leftByStaticObject, "left by a static object");
}

} // namespace
} // namespace runa::plugintest

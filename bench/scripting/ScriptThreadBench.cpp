// The script thread: a control change from the message thread to its script
// callback and back (the value set on a knob, the control callback run as a
// high-priority job of "Javascript Thread", the waiting thread told), and the
// pool's throughput of queued jobs against a plain std::thread worker that
// drains a moodycamel queue of std::function jobs.

#include "bench/BenchMain.h"
#include "frontend/KillStateHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

using namespace runa;

struct ScriptRig
{
    ScriptRig()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
        processor->getSnippet(0)->replaceText("const var K = Content.addKnob('K', 0, 0);"
                                              "reg last = 0;"
                                              "inline function onK(c, v) { last = v; }"
                                              "K.setControlCallback(onK);");
        processor->compileScript();

        // one block makes the engine active: message-thread changes are queued from now on
        std::thread audio(
            [this]()
            {
                mc.getKillStateHandler().stepKillState();

                // a later thread may get the same id: it must not count as an audio thread
                mc.getKillStateHandler().unregisterAudioThread();
            });
        audio.join();
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
};

void controlChangeRoundTrip(benchmark::State& state)
{
    ScriptRig rig;
    std::atomic<int> done{0};
    int expected = 0;
    auto& pool = rig.mc.getJavascriptThreadPool();

    for (auto _ : state)
    {
        rig.processor->setComponentValue(0, static_cast<float>(expected % 100) / 100.0f);

        // a marker job behind the control callback tells when it ran
        pool.addJob(JavascriptThreadPool::Type::HighPriorityCallback, rig.processor,
                    [&done](JavascriptProcessor*)
                    {
                        done.fetch_add(1);
                        return juce::Result::ok();
                    });
        ++expected;

        while (done.load() < expected)
            std::this_thread::yield();
    }
}

void poolThroughput(benchmark::State& state)
{
    ScriptRig rig;
    auto& pool = rig.mc.getJavascriptThreadPool();
    const int numJobs = static_cast<int>(state.range(0));
    std::atomic<int> done{0};

    for (auto _ : state)
    {
        done.store(0);

        std::thread producer(
            [&]()
            {
                for (int i = 0; i < numJobs; ++i)
                    pool.addJob(JavascriptThreadPool::Type::LowPriorityCallback, rig.processor,
                                [&done](JavascriptProcessor*)
                                {
                                    done.fetch_add(1, std::memory_order_relaxed);
                                    return juce::Result::ok();
                                });
            });
        producer.join();

        while (done.load() < numJobs)
            std::this_thread::yield();
    }

    state.SetItemsProcessed(state.iterations() * numJobs);
}

void plainWorkerThroughput(benchmark::State& state)
{
    const int numJobs = static_cast<int>(state.range(0));
    moodycamel::ConcurrentQueue<std::function<void()>> queue(8192);
    std::atomic<bool> running{true};
    std::atomic<int> done{0};
    std::mutex m;
    std::condition_variable cv;

    std::thread worker(
        [&]()
        {
            std::function<void()> f;

            while (running.load())
            {
                while (queue.try_dequeue(f))
                    f();

                std::unique_lock<std::mutex> lock(m);
                cv.wait_for(lock, std::chrono::milliseconds(500));
            }
        });

    for (auto _ : state)
    {
        done.store(0);

        std::thread producer(
            [&]()
            {
                for (int i = 0; i < numJobs; ++i)
                {
                    queue.enqueue([&done]() { done.fetch_add(1, std::memory_order_relaxed); });
                    cv.notify_one();
                }
            });
        producer.join();

        while (done.load() < numJobs)
            std::this_thread::yield();
    }

    running.store(false);
    cv.notify_one();
    worker.join();
    state.SetItemsProcessed(state.iterations() * numJobs);
}

/** What compiling the product's interface adds to the plug-in's start: the
    scripts of the embedded files, compiled as at construction. */
void compileInterface(benchmark::State& state)
{
    test::MasterChainController mc;
    const auto xml = juce::parseXML(juce::File(RUNA_PRODUCT_RESOURCES).getChildFile("ExternalFiles.xml"));

    if (xml == nullptr)
    {
        state.SkipWithError("no ExternalFiles.xml");
        return;
    }

    // each script's text comes from the file its name gives, as the resource generator embeds it
    auto scripts = juce::ValueTree::fromXml(*xml).getChildWithName("ExternalScripts");

    for (auto script : scripts)
        script.setProperty(
            "Content",
            juce::File(RUNA_PRODUCT_RESOURCES).getChildFile(script["FileName"].toString()).loadFileAsString(), nullptr);

    mc.setExternalScriptData(scripts);

    auto* processor = new JavascriptMidiProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    processor->getSnippet(0)->replaceText("include(\"QuarnOrvel.js\");");

    for (auto _ : state)
        processor->compileScript();

    if (!processor->isCompiledOk())
        state.SkipWithError(processor->getLastResult().getErrorMessage().toRawUTF8());
}

} // namespace

BENCHMARK(compileInterface)->Unit(benchmark::kMicrosecond);
BENCHMARK(controlChangeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(poolThroughput)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(plainWorkerThroughput)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}

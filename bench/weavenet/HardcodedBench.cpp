// Per-block cost of running an empty compiled node: its process function
// called directly, through the opaque node, and inside the hardcoded master
// effect (read lock, silence check, channel routing, process data), both as
// the effect's apply step and as its whole-buffer step with the soft-bypass
// and routing of the master effect base. Block sizes 64 and 512.

#include "frontend/MainController.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace
{

using namespace runa;

constexpr double SampleRate = 44100.0;

/** An opaque node holding the empty test node, prepared for the block size. */
struct EmptyNodeFixture
{
    explicit EmptyNodeFixture(int blockSize) : buffer(2, blockSize)
    {
        test::fillOpaqueNode<test::EmptyNode>(&node);
        weavenet::PrepareSpecs ps{SampleRate, blockSize, 2, nullptr};
        node.prepare(&ps);

        buffer.clear();
        channels[0] = buffer.getWritePointer(0);
        channels[1] = buffer.getWritePointer(1);
        data.data = channels;
        data.numChannels = 2;
        data.numSamples = blockSize;
    }

    weavenet::OpaqueNode node;
    juce::AudioSampleBuffer buffer;
    float* channels[2] = {};
    weavenet::ProcessData data;
};

void BM_ProcessFunctionDirect(benchmark::State& state)
{
    EmptyNodeFixture f(static_cast<int>(state.range(0)));
    auto* process = f.node.processFunc;
    auto* obj = f.node.getObjectPtr();

    for (auto _ : state)
    {
        process(obj, f.data);
        benchmark::ClobberMemory();
    }
}

void BM_OpaqueNodeProcess(benchmark::State& state)
{
    EmptyNodeFixture f(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        f.node.process(f.data);
        benchmark::ClobberMemory();
    }
}

/** A hardcoded master effect running "test_empty", prepared. */
struct MasterFXFixture
{
    explicit MasterFXFixture(int blockSize) : buffer(2, blockSize)
    {
        registerHardcodedModuleTypes(test::createHardcodedTestFactory);
        fx = std::make_unique<HardcodedMasterFX>(&mc, "bench");
        fx->setEffect("test_empty", false);
        fx->prepareToPlay(SampleRate, blockSize);
        buffer.clear();
    }

    MainController mc;
    std::unique_ptr<HardcodedMasterFX> fx;
    juce::AudioSampleBuffer buffer;
};

void BM_MasterFXApplyEffect(benchmark::State& state)
{
    MasterFXFixture f(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        f.fx->applyEffect(f.buffer, 0, f.buffer.getNumSamples());
        benchmark::ClobberMemory();
    }
}

void BM_MasterFXWholeBuffer(benchmark::State& state)
{
    MasterFXFixture f(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        f.fx->processWholeBuffer(f.buffer);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ProcessFunctionDirect)->Arg(64)->Arg(512);
BENCHMARK(BM_OpaqueNodeProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_MasterFXApplyEffect)->Arg(64)->Arg(512);
BENCHMARK(BM_MasterFXWholeBuffer)->Arg(64)->Arg(512);

} // namespace

// Framework overhead per block of a script FX whose network is empty (its
// root container alone) against the hardcoded master effect around the
// empty compiled test node: both through the whole-buffer step of the master
// effect base with two routed channels, and the script FX also over three
// routed channels (its network path without the stereo step). 512 samples
// of a steady signal.

#include "frontend/MainController.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace
{

using namespace runa;

constexpr double SampleRate = 44100.0;
constexpr int BlockSize = 512;

// a steady signal, so that neither effect suspends on silence
void fill(juce::AudioSampleBuffer& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.1f, b.getNumSamples());
}

struct ScriptFXFixture
{
    explicit ScriptFXFixture(int numChannels) : buffer(numChannels, BlockSize)
    {
        fx = std::make_unique<JavascriptMasterEffect>(&mc, "bench");
        auto& m = fx->getMatrix();
        m.setNumSourceChannels(numChannels);
        m.setNumDestinationChannels(numChannels);
        m.loadPreset(RoutableProcessor::MatrixData::AllChannels);
        fx->getOrCreate("net");
        fx->prepareToPlay(SampleRate, BlockSize);
        fill(buffer);
    }

    MainController mc;
    std::unique_ptr<JavascriptMasterEffect> fx;
    juce::AudioSampleBuffer buffer;
};

struct HardcodedFixture
{
    HardcodedFixture() : buffer(2, BlockSize)
    {
        registerHardcodedModuleTypes(test::createHardcodedTestFactory);
        fx = std::make_unique<HardcodedMasterFX>(&mc, "bench");
        fx->setEffect("test_empty", false);
        fx->prepareToPlay(SampleRate, BlockSize);
        fill(buffer);
    }

    MainController mc;
    std::unique_ptr<HardcodedMasterFX> fx;
    juce::AudioSampleBuffer buffer;
};

void BM_ScriptFXEmptyNetwork(benchmark::State& state)
{
    ScriptFXFixture f(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        f.fx->processWholeBuffer(f.buffer);
        benchmark::ClobberMemory();
    }
}

void BM_HardcodedMasterFXEmptyNode(benchmark::State& state)
{
    HardcodedFixture f;

    for (auto _ : state)
    {
        f.fx->processWholeBuffer(f.buffer);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ScriptFXEmptyNetwork)->Arg(2)->Arg(3);
BENCHMARK(BM_HardcodedMasterFXEmptyNode);

} // namespace

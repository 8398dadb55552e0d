// Cost of a modulator chain with four time-variant modulators per 512-sample
// block: the monophonic pass once per block and the voice pass per voice,
// against a plain loop that multiplies four precomputed signals into each
// voice's buffer.

#include "frontend/MainController.h"
#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/TimeVariantModulator.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr int NumModulators = 4;

/** A triangle over a phase that advances with every sample. */
class BenchTriangle : public TimeVariantModulator
{
public:
    BenchTriangle(MainController* mc, const juce::String& id, float increment)
        : Modulation(GainMode), TimeVariantModulator(mc, id, GainMode), delta(increment)
    {
    }

    juce::Identifier getType() const override { return "BenchTriangle"; }
    juce::String getDescription() const override { return "bench"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    void handleEvent(const RunaEvent&) override {}

    void calculateBlock(int startSample, int numSamples) override
    {
        auto* d = getCalculatedValues() + startSample;

        for (int i = 0; i < numSamples; ++i)
        {
            phase += delta;

            if (phase >= 1.0f)
                phase -= 1.0f;

            d[i] = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
        }
    }

private:
    float phase = 0.0f;
    const float delta;
};

class BenchOwner : public Processor
{
public:
    BenchOwner(MainController* mc, int voices) : Processor(mc, "Owner", voices) {}

    juce::Identifier getType() const override { return "BenchOwner"; }
    juce::String getDescription() const override { return "bench"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }
};

void BM_ModulatorChainVoices(benchmark::State& state)
{
    const int numVoices = static_cast<int>(state.range(0));

    auto mc = std::make_unique<MainController>();
    auto owner = std::make_unique<BenchOwner>(mc.get(), numVoices);

    ModulatorChain::BufferedChain::Setup setup;
    setup.parent = owner.get();
    setup.chainId = "GainModulation";

    auto slot = std::make_unique<ModulatorChain::BufferedChain>(setup);
    slot->setCopyMonophonicValues(true);

    for (int i = 0; i < NumModulators; ++i)
    {
        auto* m = new BenchTriangle(mc.get(), "LFO" + juce::String(i), 0.001f * static_cast<float>(i + 1));
        m->setIntensity(0.5f);
        slot->getChain()->getHandler()->add(m, nullptr);
    }

    slot->prepareToPlay(44100.0, BlockSize);

    for (int v = 0; v < numVoices; ++v)
        slot->startVoice(v);

    std::vector<float> voiceBuffer(BlockSize, 1.0f);

    for (auto _ : state)
    {
        slot->calculateMonophonicValues(0, BlockSize);

        for (int v = 0; v < numVoices; ++v)
        {
            slot->calculateVoiceValues(v, 0, BlockSize);

            if (const auto* values = slot->getVoiceValues(0))
                juce::FloatVectorOperations::multiply(voiceBuffer.data(), values, BlockSize);

            benchmark::DoNotOptimize(voiceBuffer.data());
        }
    }

    state.SetItemsProcessed(state.iterations() * numVoices * BlockSize);

    slot = nullptr;
    owner = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

void BM_PlainMultiplyLoop(benchmark::State& state)
{
    const int numVoices = static_cast<int>(state.range(0));

    std::vector<std::vector<float>> signals(NumModulators, std::vector<float>(BlockSize, 0.75f));
    std::vector<float> voiceBuffer(BlockSize, 1.0f);

    for (auto _ : state)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            for (const auto& s : signals)
                for (int i = 0; i < BlockSize; ++i)
                    voiceBuffer[static_cast<size_t>(i)] *= s[static_cast<size_t>(i)];

            benchmark::DoNotOptimize(voiceBuffer.data());
        }
    }

    state.SetItemsProcessed(state.iterations() * numVoices * BlockSize);
}

BENCHMARK(BM_ModulatorChainVoices)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_PlainMultiplyLoop)->Arg(1)->Arg(8)->Arg(32);

} // namespace

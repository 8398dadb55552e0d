// The repitch container at factor 0.7 on 512 stereo samples (there and
// back, no children), against JUCE's CatmullRomInterpolator used directly
// for the same two passes.

#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{

using namespace weavenet;

constexpr int NumSamples = 512;
constexpr double Factor = 0.7;

// Joins the processor base and the network holder in one object, so a network can be made here
// without a host; the processor base gets a null pointer.
class RepitchHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    RepitchHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

// The caller keeps phase, so the sine runs on from block to block without a jump. At 0.05 radians
// a sample, one period takes about 126 samples, and both channels get the same values.
void fillSine(juce::AudioBuffer<float>& b, int& phase)
{
    for (int i = 0; i < b.getNumSamples(); ++i, ++phase)
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.setSample(c, i, std::sin(static_cast<float>(phase) * 0.05f));
}

void BM_RepitchNetwork(benchmark::State& state)
{
    juce::ValueTree tree(PropertyIds::Network);
    tree.setProperty(PropertyIds::ID, "bench", nullptr);
    juce::ValueTree root(PropertyIds::Node), repitch(PropertyIds::Node);
    root.setProperty(PropertyIds::FactoryPath, "container.chain", nullptr);
    root.setProperty(PropertyIds::ID, "bench", nullptr);
    repitch.setProperty(PropertyIds::FactoryPath, "container.repitch", nullptr);
    repitch.setProperty(PropertyIds::ID, "repitch", nullptr);
    // The node list hangs below the root chain and the root below the network, so the tree is
    // complete before getOrCreate() reads it.
    root.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).addChild(repitch, -1, nullptr);
    tree.addChild(root, -1, nullptr);

    RepitchHolder holder;
    auto* network = holder.getOrCreate(tree);
    network->setNumChannels(2);
    network->prepareToPlay(44100.0, NumSamples);
    network->getNodeWithId("repitch")->getParameterFromName("RepitchFactor")->setValueAsync(Factor);

    juce::AudioBuffer<float> buffer(2, NumSamples);
    int phase = 0;

    for (auto _ : state)
    {
        // Refilled each round because the network gets pointers to this same buffer and its output
        // replaces the input.
        fillSine(buffer, phase);
        ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = NumSamples;
        network->process(d);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void BM_RepitchJuceDirect(benchmark::State& state)
{
    juce::CatmullRomInterpolator forth[2], back[2];
    // 512 / 0.7 is 731.43, rounded to 731 samples. The ratio is then taken from the rounded count,
    // 731 / 512 = 1.4277, so that 731 steps of 1 / r cover the 512 input samples.
    const int m = juce::roundToInt(NumSamples / Factor);
    const double r = static_cast<double>(m) / NumSamples;
    std::vector<float> work(static_cast<size_t>(2 * m));
    juce::AudioBuffer<float> buffer(2, NumSamples);
    int phase = 0;

    for (auto _ : state)
    {
        fillSine(buffer, phase);

        for (int c = 0; c < 2; ++c)
        {
            // Channel 0 uses work[0] to work[730], channel 1 the 731 floats after that.
            auto* w = work.data() + c * m;
            forth[c].process(1.0 / r, buffer.getReadPointer(c), w, m, NumSamples, 0);
            back[c].process(r, w, buffer.getWritePointer(c), NumSamples, m, 0);
        }

        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

BENCHMARK(BM_RepitchNetwork);
BENCHMARK(BM_RepitchJuceDirect);

} // namespace

// Containers against the loops they stand for, on 512 stereo samples at
// 44.1 kHz: an oversample4x container around a gain against JUCE's
// dsp::Oversampling called directly, fix32_block around a gain against a
// plain 32-sample loop, and a parallel clone container of 16 gains against a
// loop over 16 gain nodes.

#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/math/OpNode.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace
{

using namespace weavenet;

// Shared by preparation, processing and the item counts. It must stay a multiple of 32, because
// the plain loop works in whole chunks of 32.
constexpr int NumSamples = 512;
constexpr float Gain = 0.5f;

class BenchHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    BenchHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

// Builds the tree of one node. The "Nodes" child is made only when children are passed, so a leaf
// has none. A ValueTree is a handle to shared data: children are attached, not copied, and one
// tree can't sit under two parents.
juce::ValueTree node(const juce::String& path, const juce::String& id, std::initializer_list<juce::ValueTree> c = {})
{
    juce::ValueTree t(PropertyIds::Node);
    t.setProperty(PropertyIds::FactoryPath, path, nullptr);
    t.setProperty(PropertyIds::ID, id, nullptr);

    for (auto child : c)
        t.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).addChild(child, -1, nullptr);

    return t;
}

/** A network around one container; every "math.mul" in it set to Gain. */
struct Network
{
    // Wraps the container in an outer chain, then creates the network, sets its channels and
    // prepares it before any parameter is set. The gains are found by factory path, so a benchmark
    // can name its nodes freely. The list may hold entries whose node is gone, hence the null
    // check.
    explicit Network(juce::ValueTree container)
    {
        juce::ValueTree tree(PropertyIds::Network);
        tree.setProperty(PropertyIds::ID, "bench", nullptr);
        tree.addChild(node("container.chain", "bench", {container}), -1, nullptr);
        network = holder.getOrCreate(tree);
        network->setNumChannels(2);
        network->prepareToPlay(44100.0, NumSamples);

        for (auto& w : network->getNodeList(false))
            if (auto* n = w.get(); n != nullptr && n->getValueTree()[PropertyIds::FactoryPath] == "math.mul")
                n->getParameterFromName("Value")->setValueAsync(Gain);
    }

    // Both the id and the parameter name must exist in the network, as the lookups are used
    // directly.
    void set(const juce::String& id, const juce::String& parameter, double v)
    {
        network->getNodeWithId(id)->getParameterFromName(parameter)->setValueAsync(v);
    }

    void process(juce::AudioBuffer<float>& b)
    {
        // Only points at the buffer's own channels, so the result replaces the input. The buffer
        // needs two channels of at least NumSamples samples.
        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = NumSamples;
        network->process(d);
    }

    // getOrCreate hands back a plain pointer that is not deleted here, so network is usable only
    // as long as holder lives.
    BenchHolder holder;
    DspNetwork* network = nullptr;
};

void fill(juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < NumSamples; ++i)
            b.setSample(c, i, std::sin(static_cast<float>(i) * 0.03f));
}

// Shared loop for all the benchmarks in this file. The buffer is refilled every iteration because
// processing is in place: a gain of 0.5 would otherwise shrink the signal to 1/1024 after ten
// rounds. The filling is timed as well, equally for a container and its peer.
template <class F>
void run(benchmark::State& state, F&& process)
{
    juce::AudioBuffer<float> b(2, NumSamples);

    for (auto _ : state)
    {
        fill(b);
        process(b);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    // Counts sample frames, so a stereo block is 512 items, not 1024.
    state.SetItemsProcessed(state.iterations() * NumSamples);
}

void BM_Oversample4xContainer(benchmark::State& state)
{
    Network n(node("container.oversample4x", "os", {node("math.mul", "gain")}));
    run(state, [&](juce::AudioBuffer<float>& b) { n.process(b); });
}

void BM_Oversample4xJuceDirect(benchmark::State& state)
{
    // The second argument is an exponent: two stages of doubling give 4x. The last two turn off
    // maximum filter quality and integer latency.
    juce::dsp::Oversampling<float> os(2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    os.initProcessing(NumSamples);

    run(state,
        [&](juce::AudioBuffer<float>& b)
        {
            juce::dsp::AudioBlock<float> block(b);
            // The upsampled block lives in the oversampler's own memory, 2048 samples per channel
            // here. processSamplesDown then writes the result back into b through block.
            auto up = os.processSamplesUp(block);
            up.multiplyBy(Gain);
            os.processSamplesDown(block);
        });
}

void BM_Fix32BlockContainer(benchmark::State& state)
{
    Network n(node("container.fix32_block", "fix", {node("math.mul", "gain")}));
    run(state, [&](juce::AudioBuffer<float>& b) { n.process(b); });
}

void BM_Fix32PlainLoop(benchmark::State& state)
{
    run(state,
        [](juce::AudioBuffer<float>& b)
        {
            // Goes through 16 chunks, the last starting at sample 480, with one vector multiply
            // per channel in each.
            for (int start = 0; start < NumSamples; start += 32)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::multiply(b.getWritePointer(c, start), Gain, 32);
        });
}

void BM_Clone16ParallelContainer(benchmark::State& state)
{
    auto clone = node("container.clone", "clone");
    juce::ValueTree nodes(PropertyIds::Nodes);

    // Makes chains c0 to c15 holding gains g0 to g15, each id distinct. The list is put together
    // by hand because node() takes its children as a fixed initializer list.
    for (int i = 0; i < 16; ++i)
        nodes.addChild(node("container.chain", "c" + juce::String(i), {node("math.mul", "g" + juce::String(i))}), -1,
                       nullptr);

    clone.addChild(nodes, -1, nullptr);
    Network n(clone);
    // Matches the 16 chains built above; keep the two numbers equal.
    n.set("clone", "NumClones", 16);
    n.set("clone", "SplitSignal", 1);
    run(state, [&](juce::AudioBuffer<float>& b) { n.process(b); });
}

void BM_Clone16NodeLoop(benchmark::State& state)
{
    std::array<OpaqueNode, 16> gains;
    PrepareSpecs ps{44100.0, NumSamples, 2, nullptr};

    for (auto& g : gains)
    {
        // The node has to be created before it can be prepared or its parameter list read.
        // Parameter 0 receives the same Gain as the containers' nodes.
        g.create<math::OpNode<math::Operations::mul, 1>>();
        g.prepare(&ps);
        g.getParameterList().getReference(0).call(Gain);
    }

    // Allocated once outside the measured loop and shared by all the gains.
    juce::AudioBuffer<float> work(2, NumSamples);

    run(state,
        [&](juce::AudioBuffer<float>& b)
        {
            // As the gains take turns with one work buffer, each output must be added to b before
            // the next gain clears it.
            for (auto& g : gains)
            {
                work.clear();
                ProcessData d;
                d.data = const_cast<float**>(work.getArrayOfWritePointers());
                d.numChannels = 2;
                d.numSamples = NumSamples;
                g.process(d);

                for (int c = 0; c < 2; ++c)
                    b.addFrom(c, 0, work, c, 0, NumSamples);
            }
        });
}

} // namespace

BENCHMARK(BM_Oversample4xContainer);
BENCHMARK(BM_Oversample4xJuceDirect);
BENCHMARK(BM_Fix32BlockContainer);
BENCHMARK(BM_Fix32PlainLoop);
BENCHMARK(BM_Clone16ParallelContainer);
BENCHMARK(BM_Clone16NodeLoop);

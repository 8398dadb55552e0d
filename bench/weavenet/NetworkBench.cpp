// Networks of 32 chained gains and of a split of 8 gains at 512 stereo
// samples, against direct calls to the same nodes and against JUCE's
// AudioProcessorGraph with 32 gain processors. Then the loading of a stored
// network of 1,000, 2,000 and 4,000 gains (every eighth in a chain of its own).

#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/factory/NodeFactory.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/PropertyIds.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{

using namespace weavenet;

constexpr int NumSamples = 512;

// A gain cheap enough that the cost of the network around it shows. It is reached through the
// network in some benchmarks and called directly in others.
class BenchGain : public NodeBase
{
public:
    BenchGain(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d) {}

    void process(ProcessData& d) override
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], gain, d.numSamples);
    }

    void processFrame(FrameData& d) override
    {
        for (auto& s : d)
            s *= gain;
    }

    void reset() override {}

    // 32 of these in a row scale by 0.999^32, about 0.968, so an input of 0.5 leaves the chain
    // near 0.484.
    float gain = 0.999f;
};

class BenchFactory : public NodeFactory
{
public:
    // The name registered here and the factory's id together form the path "bench.gain" that the
    // trees below use. Changing either one means changing those paths as well.
    explicit BenchFactory(DspNetwork* n) : NodeFactory(n) { registerNode<BenchGain>("gain"); }
    juce::Identifier getId() const override { return "bench"; }
};

class BenchHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    BenchHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

// Builds a bare node description. A container also needs a Nodes child, which the callers add
// themselves.
juce::ValueTree makeNode(const juce::String& path, const juce::String& id)
{
    juce::ValueTree n(PropertyIds::Node);
    n.setProperty(PropertyIds::FactoryPath, path, nullptr);
    n.setProperty(PropertyIds::ID, id, nullptr);
    return n;
}

/** A holder with one prepared network: the root chain holding either 32
    gains or a split of 8 gains. */
struct NetworkFixture
{
    explicit NetworkFixture(bool split)
    {
        // The factory has to be known before getOrCreate reads the tree, since the tree names
        // "bench.gain". The destructor removes it under the same name, so each fixture leaves the
        // registration as it found it.
        NodeFactory::addAdditionalFactory("bench", [](DspNetwork* n) { return new BenchFactory(n); });

        juce::ValueTree tree(PropertyIds::Network);
        tree.setProperty(PropertyIds::ID, "bench", nullptr);
        auto root = makeNode("container.chain", "bench");
        auto parent = root.getOrCreateChildWithName(PropertyIds::Nodes, nullptr);

        if (split)
        {
            auto s = makeNode("container.split", "split");
            parent.addChild(s, -1, nullptr);
            // A ValueTree is a handle to shared data, so redirecting parent makes the loop below
            // fill the split, although the split already sits in the root chain.
            parent = s.getOrCreateChildWithName(PropertyIds::Nodes, nullptr);
        }

        for (int i = 0; i < (split ? 8 : 32); ++i)
            parent.addChild(makeNode("bench.gain", "g" + juce::String(i)), -1, nullptr);

        tree.addChild(root, -1, nullptr);
        // The tree is complete at this point, with all gains in place, and the channel count is
        // set before the network is prepared.
        network = holder.getOrCreate(tree);
        network->setNumChannels(2);
        network->prepareToPlay(44100.0, NumSamples);

        // The ids g0, g1 and so on are looked up in the order they were added, so gains lists the
        // nodes in processing order. The cast gives null if an id leads to another type of node.
        for (int i = 0; i < (split ? 8 : 32); ++i)
            gains.add(dynamic_cast<BenchGain*>(network->getNodeWithId("g" + juce::String(i))));

        buffer.setSize(2, NumSamples);
        buffer.clear();
    }

    ~NetworkFixture() { NodeFactory::removeAdditionalFactory("bench"); }

    ProcessData data()
    {
        ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = NumSamples;
        return d;
    }

    // The network and gains below are plain pointers to what was created through this holder, so
    // they are usable only as long as the fixture exists.
    BenchHolder holder;
    DspNetwork* network = nullptr;
    juce::Array<BenchGain*> gains;
    juce::AudioBuffer<float> buffer;
};

// Sets all channels to 0.5, the common input of the network and graph benchmarks.
void fill(juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.5f, b.getNumSamples());
}

void runNetwork(benchmark::State& state, bool split)
{
    NetworkFixture f(split);

    for (auto _ : state)
    {
        // Processing happens in place, so the input is restored each time. Without this, the chain
        // would multiply the signal by about 0.968 per iteration and fade it out. The refill is
        // part of the measured time, in the direct and JUCE variants too, so it cancels out when
        // they are compared.
        fill(f.buffer);
        auto d = f.data();
        f.network->process(d);
        benchmark::DoNotOptimize(f.buffer.getReadPointer(0));
    }
}

void BM_NetworkChain32(benchmark::State& state)
{
    runNetwork(state, false);
}

void BM_DirectChain32(benchmark::State& state)
{
    // The whole network is built here as well, but only to obtain its gain nodes. Calling the same
    // objects in the same order leaves the network's own overhead as the difference from
    // BM_NetworkChain32.
    NetworkFixture f(false);

    for (auto _ : state)
    {
        fill(f.buffer);
        auto d = f.data();

        for (auto* g : f.gains)
            g->process(d);

        benchmark::DoNotOptimize(f.buffer.getReadPointer(0));
    }
}

void BM_NetworkSplit8(benchmark::State& state)
{
    runNetwork(state, true);
}

void BM_DirectSplit8(benchmark::State& state)
{
    NetworkFixture f(true);
    // Allocated once outside the loop. original keeps the untouched input, and work is the scratch
    // copy for each gain after the first.
    juce::AudioBuffer<float> original(2, NumSamples), work(2, NumSamples);

    for (auto _ : state)
    {
        fill(f.buffer);
        // The copy must be taken before the first gain overwrites f.buffer, as the other seven
        // need the same input. Passing true lets the buffer keep its existing memory.
        original.makeCopyOf(f.buffer, true);
        auto d = f.data();
        // The first gain works directly in the output buffer, which saves one copy and one add.
        // The others add their results to it, so 0.5 ends up as 8 * 0.4995 = 3.996.
        f.gains[0]->process(d);

        for (int i = 1; i < f.gains.size(); ++i)
        {
            work.makeCopyOf(original, true);
            // Copying d keeps its channel and sample counts, and only the channel pointers are
            // redirected to the scratch buffer.
            ProcessData wd = d;
            wd.data = const_cast<float**>(work.getArrayOfWritePointers());
            f.gains[i]->process(wd);

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::add(f.buffer.getWritePointer(c), work.getReadPointer(c), NumSamples);
        }

        benchmark::DoNotOptimize(f.buffer.getReadPointer(0));
    }
}

// The counterpart of BenchGain for the JUCE graph. Apart from its stereo buses and processBlock,
// the overrides are the minimum that juce::AudioProcessor demands.
class GainProcessor : public juce::AudioProcessor
{
public:
    GainProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("In", juce::AudioChannelSet::stereo())
                                   .withOutput("Out", juce::AudioChannelSet::stereo()))
    {
    }

    // The factor has to match BenchGain::gain for the two chains to do the same arithmetic.
    void processBlock(juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.applyGain(0.999f); }

    const juce::String getName() const override { return "Gain"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

void BM_JuceGraph32(benchmark::State& state)
{
    using Graph = juce::AudioProcessorGraph;
    Graph graph;
    // The graph needs its channel layout first, because its input and output nodes take their
    // channel counts from it and connections to channels they lack are refused.
    graph.setPlayConfigDetails(2, 2, 44100.0, NumSamples);

    auto input =
        graph.addNode(std::make_unique<Graph::AudioGraphIOProcessor>(Graph::AudioGraphIOProcessor::audioInputNode));
    auto output =
        graph.addNode(std::make_unique<Graph::AudioGraphIOProcessor>(Graph::AudioGraphIOProcessor::audioOutputNode));
    // Marks the end of the chain built so far. Each pass connects it to the new gain and moves on,
    // giving input, gain 0 to gain 31, then output: 33 links of two channels, or 66 connections.
    auto previous = input;

    for (int i = 0; i < 32; ++i)
    {
        auto n = graph.addNode(std::make_unique<GainProcessor>());

        for (int c = 0; c < 2; ++c)
            graph.addConnection({{previous->nodeID, c}, {n->nodeID, c}});

        previous = n;
    }

    for (int c = 0; c < 2; ++c)
        graph.addConnection({{previous->nodeID, c}, {output->nodeID, c}});

    // Preparing after the last connection means the graph is set up for the finished chain and not
    // for a partial one.
    graph.prepareToPlay(44100.0, NumSamples);

    juce::AudioBuffer<float> buffer(2, NumSamples);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        fill(buffer);
        graph.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    graph.releaseResources();
}

} // namespace

void BM_NetworkLoad(benchmark::State& state)
{
    NodeFactory::addAdditionalFactory("bench", [](DspNetwork* n) { return new BenchFactory(n); });

    // The description is built once, outside the timed loop, so only the loading of it is
    // measured.
    juce::ValueTree tree(PropertyIds::Network);
    tree.setProperty(PropertyIds::ID, "bench", nullptr);
    auto root = makeNode("container.chain", "bench");
    auto parent = root.getOrCreateChildWithName(PropertyIds::Nodes, nullptr);

    for (int i = 0; i < (int)state.range(0); ++i)
    {
        auto gain = makeNode("bench.gain", "g" + juce::String(i));

        // Picks i = 7, 15, 23 and so on. With 1,000 gains this makes 125 inner chains, so 1,125
        // nodes are loaded below the root.
        if (i % 8 == 7)
        {
            auto chain = makeNode("container.chain", "c" + juce::String(i));
            chain.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).addChild(gain, -1, nullptr);
            // From here gain stands for the enclosing chain, so the line after the if appends
            // either the bare gain or its wrapper at the same position.
            gain = chain;
        }

        parent.addChild(gain, -1, nullptr);
    }

    tree.addChild(root, -1, nullptr);

    for (auto _ : state)
    {
        // A new holder each time has no network yet, so getOrCreate has to build one. Its
        // destruction at the end of the pass, and the copying of the tree, count towards the
        // measured time.
        BenchHolder holder;
        // Each load gets its own copy, so nothing done to the tree during loading carries over
        // into the next iteration.
        benchmark::DoNotOptimize(holder.getOrCreate(tree.createCopy()));
    }

    NodeFactory::removeAdditionalFactory("bench");
}

// The sizes double, so the time should double from step to step if loading is linear. A larger
// increase points to work that grows with the number of nodes already present.
BENCHMARK(BM_NetworkLoad)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkChain32);
BENCHMARK(BM_DirectChain32);
BENCHMARK(BM_NetworkSplit8);
BENCHMARK(BM_DirectSplit8);
BENCHMARK(BM_JuceGraph32);

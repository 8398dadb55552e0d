// The graph editor's canvas over a nested network of 300 nodes (ten chains
// of three splits of eight "math.mul" nodes and their containers): a full
// rebuild of the component tree, a layout, one paint of the whole canvas into
// an image, the part of it one full-HD screen shows, the cable overlay over
// the whole canvas and over one screen, and one frame of the
// 30 Hz repaint while the signal display is on (every container repaints). The counter frame_share is the time of a
// step divided by a 16 ms frame.

#include "bench/BenchMain.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/GraphEditorSetup.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/PropertyIds.h"

namespace
{

namespace ids = weavenet::PropertyIds;

class BenchHolder : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    BenchHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

juce::ValueTree node(const juce::String& path, const juce::String& id)
{
    juce::ValueTree n(ids::Node);
    n.setProperty(ids::FactoryPath, path, nullptr);
    n.setProperty(ids::ID, id, nullptr);
    n.addChild(juce::ValueTree(ids::Nodes), -1, nullptr);
    return n;
}

/** A macro on the split that drives the value of each of its nodes. */
void addMacro(juce::ValueTree& split)
{
    juce::ValueTree connections(ids::Connections);

    for (auto child : split.getChildWithName(ids::Nodes))
    {
        juce::ValueTree c(ids::Connection);
        c.setProperty(ids::NodeId, child[ids::ID], nullptr);
        c.setProperty(ids::ParameterId, "Value", nullptr);
        connections.addChild(c, -1, nullptr);
    }

    juce::ValueTree macro(ids::Parameter);
    macro.setProperty(ids::ID, "Macro", nullptr);
    macro.setProperty(ids::MinValue, 0.0, nullptr);
    macro.setProperty(ids::MaxValue, 1.0, nullptr);
    macro.setProperty(ids::Value, 0.5, nullptr);
    macro.addChild(connections, -1, nullptr);
    juce::ValueTree parameters(ids::Parameters);
    parameters.addChild(macro, -1, nullptr);
    split.addChild(parameters, -1, nullptr);
    split.setProperty(ids::ShowParameters, true, nullptr);
}

juce::ValueTree makeNetworkTree(int numCables = 0)
{
    auto root = node("container.chain", "net");
    int count = 1;

    for (int c = 0; c < 10; ++c)
    {
        auto chain = node("container.chain", "chain" + juce::String(c));
        ++count;

        for (int s = 0; s < 3; ++s)
        {
            auto split = node("container.split", "split" + juce::String(c) + "_" + juce::String(s));
            ++count;

            for (int m = 0; m < 8 && count < 300; ++m, ++count)
                split.getChildWithName(ids::Nodes).addChild(node("math.mul", "mul" + juce::String(count)), -1, nullptr);

            if (numCables > 0)
            {
                auto nodes = split.getChildWithName(ids::Nodes);

                while (nodes.getNumChildren() > numCables)
                    nodes.removeChild(nodes.getNumChildren() - 1, nullptr);

                numCables -= nodes.getNumChildren();
                addMacro(split);
            }

            chain.getChildWithName(ids::Nodes).addChild(split, -1, nullptr);
        }

        root.getChildWithName(ids::Nodes).addChild(chain, -1, nullptr);
    }

    juce::ValueTree network(ids::Network);
    network.setProperty(ids::ID, "net", nullptr);
    network.addChild(root, -1, nullptr);
    return network;
}

struct Fixture
{
    explicit Fixture(int numCables = 0)
    {
        weavenet::GraphEditorSetup::install();
        network = holder.getOrCreate(makeNetworkTree(numCables));
        graph = std::make_unique<weavenet::DspNetworkGraph>(network);
    }

    BenchHolder holder;
    weavenet::DspNetwork* network = nullptr;
    std::unique_ptr<weavenet::DspNetworkGraph> graph;
};

void report(benchmark::State& state)
{
    // seconds per step / 0.016
    state.counters["frame_share"] = benchmark::Counter((double)state.iterations() * 0.016,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Rebuild(benchmark::State& state)
{
    Fixture f;

    for (auto _ : state)
        f.graph->rebuildNodes();

    report(state);
}

void BM_Layout(benchmark::State& state)
{
    Fixture f;

    for (auto _ : state)
        f.graph->resizeNodes();

    report(state);
}

void BM_Paint(benchmark::State& state)
{
    Fixture f;

    for (auto _ : state)
        benchmark::DoNotOptimize(f.graph->createComponentSnapshot(f.graph->getLocalBounds(), true, 1.0f));

    report(state);
}

// What a frame shows: the canvas part inside a full-HD viewport scrolled to
// the middle of the network.
void BM_PaintScreen(benchmark::State& state)
{
    Fixture f;
    const auto screen =
        f.graph->getLocalBounds().withSizeKeepingCentre(juce::jmin(1920, f.graph->getWidth()), 1080).withX(0);

    for (auto _ : state)
        benchmark::DoNotOptimize(f.graph->createComponentSnapshot(screen, true, 1.0f));

    report(state);
}

// The overlay alone over the network with 200 macro cables (a macro on each
// split drives its nodes until 200 cables exist), painted into the canvas's
// image once per iteration.
void BM_OverlayCables(benchmark::State& state)
{
    Fixture f(200);
    juce::Image image(juce::Image::RGB, f.graph->getWidth(), f.graph->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g(image);
        f.graph->paintOverChildren(g);
    }

    report(state);
}

// The same overlay as one frame paints it: clipped to a full-HD viewport
// scrolled to the middle of the network.
void BM_OverlayCablesScreen(benchmark::State& state)
{
    Fixture f(200);
    const auto screen =
        f.graph->getLocalBounds().withSizeKeepingCentre(juce::jmin(1920, f.graph->getWidth()), 1080).withX(0);
    juce::Image image(juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(-screen.getPosition());
        g.reduceClipRegion(screen);
        f.graph->paintOverChildren(g);
    }

    report(state);
}

void BM_SignalDisplayFrame(benchmark::State& state)
{
    Fixture f;
    weavenet::DspNetworkGraph::Actions::toggleSignalDisplay(*f.graph);

    for (auto _ : state)
        benchmark::DoNotOptimize(f.graph->createComponentSnapshot(f.graph->getLocalBounds(), true, 1.0f));

    report(state);
}

BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayCables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayCablesScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalDisplayFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}

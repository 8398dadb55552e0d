// Control nodes against the direct calls they replace: a clone cable sending
// one value per clone to 128 cloned gains against a loop of 128 parameter
// calls (and the clone holder's per-clone send against the same calls,
// interleaved), and a multiply-add node through an eight-target chain against eight
// direct calls of the same setters.

#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/control/MultiParameter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

namespace
{

using namespace weavenet;

// Sets the number of chains built, the clone count and the size of every send loop, so they can't
// drift apart.
constexpr int NumClones = 128;

class BenchHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    BenchHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
    bool isPolyphonic() const override { return false; }
};

// Makes a node without children; callers add a "Nodes" child where they need one.
juce::ValueTree makeNode(const juce::String& path, const juce::String& id)
{
    juce::ValueTree n(PropertyIds::Node);
    n.setProperty(PropertyIds::FactoryPath, path, nullptr);
    n.setProperty(PropertyIds::ID, id, nullptr);
    return n;
}

/** 128 clones of a gain, and a clone cable whose output drives them. */
struct ClonedGains
{
    // Builds the whole tree first, then lets the holder create the network from it, and only then
    // looks nodes up by id to wire the cable. The chains are c1 to c128, their gains g1 to g128,
    // and the clone container is plain "c".
    ClonedGains()
    {
        auto clone = makeNode("container.clone", "c");
        auto nodes = clone.getOrCreateChildWithName(PropertyIds::Nodes, nullptr);

        for (int i = 1; i <= NumClones; ++i)
        {
            auto chain = makeNode("container.chain", "c" + juce::String(i));
            chain.getOrCreateChildWithName(PropertyIds::Nodes, nullptr)
                .addChild(makeNode("core.gain", "g" + juce::String(i)), -1, nullptr);
            nodes.addChild(chain, -1, nullptr);
        }

        auto root = makeNode("container.chain", "root");
        auto rootNodes = root.getOrCreateChildWithName(PropertyIds::Nodes, nullptr);
        rootNodes.addChild(clone, -1, nullptr);
        rootNodes.addChild(makeNode("control.clone_cable", "cc"), -1, nullptr);

        juce::ValueTree network(PropertyIds::Network);
        network.setProperty(PropertyIds::ID, "net", nullptr);
        network.addChild(root, -1, nullptr);
        net = holder.getOrCreate(network);
        // Brings the clone count up to the 128 chains that were built, before their parameters are
        // collected.
        net->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(NumClones);

        auto* chain = new parameter::dynamic_chain<true>();

        for (int i = 1; i <= NumClones; ++i)
        {
            auto p = net->getNodeWithId("g" + juce::String(i))->getParameterFromName("Gain")->getDynamicParameter();
            // Ids count from 1 but the vector from 0: gains[0] belongs to g1 and gains[127] to
            // g128. The chain receives its targets in the same order.
            gains.push_back(p);
            chain->addTarget(p, false);
        }

        // The result is used without a check, so "cc" has to be created as an
        // InterpretedCableNode.
        cable = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("cc"));
        cable->getParameterHolder()->setParameter(net->getNodeWithId("g1"), chain);
        // Parameter 1 of the cable is the input that the benchmark drives.
        value = cable->getParameterFromIndex(1)->getDynamicParameter();
    }

    // Declared first and so destroyed last, after the parameter pointers below have been released.
    BenchHolder holder;
    DspNetwork* net = nullptr;
    InterpretedCableNode* cable = nullptr;
    parameter::dynamic_base::Ptr value;
    std::vector<parameter::dynamic_base::Ptr> gains;
};

void BM_CloneCableTo128Clones(benchmark::State& state)
{
    ClonedGains g;
    double v = 0.0;

    for (auto _ : state)
    {
        // A ramp from 0 to about 0.99 that then starts again, so that two successive iterations
        // never send the same value.
        v = v < 0.99 ? v + 0.001 : 0.0;
        g.value->call(v);
        // Reads the last gain, the one at the end of the send, so that the work has a visible
        // result.
        benchmark::DoNotOptimize(g.gains.back()->getDisplayValue());
    }

    // One item is one gain updated, which makes the figure comparable with the direct calls.
    state.SetItemsProcessed(state.iterations() * NumClones);
}
BENCHMARK(BM_CloneCableTo128Clones);

void BM_DirectCallsTo128Gains(benchmark::State& state)
{
    ClonedGains g;
    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 0.99 ? v + 0.001 : 0.0;

        for (int i = 0; i < NumClones; ++i)
        {
            // the "Spread" value of clone i, mapped into the gain's range
            const auto x = (static_cast<double>(i) / (NumClones - 1) - 0.5) * v + 0.5;
            // With v = 0.5 the first gain gets 0.25, the last 0.75 and the others lie evenly
            // between. call takes a value in the gain's own range, so x is converted first.
            auto* t = g.gains[static_cast<size_t>(i)].get();
            t->call(t->fromNormalised(x));
        }

        benchmark::DoNotOptimize(g.gains.back()->getDisplayValue());
    }

    state.SetItemsProcessed(state.iterations() * NumClones);
}
BENCHMARK(BM_DirectCallsTo128Gains);

/** The clone holder's own per-clone send to 128 clones against the same
    direct calls, interleaved in every iteration so that both meet the same
    load; the counters give the time of each per block and their ratio. */
void BM_SendToCloneAgainstDirect(benchmark::State& state)
{
    ClonedGains g;
    // The cast is dereferenced at once, so the cable's parameter holder has to be a clone_holder.
    auto& holder = *dynamic_cast<parameter::clone_holder*>(g.cable->getParameterHolder());
    double v = 0.0, cloneTime = 0.0, directTime = 0.0;
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        v = v < 0.99 ? v + 0.001 : 0.0;
        // Captures v by value, so it has to be made after v has moved on. Both loops call it,
        // which puts its cost on both sides.
        auto x = [v](int i) { return (static_cast<double>(i) / (NumClones - 1) - 0.5) * v + 0.5; };

        const auto t0 = Clock::now();

        for (int i = 0; i < NumClones; ++i)
            holder.callEachClone(i, x(i));

        // Ends the clone timing and starts the direct one, so nothing falls between the two.
        const auto t1 = Clock::now();

        for (int i = 0; i < NumClones; ++i)
        {
            auto* t = g.gains[static_cast<size_t>(i)].get();
            t->call(t->fromNormalised(x(i)));
        }

        const auto t2 = Clock::now();
        cloneTime += std::chrono::duration<double, std::nano>(t1 - t0).count();
        directTime += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(g.gains.back()->getDisplayValue());
    }

    // At least 1, so that the means never divide by zero.
    const auto n = static_cast<double>(juce::jmax<benchmark::IterationCount>(1, state.iterations()));
    state.counters["clone_ns"] = cloneTime / n;
    state.counters["direct_ns"] = directTime / n;
    // Above 1 the clone send is the slower: 3000 ns against 2000 ns gives 1.5. Without any direct
    // time it is 0.
    state.counters["ratio"] = directTime > 0.0 ? cloneTime / directTime : 0.0;
}
BENCHMARK(BM_SendToCloneAgainstDirect);

/** Eight setters, each with the range 20..20000 of its parameter. */
struct Targets
{
    // The untyped pointer must point at a double; dynamic_base is given this function together
    // with the address to write to.
    static void set(void* o, double v) { *static_cast<double*>(o) = v; }

    Targets()
    {
        // One stored range is enough, as all eight parameters read theirs from the same tree.
        juce::ValueTree tree("Parameter");
        runa::ParameterRange::storeToValueTree(tree, runa::ParameterRange(20.0, 20000.0), nullptr);

        for (auto& v : values)
        {
            // Keeps the address of an array element, so a Targets object must not be copied or
            // moved while its chain is in use.
            parameter::dynamic_base::Ptr t = new parameter::dynamic_base(set, &v);
            t->updateRange(tree);
            chain->addTarget(t, false);
        }
    }

    std::array<double, 8> values{};
    juce::ReferenceCountedObjectPtr<parameter::dynamic_chain<true>> chain{new parameter::dynamic_chain<true>()};
};

void BM_PmaThroughEightTargetChain(benchmark::State& state)
{
    using Pma = control::multi_parameter<1, parameter::dynamic_base_holder, control::multilogic::pma>;
    // Declared before the node, so the node is destroyed first and the chain and values outlive
    // it.
    Targets t;
    OpaqueNode n;
    n.create<Pma>();
    // Connected before any parameter is called, so the chain is in place when the first value goes
    // out. No node is given for it.
    static_cast<Pma*>(n.getObjectPtr())->getParameter().setParameter(nullptr, t.chain.get());
    // Parameter 1 is the factor, equal to the 0.5 in the direct version; parameter 0 takes the
    // moving value. The offset is not set.
    n.getParameterList().getReference(1).call(0.5);
    auto& valueParameter = n.getParameterList().getReference(0);
    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 0.99 ? v + 0.001 : 0.0;
        valueParameter.call(v);
        benchmark::DoNotOptimize(t.values[7]);
    }
}
BENCHMARK(BM_PmaThroughEightTargetChain);

void BM_DirectPmaToEightTargets(benchmark::State& state)
{
    Targets t;
    const runa::ParameterRange range(20.0, 20000.0);
    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 0.99 ? v + 0.001 : 0.0;
        // The same multiply and clamp as the node's. As v stays below 1, x stays below 0.5 and the
        // limits are not reached.
        const auto x = juce::jlimit(0.0, 1.0, 0.5 * v);

        // The range conversion is repeated for each target, not done once, because each parameter
        // in the chain has a range of its own.
        for (auto& target : t.values)
            Targets::set(&target, range.convertFrom0to1(x, true));

        benchmark::DoNotOptimize(t.values[7]);
    }
}
BENCHMARK(BM_DirectPmaToEightTargets);

} // namespace

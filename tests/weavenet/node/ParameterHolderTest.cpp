// Scaled and unscaled chains, the clone holder and the control-node outputs.
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/templates/ParameterNodeBase.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using parameter::dynamic_base;

// Collects, in order, the values a parameter callback receives. Targets keep only the address of a
// Recorder, so each one is declared before the chain that holds its target and is destroyed after
// it.
struct Recorder
{
    static void call(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

// Builds a callback target and hands it its range through a value tree, because updateRange reads
// the stored properties rather than a range object. A start above the end, as in 2.0 to 0.0,
// stores an inverted range. The target keeps the address of r, so r has to outlive it.
dynamic_base::Ptr targetWithRange(Recorder& r, double start, double end, double step = 0.0, double skew = 1.0)
{
    dynamic_base::Ptr t = new dynamic_base(Recorder::call, &r);
    juce::ValueTree tree(PropertyIds::Parameter);
    runa::ParameterRange::storeToValueTree(tree, runa::ParameterRange(start, end, step, skew), nullptr);
    t->updateRange(tree);
    return t;
}

// One chain sends the same four inputs to five targets, so each difference in the recorded values
// comes from the target's own range or from its unscaled flag, the second argument of addTarget.
TEST(DynamicChain, ScalesIntoEachTargetsRangeUnlessTheTargetIsUnscaled)
{
    Recorder wide, stepped, inverted, raw, skewed;
    parameter::dynamic_chain<true> chain;
    chain.addTarget(targetWithRange(wide, 20.0, 20000.0), false);
    chain.addTarget(targetWithRange(stepped, 20.0, 20000.0, 1.0), false);
    chain.addTarget(targetWithRange(inverted, 2.0, 0.0), false);
    chain.addTarget(targetWithRange(raw, 20.0, 20000.0), true);
    chain.addTarget(targetWithRange(skewed, 0.0, 100.0, 0.0, 0.5), false);

    // The position in this list is the index used in the recorded values below: 1 is 0.3 and 3 is
    // 0.3001.
    for (double v : {0.0, 0.3, 1.0, 0.3001})
        chain.call(v);

    // The middle value is 20 + 19980 * 0.3 = 6014. The fourth input is left to the stepped target.
    const std::vector<double> expectedWide{20.0, 20.0 + 19980.0 * 0.3, 20000.0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(wide.values[i], expectedWide[i], 1e-9);

    // 0.3001 scales to 20 + 5995.998 = 6015.998. Rounding to the nearest step would give 6016, so
    // 6015 shows that the value is cut down to the step below it.
    EXPECT_NEAR(stepped.values[3], 6015.0, 1e-9) << "snapped down to its step";
    // The input 0.3 becomes 1 - 0.3 = 0.7, and 0.7 of the range 0..2 is 1.4.
    EXPECT_NEAR(inverted.values[1], 1.4, 1e-9) << "an inverted range gets 1 - n";
    EXPECT_EQ(raw.values, (std::vector<double>{0.0, 0.3, 1.0, 0.3001}));
    // With a skew of 0.5 the input is raised to 1 / 0.5 = 2, so 0.3 becomes 0.09 and the target
    // gets 9.0.
    EXPECT_NEAR(skewed.values[1], 100.0 * std::exp(std::log(0.3) / 0.5), 1e-9);

    // the source range is undone first, inverted as well
    Recorder unit;
    // The input 2.5 lies a quarter into 0..10, and the inversion turns 0.25 into 0.75. The target
    // range 0..1 then passes that on unchanged.
    parameter::dynamic_chain<true> fromInverted;
    juce::ValueTree source(PropertyIds::Parameter);
    source.setProperty(MinValue, 10.0, nullptr);
    source.setProperty(MaxValue, 0.0, nullptr);
    fromInverted.setSourceRange(source);
    fromInverted.addTarget(targetWithRange(unit, 0.0, 1.0), false);
    fromInverted.call(2.5);
    EXPECT_NEAR(unit.values.back(), 0.75, 1e-9);
}

TEST(DynamicChain, FortyTargetsAreCalledInOrderAndAnUnscaledChainPassesValues)
{
    std::vector<int> order;
    // One numbered target. The order pointer is shared by all entries, while the value starts at
    // -1.0, which neither chain sends.
    struct Entry
    {
        std::vector<int>* order;
        int index;
        double value = -1.0;
    };

    std::vector<Entry> entries;
    // The targets keep the address of their entry, so the vector must not reallocate while the
    // loop fills it.
    entries.reserve(40);

    parameter::dynamic_chain<true> scaled;
    parameter::dynamic_chain<false> unscaled;

    auto record = [](void* o, double v)
    {
        auto* e = static_cast<Entry*>(o);
        e->order->push_back(e->index);
        e->value = v;
    };

    for (int i = 0; i < 40; ++i)
    {
        entries.push_back({&order, i});
        // Both chains hold this same target, so a call from either one writes to the same entry.
        dynamic_base::Ptr t = new dynamic_base(record, &entries.back());
        scaled.addTarget(t, false);
        unscaled.addTarget(t, false);
    }

    ASSERT_EQ(scaled.getNumTargets(), 40);
    // The scaled chain runs first. Its results are overwritten by the unscaled call, which is why
    // only 7.0 is checked at the end.
    scaled.call(0.25);
    unscaled.call(7.0);

    ASSERT_EQ(order.size(), 80u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
        // The second chain's calls begin at position 40, after the forty calls of the first.
        EXPECT_EQ(order[static_cast<size_t>(40 + i)], i);
        // 7.0 lies outside 0..1 and still arrives as it was sent, so the unscaled chain neither
        // clamps nor converts.
        EXPECT_EQ(entries[static_cast<size_t>(i)].value, 7.0);
    }
}

//==============================================================================

class CloneHolderTest : public NetworkTest
{
protected:
    /** Three clones holding the gains g1 .. g3 (Gain 0..2), and a gain "out" beside them. */
    DspNetwork* makeClones()
    {
        // The clones are grandchildren of the container's tree: they sit in a Nodes child, which
        // is filled first and then attached.
        auto clone = node("container.clone", "c");
        juce::ValueTree nodes(Nodes);

        for (int i = 1; i <= 3; ++i)
            nodes.addChild(node("container.chain", "c" + juce::String(i), {node("test.gain", "g" + juce::String(i))}),
                           -1, nullptr);

        clone.addChild(nodes, -1, nullptr);
        return make(network("net", node("container.chain", "net", {clone, node("test.gain", "out")})));
    }

    static double gainOf(DspNetwork* n, const juce::String& id) { return get<GainNode>(n, id)->value.load(); }

    /** The chain a connection list to the three gains would build. */
    static dynamic_base::Ptr chainOfGains(DspNetwork* n)
    {
        // The raw pointer becomes reference counted when it is returned as a Ptr, which then owns
        // the chain.
        auto* chain = new parameter::dynamic_chain<true>();

        for (auto id : {"g1", "g2", "g3"})
            chain->addTarget(n->getNodeWithId(id)->getParameterFromName("Gain")->getDynamicParameter(), false);

        return chain;
    }
};

TEST_F(CloneHolderTest, EachCloneGetsItsOwnValueAndKeepsItThroughARebuild)
{
    auto* n = makeClones();
    parameter::clone_holder::Ptr h = new parameter::clone_holder();
    // The holder is given a node inside the first clone and works out one target for each clone.
    // That is why callEachClone(0, ...) moves g1 alone, although the chain passed in reaches all
    // three gains.
    h->setParameter(n->getNodeWithId("g1"), chainOfGains(n));
    ASSERT_EQ(h->getNumCloneTargets(), 3);

    h->callEachClone(0, 0.25);
    h->callEachClone(2, 1.0);
    EXPECT_DOUBLE_EQ(gainOf(n, "g1"), 0.5) << "0..1 into the range 0..2";
    EXPECT_DOUBLE_EQ(gainOf(n, "g3"), 2.0);
    // Index 1 was never sent, yet it counts: the number of stored values is the highest index plus
    // one.
    EXPECT_EQ(h->getNumCloneValues(), 3);

    // a later change reaches the gains outside the holder; a rebuild sends the kept values again
    for (auto id : {"g1", "g3"})
        n->getNodeWithId(id)->getParameterFromName("Gain")->getDynamicParameter()->call(0.0);

    // Both gains stand at 0.0 here, so 0.5 and 2.0 can only come from the stored inputs 0.25 and
    // 1.0, scaled once more.
    h->rebuildPerCloneTargets();
    EXPECT_DOUBLE_EQ(gainOf(n, "g1"), 0.5);
    EXPECT_DOUBLE_EQ(gainOf(n, "g3"), 2.0);

    // the plain call still reaches every clone through the one target
    h->call(0.5);
    for (auto id : {"g1", "g2", "g3"})
        EXPECT_DOUBLE_EQ(gainOf(n, id), 1.0) << id;

    // There are three clones, so index 3 has no gain to drive. Its value is stored all the same
    // and can be read back.
    h->callEachClone(3, 0.5);
    EXPECT_EQ(h->getNumCloneValues(), 4) << "a new index adds one stored value";
    EXPECT_DOUBLE_EQ(h->getCloneValue(3), 0.5);

    // an index past the stored ones keeps its own place, not the next free one
    h->callEachClone(10, 0.75);
    EXPECT_DOUBLE_EQ(h->getCloneValue(10), 0.75);
    // The places between the old end and index 10 are filled with 0.0.
    EXPECT_DOUBLE_EQ(h->getCloneValue(4), 0.0);
    EXPECT_EQ(h->getNumCloneValues(), 11);

    // beyond the largest clone count it is ignored
    h->callEachClone(parameter::clone_holder::MaxClones, 1.0);
    // Valid indices run from 0 to MaxClones - 1, so this call must not grow the stored values.
    EXPECT_EQ(h->getNumCloneValues(), 11);
}

TEST_F(CloneHolderTest, AnUnscaledTargetOfAChainGetsTheRawValueInEveryClone)
{
    // two gains per clone, "a" and "b" (Gain 0..2); the output drives a1 and,
    // unscaled as a registered parameter would be, b1
    auto clone = node("container.clone", "c");
    juce::ValueTree nodes(Nodes);

    for (int i = 1; i <= 3; ++i)
    {
        const auto k = juce::String(i);
        nodes.addChild(node("container.chain", "c" + k, {node("test.gain", "a" + k), node("test.gain", "b" + k)}), -1,
                       nullptr);
    }

    clone.addChild(nodes, -1, nullptr);
    auto* n = make(network("net", node("container.chain", "net", {clone})));
    // Looks up the parameter object that belongs to a node's Gain, the kind of target a chain
    // takes.
    auto gain = [n](const char* id)
    { return n->getNodeWithId(id)->getParameterFromName("Gain")->getDynamicParameter(); };

    auto* chain = new parameter::dynamic_chain<true>();
    // The chain names targets in the first clone only. The holder has to find the matching gains
    // in the other clones and keep each target's unscaled flag while doing so.
    chain->addTarget(gain("a1"), false);
    chain->addTarget(gain("b1"), true);

    parameter::clone_holder::Ptr h = new parameter::clone_holder();
    h->setParameter(n->getNodeWithId("a1"), chain);
    // The count is one per clone, not one per gain: six gains in three clones give 3.
    ASSERT_EQ(h->getNumCloneTargets(), 3);

    h->callEachClone(0, 0.25);
    h->callEachClone(2, 0.75);
    EXPECT_DOUBLE_EQ(gainOf(n, "a1"), 0.5) << "0..1 into the range 0..2";
    EXPECT_DOUBLE_EQ(gainOf(n, "b1"), 0.25) << "unscaled";
    // The third clone gets 0.75 * 2 = 1.5 on its scaled gain and the plain 0.75 on the other,
    // which proves that the flag was carried over from the first clone.
    EXPECT_DOUBLE_EQ(gainOf(n, "a3"), 1.5);
    EXPECT_DOUBLE_EQ(gainOf(n, "b3"), 0.75);
}

// One thread keeps sending values while this one changes the clone count, rebuilds the targets and
// reconnects the output. Apart from the final count, the test passes by getting through this
// without a crash or a hang.
TEST_F(CloneHolderTest, SendsWhileTheClonesChangeAndTheOutputReconnects)
{
    auto clone = node("container.clone", "c");
    juce::ValueTree nodes(Nodes);

    for (int i = 1; i <= 64; ++i)
        nodes.addChild(node("container.chain", "c" + juce::String(i), {node("test.gain", "g" + juce::String(i))}), -1,
                       nullptr);

    clone.addChild(nodes, -1, nullptr);
    auto* n = make(network("net", node("container.chain", "net", {clone})));
    auto* first = n->getNodeWithId("g1");
    auto gain = first->getParameterFromName("Gain")->getDynamicParameter();

    parameter::clone_holder::Ptr h = new parameter::clone_holder();
    // The target is a single parameter this time, not a chain, so the holder has to accept both.
    h->setParameter(first, gain);
    std::atomic<bool> running{true};

    std::thread audio(
        [&]
        {
            // The block limit ends the thread even if the flag is never cleared. The values sent
            // cycle from 0.0 to 0.9.
            for (int block = 0; running.load() && block < 5000; ++block)
                for (int i = 0; i < 64; ++i)
                    h->callEachClone(i, (block % 10) * 0.1);
        });

    for (int i = 0; i < 40; ++i)
    {
        // i runs from 0 to 39, so the requested count climbs from 1 to 40 and stays below the 64
        // indices being sent.
        n->getNodeWithId("c")->getParameterFromName("NumClones")->setValueAsync(1 + i % 64);
        h->rebuildPerCloneTargets();

        if (i % 4 == 0)
            h->setParameter(first, gain);
    }

    running = false;
    // The join comes before the holder is read and before it goes out of scope, because the thread
    // uses it by reference.
    audio.join();
    // The last requested clone count is 40, but 64 values are stored: they follow the indices
    // sent, not the number of clones.
    EXPECT_EQ(h->getNumCloneValues(), 64);
}

TEST_F(CloneHolderTest, AnUnclonedTargetIsErrorTwentyTwoAndLeavesNoTarget)
{
    auto* n = makeClones();
    auto* out = n->getNodeWithId("out");
    parameter::clone_holder::Ptr h = new parameter::clone_holder();
    // This gain sits beside the clone container, not inside it, so the holder finds no clones to
    // spread over. It reports the error on the node and drops the target.
    h->setParameter(out, out->getParameterFromName("Gain")->getDynamicParameter());

    EXPECT_TRUE(n->getErrorHandler().hasError(out, Error::CloneMismatch));
    EXPECT_TRUE(
        n->getErrorHandler().getErrorMessageForNode(out).contains("Can't connect clone source to uncloned node"));
    EXPECT_EQ(h->getTarget(), nullptr);
    EXPECT_EQ(h->getNumCloneTargets(), 0);
    // Without targets the call has no effect. A scaled 1.0 would have shown up as 2.0.
    h->callEachClone(0, 1.0);
    EXPECT_DOUBLE_EQ(gainOf(n, "out"), 1.0) << "the default; nothing was sent";
}

TEST_F(CloneHolderTest, TheNodeFindsItsCloneContainerAndTheNetworkListsNodesByClass)
{
    auto* n = makeClones();
    auto* c = get<CloneNode>(n, "c");

    EXPECT_EQ(n->getNodeWithId("g2")->findParentCloneNode(), c);
    EXPECT_EQ(n->getNodeWithId("c2")->findParentCloneNode(), c);
    EXPECT_EQ(n->getNodeWithId("out")->findParentCloneNode(), nullptr);
    // The search starts above the node itself, so a clone container is not its own parent.
    EXPECT_EQ(c->findParentCloneNode(), nullptr);

    EXPECT_EQ(n->getListOfNodesWithType<CloneNode>(false).size(), 1);
    // These are g1 to g3 and the gain beside the clones. With the five containers they make up the
    // nine nodes of the full list.
    EXPECT_EQ(n->getListOfNodesWithType<GainNode>(false).size(), 4);
    EXPECT_EQ(n->getListOfNodesWithType<NodeContainer>(false).size(), 5) << "root, clone and three chains";
    EXPECT_EQ(n->getNodeList(false).size(), 9);

    // a node outside the root's tree is listed only when unused nodes are asked for
    auto unused = n->create("test.gain", "loose");
    ASSERT_TRUE(unused.isObject());
    EXPECT_EQ(n->getNodeList(false).size(), 9);
    EXPECT_EQ(n->getNodeList(true).size(), 10);
}

TEST_F(CloneHolderTest, WithoutARootNothingIsInUse)
{
    // An empty Node tree gives the network no root, so there is no tree that a node could be in
    // use in.
    auto* n = make(network("net", juce::ValueTree(Node)));
    ASSERT_EQ(n->getRootNode(), nullptr);
    n->create("test.gain", "loose");
    EXPECT_TRUE(n->getNodeList(false).isEmpty());
    EXPECT_EQ(n->getNodeList(true).size(), 1);
}

//==============================================================================

TEST_F(CloneHolderTest, ControlNodeOutputsRecordTheNodeAsAControlNode)
{
    // Declared ahead of the three nodes below, since constructing them is what puts their ids on
    // the registry's list.
    NodePropertyRegistry::Holder registry;
    auto* n = makeClones();

    control::pimpl::parameter_node_base<parameter::dynamic_base_holder> single("ctl_single");
    control::pimpl::parameter_node_base<parameter::clone_holder> clones("ctl_clones");
    control::pimpl::parameter_node_base<parameter::dynamic_list> list("ctl_list");

    const auto ids = registry->getNodeIds("IsControlNode");
    for (auto id : {"ctl_single", "ctl_clones", "ctl_list"})
        EXPECT_TRUE(ids.contains(id)) << id;

    // the list binds to the node it is initialised with
    auto* outputs = n->getNodeWithId("out");
    list.initialise(outputs);
    // Only the node's property is changed here. The list has to pick up the new count from the
    // node it was bound to.
    outputs->setNodeProperty(NumParameters, 3);
    EXPECT_EQ(list.getParameter().getNumParameters(), 3);

    Recorder r;
    // The plain holder takes a target without a node, and this target was given no range, so 0.4
    // arrives unchanged.
    single.getParameter().setParameter(nullptr, new dynamic_base(Recorder::call, &r));
    single.getParameter().call(0.4);
    EXPECT_EQ(r.values.back(), 0.4);
}

} // namespace
} // namespace test
} // namespace weavenet

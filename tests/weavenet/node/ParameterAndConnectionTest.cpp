/*
 * Tests how parameter values travel from a tree or a live call through dynamic targets into nodes,
 * and how connections between parameters are made, scaled, removed and restored. A macro parameter
 * sends its value to a holder, which forwards it to a single target or to a chain that converts
 * between ranges. Connections live in the value trees, so editing, removing or undoing tree
 * children has to rebuild the live targets. The last part does the same for nodes with a variable
 * number of outputs, whose targets are stored per output.
 */
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/ChainNode.h"
#include "weavenet/network/DynamicChainBuilder.h"

#include <cmath>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using parameter::dynamic_base;
using parameter::dynamic_base_holder;

// Stands in for a node's parameter callback and keeps the received values in order. The object
// pointer is cast without a check, so it must point to a Recorder that outlives the target using
// it.
struct Recorder
{
    static void call(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

TEST(DynamicBase, InertTargetsRecordAndHoldersForward)
{
    // The target has a function but no object. Recorder::call would dereference the null pointer,
    // so the target must skip the function and just remember the value for display.
    dynamic_base::Ptr inert = new dynamic_base(Recorder::call, nullptr);
    inert->call(0.3);
    EXPECT_DOUBLE_EQ(inert->getDisplayValue(), 0.3);

    juce::ValueTree t(PropertyIds::Parameter);
    t.setProperty(MinValue, 2.0, nullptr);
    t.setProperty(MaxValue, 1.0, nullptr);
    inert->updateRange(t);
    // A minimum of 2 above a maximum of 1 is read as an inverted range: the ends are swapped, so
    // start is 1, and the direction is kept in the flag.
    EXPECT_TRUE(inert->getRange().inverted);
    EXPECT_DOUBLE_EQ(inert->getRange().start, 1.0);
    EXPECT_FALSE(inert->getRange().identity);

    // A tree without range properties counts as identity, which also replaces the inverted range
    // set before.
    juce::ValueTree unit(PropertyIds::Parameter);
    inert->updateRange(unit);
    EXPECT_TRUE(inert->getRange().identity);

    Recorder ra, rb;
    dynamic_base::Ptr a = new dynamic_base(Recorder::call, &ra);
    dynamic_base::Ptr b = new dynamic_base(Recorder::call, &rb);
    dynamic_base_holder::Ptr h = new dynamic_base_holder();

    // A holder without a target still remembers the value; the next step relies on this when it
    // connects a and expects 0.5 to arrive there.
    h->call(0.5);
    EXPECT_DOUBLE_EQ(h->getDisplayValue(), 0.5);
    EXPECT_FALSE(h->getRange().identity);

    h->setParameter(nullptr, a);
    EXPECT_EQ(ra.values, std::vector<double>({0.5}));
    h->call(0.7);
    h->setParameter(nullptr, b);
    EXPECT_EQ(rb.values, std::vector<double>({0.7})) << "the carried value reaches the new target";
    // Setting the same target again is not skipped: the carried 0.7 is sent a second time.
    h->setParameter(nullptr, b);
    EXPECT_EQ(rb.values, std::vector<double>({0.7, 0.7}));

    dynamic_base_holder::Ptr h2 = new dynamic_base_holder();
    h2->setParameter(nullptr, a);
    // h takes over the target that h2 has at this moment instead of pointing at h2. Changing h2
    // afterwards therefore has no effect on h.
    h->setParameter(nullptr, h2.get());
    EXPECT_EQ(h->getTarget().get(), a.get()) << "a transparent holder collapses";
    h2->setParameter(nullptr, b);
    EXPECT_EQ(h->getTarget().get(), a.get());

    // A null target disconnects the holder, which goes on recording values for display.
    h->setParameter(nullptr, nullptr);
    h->call(0.1);
    EXPECT_DOUBLE_EQ(h->getDisplayValue(), 0.1);
}

class ParameterTest : public NetworkTest
{
protected:
    /** A container "m" with a macro parameter "Macro" (0..10) holding two
        gains, and a doubler outside. */
    DspNetwork* makeMacroNetwork()
    {
        // Both gains keep their own 0..2 range, so a connection from the 0..10 macro has to
        // convert values unless a test changes one of the ranges first.
        auto m = node("container.chain", "m", {node("test.gain", "g1"), node("test.gain", "g2")});
        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(ID, "Macro", nullptr);
        macro.setProperty(MinValue, 0.0, nullptr);
        macro.setProperty(MaxValue, 10.0, nullptr);
        macro.setProperty(Value, 0.0, nullptr);
        m.getOrCreateChildWithName(Parameters, nullptr).addChild(macro, -1, nullptr);

        auto* n = make(network("net", node("container.chain", "net",
                                           {m, node("container.soft_bypass", "sb", {node("test.doubler", "d")})})));
        n->setEnableUndoManager(true);
        return n;
    }

    static juce::ValueTree connection(const juce::String& nodeId, const juce::String& parameterId)
    {
        juce::ValueTree c(Connection);
        c.setProperty(NodeId, nodeId, nullptr);
        c.setProperty(ParameterId, parameterId, nullptr);
        return c;
    }
};

TEST_F(ParameterTest, TreeValuesReachTheTargetAndAsyncValuesLeaveTheTree)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    auto* g = get<GainNode>(n, "g");
    auto* p = g->getParameterFromName("Gain");
    ASSERT_NE(p, nullptr);
    // The gain has one parameter, at index 0. An index on either side of it gives null.
    EXPECT_EQ(g->getParameterFromIndex(-1), nullptr);
    EXPECT_EQ(g->getParameterFromIndex(1), nullptr);

    p->storeValueInTree(0.25);
    EXPECT_DOUBLE_EQ(g->value, 0.25);

    // A live value reaches the node and getValue(), while the tree keeps the 0.25 stored above.
    p->setValueAsync(0.75);
    EXPECT_DOUBLE_EQ(g->value, 0.75);
    EXPECT_DOUBLE_EQ(p->getValue(), 0.75);
    EXPECT_DOUBLE_EQ(static_cast<double>(p->getTreeData()[Value]), 0.25);

    // MidPoint is not accepted as a range property here, so the tree must stay without it.
    p->setRangeProperty("MidPoint", 0.5);
    EXPECT_FALSE(p->getTreeData().hasProperty(MidPoint));
    p->setRangeProperty("MaxValue", 2);
    EXPECT_EQ(static_cast<int>(p->getTreeData()[MaxValue]), 2);

    // Fields missing in the object fall back to defaults and do not keep their old setting: the
    // maximum of 2 written just above returns to 1.
    p->setRangeFromObject(juce::var(new juce::DynamicObject()));
    const auto r = p->getRangeObject();
    EXPECT_DOUBLE_EQ(static_cast<double>(r[MinValue]), 0.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(r[MaxValue]), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(r[SkewFactor]), 1.0);
    EXPECT_FALSE(static_cast<bool>(r[Inverted]));
}

TEST_F(ParameterTest, NewTargetGetsTheRangeAndTheStoredValue)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    auto* p = n->getNodeWithId("g")->getParameterFromName("Gain");
    // Written before the target exists, so the target can receive 0.7 only by being given the
    // stored value when it is set.
    p->getTreeData().setProperty(Value, 0.7, nullptr);

    // Counts range updates, so the test can tell a single update from a repeated one, which the
    // resulting range alone would not show.
    struct CountingTarget : public dynamic_base
    {
        using dynamic_base::dynamic_base;

        void updateRange(const juce::ValueTree& v) override
        {
            ++numUpdates;
            dynamic_base::updateRange(v);
        }

        int numUpdates = 0;
    };

    Recorder rec;
    juce::ReferenceCountedObjectPtr<CountingTarget> t = new CountingTarget(Recorder::call, &rec);
    p->setDynamicParameter(t.get());
    EXPECT_EQ(rec.values, std::vector<double>({0.7}));
    EXPECT_DOUBLE_EQ(t->getRange().end, 2.0);
    EXPECT_EQ(t->numUpdates, 1);

    p->getTreeData().setProperty(Inverted, true, nullptr);
    EXPECT_EQ(t->numUpdates, 1) << "Inverted alone is not watched";
    // The update started by MaxValue reads the range from the tree again, so the new end of 4
    // arrives.
    p->getTreeData().setProperty(MaxValue, 4.0, nullptr);
    EXPECT_EQ(t->numUpdates, 2);
    EXPECT_DOUBLE_EQ(t->getRange().end, 4.0);
}

TEST_F(ParameterTest, AsyncValuesAddressAllVoices)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})), true);
    auto* p = n->getNodeWithId("g")->getParameterFromName("Gain");

    // Notes, from inside the parameter callback, which thread the voice handler has registered as
    // addressing all voices.
    struct Probe
    {
        static void call(void* o, double)
        {
            static_cast<Probe*>(o)->seen = static_cast<Probe*>(o)->ph->getAllVoicesThread();
        }
        runa::PolyHandler* ph;
        juce::Thread::ThreadID seen = nullptr;
    } probe{&n->getPolyHandler()};

    p->setDynamicParameter(new dynamic_base(Probe::call, &probe));
    p->setValueAsync(0.5);
    EXPECT_EQ(probe.seen, juce::Thread::getCurrentThreadId());
    // The registration lasts for the duration of the call. If it stayed set, later code on this
    // thread would still be treated as addressing all voices.
    EXPECT_EQ(n->getPolyHandler().getAllVoicesThread(), nullptr);
}

TEST_F(ParameterTest, MacroDrivesTargetsOfOtherRangesThroughAChain)
{
    auto* n = makeMacroNetwork();
    auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(n->getNodeWithId("m")->getParameterFromName("Macro"));
    ASSERT_NE(macro, nullptr);
    auto* g1 = get<GainNode>(n, "g1");
    auto* g2 = get<GainNode>(n, "g2");
    // Gives g2 a range different from that of g1, so one macro value must turn into two different
    // target values.
    g2->getParameterFromName("Gain")->setRangeFromObject(juce::JSON::parse(R"({"MinValue": 0, "MaxValue": 1})"));

    EXPECT_TRUE(n->getNodeWithId("m")->connectTo(juce::var(g1->getParameterFromName("Gain")), "Macro").isObject());
    EXPECT_TRUE(n->getNodeWithId("m")->connectTo(juce::var(g2->getParameterFromName("Gain")), "Macro").isObject());
    EXPECT_TRUE(static_cast<bool>(g1->getParameterFromName("Gain")->getTreeData()[Automated]));

    // 5 is the middle of the macro's 0..10, which is 1.0 in the 0..2 of g1 and 0.5 in the 0..1 of
    // g2.
    macro->storeValueInTree(5.0);
    EXPECT_DOUBLE_EQ(g1->value, 1.0);
    EXPECT_DOUBLE_EQ(g2->value, 0.5);

    // With the macro now at 0..5, 2.5 is its middle. The old range would have made it a quarter
    // and g1 would get 0.5.
    macro->getTreeData().setProperty(MaxValue, 5.0, nullptr);
    macro->storeValueInTree(2.5);
    EXPECT_DOUBLE_EQ(g1->value, 1.0) << "the chain scales from the new source range";
}

TEST_F(ParameterTest, OneSameRangeTargetIsThatParametersOwnTarget)
{
    auto* n = makeMacroNetwork();
    auto* m = n->getNodeWithId("m");
    auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(m->getParameterFromName("Macro"));
    // Matches the 0..2 of Gain, so no conversion is needed and the holder can point straight at
    // the target's own dynamic parameter without a chain in between.
    macro->setRangeFromObject(juce::JSON::parse(R"({"MinValue": 0, "MaxValue": 2})"));

    auto* target = n->getNodeWithId("g1")->getParameterFromName("Gain");
    macro->addTarget(target);

    EXPECT_EQ(macro->getTargetHolder()->getTarget().get(), target->getDynamicParameter().get());
    // The macro's own dynamic parameter is its holder, so connections can change behind it without
    // replacing what the macro calls.
    EXPECT_EQ(macro->getDynamicParameter().get(), macro->getTargetHolder());

    EXPECT_EQ(macro->addTarget(target).isObject(), true);
    EXPECT_EQ(macro->getConnectionsTree().getNumChildren(), 1) << "an existing connection is reused";
}

TEST_F(ParameterTest, BuilderRefusesMissingTargetsAndBypassesOfOtherNodes)
{
    auto* n = makeMacroNetwork();
    auto* m = n->getNodeWithId("m");
    auto connections = m->getParameterTree().getChild(0).getChildWithName(Connections);

    // This connection is valid, but the one after it names a missing node. The builder must then
    // return nothing at all, not a chain that drives part of the targets.
    connections.addChild(connection("g1", "Gain"), -1, nullptr);
    connections.addChild(connection("nowhere", "Gain"), -1, nullptr);
    EXPECT_EQ(parameter::buildDynamicChain(m, connections, true), nullptr);

    connections.removeAllChildren(nullptr);
    // The parameter id Bypassed asks for a bypass instead of a parameter. Its target m is a plain
    // chain, so the builder refuses and leaves an error at the node; the soft bypass container in
    // the next test accepts it.
    connections.addChild(connection("m", "Bypassed"), -1, nullptr);
    EXPECT_EQ(parameter::buildDynamicChain(m, connections, true), nullptr);
    EXPECT_TRUE(n->getErrorHandler().hasError(m, Error::IllegalBypassConnection));
    EXPECT_TRUE(n->getErrorHandler().getErrorMessageForNode(m).endsWith("Can't add a bypass here"));

    // A tree compared with itself is its own common parent; the search does not start one level
    // higher.
    EXPECT_EQ(parameter::findCommonParent(connections, connections), connections);
}

TEST_F(ParameterTest, BypassConnectionRampsASoftBypass)
{
    auto* n = makeMacroNetwork();
    n->setNumChannels(2);
    n->prepareToPlay(48000.0, 256);

    auto* m = n->getNodeWithId("m");
    auto* sb = dynamic_cast<SoftBypassNode*>(n->getNodeWithId("sb"));
    auto* macro = m->getParameterFromName("Macro");
    macro->setRangeFromObject(juce::JSON::parse(R"({"MinValue": 0, "MaxValue": 1})"));

    auto source = juce::JSON::parse(R"({"ID": "m", "ParameterId": "Macro"})");
    sb->connectToBypass(source);
    EXPECT_EQ(sb->getDynamicBypassSource(true), "m.Macro");

    // 0.2 lies below the 0.5 from which the bypass target counts as switched on, so the node
    // becomes bypassed and starts its ramp.
    macro->storeValueInTree(0.2);
    EXPECT_TRUE(sb->isBypassed());
    EXPECT_FALSE(static_cast<bool>(sb->getValueTree()[Bypassed])) << "the target never writes the tree";

    Block b(2, 256);
    auto d = b.data();
    n->process(d);
    // The ramp has 960 steps, 20 ms at 48 kHz. One block of 256 samples has been processed since
    // it began, which leaves 704.
    EXPECT_EQ(sb->getStepsLeft(), 960 - 256);

    macro->storeValueInTree(0.75);
    EXPECT_FALSE(sb->isBypassed());

    // An empty source disconnects, and the connection must disappear from the macro's tree as
    // well.
    sb->connectToBypass({});
    EXPECT_EQ(m->getParameterTree().getChild(0).getChildWithName(Connections).getNumChildren(), 0);
}

// The node is active from 0.5 to 1.0 with both ends included, and bypassed outside. NaN fails both
// comparisons of such a range check, so it must end up as bypassed.
TEST_F(ParameterTest, BypassTargetRange)
{
    auto* n = makeMacroNetwork();
    auto* sb = n->getNodeWithId("sb");

    for (auto [value, bypassed] : std::initializer_list<std::pair<double, bool>>{
             {0.5, false}, {0.75, false}, {1.0, false}, {0.4999, true}, {1.0001, true}, {std::nan(""), true}})
    {
        NodeBase::DynamicBypassParameter p(sb);
        p.call(value);
        EXPECT_EQ(sb->isBypassed(), bypassed) << value;
    }
}

TEST_F(ParameterTest, RemovingATargetNodeRemovesItsConnectionsAndUndoRestoresThem)
{
    auto* n = makeMacroNetwork();
    auto* m = n->getNodeWithId("m");
    auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(m->getParameterFromName("Macro"));
    auto* g1 = get<GainNode>(n, "g1");
    auto* g2 = get<GainNode>(n, "g2");

    n->getUndoManager()->beginNewTransaction();
    macro->addTarget(g1->getParameterFromName("Gain"));
    macro->addTarget(g2->getParameterFromName("Gain"));
    EXPECT_EQ(macro->getNumWatchers(), 2);

    // A transaction of its own, so the undo below takes back the removal but not the two
    // connections made before it.
    n->getUndoManager()->beginNewTransaction();
    auto nodes = m->getValueTree().getChildWithName(Nodes);
    // The tree is changed through the undo manager, and the connection that goes with the node has
    // to be recorded in the same transaction. One undo then brings back the node, its connection
    // and the Automated flag.
    nodes.removeChild(g1->getValueTree(), n->getUndoManager());

    EXPECT_EQ(macro->getConnectionsTree().getNumChildren(), 1);
    // g1 is still used after its tree has left the network, so the test depends on the node object
    // outliving the removal.
    EXPECT_FALSE(static_cast<bool>(g1->getParameterFromName("Gain")->getTreeData()[Automated]));

    EXPECT_TRUE(n->undo());
    EXPECT_EQ(macro->getConnectionsTree().getNumChildren(), 2);
    // The watchers must be rebuilt along with the connections; otherwise a later removal of g1
    // would go unnoticed.
    EXPECT_EQ(macro->getNumWatchers(), 2);
    EXPECT_TRUE(static_cast<bool>(g1->getParameterFromName("Gain")->getTreeData()[Automated]));

    // The end of the macro's 0..10 must arrive as the end of the gain's 0..2, which proves that
    // the restored connection is live and not just present in the tree.
    macro->storeValueInTree(10.0);
    EXPECT_DOUBLE_EQ(g1->value, 2.0);
}

TEST_F(ParameterTest, ReparentingKeepsConnections)
{
    auto* n = makeMacroNetwork();
    auto* m = n->getNodeWithId("m");
    auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(m->getParameterFromName("Macro"));
    auto* g1 = n->getNodeWithId("g1");
    macro->addTarget(g1->getParameterFromName("Gain"));

    // Moving a node is a removal followed by an insertion. Both flags must be set before the
    // removal and stay set until the tree is back, or the removal would delete the connection as
    // in the test above.
    g1->reparenting = true;
    g1->moving = true;
    auto t = g1->getValueTree();
    m->getValueTree().getChildWithName(Nodes).removeChild(t, nullptr);
    m->getValueTree().getChildWithName(Nodes).addChild(t, 0, nullptr);
    g1->reparenting = false;
    g1->moving = false;

    EXPECT_EQ(macro->getConnectionsTree().getNumChildren(), 1);
}

TEST_F(ParameterTest, AddConnectionFromAndDisconnect)
{
    auto* n = makeMacroNetwork();
    auto* gain = n->getNodeWithId("g1")->getParameterFromName("Gain");

    // A gain's own parameter is no macro and the second source does not exist. Both attempts
    // return undefined and must not leave the target marked as automated.
    EXPECT_TRUE(gain->addConnectionFrom("g1.Gain").isUndefined());
    EXPECT_TRUE(gain->addConnectionFrom("nowhere.X").isUndefined());
    EXPECT_FALSE(static_cast<bool>(gain->getTreeData()[Automated]));

    auto c = gain->addConnectionFrom("m.Macro");
    auto* cb = dynamic_cast<ConnectionBase*>(c.getObject());
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(cb->isConnected());
    EXPECT_EQ(cb->getTarget().getObject(), gain);
    EXPECT_EQ(gain->getConnectedMacroParameters().size(), 1);

    // An empty source disconnects the parameter. c still holds a reference to the connection
    // object, so cb can be asked about its state afterwards.
    EXPECT_TRUE(gain->addConnectionFrom({}).isUndefined());
    EXPECT_FALSE(cb->isConnected());
    EXPECT_FALSE(static_cast<bool>(gain->getTreeData()[Automated]));
}

// The macro's node comes before its target in the tree, so the target does not exist yet when the
// macro is loaded. The connection has to be resolved again once the later node is there.
TEST_F(ParameterTest, ConnectionResolvedAfterALaterNode)
{
    auto m = node("container.chain", "m", {node("test.gain", "early")});
    juce::ValueTree macro(PropertyIds::Parameter);
    macro.setProperty(ID, "Macro", nullptr);
    macro.setProperty(MaxValue, 2.0, nullptr);
    juce::ValueTree cons(Connections);
    cons.addChild(connection("late", "Gain"), -1, nullptr);
    macro.addChild(cons, -1, nullptr);
    m.getOrCreateChildWithName(Parameters, nullptr).addChild(macro, -1, nullptr);

    auto* n = make(network("net", node("container.chain", "net", {m, node("test.gain", "late")})));
    auto* late = get<GainNode>(n, "late");
    EXPECT_TRUE(static_cast<bool>(late->getParameterFromName("Gain")->getTreeData()[Automated]));

    n->getNodeWithId("m")->getParameterFromName("Macro")->storeValueInTree(0.5);
    // Writing a range property makes the connection deal with a new source range. The macro is
    // then 0..2 like the gain, so 1.5 must arrive unchanged.
    n->getNodeWithId("m")->getParameterFromName("Macro")->getTreeData().setProperty(MinValue, 0.0, nullptr);
    n->getNodeWithId("m")->getParameterFromName("Macro")->storeValueInTree(1.5);
    EXPECT_DOUBLE_EQ(late->value, 1.5);
}

} // namespace
} // namespace test
} // namespace weavenet

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class MultiOutputTest : public NetworkTest
{
protected:
    // Describes a node with numOutputs outputs. If target ids are given, just the first output
    // gets a switch target, with a connection to the Gain of each id; the remaining outputs are
    // left for the node to add.
    static juce::ValueTree outputsNode(const juce::String& id, const juce::var& numOutputs,
                                       const juce::StringArray& targetsOfFirst = {})
    {
        auto n = node("test.outputs", id);
        juce::ValueTree p(Property);
        p.setProperty(ID, "NumParameters", nullptr);
        p.setProperty(Value, numOutputs, nullptr);
        n.getOrCreateChildWithName(Properties, nullptr).addChild(p, -1, nullptr);

        if (!targetsOfFirst.isEmpty())
        {
            juce::ValueTree st(SwitchTarget);
            juce::ValueTree cons(Connections);

            for (const auto& t : targetsOfFirst)
            {
                juce::ValueTree c(Connection);
                c.setProperty(NodeId, t, nullptr);
                c.setProperty(ParameterId, "Gain", nullptr);
                cons.addChild(c, -1, nullptr);
            }

            st.addChild(cons, -1, nullptr);
            n.getOrCreateChildWithName(SwitchTargets, nullptr).addChild(st, -1, nullptr);
        }

        return n;
    }

    static int numSwitchTargets(NodeBase* n)
    {
        return n->getValueTree().getChildWithName(SwitchTargets).getNumChildren();
    }

    // Uses the node's undo manager, so that the switch targets added or removed in response can be
    // undone together with the count.
    static void setNumOutputs(NodeBase* n, int num)
    {
        n->getPropertyTree().getChildWithProperty(ID, "NumParameters").setProperty(Value, num, n->getUndoManager());
    }
};

TEST_F(MultiOutputTest, OutputCountFollowsNumParametersWithinBounds)
{
    auto* n = make(network("net", node("container.chain", "net", {outputsNode("o", 4), outputsNode("big", 1000)})));
    n->setEnableUndoManager(true);
    auto* o = get<OutputsNode>(n, "o");
    EXPECT_EQ(numSwitchTargets(o), 4);
    EXPECT_EQ(o->outputs.getNumParameters(), 4);
    // The requested 1000 outputs are limited to 256.
    EXPECT_EQ(numSwitchTargets(n->getNodeWithId("big")), 256);

    n->getUndoManager()->beginNewTransaction();
    setNumOutputs(o, 2);
    EXPECT_EQ(numSwitchTargets(o), 2);
    EXPECT_EQ(o->outputs.getNumParameters(), 2);

    // The undo must restore the trees and the live outputs alike, so both counts are checked.
    EXPECT_TRUE(n->undo());
    EXPECT_EQ(numSwitchTargets(o), 4);
    EXPECT_EQ(o->outputs.getNumParameters(), 4);

    // A negative count is treated as zero outputs.
    setNumOutputs(o, -5);
    EXPECT_EQ(numSwitchTargets(o), 0);
}

TEST_F(MultiOutputTest, AnOutputConnectedToALaterNodeIsResolvedAfterLoading)
{
    auto* n = make(
        network("net", node("container.chain", "net", {outputsNode("o", 1, {"late"}), node("test.gain", "late")})));
    auto* o = get<OutputsNode>(n, "o");
    auto* late = get<GainNode>(n, "late");

    ASSERT_EQ(o->outputs.getNumParameters(), 1);
    EXPECT_NE(o->outputs.getOutput(0)->getTarget(), nullptr);
    // One output means that index 0 is the last valid one; the index after it gives null.
    EXPECT_EQ(o->outputs.getOutput(1), nullptr);

    o->sendAll();
    EXPECT_DOUBLE_EQ(late->value, 1.0) << "0.5 of the output is the middle of the gain's range";
}

} // namespace
} // namespace test
} // namespace weavenet

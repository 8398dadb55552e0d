/*
 * Tests the nodes that pass a value on unchanged, either normalised or raw, the two-output xy
 * node, and public_mod, which writes into a slot owned by its host. The first groups are hosted as
 * cable nodes in a network, so a factory with the prefix "ctl" is registered for the life of each
 * fixture. Values then travel from the node's parameter through its output holder to a Recorder.
 * public_mod needs no network and finds its slot through the specs given to prepare.
 */
#include "weavenet/nodes/control/Forwarder.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/nodes/NodeCreators.h"

namespace weavenet
{
namespace control
{
namespace
{

using Holder = parameter::dynamic_base_holder;

// Values handed over on installation are kept here too, so the tests look at the last entry and
// not at the count.
struct Recorder
{
    static void call(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

/** The forwarding nodes of the "ctl" family, hosted as cable nodes. */
class ForwarderFactory : public NodeFactory
{
public:
    explicit ForwarderFactory(DspNetwork* n) : NodeFactory(n)
    {
        registerMonoNode("normaliser", [](DspNetwork* net, juce::ValueTree d)
                         { return NodeCreators::createCableNode<normaliser<Holder>>(net, d); });
        registerMonoNode("unscaler", [](DspNetwork* net, juce::ValueTree d)
                         { return NodeCreators::createCableNode<unscaler<Holder>>(net, d); });
        registerMonoNode("locked_mod", [](DspNetwork* net, juce::ValueTree d)
                         { return NodeCreators::createCableNode<locked_mod<Holder>>(net, d); });
        registerMonoNode("locked_mod_unscaled", [](DspNetwork* net, juce::ValueTree d)
                         { return NodeCreators::createCableNode<locked_mod_unscaled<Holder>>(net, d); });
        registerMonoNode("xy",
                         [](DspNetwork* net, juce::ValueTree d) {
                             // xy has a list of outputs in place of a single holder, so it is
                             // created with its own function that builds the object in the
                             // OpaqueNode.
                             return InterpretedCableNode::create(
                                 net, d, [](OpaqueNode* o) { o->create<xy<parameter::dynamic_list>>(); }, {});
                         });
    }

    juce::Identifier getId() const override { return "ctl"; }
};

class ForwarderTest : public test::NetworkTest
{
protected:
    ForwarderTest()
    {
        // Has to be in place before a test makes its network, as paths such as "ctl.xy" are
        // resolved through it. Each network gets a factory object of its own.
        NodeFactory::addAdditionalFactory("ctl", [](DspNetwork* n) { return new ForwarderFactory(n); });
    }

    ~ForwarderTest() override
    {
        // The network goes first, while the factory that built its nodes and the property registry
        // still exist.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("ctl");
    }

    NodePropertyRegistry::Holder registry;
};

TEST_F(ForwarderTest, TheValueLeavesThroughTheOutputScaledOrRaw)
{
    struct Case
    {
        const char* name;
        bool normalised;
    };

    // The names serve twice, as the node's path after "ctl." and as its id in the property
    // registry, so they must match both.
    const Case cases[] = {
        {"normaliser", true}, {"locked_mod", true}, {"unscaler", false}, {"locked_mod_unscaled", false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        holder = nullptr;
        auto* net = make(network("net", node("container.chain", "root", {node(juce::String("ctl.") + c.name, "f")})));
        auto* n = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("f"));
        ASSERT_NE(n, nullptr);

        EXPECT_EQ(n->isUsingNormalisedRange(), c.normalised);
        EXPECT_EQ(n->getOpaqueNode().auxObject != nullptr, true) << "a mothernode";
        EXPECT_TRUE(registry->getNodeIds("IsControlNode").contains(c.name));
        EXPECT_EQ(registry->getNodeIds("UseUnnormalisedModulation").contains(c.name), !c.normalised);
        EXPECT_EQ(registry->isUnscaledParameter(c.name, "Value"), !c.normalised);

        ASSERT_EQ(n->getNumParameters(), 1);
        // This local hides the fixture's holder, which keeps the network; here it is the output of
        // the node.
        auto* holder = n->getParameterHolder();
        ASSERT_NE(holder, nullptr);

        Recorder r;
        holder->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &r));
        // The target has no range, so both kinds of node must deliver the same 0.625. They differ
        // only in the flags checked above, which tell a connection whether to scale.
        n->getParameterFromIndex(0)->getDynamicParameter()->call(0.625);
        EXPECT_EQ(r.values.back(), 0.625);

        double unused = 0.0;
        EXPECT_FALSE(n->getOpaqueNode().handleModulation(unused)) << "no modulation of its own";
    }
}

TEST_F(ForwarderTest, XyKeepsTwoOutputsAndIgnoresAMissingOne)
{
    auto* net = make(network("net", node("container.chain", "root", {node("ctl.xy", "xy")})));
    auto* n = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("xy"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getParameterHolder(), nullptr);
    EXPECT_TRUE(n->isUsingNormalisedRange());

    auto& outputs = static_cast<xy<parameter::dynamic_list>*>(n->getOpaqueNode().getObjectPtr())->getParameter();
    EXPECT_EQ(outputs.getNumParameters(), 2) << "initialise gives it two outputs";
    EXPECT_EQ(n->getParameterFromIndex(1)->getId(), "Y");
    // Y starts at -1, so the -0.5 sent below lies within its range.
    EXPECT_DOUBLE_EQ(runa::ParameterRange::fromValueTree(n->getParameterFromIndex(1)->getTreeData()).start, -1.0);

    Recorder x, y;
    outputs.getOutput(0)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &x));
    outputs.getOutput(1)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &y));
    n->getParameterFromIndex(0)->getDynamicParameter()->call(0.3);
    n->getParameterFromIndex(1)->getDynamicParameter()->call(-0.5);
    EXPECT_EQ(x.values.back(), 0.3);
    EXPECT_EQ(y.values.back(), -0.5);

    // Keeps the second output alive after the node drops it, so that its state can still be
    // examined.
    Holder::Ptr kept(outputs.getOutput(1));
    n->setNodeProperty(PropertyIds::NumParameters, 1);
    ASSERT_EQ(outputs.getNumParameters(), 1);
    // The parameter outlives its output: index 1 still exists and must accept a call with nowhere
    // to send it.
    n->getParameterFromIndex(1)->getDynamicParameter()->call(0.25);
    EXPECT_EQ(y.values.back(), -0.5) << "\"Y\" without its output does nothing";

    // a removed output held elsewhere lets go of its targets with its slot
    EXPECT_EQ(kept->getTarget(), nullptr);
    kept->call(0.75);
    EXPECT_EQ(y.values.back(), -0.5);
}

// A value reaches the slot only after prepare, which leads from the specs to the handler, its
// tempo syncer and that syncer's contextPointer.
TEST(PublicMod, WritesIntoTheHostsSlotOnceItIsKnownAndOnlyOnChange)
{
    NodePropertyRegistry::Holder registry;
    OpaqueNode n;
    n.create<public_mod>();
    EXPECT_TRUE(registry->getNodeIds("IsPublicMod").contains("public_mod"));
    EXPECT_EQ(n.getParameterList().getReference(0).getId(), "Value");

    n.getParameterList().getReference(0).call(0.5); // no host yet: nothing

    PendingModulation slot;
    kolt::Types::DllBoundaryTempoSyncer syncer;
    syncer.contextPointer = &slot;
    runa::PolyHandler handler;
    handler.setTempoSyncer(&syncer);

    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 64;
    ps.numChannels = 2;
    ps.polyHandler = &handler;
    n.prepare(&ps);

    double v = 0.0;
    // The earlier 0.5 is dropped and not held back until prepare, so the slot has no change to
    // report.
    EXPECT_FALSE(slot.getChangedValue(v)) << "the value set before the host was ignored";

    n.getParameterList().getReference(0).call(0.75);
    EXPECT_TRUE(slot.getChangedValue(v));
    EXPECT_EQ(v, 0.75);

    // The read above took the change, so a true result now could only come from this second, equal
    // value.
    n.getParameterList().getReference(0).call(0.75);
    EXPECT_FALSE(slot.getChangedValue(v)) << "an equal value does not mark the slot again";
}

} // namespace
} // namespace control
} // namespace weavenet

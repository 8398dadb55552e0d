#include "weavenet/routing/GlobalCableNode.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"

#include "frontend/MainController.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/Parameter.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace weavenet
{
namespace routing
{
namespace
{

using SlotType = GlobalRoutingManager::SlotBase::SlotType;

/** Mixes its signal into its audio, keeping the read position. */
class TestReceiveNode : public GlobalRoutingNodeBase
{
public:
    TestReceiveNode(DspNetwork* n, juce::ValueTree d) : GlobalRoutingNodeBase(n, d)
    {
        if (connection.getValue().isNotEmpty())
            updateConnection(PropertyIds::Connection, connection.getValue());
    }

    void process(ProcessData& d) override
    {
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

        if (sl.isLocked() && currentSignal != nullptr && getStatusText().isEmpty())
            position = currentSignal->pull(d, 1.0f, position);
    }

    void reset() override { position = 0; }
    float getMeterGain() const override { return 1.0f; }
    bool isSource() const override { return false; }

    int position = 0;
};

class RoutingTestFactory : public NodeFactory
{
public:
    explicit RoutingTestFactory(DspNetwork* n) : NodeFactory(n) { registerNode<TestReceiveNode>("receive"); }
    juce::Identifier getId() const override { return "routingtest"; }
};

/** A network holder of a real controller, whose routing manager the nodes share. */
class ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    explicit ControllerHolder(runa::MainController* mc) : runa::ProcessorWithScriptingContent(mc) {}
    bool isPolyphonic() const override { return false; }
};

/** Records what a modulation output sends. */
struct Recorder
{
    static void record(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

struct CableTarget : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "T"; }
    juce::Path getTargetIcon() const override { return {}; }
    void sendValue(double v) override { values.push_back(v); }
    std::vector<double> values;
};

class GlobalRoutingNodesTest : public test::NetworkTest
{
protected:
    GlobalRoutingNodesTest()
    {
        NodeFactory::addAdditionalFactory("routingtest", [](DspNetwork* n) { return new RoutingTestFactory(n); });
        manager = GlobalRoutingManager::getOrCreate(&mc);
    }

    ~GlobalRoutingNodesTest() override
    {
        holders.clear();
        NodeFactory::removeAdditionalFactory("routingtest");
    }

    DspNetwork* makeNetwork(const juce::String& id, std::initializer_list<juce::ValueTree> nodes)
    {
        holders.push_back(std::make_unique<ControllerHolder>(&mc));
        return holders.back()->getOrCreate(network(id, node("container.chain", id + "_root", nodes)));
    }

    static void setConnection(NodeBase* n, const juce::String& id)
    {
        n->getValueTree()
            .getChildWithName(PropertyIds::Properties)
            .getChildWithProperty(PropertyIds::ID, PropertyIds::Connection.toString())
            .setProperty(PropertyIds::Value, id, nullptr);
    }

    static PrepareSpecs specs(int blockSize)
    {
        PrepareSpecs ps;
        ps.sampleRate = 44100.0;
        ps.blockSize = blockSize;
        ps.numChannels = 2;
        return ps;
    }

    runa::MainController mc;
    GlobalRoutingManager::Ptr manager;
    std::vector<std::unique_ptr<ControllerHolder>> holders;
};

TEST_F(GlobalRoutingNodesTest, SendNodesTakeTheirSignalAndColourThemselves)
{
    auto* n = makeNetwork("one", {node("routing.global_send", "send"), node("routing.global_send", "second")});
    auto* send = get<GlobalSendNode>(n, "send");
    auto* second = get<GlobalSendNode>(n, "second");
    ASSERT_TRUE(send != nullptr && second != nullptr);
    EXPECT_EQ(send->getStatusText(), "");
    EXPECT_GE(send->getPositionInCanvas({0, 0}).getWidth(), 256);

    setConnection(send, "A");
    EXPECT_EQ(manager->getIdList(SlotType::Signal), juce::StringArray({"A"}));
    EXPECT_EQ(static_cast<int>(send->getValueTree()[PropertyIds::NodeColour]), getSlotColour("A"));
    EXPECT_NE(getSlotColour("A"), 0);
    EXPECT_NEAR(juce::Colour(static_cast<juce::uint32>(getSlotColour("A"))).getBrightness(), 0.7f, 0.01f);

    send->prepare(specs(512));
    EXPECT_EQ(send->getStatusText(), "");
    EXPECT_TRUE(send->getCurrentSignal()->isActive());
    EXPECT_EQ(send->getTargetId(), "one.send (Node)");

    setConnection(second, "A");
    EXPECT_EQ(second->getStatusText(), "Slot already has a send node");

    // leaving the signal frees it for the other send node
    setConnection(send, "");
    EXPECT_EQ(send->getStatusText(), "Unconnected");
    EXPECT_EQ(static_cast<int>(send->getValueTree()[PropertyIds::NodeColour]), 0);
    setConnection(second, "");
    setConnection(second, "A");
    EXPECT_EQ(second->getStatusText(), "");

    setConnection(second, "");
    EXPECT_TRUE(manager->getIdList(SlotType::Signal).isEmpty()) << "the unused signal is removed";

    EXPECT_THROW(send->prepare(specs(1)), Error);
}

TEST_F(GlobalRoutingNodesTest, ASignalCrossesNetworksAndReceiversAreChecked)
{
    auto* a = makeNetwork("a", {node("routing.global_send", "send")});
    auto* b = makeNetwork("b", {node("routingtest.receive", "big"), node("routingtest.receive", "small")});
    auto* send = get<GlobalSendNode>(a, "send");
    auto* big = get<TestReceiveNode>(b, "big");
    auto* small = get<TestReceiveNode>(b, "small");
    ASSERT_TRUE(send != nullptr && big != nullptr && small != nullptr);

    setConnection(send, "S");
    send->prepare(specs(256));
    setConnection(big, "S");
    setConnection(small, "S");
    big->prepare(specs(512));
    small->prepare(specs(64));
    EXPECT_EQ(big->getStatusText(), "**Blocksize mismatch**:  \n`512` (expected: `256`)");
    EXPECT_EQ(small->getStatusText(), "");

    // the send node passes its audio on unchanged and writes it times its gain
    send->setGain(0.5);
    Block in(2, 256);
    auto d = in.data();
    send->process(d);
    EXPECT_FLOAT_EQ(in.buffer.getSample(1, 100), 100.0f);

    for (int block = 0; block < 5; ++block)
    {
        Block out(2, 64);
        out.buffer.clear();
        auto od = out.data();
        small->process(od);
        EXPECT_FLOAT_EQ(out.buffer.getSample(0, 0), 0.5f * ((block % 4) * 64)) << block;
    }
}

TEST_F(GlobalRoutingNodesTest, CableNodesShareValuesWithoutEchoes)
{
    auto* a = makeNetwork("a", {node("routing.global_cable", "first")});
    auto* b = makeNetwork("b", {node("routing.global_cable", "second")});
    auto* first = get<GlobalCableNode>(a, "first");
    auto* second = get<GlobalCableNode>(b, "second");
    ASSERT_TRUE(first != nullptr && second != nullptr);

    Recorder onFirst, onSecond;
    first->getParameterHolder()->setParameter(first, new parameter::dynamic_base(Recorder::record, &onFirst));
    second->getParameterHolder()->setParameter(second, new parameter::dynamic_base(Recorder::record, &onSecond));
    onFirst.values.clear();
    onSecond.values.clear();

    // a new cable starts from the node's own value
    first->setValue(0.3);
    setConnection(first, "C");
    auto* cable = first->getCurrentCable();
    ASSERT_NE(cable, nullptr);
    EXPECT_DOUBLE_EQ(cable->getValue(), 0.3);

    CableTarget observer;
    cable->addTarget(&observer);
    setConnection(second, "C");
    ASSERT_FALSE(onSecond.values.empty());
    EXPECT_DOUBLE_EQ(onSecond.values.back(), 0.3) << "a node joining a cable hears its value";

    onFirst.values.clear();
    onSecond.values.clear();
    first->setValue(0.8);
    EXPECT_EQ(onSecond.values, std::vector<double>({0.8}));
    EXPECT_TRUE(onFirst.values.empty()) << "no echo to the sender";
    EXPECT_DOUBLE_EQ(observer.values.back(), 0.8);

    // values from elsewhere reach the modulation targets, not the parameter
    cable->sendValue(&observer, 0.25);
    EXPECT_DOUBLE_EQ(onFirst.values.back(), 0.25);
    EXPECT_DOUBLE_EQ(onSecond.values.back(), 0.25);

    cable->removeTarget(&observer);
    setConnection(second, "");
    EXPECT_EQ(manager->getIdList(SlotType::Cable), juce::StringArray({"C"}));
    holders.erase(holders.begin());
    EXPECT_TRUE(manager->getIdList(SlotType::Cable).isEmpty()) << "the last cable node took its cable along";
}

} // namespace
} // namespace routing
} // namespace weavenet

/*
 * Runs the global send, receive and cable nodes inside real networks that share one controller and
 * so one routing manager. A test builds networks, writes a node's connection property, prepares
 * the node, and then pushes blocks or values through to see what arrives in another network.
 * Signals carry audio from one sender to receivers whose specs fit, while cables carry single
 * values between nodes, modulation outputs and interpreted nodes. The later tests open the node
 * editors and drive their timers or the message loop by hand. Sender specs usually have to be in
 * place before a receiver is checked against them.
 */
#include "weavenet/routing/GlobalCableNode.h"
#include "weavenet/routing/GlobalReceiveNode.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/routing/SlotBaseEditor.h"

#include "frontend/MainController.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"

#include "tests/RenderedImage.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/node/InterpretedTestTemplates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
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
        // A node built from a tree that already names a slot connects here, because no property
        // change will follow to trigger it.
        if (connection.getValue().isNotEmpty())
            updateConnection(PropertyIds::Connection, connection.getValue());
    }

    void process(ProcessData& d) override
    {
        // A try lock never makes the audio thread wait. If the connection is being changed at that
        // moment, the block is left as it is and the position stays put.
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

        // A status text means the signal was rejected, for instance for its block size, so nothing
        // is pulled. Otherwise pull returns the position from which the next block goes on.
        if (sl.isLocked() && currentSignal != nullptr && getStatusText().isEmpty())
            position = currentSignal->pull(d, 1.0f, position);
    }

    void reset() override { position = 0; }
    float getMeterGain() const override { return 1.0f; }
    bool isSource() const override { return false; }

    int position = 0;
};

/** What the waiting node hears of the cable "x". */
struct WaitingReceiver : public GlobalRoutingManager::Cable::RuntimeTarget::Receiver
{
    void setRuntimeValue(double v) override { values.push_back(v); }
    std::vector<double> values;
};

// Lives at namespace scope because the hook below captures nothing and cannot reach a test's
// locals. It keeps its values from one test to the next, so the tests clear it before use.
WaitingReceiver waitingReceiver;

/** A gain node that connects to the cable "x" when it is offered. */
void fillWaitingNode(OpaqueNode* o)
{
    test::fillTemplate<test::GainTemplate>(o);
    o->runtimeTargetFunc = [](void*, bool add, const runtime_target::connection& c)
    {
        // Offers for other cables arrive here too, so both type and hash have to match. The same
        // check guards removal, which undoes exactly what an earlier offer connected.
        if (c.getType() == runtime_target::source_base::GlobalCable && c.getHash() == juce::String("x").hashCode())
        {
            if (add)
                c.connect(&waitingReceiver);
            else
                c.disconnect(&waitingReceiver);
        }
    };
}

// Makes the two helper nodes available to networks as routingtest.receive and routingtest.waiter.
class RoutingTestFactory : public NodeFactory
{
public:
    explicit RoutingTestFactory(DspNetwork* n) : NodeFactory(n)
    {
        registerNode<TestReceiveNode>("receive");
        registerMonoNode("waiter", [](DspNetwork* net, juce::ValueTree d)
                         { return InterpretedNode::create(net, d, fillWaitingNode); });
    }
    juce::Identifier getId() const override { return "routingtest"; }
};

/** A network holder of a real controller, whose routing manager the nodes share. */
class ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    // With isPoly set, the holder's network builds the polyphonic node variants, such as
    // GlobalReceiveNode<256> in place of GlobalReceiveNode<1>.
    explicit ControllerHolder(runa::MainController* mc, bool isPoly = false)
        : runa::ProcessorWithScriptingContent(mc), poly(isPoly)
    {
    }

    bool isPolyphonic() const override { return poly; }
    const bool poly;
};

/** Records what a modulation output sends. */
struct Recorder
{
    // A plain function taking an untyped object, as parameter::dynamic_base is given a callback
    // and a pointer. The Recorder must outlive the node it is attached to or stay unused after it.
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
    // The factory has to be known before a network asks for its nodes. Holding the manager for the
    // whole test keeps the slots in one place while networks come and go.
    GlobalRoutingNodesTest()
    {
        NodeFactory::addAdditionalFactory("routingtest", [](DspNetwork* n) { return new RoutingTestFactory(n); });
        manager = GlobalRoutingManager::getOrCreate(&mc);
    }

    ~GlobalRoutingNodesTest() override
    {
        // The networks go first, while the factory that supplied some of their nodes is still
        // registered.
        holders.clear();
        NodeFactory::removeAdditionalFactory("routingtest");
    }

    // Puts each network into a holder of its own, so erasing one holder deletes one network with
    // its nodes. The returned pointer is owned by that holder.
    DspNetwork* makeNetwork(const juce::String& id, std::initializer_list<juce::ValueTree> nodes, bool poly = false)
    {
        holders.push_back(std::make_unique<ControllerHolder>(&mc, poly));
        return holders.back()->getOrCreate(network(id, node("container.chain", id + "_root", nodes)));
    }

    // Connects a node the way a saved or edited property would, by writing the value into its
    // tree. The node reacts before the call returns, so callers can check the result at once; an
    // empty id disconnects.
    static void setConnection(NodeBase* n, const juce::String& id)
    {
        n->getValueTree()
            .getChildWithName(PropertyIds::Properties)
            .getChildWithProperty(PropertyIds::ID, PropertyIds::Connection.toString())
            .setProperty(PropertyIds::Value, id, nullptr);
    }

    static PrepareSpecs specs(int blockSize, double sampleRate = 44100.0, int numChannels = 2)
    {
        PrepareSpecs ps;
        ps.sampleRate = sampleRate;
        ps.blockSize = blockSize;
        ps.numChannels = numChannels;
        return ps;
    }

    // Creates the cable when the id is new, which also offers it to the nodes already waiting.
    // Calling it can therefore be the very event a test is about.
    GlobalRoutingManager::Cable* cableOf(const juce::String& id)
    {
        return dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase(id, SlotType::Cable).get());
    }

    // Members are destroyed in reverse order, so the holders go before the manager and the manager
    // reference before the controller that they all depend on.
    runa::MainController mc;
    GlobalRoutingManager::Ptr manager;
    std::vector<std::unique_ptr<ControllerHolder>> holders;
};

TEST_F(GlobalRoutingNodesTest, NetworksKeepTheEventDataBlockOfTheManager)
{
    auto* n = makeNetwork("events", {});
    auto* syncer = n->getPolyHandler().getTempoSyncer();
    ASSERT_NE(syncer, nullptr);
    // Compares addresses, not contents: the network has to use the manager's own block for its
    // event data to be shared with other networks.
    EXPECT_EQ(syncer->eventStorage, &manager->getEventDataBlock());
}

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
    // The colour is computed from the slot id and stored in the node's tree, so nodes on the same
    // slot look alike.
    EXPECT_EQ(static_cast<int>(send->getValueTree()[PropertyIds::NodeColour]), getSlotColour("A"));
    EXPECT_NE(getSlotColour("A"), 0);
    EXPECT_NEAR(juce::Colour(static_cast<juce::uint32>(getSlotColour("A"))).getBrightness(), 0.7f, 0.01f);

    send->prepare(specs(512));
    EXPECT_EQ(send->getStatusText(), "");
    EXPECT_TRUE(send->getCurrentSignal()->isActive());
    EXPECT_EQ(send->getTargetId(), "one.send (Node)");

    // A signal takes one sender. The latecomer gets a status text and the first sender keeps its
    // place.
    setConnection(second, "A");
    EXPECT_EQ(second->getStatusText(), "Slot already has a send node");

    // leaving the signal frees it for the other send node
    setConnection(send, "");
    EXPECT_EQ(send->getStatusText(), "Unconnected");
    EXPECT_EQ(static_cast<int>(send->getValueTree()[PropertyIds::NodeColour]), 0);
    // The tree already holds "A" for this node, and setting an equal value again notifies nobody.
    // Going through the empty id makes the next line a real change, so the node tries again.
    setConnection(second, "");
    setConnection(second, "A");
    EXPECT_EQ(second->getStatusText(), "");

    setConnection(second, "");
    EXPECT_TRUE(manager->getIdList(SlotType::Signal).isEmpty()) << "the unused signal is removed";

    // A block size of 1 is refused with an exception, even for an unconnected node, whereas a
    // mismatch between sender and receiver is reported as text.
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
    // Gives the signal its block size of 256, the figure the receivers are measured against below.
    send->prepare(specs(256));
    setConnection(big, "S");
    setConnection(small, "S");
    big->prepare(specs(512));
    small->prepare(specs(64));
    // A receiver's block may not be larger than the sender's, so 512 against 256 is refused. 64 is
    // accepted, as it reads the signal in four pieces.
    EXPECT_EQ(big->getStatusText(), "**Blocksize mismatch**:  \n`512` (expected: `256`)");
    EXPECT_EQ(small->getStatusText(), "");

    // the send node passes its audio on unchanged and writes it times its gain
    send->setGain(0.5);
    // The block starts out as a ramp in which a sample's value is its index, so sample 100 still
    // reads 100 after processing and shows that the gain did not touch the audio passing through.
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
        // At gain 0.5 the blocks start at 0, 32, 64 and 96. The fifth starts at 0 again, because
        // the read position wraps after 4 * 64 = 256 samples.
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
    // Values sent while the outputs were being attached are dropped here, so that later checks see
    // just what the cable causes.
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
    // Compares the whole list, so a value delivered twice would fail as well as one that is
    // missing.
    EXPECT_EQ(onSecond.values, std::vector<double>({0.8}));
    EXPECT_TRUE(onFirst.values.empty()) << "no echo to the sender";
    EXPECT_DOUBLE_EQ(observer.values.back(), 0.8);

    // values from elsewhere reach the modulation targets, not the parameter
    cable->sendValue(&observer, 0.25);
    EXPECT_DOUBLE_EQ(onFirst.values.back(), 0.25);
    EXPECT_DOUBLE_EQ(onSecond.values.back(), 0.25);

    // A listed target keeps a cable in use. If the observer stayed, the cable would outlive both
    // nodes and the last check would fail.
    cable->removeTarget(&observer);
    setConnection(second, "");
    EXPECT_EQ(manager->getIdList(SlotType::Cable), juce::StringArray({"C"}));
    // Deletes network "a" and the node in it, so first and cable must not be used from here on.
    holders.erase(holders.begin());
    EXPECT_TRUE(manager->getIdList(SlotType::Cable).isEmpty()) << "the last cable node took its cable along";
}

TEST_F(GlobalRoutingNodesTest, ReceiveNodesAddTheSignalOnlyWhenItFits)
{
    // An expected 0 is ambiguous: the signal may have been left out, or its own sample 0 may have
    // been added. The two checks after the block loop's first comparison tell these apart.
    struct Case
    {
        const char* name;
        PrepareSpecs receiver;
        std::vector<float> firstSamples; // sample 0 of each block, 0 when nothing is added
    };

    // the sender writes the ramp 0..511 at 44100 Hz in stereo
    const Case cases[] = {
        {"same block", specs(512), {0.0f, 0.0f, 0.0f}},
        {"smaller block wraps", specs(128), {0.0f, 128.0f, 256.0f, 384.0f, 0.0f}},
        {"other rate", specs(512, 48000.0), {0.0f, 0.0f}},
        {"other channels", specs(512, 44100.0, 1), {0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        // Deletes the networks of the previous case, which frees the signal "R" for a new sender.
        holders.clear();
        auto* a = makeNetwork("a", {node("routing.global_send", "send")});
        auto* b = makeNetwork("b", {node("routing.global_receive", "receive")});
        auto* send = get<GlobalSendNode>(a, "send");
        auto* receive = get<GlobalReceiveNode<1>>(b, "receive");
        ASSERT_TRUE(send != nullptr && receive != nullptr) << c.name;

        setConnection(send, "R");
        send->prepare(specs(512));
        setConnection(receive, "R");
        receive->prepare(c.receiver);

        Block in(2, 512);
        auto d = in.data();
        // The sender writes a single block, and the signal keeps it. A receiver with 512 samples
        // reads the same ramp each time, while one with 128 starts at 0, 128, 256, 384 and then 0
        // again.
        send->process(d);

        for (size_t block = 0; block < c.firstSamples.size(); ++block)
        {
            Block out(c.receiver.numChannels, c.receiver.blockSize);
            out.buffer.clear();
            auto od = out.data();
            receive->process(od);
            EXPECT_FLOAT_EQ(out.buffer.getSample(0, 0), c.firstSamples[block]) << c.name << " " << block;

            // Sample 0 of the ramp is 0 whether or not it was added, so for matching specs the
            // last sample of the second channel is checked instead, where the ramp reads 511.
            if (c.firstSamples[block] == 0.0f && c.receiver.blockSize == 512 && c.receiver.sampleRate == 44100.0 &&
                c.receiver.numChannels == 2)
            {
                EXPECT_FLOAT_EQ(out.buffer.getSample(1, 511), 511.0f) << c.name << " " << block;
            }
        }

        if (c.receiver.sampleRate != 44100.0 || c.receiver.numChannels != 2)
        {
            // Not cleared, so the block holds its own ramp. Sample 10 staying at 10 shows that
            // nothing was added, since the signal would have made it 20.
            Block out(c.receiver.numChannels, c.receiver.blockSize);
            auto od = out.data();
            receive->process(od);
            EXPECT_FLOAT_EQ(out.buffer.getSample(0, 10), 10.0f) << c.name << ": the block passes unchanged";
        }
    }
}

TEST_F(GlobalRoutingNodesTest, ReceiveGainAndNoteOnOffset)
{
    auto* a = makeNetwork("a", {node("routing.global_send", "send")});
    auto* b = makeNetwork("b", {node("routing.global_receive", "receive")}, true);
    auto* send = get<GlobalSendNode>(a, "send");
    auto* receive = get<GlobalReceiveNode<256>>(b, "receive");
    ASSERT_TRUE(send != nullptr && receive != nullptr);
    EXPECT_TRUE(receive->isPolyphonic());
    EXPECT_EQ(receive->getPositionInCanvas({0, 0}).getWidth() >= 256, true);

    // The controller runs at half the rate of the nodes below, which makes the conversion of event
    // timestamps visible.
    mc.prepareToPlay(44100.0, 512);
    setConnection(send, "P");
    send->prepare(specs(512, 88200.0));
    setConnection(receive, "P");
    receive->prepare(specs(512, 88200.0));

    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    e.setTimeStamp(100);
    receive->handleRunaEvent(e);
    // Timestamp 100 at 44100 Hz becomes 100 * 88200 / 44100 = 200 samples at the node's rate.
    EXPECT_EQ(receive->getReadOffset(), 200) << "the timestamp scaled to the node's rate";

    // Clears the note's offset before audio is read. With 200 still in place, sample 100 of the
    // output would be 0.5 * 300 = 150, not the 50 expected below.
    receive->reset();
    EXPECT_EQ(receive->getReadOffset(), 0);

    // Parameter 0 is the gain, and it scales both the meter and the audio that is added.
    receive->getParameterFromIndex(0)->setValueAsync(0.5);
    EXPECT_FLOAT_EQ(receive->getMeterGain(), 0.5f);

    Block in(2, 512);
    auto d = in.data();
    send->process(d);
    Block out(2, 512);
    out.buffer.clear();
    auto od = out.data();
    receive->process(od);
    EXPECT_FLOAT_EQ(out.buffer.getSample(1, 100), 50.0f);

    EXPECT_THROW(receive->prepare(specs(1)), Error);
}

// Filled by a hook that captures nothing, hence not a local of the test.
std::vector<int> offeredHashes;

TEST_F(GlobalRoutingNodesTest, InterpretedNodesAreOfferedEveryCableWhenMade)
{
    auto* n = makeNetwork("a", {});
    // Both cables exist before the node does. Their ids are chosen so that order of creation and
    // alphabetical order differ, and the offers have to follow the first.
    cableOf("late");
    cableOf("early");
    offeredHashes.clear();

    auto fill = [](OpaqueNode* o)
    {
        test::fillTemplate<test::GainTemplate>(o);
        o->runtimeTargetFunc = [](void*, bool add, const runtime_target::connection& c)
        {
            if (add && c.getType() == runtime_target::source_base::GlobalCable)
                offeredHashes.push_back(c.getHash());
        };
    };

    // The offers are made during create, so the list is complete when it returns. The node is
    // owned here and is destroyed before the fixture deletes the network it refers to.
    std::unique_ptr<NodeBase> node(InterpretedNode::create(n, test::NetworkTest::node("tpl.gain", "g"), fill));
    EXPECT_EQ(offeredHashes, std::vector<int>({juce::String("late").hashCode(), juce::String("early").hashCode()}));
}

TEST_F(GlobalRoutingNodesTest, ANodeWaitingForACableReceivesItsValuesOnceItExists)
{
    // The node is made before the cable "x", so it can be connected only by the offer that the
    // creation of "x" sets off.
    makeNetwork("a", {node("routingtest.waiter", "w")});
    waitingReceiver.values.clear();
    // Also creates a cable, whose offer the node turns down because the hash differs. The 0.5 must
    // not show up in the receiver.
    cableOf("other")->sendValue(nullptr, 0.5);

    auto* x = cableOf("x");
    x->sendValue(nullptr, 0.25);
    x->sendValue(nullptr, 0.75);
    EXPECT_EQ(waitingReceiver.values, std::vector<double>({0.25, 0.75}));

    // the gone holder no longer hears of cables
    EXPECT_TRUE(x->createConnection().disconnect(&waitingReceiver));
    holders.clear();
    cableOf("later");
    EXPECT_EQ(waitingReceiver.values.size(), 2u);
}

TEST_F(GlobalRoutingNodesTest, OnlyTheActiveNetworkOfAHolderHearsOfANewCable)
{
    holders.push_back(std::make_unique<ControllerHolder>(&mc));
    auto& holder = *holders.back();
    auto* waiting =
        holder.getOrCreate(network("a", node("container.chain", "a_root", {node("routingtest.waiter", "w")})));
    // Making a second network in the same holder makes that one active, and the waiting node stays
    // behind in the first.
    auto* active = holder.getOrCreate(network("b", node("container.chain", "b_root", {})));
    ASSERT_NE(waiting, active);
    ASSERT_EQ(holder.getActiveNetwork(), active);

    waitingReceiver.values.clear();
    auto* x = cableOf("x");
    x->sendValue(nullptr, 0.5);
    EXPECT_TRUE(waitingReceiver.values.empty()) << "the inactive network's node is not connected";
    // The receiver was never listed, so there is nothing to disconnect and the answer is false.
    EXPECT_FALSE(x->createConnection().disconnect(&waitingReceiver));
}

TEST_F(GlobalRoutingNodesTest, ACableNodeDeletedWhileItsCableSendsHearsNothingAfterwards)
{
    struct Counter
    {
        static void count(void* o, double) { static_cast<Counter*>(o)->calls.fetch_add(1); }
        // Counted on the audio thread and read on the test's thread.
        std::atomic<int> calls{0};
    };

    auto* a = makeNetwork("a", {node("routing.global_cable", "gone")});
    auto* gone = get<GlobalCableNode>(a, "gone");
    ASSERT_NE(gone, nullptr);
    Counter counter;
    gone->getParameterHolder()->setParameter(gone, new parameter::dynamic_base(Counter::count, &counter));
    setConnection(gone, "C");

    // the cable stays while another target holds it
    GlobalRoutingManager::Cable::Ptr cable = cableOf("C");
    CableTarget keeper;
    cable->addTarget(&keeper);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]()
        {
            for (int i = 0; !stop.load(); ++i)
                cable->sendValue(nullptr, (i % 100) / 100.0);
        });

    // Waits until the output has been called at least once, so that the comparison at the end is
    // not merely zero against zero.
    while (counter.calls.load() == 0)
        std::this_thread::yield();

    holders.clear();
    // Taken once the node is gone. A send that was under way has to be finished with the node by
    // then, or the count would still move.
    const int afterDelete = counter.calls.load();
    EXPECT_EQ(cable->getNumTargets(), 1) << "only the keeper is left";

    // The thread keeps sending during this time, so a late call into the deleted node's output
    // would raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    // The thread uses cable and stop by reference and may be calling the keeper, so it has to end
    // before any of them goes away.
    audio.join();
    EXPECT_EQ(counter.calls.load(), afterDelete);
    cable->removeTarget(&keeper);
}

TEST_F(GlobalRoutingNodesTest, ReceiveEditorsListTheSignalsTheyCanRead)
{
    auto* a = makeNetwork("a", {node("routing.global_send", "fits"), node("routing.global_send", "rate"),
                                node("routing.global_send", "mono"), node("routing.global_send", "short")});
    auto* b = makeNetwork("b", {node("routing.global_receive", "receive")});
    auto* receive = get<GlobalReceiveNode<1>>(b, "receive");
    ASSERT_NE(receive, nullptr);

    struct Case
    {
        const char* id;
        PrepareSpecs ps;
    };

    // Against a receiver with 512 samples, 44100 Hz and two channels, the first signal fits. The
    // others each break one condition: sample rate, channel count and a block shorter than the
    // receiver's.
    const Case sends[] = {{"fits", specs(1024)},
                          {"rate", specs(1024, 48000.0)},
                          {"mono", specs(1024, 44100.0, 1)},
                          {"short", specs(256)}};

    for (const auto& c : sends)
    {
        auto* n = get<GlobalSendNode>(a, c.id);
        setConnection(n, c.id);
        n->prepare(c.ps);
    }

    receive->prepare(specs(512));
    // Connects to a signal that does not fit on purpose, to see what the editor shows for a
    // rejected choice.
    setConnection(receive, "short");

    GlobalRoutingNodeBase::Editor receiveEditor(receive, mc.getGlobalUIUpdater());
    GlobalRoutingNodeBase::Editor sendEditor(get<GlobalSendNode>(a, "fits"), mc.getGlobalUIUpdater());
    EXPECT_EQ(receiveEditor.getBounds(), juce::Rectangle<int>(0, 0, 256, 130));

    // Joins text and id, so one comparison covers order, names and ids. Ids start at 1 because a
    // combo box uses 0 for no selection.
    auto items = [](juce::ComboBox& box)
    {
        juce::StringArray ids;

        for (int i = 0; i < box.getNumItems(); ++i)
            ids.add(box.getItemText(i) + "=" + juce::String(box.getItemId(i)));

        return ids;
    };

    EXPECT_EQ(items(receiveEditor.getSlotSelector()), juce::StringArray({"fits=1"}));
    EXPECT_EQ(receiveEditor.getSlotSelector().getSelectedId(), 0) << "a rejected signal is not selected";
    // A send node's chooser lists all four signals, as sending sets the specs instead of having to
    // match them.
    EXPECT_EQ(items(sendEditor.getSlotSelector()), juce::StringArray({"fits=1", "rate=2", "mono=3", "short=4"}));
    EXPECT_EQ(sendEditor.getSlotSelector().getSelectedId(), 1);
    EXPECT_FALSE(receiveEditor.getNewButton().isVisible()) << "receive nodes make no slot";

    // choosing writes the node's connection
    receiveEditor.getSlotSelector().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(receive->getCurrentSignal()->id, "fits");
    EXPECT_EQ(receive->getStatusText(), "");
    EXPECT_EQ(receiveEditor.getStatusText(), "Connected to `fits`");
    // The receiver's editor names the signal, while the sender's editor names the node at the
    // other end.
    EXPECT_EQ(sendEditor.getStatusText(), "Connected to `receive`");
    EXPECT_EQ(receiveEditor.getMeter().getType(), 2);
    EXPECT_TRUE(receiveEditor.getMeter().isVisible());

    runa::test::renderOnBlack(sendEditor, "global_send_editor.png");

    // a signal made on another thread reaches the list on the message thread
    std::thread scriptThread([&]() { manager->getSlotBase("late", SlotType::Signal); });
    scriptThread.join();
    // The new signal exists by now, but the editor is refreshed by a message that has not been
    // dispatched yet, so the list still has four entries.
    EXPECT_EQ(sendEditor.getSlotSelector().getNumItems(), 4);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(sendEditor.getSlotSelector().getNumItems(), 5);
    EXPECT_EQ(receiveEditor.getSlotSelector().getNumItems(), 1) << "a signal without a sender does not fit";
}

TEST_F(GlobalRoutingNodesTest, SendEditorsTellTheirReceiversAndMeterTheChannels)
{
    auto* a = makeNetwork("a", {node("routing.global_send", "stereo"), node("routing.global_send", "mono")});
    auto* b = makeNetwork("b", {node("routing.global_receive", "r1"), node("routing.global_receive", "r2"),
                                node("routing.global_receive", "r3"), node("routing.global_receive", "m1")});
    auto* stereo = get<GlobalSendNode>(a, "stereo");
    auto* mono = get<GlobalSendNode>(a, "mono");
    setConnection(stereo, "S");
    stereo->prepare(specs(512));
    setConnection(mono, "M");
    mono->prepare(specs(512, 44100.0, 1));

    GlobalRoutingNodeBase::Editor stereoEditor(stereo, mc.getGlobalUIUpdater());
    GlobalRoutingNodeBase::Editor monoEditor(mono, mc.getGlobalUIUpdater());
    EXPECT_EQ(stereoEditor.getStatusText(), "") << "no receiver yet";
    EXPECT_FALSE(stereoEditor.getMeter().isVisible());

    for (auto id : {"r1", "r2", "r3"})
    {
        // Prepared before it is connected, so the receiver already has its own specs when it meets
        // the signal.
        auto* r = get<GlobalReceiveNode<1>>(b, id);
        r->prepare(specs(512));
        setConnection(r, "S");
    }

    auto* m1 = get<GlobalReceiveNode<1>>(b, "m1");
    m1->prepare(specs(512, 44100.0, 1));
    setConnection(m1, "M");

    // the meter follows the next change of the connection
    stereoEditor.valueChanged(stereoEditor.getSlotSelector().getSelectedIdAsValue());
    monoEditor.valueChanged(monoEditor.getSlotSelector().getSelectedIdAsValue());

    // A single receiver is named and several are counted, as the mono editor in the next line
    // shows by contrast.
    EXPECT_EQ(stereoEditor.getStatusText(), "Connected to 3 targets");
    EXPECT_EQ(monoEditor.getStatusText(), "Connected to `m1`");
    // The meter's type follows the channel count of the signal: 2 for two channels and 0 for one.
    EXPECT_EQ(stereoEditor.getMeter().getType(), 2);
    EXPECT_EQ(monoEditor.getMeter().getType(), 0);
    EXPECT_TRUE(stereoEditor.getMeter().isVisible());

    Block in(2, 512);
    auto d = in.data();
    stereo->process(d);
    // Called by hand because no message loop is running. It carries the level of the block just
    // processed over to the meter.
    stereoEditor.timerCallback();
    EXPECT_GT(stereoEditor.getMeter().getLeftValue(), -100.0f);

    const auto img = runa::test::renderOnBlack(stereoEditor, "global_send_editor_targets.png");
    EXPECT_EQ(img.getPixelAt(128, 60), juce::Colour(0xFF262626)) << "the status area";
}

TEST_F(GlobalRoutingNodesTest, CableEditorsFollowTheCableList)
{
    auto* a = makeNetwork("a", {node("routing.global_cable", "cable")});
    auto* cableNode = get<GlobalCableNode>(a, "cable");
    ASSERT_NE(cableNode, nullptr);

    GlobalCableNode::Editor editor(cableNode, mc.getGlobalUIUpdater());
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 256, 114));
    EXPECT_EQ(editor.getSlotSelector().getNumItems(), 0);
    EXPECT_EQ(editor.getSlotSelector().getTextWhenNoChoicesAvailable(), "No Slots available");

    // the meter sits below the 32-pixel top strip and a 10-pixel gap, 14 high
    EXPECT_EQ(editor.getMeter().getBounds(), juce::Rectangle<int>(10, 52, 236, 14));
    // Spans the full width and ends at 86 + 28 = 114, the bottom edge of the editor.
    EXPECT_EQ(editor.getDragger().getBounds(), juce::Rectangle<int>(0, 86, 256, 28));

    // a cable nothing uses goes with the next change, so one is held
    CableTarget keeper;
    cableOf("other")->addTarget(&keeper);
    setConnection(cableNode, "mine");
    // List changes reach the editor through the message thread, so the loop has to run before the
    // entries are counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(editor.getSlotSelector().getNumItems(), 2);
    EXPECT_EQ(editor.getSlotSelector().getText(), "mine");

    cableNode->setValue(0.75);
    // The meter is polled by the timer and does not move on setValue alone.
    editor.timerCallback();
    EXPECT_FLOAT_EQ(editor.getMeter().getLeftValue(), 0.75f);
    runa::test::renderOnBlack(editor, "global_cable_editor.png");
    cableOf("other")->removeTarget(&keeper);
}

TEST_F(GlobalRoutingNodesTest, ANewCableElsewhereRefreshesEveryOpenChooserAndKeepsItsChoice)
{
    auto* a = makeNetwork("a", {node("routing.global_cable", "first"), node("routing.global_cable", "second")});
    auto* b = makeNetwork("b", {node("routing.global_cable", "third")});
    auto* first = get<GlobalCableNode>(a, "first");
    auto* second = get<GlobalCableNode>(a, "second");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    setConnection(first, "one");
    setConnection(second, "two");

    GlobalCableNode::Editor firstEditor(first, mc.getGlobalUIUpdater());
    GlobalCableNode::Editor secondEditor(second, mc.getGlobalUIUpdater());
    ASSERT_EQ(firstEditor.getSlotSelector().getNumItems(), 2);

    // Adds a cable from a network that neither editor belongs to, so both have to learn of it from
    // the manager.
    setConnection(get<GlobalCableNode>(b, "third"), "three");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    struct Case
    {
        GlobalCableNode::Editor& editor;
        const char* choice;
        int id;
    };

    // Refreshing the items must not lose or shift the selection. An id is the position in the list
    // plus one, so "two" keeps id 2 with "three" added behind it.
    for (const auto& c : {Case{firstEditor, "one", 1}, Case{secondEditor, "two", 2}})
    {
        SCOPED_TRACE(c.choice);
        auto& box = c.editor.getSlotSelector();
        ASSERT_EQ(box.getNumItems(), 3);
        EXPECT_EQ(box.getItemText(2), "three");
        EXPECT_EQ(box.getText(), c.choice);
        EXPECT_EQ(box.getSelectedId(), c.id);
    }
}

TEST_F(GlobalRoutingNodesTest, TheCableValueSliderShowsOnlyWhileTheNodeForwardsNothing)
{
    auto* a = makeNetwork("a", {node("routing.global_cable", "cable"), node("core.gain", "g")});
    auto* cableNode = get<GlobalCableNode>(a, "cable");
    auto* gain = a->getNodeWithId("g");
    ASSERT_TRUE(cableNode != nullptr && gain != nullptr);

    // a node component with its value slider above the editor
    struct FakeNodeComponent : public juce::Component, public NodeComponentInterface
    {
        // The slider is a sibling of the editor added below, and starts visible so that hiding it
        // can be observed.
        explicit FakeNodeComponent(NodeBase* n) : node(n) { addAndMakeVisible(slider); }
        NodeBase* getNode() const override { return node; }
        NodeBase* node;
        juce::Slider slider;
    };

    FakeNodeComponent component(cableNode);
    GlobalCableNode::Editor editor(cableNode, mc.getGlobalUIUpdater());
    // The editor is given no reference to the slider and reaches it through its parent component,
    // so it has to be a child before its timer runs.
    component.addAndMakeVisible(editor);

    editor.timerCallback();
    EXPECT_TRUE(component.slider.isVisible());

    // Gives the node a modulation target. The slider's visibility is worked out in the timer, so
    // the callback is run by hand after each change.
    cableNode->addModulationConnection(0, gain->getParameterFromName("Gain"));
    editor.timerCallback();
    EXPECT_FALSE(component.slider.isVisible()) << "the node forwards the cable";

    // Removing the targets from the tree is enough to undo the forwarding, and the next timer call
    // brings the slider back.
    cableNode->getModulationTargetTree().removeAllChildren(nullptr);
    editor.timerCallback();
    EXPECT_TRUE(component.slider.isVisible());
}

} // namespace
} // namespace routing
} // namespace weavenet

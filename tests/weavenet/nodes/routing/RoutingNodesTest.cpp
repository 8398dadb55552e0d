/*
 * Runs the routing nodes on blocks whose channels hold 1, 2, 3 and so on, so the first samples
 * after processing show where each channel went. Matrix, send and receive are tested inside
 * networks made by build, while the selector, mid/side and most event data tests drive the node
 * objects directly. The event data nodes meet in a shared table, which they find through the voice
 * handler in their prepare specs, so a handler with that table must exist before they are
 * prepared. A final test runs six routing nodes in one network and counts allocations.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/routing/DynamicCable.h"
#include "weavenet/nodes/routing/EventData.h"
#include "weavenet/nodes/routing/MidSide.h"
#include "weavenet/nodes/routing/Selector.h"
#include "weavenet/routing/DynamicMatrix.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** Channel c of a block holds c + 1 at every sample. */
struct Channels
{
    // The value is channel + 1 so that no channel is silent: a zero in a result then means that
    // something was cleared or not connected.
    Channels(int c, int n) : buffer(c, n)
    {
        for (int ch = 0; ch < c; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), static_cast<float>(ch + 1), n);
    }

    // The returned data points into buffer and owns nothing, so it must not outlive this object.
    // Processing through it changes the buffer in place.
    ProcessData data()
    {
        ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = buffer.getNumChannels();
        d.numSamples = buffer.getNumSamples();
        return d;
    }

    // One sample per channel is enough for nodes that treat a whole block alike, because each
    // channel starts out constant.
    std::vector<float> firstSamples() const
    {
        std::vector<float> v;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            v.push_back(buffer.getSample(c, 0));

        return v;
    }

    juce::AudioBuffer<float> buffer;
};

// Builds networks and reaches the objects in their nodes. One network exists at a time, held by
// the base class.
class RoutingNodesTest : public NetworkTest
{
protected:
    // Releases the previous network first, so pointers into it end with the next call. Channels
    // and block size are set before any test processes audio.
    DspNetwork* build(std::initializer_list<juce::ValueTree> nodes, int numChannels = 2, int blockSize = 64)
    {
        holder = nullptr;
        auto* n = make(network("net", node("container.chain", "net", nodes)));
        n->setNumChannels(numChannels);
        n->prepareToPlay(44100.0, blockSize);
        return n;
    }

    // Gives null for an id that is unknown or not an interpreted node. The static_cast relies on T
    // being the node's true class.
    template <class T>
    static T* object(DspNetwork* n, const juce::String& id)
    {
        auto* i = dynamic_cast<InterpretedNodeBase*>(n->getNodeWithId(id));
        return i != nullptr ? static_cast<T*>(i->getOpaqueNode().getObjectPtr()) : nullptr;
    }
};

TEST_F(RoutingNodesTest, MatrixSwapsSumsAndSends)
{
    using Matrix = runa::RoutableProcessor::MatrixData;

    struct Case
    {
        const char* name;
        std::function<void(Matrix&)> setup;
        std::vector<float> expected;
    };

    // Connections go from source to destination, and the inputs are 1 and 2. The swap gives 2 and
    // 1, and the sum puts 1 + 2 = 3 on channel 0 and leaves channel 1 silent. The send keeps
    // channel 0 and copies it to channel 1, replacing the 2 there.
    const Case cases[] = {
        {"swap", [](Matrix& m) { m.addConnection(0, 1), m.addConnection(1, 0); }, {2.0f, 1.0f}},
        {"sum", [](Matrix& m) { m.addConnection(0, 0), m.addConnection(1, 0); }, {3.0f, 0.0f}},
        {"send", [](Matrix& m) { m.addConnection(0, 0), m.addSendConnection(0, 1); }, {1.0f, 1.0f}},
        {"nothing", [](Matrix&) {}, {0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* n = build({node("routing.matrix", "m")});
        auto* m = object<routing::dynamic_matrix>(n, "m");
        ASSERT_NE(m, nullptr);
        // A new matrix has a default routing, so it is cleared before each setup. Otherwise the
        // default connections would be mixed into the results.
        m->getMatrix().clearAllConnections();
        c.setup(m->getMatrix());

        Channels b(2, 64);
        auto d = b.data();
        n->process(d);
        EXPECT_EQ(b.firstSamples(), c.expected);
        // The last sample of the second channel shows that the whole block was routed and not just
        // its start.
        EXPECT_EQ(b.buffer.getSample(1, 63), c.expected[1]);
    }
}

// Saves a swapped matrix as text, restores it, and then tries texts that must leave the swap in
// place.
TEST_F(RoutingNodesTest, MatrixStateTextRestoresAndUndecodableTextKeepsTheMatrix)
{
    auto* n = build({node("routing.matrix", "m")});
    auto* m = object<routing::dynamic_matrix>(n, "m");
    auto& matrix = m->getMatrix();
    matrix.clearAllConnections();
    matrix.addConnection(0, 1);
    matrix.addConnection(1, 0);
    const auto swapped = m->getEmbeddedData();
    // The node property already holds the text although no one set it here, so edits of the matrix
    // reach the stored state by themselves.
    EXPECT_EQ(n->getNodeWithId("m")->getNodeProperty("EmbeddedData").toString(), swapped);

    // Goes back to the straight routing, so that the swap seen after setting the text can only
    // come from that text.
    matrix.resetToDefault();
    ASSERT_EQ(m->getChannel(0), 0);

    auto* matrixNode = n->getNodeWithId("m");
    matrixNode->setNodeProperty("EmbeddedData", swapped);
    EXPECT_EQ(m->getChannel(0), 1) << "restored from the text";
    EXPECT_EQ(m->getChannel(1), 0);

    // The last text can be decoded but holds a tree of another type, so decoding alone is not
    // enough for a text to be accepted.
    const juce::String badTexts[] = {"not base64 !", "AAAA", runa::base64FromValueTree(juce::ValueTree("Other"))};

    for (const auto& bad : badTexts)
    {
        matrixNode->setNodeProperty("EmbeddedData", bad);
        // Source 0 still goes to channel 1 and the channel count is still 2, so a refused text
        // must not leave a half-changed matrix.
        EXPECT_EQ(m->getChannel(0), 1) << bad;
        EXPECT_EQ(matrix.getNumSourceChannels(), 2) << bad;
    }

    // nine channels pass unchanged
    auto* nine = build({node("routing.matrix", "m")}, 9);
    // All connections are cleared, which silences two channels in the test above. At nine channels
    // the matrix is bypassed, so the signal comes through all the same.
    object<routing::dynamic_matrix>(nine, "m")->getMatrix().clearAllConnections();
    Channels b(9, 16);
    auto d = b.data();
    nine->process(d);
    EXPECT_EQ(b.firstSamples(), std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Loads a network with a stored swap into a host that is itself a module. The matrix takes the
// host's name as its source, and attaching to the host must not reset the routing.
TEST_F(RoutingNodesTest, MatrixNamesTheModuleHostingItsNetworkAndKeepsItsStoredRouting)
{
    // Being both a processor and a network holder is what lets the matrix find a module behind its
    // network. The overrides are the least a processor needs, with no children and no attributes.
    struct ModuleHolder : public runa::Processor, public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
    {
        ModuleHolder(runa::MainController* mc, const juce::String& id)
            : runa::Processor(mc, id, 1), runa::ProcessorWithScriptingContent(mc)
        {
        }

        juce::Identifier getType() const override { return "ModuleHolder"; }
        float getAttribute(int) const override { return 0.0f; }
        runa::Processor* getChild(int) override { return nullptr; }
        const runa::Processor* getChild(int) const override { return nullptr; }
        int getNumChildren() const override { return 0; }
        juce::String getDescription() const override { return "hosts networks"; }
        void applyAttribute(int, float, runa::dispatch::DispatchType) override {}
    };

    // A matrix outside any network is used here just to produce the text for the swap.
    routing::dynamic_matrix swapped;
    swapped.getMatrix().clearAllConnections();
    swapped.getMatrix().addConnection(0, 1);
    swapped.getMatrix().addConnection(1, 0);

    // Builds the tree by hand in the form a saved network has: Properties below the node, and in
    // it one Property with an ID and a Value. The routing is thus there before the node is
    // created.
    auto stored = node("routing.matrix", "m");
    juce::ValueTree property(PropertyIds::Property);
    property.setProperty(ID, "EmbeddedData", nullptr);
    property.setProperty(Value, swapped.getEmbeddedData(), nullptr);
    stored.getOrCreateChildWithName(PropertyIds::Properties, nullptr).addChild(property, -1, nullptr);

    // The controller is declared before the holder, so it is destroyed after it.
    runa::MainController mc;
    ModuleHolder h(&mc, "Script FX1");
    auto* n = h.getOrCreate(network("net", node("container.chain", "net", {stored})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);

    auto* m = object<routing::dynamic_matrix>(n, "m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getMatrix().getSourceName(), "Script FX1");
    EXPECT_EQ(m->getChannel(0), 1) << "taking the owner does not lose the stored routing";
    EXPECT_EQ(m->getChannel(1), 0);

    Channels b(2, 64);
    auto d = b.data();
    n->process(d);
    EXPECT_EQ(b.firstSamples(), std::vector<float>({2.0f, 1.0f}));

    // a network whose host is no module leaves the matrix without an owner
    auto* plain = build({node("routing.matrix", "m")});
    EXPECT_EQ(object<routing::dynamic_matrix>(plain, "m")->getMatrix().getSourceName(), "Input");
}

// Each case is run on a block and on a single frame, and both must give the same channels.
TEST_F(RoutingNodesTest, SelectorCopiesAndClearsAsItsSettingsSay)
{
    struct Case
    {
        int index, count;
        bool selectOutput, clear;
        std::vector<float> expected;
    };

    // With inputs 1, 2, 3, 4, index 2 and count 2 copy channels 2 and 3 down to 0 and 1, giving 3,
    // 4, 3, 4. Clear then silences the channels outside the selection. With selectOutput the copy
    // goes upwards from channel 0 instead. Index 3 with count 4 has just one channel left to copy,
    // and index 16 lies outside the block and changes nothing.
    const Case cases[] = {
        {2, 2, false, false, {3, 4, 3, 4}},  {2, 2, false, true, {3, 4, 0, 0}},
        {1, 2, true, false, {1, 1, 1, 4}},                                      // channel 0 to 1, then the new 1 to 2
        {1, 2, true, true, {0, 1, 1, 0}},    {0, 1, false, true, {1, 0, 0, 0}}, // index 0 only clears
        {3, 4, false, false, {4, 2, 3, 4}},                                     // copies stay inside the block
        {16, 1, false, false, {1, 2, 3, 4}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.index) + " " + juce::String(c.count) + " " + juce::String((int)c.selectOutput) +
                     " " + juce::String((int)c.clear));
        routing::selector<1> s;
        // The specs are sample rate, block size, channel count and voice handler. A node for one
        // voice is prepared without a handler here.
        s.prepare({44100.0, 16, 4, nullptr});
        // The parameters are numbered in the order index, count, output selection, clear.
        s.setParameter<0>(c.index);
        s.setParameter<1>(c.count);
        s.setParameter<2>(c.selectOutput ? 1.0 : 0.0);
        s.setParameter<3>(c.clear ? 1.0 : 0.0);

        Channels b(4, 16);
        auto d = b.data();
        s.process(d);
        EXPECT_EQ(b.firstSamples(), c.expected);

        // The frame starts with the same values as the block, so one expected list serves both.
        std::array<float, 4> frame{1, 2, 3, 4};
        s.processFrame(frame);
        EXPECT_EQ(std::vector<float>(frame.begin(), frame.end()), c.expected) << "frames route alike";
    }
}

TEST_F(RoutingNodesTest, MidSideDecodingAnEncodedPairGivesItBack)
{
    juce::AudioBuffer<float> b(2, 32);
    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    juce::Random r(3);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    // Both nodes work in place, so the input is copied before it is encoded.
    juce::AudioBuffer<float> original(b);
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 32;

    routing::ms_encode encode;
    routing::ms_decode decode;
    encode.process(d);
    // Mid is half the sum and side half the difference. For 0.6 and 0.2 that is 0.4 and 0.2; their
    // sum gives back 0.6 and their difference 0.2.
    EXPECT_FLOAT_EQ(b.getSample(0, 5), (original.getSample(0, 5) + original.getSample(1, 5)) * 0.5f);
    EXPECT_FLOAT_EQ(b.getSample(1, 5), (original.getSample(0, 5) - original.getSample(1, 5)) * 0.5f);
    decode.process(d);

    // Halving and adding floats can round, so the way back is compared with a small tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            EXPECT_NEAR(b.getSample(c, i), original.getSample(c, i), 1.0e-6f);

    Channels three(3, 8);
    auto d3 = three.data();
    encode.process(d3);
    EXPECT_EQ(three.firstSamples(), std::vector<float>({1, 2, 3})) << "three channels pass";
}

// Connects send and receive through the stored property, not by a call, and checks the level that
// the receive adds to its own signal.
TEST_F(RoutingNodesTest, ReceiveAddsTheScaledSendSignal)
{
    // Returns a send node whose tree already holds the connection text, as a loaded network would.
    // The link must then be made while the network is built.
    auto connected = [](const char* connection)
    {
        auto send = node("routing.send", "s");
        juce::ValueTree props(Properties);
        juce::ValueTree p(Property);
        p.setProperty(ID, "Connection", nullptr);
        p.setProperty(Value, connection, nullptr);
        props.addChild(p, -1, nullptr);
        send.addChild(props, -1, nullptr);
        return send;
    };

    struct Case
    {
        const char* connection;
        double feedback;
        float expected;
    };

    // The result on channel 0 is its own 1.0 plus feedback times the send's 1.0, so 0.5 gives 1.5
    // and 0 leaves 1.0. In "other;r" the first id names no node in the network and must not stop
    // the second from connecting.
    for (const auto& c : {Case{"r", 0.5, 1.5f}, Case{"r", 0.0, 1.0f}, Case{"", 0.5, 1.0f}, Case{"other;r", 1.0, 2.0f}})
    {
        SCOPED_TRACE(juce::String(c.connection) + " " + juce::String(c.feedback));
        auto* n = build({connected(c.connection), node("routing.receive", "r")});
        n->getNodeWithId("r")->getParameterFromName("Feedback")->setValueAsync(c.feedback);

        // A second block with fresh input must give the same level. If the cable added up old
        // blocks, the result would grow.
        for (int block = 0; block < 2; ++block)
        {
            Channels b(2, 64);
            auto d = b.data();
            n->process(d);
            EXPECT_FLOAT_EQ(b.buffer.getSample(0, 10), c.expected);
            // Channel 1 carries 2 on both sides, so its result is twice that of channel 0.
            EXPECT_FLOAT_EQ(b.buffer.getSample(1, 63), 2.0f * c.expected);
        }
    }

    // a send in chunks of 32 and its receive at 64: a block size mismatch on the receive
    auto* mismatch = build({node("container.fix32_block", "f", {connected("r")}), node("routing.receive", "r")});
    // The error is reported on the receive alone, and the send keeps a clean state.
    EXPECT_TRUE(mismatch->getErrorHandler().hasError(mismatch->getNodeWithId("r"), Error::BlockSizeMismatch));
    EXPECT_FALSE(mismatch->getErrorHandler().hasError(mismatch->getNodeWithId("s"), Error::AllClearable));
}

/** An event table reached through the voice handler, as a network hands it on. */
struct EventStorage
{
    // Links the voice handler to the syncer and the syncer to the table. Nodes receive only the
    // handler and follow these pointers to the table.
    EventStorage()
    {
        syncer.eventStorage = &table;
        voices.setTempoSyncer(&syncer);
    }

    // The specs carry a pointer to voices, so the storage has to outlive the nodes prepared with
    // it.
    PrepareSpecs specs() { return {44100.0, 64, 2, &voices}; }

    // Members are destroyed in reverse order: the handler goes before the syncer it points to, and
    // the syncer before the table.
    routing::GlobalRoutingManager::EventDataBlock table;
    kolt::Types::DllBoundaryTempoSyncer syncer;
    runa::PolyHandler voices;
};

// Takes the place of the check a node would make on its surroundings. With an empty check the
// writer and reader can be used here without a network.
struct NoCheck
{
    static void check(NodeBase*) {}
};

// Writes one value for one event, then reads it back with different slots and modes, a clashing
// event and a missing table.
TEST_F(RoutingNodesTest, EventDataTravelsFromWriterToReaderForOneEvent)
{
    EventStorage storage;
    routing::event_data_writer<1, NoCheck> writer;
    writer.prepare(storage.specs());
    // Slot and value are set before the note arrives, since the writer stores them when it handles
    // the event.
    writer.setParameter<0>(2.0);
    writer.setParameter<1>(0.7);

    runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    note.setEventId(5);
    writer.handleRunaEvent(note);

    struct Case
    {
        double slot;
        bool isStatic;
        std::vector<double> sent; // over three queries
    };

    // The value 0.7 is in slot 2. A static reader sends it once, while the other mode sends it at
    // each of the three queries. Slot 3 was never written, so nothing is sent. Slots -4 and 99 are
    // limited to 0 and 15, which are empty too.
    const Case cases[] = {
        {2, true, {0.7}}, {3, true, {}}, {2, false, {0.7, 0.7, 0.7}}, {-4, false, {}}, // negative slots read slot 0
        {99, false, {}},                                                               // and large ones slot 15
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.slot) + (c.isStatic ? " static" : ""));
        routing::event_data_reader<1, NoCheck> reader;
        reader.prepare(storage.specs());
        reader.setParameter<0>(c.slot);
        reader.setParameter<1>(c.isStatic ? 1.0 : 0.0);
        // The reader gets the same note as the writer, because the event id decides which value it
        // looks for.
        reader.handleRunaEvent(note);

        std::vector<double> sent;

        // The query returns false if there is nothing to send, so the list keeps only the values
        // really sent.
        for (int i = 0; i < 3; ++i)
            if (double v = 0.0; reader.handleModulation(v))
                sent.push_back(v);

        ASSERT_EQ(sent.size(), c.sent.size());

        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(sent[i], c.sent[i], 1.0e-6);
    }

    EXPECT_EQ(routing::event_data_base::toSlot(-3.0), 0);
    // The fraction is cut off, not rounded: 15.9 gives 15, the last slot. NaN has no sensible slot
    // and gives 0.
    EXPECT_EQ(routing::event_data_base::toSlot(15.9), 15);
    EXPECT_EQ(routing::event_data_base::toSlot(std::nan("")), 0);

    // an event 1024 ids on shares the row but not the value
    runa::RunaEvent later(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    // Id 1029 falls on the same row as id 5, as 1029 - 1024 = 5. The row must therefore know which
    // event wrote it, or the later note would get the old value of 0.7.
    later.setEventId(5 + 1024);
    routing::event_data_reader<1, NoCheck> reader;
    reader.prepare(storage.specs());
    reader.setParameter<0>(2.0);
    reader.handleRunaEvent(later);
    double v = 0.0;
    EXPECT_FALSE(reader.handleModulation(v));

    // without a table the nodes refuse to prepare
    routing::event_data_writer<1, NoCheck> lost;
    // A null handler leaves no way to the table, so prepare throws instead of going on without
    // storage.
    EXPECT_THROW(lost.prepare({44100.0, 64, 2, nullptr}), Error);
}

// Does the same in a full network, where the writer must find the controller's own table and get
// its event through the MIDI chain.
TEST_F(RoutingNodesTest, AWriterInAMidiChainFillsTheControllersEventTable)
{
    struct ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
    {
        explicit ControllerHolder(runa::MainController* mc) : runa::ProcessorWithScriptingContent(mc) {}
    };

    runa::MainController mc;
    // The manager is obtained before the network is built and held to the end, so its table is
    // there for the writer and for the checks.
    auto manager = routing::GlobalRoutingManager::getOrCreate(&mc);
    ControllerHolder h(&mc);
    auto* n = h.getOrCreate(
        network("net", node("container.chain", "net",
                            {node("container.midichain", "m", {node("routing.event_data_writer", "w")})})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    // Stops here if the writer could not be set up, with the node's error message, since the
    // checks below would fail for that reason.
    ASSERT_FALSE(n->getErrorHandler().hasError(n->getNodeWithId("w"), Error::AllClearable))
        << n->getErrorHandler().getErrorMessageForNode(n->getNodeWithId("w"));

    n->getNodeWithId("w")->getParameterFromName("SlotIndex")->setValueAsync(2);
    n->getNodeWithId("w")->getParameterFromName("Value")->setValueAsync(0.7);

    runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    note.setEventId(5);
    // The time stamp lies inside the block of 64 samples, so the event belongs to this block.
    note.setTimeStamp(10);
    Channels b(2, 64);
    auto d = b.data();
    // The block points to the local note and does not own it, so the note has to live until
    // process returns.
    d.events = &note;
    d.numEvents = 1;
    n->process(d);

    // The table is read by event id and slot: id 5 and slot 2, as set above. The neighbouring slot
    // must stay empty.
    auto stored = manager->getEventDataBlock().getValue(5, 2);
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(*stored, 0.7, 1.0e-9);
    EXPECT_FALSE(manager->getEventDataBlock().getValue(5, 3).has_value());
}

TEST_F(RoutingNodesTest, ProcessingAllocatesNothing)
{
    // The send is left unconnected. The nodes are built and prepared before the counter starts, so
    // their setup is not counted.
    auto* n = build({node("routing.matrix", "m"), node("routing.selector", "sel"), node("routing.ms_encode", "e"),
                     node("routing.ms_decode", "d"), node("routing.send", "s"), node("routing.receive", "r")});
    Channels b(2, 64);
    auto d = b.data();

    runa::test::ScopedAllocationCounter counter;
    // This is the first block after preparing. There is no warm-up run, so memory must already be
    // in place when process is called for the first time.
    n->process(d);
    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet

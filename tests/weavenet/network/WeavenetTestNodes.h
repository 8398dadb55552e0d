/*
 * Supplies small nodes with easily predicted effects, a factory that offers them under the family
 * "test", a holder that owns networks, and a fixture that ties these together. A test describes a
 * graph with node() and network(), passes it to make(), and gets back a network owned by the
 * fixture's holder. It can then process a Block and read the counters, logs or values that the
 * nodes keep in public fields. The family has to be registered before a network is built and must
 * stay so until the holder is gone, which the fixture's constructor and destructor take care of.
 */
#pragma once

// The node family "test" (gain, doubler, event recorder, thrower of a chosen
// error) and a script processor that holds networks, for the node-graph
// tests.

#include "core/events/RunaEvent.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/factory/NodeFactory.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <map>
#include <vector>

namespace weavenet
{
namespace test
{

/** A node with one parameter of a given range whose value a callback
    receives. */
class ParameterNode : public NodeBase
{
public:
    // Uses the parameter's stored tree if there is one, so a saved value and range win over the
    // arguments. Otherwise a tree is built from the range and the default and added before the
    // Parameter is created on it.
    ParameterNode(DspNetwork* n, juce::ValueTree d, const juce::String& parameterId, runa::ParameterRange range,
                  double defaultValue)
        : NodeBase(n, d)
    {
        auto pt = getParameterTree();
        auto t = pt.getChildWithProperty(PropertyIds::ID, parameterId);

        if (!t.isValid())
        {
            ParameterDescription desc(parameterId, range);
            desc.defaultValue = static_cast<float>(defaultValue);
            t = desc.toValueTree();
            pt.addChild(t, -1, getUndoManager());
        }

        // This second description carries only the id and the callback; the range stays with the
        // parameter tree above.
        ParameterDescription cb(parameterId);
        cb.setCallback<ParameterNode, &ParameterNode::setValue>(*this);
        auto* p = new Parameter(this, t);
        addParameter(p);
        p->setDynamicParameter(new parameter::dynamic_base(cb));
    }

    // Stores the value before raising the count, so a thread that sees the new count also sees the
    // new value.
    void setValue(double v)
    {
        value = v;
        numCalls.fetch_add(1);
    }

    void processFrame(FrameData&) override {}
    void process(ProcessData&) override {}
    void reset() override { ++numResets; }

    // Atomic because a parameter may be set on one thread while another one processes with the
    // value.
    std::atomic<double> value{0.0};
    std::atomic<int> numCalls{0};
    int numResets = 0;
};

/** Multiplies every channel by "Gain" (0 to 2, default 1). */
class GainNode : public ParameterNode
{
public:
    GainNode(DspNetwork* n, juce::ValueTree d) : ParameterNode(n, d, "Gain", runa::ParameterRange(0.0, 2.0), 1.0) {}

    void process(ProcessData& d) override
    {
        // Read once per block, so each channel gets the same gain even if the parameter changes
        // meanwhile. The frame version below reads it anew for each sample.
        const auto g = static_cast<float>(value.load());

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], g, d.numSamples);
    }

    void processFrame(FrameData& d) override
    {
        for (auto& s : d)
            s *= static_cast<float>(value.load());
    }
};

/** Doubles the signal; counts its blocks. */
class DoublerNode : public NodeBase
{
public:
    using NodeBase::NodeBase;

    void process(ProcessData& d) override
    {
        // Counts calls of process() only; frames handled by processFrame() leave the counter
        // alone.
        ++numBlocks;

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], 2.0f, d.numSamples);
    }

    void processFrame(FrameData& d) override
    {
        for (auto& s : d)
            s *= 2.0f;
    }

    void prepare(PrepareSpecs ps) override
    {
        // The base class sees the specs first; the counter goes up only if that call returns
        // without throwing.
        NodeBase::prepare(ps);
        ++numPrepares;
    }

    void reset() override { ++numResets; }

    int numBlocks = 0;
    int numPrepares = 0;
    int numResets = 0;
};

/** Records what reaches it: for a block the first sample of channel 0 (the
    tests feed a ramp of sample positions) and its length, for an event its
    timestamp. It also writes 5 into every sample it sees. */
class EventRecorderNode : public NodeBase
{
public:
    // A 44-sample chunk that starts at position 20 of the ramp is logged as {false, 20, 44}, and
    // an event at 20 as {true, 20, 0}. The position is -1 for a block without channels.
    struct Entry
    {
        bool isEvent;
        int position;
        int length;

        bool operator==(const Entry& o) const
        {
            return isEvent == o.isEvent && position == o.position && length == o.length;
        }
    };

    using NodeBase::NodeBase;

    bool isProcessingRunaEvent() const override { return true; }

    void process(ProcessData& d) override
    {
        // Must come before the fill below, which overwrites the sample that tells the position.
        log.push_back({false, d.numChannels > 0 ? static_cast<int>(d.data[0][0]) : -1, d.numSamples});
        lastNumChannels = d.numChannels;

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::fill(d.data[c], 5.0f, d.numSamples);
    }

    void processFrame(FrameData& d) override
    {
        for (auto& s : d)
            s = 5.0f;
    }

    void handleRunaEvent(runa::RunaEvent& e) override
    {
        log.push_back({true, e.getTimeStamp(), 0});
        // Overwrites the timestamp after logging it. Whoever shares this event object then reads
        // 999, so a test can tell whether the node was given a copy.
        e.setTimeStamp(999);
    }

    void reset() override {}

    std::vector<Entry> log;
    int lastNumChannels = 0;
};

/** Throws the error whose code its tree's "ErrorCode" holds (expected 2,
    actual 3) when it is prepared. */
class ThrowerNode : public NodeBase
{
public:
    using NodeBase::NodeBase;

    void prepare(PrepareSpecs ps) override
    {
        NodeBase::prepare(ps);
        // Read from the tree at each prepare, so a test can set or clear the error on an existing
        // node. A missing property counts as 0 and does not throw.
        const int code = v_data.getProperty("ErrorCode", 0);

        if (code != 0)
            Error::throwError(code, 2, 3);
    }

    void process(ProcessData&) override {}
    void processFrame(FrameData&) override {}
    void reset() override {}
};

/** A node with several outputs; sendAll() sends 0.5 to every output. */
class OutputsNode : public NodeBase
{
public:
    OutputsNode(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d) { outputs.initialise(this); }

    // Asks for the number of outputs at each call, so it follows later changes and does nothing
    // when there are none.
    void sendAll()
    {
        for (int i = 0; i < outputs.getNumParameters(); ++i)
            outputs.call(i, 0.5);
    }

    void process(ProcessData&) override {}
    void processFrame(FrameData&) override {}
    void reset() override {}

    parameter::dynamic_list outputs;
};

// The names registered here combine with the family id into factory paths: "gain" becomes
// "test.gain" in a node tree.
class TestFactory : public NodeFactory
{
public:
    explicit TestFactory(DspNetwork* n) : NodeFactory(n)
    {
        registerNode<GainNode>("gain");
        registerNode<DoublerNode>("doubler");
        registerNode<EventRecorderNode>("recorder");
        registerNode<ThrowerNode>("thrower");
        registerNode<OutputsNode>("outputs");
    }

    // Has to equal the name under which the fixture registers the factory and the prefix used in
    // the node paths.
    juce::Identifier getId() const override { return "test"; }
};

/** A script processor that holds networks; id-only saved entries are
    served from its own table. */
class TestHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    explicit TestHolder(bool poly = false) : runa::ProcessorWithScriptingContent(nullptr), polyphonic(poly) {}

    bool isPolyphonic() const override { return polyphonic; }

    // An unknown id gives an invalid tree. A known one gives a handle to the same data as the
    // table entry, since value trees are shared by reference, so an edit made through it would
    // also change the table.
    juce::ValueTree getEmbeddedNetworkTree(const juce::String& id) override
    {
        auto it = embedded.find(id);
        return it != embedded.end() ? it->second : juce::ValueTree();
    }

    std::map<juce::String, juce::ValueTree> embedded;
    const bool polyphonic;
};

/** Registers the family "test" for the fixture's lifetime. */
class NetworkTest : public ::testing::Test
{
protected:
    NetworkTest()
    {
        NodeFactory::addAdditionalFactory("test", [](DspNetwork* n) { return new TestFactory(n); });
    }

    ~NetworkTest() override
    {
        // The holder goes first, so that its networks and their nodes are destroyed while the
        // family is still registered.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("test");
    }

    // Adds a Nodes child only if there are children, so a leaf stays without one. The trees passed
    // in get this node as parent, so one tree cannot be used in two places without a copy.
    static juce::ValueTree node(const juce::String& path, const juce::String& id,
                                std::initializer_list<juce::ValueTree> children = {})
    {
        juce::ValueTree n(PropertyIds::Node);
        n.setProperty(PropertyIds::FactoryPath, path, nullptr);
        n.setProperty(PropertyIds::ID, id, nullptr);

        if (children.size() > 0)
        {
            juce::ValueTree nodes(PropertyIds::Nodes);

            for (auto c : children)
                nodes.addChild(c, -1, nullptr);

            n.addChild(nodes, -1, nullptr);
        }

        return n;
    }

    static juce::ValueTree network(const juce::String& id, juce::ValueTree root)
    {
        juce::ValueTree n(PropertyIds::Network);
        n.setProperty(PropertyIds::ID, id, nullptr);
        n.addChild(root, -1, nullptr);
        return n;
    }

    // Keeps the current holder if its polyphony matches, so several networks can live side by
    // side. Otherwise the holder is replaced, its networks are destroyed, and pointers returned
    // earlier are no longer valid.
    DspNetwork* make(juce::ValueTree tree, bool poly = false)
    {
        if (holder == nullptr || holder->isPolyphonic() != poly)
            holder = std::make_unique<TestHolder>(poly);

        return holder->getOrCreate(tree);
    }

    // Gives null if the node found is of another type, so a test should check the result before
    // using it.
    template <class T>
    static T* get(DspNetwork* n, const juce::String& id)
    {
        return dynamic_cast<T*>(n->getNodeWithId(id));
    }

    /** A block of c channels holding the ramp 0, 1, 2, ... */
    struct Block
    {
        // Each channel gets the same ramp, so a sample's value is its position in the block.
        // EventRecorderNode relies on this to find where a chunk began.
        Block(int c, int n) : buffer(c, n)
        {
            for (int ch = 0; ch < c; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(ch, i, static_cast<float>(i));
        }

        // The result points into this buffer and at the caller's events without owning either, so
        // both must outlive it. Processing it changes the buffer itself.
        ProcessData data(runa::RunaEvent* events = nullptr, int numEvents = 0)
        {
            ProcessData d;
            d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
            d.numChannels = buffer.getNumChannels();
            d.numSamples = buffer.getNumSamples();
            d.events = events;
            d.numEvents = numEvents;
            return d;
        }

        juce::AudioBuffer<float> buffer;
    };

    // Owns the networks that make() returns. It stays null until the first make() or until a test
    // creates a holder itself.
    std::unique_ptr<TestHolder> holder;
};

} // namespace test
} // namespace weavenet

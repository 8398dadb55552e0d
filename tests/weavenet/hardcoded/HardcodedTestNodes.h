#pragma once

// Small compiled nodes for the tests and benchmarks of the hardcoded modules,
// and the static factory that offers them. A node fills the opaque node's
// table with plain functions, like a compiled node does; what the host does
// to it goes into the node's own fields and into the shared counters of
// NodeLog, which the tests read.

#include "core/events/RunaEvent.h"
#include "core/objects/RuntimeTarget.h"
#include "weavenet/core/Error.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/dll/StaticLibraryHostFactory.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{

/** What the test nodes report, shared by all instances. */
struct NodeLog
{
    struct VoiceEvent
    {
        int voice;
        RunaEvent e;
    };

    static NodeLog& get()
    {
        static NodeLog log;
        return log;
    }

    void clear()
    {
        numProcessCalls = 0;
        numEventCalls = 0;
        numProcessedEvents = 0;
        numResets = 0;
        lastStartingVoice = -2;
        const std::lock_guard<std::mutex> sl(eventLock);
        events.clear();
        runtimeConnections.clear();
    }

    /** (add, source hash) of every runtime-target call, in order. */
    std::vector<std::pair<bool, int>> getRuntimeConnections()
    {
        const std::lock_guard<std::mutex> sl(eventLock);
        return runtimeConnections;
    }

    void addRuntimeConnection(bool add, int hash)
    {
        const std::lock_guard<std::mutex> sl(eventLock);
        runtimeConnections.emplace_back(add, hash);
    }

    std::vector<VoiceEvent> getEvents()
    {
        const std::lock_guard<std::mutex> sl(eventLock);
        return events;
    }

    void addEvent(int voice, const RunaEvent& e)
    {
        const std::lock_guard<std::mutex> sl(eventLock);
        events.push_back({voice, e});
    }

    std::atomic<int> numProcessCalls{0};
    std::atomic<int> numEventCalls{0};
    std::atomic<int> numProcessedEvents{0};
    std::atomic<int> numResets{0};
    /** Nodes alive now (not cleared). */
    std::atomic<int> numLiveNodes{0};

    /** Nodes destroyed on the watched thread (not cleared). */
    std::atomic<std::thread::id> watchedThread{};
    std::atomic<int> numDestroyedOnWatchedThread{0};

    /** The starting voice of the voice resetter at the last reset (-2: no
        resetter). */
    std::atomic<int> lastStartingVoice{-2};

private:
    std::mutex eventLock;
    std::vector<VoiceEvent> events;
    std::vector<std::pair<bool, int>> runtimeConnections;
};

/** The behaviour all test nodes share: specs, data slots, events. */
struct TestNodeBase
{
    TestNodeBase() { ++NodeLog::get().numLiveNodes; }
    ~TestNodeBase()
    {
        auto& log = NodeLog::get();
        --log.numLiveNodes;

        if (log.watchedThread.load() == std::this_thread::get_id())
            ++log.numDestroyedOnWatchedThread;
    }

    void prepare(weavenet::PrepareSpecs& ps) { specs = ps; }

    void reset()
    {
        ++numResets;
        auto& log = NodeLog::get();
        ++log.numResets;

        auto* r = specs.polyHandler != nullptr ? specs.polyHandler->getVoiceResetter() : nullptr;
        log.lastStartingVoice = r != nullptr ? r->getStartingVoice() : -2;
    }

    void handleEvent(RunaEvent& e)
    {
        ++NodeLog::get().numEventCalls;
        NodeLog::get().addEvent(runa::PolyHandler::getVoiceIndex(specs.polyHandler), e);
    }

    void setExternalData(const kolt::ExternalData& d, int index)
    {
        if (kolt::ExternalData::isRealDataType(d.dataType) && index == 0)
            data[static_cast<int>(d.dataType)] = d;
    }

    void countProcess(const weavenet::ProcessData& d)
    {
        ++NodeLog::get().numProcessCalls;
        NodeLog::get().numProcessedEvents += d.numEvents;
    }

    weavenet::PrepareSpecs specs;
    kolt::ExternalData data[kolt::ExternalData::NumRealDataTypes];
    int numResets = 0;
};

/** "test_gain": two channels times "Gain" plus "Offset"; uses one table, one
    slider pack and one audio file. */
struct GainNode : public TestNodeBase
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void setGain(double v) { gain = static_cast<float>(v); }
    void setOffset(double v) { offset = static_cast<float>(v); }

    void process(weavenet::ProcessData& d)
    {
        countProcess(d);
        const float g = gain, o = offset;

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = d.data[c][i] * g + o;
    }

    void createParameters(weavenet::ParameterDescriptionList& list)
    {
        // added out of order: the opaque node sorts them by index
        weavenet::ParameterDescription o("Offset", ParameterRange(-1.0, 1.0));
        o.index = 1;
        o.setCallback<GainNode, &GainNode::setOffset>(*this);
        list.add(o);

        weavenet::ParameterDescription g("Gain", ParameterRange(0.0, 2.0, 0.0, 0.5));
        g.index = 0;
        g.defaultValue = 1.0f;
        g.setCallback<GainNode, &GainNode::setGain>(*this);
        list.add(g);
    }

    // parameter changes may arrive while the node processes
    std::atomic<float> gain{0.0f};
    std::atomic<float> offset{0.0f};
};

/** "test_quad": four channels, each set to its position + 1. */
struct QuadNode : public TestNodeBase
{
    static constexpr int NumChannels = 4;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void process(weavenet::ProcessData& d)
    {
        countProcess(d);

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = static_cast<float>(c + 1);
    }

    void createParameters(weavenet::ParameterDescriptionList&) {}
};

/** "test_suspendable" (two channels) and "test_suspendable_quad" (four):
    the channels passed through; may be suspended. */
template <int NC>
struct SuspendableNode : public TestNodeBase
{
    static constexpr int NumChannels = NC;
    static constexpr bool CanBeSuspended = true;
    static constexpr bool HasTail = false;

    void process(weavenet::ProcessData& d) { countProcess(d); }
    void createParameters(weavenet::ParameterDescriptionList&) {}
};

/** "test_empty": two channels, nothing done (the benchmark's node). */
struct EmptyNode
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void prepare(weavenet::PrepareSpecs&) {}
    void reset() {}
    void handleEvent(RunaEvent&) {}
    void setExternalData(const kolt::ExternalData&, int) {}
    void process(weavenet::ProcessData&) {}
    void createParameters(weavenet::ParameterDescriptionList&) {}
};

/** "test_mod": one channel filled with "Value". */
struct ModNode : public TestNodeBase
{
    static constexpr int NumChannels = 1;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void setValue(double v) { value = static_cast<float>(v); }

    void process(weavenet::ProcessData& d)
    {
        countProcess(d);

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = value;
    }

    void createParameters(weavenet::ParameterDescriptionList& list)
    {
        weavenet::ParameterDescription p("Value", ParameterRange(0.0, 1.0));
        p.index = 0;
        p.defaultValue = 0.25f;
        p.setCallback<ModNode, &ModNode::setValue>(*this);
        list.add(p);
    }

    float value = 0.0f;
};

/** "test_poly": two channels times the voice's gain (the note-on velocity /
    127); a note-off ends the voice through the host's voice resetter. The
    mono version is "test_suspendable". */
struct PolyNode : public TestNodeBase
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = true;
    static constexpr int NumVoices = 256;

    void handleEvent(RunaEvent& e)
    {
        TestNodeBase::handleEvent(e);

        const auto v = runa::PolyHandler::getVoiceIndex(specs.polyHandler);

        if (e.isNoteOn() && juce::isPositiveAndBelow(v, NumVoices))
            voiceGain[v] = static_cast<float>(e.getVelocity()) / 127.0f;

        if (e.isNoteOff() && specs.polyHandler != nullptr)
            if (auto* r = specs.polyHandler->getVoiceResetter())
                r->onVoiceReset(false, v);
    }

    void process(weavenet::ProcessData& d)
    {
        countProcess(d);

        const auto v = runa::PolyHandler::getVoiceIndex(specs.polyHandler);
        const auto g = juce::isPositiveAndBelow(v, NumVoices) ? voiceGain[v] : 1.0f;

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] *= g;
    }

    void createParameters(weavenet::ParameterDescriptionList&) {}

    float voiceGain[NumVoices] = {};
};

/** "test_refusing": a gain node whose prepare raises node-graph error 15, as
    a node without a polyphonic version does in a polyphonic host. */
struct RefusingNode : public GainNode
{
    void prepare(weavenet::PrepareSpecs&) { weavenet::Error::throwError(weavenet::Error::IllegalPolyphony); }
};

/** "test_many": two channels passed through; 20 parameters "P0" .. "P19"
    (more than the host keeps inline), each defaulting to its index. */
struct ManyParameterNode : public TestNodeBase
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;
    static constexpr int NumParameters = 20;

    void process(weavenet::ProcessData& d) { countProcess(d); }

    void createParameters(weavenet::ParameterDescriptionList& list)
    {
        for (int i = 0; i < NumParameters; ++i)
        {
            weavenet::ParameterDescription p("P" + juce::String(i), ParameterRange(0.0, 100.0));
            p.index = i;
            p.defaultValue = static_cast<float>(i);
            p.setCallback(&values[i],
                          [](void* o, double v) { static_cast<std::atomic<float>*>(o)->store(static_cast<float>(v)); });
            list.add(p);
        }
    }

    std::atomic<float> values[NumParameters] = {};
};

/** Fills an opaque node with a T, as a compiled node's creator does. */
template <class T>
void fillOpaqueNode(weavenet::OpaqueNode* n, bool isPolyphonic = false)
{
    n->destroyObject();
    n->allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));
    auto* obj = new (n->getObjectPtr()) T();

    n->destructFunc = [](void* o) { static_cast<T*>(o)->~T(); };
    n->prepareFunc = [](void* o, weavenet::PrepareSpecs* ps) { static_cast<T*>(o)->prepare(*ps); };
    n->resetFunc = [](void* o) { static_cast<T*>(o)->reset(); };
    n->processFunc = [](void* o, weavenet::ProcessData& d) { static_cast<T*>(o)->process(d); };
    n->eventFunc = [](void* o, RunaEvent& e) { static_cast<T*>(o)->handleEvent(e); };
    n->externalDataFunc = [](void* o, const kolt::ExternalData& d, std::int32_t i)
    { static_cast<T*>(o)->setExternalData(d, i); };
    n->runtimeTargetFunc = [](void*, bool add, const runtime_target::connection& c)
    { NodeLog::get().addRuntimeConnection(add, c.getHash()); };

    n->numChannels = T::NumChannels;
    n->canBeSuspended = T::CanBeSuspended;
    n->hasTail = T::HasTail;
    n->processesEvents = true;
    n->isPoly = isPolyphonic;

    weavenet::ParameterDescriptionList list;
    obj->createParameters(list);
    n->fillParameterList(list);
}

/** The object of a filled node. */
template <class T>
T& getNodeObject(weavenet::OpaqueNode& n)
{
    return *static_cast<T*>(n.getObjectPtr());
}

/** The factory of the test nodes, in this order: "test_gain", "test_quad",
    "test_suspendable", "test_suspendable_quad", "test_empty", "test_mod",
    "test_refusing", "test_poly", "test_many". */
inline weavenet::dll::FactoryBase* createHardcodedTestFactory()
{
    using Factory = weavenet::dll::StaticLibraryHostFactory;
    auto* f = new Factory();

    auto add = [f](const char* id, Factory::Creator mono, Factory::Creator poly, std::vector<int> dataCounts)
    {
        Factory::Entry e;
        e.id = id;
        e.monoCreator = std::move(mono);
        e.polyCreator = std::move(poly);

        for (size_t i = 0; i < dataCounts.size(); ++i)
            e.numDataObjects[i] = dataCounts[i];

        f->addEntry(e);
    };

    add("test_gain", [](weavenet::OpaqueNode* n) { fillOpaqueNode<GainNode>(n); }, {}, {1, 1, 1, 0, 0});
    add("test_quad", [](weavenet::OpaqueNode* n) { fillOpaqueNode<QuadNode>(n); }, {}, {});
    add("test_suspendable", [](weavenet::OpaqueNode* n) { fillOpaqueNode<SuspendableNode<2>>(n); }, {}, {});
    add("test_suspendable_quad", [](weavenet::OpaqueNode* n) { fillOpaqueNode<SuspendableNode<4>>(n); }, {}, {});
    add("test_empty", [](weavenet::OpaqueNode* n) { fillOpaqueNode<EmptyNode>(n); }, {}, {});
    add("test_mod", [](weavenet::OpaqueNode* n) { fillOpaqueNode<ModNode>(n); }, {}, {});
    add("test_refusing", [](weavenet::OpaqueNode* n) { fillOpaqueNode<RefusingNode>(n); }, {}, {});
    add(
        "test_poly", [](weavenet::OpaqueNode* n) { fillOpaqueNode<SuspendableNode<2>>(n); },
        [](weavenet::OpaqueNode* n) { fillOpaqueNode<PolyNode>(n, true); }, {});
    add("test_many", [](weavenet::OpaqueNode* n) { fillOpaqueNode<ManyParameterNode>(n); }, {}, {});

    return f;
}

/** A factory without nodes. */
inline weavenet::dll::FactoryBase* createEmptyTestFactory()
{
    return new weavenet::dll::StaticLibraryHostFactory();
}

} // namespace test
} // namespace runa

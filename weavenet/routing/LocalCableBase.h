#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeProperty.h"

#include <array>
#include <atomic>

namespace weavenet
{
namespace routing
{

/** A control node that shares one value with every node of its network
    whose "LocalId" holds the same id. Moving its "Value" sets the value on
    the others; each drives its own modulation targets. */
class local_cable_base : public ModulationSourceNode
{
public:
    static constexpr int NumValues = 64;

    /** The local cables of one network: the ids in use and a stored value
        per id, so a node joining an id takes its current value at once. */
    class Manager : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Manager>;

        explicit Manager(DspNetwork& n);
        ~Manager() override;

        void registerCable(local_cable_base* c);
        void unregisterCable(local_cable_base* c);

        /** Rebuilds the id list and reindexes the cables of id (all cables
            for an empty id). */
        void refresh(const juce::String& id);

        juce::StringArray getIds() const;

        /** The registered cables whose id is id, except one. */
        juce::Array<juce::WeakReference<NodeBase>> getCablesWithId(const juce::String& id,
                                                                   const local_cable_base* except) const;

        /** The stored value at a position of the id list; 0 past the end. */
        double getValue(int index) const;
        void storeValue(int index, double v);

        /** Tells which position got a new value, deferred. */
        runa::LambdaBroadcaster<int> indexBroadcaster;

    private:
        struct Item;

        DspNetwork& network;
        juce::StringArray ids;
        std::array<std::atomic<double>, NumValues> values;
        juce::CriticalSection lock;
        juce::SpinLock broadcastLock;
        juce::OwnedArray<Item> items;
        juce::UndoManager* undoManager = nullptr;

        JUCE_DECLARE_NON_COPYABLE(Manager)
    };

    class editor;
    class ListItem;

    local_cable_base(DspNetwork* n, juce::ValueTree d);
    ~local_cable_base() override;

    juce::Component* createComponent() override;
    juce::Rectangle<int> getExtraComponentBounds() const override;

    void process(ProcessData&) override {}
    void processFrame(FrameData&) override {}
    void reset() override {}

    ParameterDescriptionList createInternalParameterList() override;
    void* getObjectPtr() const override { return const_cast<local_cable_base*>(this); }
    bool isUsingNormalisedRange() const override { return true; }
    parameter::dynamic_base_holder* getParameterHolder() override { return &holder; }

    /** Called once the node exists: binds "LocalId" and registers. */
    void initialise(NodeBase* n);

    /** The "Value" parameter. A value coming back through a peer is ignored. */
    void setValue(double v);
    void sendToPeers(double v);

    /** Takes the id's position, its colour, its peers and its value. */
    void updateIndex(int newIndex);

    /** Keeps the position without touching peers (another id changed). */
    void setIndex(int newIndex) { index.store(newIndex); }
    int getIndex() const { return index.load(); }

    /** The id as the node tree holds it now. */
    juce::String getLocalId() const;

    /** The network's manager; null without one. */
    Manager* getManager() const;

    int getNumPeers() const;

    juce::ValueTree getLocalIdTree() const { return localId.getPropertyTree(); }

private:
    std::atomic<int> index{-1};
    NodePropertyT<juce::String> localId;
    juce::WeakReference<NodeBase> parentNode;
    mutable runa::ReadWriteSpinLock lock;
    juce::Array<juce::WeakReference<NodeBase>> peers;
    std::atomic<bool> recursive{false};
    std::atomic<bool> leaving{false};
    parameter::dynamic_base_holder holder;
    Manager::Ptr manager;
};

/** "routing.local_cable": a normalised modulation output. */
class local_cable : public local_cable_base
{
public:
    using local_cable_base::local_cable_base;
    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d);
};

/** "routing.local_cable_unscaled": the value goes out unnormalised. */
class local_cable_unscaled : public local_cable_base
{
public:
    using local_cable_base::local_cable_base;
    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d);
    bool isUsingNormalisedRange() const override { return false; }
};

} // namespace routing
} // namespace weavenet

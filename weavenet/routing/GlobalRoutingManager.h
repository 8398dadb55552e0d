#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/gui/PathFactory.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/RuntimeTarget.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/core/Error.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/routing/OSCConnectionData.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
class OSCMessage;
}

namespace runa
{
class MainController;
}

namespace weavenet
{
class NodeBase;

namespace routing
{
class RunaOSCReceiver;
class RunaOSCSender;

/** The per-controller registry of global slots: cables, which carry one
    control value (0..1) from any sender to every registered target, and
    signals, which carry a block of audio from one send node to any number
    of receive nodes. It also keeps the table of per-event data values.
    Created on first use and shared by reference counting; the controller
    keeps one reference. */
class GlobalRoutingManager : public juce::ReferenceCountedObject, public runtime_target::source_list
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GlobalRoutingManager>;

    /** Something a viewer can show as the target of a slot. */
    class SelectableTargetBase
    {
    public:
        virtual ~SelectableTargetBase();

        /** Reveals the target in an editor. */
        virtual void selectCallback() = 0;

        virtual juce::String getTargetId() const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SelectableTargetBase)
    };

    /** Receives the values of the cables it was added to. */
    class CableTargetBase : public SelectableTargetBase
    {
    public:
        /** A new value, 0..1, on the thread that sent it. */
        virtual void sendValue(double normalisedValue) = 0;

        virtual juce::Path getTargetIcon() const = 0;
    };

    /** Told of errors of the routing (OSC parsing and connection errors). */
    class WeakErrorHandler
    {
    public:
        virtual ~WeakErrorHandler();

        virtual void sendErrorMessage(const juce::String& message) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(WeakErrorHandler)
    };

    /** A named slot of the registry. */
    class SlotBase : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<SlotBase>;

        enum class SlotType : int
        {
            Cable = 0,
            Signal = 1
        };

        SlotBase(const juce::String& slotId, SlotType slotType) : id(slotId), type(slotType) {}
        ~SlotBase() override;

        /** Drops what no longer exists; true when the slot may be removed. */
        virtual bool isUnused() = 0;

        virtual bool isConnected() const = 0;

        /** The targets for a viewer, null for one that is gone. */
        virtual juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const = 0;

        const juce::String id;
        const SlotType type;
        mutable runa::ReadWriteSpinLock lock;
    };

    /** One control value with its targets, in order of addition.

        The target list is copied, changed and swapped in under the write
        lock, so the write side is held only for the swap: no target is
        called and nothing is allocated under it. Sending holds the read side
        while it delivers, so once removeTarget() returns no delivery to that
        target runs, except one on the calling thread itself: a target
        removed from inside a delivery of this cable is only switched off. */
    class Cable : public SlotBase, public runtime_target::source_base
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Cable>;

        /** Forwards the cable's values to the compiled nodes connected at
            run time, in the order they connected. */
        class RuntimeTarget : public CableTargetBase
        {
        public:
            /** What a compiled node connects: it is handed every value. */
            struct Receiver
            {
                virtual ~Receiver();
                virtual void setRuntimeValue(double normalisedValue) = 0;
            };

            ~RuntimeTarget() override;

            /** False when already there. */
            bool addReceiver(Receiver* r);

            /** False when it was not there. */
            bool removeReceiver(Receiver* r);

            int getNumReceivers() const;

            void selectCallback() override {}
            juce::String getTargetId() const override;
            juce::Path getTargetIcon() const override;
            void sendValue(double normalisedValue) override;

        private:
            bool changeReceivers(Receiver* r, bool add);

            // swapped in whole, so the write side holds no allocation
            mutable runa::ReadWriteSpinLock receiverLock;
            juce::CriticalSection changeLock;
            juce::Array<Receiver*> receivers;
        };

        explicit Cable(const juce::String& cableId) : SlotBase(cableId, SlotType::Cable) {}
        ~Cable() override;

        /** The JUCE hash of the id. */
        int getRuntimeHash() const override { return id.hashCode(); }
        int getType() const override { return runtime_target::source_base::GlobalCable; }

        /** Connect adds a RuntimeTarget::Receiver, disconnect removes it,
            send-back sends into the cable from no particular source. */
        runtime_target::connection createConnection() override;

        /** Made, owned and added as a target on first use. */
        RuntimeTarget* getRuntimeTarget();

        /** Adds the target once and sends it the current value. */
        void addTarget(CableTargetBase* t);
        void removeTarget(CableTargetBase* t);
        bool containsTarget(CableTargetBase* t) const;

        /** Adds a target the cable owns from now on: it is freed when taken
            off with removeOwnedTargets() or with the cable. */
        void addOwnedTarget(std::unique_ptr<CableTargetBase> t);

        /** Takes off and frees the owned targets for which pick is true. */
        void removeOwnedTargets(const std::function<bool(CableTargetBase&)>& pick);

        /** Clamps the value to 0..1, keeps it and passes it to every target
            but the source (which may be null). Any thread; never allocates. */
        void sendValue(CableTargetBase* source, double value);

        double getValue() const noexcept { return lastValue.load(); }

        int getNumTargets() const;

        /** Drops the entries whose target is gone or switched off; true when
            no target remains. */
        bool cleanup();

        /** The same as cleanup(). */
        bool isUnused() override { return cleanup(); }
        bool isConnected() const override { return getNumTargets() > 0; }
        juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const override;

    private:
        struct TargetEntry : public juce::ReferenceCountedObject
        {
            explicit TargetEntry(CableTargetBase* t) : target(t), raw(t) {}

            bool isLive() const { return active.load() && target.get() != nullptr; }

            juce::WeakReference<SelectableTargetBase> target;
            CableTargetBase* const raw;
            std::atomic<bool> active{true};
        };

        using TargetList = juce::ReferenceCountedArray<TargetEntry>;

        // a copy of the list without switched-off and dead entries
        TargetList copyLiveTargets() const;
        void swapTargets(TargetList& newList);

        std::atomic<double> lastValue{0.0};
        juce::CriticalSection changeLock;
        TargetList targets;
        std::unique_ptr<RuntimeTarget> runtimeTarget;

        // freed before the list that refers to them weakly
        juce::CriticalSection ownedLock;
        std::vector<std::unique_ptr<CableTargetBase>> ownedTargets;
    };

    /** A block of audio from one send node to its receive nodes. The buffer
        is sized when the send node registers; push, pull and clear only try
        the read side of the lock and do nothing when they cannot have it. */
    class Signal : public SlotBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Signal>;

        static constexpr int MaxChannels = 16;

        explicit Signal(const juce::String& signalId);
        ~Signal() override;

        /** Empty on success, else the error text ("Slot already has a send
            node" while another send node exists). */
        juce::String setSendNode(NodeBase* n, PrepareSpecs ps);

        /** Empty when connected and compatible, "Unconnected" without a send
            node, else the mismatch message. The node is registered anyway. */
        juce::String addReceiveNode(NodeBase* n, PrepareSpecs ps);

        void removeReceiveNode(NodeBase* n);

        juce::String connect(NodeBase* n, bool add, PrepareSpecs ps, bool isSend);

        /** Sample rate, then channel count, then a block size smaller than
            the receiver's; the last failing check wins. */
        Error checkSpecs(PrepareSpecs ps) const;

        void clear();

        /** Writes the block (times gain) into the signal: only channels and
            samples the signal has. */
        void push(const ProcessData& d, float gain);

        /** Adds the signal (times gain) onto the block from the read position
            (from 0 when the block has the signal's size), wrapping at the end
            of the sender's block. Returns the next read position. */
        int pull(ProcessData& d, float gain, int position) const;

        bool isActive() const noexcept;
        PrepareSpecs getSpecs() const noexcept { return specs; }
        float getChannelLevel(int channel) const noexcept;
        int getBufferSize() const noexcept { return bufferSize; }

        /** Where the channel starts in the buffer, -1 without one. */
        int getChannelOffset(int channel) const noexcept;

        NodeBase* getSendNode() const;

        bool isUnused() override;
        bool isConnected() const override;
        juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const override;

    private:
        void rebuildChannelTable();

        PrepareSpecs specs;
        std::array<float*, MaxChannels> channels{};
        std::array<std::atomic<float>, MaxChannels> levels{};
        int bufferSize = 0;
        juce::HeapBlock<float> buffer;
        juce::WeakReference<NodeBase> sendNode;
        juce::Array<juce::WeakReference<NodeBase>> receiveNodes;
    };

    /** The per-event data values: 1024 rows of 16 slots, row = event id
        modulo 1024. A value is there only for the event that wrote it. */
    struct EventDataBlock
    {
        static constexpr int NumRows = 1024;
        static constexpr int NumSlots = 16;

        /** Id and value are read as a pair: the sequence is odd while a
            writer is inside and grows with every write. */
        struct Entry
        {
            std::atomic<std::uint32_t> sequence{0};
            std::atomic<std::uint16_t> eventId{0};
            std::atomic<double> value{0.0};
        };

        static int getIndex(std::uint16_t eventId, std::uint8_t slot) noexcept
        {
            return ((eventId << 4) & 0x3FFF) | (slot & 0xF);
        }

        /** Stores the value and tells the broadcaster; any thread, never
            waits longer than another writer of the same entry. */
        void setValue(std::uint16_t eventId, std::uint8_t slot, double value);

        /** The value of that event and slot, none for event 0 or when another
            event wrote the row since. */
        std::optional<double> getValue(std::uint16_t eventId, std::uint8_t slot) const noexcept;

        runa::LambdaBroadcaster<std::uint16_t, std::uint8_t, double> broadcaster;
        std::array<Entry, NumRows * NumSlots> table;
    };

    /** The icons of the routing editors: every name gives an empty path. */
    class RoutingIcons : public runa::PathFactory
    {
    public:
        juce::Path createPath(const juce::String&) override { return {}; }
    };

    /** Base of the routing editors: their icons and a counted reference that
        keeps the manager alive while they show it. */
    class EditorBase : public RoutingIcons
    {
    public:
        explicit EditorBase(Ptr m) : manager(std::move(m)) {}
        ~EditorBase() override;

        GlobalRoutingManager* getManager() const noexcept { return manager.get(); }

    protected:
        Ptr manager;
    };

    /** "(no connection)", "(1 connection)", "(n connections)". */
    static juce::String getConnectionText(int numConnections);

    /** The "Global Routing Viewer": one row per cable and signal slot with its
        dot, its number of connections and, for cables, a meter of the value.
        Slot lists sent on other threads are rebuilt on the message thread. */
    class DebugComponent : public juce::Component,
                           public EditorBase,
                           private runa::PooledUIUpdater::SimpleTimer,
                           public runa::ControlledObject,
                           private juce::AsyncUpdater
    {
    public:
        static constexpr int RowHeight = 28;
        static constexpr int HeaderHeight = 24;

        /** A row: the slot (kept alive while shown) and a "goto" button. */
        class Item : public juce::Component
        {
        public:
            explicit Item(SlotBase::Ptr s);
            ~Item() override;

            void resized() override;

            SlotBase* getSlot() const noexcept { return slot.get(); }
            juce::String getLabel() const;

        protected:
            /** The dot and the label, shared by both kinds. */
            void paintItem(juce::Graphics& g);

            SlotBase::Ptr slot;
            RoutingIcons icons;
            std::unique_ptr<juce::Button> gotoButton;
        };

        class CableItem : public Item
        {
        public:
            using Item::Item;

            /** Where the value meter is drawn (empty when the row is too narrow). */
            juce::Rectangle<float> getMeterArea() const;

            void paint(juce::Graphics& g) override;
        };

        class SignalItem : public Item
        {
        public:
            using Item::Item;
            void paint(juce::Graphics& g) override;
        };

        explicit DebugComponent(runa::MainController* mc);
        ~DebugComponent() override;

        /** The ids of the rows of one kind, in row order. */
        juce::StringArray getIds(SlotBase::SlotType type) const;

        int getNumItems(SlotBase::SlotType type) const;
        Item* getItem(SlotBase::SlotType type, int index) const;

        juce::Rectangle<float> getHeaderArea(SlotBase::SlotType type) const
        {
            return type == SlotBase::SlotType::Cable ? cableHeaderArea : signalHeaderArea;
        }

        /** Rebuilds the rows of the type; message thread only. */
        void onSlotListChange(SlotBase::SlotType type, const juce::StringArray& ids);

        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;
        void handleAsyncUpdate() override;

        // lists sent on another thread wait here for the message thread
        void postSlotList(SlotBase::SlotType type, const juce::StringArray& ids);

        juce::OwnedArray<Item> signalItems, cableItems;
        juce::Rectangle<float> cableHeaderArea, signalHeaderArea;

        juce::CriticalSection pendingLock;
        std::optional<juce::StringArray> pendingCables, pendingSignals;

        JUCE_DECLARE_WEAK_REFERENCEABLE(DebugComponent)
    };

    /** Base of the OSC receiver and sender. */
    class OSCBase : public juce::ReferenceCountedObject
    {
    public:
        ~OSCBase() override;

        /** Sender: target host and port; receiver: domain and source port. */
        virtual bool matches(const juce::String& address, int port) const = 0;

        bool isConnected() const noexcept { return connected; }

    protected:
        explicit OSCBase(GlobalRoutingManager* m) : manager(m) {}

        bool connected = false;
        juce::WeakReference<GlobalRoutingManager> manager;
    };

    /** The viewer of the controller's manager (made when missing). */
    static juce::Component* createDebugComponent(runa::MainController* mc);

    GlobalRoutingManager();
    ~GlobalRoutingManager() override;

    /** A connection of every cable, in list order. */
    void forEachConnection(const std::function<void(const runtime_target::connection&)>& f) override;

    /** The controller's manager, created on the first call (null without a
        controller). */
    static Ptr getOrCreate(runa::MainController* mc);

    /** The event-data block of the controller's manager, or null while it
        has none; nothing is created. */
    static EventDataBlock* findEventDataBlock(runa::MainController* mc);

    /** The slot of that type and id, created when missing. */
    SlotBase::Ptr getSlotBase(const juce::String& id, SlotBase::SlotType type);

    /** The slot of that type and id, null when there is none. */
    SlotBase::Ptr findSlotBase(const juce::String& id, SlotBase::SlotType type) const;

    /** Removes the slots of the type that report isUnused(). */
    void removeUnusedSlots(SlotBase::SlotType type);

    /** The ids of all slots of the type, in order of creation. */
    juce::StringArray getIdList(SlotBase::SlotType type) const;

    /** To the error handler when one is set and alive; dropped otherwise. */
    void sendErrorMessage(const juce::String& message);
    void setErrorHandler(WeakErrorHandler* handler) { errorHandler = handler; }

    EventDataBlock& getEventDataBlock() noexcept { return eventData; }

    /** Applies an OSC connection description; an equal one only binds the
        missing OSC outputs. True when the receiver (and the sender, with
        output) is connected. */
    bool connectToOSC(OSCConnectionData::Ptr newData);

    /** Sends data (one argument, or one per array element) to domain +
        subAddress. False without output; throws a juce::String for an
        unsupported value or an invalid address. */
    bool sendOSCMessage(const juce::String& subAddress, const juce::var& data);

    /** Binds one OSC output to a cable whose id begins with "/" (while a
        sender exists). */
    void addOSCTarget(SlotBase* slot);

    /** The receiver's callback for a datagram that does not decode. */
    void handleParsingError(const char* data, int size);

    /** Sets the cables addressed by an incoming message (see RunaOSCReceiver). */
    void handleOSCMessage(const juce::OSCMessage& message);

    OSCConnectionData::Ptr getOSCConnectionData() const { return lastData; }

    /** The address patterns script OSC callbacks listen to, one entry per add;
        removing takes out the first equal one. */
    void addScriptOSCAddress(const juce::String& pattern);
    void removeScriptOSCAddress(const juce::String& pattern);
    juce::StringArray getScriptOSCAddresses() const;

    RunaOSCReceiver* getOSCReceiver() const;
    RunaOSCSender* getOSCSender() const;

    /** Told (synchronously) with the type and the new id list whenever slots
        are added or removed. */
    runa::LambdaBroadcaster<SlotBase::SlotType, juce::StringArray> slotListBroadcaster;

    /** Told with the OSC connection data when the connection changes; a
        listener may keep the data it is given. */
    runa::LambdaBroadcaster<OSCConnectionData::Ptr> connectionBroadcaster;

private:
    juce::ReferenceCountedArray<SlotBase>& listOf(SlotBase::SlotType type);
    const juce::ReferenceCountedArray<SlotBase>& listOf(SlotBase::SlotType type) const;

    juce::CriticalSection slotLock;
    // the controller whose runtime-target hosts hear of new cables (set by getOrCreate)
    runa::MainController* mainController = nullptr;
    juce::ReferenceCountedArray<SlotBase> signals;
    juce::ReferenceCountedArray<SlotBase> cables;
    juce::WeakReference<WeakErrorHandler> errorHandler;
    EventDataBlock eventData;

    OSCConnectionData::Ptr lastData;
    juce::ReferenceCountedObjectPtr<OSCBase> receiver, sender;

    juce::CriticalSection scriptAddressLock;
    juce::StringArray scriptOSCAddresses;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalRoutingManager)
};

} // namespace routing
} // namespace weavenet

#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/data/ComplexDataUIUpdaterBase.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/NonRealtimeProcessor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/effects/HotswappableProcessor.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/dll/FactoryBase.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace runa
{

class ComplexDataUIBase;
class MainController;
class RunaEventBuffer;

/** The common base of the modules that run one compiled node chosen by name
    from a DSP factory (HardcodedMasterFX, HardcodedPolyphonicFX,
    HardcodedTimeVariantModulator).

    It builds the node inside an opaque node, hands it its data objects and
    the tempo syncer, prepares it and applies the parameter defaults, and
    from then on forwards parameter changes and audio to it. Every call into
    the node holds the read side of a re-entrant spin read-write lock; only
    exchanging the node takes the write side, and a new node is built and
    prepared before that, so the audio thread never waits for construction.

    setEffect(), swap() and state restores of one module run on one thread
    at a time (message or loading thread); the audio thread only reads.

    It is no module itself: each module derives from a module base and from
    this class and forwards its attribute, prepare, state and audio calls
    here. Whether the host renders offline reaches the nodes through the
    voice handler of their prepare. The state holds "Network", one property
    per node parameter and the data children "Tables", "SliderPacks" and
    "AudioFiles".
*/
class HardcodedSwappableEffect : public HotswappableProcessor,
                                 public ProcessorWithExternalData,
                                 public NonRealtimeProcessor
{
public:
    using DataType = kolt::ExternalData::DataType;

    /** Feeds one data object to the node and re-feeds it when the object's
        index or content changes. */
    class DataWithListener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        DataWithListener(HardcodedSwappableEffect& effect, ComplexDataUIBase* data, int slotIndex,
                         weavenet::OpaqueNode* node);
        ~DataWithListener() override;

        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;

    private:
        /** Hands the node a fresh descriptor under the object's write lock;
            the node's calls on the object's update bus run after it. */
        void updateData();

        weavenet::OpaqueNode* node;
        const int index;
        juce::ReferenceCountedObjectPtr<ComplexDataUIBase> data;

        JUCE_DECLARE_NON_COPYABLE(DataWithListener)
    };

    /** Sent after every change of network: (name, layout changed as 0 or 1,
        whether the node has parameters). */
    using EffectBroadcaster = LambdaBroadcaster<juce::String, int, bool>;

    HardcodedSwappableEffect(MainController* mc, bool isPolyphonic);
    ~HardcodedSwappableEffect() override;

    //==========================================================================
    // HotswappableProcessor

    /** Loads the network of that name; true when a node exists afterwards
        (at once when it is the current one). An unknown name removes the
        node. */
    bool setEffect(const juce::String& name, bool synchronously) override;

    /** Exchanges the networks, data and parameter values with another
        hardcoded module of the same polyphony. Both write locks are held
        for the exchange and the re-prepare of both nodes at their new
        modules' rates, taken in one fixed order whichever module swaps. */
    bool swap(HotswappableProcessor* other) override;

    /** The factory's node ids in entry order. */
    juce::StringArray getModuleList() const override;

    /** The module itself while it runs a node. */
    Processor* getCurrentEffect() override { return getNodeNumChannels() != INT_MIN ? asProcessor() : nullptr; }

    juce::String getCurrentEffectId() const override { return currentEffect; }

    /** One object per parameter ("text", "min", "max", "stepSize",
        "middlePosition", "defaultValue"); an empty array without a node. */
    juce::var getParameterProperties() const override;

    //==========================================================================
    // NonRealtimeProcessor

    /** Tells the nodes through the voice handler (audio thread, audio lock). */
    void nonRealtimeModeChanged(bool isNonRealtime) override { polyHandler.setNonRealtime(isNonRealtime); }

    //==========================================================================
    // Node access.

    /** Rebuilds the channel indexes from the module's routing matrix; true
        when a node exists and it has as many channels as are routed. */
    virtual bool checkHardcodedChannelCount();

    /** Calls the node's process. */
    virtual void processData(weavenet::ProcessData& d);

    /** Prepares and resets the node at the module's sample rate and block
        size (nothing before the module's first prepare). */
    virtual juce::Result prepareOpaqueNode(weavenet::OpaqueNode* n);

    /** False without a node or when the channels do not match; otherwise the
        node processes the range of the routed channels with the events. */
    bool processHardcoded(juce::AudioSampleBuffer& b, const RunaEventBuffer* events, int startSample, int numSamples);

    /** As processHardcoded(), but the node gets the buffer's first channels
        in order (a buffer that holds only the routed channels). */
    bool processHardcodedInOrder(juce::AudioSampleBuffer& b, const RunaEventBuffer* events, int startSample,
                                 int numSamples);

    /** Stores the value as the parameter's last value and passes it to the
        node's callback; indexes past the node's parameters do nothing. */
    void setHardcodedAttribute(int index, float value);

    /** The last value of the parameter, 0 past the node's parameters. */
    float getHardcodedAttribute(int index) const;

    /** The module id and ":  > " followed by "Can't find effect in DLL" or
        "Missing parameter: " and a parameter id; ok otherwise. */
    juce::Result getHardcodedError() const;

    /** The host-side range of a parameter (the identity range past the
        list). */
    ParameterRange getParameterRange(int index) const;

    bool isNetworkFound() const noexcept { return networkFound; }

    /** The factory's getHash() of the network loaded last, -1 before the
        first. */
    int getHash() const noexcept { return hash; }

    //==========================================================================
    // ExternalDataHolder: the getters create a missing object (appended, the
    // new last one is returned).

    int getNumDataObjects(DataType t) const override;
    Table* getTable(int index) override;
    SliderPackData* getSliderPack(int index) override;
    MultiChannelAudioBuffer* getAudioFile(int index) override;
    FilterDataObject* getFilterData(int index) override;
    SimpleRingBuffer* getDisplayBuffer(int index) override;
    bool removeDataObject(DataType, int) override { return true; }

    //==========================================================================
    EffectBroadcaster& getEffectBroadcaster() noexcept { return effectBroadcaster; }

    /** Sent after every preparation of the node with its message. */
    LambdaBroadcaster<juce::String>& getErrorBroadcaster() noexcept { return errorBroadcaster; }

    PolyHandler& getPolyHandler() noexcept { return polyHandler; }
    kolt::Types::DllBoundaryTempoSyncer& getTempoSyncer() noexcept { return tempoSyncer; }

protected:
    /** Reads "Network", the parameter values and the data children; keeps a
        copy of the tree. */
    void restoreHardcodedData(const juce::ValueTree& v);

    /** Adds "Network", the parameter values and the data children to v and
        returns it; returns the restored state unchanged when its network
        could not be found. */
    juce::ValueTree writeHardcodedData(juce::ValueTree v) const;

    /** prepareOpaqueNode() of the current node under the read lock; the
        message goes to the error broadcaster. */
    void prepareHardcoded();

    /** Prepares and resets the node with the specs; a node-graph error
        thrown by the node's prepare becomes a failed result. */
    static juce::Result prepareNodeWithSpecs(weavenet::OpaqueNode& n, weavenet::PrepareSpecs& specs);

    /** The module's attribute identifiers (Processor::parameterNames). */
    virtual juce::Array<juce::Identifier>& getParameterIdentifiers() = 0;

    /** The node's has-tail flag, false without a node. Kept apart from the
        node, so reading it takes no lock (also inside a locked call). */
    bool nodeHasTail() const noexcept { return nodeTail.load(std::memory_order_relaxed); }

    /** The node's can-be-suspended flag, true without a node; no lock. */
    bool nodeCanBeSuspended() const noexcept { return nodeSuspendable.load(std::memory_order_relaxed); }

    /** The node's channel count, INT_MIN without a node; no lock. */
    int getNodeNumChannels() const noexcept { return nodeChannels.load(std::memory_order_relaxed); }

    /** The node's reset under the read lock. */
    void resetNode();

    /** A copy of the event to the node under the read lock. */
    void sendEventToNode(const RunaEvent& e);

    /** The channel indexes; read them under the read lock. */
    int getNumRoutedChannels() const noexcept { return numChannels.load(std::memory_order_relaxed); }

    /** The most channels a node gets. */
    static constexpr int MaxChannels = 16;

    /** Current node; read it under the read lock. */
    std::unique_ptr<weavenet::OpaqueNode> opaqueNode;

    mutable ReadWriteSpinLock lock;

    const bool polyphonic;

    std::atomic<bool> channelsMatch{false};

    /** The current node's last prepare threw; it is not processed until a
        prepare succeeds. */
    std::atomic<bool> prepareFailed{false};

private:
    /** The last value of each parameter: inline up to 16, on the heap
        beyond. Resized only under the write lock. */
    class ParameterValues
    {
    public:
        using HeapBlock = std::unique_ptr<std::atomic<float>[]>;

        ParameterValues() = default;

        /** The storage resize(newSize) needs beyond the inline part (null
            when the values fit inline); made before the write lock. */
        static HeapBlock allocateFor(int newSize);

        /** Resizes into newHeap (from allocateFor(newSize)) and returns the
            storage no longer used, to be freed after the lock. */
        HeapBlock resize(int newSize, HeapBlock newHeap);

        int size() const noexcept { return numValues; }

        float get(int i) const noexcept { return values[i].load(std::memory_order_relaxed); }
        void set(int i, float v) noexcept { values[i].store(v, std::memory_order_relaxed); }

        void swapWith(ParameterValues& other);

    private:
        static constexpr int NumInline = 16;

        std::atomic<float> inlineValues[NumInline] = {};
        HeapBlock heapValues;
        std::atomic<float>* values = inlineValues;
        int numValues = 0;

        JUCE_DECLARE_NON_COPYABLE(ParameterValues)
    };

    using DataArray = juce::ReferenceCountedArray<ComplexDataUIBase>;

    DataArray& getDataArray(DataType t);
    const DataArray& getDataArray(DataType t) const;

    /** The object at index, else a new one appended (the last is returned). */
    ComplexDataUIBase* getOrCreate(DataType t, int index);

    /** The node's connections to the controller's runtime targets. */
    void connectRuntimeTargets(weavenet::OpaqueNode* n, bool add);

    /** The factory's deInitOpaqueNode(), then the node goes. */
    void destroyNode(std::unique_ptr<weavenet::OpaqueNode> n);

    /** Rebuilds the module's attribute identifiers and parameter ranges from
        the node's descriptions. */
    void refreshParameterIdentifiers();

    void setHardcodedAttributeUnlocked(int index, float value);

    bool runNode(juce::AudioSampleBuffer& b, const RunaEventBuffer* events, int startSample, int numSamples,
                 bool firstChannelsInOrder);

    void writeDataChildren(juce::ValueTree& v) const;
    void restoreDataChildren(const juce::ValueTree& v);

    void sendPrepareMessage(const juce::Result& r);

    LambdaBroadcaster<juce::String> errorBroadcaster;

    juce::OwnedArray<DataWithListener> listeners;

    EffectBroadcaster effectBroadcaster;

    DataArray tables, sliderPacks, audioFiles, displayBuffers, filters;

    juce::ValueTree restoredState;

    bool networkFound = true;

    juce::String currentEffect = "No network";

    std::atomic<int> numParameters{0};

    ParameterValues lastParameters;

    std::uint64_t contextField = 0;

    kolt::Types::DllBoundaryTempoSyncer tempoSyncer;

    PolyHandler polyHandler;

    std::unique_ptr<weavenet::dll::FactoryBase> factory;

    std::array<std::atomic<int>, MaxChannels> channelIndexes{};
    std::atomic<int> numChannels{0};

    /** Copies the node's flags and channel count; under the write lock. */
    void updateNodeInfo() noexcept;

    // the current node's channel count (INT_MIN without a node) and flags, so
    // that matrix changes and module queries never read the node pointer
    std::atomic<int> nodeChannels{INT_MIN};
    std::atomic<bool> nodeTail{false};
    std::atomic<bool> nodeSuspendable{true};

    int hash = -1;

    juce::Array<ParameterRange> parameterRanges;

    MainController* const mainController;

    JUCE_DECLARE_NON_COPYABLE(HardcodedSwappableEffect)
};

/** Creates a DSP factory; the caller owns the result. */
using StaticFactoryCreator = weavenet::dll::FactoryBase* (*)();

/** Registers the creators of "Hardcoded Master FX", "HardcodedPolyphonicFX"
    and "Hardcoded Timevariant Modulator" with the module factory types
    (ModuleCreatorRegistry). Called once by the plug-in's start-up, before
    the module tree is restored, and by the tests.

    createFactory is the function through which every hardcoded module
    constructed from then on creates its factory; null means the project's
    createStaticFactory. Tests and benchmarks pass their own. Calling it
    again replaces the function. */
void registerHardcodedModuleTypes(StaticFactoryCreator createFactory = nullptr);

/** The function new hardcoded modules create their factory with. */
StaticFactoryCreator getStaticFactoryCreator() noexcept;

} // namespace runa

#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/sampler/SampleMap.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/widgets/ComponentWithPreferredSize.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace runa
{

class Processor;
class CurveEq;
class ModulatorSampler;

/** A typed message bus of a script ("Broadcaster"). It has a fixed list of
    arguments, each with a default and a last value. Messages enter through
    the send methods, named-argument assignment, calls as a callback and
    attached sources; they leave through targets, kept sorted by priority.

    Synchronous sends deliver on the calling thread. Asynchronous ones are
    high-priority jobs of the script thread pool; without the queue at most
    one is pending and it delivers the newest values. In realtime mode a
    synchronous send writes the last values in place and calls the targets
    with them: no lock, no allocation.
*/
class ScriptingObjects::ScriptBroadcaster : public ConstScriptingObject,
                                            public WeakCallbackHolder::CallableObject,
                                            public AssignableDotObject,
                                            public ScopedBypassable,
                                            private juce::Timer
{
public:
    /** The id, comment, colour, tags and priority of the broadcaster, a
        source or a target. Equality is by the hash of the id. */
    struct Metadata
    {
        Metadata();

        /** Strict parsing reports the errors in r; lenient parsing does not. */
        Metadata(const juce::var& v, bool strict);

        /** h = h * 101 + code point over the text, wrapping. */
        static juce::int64 hashOf(const juce::String& text);

        bool operator==(const Metadata& other) const noexcept { return hash == other.hash; }
        bool operator==(const juce::var& v) const { return hash == Metadata(v, true).hash; }

        /** "id", "comment", "colour" and "tags". */
        juce::var toJSON() const;

        juce::Result r;
        juce::String comment;
        juce::Identifier id;
        juce::int64 hash = 0;
        juce::uint32 colour = 0xFFD3D3D3;
        int priority = 0;
        juce::Array<juce::Identifier> tags;
        bool visible = true;
    };

    /** What targets and sources share. */
    struct ItemBase
    {
        explicit ItemBase(const Metadata& m) : metadata(m) {}
        virtual ~ItemBase() = default;

        virtual juce::Identifier getItemId() const = 0;
        /** Adds the creators of the item's detail views. */
        virtual void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory&) {}
        virtual juce::Array<juce::var> getElementsAsArray() const = 0;

        Metadata metadata;
        bool visible = true;
    };

    /** Something a delivery calls. */
    struct TargetBase : public ItemBase
    {
        TargetBase(const juce::var& object, const Metadata& m) : ItemBase(m), obj(object) {}

        juce::Array<juce::var> getElementsAsArray() const override;

        /** Runs on the delivering thread with a copy of the values (in
            realtime mode the last-value array itself). */
        virtual juce::Result callSync(const juce::Array<juce::var>& args) = 0;

        /** Whether a delayed call waits. */
        virtual bool hasPendingCall() const { return false; }

        juce::var obj;
        bool enabled = true;

        JUCE_DECLARE_WEAK_REFERENCEABLE(TargetBase)
    };

    /** Something that feeds the broadcaster. */
    struct ListenerBase : public ItemBase
    {
        explicit ListenerBase(const juce::var& m) : ItemBase(Metadata(m, false)) {}

        /** The value sets a new target is called with when it is added. */
        virtual juce::Array<juce::var> getInitialArgs() const = 0;

        /** Calls the target with each value set; the first failure. */
        juce::Result callItem(TargetBase* t);

        /** False for a source whose own listeners sent its first messages. */
        virtual bool runsInitialStep() const { return true; }
    };

    struct ScriptTarget;
    struct DelayedFunction;
    struct DelayedItem;
    struct ComponentPropertyItem;
    struct ComponentValueItem;
    struct ComponentRefreshItem;
    struct ModuleParameterSyncer;
    struct OtherBroadcasterTarget;
    struct OtherBroadcasterListener;
    struct ComponentValueListener;
    struct ComponentPropertyListener;
    struct ComponentVisibilityListener;
    struct ModuleParameterListener;
    struct InterfaceSizeListener;
    struct NonRealtimeSource;
    struct ProcessingSpecSource;
    struct SamplemapListener;
    struct RadioGroupListener;
    struct ContextMenuListener;
    struct MouseEventListener;
    struct ScriptCallListener;
    struct ComplexDataListener;
    struct EqListener;
    struct RoutingMatrixListener;

    class Display;

    ScriptBroadcaster(ProcessorWithScriptingContent* p, const juce::var& defaultValues);
    ~ScriptBroadcaster() override;

    juce::Identifier objectTypeId() const override { return "Broadcaster"; }
    bool wrappedObjectExists() const override { return true; }

    // Targets
    bool addListener(const juce::var& object, const juce::var& metadata, const juce::var& function);
    bool addDelayedListener(int delayInMilliSeconds, const juce::var& obj, const juce::var& metadata,
                            const juce::var& function);
    bool addComponentPropertyListener(const juce::var& object, const juce::var& propertyList, const juce::var& metadata,
                                      const juce::var& optionalFunction);
    bool addComponentValueListener(const juce::var& object, const juce::var& metadata,
                                   const juce::var& optionalFunction);
    bool addComponentRefreshListener(const juce::var& componentIds, const juce::String& refreshType,
                                     const juce::var& metadata);
    bool addModuleParameterSyncer(const juce::String& moduleId, const juce::var& parameterIndex,
                                  const juce::var& metadata);
    bool removeListener(const juce::var& idFromMetadata);
    bool removeSource(const juce::var& metadata);
    void removeAllListeners();
    void removeAllSources();

    // Sending
    void reset();
    void sendMessage(const juce::var& args, bool isSync) { sendMessageInternal(args, isSync); }
    void sendMessageWithDelay(const juce::var& args, int delayInMilliseconds);
    void resendLastMessage(bool isSync);
    void setBypassed(bool shouldBeBypassed, bool sendMessageIfEnabled, bool sendSync);
    bool isBypassed() const noexcept { return bypassed; }
    void setForceSynchronousExecution(bool b) noexcept { forceSynchronousExecution = b; }
    void setSendMessageForUndefinedArgs(bool b) noexcept { sendMessageForUndefinedArgs = b; }
    void setEnableQueue(bool b) noexcept { enableQueue = b; }
    void setRealtimeMode(bool b) noexcept { realtimeMode = b; }
    void setReplaceThisReference(bool b) noexcept { replaceThisReference = b; }
    void callWithDelay(int delayInMilliseconds, const juce::var& argArray, const juce::var& function);

    // Sources
    void attachToComponentValue(const juce::var& componentIds, const juce::var& optionalMetadata);
    void attachToComponentProperties(const juce::var& componentIds, const juce::var& propertyIds,
                                     const juce::var& optionalMetadata);
    void attachToComponentVisibility(const juce::var& componentIds, const juce::var& optionalMetadata);
    void attachToModuleParameter(const juce::var& moduleIds, const juce::var& parameterIds,
                                 const juce::var& optionalMetadata);
    void attachToInterfaceSize(const juce::var& optionalMetadata);
    void attachToRadioGroup(int radioGroupIndex, const juce::var& optionalMetadata);
    void attachToRoutingMatrix(const juce::var& moduleIds, const juce::var& optionalMetadata);

    /** A popup menu on each component whose choice is sent as (component,
        item index); switches the queue on. */
    void attachToComplexData(const juce::var& dataTypeAndEvent, const juce::var& moduleIds,
                             const juce::var& dataIndexes, const juce::var& optionalMetadata);
    void attachToSampleMap(const juce::var& samplerIds, const juce::var& eventTypes, const juce::var& optionalMetadata);

    /** Band and spectrum events of curve equalisers; other modules and ids
        that find none are skipped. */
    void attachToEqEvents(const juce::var& moduleIds, const juce::var& eventTypes, const juce::var& optionalMetadata);
    void attachToComponentMouseEvents(const juce::var& componentIds, const juce::var& callbackLevel,
                                      const juce::var& optionalMetadata);
    void attachToContextMenu(const juce::var& componentIds, const juce::var& stateFunction, const juce::var& itemList,
                             const juce::var& optionalMetadata, bool useLeftClick);

    /** Asks each context-menu source's state function for the item states. */
    void refreshContextMenuState();

    /** Switches to realtime mode; throws unless there is one argument. */
    void attachToNonRealtimeChange(const juce::var& optionalMetadata);

    /** Switches the queue off; throws unless there are two arguments. */
    void attachToProcessingSpecs(const juce::var& optionalMetadata);

    /** The text of each element of an array, or of a single value; an empty
        array gives an empty list. */
    static juce::Array<juce::Identifier> getPropertyIdsFromValue(const juce::var& v);
    void attachToOtherBroadcaster(const juce::var& otherBroadcaster, const juce::var& argTransformFunction, bool async,
                                  const juce::var& optionalMetadata);

    /** Step by step: count rule, realtime path, change test, swap, bypass,
        then synchronous or asynchronous delivery. */
    void sendMessageInternal(const juce::var& args, bool isSync);

    /** Takes the source, then feeds its initial values to the targets. */
    void addSource(ListenerBase* l);

    /** The delivery step: calls every target in order, stopping at the first
        failure, which goes to itemErrors. */
    juce::Result sendInternal(const juce::Array<juce::var>& values);

    int getNumArguments() const noexcept { return defaultValues.size(); }
    const Metadata& getMetadata() const noexcept { return metadata; }
    juce::Result getLastResult() const { return lastResult; }
    juce::var getLastValue(int index) const;
    bool isAsyncPending() const noexcept { return asyncPending.load(); }
    bool isQueueEnabled() const noexcept { return enableQueue; }
    int getNumTargets() const noexcept { return items.size(); }
    int getNumSources() const noexcept { return attachedListeners.size(); }
    ListenerBase* getSource(int index) const noexcept { return attachedListeners[index]; }
    TargetBase* getTarget(int index) const noexcept { return items[index]; }

    /** Every target's and source's detail views. */
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& factory);

    /** Changes with every delivery. */
    int getMessageCount() const noexcept { return messageCount.load(); }

    /** Set by the debug display. */
    void setBreakpoint(bool shouldBreak) noexcept { breakpoint = shouldBreak; }
    bool hasBreakpoint() const noexcept { return breakpoint.load(); }

    /** Sends the values asynchronously; throws what the send throws. */
    void postMessage(const juce::var& args) { sendMessageInternal(args, false); }

    /** The debug display. */
    juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override;

    /** Errors of single targets and sources, with the item. */
    LambdaBroadcaster<ItemBase*, juce::String> itemErrors;

    // Debugger rows: one per argument, "%PARENT%." + its id (or "arg" + index)
    int debugChildCount() const override { return defaultValues.size(); }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** Records where a script calls sendMessage or sets an argument. */
    bool noteCallLocation(const juce::Identifier& methodName, const DebugLocation& location) override;

    // CallableObject
    juce::Result call(RunaJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                      juce::var* returnValue) override;
    bool isAudioThreadSafe() const override { return realtimeMode; }
    bool allowsStrongReference() const override { return false; }
    juce::Identifier getFunctionName() const override { return metadata.id; }

    // AssignableDotObject
    bool assign(const juce::Identifier& id, const juce::var& newValue) override;
    juce::var getDotProperty(const juce::Identifier& id) const override;

    // ScopedBypassable
    bool isBypassedForScope() const override { return bypassed; }
    void setBypassedForScope(bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }
    void resendAfterScope() override { resendLastMessage(false); }

private:
    void timerCallback() override;

    /** The metadata error, the initial calls, then the insertion by priority. */
    void addTarget(TargetBase* t);
    int findInsertIndex(int priority) const;

    /** Radio groups take the first last value as their selection; context
        menus refresh their states. */
    void adoptDeliveredValues();

    /** The first radio-group source takes a call of the broadcaster as a
        callback; false when there is none. */
    bool takeRadioGroupCall(const juce::var::NativeFunctionArgs& args);

    juce::Array<juce::var> resolveComponents(const juce::var& list) const;

    /** The modules named by the ids, in order; false when one is missing,
        unless such ids are skipped (then false only without a module tree). */
    bool findModules(const juce::var& moduleIds, juce::Array<Processor*>& modules, bool skipMissing = false) const;

    bool forceSynchronousExecution = false;
    bool sendMessageForUndefinedArgs = false;
    Metadata metadata;
    bool bypassed = false;
    bool realtimeMode = false;
    bool enableQueue = false;
    bool forceSend = false;

    juce::CriticalSection delayedFunctionLock;
    std::unique_ptr<DelayedFunction> currentDelayedFunction;

    std::atomic<bool> asyncPending{false};
    std::atomic<int> messageCount{0};
    std::atomic<bool> breakpoint{false};
    juce::var pendingDelayedArgs;
    juce::Array<juce::Identifier> argumentIds;
    mutable ReadWriteSpinLock valuesLock;
    juce::Array<juce::var> defaultValues;
    juce::Array<juce::var> lastValues;
    bool replaceThisReference = true;

    juce::OwnedArray<ListenerBase> attachedListeners;
    juce::OwnedArray<TargetBase> items;
    juce::Result lastResult = juce::Result::ok();

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptBroadcaster)
    JUCE_DECLARE_NON_COPYABLE(ScriptBroadcaster)
};

/** Repaints, refreshes or resets components on every message. */
struct ScriptingObjects::ScriptBroadcaster::ComponentRefreshItem : public TargetBase
{
    /** The time of the last refresh, shared with the map item. */
    struct RefCountedTime : public juce::ReferenceCountedObject
    {
        std::atomic<juce::uint32> lastTime{0};
    };

    ComponentRefreshItem(const juce::var& components, const juce::String& type, const Metadata& m);

    juce::Identifier getItemId() const override { return "ComponentRefreshItem"; }

    /** [component, shared time, refresh type] per component. */
    juce::Array<juce::var> getElementsAsArray() const override;
    juce::Result callSync(const juce::Array<juce::var>&) override;
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override;

    juce::ReferenceCountedArray<RefCountedTime> timeSlots;
    juce::String refreshType;
    int refreshMode = 5;
};

/** The places in the scripts that send to the broadcaster. */
struct ScriptingObjects::ScriptBroadcaster::ScriptCallListener : public ListenerBase
{
    /** One place; the map shows its name and flashes when its call count
        changes. */
    struct ScriptCallItem : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ScriptCallItem>;

        ScriptCallItem(ProcessorWithScriptingContent* p, const juce::Identifier& member, const DebugLocation& l);

        /** The member and the place, as "sendMessage@file:42". */
        juce::String getName() const;

        juce::WeakReference<ProcessorWithScriptingContent> processor;
        juce::Identifier id;
        DebugLocation location;
        std::atomic<bool> active{false};
        std::atomic<int> callCount{0};
    };

    ScriptCallListener();

    /** False when the place is already listed. */
    bool add(ProcessorWithScriptingContent* p, const juce::Identifier& member, const DebugLocation& l);

    juce::Identifier getItemId() const override { return "ScriptFunctionCalls"; }
    juce::Array<juce::var> getElementsAsArray() const override;
    juce::Array<juce::var> getInitialArgs() const override { return {}; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override;

    juce::ReferenceCountedArray<ScriptCallItem> calls;
};

/** Sends (event type, value) for the accepted events of equalisers. Each
    inner listener follows one equaliser's event broadcaster. */
struct ScriptingObjects::ScriptBroadcaster::EqListener : public ListenerBase
{
    using EventBroadcaster = LambdaBroadcaster<juce::String, juce::var>;

    /** The given types, a text or an array of texts; nothing means
        "BandAdded", "BandRemoved", "BandSelected" and "FFTEnabled". */
    static juce::StringArray getEventTypes(const juce::var& eventTypes);

    /** Follows one equaliser, which may go first. */
    struct InternalListener
    {
        InternalListener(ScriptBroadcaster* b, CurveEq& eq, const juce::StringArray& accepted);
        ~InternalListener();

        void onEvent(const juce::String& type, const juce::var& value);

        juce::WeakReference<ScriptBroadcaster> parent;
        juce::WeakReference<Processor> module;
        juce::StringArray acceptedTypes;

        JUCE_DECLARE_WEAK_REFERENCEABLE(InternalListener)
    };

    explicit EqListener(const juce::var& m) : ListenerBase(m) {}

    juce::Identifier getItemId() const override { return "EqEvents"; }
    juce::Array<juce::var> getElementsAsArray() const override { return {}; }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    juce::OwnedArray<InternalListener> listeners;
};

/** Sends (event name, sampler id, value) for the chosen events of samplers'
    sample maps. Each item is told of one map's changes on the thread that
    makes them and only posts. */
struct ScriptingObjects::ScriptBroadcaster::SamplemapListener : public ListenerBase
{
    enum EventType
    {
        MapChanged = 0,
        SamplesAddedOrRemoved,
        SampleChanged,
        Unknown
    };

    struct EventEntry
    {
        EventType type = Unknown;
        juce::Identifier property;
        int propertyIndex = -1;
    };

    static constexpr int numSampleMapProperties = 25;

    /** "ID", "FileName", "Root" .. "NumQuarters". */
    static const juce::Identifier& getSampleMapProperty(int index);

    /** "SampleMapChanged", "SamplesAddedOrRemoved" or a property index; any
        other value, alone or in an array, gives an empty list. */
    static juce::Array<EventEntry> getEventTypes(const juce::var& eventTypes);

    struct SamplemapListenerItem : public SampleMap::Listener, public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SamplemapListenerItem>;

        SamplemapListenerItem(ScriptBroadcaster* b, const juce::String& samplerId,
                              const juce::Array<EventEntry>& entries);
        ~SamplemapListenerItem() override;

        /** Registers with the sampler's map. */
        void listenTo(ModulatorSampler& s);

        void onSampleMapChanged(const PoolReference& newMap) override;
        void onSamplePropertyChanged(ModulatorSamplerSound* sound, const juce::Identifier& id,
                                     const juce::var& newValue) override;
        void onSampleCountChanged() override;
        void onSampleMapCleared() override { sendEvent(MapChanged, juce::String()); }

        void onSampleMapChanged(const juce::String& poolReference) { sendEvent(MapChanged, poolReference); }
        void onSamplePropertyChanged(const juce::var& sound, const juce::Identifier& id, const juce::var& newValue);
        void onSampleCountChanged(int numSamples) { sendEvent(SamplesAddedOrRemoved, numSamples); }

        void sendEvent(EventType t, const juce::var& value);

        /** The sets of the enabled events: samples first, then the map. */
        juce::Array<juce::var> getInitialArgs() const;

        juce::WeakReference<ScriptBroadcaster> parent;
        juce::WeakReference<SampleMap> map;
        juce::WeakReference<Processor> sampler;
        juce::String samplerId;
        bool active[3] = {false, false, false};
        juce::Array<juce::Identifier> watchedProperties;
        juce::Array<juce::var> watchedIndexes;

        JUCE_DECLARE_WEAK_REFERENCEABLE(SamplemapListenerItem)
    };

    explicit SamplemapListener(const juce::var& m) : ListenerBase(m) {}

    juce::Identifier getItemId() const override { return "SampleMap"; }
    juce::Array<juce::var> getElementsAsArray() const override;
    juce::Array<juce::var> getInitialArgs() const override;

    juce::ReferenceCountedArray<SamplemapListenerItem> items;
};

} // namespace runa

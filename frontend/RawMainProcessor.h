#pragma once

#include "core/events/RunaEvent.h"
#include "core/threads/LockfreeQueue.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "frontend/RawLambdaStorage.h"
#include "frontend/RawSuspendableAsyncUpdater.h"
#include "modules/midi/MidiProcessor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace runa
{
namespace raw
{

/** The module that takes the interface script processor's place in a product
    whose interface logic is native code: it owns the product's top-level
    parameters, saves and restores them as a preset, forwards parameter
    changes to other modules and hands the events it sees to listeners on the
    message thread. A native product derives from it; onEvent() is its hook
    for every event on the audio thread.
*/
class MainProcessor : public MidiProcessor
{
public:
    /** Base of objects bound to the main processor of a module tree, held
        weakly. */
    template <class ProcessorType>
    class ConnectedObject
    {
    public:
        virtual ~ConnectedObject() = default;

        ProcessorType* getConnectedProcessor() const noexcept { return connectedProcessor.get(); }

    protected:
        juce::WeakReference<ProcessorType> connectedProcessor;
    };

    /** Receives, on the message thread, the events the main processor of the
        module tree saw on the audio thread. Registers at construction and
        unregisters at destruction. */
    class AsyncRunaEventListener : public ConnectedObject<MainProcessor>
    {
    public:
        /** Registers with the first main processor of the controller's module
            tree; without one it stays unconnected. */
        explicit AsyncRunaEventListener(MainController* mc);
        ~AsyncRunaEventListener() override;

        virtual void onAsyncEvent(const RunaEvent& e) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(AsyncRunaEventListener)
        JUCE_DECLARE_NON_COPYABLE(AsyncRunaEventListener)
    };

    /** A function of a module that takes a parameter's value, skipped once the
        module is gone. */
    struct Connection
    {
        juce::WeakReference<Processor> processor;
        std::function<void(float)> function;
    };

    /** A top-level parameter: its value, the connections called at once when
        it changes and those called later (once per pooled-updater tick, with
        the last value) on the message thread. */
    class ParameterBase : public SuspendableAsyncUpdater, public LambdaStorage<float>
    {
    public:
        ParameterBase(MainProcessor* owner, const juce::Identifier& parameterId);
        ~ParameterBase() override;

        /** Nothing for the current value; otherwise stores it, calls the
            synchronous connections on this thread and posts the asynchronous
            ones. Any thread. */
        void setValue(float newValue);

        float getValue() const noexcept { return value.load(); }

        const juce::Identifier& getId() const noexcept { return parameterId; }

        /** Mode 1 adds an asynchronous connection, any other mode a
            synchronous one; an empty function adds nothing. */
        void addConnection(Processor* module, const std::function<void(float)>& f, int mode);

        int getNumSyncConnections() const noexcept { return static_cast<int>(syncConnections.size()); }
        int getNumAsyncConnections() const noexcept { return static_cast<int>(asyncConnections.size()); }

        void handleAsyncUpdate() override;

    private:
        const juce::Identifier parameterId;
        std::atomic<float> value{0.0f};
        std::vector<std::unique_ptr<Connection>> syncConnections;
        std::vector<std::unique_ptr<Connection>> asyncConnections;

        JUCE_DECLARE_NON_COPYABLE(ParameterBase)
    };

    /** Carries events from the audio thread to the async listeners: a
        single-producer queue emptied at the next tick of the pooled
        updater. */
    class AsyncMessageHandler : public SafeChangeBroadcaster, public SafeChangeListener
    {
    public:
        static constexpr int QueueSize = 8192;

        explicit AsyncMessageHandler(MainProcessor& owner);
        ~AsyncMessageHandler() override;

        /** With at least one async listener: queues a copy (dropped when the
            queue is full) and posts a delivery. Without one it does nothing.
            Allocates nothing and takes no lock. */
        void pushEvent(const RunaEvent& e);

        /** Hands the queued events, oldest first, to every living listener. */
        void changeListenerCallback(SafeChangeBroadcaster* b) override;

        int getNumQueuedEvents() const noexcept { return eventQueue.size(); }

    private:
        MainProcessor& owner;
        LockfreeQueue<RunaEvent> eventQueue;

        JUCE_DECLARE_NON_COPYABLE(AsyncMessageHandler)
    };

    explicit MainProcessor(MainController* mc);
    ~MainProcessor() override;

    //==========================================================================
    // Processor

    /** "Interface" */
    juce::Identifier getType() const override;

    /** The parameter's value, 0 for an index out of range. */
    float getAttribute(int index) const override;

    /** "the main interface" */
    juce::String getDescription() const override;

    /** "Interface" */
    juce::String getName() const override;

    /** The parameter's id, empty for an index out of range. */
    juce::Identifier getParameterId(int index) const override;

    /** The parameter's setValue(); nothing for an index out of range. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** A "Preset" tree with one property per parameter, in order: its id and
        its value. */
    juce::ValueTree saveToValueTree() const override;

    /** Loads every parameter from the property of its id; a missing property
        loads 0. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // MidiProcessor

    /** onEvent(), then hands a copy to the async listeners (audio thread). */
    void processEvent(RunaEvent& e) override;

    /** Called for every event the module sees, on the audio thread. */
    virtual void onEvent(RunaEvent& e) { juce::ignoreUnused(e); }

    //==========================================================================
    // Parameters

    /** A new parameter at the next attribute index. Message thread, before
        audio runs. */
    ParameterBase* addParameter(const juce::Identifier& parameterId);

    /** Null for an index out of range. */
    ParameterBase* getParameter(int index) const noexcept;

    /** Adds a connection to the parameter at that index (mode 1
        asynchronous, else synchronous); nothing for an invalid index. */
    void addParameterConnection(Processor* module, int parameterIndex, const std::function<void(float)>& f, int mode);

    //==========================================================================
    // Async listeners (message thread)

    /** Adds the listener unless it is listed already. */
    void addAsyncListener(AsyncRunaEventListener* l);

    /** Removes every entry of the listener. */
    void removeAsyncListener(AsyncRunaEventListener* l);

    /** The only part of the list the audio thread reads. */
    int getNumAsyncListeners() const noexcept { return numAsyncListeners.load(); }

    AsyncMessageHandler& getMessageHandler() noexcept { return messageHandler; }

private:
    friend class AsyncMessageHandler;

    juce::Array<juce::WeakReference<AsyncRunaEventListener>> asyncListeners;
    std::atomic<int> numAsyncListeners{0};
    AsyncMessageHandler messageHandler;
    std::vector<std::unique_ptr<ParameterBase>> parameters;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MainProcessor)
    JUCE_DECLARE_NON_COPYABLE(MainProcessor)
};

/** The note number of a note name written with sharps and octave, middle C
    (60) in octave 3 ("C3", "c#3", "G8"), found anywhere in the text; -1 when
    the text looks like a note name but names none. Any other text gives its
    integer value (0 when it has none). */
int parseNoteNumber(const juce::String& text);

} // namespace raw
} // namespace runa

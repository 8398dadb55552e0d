#pragma once

#include "core/dispatch/RootObject.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "core/events/EventIdHandler.h"
#include "core/events/RunaEventBuffer.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/threads/PooledUIUpdater.h"
#include "frontend/LockHelpers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace runa
{

class ModulatorSynthChain;
class Processor;

/** The central engine object that every module and service refers to.

    Members are built in a fixed order, later ones taking earlier ones in
    their constructors: the pooled UI updater, the dispatch root over it, the
    "modules" source manager and the "automation" source manager on the
    root, the undo manager, the event buffers with the event id handler over
    the master buffer, and the update dispatcher; then the numbered locks,
    the job dispatcher, the module change scheduler, the sample manager and
    the kill-state handler.

    The services live in their own headers (frontend/KillStateHandler.h,
    frontend/LockFreeDispatcher.h, frontend/SampleManager.h,
    frontend/ModuleChangeScheduler.h); include the one you call.
*/
class MainController
{
public:
    static constexpr int UndoManagerUnits = 30000;
    static constexpr int UndoManagerTransactions = 30;

    class KillStateHandler;
    class LockFreeDispatcher;
    class SampleManager;
    class ModuleChangeScheduler;

    /** Holds the dispatch root suspended for a scope, with the reason of a
        module-tree change ("processor added / removed") or of a controller
        reset ("reset main controller"). */
    class ScopedDispatchSuspension
    {
    public:
        enum class Reason
        {
            ProcessorChange,
            Reset
        };

        ScopedDispatchSuspension(MainController& mc, Reason reason);

        ScopedDispatchSuspension(const ScopedDispatchSuspension&) = delete;
        ScopedDispatchSuspension& operator=(const ScopedDispatchSuspension&) = delete;

    private:
        dispatch::RootObject::ScopedGlobalSuspender suspender;
    };

    MainController();

    /** Clears the process-wide current controller, tells every registered
        object that is still alive (in registration order), then empties the
        list; stops the sample-loading thread before the other services go. */
    virtual ~MainController();

    /** The controller constructed last and not yet destroyed, or null. */
    static MainController* getCurrentMainController() noexcept;

    //==========================================================================
    /** Appends a weak reference to the list of objects told of the
        controller's end (ControlledObject's constructor calls it). */
    void registerControlledObject(ControlledObject* object);

    /** Removes every weak reference to the object from that list. */
    void unregisterControlledObject(ControlledObject* object);

    int getNumRegisteredObjects() const noexcept { return registeredObjects.size(); }

    //==========================================================================
    PooledUIUpdater* getGlobalUIUpdater() noexcept { return &globalUIUpdater; }
    dispatch::RootObject& getRootDispatcher() noexcept { return rootDispatcher; }
    dispatch::library::ProcessorHandler& getProcessorDispatchHandler() noexcept { return processorHandler; }

    dispatch::library::CustomAutomationSourceManager& getCustomAutomationSourceManager() noexcept
    {
        return customAutomationSourceManager;
    }

    juce::UndoManager* getControlUndoManager() noexcept { return &controlUndoManager; }

    /** The buffer of the block's events. */
    RunaEventBuffer& getMasterEventBuffer() noexcept { return masterEventBuffer; }

    /** The events that leave through MIDI out. */
    RunaEventBuffer& getOutputEventBuffer() noexcept { return outputEventBuffer; }

    EventIdHandler& getEventHandler() noexcept { return eventIdHandler; }
    UpdateDispatcher* getUpdateDispatcher() noexcept { return &updateDispatcher; }

    //==========================================================================
    /** The master chain, the root of the module tree; supplied by the owner
        (the plug-in processor). Null until a master chain exists. */
    virtual ModulatorSynthChain* getMainSynthChain() { return nullptr; }
    virtual const ModulatorSynthChain* getMainSynthChain() const { return nullptr; }

    //==========================================================================
    // Numbered locks.

    /** The audio lock (numbered lock 4), held while the master chain renders. */
    juce::CriticalSection& getLock() noexcept { return audioLock; }

    /** The iterator lock (numbered lock 3), held while module lists are walked. */
    juce::CriticalSection& getIteratorLock() noexcept { return iteratorLock; }

    /** The lock of the type, or throws LockHelpers::BadLockException when
        taking it now would break the lock rules: the message lock is always
        refused; any lock the calling thread already holds (LockedBySameThread);
        any lock while the calling thread, not being the message thread, holds
        the message manager lock (MessageThreadIsLocked); the iterator lock
        inside the sample lock (SampleLockWhileIterating); the script, sample
        and audio lock while the caller holds a higher one (PossibleDeadlock). */
    juce::CriticalSection& getLockChecked(LockHelpers::Type t);

    /** The lock of the type without any check: script, sample, iterator,
        audio; one static critical section for any other type. */
    juce::CriticalSection& getLockUnchecked(LockHelpers::Type t) noexcept;

    //==========================================================================
    // Services.

    KillStateHandler& getKillStateHandler() noexcept { return *killStateHandler; }
    const KillStateHandler& getKillStateHandler() const noexcept { return *killStateHandler; }

    LockFreeDispatcher& getLockFreeDispatcher() noexcept { return *lockFreeDispatcher; }
    SampleManager& getSampleManager() noexcept { return *sampleManager; }
    ModuleChangeScheduler& getModuleChangeScheduler() noexcept { return *moduleChangeScheduler; }

    //==========================================================================
    // Module-tree support.

    /** Whether master effects ramp their bypass changes; on at construction
        (switch it off for a scope with ScopedSoftBypassDisabler). */
    bool isSoftBypassEnabled() const noexcept { return softBypassEnabled.load(); }

    /** Set while the controller restores a module tree; the master chain then
        leaves the MIDI automation to the controller. */
    void setRebuildingTree(bool isRebuilding) noexcept { rebuildingTree.store(isRebuilding); }
    bool isRebuildingTree() const noexcept { return rebuildingTree.load(); }

    /** false: only sets the pending-change flag (a new processing block size
        sets it as well). true: also kills the master chain's voices through
        the kill-and-call step. */
    void notifyEnvelopesChanged(bool killVoices);

    /** The pending-change flag that notifyEnvelopesChanged() sets. */
    bool isChangePending() const noexcept { return pendingChange.load(); }

    /** Seconds of processed audio. */
    double getUptime() const noexcept { return uptime.load(); }

    /** The current tempo; 0 or less means unknown. */
    double getBpm() const noexcept { return currentTempo.load(); }

    /** Suspends or resumes audio processing; the audio callback renders
        nothing while it is suspended. Returns once no block renders (it takes
        the audio lock for the change). The plug-in processor forwards it to
        its audio processor. */
    virtual void setAudioProcessingSuspended(bool shouldBeSuspended);
    bool isAudioProcessingSuspended() const noexcept { return audioProcessingSuspended.load(); }

    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

private:
    friend class ScopedSoftBypassDisabler;

    /** The master chain as a module, null while there is none. */
    Processor* getMainChainProcessor() noexcept;

    juce::Array<juce::WeakReference<ControlledObject>> registeredObjects;

    PooledUIUpdater globalUIUpdater;
    dispatch::RootObject rootDispatcher;
    dispatch::library::ProcessorHandler processorHandler;
    dispatch::library::CustomAutomationSourceManager customAutomationSourceManager;

    juce::UndoManager controlUndoManager;

    RunaEventBuffer masterEventBuffer;
    RunaEventBuffer outputEventBuffer;
    EventIdHandler eventIdHandler;

    UpdateDispatcher updateDispatcher;

    std::atomic<double> uptime{0.0};
    std::atomic<bool> softBypassEnabled{true};

    juce::CriticalSection audioLock;    // numbered lock 4
    juce::CriticalSection iteratorLock; // numbered lock 3

    // Numbered lock 1 belongs to the script thread pool, which does not exist
    // yet; it lives here until the pool takes it over.
    juce::CriticalSection scriptLock;

    std::atomic<bool> rebuildingTree{false};
    std::atomic<bool> pendingChange{false};
    std::atomic<bool> audioProcessingSuspended{false};
    std::atomic<double> currentTempo{120.0};

    std::unique_ptr<LockFreeDispatcher> lockFreeDispatcher;
    std::unique_ptr<ModuleChangeScheduler> moduleChangeScheduler;
    std::unique_ptr<SampleManager> sampleManager;
    std::unique_ptr<KillStateHandler> killStateHandler;
};

} // namespace runa

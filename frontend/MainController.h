#pragma once

#include "core/dispatch/RootObject.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "core/events/EventIdHandler.h"
#include "core/events/RunaEventBuffer.h"
#include "core/gui/CustomKeyboardState.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/threads/PooledUIUpdater.h"
#include "frontend/LockHelpers.h"
#include "frontend/TempoListener.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace runa
{

class DebugLogger;
class ModulatorSynthChain;
class MidiControllerAutomationHandler;
class Processor;

/** The central engine object that every module and service refers to.

    Members are built in a fixed order, later ones taking earlier ones in
    their constructors: the pooled UI updater, the dispatch root over it, the
    "modules" source manager and the "automation" source manager on the
    root, the undo manager, the event buffers with the event id handler over
    the master buffer, and the update dispatcher; then the numbered locks,
    the job dispatcher, the user-preset handler, the module change
    scheduler, the sample manager, the macro settings, the kill-state handler
    and the MIDI-learn handler.

    The services live in their own headers (frontend/KillStateHandler.h,
    frontend/LockFreeDispatcher.h, frontend/SampleManager.h,
    frontend/ModuleChangeScheduler.h, frontend/UserPresetHandler.h,
    frontend/CustomAutomationData.h, frontend/MacroSettings.h,
    frontend/MidiControllerAutomationHandler.h); include the one you call.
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
    class MacroSettings;
    class UserPresetHandler;

    /** The simulated device the process runs as; set once by the plug-in
        processor (to Desktop) and read by whatever depends on it. */
    enum class DeviceType : int
    {
        Desktop = 0,
        iPad = 1,
        iPadAUv3 = 2,
        iPhone = 3,
        iPhoneAUv3 = 4
    };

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

    DebugLogger& getDebugLogger() noexcept { return *debugLogger; }
    const DebugLogger& getDebugLogger() const noexcept { return *debugLogger; }

    /** Null from the start of this class's destructor on, for modules that
        may go that late. */
    DebugLogger* getDebugLoggerIfAlive() noexcept { return debugLogger.get(); }

    /** Which keys are down, with the key colours; the debug logger's capture
        can wait on it. */
    CustomKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    const CustomKeyboardState& getKeyboardState() const noexcept { return keyboardState; }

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

    UserPresetHandler& getUserPresetHandler() noexcept { return *userPresetHandler; }
    const UserPresetHandler& getUserPresetHandler() const noexcept { return *userPresetHandler; }

    MacroSettings& getMacroSettings() noexcept { return *macroSettings; }
    const MacroSettings& getMacroSettings() const noexcept { return *macroSettings; }

    /** The MIDI-learn handler; its MPE data is getMPEData() of it. */
    MidiControllerAutomationHandler* getMidiAutomationHandler() noexcept { return midiAutomationHandler.get(); }
    const MidiControllerAutomationHandler* getMidiAutomationHandler() const noexcept
    {
        return midiAutomationHandler.get();
    }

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
        sets it as well). true: also kills the master chain's voices and runs
        a deferred job through the kill-and-call step, which fades the engine
        out while they go. */
    void notifyEnvelopesChanged(bool killVoices);

    /** The pending-change flag that notifyEnvelopesChanged() sets. */
    bool isChangePending() const noexcept { return pendingChange.load(); }

    /** Seconds of processed audio. */
    double getUptime() const noexcept { return uptime.load(); }

    /** Adds the duration of a processed block to the uptime; nothing when
        the sample rate is not above 0. */
    void advanceUptime(int numSamples, double sampleRate) noexcept;

    /** The current tempo; 0 or less means unknown. */
    double getBpm() const noexcept { return currentTempo.load(); }

    /** Stores the tempo the block processing chose; a changed tempo is sent
        to the tempo listeners. */
    void setBpm(double newTempo);

    /** Appends the listener once (weak reference) under the audio lock, then
        sends it the current tempo (120 when not above 0), the signature and
        the transport state. */
    void addTempoListener(TempoListener* listener);

    /** Removes the listener under the audio lock. */
    void removeTempoListener(TempoListener* listener);

    int getNumTempoListeners() const noexcept { return tempoListeners.size(); }

    //==========================================================================
    // Host information.

    /** The host's transport as the last block saw it: the properties
        "isPlaying" (bool) and "ppqPosition" (double, quarter notes). Read on
        the audio thread with getProperty(); written by setHostTransport(). */
    juce::DynamicObject* getHostInfoObject() noexcept { return hostInfo.get(); }
    const juce::DynamicObject* getHostInfoObject() const noexcept { return hostInfo.get(); }

    /** Updates "isPlaying" and "ppqPosition" (no allocation once both
        exist, which they do from construction); a changed play state is sent
        to the tempo listeners. */
    void setHostTransport(bool isPlaying, double ppqPosition);

    /** Stores the host's time signature; a change is sent to the tempo
        listeners. */
    void setHostTimeSignature(int numerator, int denominator);

    /** Set by the plug-in's audio processor when the host renders offline. */
    void setNonRealtime(bool isNonRealtime) noexcept { nonRealtime.store(isNonRealtime); }
    bool isNonRealtime() const noexcept { return nonRealtime.load(); }

    //==========================================================================
    // Device and voices.

    static void setCurrentDeviceType(DeviceType t) noexcept;
    static DeviceType getCurrentDeviceType() noexcept;

    /** True on the two memory-limited plug-in types (iPadAUv3, iPhoneAUv3):
        buffers are then resized to exactly the block size instead of only
        growing. */
    static bool isMemoryLimitedDevice() noexcept;

    /** The global voice amount setting (1, 2, 4 or 8 in use; 1 at first). */
    void setVoiceAmountSetting(int newAmount) noexcept { voiceAmountSetting.store(newAmount); }
    int getVoiceAmountSetting() const noexcept { return voiceAmountSetting.load(); }

    /** 0.25 on memory-limited devices; otherwise from the voice amount
        setting: 2 gives 0.5, 4 gives 0.25, 8 gives 0.125, anything else 1. */
    float getVoiceAmountMultiplier() const noexcept;

    //==========================================================================
    // Processing sample rate and block size.

    /** Stores the host's sample rate and block size, derives the processing
        values (block size limited to the maximum block size), resizes the
        multichannel buffer to the master chain's source channels and
        prepares the master chain. Arguments not above 0 are ignored. */
    void prepareToPlay(double sampleRate, int samplesPerBlock);

    /** -1 before the first prepare. */
    double getProcessingSampleRate() const noexcept { return processingSampleRate.load(); }
    int getProcessingBufferSize() const noexcept { return processingBufferSize.load(); }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Resizes the multichannel render buffer to (numChannels, processing
        buffer size) under the audio lock, keeping its content; nothing
        before the first prepare. The master chain calls it when its number
        of source channels changes. */
    void updateMultiChannelBuffer(int numChannels);

    juce::AudioBuffer<float>& getMultiChannelBuffer() noexcept { return multiChannelBuffer; }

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
    CustomKeyboardState keyboardState;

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
    std::atomic<bool> nonRealtime{false};
    std::atomic<int> voiceAmountSetting{1};

    std::atomic<double> processingSampleRate{-1.0};
    std::atomic<int> processingBufferSize{-1};
    double hostSampleRate = 0.0;
    int hostBlockSize = 0;
    int maximumBlockSize = 512;

    juce::AudioBuffer<float> multiChannelBuffer;
    juce::DynamicObject::Ptr hostInfo;

    // changed only under the audio lock
    juce::Array<juce::WeakReference<TempoListener>> tempoListeners;
    std::atomic<int> signatureNumerator{4};
    std::atomic<int> signatureDenominator{4};

    template <typename Fn>
    void callTempoListeners(Fn&& f);

    std::unique_ptr<UserPresetHandler> userPresetHandler;
    std::unique_ptr<MacroSettings> macroSettings;
    std::unique_ptr<MidiControllerAutomationHandler> midiAutomationHandler;

    std::unique_ptr<LockFreeDispatcher> lockFreeDispatcher;
    std::unique_ptr<ModuleChangeScheduler> moduleChangeScheduler;
    std::unique_ptr<SampleManager> sampleManager;
    std::unique_ptr<KillStateHandler> killStateHandler;
    std::unique_ptr<DebugLogger> debugLogger;
};

} // namespace runa

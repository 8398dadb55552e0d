#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/dispatch/RootObject.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "core/events/EventIdHandler.h"
#include "core/events/RunaEventBuffer.h"
#include "core/gui/CustomKeyboardState.h"
#include "core/gui/ThreadWithQuasiModalProgressWindow.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/RuntimeTarget.h"
#include "core/objects/TempoListener.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "frontend/GlobalScriptCompileBroadcaster.h"
#include "frontend/HostBlockRenderer.h"
#include "frontend/LockHelpers.h"
#include "frontend/MasterClock.h"
#include "frontend/OverlayMessageBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace juce
{
class AudioProcessor;
class Font;
class Typeface;
namespace dsp
{
template <typename SampleType>
class Oversampling;
}
} // namespace juce

namespace runa
{

class CustomFontRegistry;
class AutoSaver;
class DebugLogger;
class JavascriptThreadPool;
class NeuralNetworkRegistry;
class ExpansionHandler;
class ModulatorSynthChain;
class MidiControllerAutomationHandler;
class ModuleStateManager;
class Processor;
class RLottieManager;
class ProjectDocDatabaseHolder;
class MarkdownContentProcessor;

/** The central engine object that every module and service refers to.

    Members are built in a fixed order, later ones taking earlier ones in
    their constructors: the being-destroyed flag, the transport clock and the
    prepare, block-size and non-realtime broadcasters; the pooled UI
    updater, the dispatch root over it, the "modules" source manager and the
    "automation" source manager on the root, the undo manager, the event
    buffers with the event id handler over the master buffer, the update
    dispatcher, the keyboard state and the host-block renderer; then the
    numbered locks and the block-path values, the console, the job
    dispatcher, the module state manager, the user-preset handler, the
    change handler, the module change scheduler, the sample manager, the
    expansion handler, the macro settings, the kill-state handler and the
    MIDI-learn handler. The MIDI-learn handler, its MPE data and the module
    state manager are then registered with the user-preset handler as preset
    states, in that order.

    The audio path: the host's blocks enter through getHostBlockRenderer(),
    which cuts them to the prepared size and runs processBlockCommon() for
    each (frontend/HostBlockRenderer.h). A 500 ms timer begins a new undo
    transaction, so edits within half a second form one undo step.

    The services live in their own headers (frontend/KillStateHandler.h,
    frontend/LockFreeDispatcher.h, frontend/SampleManager.h,
    frontend/ModuleChangeScheduler.h, frontend/UserPresetHandler.h,
    frontend/CustomAutomationData.h, frontend/MacroSettings.h,
    frontend/MidiControllerAutomationHandler.h); include the one you call.
*/
class MainController : public GlobalScriptCompileBroadcaster,
                       public OverlayMessageBroadcaster,
                       public ThreadWithQuasiModalProgressWindow::Holder,
                       public juce::Timer
{
public:
    static constexpr int UndoManagerUnits = 30000;
    static constexpr int UndoManagerTransactions = 30;

    static constexpr int DefaultMaximumBlockSize = 512;
    static constexpr int MinimumMaximumBlockSize = 16;
    static constexpr int MaximumOversamplingFactor = 8;
    static constexpr double MaximumMinimumSampleRate = 384000.0;

    /** Buffers longer than this are copied for a preview only on the
        sample-loading thread. */
    static constexpr int MaxPreviewBufferSizeOffLoadingThread = 400000;

    /** Told when a preview buffer starts or stops playing. */
    class BufferPreviewListener
    {
    public:
        virtual ~BufferPreviewListener();

        virtual void previewStateChanged(bool isPlaying, const juce::AudioSampleBuffer& currentBuffer) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(BufferPreviewListener)
    };

    class KillStateHandler;
    class LockFreeDispatcher;
    class SampleManager;
    class ModuleChangeScheduler;
    class MacroSettings;
    class UserPresetHandler;
    class ProcessorChangeHandler;
    class PluginBypassHandler;
    class CodeHandler;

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

    /** The audio lock (numbered lock 4), held while the master chain renders.
        While the debug logger records, a lock held elsewhere is logged. */
    juce::CriticalSection& getLock() noexcept;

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

    /** Cleared while a value passes between the host and a scripted host
        parameter, so the echo does not go back to the host. */
    std::atomic<bool> allowHostUpdates{true};

    /** Set while a component's changed() runs: host notifications wait
        for the message thread. */
    std::atomic<bool> deferHostUpdates{false};

    /** The script thread, started with the controller; it owns lock 1. */
    JavascriptThreadPool& getJavascriptThreadPool() noexcept { return *javascriptThreadPool; }

    /** The neural networks that scripts and nodes share by id. */
    NeuralNetworkRegistry& getNeuralNetworks() noexcept { return *neuralNetworks; }

    /** Hands the target, with the flag, a connection of every global cable
        in list order, then of every neural network in the registry's order. */
    void connectToRuntimeTargets(const std::function<void(bool add, const runtime_target::connection&)>& target,
                                 bool add);

    using RuntimeTargetHost = std::function<void(bool add, const runtime_target::connection&)>;

    /** Registers a host (under its key, replacing an earlier one) that hears
        of every runtime source made after it connected. */
    void addRuntimeTargetHost(const void* key, RuntimeTargetHost host);

    /** Once this returns, the host is not called again. */
    void removeRuntimeTargetHost(const void* key);

    /** Hands a new (or vanishing) source to every registered host, in order
        of registration. */
    void sendRuntimeTargetChange(bool add, const runtime_target::connection& c);
    const KillStateHandler& getKillStateHandler() const noexcept { return *killStateHandler; }

    LockFreeDispatcher& getLockFreeDispatcher() noexcept { return *lockFreeDispatcher; }
    SampleManager& getSampleManager() noexcept { return *sampleManager; }
    ModuleChangeScheduler& getModuleChangeScheduler() noexcept { return *moduleChangeScheduler; }

    UserPresetHandler& getUserPresetHandler() noexcept { return *userPresetHandler; }
    const UserPresetHandler& getUserPresetHandler() const noexcept { return *userPresetHandler; }

    /** The state manager of the preset child "Modules"
        (resources/presets/ModuleStateManager.h). */
    ModuleStateManager& getModuleStateManager() noexcept { return *moduleStateManager; }

    MacroSettings& getMacroSettings() noexcept { return *macroSettings; }
    const MacroSettings& getMacroSettings() const noexcept { return *macroSettings; }

    /** The MIDI-learn handler; its MPE data is getMPEData() of it. */
    MidiControllerAutomationHandler* getMidiAutomationHandler() noexcept { return midiAutomationHandler.get(); }
    const MidiControllerAutomationHandler* getMidiAutomationHandler() const noexcept
    {
        return midiAutomationHandler.get();
    }

    /** Tells views that the module tree changed (frontend/ProcessorChangeHandler.h). */
    ProcessorChangeHandler& getProcessorChangeHandler() noexcept { return *processorChangeHandler; }

    /** Tells listeners when the host stops sending blocks
        (frontend/PluginBypassHandler.h). */
    PluginBypassHandler& getPluginBypassHandler() noexcept { return *pluginBypassHandler; }

    /** The console (frontend/CodeHandler.h). */
    CodeHandler& getConsoleHandler() noexcept { return *codeHandler; }

    /** The expansions (resources/expansions/ExpansionHandler.h). */
    ExpansionHandler& getExpansionHandler() noexcept { return *expansionHandler; }
    const ExpansionHandler& getExpansionHandler() const noexcept { return *expansionHandler; }

    /** Null while the controller's members are built and once they go, for
        objects that may be made or ended that early or late. */
    ExpansionHandler* getExpansionHandlerIfAlive() noexcept { return expansionHandler.get(); }

    /** The code editor that last had the keyboard focus, held weakly: null
        when there is none or it was deleted. Editors set it on focus. */
    juce::Component* getLastActiveEditor() const noexcept { return lastActiveEditor.getComponent(); }
    void setLastActiveEditor(juce::Component* editor) { lastActiveEditor = editor; }

    /** The vector-animation manager, made and initialised on the first call
        (any thread); a status text left after init is sent as an overlay
        error (CustomErrorMessage). */
    RLottieManager* getRLottieManager();

    /** The project's documentation holder, made on the first call (any
        thread); the second form also hands it the documentation address,
        which starts an update when the address is new. */
    ProjectDocDatabaseHolder* getProjectDocHolder();
    ProjectDocDatabaseHolder* getProjectDocHolder(const juce::URL& documentationUrl);

    /** The documentation view shown last (held weakly; null once it is gone).
        Message thread only. */
    void setCurrentMarkdownPreview(MarkdownContentProcessor* p);
    MarkdownContentProcessor* getCurrentMarkdownPreview() const;

    //==========================================================================
    // Custom fonts and embedded documentation (frontend/CustomFontRegistry.h).

    /** Loads the fonts of a "CustomFonts" tree in place of the ones loaded
        before; a font that cannot be loaded goes to the console. */
    void restoreCustomFontValueTree(const juce::ValueTree& customFonts);

    /** The same for the tree the source gives, loaded when a font is first
        asked for. */
    void restoreCustomFontsOnFirstUse(std::function<juce::ValueTree()> source);
    juce::ValueTree exportCustomFontsAsValueTree() const;

    /** Appends every custom font's name in load order. */
    void fillWithCustomFonts(juce::StringArray& names) const;

    /** The custom typeface of that name, or null. */
    juce::ReferenceCountedObjectPtr<juce::Typeface> getFont(const juce::String& name) const;
    juce::Font getFontFromString(const juce::String& name, float height) const;

    /** Empty: the default typeface at height 13; else the named font at 14. */
    void setGlobalFont(const juce::String& name);
    juce::Font getGlobalFont() const;

    /** The width of a text from the font's character advances. */
    float getStringWidth(const juce::String& text, const juce::String& fontName, float height,
                         float extraSpacing) const;

    CustomFontRegistry& getFontRegistry() noexcept { return *fontRegistry; }

    /** Keeps a valid tree of "MarkdownContent" children ("ID", "Content");
        an invalid one leaves the previous tree. */
    void setEmbeddedMarkdownDocs(const juce::ValueTree& docs);

    /** The "Content" of the document whose "ID" (backslashes read as
        slashes) is the URL; empty when there is none. */
    juce::String getEmbeddedMarkdownContent(const juce::String& url) const;

    //==========================================================================
    // Module-tree support.

    /** Whether master effects ramp their bypass changes; on at construction
        (switch it off for a scope with ScopedSoftBypassDisabler). */
    bool isSoftBypassEnabled() const noexcept { return softBypassEnabled.load(); }

    /** Set while the controller restores a module tree; the master chain then
        leaves the MIDI automation to the controller. */
    void setBuildingModules(bool isRebuilding) noexcept { rebuildingTree.store(isRebuilding); }
    bool isBuildingModules() const noexcept { return rebuildingTree.load(); }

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

    /** The script global variables. */
    juce::DynamicObject* getGlobalVariableObject() noexcept { return globalVariableObject.get(); }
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

    /** Back to Desktop. */
    static void resetDeviceType() noexcept;

    /** "Desktop", "iPad", "iPadAUv3", "iPhone" or "iPhoneAUv3"; -1 names the
        current type; empty for any other number. */
    static juce::String getDeviceTypeName(int deviceType);

    /** (0, 0, width, height) of the current type's screen; empty outside
        the five types. */
    static juce::Rectangle<int> getDefaultDeviceBounds();

    /** Whether the file's name without extension contains a type name
        (case-sensitive). */
    static bool fileNameHasDeviceType(const juce::File& f);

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

    /** Stores the host's sample rate and block size and derives the
        processing values from them (block size limited to the maximum block
        size, both times the oversampling factor); resizes the multichannel
        buffer to the master chain's source channels, sends the new values
        through the prepare broadcaster, prepares the master chain, marks it
        live and prepares the transport clock. A sample rate not above 0 or a
        block size below 1 is ignored. Every re-prepare passes the host values
        (getHostSampleRate(), getHostBlockSize()). */
    void prepareToPlay(double sampleRate, int samplesPerBlock);

    /** -1 before the first prepare. */
    double getProcessingSampleRate() const noexcept { return processingSampleRate.load(); }
    int getProcessingBufferSize() const noexcept { return processingBufferSize.load(); }

    /** 0 before the first prepare. */
    double getHostSampleRate() const noexcept { return hostSampleRate.load(); }
    int getHostBlockSize() const noexcept { return hostBlockSize.load(); }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize.load(); }

    /** Clamped to 16..512; a changed value re-prepares once the host has. */
    void setMaximumBlockSize(int newMaximumBlockSize);

    /** Clamps to 1..384000, stores it and schedules a new oversampler when
        the factor it gives changes; returns whether it scheduled one. */
    bool setMinimumSampleRate(double newMinimumSampleRate);
    double getMinimumSampleRate() const noexcept { return minimumSampleRate.load(); }

    /** 1, 2, 4 or 8. */
    int getOversamplingFactor() const noexcept { return oversamplingFactor.load(); }

    /** The smallest power of two (1..8) not below the integer ratio of the
        minimum and the host sample rate. */
    static int getOversamplingFactorFor(double minimumSampleRate, double hostSampleRate) noexcept;

    /** Resizes the multichannel render buffer to (numChannels, processing
        buffer size) under the audio lock, keeping its content; nothing
        before the first prepare. The master chain calls it when its number
        of source channels changes. */
    void updateMultiChannelBuffer(int numChannels);

    juce::AudioBuffer<float>& getMultiChannelBuffer() noexcept { return multiChannelBuffer; }

    //==========================================================================
    // Block processing (audio thread, or the offline render thread).

    /** The host's entry: cuts blocks larger than the prepared size into
        chunks and runs processBlockCommon() for each. */
    HostBlockRenderer& getHostBlockRenderer() noexcept { return hostBlockRenderer; }

    /** One block of at most the maximum block size: the kill-state step, a
        try of the audio lock (busy: silence), the transport, then the master
        chain renders the buffer with the cleared master event buffer. The
        host's MIDI is not passed on; the MIDI buffer receives the events
        queued with sendToMidiOut(). A block without samples (a host's
        parameter flush) renders nothing and spends no kill-state step; one
        larger than prepared is silent, and so is one during a host state
        restore. Never allocates; waits only offline (isNonRealtime(), not on
        the export thread): for a restore that keeps the engine silent and
        for a busy audio lock, each for at most 5 s, so that an offline render
        does not depend on how long other threads hold them. */
    void processBlockCommon(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);

    /** The sample count of the block being rendered. */
    int getBlockSize() const noexcept { return currentBlockSize.load(); }

    /** The position of the running chunk inside the host block; 0 outside
        chunking. */
    int getChunkOffset() const noexcept { return chunkOffset.load(); }

    /** Percent of the block's duration the last block took (peak, decaying). */
    float getCpuUsage() const noexcept { return cpuUsage.load(); }

    /** True on the thread that renders a block, while it renders. */
    bool isInsideAudioRendering() const noexcept;

    /** Queues an event for MIDI out, in timestamp order; dropped when 256
        are waiting. */
    void sendToMidiOut(const RunaEvent& e);

    MasterClock& getMasterClock() noexcept { return masterClock; }
    const MasterClock& getMasterClock() const noexcept { return masterClock; }

    /** The last block's position (written by the audio thread). */
    const juce::AudioPlayHead::CurrentPositionInfo& getLastPosition() const noexcept { return lastPosition; }

    /** The play head of the host's processor (remembered at prepare), or null. */
    virtual juce::AudioPlayHead* getHostPlayHead();

    /** Sends (processing sample rate, processing buffer size) after each prepare. */
    LambdaBroadcaster<double, int>& getSpecBroadcaster() noexcept { return specBroadcaster; }

    /** Sends the current block size when it changes (asynchronously). */
    LambdaBroadcaster<int>& getBlocksizeBroadcaster() noexcept { return blocksizeBroadcaster; }

    /** The non-realtime state last applied to the module tree. */
    LambdaBroadcaster<bool>& getNonRealtimeBroadcaster() noexcept { return nonRealtimeBroadcaster; }

    /** Beat and grid receivers; weak references, added under the audio lock. */
    void addMusicalUpdateListener(TempoListener* listener);
    void removeMusicalUpdateListener(TempoListener* listener);
    int getNumMusicalUpdateListeners() const noexcept { return musicalUpdateListeners.size(); }

    /** Tells every tempo listener of that transport state at position 0. */
    void sendTransportToListeners(bool isPlaying);

    /** Audio thread: advances the master clock by a block from the default
        position (120 bpm, 4/4, at 0) and tells the tempo listeners what its
        play head says, so a clock change made inside a block is heard at
        once. */
    void processInternalClockChange(int numSamples);

    //==========================================================================
    // Preset life cycle (through the kill-and-call step).

    /** A "Processor" tree of Type "SynthChain" or an "extended_snippet"
        container becomes the new module tree on the sample-loading thread;
        an invalid tree shows "No valid container", other trees are ignored. */
    void loadPresetFromValueTree(const juce::ValueTree& v);

    /** Announces the tree's replacement, tells the modules, then resets the
        controller (at once while being destroyed). */
    void clearPreset(int resetMode = 0);

    /** Back to an empty engine: MPE data, undo histories, transport clock,
        master chain, key colours and look-and-feel, then a re-prepare with
        the host values. */
    void resetController(int resetMode);

    /** Recompiles every script processor of the master chain. */
    void compileAllScripts();

    /** true: kills every sound generator's voices through the kill-and-call
        step. false: only records the request (read with
        checkAndResetAllNotesOffRequest()). */
    void allNotesOff(bool killNow = false);
    bool checkAndResetAllNotesOffRequest() noexcept { return allNotesOffRequested.exchange(false); }

    /** The master chain's active voices, 0 without one. */
    int getNumActiveVoices() const;

    /** Sets every sound generator's voice limit again from its attribute, so
        a changed voice-amount multiplier takes effect. */
    void rebuildVoiceLimits();

    /** Keys 0..126 take the colour, others are ignored; a change message is
        sent either way. */
    void setKeyboardColour(int keyNumber, juce::Colour colour);
    void setLowestKeyToDisplay(int keyNumber);

    /** Returns the MIDI input activity flag and clears it. */
    bool checkAndResetMidiInputFlag() noexcept { return midiInputFlag.exchange(false); }

    /** The factor every sound generator applies to its pitch. */
    double getGlobalPitchFactor() const noexcept { return globalPitchFactor.load(); }
    void setGlobalPitchFactor(double newFactor) noexcept { globalPitchFactor.store(newFactor); }

    /** The speed factor every MIDI player applies. */
    double getGlobalMidiPlaybackRatio() const noexcept { return midiPlaybackRatio.load(); }
    void setGlobalMidiPlaybackRatio(double newRatio) noexcept { midiPlaybackRatio.store(newRatio); }

    //==========================================================================
    // Settings the controller keeps a copy of.

    /** The code editors' font size: the "CodeFontSize" setting, at least 14. */
    float getCodeFontSize() const noexcept;

    /** Stores the size; when the broadcaster has listeners they are told. */
    void setCodeFontSize(float newSize);

    LambdaBroadcaster<float>& getFontSizeChangeBroadcaster() noexcept { return codeFontSizeBroadcaster; }

    /** The periodic saver (core/objects/AutoSaver.h). */
    AutoSaver& getAutoSaver() noexcept { return *autoSaver; }

    /** Copies "AudioThreadGuardEnabled" into the kill-state handler and takes
        "CodeFontSize" from the global settings; the settings manager calls it
        once its tree exists. */
    void readSettingsFromTree();

    /** The second undo manager (30000 units, 30 transactions). */
    juce::UndoManager* getSecondaryUndoManager() noexcept { return &secondaryUndoManager; }

    /** Made on first use, on the message thread: it registers with the
        desktop, which connects to the display, a cost a plug-in that is only
        scanned or run without its editor should not pay. */
    juce::ApplicationCommandManager& getCommandManager();

    /** Makes a controller's framework-wide look-and-feel. The look-and-feel
        layer installs it once at start-up (message thread); until it does,
        controllers make JUCE's own look. */
    using GlobalLookAndFeelFactory = std::function<std::unique_ptr<juce::LookAndFeel>(MainController&)>;

    /** An empty function restores JUCE's own look for controllers made later.
        Returns the factory installed before. */
    static GlobalLookAndFeelFactory setGlobalLookAndFeelFactory(GlobalLookAndFeelFactory f);

    /** Makes the framework-wide look that draws through the controller's
        current script look-and-feel; the script layer installs it once at
        start-up. Returns the factory installed before. */
    static GlobalLookAndFeelFactory setScriptLookAndFeelFactory(GlobalLookAndFeelFactory f);

    /** The framework-wide look-and-feel, made on first use; message thread only. */
    juce::LookAndFeel& getGlobalLookAndFeel();

    /** Whether the framework-wide look is the script look (made by the
        script factory). Message thread. */
    bool isGlobalLookAndFeelScripted() const noexcept { return globalLookIsScripted; }

    /** Gives the component the framework-wide look-and-feel; when a script
        look-and-feel replaces that look (or goes), the component takes the
        new one. Message thread. */
    void applyGlobalLookAndFeel(juce::Component& c);

    /** Stores the script look-and-feel (null forgets it) and replaces the
        framework-wide look: with an object by a new script look, with null,
        when the look is a script one, by a new framework look. The
        replacement runs on the message thread, posted there from others. */
    void setCurrentScriptLookAndFeel(juce::ReferenceCountedObject* newLookAndFeel) override;

    /** Gives the box the framework-wide look-and-feel and the framework's
        popup colours (the colour ids 0xff123532 to 0xff123536). */
    void styleComboBox(juce::ComboBox& box);

    /** Set by the owner's destructor; the preset life cycle then runs at once. */
    bool isBeingDestroyed() const noexcept { return beingDestroyed.load(); }

    /** Tells every registered object that the controller goes away and
        empties the list. */
    void notifyShutdownToRegisteredObjects();

    //==========================================================================
    // Buffer preview.

    /** Adds the listener once and tells it at once whether a buffer plays. */
    void addPreviewListener(BufferPreviewListener* l);
    void removePreviewListener(BufferPreviewListener* l);

    /** Copies the buffer (at most 400000 samples off the sample-loading
        thread; longer ones are installed by a kill-and-call job there) and
        starts it at position 0 with the speed of its sample rate to the
        host's. */
    void setBufferToPlay(const juce::AudioSampleBuffer& buffer, double previewSampleRate,
                         const std::function<void(int)>& endFunction = {});

    /** Starts the fade-out of a playing buffer; with none playing, tells the
        listeners that nothing plays. */
    void stopBufferToPlay();

    /** -1 while nothing plays. */
    int getPreviewBufferPosition() const noexcept { return static_cast<int>(previewBufferPosition.load()); }
    double getPreviewBufferSpeed() const noexcept { return previewBufferSpeed.load(); }
    bool isPreviewFading() const noexcept { return previewFading.load(); }
    const juce::AudioSampleBuffer& getPreviewBuffer() const noexcept { return previewBuffer; }

    /** Begins a new transaction of the control undo manager (every 500 ms). */
    void timerCallback() override;

    /** Suspends or resumes audio processing; the audio callback renders
        nothing while it is suspended. Returns once no block renders (it takes
        the audio lock for the change). The plug-in processor forwards it to
        its audio processor. */
    virtual void setAudioProcessingSuspended(bool shouldBeSuspended);
    bool isAudioProcessingSuspended() const noexcept { return audioProcessingSuspended.load(); }

    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

protected:
    /** The owner's destructor calls it first. */
    void setBeingDestroyed() noexcept { beingDestroyed.store(true); }

    /** The settings' tempo the tempo override points at after a prepare
        (-1 there means none); null keeps the override at -1. */
    virtual const std::atomic<double>* getGlobalTempoSetting() const { return nullptr; }

private:
    friend class ScopedSoftBypassDisabler;
    friend class HostBlockRenderer;

    std::atomic<bool> beingDestroyed{false};
    // first, so hosts that go with members below can still leave
    juce::CriticalSection runtimeHostLock;
    std::vector<std::pair<const void*, RuntimeTargetHost>> runtimeHosts;
    MasterClock masterClock;
    LambdaBroadcaster<double, int> specBroadcaster;
    LambdaBroadcaster<int> blocksizeBroadcaster;
    LambdaBroadcaster<bool> nonRealtimeBroadcaster;

    void refreshOversampling(int numChannels, bool resizeBuffer);
    void updatePosition(int numSamples, bool isExporting);
    void notifyPositionChange(const juce::AudioPlayHead::CurrentPositionInfo& pos, const MasterClock::GridInfo& grid);
    void writeMidiOutput(juce::MidiBuffer& midiMessages, int numSamples);
    void renderMasterChain(juce::AudioBuffer<float>& buffer, int numSamples);
    void setHostTransportSilently(bool isPlaying, double ppqPosition);
    void installPreviewBuffer(const juce::AudioSampleBuffer& buffer, double previewSampleRate,
                              const std::function<void(int)>& endFunction);

    template <typename Fn>
    void callMusicalUpdateListeners(Fn&& f);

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

    HostBlockRenderer hostBlockRenderer;

    std::atomic<double> uptime{0.0};
    std::atomic<bool> softBypassEnabled{true};

    juce::CriticalSection audioLock;    // numbered lock 4
    juce::CriticalSection iteratorLock; // numbered lock 3

    std::atomic<bool> rebuildingTree{false};
    std::atomic<bool> pendingChange{false};
    std::atomic<bool> audioProcessingSuspended{false};
    std::atomic<double> currentTempo{120.0};
    std::atomic<bool> nonRealtime{false};
    std::atomic<int> voiceAmountSetting{1};

    std::atomic<double> processingSampleRate{-1.0};
    std::atomic<int> processingBufferSize{-1};
    std::atomic<double> hostSampleRate{0.0};
    std::atomic<int> hostBlockSize{0};
    std::atomic<int> maximumBlockSize{DefaultMaximumBlockSize};
    std::atomic<double> minimumSampleRate{0.0};
    std::atomic<int> oversamplingFactor{1};

    juce::AudioBuffer<float> multiChannelBuffer;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler; // swapped under the audio lock
    std::atomic<int> oversamplerBlockSize{0};                    // what it was prepared for, 0: not yet
    std::atomic<int> oversamplerChannels{0};                     // its channel count, 0 without one
    juce::DynamicObject::Ptr hostInfo;
    juce::DynamicObject::Ptr globalVariableObject;

    // the block path
    std::atomic<int> currentBlockSize{0};
    int runningHostBlockSize = 0;
    std::atomic<int> chunkOffset{0};
    juce::AudioPlayHead::CurrentPositionInfo lastPosition;
    std::atomic<double> noTempoOverride{-1.0};
    std::atomic<const std::atomic<double>*> tempoOverride{&noTempoOverride};
    std::atomic<juce::AudioProcessor*> hostProcessor{nullptr};
    std::atomic<float> cpuUsage{0.0f};
    std::atomic<bool> audioThreadInside{false};
    std::atomic<juce::Thread::ThreadID> audioThreadId{nullptr};
    double blockStartTime = 0.0;

    ReadWriteSpinLock outputEventLock;

    std::atomic<double> globalPitchFactor{1.0};
    std::atomic<double> midiPlaybackRatio{1.0};
    std::atomic<bool> allNotesOffRequested{false};
    std::atomic<bool> midiInputFlag{false};

    // buffer preview, changed under the audio lock
    juce::AudioSampleBuffer previewBuffer;
    std::atomic<double> previewBufferPosition{-1.0};
    std::atomic<double> previewBufferSpeed{1.0};
    std::atomic<float> previewFadeGain{1.0f};
    std::atomic<bool> previewFading{false};
    std::function<void(int)> previewEndFunction;
    juce::Array<juce::WeakReference<BufferPreviewListener>> previewListeners;

    juce::UndoManager secondaryUndoManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<juce::LookAndFeel> globalLookAndFeel;
    bool globalLookIsScripted = false;
    juce::Array<juce::Component::SafePointer<juce::Component>> globalLookUsers;

    /** Replaces the framework-wide look (message thread); the components
        that took the old one take the new one before it goes. */
    void replaceGlobalLookAndFeel(bool scripted);

    /** Carries a replacement asked for on another thread to the message thread. */
    struct GlobalLookSwap : public juce::AsyncUpdater
    {
        explicit GlobalLookSwap(MainController& c) : mc(c) {}
        ~GlobalLookSwap() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { mc.replaceGlobalLookAndFeel(scripted.load()); }

        MainController& mc;
        std::atomic<bool> scripted{false};
    };

    std::unique_ptr<GlobalLookSwap> globalLookSwap;
    juce::Component::SafePointer<juce::Component> lastActiveEditor;
    LambdaBroadcaster<float> codeFontSizeBroadcaster;
    std::atomic<float> codeFontSize{17.0f};
    std::unique_ptr<AutoSaver> autoSaver;

    // changed only under the audio lock
    juce::Array<juce::WeakReference<TempoListener>> tempoListeners;
    juce::Array<juce::WeakReference<TempoListener>> musicalUpdateListeners;
    std::atomic<int> signatureNumerator{4};
    std::atomic<int> signatureDenominator{4};

    template <typename Fn>
    void callTempoListeners(Fn&& f);

    std::unique_ptr<ModuleStateManager> moduleStateManager;
    std::unique_ptr<UserPresetHandler> userPresetHandler;
    std::unique_ptr<MacroSettings> macroSettings;
    std::unique_ptr<MidiControllerAutomationHandler> midiAutomationHandler;

    std::unique_ptr<LockFreeDispatcher> lockFreeDispatcher;
    std::unique_ptr<ModuleChangeScheduler> moduleChangeScheduler;
    std::unique_ptr<SampleManager> sampleManager;
    std::unique_ptr<ExpansionHandler> expansionHandler;
    std::unique_ptr<KillStateHandler> killStateHandler;
    std::unique_ptr<JavascriptThreadPool> javascriptThreadPool; // owns lock 1
    std::unique_ptr<NeuralNetworkRegistry> neuralNetworks;
    std::unique_ptr<DebugLogger> debugLogger;

    std::unique_ptr<PluginBypassHandler> pluginBypassHandler;
    std::unique_ptr<CodeHandler> codeHandler;
    std::unique_ptr<ProcessorChangeHandler> processorChangeHandler;

    std::unique_ptr<CustomFontRegistry> fontRegistry;
    juce::ValueTree embeddedMarkdownDocs;

    std::once_flag rlottieManagerMade;
    std::unique_ptr<RLottieManager> rlottieManager;

    std::once_flag projectDocHolderMade;
    std::unique_ptr<ProjectDocDatabaseHolder> projectDocHolder;
    juce::WeakReference<MarkdownContentProcessor> currentMarkdownPreview;
};

} // namespace runa

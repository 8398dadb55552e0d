#pragma once

#include "frontend/MainController.h"
#include "modules/plugin/PluginParameterAudioProcessor.h"
#include "resources/settings/AudioProcessorDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class ModulatorSynthChain;

/** The object the host talks to: at once the audio processor with the host
    parameters, the device-settings driver with the global settings, and the
    main controller that owns the master chain.

    It is built once from the embedded resources (createFrontendProcessor()),
    restores the module tree from the embedded module tree and saves and
    restores the plug-in state as a "ControlData" value tree. While no editor
    is open, the interface timers are suspended 500 ms after the last editor
    closed (and 500 ms after construction).

    When the front interface describes its host parameters, the scripts
    compile at their first use instead of in the constructor: a host that
    only reads the parameter list (a scan) or the state compiles nothing.
    prepareToPlay(), createEditor(), a state restore and preset loads
    compile first; the host parameters are bound to their components then.
*/
class FrontendProcessor : public PluginParameterAudioProcessor, public AudioProcessorDriver, public MainController
{
public:
    /** Applies the suspend mark of the interface timers when it fires. */
    class SuspendUpdater : public juce::Timer
    {
    public:
        explicit SuspendUpdater(FrontendProcessor& parent);
        ~SuspendUpdater() override;

        void timerCallback() override;

        /** Whether the interface timers should be suspended. */
        bool shouldSuspend() const noexcept { return suspended.load(); }
        void setShouldSuspend(bool shouldBeSuspended) noexcept { suspended.store(shouldBeSuspended); }

    private:
        FrontendProcessor& parent;
        std::atomic<bool> suspended{false};

        JUCE_DECLARE_NON_COPYABLE(SuspendUpdater)
    };

    /** The pool streams in the order images, audio files, sample maps, MIDI
        files; each may be null. */
    using PoolStreams = std::array<std::unique_ptr<juce::InputStream>, 4>;

    /** The pool file names, in the order of PoolStreams. */
    static const std::array<const char*, 4>& getPoolFileNames();

    /** Builds the controller and the master chain and restores the module
        tree. The device manager and callback are null in the plug-in; the
        external-files tree may be null. When its "CustomFonts" child is
        empty, the fonts come from the font source, when one is given, at
        the first use of a font. */
    using FontSource = juce::ValueTree (*)();
    FrontendProcessor(const juce::ValueTree& moduleTree, juce::AudioDeviceManager* deviceManager,
                      juce::AudioProcessorPlayer* callback, PoolStreams poolStreams,
                      const juce::ValueTree* externalFiles, FontSource fontSource = nullptr);

    ~FrontendProcessor() override;

    using PluginParameterAudioProcessor::isNonRealtime;
    using PluginParameterAudioProcessor::setNonRealtime;

    //==========================================================================
    // MainController

    ModulatorSynthChain* getMainSynthChain() override { return synthChain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return synthChain.get(); }

    //==========================================================================
    // juce::AudioProcessor

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    /** Writes the "ControlData" tree into the block, replacing its content. */
    void getStateInformation(juce::MemoryBlock& destData) override;

    /** Restores a "ControlData" tree. Bytes that do not hold exactly one
        such tree (empty, truncated, corrupt, another tree type) restore
        nothing. While blocks play, the engine fades out first, is silent
        during the restore and fades back in with its voices started afresh
        (KillStateHandler::ScopedRestore). */
    void setStateInformation(const void* data, int sizeInBytes) override;

    //==========================================================================
    /** Compiles the scripts the constructor left for their first use,
        sets the interface's controls to the default preset and binds the
        host parameters, which apply what the host set meanwhile. Returns at once
        when no compile waits; a second caller waits for the first's compile.
        Never called on the audio thread. */
    void compileDeferredScripts();

    /** Whether the scripts still wait for their first use. */
    bool areScriptsDeferred() const noexcept { return scriptsDeferred.load(); }

    /** The "ControlData" tree getStateInformation() writes. */
    juce::ValueTree createControlData();

    /** Rebuilds the module tree from a "Processor" tree. */
    void createPreset(const juce::ValueTree& moduleTree);

    /** Sets the controller's expansion handler up for an expansion type
        (compared exactly): "FilesOnly" enables expansions and makes a plain
        expansion for each folder; "Encrypted" enables them and passes the
        expansion key on (re-initialising); "Disabled" switches them off with
        a creation function that makes none. Any other text leaves the
        handler as it is. Nothing is scanned here. */
    static void setupExpansionHandler(MainController& mc, const juce::String& expansionType);

    /** Called by the editor when it opens and when it closes. */
    void incActiveEditors();
    void decActiveEditors();

    int getNumActiveEditors() const noexcept { return numActiveEditors; }

    /** Whether the interface timers are suspended now. */
    bool areInterfaceTimersSuspended() const noexcept;

    /** The program index of the last restored state. */
    int getCurrentProgramIndex() const noexcept { return currentProgramIndex; }

protected:
    /** The restored "HostTempo"; -1 follows the host or the internal clock. */
    const std::atomic<double>* getGlobalTempoSetting() const override { return &globalBPM; }

private:
    /** In an offline render, the host's changes that wait for the message
        thread reach the interface, and through its callbacks the engine,
        before the block, on the audio thread. */
    void applyHostChangesBeforeOfflineBlock();

    /** Suspends or resumes the interface timers as the suspend mark says;
        nothing when they already are in that state. */
    void updateSuspendState();

    /** Hands every pool its stream, or the pool file in the app-data folder
        when no stream was given; a missing file is an overlay message. */
    void restorePools(PoolStreams streams);

    /** Gives every embedded file group to its owner. */
    void routeExternalFiles(const juce::ValueTree& externalFiles, FontSource fontSource);

    /** The "ControlData" of an instance whose interface has not compiled:
        the interface's controls are those of the host parameters. */
    juce::ValueTree createUncompiledControlData();

    /** The deferred compile's start of the interface: the default preset
        manager learns the interface, whose controls take the default
        preset's values. */
    void startInterfaceAtDefaultPreset();

    /** Runs restore steps under the iterator and audio locks. */
    void runUnderRestoreLocks(const std::function<void()>& steps);

    /** The steps of setStateInformation() that change the module tree and
        its services, up to the interface; the caller holds the audio lock. */
    void restoreControlData(const juce::ValueTree& v);

    /** The interface values (or the custom data model), restored with no
        lock held: their control callbacks run script code. */
    void restoreInterfaceData(const juce::ValueTree& v);

    /** Compiles the deferred scripts before a preset load. */
    class CompileBeforePresetLoad;

    std::atomic<bool> scriptsDeferred{false};
    juce::CriticalSection deferredCompileLock;
    bool compilingDeferredScripts = false;
    std::unique_ptr<CompileBeforePresetLoad> compileBeforePresetLoad;

    std::unique_ptr<SuspendUpdater> suspendUpdater;
    std::unique_ptr<ModulatorSynthChain> synthChain;
    int currentProgramIndex = 0;
    int numActiveEditors = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FrontendProcessor)
};

} // namespace runa

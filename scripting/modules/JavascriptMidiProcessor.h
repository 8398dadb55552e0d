#pragma once

#include "core/threads/LockfreeAsyncUpdater.h"
#include "core/threads/LockfreeQueue.h"
#include "frontend/UserPresetHandler.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <vector>

namespace runa
{

class ModulatorSynthChain;

/** The module type "ScriptProcessor": a MIDI processor whose behaviour is a
    script with six callbacks (onInit, onNoteOn, onNoteOff, onController,
    onTimer, onControl). Its content may be the plug-in's front interface.

    Immediate mode runs the MIDI callbacks on the audio thread on the live
    event; deferred mode (Synth.deferCallbacks(true)) copies each event into
    a preallocated ring and runs the callbacks later as high-priority jobs
    of the script thread on a read-only copy.
*/
class JavascriptMidiProcessor : public ScriptBaseMidiProcessor,
                                public JavascriptProcessor,
                                public MainController::UserPresetHandler::FrontInterfaceContent,
                                public juce::Timer
{
public:
    enum Callback
    {
        onInit = 0,
        onNoteOn,
        onNoteOff,
        onController,
        onTimer,
        onControl,
        numCallbacks
    };

    /** The queue of deferred events; the message thread drains it. */
    class DeferredExecutioner : public LockfreeAsyncUpdater
    {
    public:
        /** One block of 1,024 cells, 1,023 usable. */
        static constexpr int QueueSize = 1023;

        explicit DeferredExecutioner(JavascriptMidiProcessor& p) : parent(p) {}

        /** Audio thread: one ring copy and one atomic store; a full ring
            drops the event. */
        void addPendingEvent(const RunaEvent& e) noexcept;

        void handleAsyncUpdate() override;

    private:
        JavascriptMidiProcessor& parent;
        LockfreeQueue<RunaEvent> pendingEvents{QueueSize};
    };

    JavascriptMidiProcessor(MainController* mc, const juce::String& id);
    ~JavascriptMidiProcessor() override;

    static juce::Identifier getClassType() { return "ScriptProcessor"; }

    //==========================================================================
    // Processor
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getDescription() const override { return "MIDI Processor that allows scripting."; }
    juce::String getName() const override { return "Script Processor"; }
    int getParameterIndex(const juce::Identifier& id) const override { return getComponentIndex(id); }
    int getNumParameters() const override;
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void processEvent(RunaEvent& e) override;

    //==========================================================================
    // ProcessorWithScriptingContent
    void suspendStateChanged(bool shouldBeSuspended) override;

    //==========================================================================
    // JavascriptProcessor
    void registerApiClasses() override;
    SnippetDocument* getSnippet(int index) override;
    const SnippetDocument* getSnippet(int index) const override;
    int getNumSnippets() const override { return numCallbacks; }

    //==========================================================================
    // Front interface
    bool isFrontInterface() const override { return front; }
    void addToFront(bool shouldBeFront);
    void restoreAllControlsFromPreset(const juce::ValueTree& presetChild) override;
    juce::String getComponentId(int index) const override;
    juce::String getPluginParameterName(int index) const override;
    juce::ValueTree exportContentAsValueTree() const override;
    void compileForModuleTree() override;
    LambdaBroadcaster<int, int>* getInterfaceSizeBroadcaster() override;

    /** Adds the host parameters: from the module tree's "PluginParameters"
        when it has them (bound at once when compiled), else one per
        plug-in parameter component. */
    void createPluginParameters(PluginParameterAudioProcessor& owner) override;

    bool describesPluginParameters() const override { return !parameterDescriptions.empty(); }

    /** Binds the owner's host parameters made from the description to the
        components of their ids. */
    void bindPluginParameters(PluginParameterAudioProcessor& owner) override;

    /** The host parameters the module tree describes; empty when it
        describes none or a description is broken. */
    const std::vector<ScriptedControlAudioParameter::Description>& getPluginParameterDescriptions() const noexcept
    {
        return parameterDescriptions;
    }

    /** Takes the descriptions of a "PluginParameters" tree: all of them, or
        none when one is broken or the tree has none. */
    void setPluginParameterDescriptions(const juce::ValueTree& parameters);

    /** The first script MIDI processor of the tree, depth first, that is the
        front interface; null when there is none. */
    static JavascriptMidiProcessor* findFrontInterfaceProcessor(MainController* mc);

    //==========================================================================
    void runScriptCallbacks();
    void runTimerCallback(int offset = -1);

    void deferCallbacks(bool shouldDefer);
    bool isDeferred() const noexcept { return deferred; }

    ScriptingApi::Synth* getSynthObject() noexcept { return synthObject.get(); }

    void timerCallback() override { runTimerCallback(-1); }

private:
    void runCallback(int index);

    DeferredExecutioner deferredExecutioner{*this};
    std::array<std::unique_ptr<SnippetDocument>, numCallbacks> snippets;

    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;

    bool front = false;
    std::atomic<bool> deferred{false};
    std::vector<ScriptedControlAudioParameter::Description> parameterDescriptions;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptMidiProcessor)
    JUCE_DECLARE_NON_COPYABLE(JavascriptMidiProcessor)
};

/** Registers "ScriptProcessor" and the hardcoded script processors with the
    module creators; called once by the plug-in's start-up and by the tests. */
void registerScriptModuleTypes();

} // namespace runa

#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"

#include <initializer_list>
#include <utility>

namespace runa
{

/** A MIDI processor built on the script API objects and interface components
    without a script: its callbacks are virtual functions and its controls are
    components it adds to its own content. It is saved and automated like a
    script processor; a state restore reruns onInit() and replays every
    control value through onControl().

    All event callbacks run on the audio thread from processEvent(); an error
    text thrown from a callback is dropped and the event goes on. */
class HardcodedScriptProcessor : public ScriptBaseMidiProcessor, public ProcessorWithDynamicExternalData
{
public:
    HardcodedScriptProcessor(MainController* mc, const juce::String& id);
    ~HardcodedScriptProcessor() override;

    virtual void onInit() {}
    virtual void onNoteOn() {}
    virtual void onNoteOff() {}
    virtual void onController() {}
    virtual void onTimer(int /*offset*/) {}
    virtual void onControl(ScriptComponent* /*component*/, const juce::var& /*value*/) {}
    virtual void onAllNotesOff() {}

    void processEvent(RunaEvent& e) override;
    void controlCallback(ScriptComponent* component, const juce::var& controllerValue) override;
    void loadFromValueTree(const juce::ValueTree& v) override;
    void setOwnerSynth(ModulatorSynth* newOwner) override;

    int getNumParameters() const override;

    /** Runs onInit() with component creation allowed. */
    void runOnInit();

    /** Makes component i attribute i, named after the component. */
    void finishConstruction();

protected:
    /** The component of the name, added to the content as the type at x, y
        (or found again when it exists). */
    ScriptComponent* addComponent(const juce::Identifier& type, const juce::Identifier& name, int x, int y);
    ScriptComponent* addKnob(const juce::Identifier& name, int x, int y);
    ScriptComponent* addButton(const juce::Identifier& name, int x, int y);

    /** Sets the properties in order; nothing for a null component. */
    static void setProperties(ScriptComponent* c, std::initializer_list<std::pair<const char*, juce::var>> properties);

    /** The value of the named component; undefined when there is none. */
    juce::var getControlValue(const juce::Identifier& name) const;

    /** The controller's MPE data, or null without a controller. */
    MidiControllerAutomationHandler::MPEData* getMpeData();

    /** Marks the current event ignored (or not). */
    void ignoreEvent(bool shouldBeIgnored);

    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Console> consoleObject;

    JUCE_DECLARE_NON_COPYABLE(HardcodedScriptProcessor)
};

/** Registers the creators of the hardcoded script processor types with the
    module-creator registry. */
void registerHardcodedScriptProcessorTypes();

} // namespace runa

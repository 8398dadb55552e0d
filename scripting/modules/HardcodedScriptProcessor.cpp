/*
 * Runs C++ event handlers on the objects a script would use, and registers the concrete processor
 * types. An event enters at processEvent(), which hands it to the message object before the
 * virtual callback for its type runs; a control change enters at controlCallback() and ends in
 * onControl(). The components come from onInit(), which runs through runOnInit() in a subclass
 * constructor and again in loadFromValueTree(). finishConstruction() belongs after the first run,
 * since it copies the names of the components found by then.
 */
#include "scripting/modules/HardcodedScriptProcessor.h"

#include "frontend/MainController.h"
#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Console.h"
#include "scripting/api/Content.h"
#include "scripting/api/Engine.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/Arpeggiator.h"
#include "scripting/modules/CCSwapper.h"
#include "scripting/modules/CCToNoteProcessor.h"
#include "scripting/modules/ChannelFilterScriptProcessor.h"
#include "scripting/modules/ChannelSetterScriptProcessor.h"
#include "scripting/modules/LegatoProcessor.h"
#include "scripting/modules/MuteAllScriptProcessor.h"
#include "scripting/modules/ReleaseTriggerScriptProcessor.h"

namespace runa
{

namespace hsp_cpp
{

// The unnamed int is there for the signature the registry expects and is not passed on. The new
// object is returned as a raw pointer that nothing here keeps.
template <class T>
Processor* create(MainController* mc, const juce::String& id, int)
{
    return new T(mc, id);
}

} // namespace hsp_cpp

// The key is the static getClassType(), which can be read without making an instance.
void registerHardcodedScriptProcessorTypes()
{
    using namespace hsp_cpp;
    ModuleCreatorRegistry::registerCreator(CCSwapper::getClassType(), create<CCSwapper>);
    ModuleCreatorRegistry::registerCreator(CCToNoteProcessor::getClassType(), create<CCToNoteProcessor>);
    ModuleCreatorRegistry::registerCreator(ChannelFilterScriptProcessor::getClassType(),
                                           create<ChannelFilterScriptProcessor>);
    ModuleCreatorRegistry::registerCreator(ChannelSetterScriptProcessor::getClassType(),
                                           create<ChannelSetterScriptProcessor>);
    ModuleCreatorRegistry::registerCreator(LegatoProcessor::getClassType(), create<LegatoProcessor>);
    ModuleCreatorRegistry::registerCreator(MuteAllScriptProcessor::getClassType(), create<MuteAllScriptProcessor>);
    ModuleCreatorRegistry::registerCreator(ReleaseTriggerScriptProcessor::getClassType(),
                                           create<ReleaseTriggerScriptProcessor>);
    ModuleCreatorRegistry::registerCreator(Arpeggiator::getClassType(), create<Arpeggiator>);
}

//==============================================================================
HardcodedScriptProcessor::HardcodedScriptProcessor(MainController* mc, const juce::String& id)
    : ScriptBaseMidiProcessor(mc, id), ProcessorWithDynamicExternalData(mc)
{
    createContent();
    messageObject = new ScriptingApi::Message(this);
    // No owner synth is known yet; setOwnerSynth() replaces this object when one is set.
    synthObject = new ScriptingApi::Synth(this, nullptr);
    engineObject = new ScriptingApi::Engine(this);
    consoleObject = new ScriptingApi::Console(this);
}

HardcodedScriptProcessor::~HardcodedScriptProcessor()
{
    // The objects are reference counted: clearing a pointer gives up this processor's share, and
    // an object still held elsewhere lives on.
    messageObject = nullptr;
    synthObject = nullptr;
    engineObject = nullptr;
    consoleObject = nullptr;
}

// Replaces synthObject, so a pointer to it saved before this call still leads to the object of the
// previous owner.
void HardcodedScriptProcessor::setOwnerSynth(ModulatorSynth* newOwner)
{
    ScriptBaseMidiProcessor::setOwnerSynth(newOwner);

    // the Synth object is bound to its owner when it is made
    synthObject = new ScriptingApi::Synth(this, newOwner);
}

// Counts the components themselves and not parameterNames, so the two agree only if
// finishConstruction() ran after the last component was added.
int HardcodedScriptProcessor::getNumParameters() const
{
    auto* c = getScriptingContent();
    return c != nullptr ? c->getNumComponents() : 0;
}

//==============================================================================
void HardcodedScriptProcessor::processEvent(RunaEvent& e)
{
    // The event is stored for getCurrentEvent() and in the message object, so a callback reaches
    // the same event by either way.
    setCurrentEvent(&e);
    messageObject->setMessage(&e, &e);
    // An event starts out as not ignored, and a callback that wants it dropped has to say so.
    // setMessage() comes first so that this applies to the new event.
    messageObject->ignoreEvent(false);
    // Done ahead of the callback, which therefore finds the note counter already updated for this
    // event.
    synthObject->handleNoteCounter(e);

    try
    {
        switch (e.getType())
        {
        case RunaEvent::Type::NoteOn:
            onNoteOn();
            break;
        case RunaEvent::Type::NoteOff:
            onNoteOff();
            break;
        case RunaEvent::Type::Controller:
        case RunaEvent::Type::PitchBend:
        case RunaEvent::Type::Aftertouch:
            onController();
            break;
        case RunaEvent::Type::AllNotesOff:
            onAllNotesOff();
            break;
        case RunaEvent::Type::TimerEvent:
            // A timer event carries its timer index in the channel field. With timer index 2, an
            // event on channel 2 runs onTimer() and is then consumed, while one on channel 3
            // passes on for another processor. If onTimer() throws, the event is not marked
            // ignored.
            if (e.getChannel() == getTimerIndex())
            {
                onTimer(e.getTimeStamp());
                e.ignoreEvent(true);
            }
            break;
        default:
            break;
        }
    }
    catch (const juce::String&)
    {
        // a failed callback leaves the event as it is
    }
}

void HardcodedScriptProcessor::controlCallback(ScriptComponent* component, const juce::var& controllerValue)
{
    if (component == nullptr)
        return;

    // Only a juce::String is caught; an exception of another type reaches the caller.
    try
    {
        onControl(component, controllerValue);
    }
    catch (const juce::String&)
    {
    }
}

MidiControllerAutomationHandler::MPEData* HardcodedScriptProcessor::getMpeData()
{
    // The result points into the automation handler and is not owned here. Callers have to expect
    // null, as the channel filter does before it adds or removes itself as a listener.
    auto* mc = MidiProcessor::getMainController();

    if (mc == nullptr || mc->getMidiAutomationHandler() == nullptr)
        return nullptr;

    return &mc->getMidiAutomationHandler()->getMPEData();
}

void HardcodedScriptProcessor::ignoreEvent(bool shouldBeIgnored)
{
    messageObject->ignoreEvent(shouldBeIgnored);
}

//==============================================================================
void HardcodedScriptProcessor::runOnInit()
{
    // Without content onInit() is skipped, and members it would set keep their initial values.
    auto* c = getScriptingContent();

    if (c == nullptr)
        return;

    c->beginInitialization();
    onInit();
    c->endInitialization();
}

void HardcodedScriptProcessor::finishConstruction()
{
    // Cleared first so that a second call rebuilds the list instead of appending to it; entry i
    // has to stay the name of component i.
    parameterNames.clearQuick();

    if (auto* c = getScriptingContent())
        for (int i = 0; i < c->getNumComponents(); ++i)
            parameterNames.add(c->getComponent(i)->getName());
}

void HardcodedScriptProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    // The order matters: onInit() puts the controls back to their start values, so the saved
    // values have to be restored after it. For a channel knob saved at 5, onInit() sets 1, the
    // restore sets 5, and the loop below passes 5 to onControl(), which updates the cached
    // channel.
    MidiProcessor::loadFromValueTree(v);
    runOnInit();
    restoreComponentValues(v);

    if (auto* c = getScriptingContent())
        for (int i = 0; i < c->getNumComponents(); ++i)
        {
            // The counted pointer keeps the component alive for the length of the callback.
            ScriptComponent::Ptr component = c->getComponent(i);
            controlCallback(component.get(), component->getValue());
        }
}

//==============================================================================
HardcodedScriptProcessor::ScriptComponent*
HardcodedScriptProcessor::addComponent(const juce::Identifier& type, const juce::Identifier& name, int x, int y)
{
    // A null result can go straight into setProperties(), but a caller that uses the component
    // directly, for instance to set its value, has to check it.
    auto* c = getScriptingContent();
    return c != nullptr ? c->addComponent(type, name, x, y) : nullptr;
}

HardcodedScriptProcessor::ScriptComponent* HardcodedScriptProcessor::addKnob(const juce::Identifier& name, int x, int y)
{
    return addComponent("ScriptSlider", name, x, y);
}

HardcodedScriptProcessor::ScriptComponent* HardcodedScriptProcessor::addButton(const juce::Identifier& name, int x,
                                                                               int y)
{
    return addComponent("ScriptButton", name, x, y);
}

void HardcodedScriptProcessor::setProperties(ScriptComponent* c,
                                             std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    if (c == nullptr)
        return;

    for (const auto& [id, value] : properties)
        c->setPropertyChecked(juce::Identifier(id), value, false);
}

juce::var HardcodedScriptProcessor::getControlValue(const juce::Identifier& name) const
{
    if (auto* c = getScriptingContent())
        if (auto* component = c->getComponentWithName(name))
            return component->getValue();

    return {};
}

} // namespace runa

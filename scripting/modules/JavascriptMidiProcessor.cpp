/*
 * Runs a script's MIDI and timer callbacks and registers the creators of the script module types.
 * An event enters at processEvent, which runs the callbacks at once or, in deferred mode, queues
 * the event; handleAsyncUpdate later turns queued events into jobs for the script thread pool.
 * Both routes set the current event and the message object, then meet in runScriptCallbacks, which
 * picks the snippet by event type. registerApiClasses must have run first, as it creates the
 * message and synth objects they check for. The remaining code restores state and ties script
 * components to host parameters.
 */
#include "scripting/modules/JavascriptMidiProcessor.h"

#include "core/logging/DebugLogger.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/Colours.h"
#include "scripting/api/Console.h"
#include "scripting/api/Date.h"
#include "scripting/api/Engine.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/Message.h"
#include "scripting/api/ModuleIds.h"
#include "scripting/api/Sampler.h"
#include "scripting/api/Server.h"
#include "scripting/api/Settings.h"
#include "scripting/api/Synth.h"
#include "scripting/api/Threads.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/HardcodedScriptProcessor.h"
#include "scripting/modules/JavascriptEnvelopeModulator.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "scripting/modules/JavascriptPolyphonicEffect.h"
#include "scripting/modules/JavascriptSynthesiser.h"
#include "scripting/modules/JavascriptTimeVariantModulator.h"
#include "scripting/modules/JavascriptVoiceStartModulator.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "scripting/modules/WeavenetVoiceKiller.h"
#include "scripting/objects/JavascriptThreadPool.h"

namespace runa
{

namespace jmp_cpp
{

// The integer argument goes unnamed because this type has neither voices nor a mode; the signature
// is the one the registry's creators share.
Processor* create(MainController* mc, const juce::String& id, int)
{
    return new JavascriptMidiProcessor(mc, id);
}

/** Saves and restores the current event around a callback run. */
struct CurrentEventScope
{
    // The previous event is read in the initialiser list, before the body replaces it, so nested
    // scopes unwind to the right event.
    CurrentEventScope(MidiProcessor& p, RunaEvent* e) : processor(p), previous(p.getCurrentEvent())
    {
        processor.setCurrentEvent(e);
    }
    ~CurrentEventScope() { processor.setCurrentEvent(previous); }

    MidiProcessor& processor;
    RunaEvent* previous;
};

/** A polyphonic modulator type of the registry: voice count and mode come
    packed. */
template <class EnvelopeType>
Processor* createPolyModulator(MainController* mc, const juce::String& id, int packed)
{
    // Both values travel in the registry's single integer, so they have to be unpacked here before
    // the constructor can take them separately.
    return new EnvelopeType(mc, id, ModuleCreatorRegistry::unpackVoices(packed),
                            ModuleCreatorRegistry::unpackMode(packed));
}

} // namespace jmp_cpp

// The integer that a creator receives means something different for each type: it is ignored by
// the MIDI processor and the master effect, a voice count for the polyphonic effect and the
// synthesiser, a mode for the time variant modulator, and a packed pair for the types made by
// createPolyModulator. A new type must read it the way its callers write it.
void registerScriptModuleTypes()
{
    ModuleCreatorRegistry::registerCreator(JavascriptMidiProcessor::getClassType(), jmp_cpp::create);
    ModuleCreatorRegistry::registerCreator(JavascriptMasterEffect::getClassType(),
                                           [](MainController* mc, const juce::String& id, int) -> Processor*
                                           { return new JavascriptMasterEffect(mc, id); });
    ModuleCreatorRegistry::registerCreator(JavascriptPolyphonicEffect::getClassType(),
                                           [](MainController* mc, const juce::String& id, int numVoices) -> Processor*
                                           { return new JavascriptPolyphonicEffect(mc, id, numVoices); });
    ModuleCreatorRegistry::registerCreator(JavascriptSynthesiser::getClassType(),
                                           [](MainController* mc, const juce::String& id, int numVoices) -> Processor*
                                           { return new JavascriptSynthesiser(mc, id, numVoices); });
    ModuleCreatorRegistry::registerCreator(JavascriptEnvelopeModulator::getClassType(),
                                           jmp_cpp::createPolyModulator<JavascriptEnvelopeModulator>);
    ModuleCreatorRegistry::registerCreator(JavascriptTimeVariantModulator::getClassType(),
                                           [](MainController* mc, const juce::String& id, int mode) -> Processor*
                                           { return new JavascriptTimeVariantModulator(mc, id, mode); });
    ModuleCreatorRegistry::registerCreator(JavascriptVoiceStartModulator::getClassType(),
                                           jmp_cpp::createPolyModulator<JavascriptVoiceStartModulator>);
    ModuleCreatorRegistry::registerCreator(WeavenetVoiceKiller::getClassType(),
                                           jmp_cpp::createPolyModulator<WeavenetVoiceKiller>);
    registerHardcodedScriptProcessorTypes();
}

//==============================================================================
void JavascriptMidiProcessor::DeferredExecutioner::addPendingEvent(const RunaEvent& e) noexcept
{
    // The message thread is woken only for an event that was stored. With 1,023 events waiting,
    // the next push fails and returns without a trigger; the events already in the ring had
    // theirs.
    if (pendingEvents.push(e))
        triggerAsyncUpdate();
}

// Empties the whole ring in one call, so several pushes may share a single wake-up. Jobs are added
// in the order the events were popped.
void JavascriptMidiProcessor::DeferredExecutioner::handleAsyncUpdate()
{
    auto* mc = parent.ProcessorWithScriptingContent::getMainController();
    RunaEvent e;

    while (pendingEvents.pop(e))
    {
        // Events already marked ignored and artificial ones never become jobs, so the script does
        // not see them in deferred mode.
        if (e.isIgnored() || e.isArtificial())
            continue;

        // The event is captured by value because the local one is overwritten by the next pop
        // while the job may still be waiting. The lambda is mutable since the scope and the
        // message object take a non-const pointer to that copy.
        mc->getJavascriptThreadPool().addJob(JavascriptThreadPool::Type::HighPriorityCallback, &parent,
                                             [e](JavascriptProcessor* jp) mutable
                                             {
                                                 auto& p = *dynamic_cast<JavascriptMidiProcessor*>(jp);

                                                 // Without a message object, registerApiClasses has
                                                 // not run yet; the job then reports the last result
                                                 // unchanged.
                                                 if (p.messageObject == nullptr)
                                                     return p.getLastResult();

                                                 const jmp_cpp::CurrentEventScope scope(p, &e);
                                                 // The first pointer, the one for changes, stays
                                                 // null: the live event has long passed, so the
                                                 // script can only read the copy.
                                                 p.messageObject->setMessage(nullptr, &e);
                                                 p.runScriptCallbacks();
                                                 // Both pointers are cleared before the job ends,
                                                 // because the copy dies with the lambda and the
                                                 // message object would otherwise keep a dangling
                                                 // pointer.
                                                 p.messageObject->setMessage(nullptr, nullptr);
                                                 return p.getLastResult();
                                             });
    }
}

//==============================================================================
JavascriptMidiProcessor::JavascriptMidiProcessor(MainController* mc, const juce::String& id)
    : ScriptBaseMidiProcessor(mc, id), JavascriptProcessor(mc)
{
    createContent();

    // Each snippet sits at the index of its Callback value, and runScriptCallbacks reads the slots
    // without a null check, so every enum entry needs its document here.
    snippets[onInit] = std::make_unique<SnippetDocument>("onInit");
    snippets[onNoteOn] = std::make_unique<SnippetDocument>("onNoteOn");
    snippets[onNoteOff] = std::make_unique<SnippetDocument>("onNoteOff");
    snippets[onController] = std::make_unique<SnippetDocument>("onController");
    snippets[onTimer] = std::make_unique<SnippetDocument>("onTimer");
    // This is the one callback with parameters, the component and its new value; the others take
    // none.
    snippets[onControl] = std::make_unique<SnippetDocument>("onControl", "number value");

    if (mc != nullptr)
        setCallStackEnabled(mc->isCallstackEnabled());
}

JavascriptMidiProcessor::~JavascriptMidiProcessor()
{
    // The timer has to stop first: its callback goes through runTimerCallback, which dereferences
    // the onTimer snippet that is released below.
    stopTimer();
    scriptEngine.reset();

    for (auto& s : snippets)
        s.reset();

    // From here on, weak references to this processor read as null, so their holders can no longer
    // reach the half-destroyed object.
    masterReference.clear();
    messageObject = nullptr;
    engineObject = nullptr;
    synthObject = nullptr;
}

// The parameters are the script's components, matching getParameterIndex, which looks up a
// component index. Without content there are none.
int JavascriptMidiProcessor::getNumParameters() const
{
    auto* c = getScriptingContent();
    return c != nullptr ? c->getNumComponents() : 0;
}

// Indices 0 to 5 give a document; -1 or 6 gives null instead of reading outside the array.
JavascriptProcessor::SnippetDocument* JavascriptMidiProcessor::getSnippet(int index)
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numCallbacks)) ? snippets[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

const JavascriptProcessor::SnippetDocument* JavascriptMidiProcessor::getSnippet(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numCallbacks)) ? snippets[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

//==============================================================================
juce::ValueTree JavascriptMidiProcessor::saveToValueTree() const
{
    auto v = ScriptBaseMidiProcessor::saveToValueTree();
    saveScript(v);
    return v;
}

void JavascriptMidiProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    // The descriptions come before the script because they can set the front flag. If the tree has
    // no such child, an invalid tree is passed, which has no children and so empties the
    // descriptions.
    setPluginParameterDescriptions(v.getChildWithName("PluginParameters"));
    restoreScript(v);
    Processor::loadFromValueTree(v);
    // The values are applied last, after the script and the base state have been restored.
    restoreComponentValues(v);
}

// The queue of deferred events has to follow the same suspend state as the processor, so both are
// told.
void JavascriptMidiProcessor::suspendStateChanged(bool shouldBeSuspended)
{
    ScriptBaseMidiProcessor::suspendStateChanged(shouldBeSuspended);
    deferredExecutioner.suspend(shouldBeSuspended);
}

//==============================================================================
void JavascriptMidiProcessor::registerApiClasses()
{
    // Registration starts the flag afresh; addToFront must be called again for the processor to
    // count as the front interface.
    front = false;

    // These objects are kept as members as well as given to the engine, since C++ code such as
    // processEvent and runScriptCallbacks uses them outside the script.
    messageObject = new ScriptingApi::Message(this);
    engineObject = new ScriptingApi::Engine(this);
    synthObject = new ScriptingApi::Synth(this, getOwnerSynth());

    auto* engine = getScriptEngine();
    engine->addApiClass(new ScriptingApi::ModuleIds(getOwnerSynth()));

    if (auto* content = getScriptingContent())
        engine->getRoot()->setProperty("Content", juce::var(content));

    engine->addApiClass(messageObject.get());
    engine->addApiClass(engineObject.get());
    engine->addApiClass(new ScriptingApi::Settings(this));
    engine->addApiClass(new ScriptingApi::FileSystem(this));
    engine->addApiClass(new ScriptingApi::Threads(this));
    engine->addApiClass(new ScriptingApi::Date(this));
    engine->addApiClass(new ScriptingApi::Console(this));
    engine->addApiClass(new ScriptingApi::Colours(this));
    engine->addApiClass(new ScriptingApi::Server(this));
    engine->addApiClass(synthObject.get());
    // The cast yields null when the owner is not a sampler; the class is registered all the same,
    // so the name exists in every script.
    engine->addApiClass(new ScriptingApi::Sampler(this, dynamic_cast<ModulatorSampler*>(getOwnerSynth())));
}

void JavascriptMidiProcessor::addToFront(bool shouldBeFront)
{
    front = shouldBeFront;
}

LambdaBroadcaster<int, int>* JavascriptMidiProcessor::getInterfaceSizeBroadcaster()
{
    auto* content = getScriptingContent();
    return content != nullptr ? &content->getInterfaceSizeBroadcaster() : nullptr;
}

//==============================================================================
void JavascriptMidiProcessor::processEvent(RunaEvent& e)
{
    // Relaxed order is enough, as the flag only selects the route and no other data is published
    // through it.
    if (deferred.load(std::memory_order_relaxed))
    {
        deferredExecutioner.addPendingEvent(e);
        return;
    }

    if (messageObject == nullptr)
        return;

    const jmp_cpp::CurrentEventScope scope(*this, &e);
    // In immediate mode both pointers name the live event, so changes made by the script reach the
    // caller's event.
    messageObject->setMessage(&e, &e);
    runScriptCallbacks();
    messageObject->setMessage(nullptr, nullptr);
}

// The outcome is written to lastResult, which runTimerCallback checks before it runs the timer
// again.
void JavascriptMidiProcessor::runCallback(int index)
{
    if (auto* engine = getScriptEngine())
        engine->executeCallback(index, &lastResult);
}

// Works on the current event, so the caller must have set it, and the message object, beforehand.
// With no event, engine or synth object it does nothing.
void JavascriptMidiProcessor::runScriptCallbacks()
{
    auto* e = getCurrentEvent();
    auto* engine = getScriptEngine();

    if (e == nullptr || engine == nullptr || synthObject == nullptr)
        return;

    if (e->isAllNotesOff())
    {
        // An all-notes-off updates the counter and calls the function registered on the message
        // object, if there is one. It returns before the switch, so no snippet runs for it.
        synthObject->handleNoteCounter(*e);

        if (auto* cb = messageObject->getAllNotesOffCallback(); cb != nullptr && *cb)
            cb->callSync(nullptr, 0);

        return;
    }

    // The counter is fed before the switch so that it sees the event even when the matching
    // snippet is empty.
    synthObject->handleNoteCounter(*e);

    switch (e->getType())
    {
    case RunaEvent::Type::NoteOn:
        if (!snippets[onNoteOn]->isEmptySnippet())
            runCallback(onNoteOn);
        break;
    case RunaEvent::Type::NoteOff:
        if (!snippets[onNoteOff]->isEmptySnippet())
            runCallback(onNoteOff);
        break;
    case RunaEvent::Type::Controller:
        if (e->getNumber() == 64)
            synthObject->setSustainPedal(e->getValue() > 64);
        // Controller 64 is the MIDI sustain pedal. Its state is set before the fall-through, so
        // onController already finds it updated.
        [[fallthrough]];
    case RunaEvent::Type::PitchBend:
    case RunaEvent::Type::Aftertouch:
    case RunaEvent::Type::ProgramChange:
        if (!snippets[onController]->isEmptySnippet())
            runCallback(onController);
        break;
    case RunaEvent::Type::TimerEvent:
        // The channel of a timer event carries the timer index. A processor with index 2 skips an
        // event of channel 1 and leaves it for its owner; its own event is marked ignored after
        // the run so that it is not handled twice.
        if (!e->isIgnored() && e->getChannel() == getTimerIndex())
        {
            runTimerCallback(e->getTimeStamp());
            e->ignoreEvent(true);
        }
        break;
    default:
        break;
    }
}

void JavascriptMidiProcessor::runTimerCallback(int)
{
    if (isBypassed() || snippets[onTimer]->isEmptySnippet())
        return;

    auto* engine = getScriptEngine();

    if (engine == nullptr)
        return;

    // After a failed compile or callback the timer stays quiet instead of repeating the error on
    // every tick, until lastResult is good again.
    if (lastResult.failed())
        return;

    runCallback(onTimer);
}

// Each mode has its own timer: the owner synth's in immediate mode, the juce::Timer in deferred
// mode. Switching stops the timer of the mode being left and starts no other, so the script must
// start its timer again. A negative timer index means that no synth timer is held.
void JavascriptMidiProcessor::deferCallbacks(bool shouldDefer)
{
    deferred.store(shouldDefer);

    if (shouldDefer)
    {
        if (auto* owner = getOwnerSynth(); owner != nullptr && getTimerIndex() >= 0)
            owner->stopSynthTimer(getTimerIndex());
    }
    else
        stopTimer();
}

//==============================================================================
void JavascriptMidiProcessor::restoreAllControlsFromPreset(const juce::ValueTree& presetChild)
{
    if (auto* c = getScriptingContent())
        c->restoreAllControlsFromPreset(presetChild);
}

juce::String JavascriptMidiProcessor::getComponentId(int index) const
{
    return ProcessorWithScriptingContent::getComponentId(index).toString();
}

juce::String JavascriptMidiProcessor::getPluginParameterName(int index) const
{
    if (auto* c = getScriptingContent())
        if (auto* component = c->getComponent(index))
            return component->getScriptObjectProperty("pluginParameterName").toString();

    return {};
}

juce::ValueTree JavascriptMidiProcessor::exportContentAsValueTree() const
{
    if (auto* c = getScriptingContent())
        return c->exportAsValueTree();

    return juce::ValueTree("Content");
}

void JavascriptMidiProcessor::compileForModuleTree()
{
    if (isConnectedToFile())
        reloadConnectedFile();
    else
        compileScript();
}

void JavascriptMidiProcessor::setPluginParameterDescriptions(const juce::ValueTree& parameters)
{
    std::vector<ScriptedControlAudioParameter::Description> descriptions;

    for (const auto& child : parameters)
    {
        auto d = ScriptedControlAudioParameter::Description::fromValueTree(child);

        // One broken entry discards them all. With three children and a broken second, the vector
        // holds one entry, is cleared, and the loop ends before the third; createPluginParameters
        // then falls back to the components.
        if (!d.has_value())
        {
            descriptions.clear();
            break;
        }

        descriptions.push_back(*d);
    }

    parameterDescriptions = std::move(descriptions);

    // a described interface is the front one before its compile says so
    if (!parameterDescriptions.empty())
        front = true;
}

void JavascriptMidiProcessor::createPluginParameters(PluginParameterAudioProcessor& owner)
{
    // Described parameters can be added before the script has built its components. Those without
    // a component yet stay unbound until a later bindPluginParameters call.
    if (!parameterDescriptions.empty())
    {
        for (const auto& d : parameterDescriptions)
            owner.addParameter(new ScriptedControlAudioParameter(d, &owner));

        bindPluginParameters(owner);
        return;
    }

    auto* c = getScriptingContent();

    if (c == nullptr)
        return;

    // The component index is handed to the parameter, so it refers to the component order at this
    // moment.
    for (int i = 0; i < c->getNumComponents(); ++i)
    {
        auto* component = c->getComponent(i);

        if (component->isAutomatable() && static_cast<bool>(component->getScriptObjectProperty("isPluginParameter")))
            owner.addParameter(new ScriptedControlAudioParameter(component, &owner, this, i));
    }
}

void JavascriptMidiProcessor::bindPluginParameters(PluginParameterAudioProcessor& owner)
{
    for (auto* p : owner.getParameters())
    {
        // Parameters of other kinds and those already bound are skipped, so a repeated call only
        // picks up what is still open. An id without a component gives a negative index and leaves
        // the parameter unbound.
        if (auto* scripted = dynamic_cast<ScriptedControlAudioParameter*>(p);
            scripted != nullptr && !scripted->isBound())
        {
            const int index = getComponentIndex(scripted->getComponentId());

            if (index >= 0)
                scripted->bind(this, index);
        }
    }
}

JavascriptMidiProcessor* JavascriptMidiProcessor::findFrontInterfaceProcessor(MainController* mc)
{
    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    auto* p = MainController::UserPresetHandler::FrontInterfaceContent::findFrontInterfaceProcessor(chain);
    // The cast gives null both when nothing was found and when the front interface is another type
    // of processor.
    return dynamic_cast<JavascriptMidiProcessor*>(p);
}

} // namespace runa

/*
 * Lets a script assemble the module tree: it creates or finds modules, sets their parameters,
 * connects script files, empties chains and wraps modules in typed script objects. Scripts refer
 * to modules by their index in buildList, where index 0 is the main synth chain and later entries
 * are added by create and getExisting. Calls from the script enter through Wrapper, which converts
 * the arguments and forwards them to the member of the same name. A script typically clears,
 * creates and sets attributes, then calls flush once so that the editor and the change listeners
 * catch up.
 */
#include "scripting/api/ScriptBuilder.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/ProcessorChangeHandler.h"
#include "modules/core/Builder.h"
#include "modules/core/Chain.h"
#include "modules/core/FactoryType.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChainFactoryType.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "scripting/api/Content.h"
#include "scripting/api/Sampler.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/api/ScriptSliderPackProcessor.h"
#include "scripting/api/ScriptedMidiPlayer.h"
#include "scripting/api/ScriptingAudioSampleProcessor.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/ScriptingMidiProcessor.h"
#include "scripting/api/ScriptingModulator.h"
#include "scripting/api/ScriptingSlotFX.h"
#include "scripting/api/ScriptingSynth.h"
#include "scripting/api/ScriptingTableProcessor.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace runa
{

namespace script_builder_cpp
{

// Handed to the constructor's temporary factories, which are only asked for their type names;
// create goes through raw::Builder and does not use it.
constexpr int factoryVoices = 256;

/** One property per type of the factory (spaces taken out of the name), its
    value the type id; the constrainer is dropped first. */
juce::var typeList(FactoryType& f)
{
    f.setConstrainer(nullptr, true);

    auto* obj = new juce::DynamicObject();

    for (const auto& entry : f.getAllowedTypes())
    {
        // The script writes the name without spaces, while the value keeps the exact id that
        // create needs: a type called "Simple Gain" is reached as SimpleGain.
        const auto typeName = entry.type.toString();
        obj->setProperty(typeName.removeCharacters(" "), typeName);
    }

    return juce::var(obj);
}

// These names must match the comparisons in get. A name added here without a branch there makes
// get return undefined.
const char* const interfaceTypes[] = {"MidiProcessor",        "Modulator",           "ChildSynth",     "Effect",
                                      "AudioSampleProcessor", "SliderPackProcessor", "TableProcessor", "Sampler",
                                      "MidiPlayer",           "RoutingMatrix",       "SlotFX"};

MainController* controllerOf(const ScriptingObject& o)
{
    auto* p = o.getProcessor();
    return p != nullptr ? p->getMainController() : nullptr;
}

} // namespace script_builder_cpp

// Adapts the members to the script's calling form, in which arguments and results are juce::var.
// Members without a result hand back undefined.
struct ScriptingObjects::ScriptBuilder::Wrapper
{
    static ScriptBuilder& self(ApiClass* o) { return *static_cast<ScriptBuilder*>(o); }

    static juce::var create(ApiClass* o, juce::var type, juce::var id, juce::var parent, juce::var chain)
    {
        return self(o).create(type.toString(), id.toString(), VarKind::toInt(parent), VarKind::toInt(chain));
    }

    static juce::var get(ApiClass* o, juce::var index, juce::var type)
    {
        return self(o).get(VarKind::toInt(index), type.toString());
    }

    static juce::var getExisting(ApiClass* o, juce::var id) { return self(o).getExisting(id.toString()); }

    static juce::var setAttributes(ApiClass* o, juce::var index, juce::var attributes)
    {
        self(o).setAttributes(VarKind::toInt(index), attributes);
        return juce::var::undefined();
    }

    static juce::var connectToScript(ApiClass* o, juce::var index, juce::var reference)
    {
        self(o).connectToScript(VarKind::toInt(index), reference.toString());
        return juce::var::undefined();
    }

    static juce::var clearChildren(ApiClass* o, juce::var index, juce::var chain)
    {
        self(o).clearChildren(VarKind::toInt(index), VarKind::toInt(chain));
        return juce::var::undefined();
    }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return juce::var::undefined();
    }

    static juce::var flush(ApiClass* o)
    {
        self(o).flush();
        return juce::var::undefined();
    }
};

// The 6 given to the base equals the number of addConstant calls below, so a further constant
// needs a higher number.
ScriptingObjects::ScriptBuilder::ScriptBuilder(ProcessorWithScriptingContent* p) : ConstScriptingObject(p, 6)
{
    using namespace script_builder_cpp;

    auto* mc = controllerOf(*this);
    Processor* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    // The root has to be the first entry, because getExisting, clear and flush fetch it as
    // getModule(0).
    buildList.add(root);

    {
        MidiProcessorFactoryType f(root);
        addConstant("MidiProcessors", typeList(f));
    }
    {
        ModulatorChainFactoryType f(factoryVoices, Modulation::GainMode, root);
        addConstant("Modulators", typeList(f));
    }
    {
        ModulatorSynthChainFactoryType f(factoryVoices, root);
        addConstant("SoundGenerators", typeList(f));
    }
    {
        EffectProcessorChainFactoryType f(factoryVoices, root);
        addConstant("Effects", typeList(f));
    }

    auto* interfaces = new juce::DynamicObject();

    for (const auto* name : interfaceTypes)
        interfaces->setProperty(name, juce::String(name));

    addConstant("InterfaceTypes", juce::var(interfaces));

    auto* chains = new juce::DynamicObject();
    // -1 stands for the module itself, as clearChildren treats it. The values 0 to 3 are child
    // positions, the same four that clear empties on the root.
    chains->setProperty("Direct", -1);
    chains->setProperty("Midi", 0);
    chains->setProperty("Gain", 1);
    chains->setProperty("Pitch", 2);
    chains->setProperty("FX", 3);
    chains->setProperty("GlobalMod", 1);
    addConstant("ChainIndexes", juce::var(chains));

    addFunction(RUNA_API_NAME("create"), Wrapper::create);
    addFunction(RUNA_API_NAME("get"), Wrapper::get);
    addFunction(RUNA_API_NAME("getExisting"), Wrapper::getExisting);
    addFunction(RUNA_API_NAME("setAttributes"), Wrapper::setAttributes);
    addFunction(RUNA_API_NAME("connectToScript"), Wrapper::connectToScript);
    addFunction(RUNA_API_NAME("clearChildren"), Wrapper::clearChildren);
    addFunction(RUNA_API_NAME("clear"), Wrapper::clear);
    addFunction(RUNA_API_NAME("flush"), Wrapper::flush);
}

ScriptingObjects::ScriptBuilder::~ScriptBuilder() = default;

Processor* ScriptingObjects::ScriptBuilder::getModule(int index) const
{
    // An index outside the list gives null. That covers the -1 create returns on failure, so using
    // it as a parent makes the next create return -1 as well.
    return juce::isPositiveAndBelow(index, buildList.size()) ? buildList.getReference(index).get() : nullptr;
}

int ScriptingObjects::ScriptBuilder::append(Processor* p)
{
    // Entries are only added, never removed or reordered here, so an index given to a script keeps
    // its meaning.
    buildList.add(p);
    return buildList.size() - 1;
}

int ScriptingObjects::ScriptBuilder::create(const juce::String& type, const juce::String& id, int parentIndex,
                                            int chainIndex)
{
    auto* sp = getScriptProcessor();
    auto* content = sp != nullptr ? sp->getScriptingContent() : nullptr;

    // Modules can be created only while the content still allows components to be created;
    // afterwards the result is -1.
    if (content == nullptr || !content->isAllowedToCreateComponents())
        return -1;

    auto* parent = getModule(parentIndex);

    if (parent == nullptr)
        return -1;

    // An id already present below the parent is reused, so running the script again does not build
    // a second module. Neither type nor chainIndex is compared, and the module gets a further
    // index if it was listed before.
    if (auto* existing = ProcessorHelpers::findProcessorById(parent, id))
        return append(existing);

    raw::Builder builder(parent->getMainController());
    auto* created = builder.create(parent, juce::Identifier(type), chainIndex);

    if (created == nullptr)
        return -1;

    created->setId(id);
    return append(created);
}

juce::var ScriptingObjects::ScriptBuilder::get(int index, const juce::String& interfaceType)
{
    auto* m = getModule(index);

    if (m == nullptr)
        return juce::var::undefined();

    auto* sp = getScriptProcessor();
    // The juce::var takes a reference to the new object, which therefore lives as long as the
    // script holds on to it.
    const auto make = [](ConstScriptingObject* o) { return juce::var(o); };

    if (interfaceType == "MidiProcessor")
    {
        // When the cast in a branch fails, control falls through to the end and the script gets
        // undefined, the same as for an unknown interface name.
        if (auto* mp = dynamic_cast<MidiProcessor*>(m))
            return make(new ScriptingMidiProcessor(sp, mp));
    }
    else if (interfaceType == "Modulator")
    {
        if (auto* mod = dynamic_cast<Modulator*>(m))
            return make(new ScriptingModulator(sp, mod));
    }
    else if (interfaceType == "ChildSynth")
    {
        if (auto* s = dynamic_cast<ModulatorSynth*>(m))
            return make(new ScriptingSynth(sp, s));
    }
    else if (interfaceType == "Effect")
    {
        if (dynamic_cast<EffectProcessor*>(m) != nullptr)
            return make(new ScriptingEffect(sp, m));
    }
    else if (interfaceType == "AudioSampleProcessor")
    {
        return make(new ScriptingAudioSampleProcessor(sp, m));
    }
    else if (interfaceType == "SliderPackProcessor")
    {
        if (auto* h = dynamic_cast<ProcessorWithExternalData*>(m))
            return make(new ScriptSliderPackProcessor(sp, h));
    }
    else if (interfaceType == "TableProcessor")
    {
        if (auto* h = dynamic_cast<ProcessorWithExternalData*>(m))
            return make(new ScriptingTableProcessor(sp, h));
    }
    else if (interfaceType == "Sampler")
    {
        if (auto* s = dynamic_cast<ModulatorSampler*>(m))
            return make(new ScriptingApi::Sampler(sp, s));
    }
    else if (interfaceType == "MidiPlayer")
    {
        if (auto* mp = dynamic_cast<MidiPlayer*>(m))
            return make(new ScriptedMidiPlayer(sp, mp));
    }
    else if (interfaceType == "RoutingMatrix")
    {
        return make(new ScriptRoutingMatrix(sp, m));
    }
    else if (interfaceType == "SlotFX")
    {
        if (dynamic_cast<EffectProcessor*>(m) != nullptr)
            return make(new ScriptingSlotFX(sp, m));
    }

    return juce::var::undefined();
}

int ScriptingObjects::ScriptBuilder::getExisting(const juce::String& id)
{
    // Listed modules come first, so asking twice for the same id returns the same index instead of
    // adding another entry.
    for (int i = 0; i < buildList.size(); ++i)
        if (auto* p = buildList.getReference(i).get(); p != nullptr && p->getId() == id)
            return i;

    return append(ProcessorHelpers::findProcessorById(getModule(0), id));
}

void ScriptingObjects::ScriptBuilder::setAttributes(int index, const juce::var& attributes)
{
    auto* m = getModule(index);
    auto* obj = attributes.getDynamicObject();

    if (m == nullptr || obj == nullptr)
        return;

    // An id's position in this list is the attribute index: with parameters Gain and Pan, the
    // property Pan finds 1.
    juce::Array<juce::Identifier> ids;

    for (int i = 0; i < m->getNumAttributes(); ++i)
        ids.add(m->getParameterId(i));

    for (const auto& prop : obj->getProperties())
    {
        const int attributeIndex = ids.indexOf(prop.name);

        // An unknown name ends the whole call. Properties handled before it stay applied, and
        // those after it are not looked at.
        if (attributeIndex < 0)
            return;

        auto value = static_cast<float>(prop.value);
        FloatSanitizers::sanitizeFloatNumber(value);
        m->setAttribute(attributeIndex, value, dispatch::DispatchType::dontSendNotification);
    }
}

void ScriptingObjects::ScriptBuilder::connectToScript(int index, const juce::String& reference)
{
    // The cast also yields null for an invalid index, so a missing module and one that runs no
    // script are both ignored.
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(getModule(index)))
        jp->connectToFile(reference, true);
}

void ScriptingObjects::ScriptBuilder::removeAllFrom(Processor* chainModule)
{
    auto* chain = dynamic_cast<Chain*>(chainModule);

    if (chain == nullptr)
        return;

    auto* handler = chain->getHandler();
    auto* self = getProcessor();

    // There is no increment in the header because a removal moves the next module into slot i. For
    // [A, self, B], A goes at 0, self is stepped over, B goes at 1 and [self] remains.
    for (int i = 0; i < handler->getNumProcessors();)
    {
        auto* p = handler->getProcessor(i);

        // The processor running this script must survive its own call. Stepping past it also keeps
        // the loop from meeting it forever.
        if (p == nullptr || p == self)
        {
            ++i;
            continue;
        }

        {
            // Listeners are told while the module still exists, so they can let go of it before
            // the removal. The lock keeps the message thread out for that time and is released
            // again before remove.
            const juce::MessageManagerLock mml;
            p->notifyDeleteListeners();
        }

        handler->remove(p, true);
    }
}

void ScriptingObjects::ScriptBuilder::clearChildren(int index, int chainIndex)
{
    auto* m = getModule(index);

    if (m == nullptr)
        return;

    // A chain index without a child module leads to removeAllFrom's null check and changes
    // nothing.
    removeAllFrom(chainIndex == -1 ? m : m->getChild(chainIndex));
}

void ScriptingObjects::ScriptBuilder::clear()
{
    auto* mc = script_builder_cpp::controllerOf(*this);
    auto* root = getModule(0);

    if (mc == nullptr || root == nullptr)
        return;

    if (mc->getKillStateHandler().getCurrentThread() == ThreadRole::SampleLoadingThread)
        return;

    // Stays in force until the method returns, so dispatching is suspended through all the
    // removals below.
    const dispatch::RootObject::ScopedGlobalSuspender suspender(mc->getRootDispatcher(), dispatch::State::Suspended,
                                                                dispatch::CharPtr("clear from builder"));

    // Announced before anything is removed, while the modules are still there for listeners to
    // detach from.
    mc->getProcessorChangeHandler().announceChange(
        root, MainController::ProcessorChangeHandler::EventType::TreeReplaced, false);

    // Null when the caller is not a juce::Thread, such as the message thread, which must not be
    // blocked here. A worker pauses for up to 500 ms, and the script's deadline is moved by the
    // same amount so that the pause does not count against it.
    if (auto* worker = juce::Thread::getCurrentThread())
    {
        worker->wait(500);

        if (auto* jp = dynamic_cast<JavascriptProcessor*>(getProcessor()))
            if (auto* engine = jp->getScriptEngine())
                engine->extendDeadline(500);
    }

    constexpr int numChains = 4;

    // jmin keeps the loop within the children that exist. The chains themselves stay in place;
    // only their contents are removed.
    for (int i = 0; i < juce::jmin(numChains, root->getNumChildren()); ++i)
        removeAllFrom(root->getChild(i));

    // the child sound generators go whole
    removeAllFrom(root);
}

void ScriptingObjects::ScriptBuilder::flush()
{
    auto* mc = script_builder_cpp::controllerOf(*this);
    auto* root = getModule(0);

    if (mc == nullptr || root == nullptr)
        return;

    // create and setAttributes announce nothing themselves, so one call after a batch of changes
    // is enough to rebuild the editor and tell the listeners.
    root->requestEditorRebuild(true);
    mc->getProcessorChangeHandler().announceChange(
        root, MainController::ProcessorChangeHandler::EventType::ModulesChanged, false);
}

} // namespace runa

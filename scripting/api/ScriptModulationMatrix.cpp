/*
 * Links the modulators in a global modulation container to script-declared targets and keeps the
 * links in step with undo, user presets and script callbacks. The constructor turns each modulator
 * of the container's gain chain into a source tied to a cable; the script then adds targets
 * described by JSON. Script edits go through an undo action when an undo manager is set, else
 * straight to the apply methods, which the undo action itself calls too. State travels as
 * connection entries, as a ValueTree for presets and as compressed text. The suspended flag
 * silences events and refreshes during a restore.
 */
#include "scripting/api/ScriptModulationMatrix.h"

#include "core/compression/ZCompressor.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/MemoryBlockText.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/Content.h"
#include "scripting/api/ModulatorTargetData.h"
#include "scripting/api/ParameterTargetData.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/frontend/MacroControlledObject.h"

namespace runa
{

using ModMatrix = ScriptingObjects::ScriptModulationMatrix;
using ModMatrixRouting = weavenet::routing::GlobalRoutingManager;

namespace modulation_matrix_cpp
{
// Unchecked downcast for the script wrappers. It relies on their being registered by the
// constructor on a matrix object and nowhere else in this code.
ModMatrix& self(ApiClass* o)
{
    return *static_cast<ModMatrix*>(o);
}

juce::var none()
{
    return juce::var::undefined();
}

// Indexed by the numeric value of ConnectionEvent in the constructor's listener, so the order has
// to follow that enum, and the bound of 6 there has to follow the length of this list.
const char* const eventNames[] = {"Add", "Delete", "Update", "Intensity", "ValueMode", "Rebuild"};

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;

bool isGlobalModulatorContainer(Processor* p)
{
    return dynamic_cast<GlobalModulatorContainer*>(p) != nullptr;
}

// the modulators of the container's gain chain, in chain order
std::vector<Processor*> getGainChainModulators(Processor* container)
{
    std::vector<Processor*> result;
    // The static cast checks nothing: callers pass only a processor that
    // isGlobalModulatorContainer() has accepted. A missing chain simply ends the loop and gives an
    // empty list.
    auto* chain = static_cast<GlobalModulatorContainer*>(container)->getGlobalModulatorChain();

    for (int i = 0; chain != nullptr && i < chain->getNumChildren(); ++i)
        if (auto* m = chain->getChild(i))
            result.push_back(m);

    return result;
}

void connectContainerToCable(Processor* container, Processor* modulator, ModMatrixRouting::Cable* cable)
{
    static_cast<GlobalModulatorContainer*>(container)->connectToGlobalCable(modulator, juce::var(cable), true);
}
} // namespace modulation_matrix_cpp

//==============================================================================
// value modes and entries

juce::String ModMatrix::valueModeToName(int mode)
{
    // The position is the numeric mode. A number outside 0 to 4 gives an empty text, so a new mode
    // needs a new name and a new bound here.
    static const char* const names[] = {"Default", "Scale", "Unipolar", "Bipolar", "Undefined"};
    return juce::isPositiveAndBelow(mode, 5) ? juce::String(names[mode]) : juce::String();
}

int ModMatrix::valueModeFromName(const juce::String& name)
{
    // Searches the modes below Undefined with a case-sensitive comparison. The text "Undefined"
    // and an unknown text therefore give the same result, which applyValueMode() reports as an
    // error.
    for (int i = 0; i < Undefined; ++i)
        if (name == valueModeToName(i))
            return i;

    return Undefined;
}

float ModMatrix::readIntensityValue(const juce::var& entry)
{
    // Accepts two forms: {"Intensity": 0.5} and {"Intensity": {"Value": 0.5}} both give 0.5. A
    // missing property gives 0.
    auto v = entry.getProperty("Intensity", juce::var());

    if (v.isObject())
        v = v.getProperty("Value", 0);

    auto f = static_cast<float>(v);
    FloatSanitizers::sanitizeFloatNumber(f);
    return f;
}

//==============================================================================
// sources

ModMatrix::SourceData::SourceData(MainController* mc, ScriptModulationMatrix& m, Processor* mod)
    : ControlledObject(mc), manager(ModMatrixRouting::getOrCreate(mc)), matrix(&m), modulator(mod), id(mod->getId())
{
    // The slot is looked up by the modulator's ID. A slot of another kind leaves the cable null,
    // which is why refreshConnections() tests it before use.
    auto slot = manager->getSlotBase(id, ModMatrixRouting::SlotBase::SlotType::Cable);
    cable = dynamic_cast<ModMatrixRouting::Cable*>(slot.get());
}

//==============================================================================
// construction

ModMatrix::ScriptModulationMatrix(ProcessorWithScriptingContent* p, const juce::String& containerId)
    : ConstScriptingObject(p, 11), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      connectionCallback(p, this, juce::var(), 3), editCallback(p, this, juce::var(), 1)
{
    using namespace modulation_matrix_cpp;

    // The controller may be null, and so may the synth chain and the search result derived from
    // it. The tests are chained so that each of these ends as "not a container".
    auto* mc = getMainController();
    auto* root = mc != nullptr ? static_cast<Processor*>(mc->getMainSynthChain()) : nullptr;
    auto* found = root != nullptr ? ProcessorHelpers::findProcessorById(root, containerId) : nullptr;

    if (isGlobalModulatorContainer(found))
        container = found;
    else
        reportObjectError(this, containerId + " is not a global modulation container");

    // The 11 passed to ConstScriptingObject above equals the number of constants added here, so
    // the two have to change together.
    addConstant("Gain", 1);
    addConstant("Pitch", 2);
    addConstant("Frequency", 0);
    addConstant("Scale", "Scale");
    addConstant("Intensity", "Intensity");
    addConstant("Bipolar", "Bipolar");
    addConstant("Unipolar", "Unipolar");
    addConstant("Add", "Add");
    addConstant("Delete", "Delete");
    addConstant("Update", "Update");
    addConstant("Rebuild", "Rebuild");

    addFunction(RUNA_API_NAME("addModulatorTarget"),
                [](ApiClass* o, juce::var d) -> juce::var
                {
                    self(o).addModulatorTarget(d);
                    return none();
                });
    addFunction(RUNA_API_NAME("addParameterTarget"),
                [](ApiClass* o, juce::var d) -> juce::var
                {
                    self(o).addParameterTarget(d);
                    return none();
                });
    addFunction(RUNA_API_NAME("setNumModulationSlots"),
                [](ApiClass* o, juce::var c) -> juce::var
                {
                    self(o).setNumModulationSlots(c);
                    return none();
                });
    addFunction(RUNA_API_NAME("connect"),
                [](ApiClass* o, juce::var s, juce::var t, juce::var add) -> juce::var
                { return self(o).connect(s.toString(), t.toString(), static_cast<bool>(add)); });
    addFunction(RUNA_API_NAME("getModValue"),
                [](ApiClass* o, juce::var c) -> juce::var { return self(o).getModValue(c); });
    addFunction(RUNA_API_NAME("getConnectionData"),
                [](ApiClass* o, juce::var c) -> juce::var { return self(o).getConnectionData(c.toString()); });
    addFunction(RUNA_API_NAME("fromBase64"),
                [](ApiClass* o, juce::var s) -> juce::var
                {
                    self(o).fromBase64(s.toString());
                    return none();
                });
    addFunction(RUNA_API_NAME("toBase64"), [](ApiClass* o) -> juce::var { return self(o).toBase64(); });
    addFunction(RUNA_API_NAME("setConnectionCallback"),
                [](ApiClass* o, juce::var f) -> juce::var
                {
                    self(o).setConnectionCallback(f);
                    return none();
                });
    addFunction(RUNA_API_NAME("updateConnectionData"),
                [](ApiClass* o, juce::var e) -> juce::var
                {
                    self(o).updateConnectionData(e);
                    return none();
                });
    addFunction(RUNA_API_NAME("setEditCallback"),
                [](ApiClass* o, juce::var f) -> juce::var
                {
                    self(o).setEditCallback(f);
                    return none();
                });
    addFunction(RUNA_API_NAME("getSourceList"), [](ApiClass* o) -> juce::var { return self(o).getSourceList(); });
    addFunction(RUNA_API_NAME("getTargetList"), [](ApiClass* o) -> juce::var { return self(o).getTargetList(); });
    addFunction(RUNA_API_NAME("getIntensitySliderData"),
                [](ApiClass* o, juce::var s, juce::var t) -> juce::var
                { return self(o).getIntensitySliderData(s.toString(), t.toString()); });
    addFunction(RUNA_API_NAME("updateIntensity"),
                [](ApiClass* o, juce::var s, juce::var t, juce::var v) -> juce::var
                { return self(o).updateIntensity(s.toString(), t.toString(), static_cast<float>(v)); });
    addFunction(RUNA_API_NAME("getValueModeData"),
                [](ApiClass* o, juce::var s, juce::var t) -> juce::var
                { return self(o).getValueModeData(s.toString(), t.toString()); });
    addFunction(RUNA_API_NAME("updateValueMode"),
                [](ApiClass* o, juce::var s, juce::var t, juce::var m) -> juce::var
                { return self(o).updateValueMode(s.toString(), t.toString(), m.toString()); });
    addFunction(RUNA_API_NAME("getTargetId"),
                [](ApiClass* o, juce::var c) -> juce::var { return self(o).getTargetId(c.toString()); });
    addFunction(RUNA_API_NAME("getComponentId"),
                [](ApiClass* o, juce::var t) -> juce::var { return self(o).getComponentId(t.toString()); });
    addFunction(RUNA_API_NAME("canConnect"),
                [](ApiClass* o, juce::var s, juce::var t) -> juce::var
                { return self(o).canConnect(s.toString(), t.toString()); });
    addFunction(RUNA_API_NAME("clearAllConnections"),
                [](ApiClass* o) -> juce::var
                {
                    self(o).clearAllConnections();
                    return none();
                });
    addFunction(RUNA_API_NAME("setUseUndoManager"),
                [](ApiClass* o, juce::var b) -> juce::var
                {
                    self(o).setUseUndoManager(static_cast<bool>(b));
                    return none();
                });

    // Without a valid container there are no sources, and applyConnection() then refuses every
    // connection.
    if (auto* c = container.get())
    {
        for (auto* mod : getGainChainModulators(c))
        {
            // The source comes first because its constructor looks up the cable; the container is
            // then connected to that same cable. The vector keeps the chain order, which the
            // source indexes of the lookups and the popup rely on.
            auto s = std::make_unique<SourceData>(mc, *this, mod);
            connectContainerToCable(c, mod, s->cable.get());
            sources.push_back(std::move(s));
        }
    }

    connectionBroadcaster.addListener(
        *this,
        [](ScriptModulationMatrix& m, juce::String source, juce::String target, ConnectionEvent e)
        {
            // Tested again although sendConnectionEvent() has done so: events travel
            // asynchronously, and the callback may have changed between sending and arrival.
            if (!m.connectionCallback)
                return;

            const auto index = static_cast<int>(e);
            juce::var args[3] = {source, target,
                                 juce::isPositiveAndBelow(index, 6)
                                     ? juce::var(modulation_matrix_cpp::eventNames[index])
                                     : juce::var(juce::String())};
            m.connectionCallback.call(args, 3);
        },
        false);

    // Registered last, when the sources and the listener exist, so a preset that is restored
    // through the handler meets a complete matrix.
    if (mc != nullptr)
        mc->getUserPresetHandler().addStateManager(this);
}

ModMatrix::~ScriptModulationMatrix()
{
    // Undoes the registration before anything else is taken down, so the preset handler cannot
    // call into a matrix that is half gone.
    if (auto* mc = getMainController())
        mc->getUserPresetHandler().removeStateManager(this);

    // From here the weak references to the matrix read as null, so a popup function called late
    // finds nothing to act on.
    masterReference.clear();
    container = nullptr;

    // Removed from the back, in the reverse order of their creation.
    while (!sources.empty())
        sources.pop_back();

    // The targets are dropped through modify(), the same access that addTarget() uses for its
    // change to the list.
    targets.modify(
        [](TargetList& l)
        {
            while (!l.empty())
                l.pop_back();
        });

    connectionBroadcaster.removeAllListeners();
}

//==============================================================================
// lookups

int ModMatrix::indexOfSource(const juce::String& sourceId) const
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i]->id == sourceId)
            return static_cast<int>(i);

    return -1;
}

int ModMatrix::indexOfTarget(const juce::String& targetId) const
{
    // Keeps the first match: the loop condition ends the search as soon as the result is no longer
    // negative.
    int result = -1;
    targets.read(
        [&](const TargetList& l)
        {
            for (size_t i = 0; i < l.size() && result < 0; ++i)
                if (l[i]->getId() == targetId)
                    result = static_cast<int>(i);
        });
    return result;
}

Processor* ModMatrix::getSourceModulator(int index) const
{
    // Null has two meanings here: an index outside the list, or a source whose modulator no longer
    // exists.
    return juce::isPositiveAndBelow(index, getNumSources()) ? sources[static_cast<size_t>(index)]->modulator.get()
                                                            : nullptr;
}

ModMatrixRouting::Cable* ModMatrix::getSourceCable(int index) const
{
    return juce::isPositiveAndBelow(index, getNumSources()) ? sources[static_cast<size_t>(index)]->cable.get()
                                                            : nullptr;
}

juce::StringArray ModMatrix::getSourceIds() const
{
    juce::StringArray ids;

    for (const auto& s : sources)
        ids.add(s->id);

    return ids;
}

juce::String ModMatrix::getContainerId() const
{
    auto* c = container.get();
    return c != nullptr ? c->getId() : juce::String();
}

int ModMatrix::getDefaultSlotCount(int family) const noexcept
{
    // Families run from 0 to 2, in the order of the array given to setNumModulationSlots(). After
    // [4, 2, 8], family 1 has 2 slots; another family number gives 0.
    return juce::isPositiveAndBelow(family, 3) ? defaultSlotCounts[family] : 0;
}

ModMatrix::TargetPtr ModMatrix::findTarget(const juce::String& targetId) const
{
    // The shared pointer is copied out, so the target stays alive for the caller even if the list
    // changes afterwards.
    TargetPtr result;
    targets.read(
        [&](const TargetList& l)
        {
            for (const auto& t : l)
                if (t->getId() == targetId)
                {
                    result = t;
                    return;
                }
        });
    return result;
}

ModMatrix::TargetList ModMatrix::targetsWithId(const juce::String& targetId) const
{
    // Several targets may carry the same ID, so the direct edits work on a list. It is taken from
    // a copy, which means that the targets' methods run outside the access to the shared list and
    // that the pointers keep the targets alive meanwhile.
    TargetList result;

    for (const auto& t : targets.copy())
        if (t->getId() == targetId)
            result.push_back(t);

    return result;
}

//==============================================================================
// script methods

bool ModMatrix::checkOnInit() const
{
    auto* p = getScriptProcessor();

    if (p != nullptr && p->objectConstructionAllowed)
        return true;

    reportObjectError(this, "You must declare all modulation targets at onInit");
    return false;
}

void ModMatrix::addTarget(TargetPtr t, const juce::var& description)
{
    checkOnInit();
    // The target is filled from the JSON before it joins the list, so a lookup does not meet one
    // without its ID or component. The refresh afterwards sets its running state.
    t->initFromJSON(description);
    targets.modify([&t](TargetList& l) { l.push_back(t); });
    refreshConnections();
}

void ModMatrix::addModulatorTarget(const juce::var& description)
{
    addTarget(std::make_shared<ModulatorTargetData>(*this), description);
}

void ModMatrix::addParameterTarget(const juce::var& description)
{
    addTarget(std::make_shared<ParameterTargetData>(*this), description);
}

void ModMatrix::setNumModulationSlots(const juce::var& counts)
{
    checkOnInit();

    // The count is exact: an array with two or four numbers changes nothing and is reported.
    if (auto* a = counts.getArray(); a != nullptr && a->size() == 3)
    {
        for (int i = 0; i < 3; ++i)
            defaultSlotCounts[i] = VarKind::toInt((*a)[i]);
    }
    else
        reportObjectError(this, "You must pass in an array with three numbers into setNumModulationSlots");
}

bool ModMatrix::connect(const juce::String& source, const juce::String& target, bool add)
{
    // The undo manager takes ownership of the action and runs its perform(), which ends in the
    // same applyConnection() as the direct path. No values are stored, since connecting and
    // disconnecting are each other's inverse.
    if (undoManager != nullptr)
        return undoManager->perform(new MatrixUndoAction(
            *this, add ? MatrixUndoAction::Connect : MatrixUndoAction::Disconnect, {}, {}, source, target));

    return applyConnection(source, target, add);
}

float ModMatrix::getModValue(const juce::var& c) const
{
    juce::String cid;

    // The component may be given by name or as the script component itself.
    if (c.isString())
        cid = c.toString();
    else if (auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(c.getObject()))
        cid = sc->getName().toString();

    // 1.0 is the answer for a component that no target names. If several targets share the
    // component, the first one in the list supplies the value.
    float result = 1.0f;
    bool found = false;
    targets.read(
        [&](const TargetList& l)
        {
            for (const auto& t : l)
                if (!found && t->getComponentId() == cid)
                {
                    result = t->getDisplayValue();
                    found = true;
                }
        });
    return result;
}

juce::var ModMatrix::getConnectionData(const juce::String& cid) const
{
    juce::Array<juce::var> list;

    for (const auto& t : targets.copy())
    {
        // An empty component ID selects all targets; exportAsValueTree() uses this to collect the
        // whole matrix.
        if (cid.isNotEmpty() && t->getComponentId() != cid)
            continue;

        const auto entries = t->getConnectionList();

        if (auto* a = entries.getArray())
            list.addArray(*a);
    }

    // Always an array, even without connections. exportAsValueTree() relies on that and
    // dereferences it without a test.
    return list;
}

void ModMatrix::setConnectionCallback(const juce::var& f)
{
    // A value that cannot be called is ignored, and a callback set earlier stays in force.
    if (dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) == nullptr)
        return;

    connectionCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 3);
    connectionCallback.retainFunction();
    connectionCallback.setHighPriority(true);
}

void ModMatrix::setEditCallback(const juce::var& f)
{
    // createPopupData() adds the edit function only if the callback exists at that moment, so a
    // target whose popup data was made earlier would miss it.
    if (getNumTargets() > 0)
        reportObjectError(this, "You must call this function before adding modulation targets");

    if (dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) == nullptr)
        return;

    editCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    editCallback.retainFunction();
}

void ModMatrix::updateConnectionData(const juce::var& entries)
{
    auto list = entries;

    // A single entry object is wrapped into a list of one, because applyConnectionData() ignores
    // whatever is no array. The second test keeps a real array from being wrapped again.
    if (list.isObject() && !list.isArray())
        list = juce::Array<juce::var>{entries};

    // The whole matrix is stored as the old value, because undo restores the complete state
    // instead of turning back single entries. It is captured here, before the action changes
    // anything.
    if (undoManager != nullptr)
        undoManager->perform(new MatrixUndoAction(*this, MatrixUndoAction::ConnectionData, toBase64(), list, {}, {}));
    else
        applyConnectionData(list);
}

juce::var ModMatrix::getSourceList() const
{
    juce::Array<juce::var> list;

    for (const auto& s : sources)
        list.add(s->id);

    return list;
}

juce::var ModMatrix::getTargetList() const
{
    juce::Array<juce::var> list;

    for (const auto& t : targets.copy())
        list.add(t->getId());

    return list;
}

juce::var ModMatrix::getIntensitySliderData(const juce::String& source, const juce::String& target) const
{
    auto t = findTarget(target);
    // The slider data is undefined for an unknown target. updateIntensity() therefore tests for an
    // object before it reads the value.
    return t != nullptr ? t->getIntensitySliderData(source) : juce::var::undefined();
}

bool ModMatrix::updateIntensity(const juce::String& source, const juce::String& target, float intensity)
{
    if (undoManager != nullptr)
    {
        // Has to be read before the action is performed, because afterwards the target already
        // answers with the new intensity.
        auto data = getIntensitySliderData(source, target);
        auto old = data.isObject() ? data.getProperty("Value", juce::var::undefined()) : juce::var::undefined();
        return undoManager->perform(
            new MatrixUndoAction(*this, MatrixUndoAction::Intensity, old, intensity, source, target));
    }

    return applyIntensity(source, target, intensity);
}

juce::var ModMatrix::getValueModeData(const juce::String& source, const juce::String& target) const
{
    auto t = findTarget(target);
    return t != nullptr ? t->getValueModeData(source) : juce::var::undefined();
}

bool ModMatrix::updateValueMode(const juce::String& source, const juce::String& target, const juce::String& mode)
{
    if (undoManager != nullptr)
    {
        // The old mode is kept by name, the same form the new one has, so undo() can pass it to
        // applyValueMode() unchanged.
        auto data = getValueModeData(source, target);
        auto old = data.isObject() ? data.getProperty("Value", juce::var::undefined()) : juce::var::undefined();
        return undoManager->perform(new MatrixUndoAction(*this, MatrixUndoAction::Mode, old, mode, source, target));
    }

    return applyValueMode(source, target, mode);
}

juce::String ModMatrix::getTargetId(const juce::String& cid) const
{
    for (const auto& t : targets.copy())
        if (t->getComponentId() == cid)
            return t->getId();

    return {};
}

juce::String ModMatrix::getComponentId(const juce::String& targetId) const
{
    auto t = findTarget(targetId);
    return t != nullptr ? t->getComponentId() : juce::String();
}

bool ModMatrix::canConnect(const juce::String& source, const juce::String& target) const
{
    auto t = findTarget(target);
    return t != nullptr && t->canConnect(source);
}

void ModMatrix::clearAllConnections()
{
    // The complete state is saved as text, so one undo step brings all connections back.
    if (undoManager != nullptr)
        undoManager->perform(new MatrixUndoAction(*this, MatrixUndoAction::ClearAll, toBase64(), {}, {}, {}));
    else
        clearAll();
}

void ModMatrix::setUseUndoManager(bool shouldUse)
{
    auto* mc = getMainController();
    // Null turns undo off, and the edit methods then call the apply methods directly. Actions
    // recorded earlier are not touched.
    undoManager = shouldUse && mc != nullptr ? mc->getControlUndoManager() : nullptr;
}

//==============================================================================
// direct edits

bool ModMatrix::applyConnection(const juce::String& source, const juce::String& target, bool add)
{
    // Sources are checked against the matrix itself, before a target is asked. The refresh on this
    // path brings bypass and running states back in line with the connections that exist.
    if (indexOfSource(source) < 0)
    {
        refreshConnections();
        return false;
    }

    for (const auto& t : targetsWithId(target))
    {
        // Targets sharing the ID are tried in list order until one accepts; the ones after it are
        // not asked. The refresh has to follow the change, as it reads the connections from the
        // targets.
        if (t->connect(source, add))
        {
            t->repaintComponent();
            refreshConnections();
            return true;
        }
    }

    refreshConnections();
    return false;
}

bool ModMatrix::applyIntensity(const juce::String& source, const juce::String& target, float intensity)
{
    for (const auto& t : targetsWithId(target))
    {
        // No refresh is needed here: the intensity changes, but not which sources are connected.
        if (t->setIntensity(source, intensity))
        {
            sendConnectionEvent(source, target, ConnectionEvent::Intensity);
            return true;
        }
    }

    return false;
}

bool ModMatrix::applyValueMode(const juce::String& source, const juce::String& target, const juce::String& name)
{
    const auto mode = valueModeFromName(name);

    // Both an unknown name and the literal "Undefined" end up here.
    if (mode == Undefined)
        reportObjectError(this, "invalid value mode " + name);

    for (const auto& t : targetsWithId(target))
    {
        if (t->setValueMode(source, mode))
        {
            sendConnectionEvent(source, target, ConnectionEvent::ValueMode);
            return true;
        }
    }

    return false;
}

void ModMatrix::applyConnectionData(const juce::var& entries)
{
    auto* list = entries.getArray();

    if (list == nullptr)
        return;

    for (const auto& entry : *list)
    {
        // Unlike restoreFromValueTree(), this neither clears the matrix nor calls connect(): each
        // entry is handed to all targets with its ID, and an Update event follows for each of
        // them.
        const auto targetId = entry.getProperty("Target", juce::var()).toString();

        if (targetId.isEmpty())
            reportObjectError(this, "missing target ID");

        for (const auto& t : targetsWithId(targetId))
        {
            t->restoreConnection(entry);
            sendConnectionEvent(entry.getProperty("Source", juce::var()).toString(), targetId, ConnectionEvent::Update);
        }
    }
}

void ModMatrix::clearAll()
{
    // Works on the targets directly and records no undo step, so undo, redo and restore can use
    // it.
    for (const auto& t : targets.copy())
        t->removeAllConnections();

    refreshConnections();
    sendConnectionEvent({}, {}, ConnectionEvent::Rebuild);
}

void ModMatrix::sendConnectionEvent(const juce::String& source, const juce::String& target, ConnectionEvent e)
{
    // Without a callback nobody listens, so no message is queued. While suspended the message is
    // passed without notification; restoreFromValueTree() sends one Rebuild at its end instead.
    if (!connectionCallback)
        return;

    connectionBroadcaster.sendMessage(suspended ? juce::dontSendNotification : juce::sendNotificationAsync, source,
                                      target, e);
}

void ModMatrix::refreshConnections()
{
    // A restore changes many connections in a row. It calls this once at the end, so modulators
    // are not switched off and on for each entry.
    if (suspended)
        return;

    const auto list = targets.copy();
    // One flag per target, filled while the sources are visited. With sources A and B and targets
    // T1 and T2, where only T1 is connected to A, A stays active, B is bypassed, T1 runs and T2
    // does not.
    std::vector<bool> used(list.size(), false);

    for (const auto& s : sources)
    {
        bool anyConnected = false;

        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i]->isConnected(s->id))
            {
                used[i] = true;
                anyConnected = true;
            }
        }

        // A modulator that feeds no target is bypassed and so does no needless work. The weak
        // pointer is tested because the modulator may have been removed since the matrix was
        // built.
        if (auto* mod = s->modulator.get())
            mod->setBypassed(!anyConnected, dispatch::DispatchType::sendNotificationAsync);

        if (s->cable != nullptr)
            s->cable->cleanup();
    }

    // Runs after all sources have been visited, because a target is idle only if none of them uses
    // it.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setRunning(used[i]);
}

//==============================================================================
// state

juce::ValueTree ModMatrix::exportAsValueTree() const
{
    juce::ValueTree v(getUserPresetStateId());

    const auto entries = getConnectionData({});

    // Each entry becomes one child whose properties bear the names from the entry object, so
    // restoreFromValueTree() can rebuild it without knowing them.
    for (const auto& entry : *entries.getArray())
    {
        juce::ValueTree c("Connection");

        if (auto* o = entry.getDynamicObject())
            for (const auto& p : o->getProperties())
                c.setProperty(p.name, p.value, nullptr);

        v.appendChild(c, nullptr);
    }

    return v;
}

void ModMatrix::restoreFromValueTree(const juce::ValueTree& v)
{
    juce::Array<juce::var> entries;

    for (const auto& c : v)
    {
        auto* o = new juce::DynamicObject();
        // The var takes the first reference at once, so the object has an owner while it is being
        // filled.
        juce::var entry(o);

        for (int i = 0; i < c.getNumProperties(); ++i)
            o->setProperty(c.getPropertyName(i), c.getProperty(c.getPropertyName(i)));

        entries.add(entry);
    }

    // The previous flag is remembered, so a restore inside an already suspended section does not
    // end the suspension early.
    const auto wasSuspended = suspended;
    suspended = true;
    // Starts from an empty matrix, so connections that the tree does not name are gone afterwards.
    // An invalid tree has no children and just clears everything.
    clearAll();

    for (const auto& entry : entries)
    {
        const auto source = entry.getProperty("Source", juce::var()).toString();

        // an entry that names no source of this matrix has nothing to connect
        if (indexOfSource(source) < 0)
            continue;

        // The connection has to exist before its settings can be put on it, hence connect() first
        // and restoreConnection() second.
        for (const auto& t : targetsWithId(entry.getProperty("Target", juce::var()).toString()))
        {
            t->connect(source, true);
            t->restoreConnection(entry);
        }
    }

    suspended = wasSuspended;

    // The flag is lowered first, since both calls below do their normal work only when it is off.
    // In a nested restore this is left to the outer section.
    if (!wasSuspended)
    {
        sendConnectionEvent({}, {}, ConnectionEvent::Rebuild);
        refreshConnections();
    }
}

void ModMatrix::resetUserPresetState()
{
    // Takes the same route as the script method, so a reset can be undone when an undo manager is
    // in use.
    clearAllConnections();
}

juce::String ModMatrix::toBase64() const
{
    // fromBase64() builds its compressor with the same two arguments; both places have to change
    // together.
    modulation_matrix_cpp::Compressor compressor(2, 19);
    juce::MemoryBlock mb;

    if (compressor.compress(exportAsValueTree(), mb).failed())
        return {};

    // This is JUCE's own text form, which begins with the byte count and a dot, not standard
    // Base64. It has to remain one that MemoryBlockText::decode() can read.
    return mb.toBase64Encoding();
}

void ModMatrix::fromBase64(const juce::String& state)
{
    juce::ValueTree v;
    juce::MemoryBlock mb;

    if (MemoryBlockText::decode(state, mb))
    {
        modulation_matrix_cpp::Compressor compressor(2, 19);

        // A failed expansion may leave something in the tree, so it is replaced by an invalid one.
        // Text that cannot be decoded or expanded thus leaves the matrix without connections.
        if (compressor.expand(mb, v).failed())
            v = juce::ValueTree();
    }

    restoreFromValueTree(v);
}

//==============================================================================
// targets

ModMatrix::TargetDataBase::TargetDataBase(ScriptModulationMatrix& m)
    : SimpleTimer(m.getMainController() != nullptr ? m.getMainController()->getGlobalUIUpdater() : nullptr), matrix(&m)
{
    start();
}

ModMatrix::TargetDataBase::~TargetDataBase()
{
    // The timer is stopped first, so no further callback comes in. Clearing the weak references
    // then turns the popup functions that still point here into no-ops.
    stop();
    masterReference.clear();
}

ScriptingApi::Content::ScriptComponent* ModMatrix::TargetDataBase::getComponent() const
{
    // Null when the JSON named no existing component, so users of this pointer have to test it.
    return dynamic_cast<ScriptingApi::Content::ScriptComponent*>(component.getObject());
}

void ModMatrix::TargetDataBase::repaintComponent()
{
    // Cleared before the message is sent: a request arriving in between sets the flag again and is
    // served at the next timer tick instead of being lost.
    repaintPending.store(false);

    if (auto* c = getComponent())
        c->sendRepaintMessage();
}

void ModMatrix::TargetDataBase::timerCallback()
{
    const auto v = getDisplayValue();

    // The display value is polled, and the component is repainted only if it has changed or if a
    // repaint was asked for through the flag.
    if (v != lastDisplayValue || repaintPending.load())
    {
        lastDisplayValue = v;
        repaintComponent();
    }
}

void ModMatrix::TargetDataBase::initFromJSON(const juce::var& d)
{
    auto* m = matrix.get();
    // Reports an absent property by name. The lookup after it then works with an empty text, which
    // finds no module or component.
    const auto missing = [&](const char* name)
    {
        if (!d.hasProperty(name))
            reportObjectError(m, juce::String("JSON must have property \"") + name + "\"");
    };

    missing("ID");
    id = d.getProperty("ID", juce::var()).toString();

    missing("Target");
    {
        auto* mc = m != nullptr ? m->getMainController() : nullptr;
        auto* root = mc != nullptr ? static_cast<Processor*>(mc->getMainSynthChain()) : nullptr;
        const auto name = d.getProperty("Target", juce::var()).toString();
        targetModule = root != nullptr && name.isNotEmpty() ? ProcessorHelpers::findProcessorById(root, name) : nullptr;

        if (targetModule == nullptr)
            reportObjectError(m, "Target does not exist");
    }

    missing("Component");
    componentId = d.getProperty("Component", juce::var()).toString();
    {
        auto* p = m != nullptr ? m->getScriptProcessor() : nullptr;
        auto* content = p != nullptr ? p->getScriptingContent() : nullptr;
        auto* sc = content != nullptr && componentId.isNotEmpty()
                       ? content->getComponentWithName(juce::Identifier(componentId))
                       : nullptr;
        component = juce::var(sc);

        if (sc == nullptr)
            reportObjectError(m, "Component does not exist");
    }

    if (auto* sc = getComponent())
    {
        const auto read = [sc](const juce::Identifier& pid)
        {
            // A property that the component lacks or has not set reads as 0.
            auto v = sc->hasPropertyId(pid) ? sc->getPropertyValue(pid) : juce::var();
            return v.isVoid() || v.isUndefined() ? 0.0 : static_cast<double>(v);
        };

        range = ParameterRange(read("min"), read("max"));

        if (sc->hasPropertyId("middlePosition"))
        {
            const auto middle = read("middlePosition");
            const auto start = range.start;
            const auto end = range.end;

            // The skew puts the middle position at the half-way point. For 0 to 100 with a middle
            // of 25 it is log(0.5) / log(0.25) = 0.5, and 0.25 to the power of 0.5 is indeed 0.5.
            // A middle equal to the end would divide by log(1) = 0 and is left out, as is one
            // beyond the range.
            if (start <= middle && middle < juce::jmax(end, start))
                range.skew = std::log(0.5) / std::log((middle - start) / (end - start));
        }

        if (sc->hasPropertyId("stepSize"))
            range.interval = read("stepSize");

        // Comes after the step size and overrides it, because a combo box can only take whole item
        // numbers.
        if (dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(sc) != nullptr)
            range.interval = 1.0;
    }
}

void ModMatrix::TargetDataBase::setPopupDataOnComponent()
{
    if (auto* c = getComponent())
        c->setModulationPopupData(createPopupData());
}

juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> ModMatrix::TargetDataBase::createPopupData()
{
    auto* data = new MacroControlledObject::ModulationPopupData();
    // The reference is taken right away, so the data has an owner while the functions are attached
    // and is handed back without a gap.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> result(data);
    data->targetId = id;

    auto* m = matrix.get();

    if (m != nullptr)
        data->sourceNames = m->getSourceIds();

    // The edit function is attached only if a callback exists now; one that is set later does not
    // reach popup data already made.
    if (m != nullptr && m->getEditCallback())
    {
        // The functions are stored in data that the component keeps and that may outlive the
        // matrix and this target. They hold weak references and do nothing once the object is
        // gone.
        juce::WeakReference<ScriptModulationMatrix> weakMatrix(m);
        data->editFunction = [weakMatrix](const juce::String& text)
        {
            if (auto* mm = weakMatrix.get())
            {
                // Calls a copy of the holder, so the call is not disturbed if the script sets
                // another callback in the course of it.
                auto holder = mm->getEditCallback();
                holder.callWithText(text);
            }
        };
    }

    juce::WeakReference<TargetDataBase> weakThis(this);
    data->queryFunction = [weakThis](int sourceIndex, bool connected)
    {
        auto* t = weakThis.get();
        return t != nullptr && t->queryConnection(sourceIndex, connected);
    };
    data->toggleFunction = [weakThis](int sourceIndex, bool add)
    {
        // Goes through the script method connect(), so a click in the popup can be undone like a
        // call. An index outside the list gives an empty ID rather than a read past its end.
        if (auto* t = weakThis.get())
            if (auto* mm = t->getMatrix())
                mm->connect(mm->getSourceIds()[sourceIndex], t->getId(), add);
    };

    return result;
}

//==============================================================================
// undo

ModMatrix::MatrixUndoAction::MatrixUndoAction(ScriptModulationMatrix& m, int t, const juce::var& oldV,
                                              const juce::var& newV, const juce::String& source,
                                              const juce::String& target)
    : matrix(&m), type(t), oldValue(oldV), newValue(newV), sourceId(source), targetId(target)
{
}

bool ModMatrix::MatrixUndoAction::perform()
{
    auto* m = matrix.get();

    // An action may stay in the undo history after its matrix has been deleted. It then reports
    // failure and changes nothing.
    if (m == nullptr)
        return false;

    // Calls the apply methods and not the script methods of the same purpose: those would hand a
    // new action to the undo manager while this one is running.
    switch (type)
    {
    case ClearAll:
        m->clearAll();
        return true;
    case Connect:
        return m->applyConnection(sourceId, targetId, true);
    case Disconnect:
        return m->applyConnection(sourceId, targetId, false);
    case Intensity:
        return m->applyIntensity(sourceId, targetId, static_cast<float>(newValue));
    case Mode:
        return m->applyValueMode(sourceId, targetId, newValue.toString());
    case ConnectionData:
        m->applyConnectionData(newValue);
        return true;
    default:
        return false;
    }
}

bool ModMatrix::MatrixUndoAction::undo()
{
    auto* m = matrix.get();

    if (m == nullptr)
        return false;

    switch (type)
    {
    case ClearAll:
    // Both actions stored the whole matrix as text, so undo replaces all connections, including
    // any made since by a direct edit.
    case ConnectionData:
        m->fromBase64(oldValue.toString());
        return true;
    // Undone by the opposite edit, with the add flag reversed.
    case Connect:
        return m->applyConnection(sourceId, targetId, false);
    case Disconnect:
        return m->applyConnection(sourceId, targetId, true);
    case Intensity:
        return m->applyIntensity(sourceId, targetId, static_cast<float>(oldValue));
    case Mode:
        return m->applyValueMode(sourceId, targetId, oldValue.toString());
    default:
        return false;
    }
}

} // namespace runa

/*
 * Lets a script take part in loading and saving user presets and drive custom automation slots.
 * The constructor registers the object as a listener with the controller's preset service, to
 * which many calls are passed on. adjustPresetTree can hand a preset to the script as an object
 * and turn the edited object back into a tree; onPresetLoaded and onPresetSaved report the file
 * afterwards. Custom state goes through loadCustomState and saveCustomState, which call the script
 * synchronously. Automation values live in slots obtained from the service, and undo steps for
 * them come back into updateAutomationValues.
 */
#include "scripting/api/ScriptUserPresetHandler.h"

#include "core/util/FloatSanitizers.h"
#include "core/valuetree/Helpers.h"
#include "core/valuetree/VarTreeConversion.h"
#include "frontend/ProjectIdentity.h"
#include "scripting/api/ComponentValueText.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace runa
{

namespace script_user_preset_handler_cpp
{
using H = ScriptUserPresetHandler;

// Adapts the script's var arguments to the typed methods; those without a result for the script
// return undefined. The cast in self is unchecked and holds because the handler's own constructor
// registers these functions.
struct Wrapper
{
    static H& self(ApiClass* o) { return *static_cast<H*>(o); }
    static juce::var none() { return juce::var::undefined(); }

    static juce::var isOldVersion(ApiClass*, juce::var v) { return H::isOldVersion(v.toString()); }
    static juce::var isInternalPresetLoad(ApiClass* o) { return self(o).isInternalPresetLoad(); }
    static juce::var isCurrentlyLoadingPreset(ApiClass* o) { return self(o).isCurrentlyLoadingPreset(); }

    static juce::var setPostCallback(ApiClass* o, juce::var f)
    {
        self(o).setPostCallback(f);
        return none();
    }

    static juce::var setPostSaveCallback(ApiClass* o, juce::var f)
    {
        self(o).setPostSaveCallback(f);
        return none();
    }

    static juce::var setPreCallback(ApiClass* o, juce::var f)
    {
        self(o).setPreCallback(f);
        return none();
    }

    static juce::var setEnableUserPresetPreprocessing(ApiClass* o, juce::var process, juce::var unpack)
    {
        self(o).setEnableUserPresetPreprocessing(static_cast<bool>(process), static_cast<bool>(unpack));
        return none();
    }

    static juce::var setUseCustomUserPresetModel(ApiClass* o, juce::var load, juce::var save, juce::var persistent)
    {
        self(o).setUseCustomUserPresetModel(load, save, static_cast<bool>(persistent));
        return none();
    }

    static juce::var updateSaveInPresetComponents(ApiClass* o, juce::var obj)
    {
        self(o).updateSaveInPresetComponents(obj);
        return none();
    }

    static juce::var updateConnectedComponentsFromModuleState(ApiClass* o)
    {
        self(o).updateConnectedComponentsFromModuleState();
        return none();
    }

    static juce::var setUseUndoForPresetLoading(ApiClass* o, juce::var b)
    {
        self(o).setUseUndoForPresetLoading(static_cast<bool>(b));
        return none();
    }

    static juce::var createObjectForSaveInPresetComponents(ApiClass* o)
    {
        return self(o).createObjectForSaveInPresetComponents();
    }

    static juce::var getSecondsSinceLastPresetLoad(ApiClass* o) { return self(o).getSecondsSinceLastPresetLoad(); }

    static juce::var resetToDefaultUserPreset(ApiClass* o)
    {
        self(o).resetToDefaultUserPreset();
        return none();
    }

    static juce::var runTest(ApiClass* o)
    {
        self(o).runTest();
        return none();
    }

    static juce::var setCustomAutomation(ApiClass* o, juce::var data)
    {
        self(o).setCustomAutomation(data);
        return none();
    }

    static juce::var attachAutomationCallback(ApiClass* o, juce::var id, juce::var f, juce::var kind)
    {
        self(o).attachAutomationCallback(id.toString(), f, kind);
        return none();
    }

    static juce::var clearAttachedCallbacks(ApiClass* o)
    {
        self(o).clearAttachedCallbacks();
        return none();
    }

    static juce::var getAutomationIndex(ApiClass* o, juce::var id) { return self(o).getAutomationIndex(id.toString()); }

    static juce::var setAutomationValue(ApiClass* o, juce::var index, juce::var value)
    {
        return self(o).setAutomationValue(VarKind::toInt(index), static_cast<float>(value));
    }

    static juce::var updateAutomationValues(ApiClass* o, juce::var data, juce::var send, juce::var undo)
    {
        self(o).updateAutomationValues(data, send, static_cast<bool>(undo));
        return none();
    }

    static juce::var createObjectForAutomationValues(ApiClass* o) { return self(o).createObjectForAutomationValues(); }
};

/** Sets slot values on the controller's undo manager. A list of {id, value}
    objects remembers the previous value of each slot it names, so undo
    brings them back; an object remembers the previous value under each
    property that names a slot. */
class AutomationValueUndoAction : public juce::UndoableAction
{
public:
    // The previous values are read while the action is built, so it must be constructed before the
    // new values are applied. Names without a slot are left out of oldData.
    AutomationValueUndoAction(ScriptUserPresetHandler& h, const juce::var& data, dispatch::DispatchType n)
        : newData(data), kind(n), handler(&h)
    {
        auto* mc = h.getMainController();

        if (mc == nullptr)
            return;

        auto& service = mc->getUserPresetHandler();

        if (const auto* list = data.getArray())
        {
            juce::Array<juce::var> previous;

            for (const auto& element : *list)
            {
                const auto id = element.getProperty("id", {}).toString();

                if (auto slot = service.getCustomAutomationData(id))
                {
                    auto* entry = new juce::DynamicObject();
                    entry->setProperty("id", id);
                    entry->setProperty("value", slot->getLastValue());
                    previous.add(juce::var(entry));
                }
            }

            oldData = previous;
        }
        else if (auto* obj = data.getDynamicObject())
        {
            auto* previous = new juce::DynamicObject();

            for (const auto& p : obj->getProperties())
                if (auto slot = service.getCustomAutomationData(p.name.toString()))
                    previous->setProperty(p.name, slot->getLastValue());

            oldData = juce::var(previous);
        }
    }

    bool perform() override { return apply(newData); }
    bool undo() override { return apply(oldData); }

private:
    // Both directions call updateAutomationValues with undo switched off; with it on, each run
    // would open another transaction and add another action. The kind travels as a var and is read
    // back unchanged, for example asynchronous as 912.
    bool apply(const juce::var& data)
    {
        // An undo step can outlive the handler. The weak reference is then null and the step
        // reports failure.
        if (handler == nullptr)
            return false;

        handler->updateAutomationValues(data, ScriptUserPresetHandler::notificationKindToVar(kind), false);
        return true;
    }

    juce::var oldData, newData;
    const dispatch::DispatchType kind;
    juce::WeakReference<ScriptUserPresetHandler> handler;
};

// Narrows the dispatch kinds to those a slot's call takes: the two asynchronous kinds become one,
// and a kind not named here is sent synchronously.
juce::NotificationType toNotificationType(dispatch::DispatchType kind)
{
    switch (kind)
    {
    case dispatch::DispatchType::dontSendNotification:
        return juce::dontSendNotification;
    case dispatch::DispatchType::sendNotificationAsync:
    case dispatch::DispatchType::sendNotificationAsyncHiPriority:
        return juce::sendNotificationAsync;
    default:
        return juce::sendNotificationSync;
    }
}

using Triple = std::tuple<int, int, int>;

// Drops v and V and splits at the dots, so v1.2.10 becomes 1, 2, 10. Text without exactly three
// parts, such as 1.2, reads as 0, 0, 0 and so counts as older than 1.0.0.
Triple readVersion(const juce::String& text)
{
    auto parts = juce::StringArray::fromTokens(text.removeCharacters("vV"), ".", "");

    if (parts.size() != 3)
        return {0, 0, 0};

    return {VarKind::leadingInt(parts[0]), VarKind::leadingInt(parts[1]), VarKind::leadingInt(parts[2])};
}

const std::array<juce::Identifier, 3> moduleChildren{MainController::UserPresetHandler::idModules,
                                                     MainController::UserPresetHandler::idMidiAutomation,
                                                     MainController::UserPresetHandler::idMPEData};

// A ControlData root holds the controls below InterfaceData; another root has Content as a direct
// child. A missing level gives an invalid tree, which loops as empty.
juce::ValueTree findContent(const juce::ValueTree& root)
{
    if (root.hasType("ControlData"))
        return root.getChildWithName("InterfaceData").getChildWithName("Content");

    return root.getChildWithName("Content");
}

// With unpack, a value stored as text with the prefix JSON is parsed from its fifth character on,
// so JSON[1,2] becomes an array of 1 and 2, and the data text is converted with the control as
// context. Without unpack the properties go over as they are.
juce::var unpackControl(const juce::ValueTree& control, bool unpack)
{
    auto* entry = new juce::DynamicObject();
    juce::var result(entry);

    for (int i = 0; i < control.getNumProperties(); ++i)
    {
        const auto name = control.getPropertyName(i);
        auto value = control.getProperty(name);

        if (unpack && name == juce::Identifier("value") && value.isString() && value.toString().startsWith("JSON"))
            value = ScriptingApi::Content::parseStoredJSON(value.toString().substring(4));
        else if (unpack && name == juce::Identifier("data"))
            value = componentValueFromText(value.toString(), control);

        entry->setProperty(name, value);
    }

    return result;
}

// Reverse of unpackControl. An array or object under value is written as prefixed JSON text
// whatever unpack says, so a script may assign one even when it was given raw text; data is
// converted only with unpack.
juce::ValueTree packControl(const juce::var& element, bool unpack)
{
    juce::ValueTree control("Control");

    if (auto* obj = element.getDynamicObject())
    {
        // Properties are copied in the object's order, and the data step reads type from the
        // control built so far. For the waveform test to work, type has to come before data.
        for (const auto& p : obj->getProperties())
        {
            auto value = p.value;

            if (p.name == juce::Identifier("value") && (value.isArray() || value.isObject()))
                value = "JSON" + juce::JSON::toString(value, false, 15);
            else if (unpack && p.name == juce::Identifier("data"))
            {
                // a waveform's text left as it came keeps its data
                const bool keptText =
                    value.isString() && control.getProperty("type").toString() == "ScriptAudioWaveform";

                if (!keptText)
                    value = componentValueToText(value, control);
            }

            control.setProperty(p.name, value, nullptr);
        }
    }

    return control;
}

// A missing child becomes an empty object, so the script can set properties on it without testing
// for it first.
juce::var treeToObject(const juce::ValueTree& v)
{
    if (!v.isValid())
        return juce::var(new juce::DynamicObject());

    return valuetree::Helpers::treeToJsonObject(v);
}

// Undefined, or an object that cannot be converted, becomes an empty tree of the wanted type, so
// applyPresetObject has a child to append for each id.
juce::ValueTree objectToTree(const juce::var& obj, const juce::Identifier& type)
{
    if (!obj.isObject())
        return juce::ValueTree(type);

    auto v = valuetree::Helpers::jsonObjectToTree(obj, type, false);
    return v.isValid() ? v : juce::ValueTree(type);
}
} // namespace script_user_preset_handler_cpp

// The holders start without a function, so each callback is skipped until the script sets one. A
// null processor is accepted and gives a null controller.
ScriptUserPresetHandler::ScriptUserPresetHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      preCallback(p, this, juce::var(), 1), postCallback(p, this, juce::var(), 1),
      postSaveCallback(p, this, juce::var(), 1), customLoadCallback(p, this, juce::var(), 1),
      customSaveCallback(p, this, juce::var(), 1)
{
    using W = script_user_preset_handler_cpp::Wrapper;

    addFunction(RUNA_API_NAME("isOldVersion"), W::isOldVersion);
    addFunction(RUNA_API_NAME("isInternalPresetLoad"), W::isInternalPresetLoad);
    addFunction(RUNA_API_NAME("isCurrentlyLoadingPreset"), W::isCurrentlyLoadingPreset);
    addFunction(RUNA_API_NAME("setPostCallback"), W::setPostCallback);
    addFunction(RUNA_API_NAME("setPostSaveCallback"), W::setPostSaveCallback);
    addFunction(RUNA_API_NAME("setPreCallback"), W::setPreCallback);
    addFunction(RUNA_API_NAME("setEnableUserPresetPreprocessing"), W::setEnableUserPresetPreprocessing);
    addFunction(RUNA_API_NAME("setUseCustomUserPresetModel"), W::setUseCustomUserPresetModel);
    addFunction(RUNA_API_NAME("updateSaveInPresetComponents"), W::updateSaveInPresetComponents);
    addFunction(RUNA_API_NAME("updateConnectedComponentsFromModuleState"), W::updateConnectedComponentsFromModuleState);
    addFunction(RUNA_API_NAME("setUseUndoForPresetLoading"), W::setUseUndoForPresetLoading);
    addFunction(RUNA_API_NAME("createObjectForSaveInPresetComponents"), W::createObjectForSaveInPresetComponents);
    addFunction(RUNA_API_NAME("getSecondsSinceLastPresetLoad"), W::getSecondsSinceLastPresetLoad);
    addFunction(RUNA_API_NAME("resetToDefaultUserPreset"), W::resetToDefaultUserPreset);
    addFunction(RUNA_API_NAME("runTest"), W::runTest);
    addFunction(RUNA_API_NAME("setCustomAutomation"), W::setCustomAutomation);
    addFunction(RUNA_API_NAME("attachAutomationCallback"), W::attachAutomationCallback);
    addFunction(RUNA_API_NAME("clearAttachedCallbacks"), W::clearAttachedCallbacks);
    addFunction(RUNA_API_NAME("getAutomationIndex"), W::getAutomationIndex);
    addFunction(RUNA_API_NAME("setAutomationValue"), W::setAutomationValue);
    addFunction(RUNA_API_NAME("updateAutomationValues"), W::updateAutomationValues);
    addFunction(RUNA_API_NAME("createObjectForAutomationValues"), W::createObjectForAutomationValues);

    // Registered last, when the holders exist and a notification can be handled. The destructor
    // unregisters first for the same reason.
    if (auto* mc = getMainController())
        mc->getUserPresetHandler().addListener(this);
}

ScriptUserPresetHandler::~ScriptUserPresetHandler()
{
    if (auto* mc = getMainController())
        mc->getUserPresetHandler().removeListener(this);

    // Cuts the weak references, so an action still held by the undo manager finds no handler
    // instead of one being destroyed.
    masterReference.clear();
    clearAttachedCallbacks();
}

std::shared_ptr<DebugInformationBase> ScriptUserPresetHandler::debugChildAt(int index) const
{
    if (index == 0)
        return preCallback.createDebugObject("preCallback");

    if (index == 1)
        return postCallback.createDebugObject("postCallback");

    return nullptr;
}

// Compares number by number: 1.2.10 is older than 1.10.0 because 2 is below 10, though as text it
// would sort after it. An equal version is not old.
bool ScriptUserPresetHandler::isOldVersion(const juce::String& version)
{
    using namespace script_user_preset_handler_cpp;
    return readVersion(version) < readVersion(getProductVersion());
}

bool ScriptUserPresetHandler::isInternalPresetLoad() const
{
    auto* mc = getMainController();
    return mc != nullptr && mc->getUserPresetHandler().isInternalPresetLoad();
}

bool ScriptUserPresetHandler::isCurrentlyLoadingPreset() const
{
    auto* mc = getMainController();
    return mc != nullptr && mc->getUserPresetHandler().isCurrentlyLoadingPreset();
}

// Replaces the whole holder, so the retain, the call source and the this-object have to be set
// after the assignment; set earlier, they would belong to the holder that is overwritten. The
// function is called with one argument.
void ScriptUserPresetHandler::setCallback(WeakCallbackHolder& target, const juce::var& f,
                                          const juce::String& sourceName, bool withThis)
{
    target = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    target.retainFunction();
    target.registerCallSource(this, sourceName);

    if (withThis)
        target.setThisObject(this);
}

void ScriptUserPresetHandler::setPreCallback(const juce::var& f)
{
    setCallback(preCallback, f, "preCallback", true);
}

void ScriptUserPresetHandler::setPostCallback(const juce::var& f)
{
    setCallback(postCallback, f, "postCallback", true);
}

void ScriptUserPresetHandler::setPostSaveCallback(const juce::var& f)
{
    setCallback(postSaveCallback, f, "postCallback", true);
}

void ScriptUserPresetHandler::setEnableUserPresetPreprocessing(bool shouldProcess, bool shouldUnpack)
{
    // adjustPresetTree reads both settings at the next load. Unpacking has no effect while
    // processing is off, since the script then gets a file instead of an object.
    processBeforeLoading = shouldProcess;
    unpackComplexData = shouldUnpack;
}

void ScriptUserPresetHandler::setUseCustomUserPresetModel(const juce::var& loadCallback, const juce::var& saveCallback,
                                                          bool usePersistentObject)
{
    // Both functions are tried in temporary holders first. If either cannot be called, the earlier
    // callbacks and the service's model stay as they were, so a load function is not installed
    // without its save function.
    if (!WeakCallbackHolder(getScriptProcessor(), loadCallback, 1) ||
        !WeakCallbackHolder(getScriptProcessor(), saveCallback, 1))
        return;

    setCallback(customLoadCallback, loadCallback, "customLoadCallback", false);
    setCallback(customSaveCallback, saveCallback, "customSaveCallback", false);

    if (auto* mc = getMainController())
        mc->getUserPresetHandler().setUseCustomUserPresetModel(true, usePersistentObject);
}

ScriptingApi::Content* ScriptUserPresetHandler::getContent() const
{
    auto* p = getScriptProcessor();
    return p != nullptr ? p->getScriptingContent() : nullptr;
}

// The control types are left out of the object; updateSaveInPresetComponents looks them up again
// by id.
juce::var ScriptUserPresetHandler::createObjectForSaveInPresetComponents() const
{
    auto* content = getContent();

    if (content == nullptr)
        return juce::var(new juce::DynamicObject());

    auto tree = content->exportAsValueTree();

    // A ValueTree is a handle to shared data, so removing the property through this copy changes
    // the exported tree itself.
    for (auto child : tree)
        child.removeProperty("type", nullptr);

    return varFromValueTree(tree);
}

// Takes back an object in the form createObjectForSaveInPresetComponents makes. The type is set
// from the live component with the same id and overrides one the script wrote; a control without
// such a component gets none added.
void ScriptUserPresetHandler::updateSaveInPresetComponents(const juce::var& obj)
{
    auto* content = getContent();

    if (content == nullptr)
        return;

    auto tree = valueTreeFromVar(obj, "Content");

    for (auto child : tree)
    {
        if (auto* c = content->getComponentWithName(child.getProperty("id").toString()))
            child.setProperty("type", c->getScriptObjectProperty("type"), nullptr);
    }

    content->restoreAllControlsFromPreset(tree);
}

void ScriptUserPresetHandler::updateConnectedComponentsFromModuleState()
{
    if (auto* content = getContent())
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            if (auto* c = content->getComponent(i))
                c->updateValueFromProcessorConnection();
        }
    }
}

void ScriptUserPresetHandler::setUseUndoForPresetLoading(bool shouldUseUndoManager)
{
    if (auto* mc = getMainController())
        mc->getUserPresetHandler().setUseUndoForPresetLoading(shouldUseUndoManager);
}

double ScriptUserPresetHandler::getSecondsSinceLastPresetLoad() const
{
    auto* mc = getMainController();
    return mc != nullptr ? mc->getUserPresetHandler().getSecondsSinceLastPresetLoad() : 0.0;
}

// A default preset is optional. Without one the manager is null, and the script gets an error
// instead of a call that silently does nothing; a missing controller takes the same path.
void ScriptUserPresetHandler::resetToDefaultUserPreset()
{
    auto* mc = getMainController();
    auto* manager = mc != nullptr ? mc->getUserPresetHandler().getDefaultPresetManager() : nullptr;

    if (manager == nullptr)
    {
        reportObjectError(this, "You need to set a default user preset in order to user this method");
        return;
    }

    manager->resetToDefault();
}

// Checks that the script's save and load functions agree: the state is saved, loaded back and
// saved again, and both saves must give the same JSON text. If loading turns a saved 0.5 into 0,
// the second text differs and the result is false. The load really runs, so it acts on the live
// state. Without the custom model there is nothing to compare and the result is true.
bool ScriptUserPresetHandler::runTest()
{
    auto* mc = getMainController();

    if (mc == nullptr || !mc->getUserPresetHandler().isUsingCustomUserPresetModel())
        return true;

    const auto first = saveCustomState("test_save");
    loadCustomState(first);
    const auto second = saveCustomState("test_save");
    return juce::JSON::toString(first, false, 15) == juce::JSON::toString(second, false, 15);
}

//==============================================================================
ScriptUserPresetHandler::AttachedCallback::AttachedCallback(ScriptUserPresetHandler& parent, AutomationData::Ptr slot,
                                                            const juce::var& f, dispatch::DispatchType n)
    : data(std::move(slot)), listener(parent.getMainController()->getRootDispatcher(), *this,
                                      [this](int index, float value) { onValueChange(index, value); }),
      asyncCallback(parent.getScriptProcessor(), nullptr, juce::var(), 2),
      syncCallback(parent.getScriptProcessor(), nullptr, juce::var(), 2), kind(n)
{
    // One of the two holders gets the function, and onValueChange picks it by the same test, so
    // the two tests have to change together. High-priority asynchronous notifications use the
    // synchronous holder.
    auto& target = kind == dispatch::DispatchType::sendNotificationAsync ? asyncCallback : syncCallback;
    target = WeakCallbackHolder(parent.getScriptProcessor(), nullptr, f, 2);
    target.retainFunction();

    // Listening starts last, when the function is in place, so a change cannot arrive at an empty
    // holder. The controller and the slot must not be null; attachAutomationCallback checks both
    // beforehand.
    listener.addListenerToSlotGroup(data->getValueSource(), 0, kind);
}

ScriptUserPresetHandler::AttachedCallback::~AttachedCallback() = default;

void ScriptUserPresetHandler::AttachedCallback::onValueChange(int index, float value)
{
    const juce::var args[2] = {juce::var(index), juce::var(value)};

    if (kind == dispatch::DispatchType::sendNotificationAsync)
    {
        if (asyncCallback)
            asyncCallback.call(args, 2);
    }
    else if (syncCallback)
        syncCallback.callSync(args, 2);
}

// Scripts pass one of the numbers 911 to 913 or a plain flag. Another number is judged as a flag:
// 1 means synchronous, 0 means whenFalse. That fallback differs by caller: an attached callback
// becomes asynchronous, while an update of values sends nothing.
dispatch::DispatchType ScriptUserPresetHandler::readNotificationKind(const juce::var& v,
                                                                     dispatch::DispatchType whenFalse)
{
    if (v.isInt() || v.isInt64() || v.isDouble())
    {
        switch (VarKind::toInt(v))
        {
        case 911:
            return dispatch::DispatchType::sendNotificationSync;
        case 912:
            return dispatch::DispatchType::sendNotificationAsync;
        case 913:
            return dispatch::DispatchType::sendNotificationAsyncHiPriority;
        default:
            break;
        }
    }

    return static_cast<bool>(v) ? dispatch::DispatchType::sendNotificationSync : whenFalse;
}

// Counterpart of readNotificationKind, used when an undo action calls updateAutomationValues.
// dontSendNotification becomes false, which reads back as itself because updateAutomationValues
// passes that kind as whenFalse.
juce::var ScriptUserPresetHandler::notificationKindToVar(dispatch::DispatchType kind)
{
    switch (kind)
    {
    case dispatch::DispatchType::sendNotificationSync:
    case dispatch::DispatchType::sendNotification:
        return 911;
    case dispatch::DispatchType::sendNotificationAsync:
        return 912;
    case dispatch::DispatchType::sendNotificationAsyncHiPriority:
        return 913;
    default:
        return false;
    }
}

// Builds the complete new list first and hands it to the service in one call, which can refuse it.
// Data that is not a list is ignored, but an empty list is passed on.
void ScriptUserPresetHandler::setCustomAutomation(const juce::var& automationData)
{
    auto* mc = getMainController();
    const auto* list = automationData.getArray();

    if (mc == nullptr || list == nullptr)
        return;

    AutomationData::List slots;

    for (const auto& entry : *list)
    {
        // The index is the number of slots made so far, which is the entry's place in the list:
        // the third entry gets 2.
        AutomationData::Ptr slot = new AutomationData(slots, mc, slots.size(), entry);

        if (slot->getResult().failed())
            reportObjectError(this, slot->getId() + " - " + slot->getResult().getErrorMessage());

        slots.add(slot);
    }

    if (!mc->getUserPresetHandler().setCustomAutomationData(slots))
        reportObjectError(this, "you need to enable setUseCustomDataModel() before calling this method");
}

// Keeps at most one callback per id. The old one is removed before the new function is tested, so
// attaching a value that cannot be called, such as undefined, detaches the id.
void ScriptUserPresetHandler::attachAutomationCallback(const juce::String& automationId,
                                                       const juce::var& updateCallback, const juce::var& isSynchronous)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    const auto kind = readNotificationKind(isSynchronous, dispatch::DispatchType::sendNotificationAsync);
    auto slot = mc->getUserPresetHandler().getCustomAutomationData(automationId);

    if (slot == nullptr)
    {
        reportObjectError(this, automationId + " not found");
        return;
    }

    for (int i = 0; i < attachedCallbacks.size(); ++i)
    {
        if (attachedCallbacks[i]->data->getId() == automationId)
        {
            attachedCallbacks.remove(i);
            reportObjectError(this, "removing old attached callback for " + automationId);
            break;
        }
    }

    if (WeakCallbackHolder(getScriptProcessor(), updateCallback, 2))
        attachedCallbacks.add(new AttachedCallback(*this, slot, updateCallback, kind));
}

void ScriptUserPresetHandler::clearAttachedCallbacks()
{
    // Going from the end, each removal leaves the lower indices valid.
    for (int i = attachedCallbacks.size() - 1; i >= 0; --i)
        attachedCallbacks.remove(i);
}

int ScriptUserPresetHandler::getAutomationIndex(const juce::String& automationId) const
{
    auto* mc = getMainController();

    if (mc == nullptr || !mc->getUserPresetHandler().isUsingCustomDataModel())
        return -1;

    return mc->getUserPresetHandler().getCustomAutomationIndex(automationId);
}

bool ScriptUserPresetHandler::setAutomationValue(int automationIndex, float newValue)
{
    auto* mc = getMainController();

    if (mc == nullptr || !mc->getUserPresetHandler().isUsingCustomDataModel())
        return false;

    if (auto slot = mc->getUserPresetHandler().getCustomAutomationData(automationIndex))
    {
        slot->call(newValue, juce::sendNotificationSync);
        return true;
    }

    return false;
}

// A whole number makes each slot refresh from its connection with that number; this is handled
// before the undo branch and so is never an undo step. A list of id and value objects sets the
// named slots. With useUndoManager the data is wrapped in an action, whose perform comes back here
// with undo off and reaches the list code.
void ScriptUserPresetHandler::updateAutomationValues(const juce::var& data, const juce::var& sendMessage,
                                                     bool useUndoManager)
{
    using namespace script_user_preset_handler_cpp;

    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto& service = mc->getUserPresetHandler();
    const auto kind = readNotificationKind(sendMessage, dispatch::DispatchType::dontSendNotification);

    if (data.isInt() || data.isInt64())
    {
        for (int i = 0; i < service.getNumCustomAutomationData(); ++i)
            if (auto slot = service.getCustomAutomationData(i))
                slot->updateFromConnection(VarKind::toInt(data));

        return;
    }

    if (useUndoManager)
    {
        auto* um = mc->getControlUndoManager();
        // The new transaction makes this update an undo step of its own, apart from earlier
        // changes. perform runs the action at once, so the values are set before this method
        // returns.
        um->beginNewTransaction();
        um->perform(new AutomationValueUndoAction(*this, data, kind));
        return;
    }

    auto* list = data.getArray();

    if (list == nullptr)
    {
        if (data.getDynamicObject() != nullptr)
            reportObjectError(this, "data must be a list of JSON objects with the structure {\"id\": \"My ID\", "
                                    "\"value\": 0.5}");
        return;
    }

    // An id without a slot sorts as index 0; the loop below then skips it.
    const auto indexOf = [&service](const juce::var& element)
    { return juce::jmax(0, service.getCustomAutomationIndex(element.getProperty("id", {}).toString())); };

    // Slots are set in index order, not list order: ids with the indices 2, 0, 1 are applied as 0,
    // 1, 2. The sort works on the var's own array, so the caller's list is reordered too. Being
    // stable, it keeps two entries for the same id in their given order, and the later one wins.
    std::stable_sort(list->begin(), list->end(),
                     [&indexOf](const juce::var& a, const juce::var& b) { return indexOf(a) < indexOf(b); });

    for (const auto& element : *list)
    {
        if (auto slot = service.getCustomAutomationData(element.getProperty("id", {}).toString()))
        {
            // A missing value counts as 0. The number comes straight from a script, so it is
            // sanitised before the slot gets it.
            auto value = static_cast<float>(element.getProperty("value", 0.0));
            FloatSanitizers::sanitizeFloatNumber(value);
            slot->call(value, toNotificationType(kind));
        }
    }
}

// The list is in slot order and has the form updateAutomationValues takes, so a script can keep it
// and pass it back later to restore the values.
juce::var ScriptUserPresetHandler::createObjectForAutomationValues() const
{
    juce::Array<juce::var> result;

    if (auto* mc = getMainController())
    {
        auto& service = mc->getUserPresetHandler();

        for (int i = 0; i < service.getNumCustomAutomationData(); ++i)
        {
            if (auto slot = service.getCustomAutomationData(i))
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty("id", slot->getId());
                entry->setProperty("value", slot->getLastValue());
                result.add(juce::var(entry));
            }
        }
    }

    return result;
}

// Content is an array even when the preset has no controls, and each module child is an object
// even when the preset lacks it, so the script can edit them without tests. A preset without a
// Version gives a void version.
juce::var ScriptUserPresetHandler::createPresetObject(const juce::ValueTree& preset, bool unpack)
{
    using namespace script_user_preset_handler_cpp;

    auto* obj = new juce::DynamicObject();
    juce::var result(obj);

    obj->setProperty("version", preset.hasProperty("Version") ? preset.getProperty("Version") : juce::var());

    juce::Array<juce::var> controls;

    for (const auto& control : findContent(preset))
        controls.add(unpackControl(control, unpack));

    obj->setProperty("Content", controls);

    for (const auto& id : moduleChildren)
        obj->setProperty(id, treeToObject(preset.getChildWithName(id)));

    return result;
}

// Works on a copy, so the tree passed in stays as it was. The root's own properties, Version among
// them, come from that copy and are not read from the object.
juce::ValueTree ScriptUserPresetHandler::applyPresetObject(const juce::ValueTree& preset, const juce::var& obj,
                                                           bool unpack)
{
    using namespace script_user_preset_handler_cpp;

    if (!obj.isObject())
        return preset;

    auto copy = preset.createCopy();
    auto content = findContent(copy);

    // The controls are replaced as a whole: one that the script took out of the list is gone from
    // the preset, and a missing list leaves none. A preset without a Content tree gets no
    // controls.
    if (content.isValid())
    {
        content.removeAllChildren(nullptr);

        if (const auto* list = obj.getProperty("Content", {}).getArray())
        {
            for (const auto& element : *list)
                content.appendChild(packControl(element, unpack), nullptr);
        }
    }

    // The old module children go first and the new ones are appended in list order, so none
    // appears twice. Removing a child the preset does not have does nothing.
    for (const auto& id : moduleChildren)
        copy.removeChild(copy.getChildWithName(id), nullptr);

    for (const auto& id : moduleChildren)
        copy.appendChild(objectToTree(obj.getProperty(id, {}), id), nullptr);

    return copy;
}

// With no callback, or with processing off, the tree comes back untouched; in the second case the
// script learns only which file is concerned.
juce::ValueTree ScriptUserPresetHandler::adjustPresetTree(const juce::ValueTree& v, const juce::File& f)
{
    if (!preCallback)
        return v;

    // Both settings are read once, so a callback that changes them cannot make the conversion back
    // differ from the conversion before it.
    const bool process = processBeforeLoading.load();
    const bool unpack = unpackComplexData.load();

    juce::var arg =
        process ? createPresetObject(v, unpack) : juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), f));

    // The script edits the object that arg refers to, so its changes are there after the call
    // without a return value. A queued call would run too late, after the tree had been returned.
    preCallback.callSync(&arg, 1);

    return process ? applyPresetObject(v, arg, unpack) : v;
}

// A file that does not exist is passed as an empty var, and the callback still runs. Nothing is
// read back, so call is enough here and callSync is not needed.
void ScriptUserPresetHandler::callWithFile(WeakCallbackHolder& callback, const juce::File& f)
{
    if (!callback)
        return;

    juce::var arg;

    if (f.existsAsFile())
        arg = juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), f));

    callback.call(&arg, 1);
}

void ScriptUserPresetHandler::onPresetLoaded(const juce::File& newPreset)
{
    callWithFile(postCallback, newPreset);
}

void ScriptUserPresetHandler::onPresetSaved(const juce::File& f)
{
    callWithFile(postSaveCallback, f);
}

// Runs synchronously, so the script has taken over the state when this returns; runTest depends on
// that for its second save.
void ScriptUserPresetHandler::loadCustomState(const juce::var& obj)
{
    if (customLoadCallback)
        customLoadCallback.callSync(&obj, 1);
}

// An empty var stands both for no callback and for a call that failed, so the caller cannot tell
// the two apart.
juce::var ScriptUserPresetHandler::saveCustomState(const juce::String& presetName)
{
    if (!customSaveCallback)
        return {};

    const juce::var arg(presetName);
    juce::var result;

    if (customSaveCallback.callSync(&arg, 1, &result).failed())
        return {};

    return result;
}

} // namespace runa

#include "scripting/components/ScriptComponent.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/IdentifierCache.h"
#include "core/util/StoredNumber.h"
#include "css/CSSRootComponent.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Chain.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/Modulation.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/graphics/CSSLaf.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"
#include "ui/frontend/MacroControlledObject.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <array>

namespace runa
{

namespace script_component_cpp
{

using Component = ScriptingApi::Content::ScriptComponent;

const char* const baseIds[Component::numProperties] = {"text",
                                                       "visible",
                                                       "enabled",
                                                       "locked",
                                                       "x",
                                                       "y",
                                                       "width",
                                                       "height",
                                                       "min",
                                                       "max",
                                                       "defaultValue",
                                                       "tooltip",
                                                       "bgColour",
                                                       "itemColour",
                                                       "itemColour2",
                                                       "textColour",
                                                       "macroControl",
                                                       "saveInPreset",
                                                       "isPluginParameter",
                                                       "pluginParameterName",
                                                       "isMetaParameter",
                                                       "linkedTo",
                                                       "automationID",
                                                       "useUndoManager",
                                                       "parentComponent",
                                                       "processorId",
                                                       "parameterId"};

Component& self(ApiClass* o)
{
    return *static_cast<Component*>(o);
}

bool onScriptingThread(ProcessorWithScriptingContent* p)
{
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr && mc->getKillStateHandler().getCurrentThread() == ThreadRole::ScriptingThread;
}

/** The first node at any depth whose "id" equals the value. */
juce::ValueTree findComponentTree(const juce::ValueTree& t, const juce::var& id)
{
    if (t.getProperty("id") == id)
        return t;

    for (const auto& child : t)
        if (auto found = findComponentTree(child, id); found.isValid())
            return found;

    return {};
}

struct Wrapper
{
    static juce::var set(ApiClass* o, juce::var id, juce::var v)
    {
        self(o).setPropertyFromScript(id.toString(), v);
        return {};
    }
    static juce::var get(ApiClass* o, juce::var id) { return self(o).getPropertyFromScript(id.toString()); }
    static juce::var getId(ApiClass* o) { return self(o).getName().toString(); }
    static juce::var getValue(ApiClass* o) { return self(o).getValue(); }
    static juce::var setValue(ApiClass* o, juce::var v)
    {
        self(o).setValue(v);
        return {};
    }
    static juce::var setValueNormalized(ApiClass* o, juce::var v)
    {
        self(o).setValueNormalized(static_cast<double>(v));
        return {};
    }
    static juce::var setValueWithUndo(ApiClass* o, juce::var v)
    {
        self(o).setValueWithUndo(v);
        return {};
    }
    static juce::var getValueNormalized(ApiClass* o) { return self(o).getValueNormalized(); }
    static juce::var setColour(ApiClass* o, juce::var id, juce::var c)
    {
        self(o).setColour(StoredNumber::toInt(id), static_cast<int>(StoredNumber::toInt64(c)));
        return {};
    }
    static juce::var setPosition(ApiClass* o, juce::var x, juce::var y, juce::var w, juce::var h)
    {
        self(o).setPosition(StoredNumber::toInt(x), StoredNumber::toInt(y), StoredNumber::toInt(w),
                            StoredNumber::toInt(h));
        return {};
    }
    static juce::var setTooltip(ApiClass* o, juce::var t)
    {
        self(o).setPropertyValueAt(Component::tooltip, t.toString(), false);
        return {};
    }
    static juce::var showControl(ApiClass* o, juce::var v)
    {
        self(o).setPropertyChecked("visible", static_cast<bool>(v), true);
        return {};
    }
    static juce::var addToMacroControl(ApiClass* o, juce::var i)
    {
        self(o).addToMacroControl(StoredNumber::toInt(i));
        return {};
    }
    static juce::var getWidth(ApiClass* o) { return StoredNumber::toInt(self(o).getPropertyValueAt(Component::width)); }
    static juce::var getHeight(ApiClass* o)
    {
        return StoredNumber::toInt(self(o).getPropertyValueAt(Component::height));
    }
    static juce::var getLocalBounds(ApiClass* o, juce::var r)
    {
        return self(o).getLocalBounds(static_cast<float>(static_cast<double>(r)));
    }
    static juce::var getChildComponents(ApiClass* o)
    {
        juce::Array<juce::var> list;

        for (auto* c : self(o).getChildComponents())
            list.add(juce::var(c));

        return list;
    }
    static juce::var changed(ApiClass* o)
    {
        self(o).changed();
        return {};
    }
    static juce::var getGlobalPositionX(ApiClass* o) { return self(o).getGlobalPositionX(); }
    static juce::var getGlobalPositionY(ApiClass* o) { return self(o).getGlobalPositionY(); }
    static juce::var setControlCallback(ApiClass* o, juce::var f)
    {
        self(o).setControlCallback(f);
        return {};
    }
    static juce::var getAllProperties(ApiClass* o) { return self(o).getAllPropertyIds(); }
    static juce::var setZLevel(ApiClass* o, juce::var l)
    {
        self(o).setZLevel(l.toString());
        return {};
    }
    static juce::var setKeyPressCallback(ApiClass* o, juce::var f)
    {
        self(o).setKeyPressCallback(f);
        return {};
    }
    static juce::var setConsumedKeyPresses(ApiClass* o, juce::var k)
    {
        self(o).setConsumedKeyPresses(k);
        return {};
    }
    static juce::var loseFocus(ApiClass* o)
    {
        self(o).loseFocus();
        return {};
    }
    static juce::var grabFocus(ApiClass* o)
    {
        self(o).grabFocus();
        return {};
    }
    static juce::var setLocalLookAndFeel(ApiClass* o, juce::var laf)
    {
        self(o).setLocalLookAndFeel(laf);
        return {};
    }
    static juce::var sendRepaintMessage(ApiClass* o)
    {
        self(o).sendRepaintMessage();
        return {};
    }
    static juce::var fadeComponent(ApiClass* o, juce::var v, juce::var ms)
    {
        self(o).fadeComponent(static_cast<bool>(v), StoredNumber::toInt(ms));
        return {};
    }
    static juce::var updateValueFromProcessorConnection(ApiClass* o)
    {
        self(o).updateValueFromProcessorConnection();
        return {};
    }
    static juce::var setStyleSheetProperty(ApiClass* o, juce::var n, juce::var v, juce::var t)
    {
        self(o).setStyleSheetProperty(n.toString(), v, t.toString());
        return {};
    }
    static juce::var setStyleSheetClass(ApiClass* o, juce::var c)
    {
        self(o).setStyleSheetClass(c.toString());
        return {};
    }
    static juce::var setStyleSheetPseudoState(ApiClass* o, juce::var s)
    {
        self(o).setStyleSheetPseudoState(s.toString());
        return {};
    }
};

/** The components the calling thread is setting, innermost last: a link
    cycle stops at a component already on it. */
struct SettingStack
{
    static constexpr int MaxDepth = 32;

    bool contains(const void* c) const noexcept
    {
        for (int i = 0; i < size; ++i)
            if (items[static_cast<size_t>(i)] == c)
                return true;

        return false;
    }

    std::array<const void*, MaxDepth> items{};
    int size = 0;
};

thread_local SettingStack settingStack;

} // namespace script_component_cpp

//==============================================================================
/** A component's place among the targets of a global cable. Values sent on
    the cable do not reach the component. */
class ScriptingApi::Content::ScriptComponent::GlobalCableConnection
    : public weavenet::routing::GlobalRoutingManager::CableTargetBase
{
public:
    explicit GlobalCableConnection(ScriptComponent& c) : component(c) {}

    ~GlobalCableConnection() override
    {
        if (cable != nullptr)
            cable->removeTarget(this);
    }

    void selectCallback() override {}
    juce::String getTargetId() const override { return component.getGlobalCableTargetId(); }
    void sendValue(double) override {}
    juce::Path getTargetIcon() const override
    {
        // a plug on a curved cable
        juce::Path p;
        p.addRoundedRectangle(0.0f, 0.0f, 6.0f, 10.0f, 1.5f);
        p.addRectangle(1.0f, -3.0f, 1.2f, 3.0f);
        p.addRectangle(3.8f, -3.0f, 1.2f, 3.0f);
        juce::Path cord;
        cord.startNewSubPath(3.0f, 10.0f);
        cord.cubicTo(3.0f, 16.0f, 12.0f, 12.0f, 12.0f, 18.0f);
        juce::PathStrokeType(1.5f).createStrokedPath(cord, cord);
        p.addPath(cord);
        return p;
    }

    void connectToCable(const juce::String& cableId)
    {
        using RM = weavenet::routing::GlobalRoutingManager;

        if (cable != nullptr)
            cable->removeTarget(this);

        cable = nullptr;
        auto* sp = component.getScriptProcessor();
        auto manager = RM::getOrCreate(sp != nullptr ? sp->getMainController() : nullptr);

        if (manager == nullptr || cableId.isEmpty())
            return;

        cable = dynamic_cast<RM::Cable*>(manager->getSlotBase(cableId, RM::SlotBase::SlotType::Cable).get());

        if (cable != nullptr)
            cable->addTarget(this);
    }

    weavenet::routing::GlobalRoutingManager::Cable::Ptr cable;

private:
    ScriptComponent& component;
};

//==============================================================================
ScriptingApi::Content::ScriptComponent::ZLevelListener::~ZLevelListener()
{
    masterReference.clear();
}

ScriptingApi::Content::ScriptComponent::ScriptComponent(ProcessorWithScriptingContent* p, Content* parentContent,
                                                        const juce::Identifier& componentName, int numConstants)
    : ConstScriptingObject(p, numConstants), UpdateDispatcher::Listener(parentContent != nullptr
                                                                            ? parentContent->getUpdateDispatcher()
                                                                            : nullptr),
      parent(parentContent), name(componentName),
      callbackSender(*this, parentContent != nullptr ? parentContent->getUpdateDispatcher() : nullptr)
{
    using namespace script_component_cpp;

    // the weak-reference masters exist before any thread queues this object
    juce::WeakReference<UpdateDispatcher::Listener> warmSelf(static_cast<UpdateDispatcher::Listener*>(this));
    juce::WeakReference<UpdateDispatcher::Listener> warmSender(&callbackSender);
    WeakPtr warmComponent(this);

    // sent from the script thread, delivered on the message thread: through queues, not the last value
    fadeBroadcaster.enableQueue(8);
    repaintBroadcaster.enableQueue(8);

    if (parent != nullptr && !componentName.isNull())
        propertyTree = parent->getValueTreeForComponent(componentName.toString());
    else if (componentName.isNull())
        propertyTree = juce::ValueTree("Component");

    static const auto baseIdentifiers = []()
    {
        juce::Array<juce::Identifier> ids;

        for (const auto* id : baseIds)
            ids.add(juce::Identifier(id));

        return ids;
    }();

    propertyIds.addArray(baseIdentifiers);

    ScriptComponent::applyTypeDeactivations();

    const std::pair<int, juce::var> defaults[] = {{text, componentName.toString()},
                                                  {visible, true},
                                                  {enabled, true},
                                                  {locked, false},
                                                  {min, 0.0},
                                                  {max, 1.0},
                                                  {tooltip, ""},
                                                  {bgColour, static_cast<juce::int64>(0x55FFFFFF)},
                                                  {itemColour, static_cast<juce::int64>(0x66333333)},
                                                  {itemColour2, static_cast<juce::int64>(0xFB111111)},
                                                  {textColour, static_cast<juce::int64>(0xFFFFFFFF)},
                                                  {macroControl, -1},
                                                  {saveInPreset, true},
                                                  {defaultValue, 0},
                                                  {isPluginParameter, false},
                                                  {pluginParameterName, ""},
                                                  {isMetaParameter, false},
                                                  {automationID, ""},
                                                  {linkedTo, ""},
                                                  {useUndoManager, false},
                                                  {parentComponent, ""},
                                                  {processorId, " "},
                                                  {parameterId, ""}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    using W = Wrapper;
    RUNA_ADD_API_METHOD(W, set);
    RUNA_ADD_API_METHOD(W, get);
    RUNA_ADD_API_METHOD(W, getId);
    RUNA_ADD_API_METHOD(W, getValue);
    RUNA_ADD_API_METHOD(W, setValue);
    RUNA_ADD_API_METHOD(W, setValueNormalized);
    RUNA_ADD_API_METHOD(W, setValueWithUndo);
    RUNA_ADD_API_METHOD(W, getValueNormalized);
    RUNA_ADD_API_METHOD(W, setColour);
    RUNA_ADD_API_METHOD(W, setPosition);
    RUNA_ADD_API_METHOD(W, setTooltip);
    RUNA_ADD_API_METHOD(W, showControl);
    RUNA_ADD_API_METHOD(W, addToMacroControl);
    RUNA_ADD_API_METHOD(W, getWidth);
    RUNA_ADD_API_METHOD(W, getHeight);
    RUNA_ADD_API_METHOD(W, getLocalBounds);
    RUNA_ADD_API_METHOD(W, getChildComponents);
    RUNA_ADD_API_METHOD(W, changed);
    RUNA_ADD_API_METHOD(W, getGlobalPositionX);
    RUNA_ADD_API_METHOD(W, getGlobalPositionY);
    RUNA_ADD_API_METHOD(W, setControlCallback);
    RUNA_ADD_API_METHOD(W, getAllProperties);
    RUNA_ADD_API_METHOD(W, setZLevel);
    RUNA_ADD_API_METHOD(W, setKeyPressCallback);
    RUNA_ADD_API_METHOD(W, setConsumedKeyPresses);
    RUNA_ADD_API_METHOD(W, loseFocus);
    RUNA_ADD_API_METHOD(W, grabFocus);
    RUNA_ADD_API_METHOD(W, setLocalLookAndFeel);
    RUNA_ADD_API_METHOD(W, sendRepaintMessage);
    RUNA_ADD_API_METHOD(W, fadeComponent);
    RUNA_ADD_API_METHOD(W, updateValueFromProcessorConnection);
    RUNA_ADD_API_METHOD(W, setStyleSheetProperty);
    RUNA_ADD_API_METHOD(W, setStyleSheetClass);
    RUNA_ADD_API_METHOD(W, setStyleSheetPseudoState);
}

ScriptingApi::Content::ScriptComponent::~ScriptComponent()
{
    automationConnection.reset();
    callbackSender.cancel();
    cancelPendingUpdate();
    removeFromLinkTarget();
    masterReference.clear();
    cableConnection.reset();
    connectedProcessor = nullptr;
}

//==============================================================================
juce::Identifier ScriptingApi::Content::ScriptComponent::getIdFor(int index) const
{
    return juce::isPositiveAndBelow(index, propertyIds.size()) ? propertyIds.getUnchecked(index) : juce::Identifier();
}

bool ScriptingApi::Content::ScriptComponent::isPositionProperty(const juce::Identifier& id)
{
    static const juce::Identifier ids[] = {"x", "y", "width", "height"};
    return id == ids[0] || id == ids[1] || id == ids[2] || id == ids[3];
}

juce::var ScriptingApi::Content::ScriptComponent::getPropertyValue(const juce::Identifier& id) const
{
    if (auto* stored = propertyTree.getPropertyPointer(id))
        return *stored;

    if (auto* d = defaultValues.getVarPointer(id))
        return *d;

    return {};
}

juce::var ScriptingApi::Content::ScriptComponent::getDefaultValue(const juce::Identifier& id) const
{
    if (auto* d = defaultValues.getVarPointer(id))
        return *d;

    return {};
}

void ScriptingApi::Content::ScriptComponent::setDefaultValue(int index, const juce::var& v)
{
    if (const auto id = getIdFor(index); !id.isNull())
        defaultValues.set(id, v);
}

void ScriptingApi::Content::ScriptComponent::setPropertyValueAt(int index, const juce::var& newValue, bool notify)
{
    const auto id = getIdFor(index);

    if (id.isNull() || !propertyTree.isValid())
        return;

    const auto* def = defaultValues.getVarPointer(id);

    if (removeDefaults && def != nullptr && VarGraph::equals(*def, newValue) && !isPositionProperty(id))
    {
        const bool wasStored = propertyTree.hasProperty(id);
        propertyTree.removeProperty(id, nullptr);

        if (notify && !wasStored)
            propertyTree.sendPropertyChangeMessage(id);

        return;
    }

    if (notify || !propertyTree.hasProperty(id))
    {
        propertyTree.setProperty(id, newValue, nullptr);
        return;
    }

    if (auto* stored = const_cast<juce::var*>(propertyTree.getPropertyPointer(id)))
        *stored = newValue;
}

void ScriptingApi::Content::ScriptComponent::initPropertyFromTreeOrDefault(int index, bool onlyMark)
{
    if (onlyMark)
        return;

    const auto id = getIdFor(index);
    setPropertyChecked(id, getPropertyValue(id), false);
}

void ScriptingApi::Content::ScriptComponent::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                                bool notify)
{
    const int index = getIndexOf(id);

    if (index < 0)
        return;

    switch (index)
    {
    case macroControl:
    {
        const auto options = getPropertyOptions(id);
        macroIndex = options.indexOf(newValue.toString()) - 1;
        break;
    }
    case automationID:
        connectToCustomAutomation(newValue.toString());
        break;
    case linkedTo:
    {
        removeFromLinkTarget();
        const auto target = newValue.toString();

        if (target.isNotEmpty() && parent != nullptr)
        {
            linkTarget = parent->getComponentWithName(juce::Identifier(target));

            if (linkTarget != nullptr && linkTarget.get() != this)
                linkTarget->linkedComponents.addIfNotAlreadyThere(WeakPtr(this));
            else
                linkTarget = nullptr;
        }
        else
            linkTarget = nullptr;

        setPropertyValueAt(index, newValue, notify);
        applyLinkState();

        if (auto* t = linkTarget.get())
            setValue(t->getValue());

        return;
    }
    case parentComponent:
        setParentComponentTree(newValue.toString());
        return;
    case visible:
    {
        const bool wasVisible = static_cast<bool>(getPropertyValue(id));
        setPropertyValueAt(index, newValue, notify);

        if (wasVisible != static_cast<bool>(newValue))
            repaintPanelsBelow();

        return;
    }
    case processorId:
        setPropertyValueAt(index, newValue, notify);
        setProcessorConnection(newValue.toString());
        return;
    case parameterId:
        setPropertyValueAt(index, newValue, notify);
        setParameterConnection(newValue.toString());
        return;
    default:
        break;
    }

    setPropertyValueAt(index, newValue, notify);
}

void ScriptingApi::Content::ScriptComponent::setParentComponentTree(const juce::String& parentId)
{
    if (parent == nullptr || !propertyTree.isValid())
        return;

    auto root = parent->getContentProperties();
    juce::ValueTree newParent = root;

    if (parentId.isNotEmpty())
    {
        newParent = parent->getValueTreeForComponent(parentId);

        if (!newParent.isValid() || newParent == propertyTree || newParent.isAChildOf(propertyTree))
            return;
    }

    setPropertyValueAt(parentComponent, parentId, false);

    if (propertyTree.getParent() != newParent)
    {
        propertyTree.getParent().removeChild(propertyTree, nullptr);
        newParent.addChild(propertyTree, -1, nullptr);
    }
}

void ScriptingApi::Content::ScriptComponent::repaintPanelsBelow()
{
    if (parent == nullptr)
        return;

    for (int i = 0; i < parent->getNumComponents(); ++i)
    {
        auto* c = parent->getComponent(i);

        if (c->propertyTree == propertyTree || c->propertyTree.isAChildOf(propertyTree))
            c->repaintScriptDrawing();
    }
}

void ScriptingApi::Content::ScriptComponent::setProcessorConnection(const juce::String& processorIdText)
{
    if (processorIdText == "GlobalCable")
    {
        if (cableConnection == nullptr)
            cableConnection = std::make_unique<GlobalCableConnection>(*this);
    }
    else
        cableConnection.reset();

    if (processorIdText == " " || processorIdText.isEmpty())
    {
        connectedProcessor = nullptr;
        setPropertyChecked(getIdFor(parameterId), "", true);
        return;
    }

    connectedProcessor = nullptr;
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (chain != nullptr)
    {
        ProcessorIterator<Processor> it(chain);

        while (auto* p = it.getNextProcessor())
        {
            if (p->getId() == processorIdText)
            {
                connectedProcessor = p;
                break;
            }
        }
    }

    if (isConnectedToProcessor())
        updateValueFromProcessorConnection();
}

void ScriptingApi::Content::ScriptComponent::setParameterConnection(const juce::String& parameterIdText)
{
    if (cableConnection != nullptr)
    {
        cableConnection->connectToCable(parameterIdText);
        connectedProcessor = nullptr;
        connectedParameterIndex = -1;
        return;
    }

    if (parameterIdText == "Intensity")
        connectedParameterIndex = -2;
    else if (parameterIdText == "Bypass")
        connectedParameterIndex = -3;
    else if (parameterIdText == "Enabled")
        connectedParameterIndex = -4;
    else if (parameterIdText.isNotEmpty() && connectedProcessor != nullptr)
        connectedParameterIndex = connectedProcessor->getParameterIndex(juce::Identifier(parameterIdText));
    else
        connectedParameterIndex = -1;

    if (isConnectedToProcessor())
        updateValueFromProcessorConnection();
}

juce::StringArray ScriptingApi::Content::ScriptComponent::getPropertyOptions(const juce::Identifier& id) const
{
    juce::StringArray options;
    const int index = getIndexOf(id);

    switch (index)
    {
    case macroControl:
        options.add("No MacroControl");

        for (int i = 1; i <= 8; ++i)
            options.add("Macro " + juce::String(i));

        break;
    case parentComponent:
    case linkedTo:
        options.add("");

        if (parent != nullptr)
        {
            for (int i = 0; i < parent->getNumComponents(); ++i)
            {
                auto* c = parent->getComponent(i);

                if (c == this)
                    break;

                if (index == parentComponent || c->getObjectName() == getObjectName())
                    options.add(c->getName().toString());
            }
        }
        break;
    case automationID:
    {
        options.add("");
        auto* sp = getScriptProcessor();

        if (auto* mc = sp != nullptr ? sp->getMainController() : nullptr)
        {
            auto& h = mc->getUserPresetHandler();

            for (int i = 0; i < h.getNumCustomAutomationData(); ++i)
                if (auto d = h.getCustomAutomationData(i))
                    options.add(d->getId());
        }
        break;
    }
    case processorId:
    {
        auto* sp = getScriptProcessor();
        auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

        if (auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr)
        {
            ProcessorIterator<Processor> it(chain);

            while (auto* p = it.getNextProcessor())
                if (p != getProcessor() && dynamic_cast<Chain*>(p) == nullptr)
                    options.add(p->getId());
        }

        options.add("GlobalCable");
        break;
    }
    case parameterId:
        if (auto* p = connectedProcessor.get())
        {
            options.add("Bypass");
            options.add("Enabled");

            if (dynamic_cast<Modulation*>(p) != nullptr)
                options.add("Intensity");

            for (int i = 0; i < p->getNumParameters(); ++i)
                options.add(p->getParameterId(i).toString());
        }
        else if (cableConnection != nullptr)
        {
            // the cables there are; none is made for the asking
            using RM = weavenet::routing::GlobalRoutingManager;
            auto* sp = getScriptProcessor();
            auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

            if (auto* manager = mc != nullptr ? dynamic_cast<RM*>(mc->getGlobalRoutingManager()) : nullptr)
                options.addArray(manager->getIdList(RM::SlotBase::SlotType::Cable));
        }
        break;
    default:
        break;
    }

    return options;
}

void ScriptingApi::Content::ScriptComponent::checkLocateRequest(const juce::Identifier& id) const
{
    if (trackingEnabled && !searchedProperty.isNull() && id == searchedProperty)
        throw juce::String("Here...");
}

void ScriptingApi::Content::ScriptComponent::setPropertyFromScript(const juce::String& propertyName,
                                                                   const juce::var& newValue)
{
    const auto id = IdentifierCache::get(propertyName.isEmpty() ? juce::String("_") : propertyName);

    if (!hasPropertyId(id))
        return;

    checkLocateRequest(id);
    const bool notify = parent == nullptr || !parent->isAllowedToCreateComponents();
    setPropertyChecked(id, newValue, notify);
}

juce::var ScriptingApi::Content::ScriptComponent::getPropertyFromScript(const juce::String& propertyName) const
{
    if (propertyName.isEmpty())
        return {};

    return getPropertyValue(IdentifierCache::get(propertyName));
}

juce::var ScriptingApi::Content::ScriptComponent::getAllPropertyIds() const
{
    juce::Array<juce::var> list;

    for (const auto& id : propertyIds)
        if (!isPropertyDeactivated(id))
            list.add(id.toString());

    return list;
}

void ScriptingApi::Content::ScriptComponent::setPropertiesFromJSON(const juce::var& json)
{
    auto* o = json.getDynamicObject();

    if (o == nullptr || json.isArray())
        return;

    const auto copy = o->getProperties();

    for (const auto& id : priorityProperties)
    {
        if (auto* v = copy.getVarPointer(id))
        {
            checkLocateRequest(id);
            setPropertyChecked(id, *v, true);
        }
    }

    for (const auto& id : juce::Array<juce::Identifier>(propertyIds))
    {
        if (priorityProperties.contains(id))
            continue;

        if (auto* v = copy.getVarPointer(id))
        {
            checkLocateRequest(id);
            setPropertyChecked(id, *v, true);
        }
    }
}

juce::var ScriptingApi::Content::ScriptComponent::getNonDefaultProperties() const
{
    auto* o = new juce::DynamicObject();
    juce::var result(o);

    for (int i = 0; i < propertyTree.getNumProperties(); ++i)
    {
        const auto id = propertyTree.getPropertyName(i);

        if (isPropertyDeactivated(id))
            continue;

        const auto v = propertyTree.getProperty(id);

        if (auto* d = defaultValues.getVarPointer(id); d != nullptr && VarGraph::equals(*d, v))
            continue;

        o->setProperty(id, v);
    }

    return result;
}

juce::String ScriptingApi::Content::ScriptComponent::getNonDefaultPropertiesAsJSON() const
{
    return juce::JSON::toString(getNonDefaultProperties(), false, 8);
}

juce::Array<std::pair<int, juce::var>> ScriptingApi::Content::ScriptComponent::getLinkedPropertyPairs() const
{
    juce::Array<std::pair<int, juce::var>> list;

    for (const auto& p : std::initializer_list<std::pair<int, juce::var>>{{min, {}},
                                                                          {max, {}},
                                                                          {saveInPreset, false},
                                                                          {macroControl, -1},
                                                                          {isPluginParameter, false},
                                                                          {pluginParameterName, ""},
                                                                          {isMetaParameter, false},
                                                                          {processorId, ""},
                                                                          {parameterId, ""}})
        list.add(p);

    return list;
}

void ScriptingApi::Content::ScriptComponent::applyLinkState()
{
    const auto pairs = getLinkedPropertyPairs();

    if (auto* target = linkTarget.get())
    {
        auto* o = new juce::DynamicObject();
        juce::var json(o);

        for (const auto& [index, v] : pairs)
        {
            const auto id = getIdFor(index);
            o->setProperty(id, v.isVoid() ? target->getPropertyValue(id) : v);
        }

        setPropertiesFromJSON(json);

        for (const auto& [index, v] : pairs)
            deactivate(getIdFor(index));

        return;
    }

    for (const auto& [index, v] : pairs)
        activate(getIdFor(index));

    applyTypeDeactivations();
}

void ScriptingApi::Content::ScriptComponent::applyTypeDeactivations()
{
    deactivate(getIdFor(isPluginParameter));
}

void ScriptingApi::Content::ScriptComponent::removeFromLinkTarget()
{
    if (auto* t = linkTarget.get())
        t->linkedComponents.removeAllInstancesOf(WeakPtr(this));
}

juce::Rectangle<int> ScriptingApi::Content::ScriptComponent::getPosition() const
{
    return {StoredNumber::toInt(getPropertyValueAt(x)), StoredNumber::toInt(getPropertyValueAt(y)),
            StoredNumber::toInt(getPropertyValueAt(width)), StoredNumber::toInt(getPropertyValueAt(height))};
}

bool ScriptingApi::Content::ScriptComponent::hasParentComponent() const
{
    return propertyTree.getParent().hasType("Component");
}

ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::ScriptComponent::getParentScriptComponent() const
{
    if (!hasParentComponent() || parent == nullptr)
        return nullptr;

    return parent->getComponentFromVar(getParentComponentId());
}

juce::var ScriptingApi::Content::ScriptComponent::getParentComponentId() const
{
    return propertyTree.getParent().getProperty("id");
}

bool ScriptingApi::Content::ScriptComponent::isShowing(bool checkParents) const
{
    const bool v = static_cast<bool>(getPropertyValueAt(visible));

    if (!v || !checkParents)
        return v;

    if (auto* p = getParentScriptComponent())
        return p->isShowing(true);

    return true;
}

juce::Array<ScriptingApi::Content::ScriptComponent*> ScriptingApi::Content::ScriptComponent::getChildComponents() const
{
    juce::Array<ScriptComponent*> list;

    if (parent == nullptr || !propertyTree.isValid())
        return list;

    for (int i = 0; i < parent->getNumComponents(); ++i)
        if (auto* c = parent->getComponent(i); c != this && c->propertyTree.isAChildOf(propertyTree))
            list.add(c);

    return list;
}

int ScriptingApi::Content::ScriptComponent::getGlobalPositionX() const
{
    const int own = StoredNumber::toInt(getPropertyValueAt(x));
    auto* p = getParentScriptComponent();
    return p != nullptr ? own + p->getGlobalPositionX() : own;
}

int ScriptingApi::Content::ScriptComponent::getGlobalPositionY() const
{
    const int own = StoredNumber::toInt(getPropertyValueAt(y));
    auto* p = getParentScriptComponent();
    return p != nullptr ? own + p->getGlobalPositionY() : own;
}

juce::var ScriptingApi::Content::ScriptComponent::getLocalBounds(float reduceAmount) const
{
    const auto w = static_cast<float>(static_cast<double>(getPropertyValueAt(width)));
    const auto h = static_cast<float>(static_cast<double>(getPropertyValueAt(height)));

    return juce::Array<juce::var>{static_cast<double>(reduceAmount), static_cast<double>(reduceAmount),
                                  static_cast<double>(juce::jmax(0.0f, w - 2.0f * reduceAmount)),
                                  static_cast<double>(juce::jmax(0.0f, h - 2.0f * reduceAmount))};
}

void ScriptingApi::Content::ScriptComponent::setColour(int colourId, int colourAs32bitHex)
{
    static const int ids[] = {bgColour, itemColour, itemColour2, textColour};

    if (!juce::isPositiveAndBelow(colourId, 4))
        return;

    propertyTree.setProperty(getIdFor(ids[colourId]), static_cast<juce::int64>(colourAs32bitHex), nullptr);
}

void ScriptingApi::Content::ScriptComponent::setPosition(int newX, int newY, int newWidth, int newHeight)
{
    propertyTree.setProperty(getIdFor(x), newX, nullptr);
    propertyTree.setProperty(getIdFor(y), newY, nullptr);
    propertyTree.setProperty(getIdFor(width), newWidth, nullptr);
    propertyTree.setProperty(getIdFor(height), newHeight, nullptr);
}

int ScriptingApi::Content::ScriptComponent::resolveIndex(const juce::var& key) const
{
    const auto k = key.toString();

    if (k.isEmpty())
        return -1;

    const juce::Identifier id(k);
    return isPropertyDeactivated(id) ? -1 : getIndexOf(id);
}

void ScriptingApi::Content::ScriptComponent::assignByIndex(int index, const juce::var& newValue)
{
    if (index >= 0)
        setPropertyValueAt(index, newValue, false);
}

juce::var ScriptingApi::Content::ScriptComponent::readByIndex(int index) const
{
    return getPropertyValueAt(index);
}

//==============================================================================
juce::var ScriptingApi::Content::ScriptComponent::getValue() const
{
    const ReadWriteSpinLock::ScopedReadLock sl(valueLock);
    return value;
}

void ScriptingApi::Content::ScriptComponent::setValueUnchecked(const juce::var& newValue)
{
    juce::var old(newValue);

    {
        const ReadWriteSpinLock::ScopedWriteLock sl(valueLock);
        std::swap(value, old);
    }

    // the old object is freed outside the lock
    if (old.isObject() || old.isArray())
        VarGraph::release(old);
}

void ScriptingApi::Content::ScriptComponent::setValue(const juce::var& newValue)
{
    auto& stack = script_component_cpp::settingStack;

    // a link cycle stops at a component already being set
    if (stack.contains(this) || stack.size >= script_component_cpp::SettingStack::MaxDepth)
        return;

    stack.items[static_cast<size_t>(stack.size++)] = this;
    setValueUnchecked(newValue);

    for (const auto& l : linkedComponents)
        if (auto* c = l.get())
            c->setValue(newValue);

    --stack.size;
    triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptComponent::handleAsyncUpdate()
{
    sendSynchronousChangeMessage();
}

void ScriptingApi::Content::ScriptComponent::changed()
{
    if (parent == nullptr || !parent->isInitialised())
        return;

    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    const bool wasDeferred = mc != nullptr && mc->deferHostUpdates.exchange(true);

    if (!callbackSender.pendingCall.exchange(true))
    {
        if (script_component_cpp::onScriptingThread(sp))
            callbackSender.deliver();
        else
            callbackSender.triggerAsyncUpdate();
    }

    if (mc != nullptr)
        mc->deferHostUpdates.store(wasDeferred);
}

void ScriptingApi::Content::ScriptComponent::AsyncControlCallbackSender::deliver()
{
    if (auto* sp = component.getScriptProcessor())
    {
        sp->controlCallback(&component, component.getValue());

        component.repaintScriptDrawing();
    }

    pendingCall.store(false);
}

void ScriptingApi::Content::ScriptComponent::setValueWithUndo(const juce::var& newValue)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* p = getProcessor();

    if (mc == nullptr || p == nullptr || parent == nullptr)
        return;

    const int index = parent->getComponentIndex(name);
    const auto oldValue = static_cast<float>(static_cast<double>(getValue()));
    mc->getControlUndoManager()->perform(new MacroControlledObject::UndoableControlEvent(
        p, index, oldValue, static_cast<float>(static_cast<double>(newValue))));
}

void ScriptingApi::Content::ScriptComponent::setControlCallback(const juce::var& f)
{
    using Inline = RunaJavascriptEngine::RootObject::InlineFunction::Object;

    if (f.isVoid() || f.isUndefined())
    {
        customControlCallback = juce::var();
        return;
    }

    if (auto* inl = dynamic_cast<Inline*>(f.getObject()); inl != nullptr && inl->getNumParameters() == 2)
        customControlCallback = f;
}

namespace script_component_cpp
{
/** A number as a restore gives it back: through single precision, sanitised,
    so that a saved state restores to the same state. */
double restoredNumber(const juce::var& value)
{
    auto f = static_cast<float>(static_cast<double>(value));
    FloatSanitizers::sanitizeFloatNumber(f);
    return static_cast<double>(f);
}
} // namespace script_component_cpp

juce::ValueTree ScriptingApi::Content::ScriptComponent::exportAsValueTree() const
{
    juce::ValueTree v("Control");
    v.setProperty("type", getObjectName().toString(), nullptr);
    v.setProperty("id", name.toString(), nullptr);

    const auto current = getValue();

    if (current.isArray() || current.isObject())
        v.setProperty("value", "JSON" + juce::JSON::toString(current, true, 15), nullptr);
    else if (current.isInt() || current.isInt64() || current.isBool())
        v.setProperty("value", static_cast<double>(current), nullptr); // as a restore stores it
    else if (current.isDouble())
        v.setProperty("value", script_component_cpp::restoredNumber(current), nullptr);
    else
        v.setProperty("value", current, nullptr);

    return v;
}

void ScriptingApi::Content::ScriptComponent::restoreFromValueTree(const juce::ValueTree& v)
{
    const auto stored = v.getProperty("value", juce::var::undefined());

    if (stored.isString() && stored.toString().startsWith("JSON"))
    {
        setValue(Content::parseStoredJSON(stored.toString().substring(4)));
        return;
    }

    auto f = static_cast<float>(static_cast<double>(stored));
    FloatSanitizers::sanitizeFloatNumber(f);
    setValue(static_cast<double>(f));
}

void ScriptingApi::Content::ScriptComponent::sendRepaintMessage()
{
    repaintRequests.fetch_add(1);

    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    // posting to the widgets may allocate: not from the audio thread
    if (mc == nullptr || mc->getKillStateHandler().getCurrentThread() != ThreadRole::AudioThread)
        repaintBroadcaster.sendMessage(juce::sendNotificationAsync, true);
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptComponent::makeWrapper(ScriptContentComponent* content,
                                                                                   int index)
{
    return new ScriptCreatedComponentWrappers::PlaceholderWrapper(content, index);
}

bool ScriptingApi::Content::ScriptComponent::sendValueToModulationData(double v) const
{
    const juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> keep(modulationPopupData);
    auto* data = dynamic_cast<MacroControlledObject::ModulationPopupData*>(keep.get());

    if (data == nullptr || !data->valueFunction)
        return false;

    data->valueFunction(v);
    return true;
}

void ScriptingApi::Content::ScriptComponent::fadeComponent(bool shouldBeVisible, int milliseconds)
{
    if (static_cast<bool>(getPropertyValueAt(visible)) == shouldBeVisible)
        return;

    setPropertyChecked(getIdFor(visible), shouldBeVisible, true);
    lastFade = {shouldBeVisible, milliseconds};
    fadeBroadcaster.sendMessage(juce::sendNotificationAsync, shouldBeVisible, milliseconds);
}

int ScriptingApi::Content::ScriptComponent::addMouseListenerEntry(const MouseListenerEntry& e)
{
    const juce::SpinLock::ScopedLockType sl(mouseListenerLock);
    auto copy = e;
    copy.id = ++lastMouseListenerId;
    mouseListeners.add(copy);
    return copy.id;
}

void ScriptingApi::Content::ScriptComponent::removeMouseListenerEntry(int entryId)
{
    const juce::SpinLock::ScopedLockType sl(mouseListenerLock);
    mouseListeners.removeIf([entryId](const MouseListenerEntry& e) { return e.id == entryId; });
}

bool ScriptingApi::Content::ScriptComponent::hasMouseListenerEntry(int entryId) const
{
    const juce::SpinLock::ScopedLockType sl(mouseListenerLock);

    for (const auto& e : mouseListeners)
        if (e.id == entryId)
            return true;

    return false;
}

juce::Array<ScriptingApi::Content::ScriptComponent::MouseListenerEntry>
ScriptingApi::Content::ScriptComponent::getMouseListeners() const
{
    const juce::SpinLock::ScopedLockType sl(mouseListenerLock);
    return mouseListeners;
}

bool ScriptingApi::Content::ScriptComponent::setZLevel(const juce::String& levelName)
{
    const int level = juce::StringArray{"Back", "Default", "Front", "AlwaysOnTop"}.indexOf(levelName);

    if (level < 0 || level == zLevel)
        return false;

    zLevel = level;

    for (const auto& l : zLevelListeners)
        if (auto* listener = l.get())
            listener->zOrderLevelChanged(level);

    return true;
}

void ScriptingApi::Content::ScriptComponent::addZLevelListener(ZLevelListener* l)
{
    zLevelListeners.addIfNotAlreadyThere(l);
}

void ScriptingApi::Content::ScriptComponent::removeZLevelListener(ZLevelListener* l)
{
    zLevelListeners.removeAllInstancesOf(l);
}

ScriptingApi::Content::ScriptComponent::SubComponentListener::~SubComponentListener()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptComponent::addSubComponentListener(SubComponentListener* l)
{
    subComponentListeners.addIfNotAlreadyThere(l);
}

void ScriptingApi::Content::ScriptComponent::removeSubComponentListener(SubComponentListener* l)
{
    subComponentListeners.removeAllInstancesOf(l);
}

void ScriptingApi::Content::ScriptComponent::sendSubComponentChangeMessage(ScriptComponent* sub, bool wasAdded,
                                                                           juce::NotificationType n)
{
    subComponentNotifier.add(sub, wasAdded);

    if (n == juce::sendNotificationSync)
        subComponentNotifier.handleAsyncUpdate();
    else
        subComponentNotifier.triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptComponent::SubComponentNotifier::add(ScriptComponent* sub, bool wasAdded)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    pending.emplace_back(sub, wasAdded);
}

void ScriptingApi::Content::ScriptComponent::SubComponentNotifier::handleAsyncUpdate()
{
    std::vector<std::pair<juce::ReferenceCountedObjectPtr<ScriptComponent>, bool>> entries;

    {
        const juce::SpinLock::ScopedLockType sl(lock);
        entries.swap(pending);
    }

    // a listener may go while an earlier one is told
    const auto listeners = parent.subComponentListeners;

    for (const auto& l : listeners)
    {
        for (const auto& [sub, wasAdded] : entries)
        {
            auto* listener = l.get();
            auto* c = sub.get();

            if (listener == nullptr)
                break;

            if (c == nullptr)
                continue;

            if (wasAdded)
                listener->childComponentAdded(c);
            else
                listener->childComponentRemoved(c);
        }
    }
}

void ScriptingApi::Content::ScriptComponent::loseFocus()
{
    for (const auto& l : zLevelListeners)
        if (auto* listener = l.get())
            listener->focusReleaseRequested();
}

void ScriptingApi::Content::ScriptComponent::grabFocus()
{
    for (const auto& l : zLevelListeners)
    {
        if (auto* listener = l.get())
        {
            listener->focusGrabRequested();
            return;
        }
    }
}

void ScriptingApi::Content::ScriptComponent::setKeyPressCallback(const juce::var& f)
{
    keyCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 1);
    keyCallback->retainFunction();
    keyCallback->setThisObject(this);
}

void ScriptingApi::Content::ScriptComponent::setConsumedKeyPresses(const juce::var& keys)
{
    consumedKeysSet = true;
    consumedKeys.clear();

    if (auto* a = keys.getArray())
    {
        keyCatchMode = 0;

        for (const auto& k : *a)
            if (const auto kp = Content::keyPressFromVar(k); kp.isValid())
                consumedKeys.add(kp);

        return;
    }

    if (keys.toString() == "all")
        keyCatchMode = 1;
    else if (keys.toString() == "all_nonexclusive")
        keyCatchMode = 2;
    else if (const auto kp = Content::keyPressFromVar(keys); kp.isValid())
    {
        keyCatchMode = 0;
        consumedKeys.add(kp);
    }
}

bool ScriptingApi::Content::ScriptComponent::handleKeyPress(const juce::KeyPress& k)
{
    if (keyCallback == nullptr || !static_cast<bool>(*keyCallback))
        return false;

    const bool matched = consumedKeys.contains(k);

    if (keyCatchMode == 0 && !matched)
        return false;

    auto event = makeKeyPressObject(k);
    keyCallback->call(&event, 1);

    return matched || keyCatchMode == 1;
}

void ScriptingApi::Content::ScriptComponent::handleFocusChange(bool hasFocus)
{
    if (keyCallback == nullptr || !static_cast<bool>(*keyCallback))
        return;

    auto* o = new juce::DynamicObject();
    juce::var event(o);
    o->setProperty("isFocusChange", true);
    o->setProperty("hasFocus", hasFocus);

    try
    {
        keyCallback->callSync(&event, 1);
    }
    catch (const juce::String&)
    {
    }
}

void ScriptingApi::Content::ScriptComponent::setLocalLookAndFeel(const juce::var& laf)
{
    auto* scripted = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*>(laf.getObject());

    if (scripted == nullptr)
    {
        localLookAndFeel = juce::var();
        return;
    }

    if (scripted->getStyleSheetCode().isNotEmpty())
        setStyleSheetClass({});

    localLookAndFeel = laf;

    for (auto* child : getChildComponents())
        child->setLocalLookAndFeel(laf);
}

std::unique_ptr<juce::LookAndFeel>
ScriptingApi::Content::ScriptComponent::createLocalLookAndFeel(ScriptContentComponent* contentComponent,
                                                               juce::Component* widget)
{
    auto* laf = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*>(localLookAndFeel.getObject());

    if (laf == nullptr)
        return nullptr;

    auto* root = contentComponent != nullptr ? simple_css::CSSRootComponent::find(contentComponent) : nullptr;

    if (laf->getStyleSheetCode().isEmpty() || root == nullptr || widget == nullptr)
        return std::make_unique<ScriptingObjects::ScriptedLookAndFeel::LocalLaf>(laf);

    if (!styleSheetProperties.isValid())
        styleSheetProperties = juce::ValueTree("ComponentStyleSheetProperties");

    for (const auto* id : {"bgColour", "itemColour", "itemColour2", "textColour"})
        if (!propertyTree.hasProperty(id))
            propertyTree.setProperty(id, getDefaultValue(id), nullptr);

    removeDefaults = false;

    if (!styleSheetProperties.hasProperty("class"))
        styleSheetProperties.setProperty("class", getTypeSelector(), nullptr);

    return std::make_unique<ScriptingObjects::ScriptedLookAndFeel::CSSLaf>(laf, *root, *widget, propertyTree,
                                                                           styleSheetProperties);
}

juce::String ScriptingApi::Content::ScriptComponent::getTypeSelector() const
{
    return "." + propertyTree.getProperty("type", getObjectName().toString()).toString().toLowerCase();
}

void ScriptingApi::Content::ScriptComponent::setStyleSheetClass(const juce::String& classes)
{
    if (!styleSheetProperties.isValid())
        styleSheetProperties = juce::ValueTree("ComponentStyleSheetProperties");

    styleSheetProperties.setProperty("class", getTypeSelector() + " " + classes, nullptr);
}

void ScriptingApi::Content::ScriptComponent::setStyleSheetProperty(const juce::String& variableName, const juce::var& v,
                                                                   const juce::String& type)
{
    if (!styleSheetProperties.isValid())
        styleSheetProperties = juce::ValueTree("ComponentStyleSheetProperties");

    if (variableName.isEmpty())
        return;

    auto converted = v;

    if (type == "color")
        converted = "#" + juce::String::toHexString(StoredNumber::toInt64(v)).toUpperCase();

    styleSheetProperties.setProperty(juce::Identifier(variableName), converted, nullptr);
}

void ScriptingApi::Content::ScriptComponent::setStyleSheetPseudoState(const juce::String& state)
{
    static const char* const names[] = {":first-child", ":last-child", ":root",   ":hover",  ":active",
                                        ":focus",       ":disabled",   ":hidden", ":checked"};
    pseudoState = 0;

    for (int i = 0; i < 9; ++i)
        if (state.contains(names[i]))
            pseudoState |= (1 << i);

    sendRepaintMessage();
}

void ScriptingApi::Content::ScriptComponent::resetForRecompile()
{
    callbackSender.cancel();
    localLookAndFeel = juce::var();
}

//==============================================================================
Processor* ScriptingApi::Content::ScriptComponent::getConnectedProcessor() const
{
    return connectedProcessor.get();
}

void ScriptingApi::Content::ScriptComponent::updateValueFromProcessorConnection()
{
    auto* p = connectedProcessor.get();

    if (p == nullptr || connectedParameterIndex == -1)
        return;

    float v = 0.0f;

    switch (connectedParameterIndex)
    {
    case -2:
        if (auto* m = dynamic_cast<Modulation*>(p))
            v = m->getIntensity();
        break;
    case -3:
        v = p->isBypassed() ? 1.0f : 0.0f;
        break;
    case -4:
        v = p->isBypassed() ? 0.0f : 1.0f;
        break;
    default:
        v = p->getAttribute(connectedParameterIndex);
        break;
    }

    FloatSanitizers::sanitizeFloatNumber(v);
    setValue(static_cast<double>(v));
}

bool ScriptingApi::Content::ScriptComponent::isConnectedToGlobalCable() const
{
    return cableConnection != nullptr && cableConnection->cable != nullptr;
}

void ScriptingApi::Content::ScriptComponent::sendValueToGlobalCable(const juce::var& v)
{
    if (!isConnectedToGlobalCable())
        return;

    auto f = static_cast<float>(static_cast<double>(v));
    FloatSanitizers::sanitizeFloatNumber(f);
    cableConnection->cable->sendValue(cableConnection.get(), static_cast<double>(f));
}

juce::String ScriptingApi::Content::ScriptComponent::getGlobalCableTargetId() const
{
    auto* p = getProcessor();
    return "Control: " + (p != nullptr ? p->getId() : juce::String()) + "." + name.toString();
}

void ScriptingApi::Content::ScriptComponent::updateValueFromCustomAutomation(int, float newValue)
{
    setValue(static_cast<double>(newValue));
}

/** Follows a custom automation slot: every value the slot sends reaches the
    component, on the thread that sends it. */
class ScriptingApi::Content::ScriptComponent::AutomationConnection : public dispatch::ListenerOwner
{
public:
    AutomationConnection(MainController& mc, ScriptComponent& c,
                         MainController::UserPresetHandler::CustomAutomationDataPtr s)
        : slot(std::move(s)), listener(mc.getRootDispatcher(), *this,
                                       [&c](int index, float v) { c.updateValueFromCustomAutomation(index, v); })
    {
        listener.addListenerToSlotGroup(slot->getValueSource(), 0, dispatch::DispatchType::sendNotificationSync);
    }

    MainController::UserPresetHandler::CustomAutomationDataPtr slot;
    dispatch::SingleValueSource<float>::Listener listener;
};

void ScriptingApi::Content::ScriptComponent::connectToCustomAutomation(const juce::String& slotId)
{
    automationConnection.reset();
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    auto& handler = mc->getUserPresetHandler();
    auto& modelDefined = handler.getAutomationDefinedBroadcaster();

    // another id replaces the one still waiting for the slots
    if (waitingForAutomationModel.exchange(false))
        modelDefined.removeListener(this);

    if (slotId.isEmpty())
        return;

    if (auto slot = handler.getCustomAutomationData(slotId))
    {
        automationConnection = std::make_unique<AutomationConnection>(*mc, *this, slot);
        updateValueFromCustomAutomation(slot->getIndex(), slot->getLastValue());
        return;
    }

    // An id set before the slots exist (stored properties are applied before
    // onInit defines them) connects once they are announced. After that an
    // unknown id stays unconnected.
    if (!std::get<0>(modelDefined.getLastValue()))
    {
        waitingForAutomationModel = true;
        modelDefined.addListener(
            *this, [slotId](ScriptComponent& c, bool) { c.connectToCustomAutomation(slotId); }, false);
    }
}

} // namespace runa

#include "scripting/api/ScriptBroadcaster.h"

#include "core/data/ComplexDataUIBase.h"
#include "core/util/FloatSanitizers.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/CurveEq.h"
#include "modules/modulators/Modulation.h"
#include "modules/routing/RoutableProcessor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptBroadcasterDisplay.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/api/ScriptingSamplerSound.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/DebuggableObjectMapItem.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/ModuleConnectionViewer.h"
#include "ui/widgets/SimpleVarBody.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/node/NodeBase.h"

#include <utility>

namespace runa
{

using Broadcaster = ScriptingObjects::ScriptBroadcaster;
using ScriptComponent = ScriptingApi::Content::ScriptComponent;

namespace script_broadcaster_cpp
{
bool isUndefinedOrVoid(const juce::var& v)
{
    return v.isUndefined() || v.isVoid();
}

bool isCallable(const juce::var& f)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) != nullptr;
}

/** Script values differ (a number and an equal number of another kind do
    not). */
bool differs(const juce::var& a, const juce::var& b)
{
    if (a.isUndefined() || b.isUndefined() || a.isVoid() || b.isVoid())
        return a.isUndefined() != b.isUndefined() || a.isVoid() != b.isVoid();

    return a != b;
}

juce::Array<juce::var> toArray(const juce::var& v)
{
    if (auto* a = v.getArray())
        return *a;

    juce::Array<juce::var> single;
    single.add(v);
    return single;
}

struct Wrapper
{
    static Broadcaster& self(ApiClass* o) { return *static_cast<Broadcaster*>(o); }

    static juce::var addListener(ApiClass* o, juce::var object, juce::var m, juce::var f)
    {
        return self(o).addListener(object, m, f);
    }

    static juce::var addDelayedListener(ApiClass* o, juce::var delay, juce::var obj, juce::var m, juce::var f)
    {
        return self(o).addDelayedListener(static_cast<int>(delay), obj, m, f);
    }

    static juce::var addComponentPropertyListener(ApiClass* o, juce::var object, juce::var properties, juce::var m,
                                                  juce::var f)
    {
        return self(o).addComponentPropertyListener(object, properties, m, f);
    }

    static juce::var addComponentValueListener(ApiClass* o, juce::var object, juce::var m, juce::var f)
    {
        return self(o).addComponentValueListener(object, m, f);
    }

    static juce::var addComponentRefreshListener(ApiClass* o, juce::var ids, juce::var type, juce::var m)
    {
        return self(o).addComponentRefreshListener(ids, type.toString(), m);
    }

    static juce::var addModuleParameterSyncer(ApiClass* o, juce::var moduleId, juce::var index, juce::var m)
    {
        return self(o).addModuleParameterSyncer(moduleId.toString(), index, m);
    }

    static juce::var removeListener(ApiClass* o, juce::var m) { return self(o).removeListener(m); }
    static juce::var removeSource(ApiClass* o, juce::var m) { return self(o).removeSource(m); }

    static juce::var removeAllListeners(ApiClass* o)
    {
        self(o).removeAllListeners();
        return juce::var::undefined();
    }

    static juce::var removeAllSources(ApiClass* o)
    {
        self(o).removeAllSources();
        return juce::var::undefined();
    }

    static juce::var reset(ApiClass* o)
    {
        self(o).reset();
        return juce::var::undefined();
    }

    static juce::var sendMessage(ApiClass* o, juce::var args, juce::var isSync)
    {
        self(o).sendMessage(args, static_cast<bool>(isSync));
        return juce::var::undefined();
    }

    static juce::var sendSyncMessage(ApiClass* o, juce::var args)
    {
        self(o).sendMessageInternal(args, true);
        return juce::var::undefined();
    }

    static juce::var sendAsyncMessage(ApiClass* o, juce::var args)
    {
        self(o).sendMessageInternal(args, false);
        return juce::var::undefined();
    }

    static juce::var sendMessageWithDelay(ApiClass* o, juce::var args, juce::var delay)
    {
        self(o).sendMessageWithDelay(args, static_cast<int>(delay));
        return juce::var::undefined();
    }

    /** SyncNotification (911) is synchronous, the asynchronous constants are
        not, anything else is its boolean value. */
    static bool isSyncNotification(const juce::var& n)
    {
        if (n.isInt() || n.isInt64() || n.isDouble())
        {
            const int v = static_cast<int>(n);

            if (v == 911)
                return true;

            if (v == 912 || v == 913)
                return false;
        }

        return static_cast<bool>(n);
    }

    static juce::var resendLastMessage(ApiClass* o, juce::var n)
    {
        self(o).resendLastMessage(isSyncNotification(n));
        return juce::var::undefined();
    }

    static juce::var setBypassed(ApiClass* o, juce::var b, juce::var send, juce::var n)
    {
        self(o).setBypassed(static_cast<bool>(b), static_cast<bool>(send), isSyncNotification(n));
        return juce::var::undefined();
    }

    static juce::var isBypassed(ApiClass* o) { return self(o).isBypassed(); }

    static juce::var setForceSynchronousExecution(ApiClass* o, juce::var b)
    {
        self(o).setForceSynchronousExecution(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setSendMessageForUndefinedArgs(ApiClass* o, juce::var b)
    {
        self(o).setSendMessageForUndefinedArgs(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setEnableQueue(ApiClass* o, juce::var b)
    {
        self(o).setEnableQueue(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setRealtimeMode(ApiClass* o, juce::var b)
    {
        self(o).setRealtimeMode(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var setReplaceThisReference(ApiClass* o, juce::var b)
    {
        self(o).setReplaceThisReference(static_cast<bool>(b));
        return juce::var::undefined();
    }

    static juce::var callWithDelay(ApiClass* o, juce::var delay, juce::var args, juce::var f)
    {
        self(o).callWithDelay(static_cast<int>(delay), args, f);
        return juce::var::undefined();
    }

    static juce::var attachToComponentProperties(ApiClass* o, juce::var ids, juce::var properties, juce::var m)
    {
        self(o).attachToComponentProperties(ids, properties, m);
        return juce::var::undefined();
    }

    static juce::var attachToComponentVisibility(ApiClass* o, juce::var ids, juce::var m)
    {
        self(o).attachToComponentVisibility(ids, m);
        return juce::var::undefined();
    }

    static juce::var attachToModuleParameter(ApiClass* o, juce::var moduleIds, juce::var parameterIds, juce::var m)
    {
        self(o).attachToModuleParameter(moduleIds, parameterIds, m);
        return juce::var::undefined();
    }

    static juce::var attachToInterfaceSize(ApiClass* o, juce::var m)
    {
        self(o).attachToInterfaceSize(m);
        return juce::var::undefined();
    }

    static juce::var attachToNonRealtimeChange(ApiClass* o, juce::var m)
    {
        self(o).attachToNonRealtimeChange(m);
        return juce::var::undefined();
    }

    static juce::var attachToComplexData(ApiClass* o, juce::var typeAndEvent, juce::var ids, juce::var indexes,
                                         juce::var m)
    {
        self(o).attachToComplexData(typeAndEvent, ids, indexes, m);
        return juce::var::undefined();
    }

    static juce::var attachToSampleMap(ApiClass* o, juce::var ids, juce::var types, juce::var m)
    {
        self(o).attachToSampleMap(ids, types, m);
        return juce::var::undefined();
    }

    static juce::var attachToEqEvents(ApiClass* o, juce::var ids, juce::var types, juce::var m)
    {
        self(o).attachToEqEvents(ids, types, m);
        return juce::var::undefined();
    }

    static juce::var attachToComponentMouseEvents(ApiClass* o, juce::var ids, juce::var level, juce::var m)
    {
        self(o).attachToComponentMouseEvents(ids, level, m);
        return juce::var::undefined();
    }

    static juce::var attachToContextMenu(ApiClass* o, juce::var ids, juce::var f, juce::var items, juce::var m,
                                         juce::var useLeftClick)
    {
        self(o).attachToContextMenu(ids, f, items, m, static_cast<bool>(useLeftClick));
        return juce::var::undefined();
    }

    static juce::var refreshContextMenuState(ApiClass* o)
    {
        self(o).refreshContextMenuState();
        return juce::var::undefined();
    }

    static juce::var attachToRoutingMatrix(ApiClass* o, juce::var ids, juce::var m)
    {
        self(o).attachToRoutingMatrix(ids, m);
        return juce::var::undefined();
    }

    static juce::var attachToRadioGroup(ApiClass* o, juce::var index, juce::var m)
    {
        self(o).attachToRadioGroup(static_cast<int>(index), m);
        return juce::var::undefined();
    }

    static juce::var attachToProcessingSpecs(ApiClass* o, juce::var m)
    {
        self(o).attachToProcessingSpecs(m);
        return juce::var::undefined();
    }

    static juce::var attachToComponentValue(ApiClass* o, juce::var ids, juce::var m)
    {
        self(o).attachToComponentValue(ids, m);
        return juce::var::undefined();
    }

    static juce::var attachToOtherBroadcaster(ApiClass* o, juce::var other, juce::var f, juce::var async, juce::var m)
    {
        self(o).attachToOtherBroadcaster(other, f, static_cast<bool>(async), m);
        return juce::var::undefined();
    }
};
} // namespace script_broadcaster_cpp

using namespace script_broadcaster_cpp;

//==============================================================================
Broadcaster::Metadata::Metadata() : r(juce::Result::ok()) {}

juce::int64 Broadcaster::Metadata::hashOf(const juce::String& text)
{
    juce::uint64 h = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101u + static_cast<juce::uint64>(p.getAndAdvance());

    return static_cast<juce::int64>(h);
}

Broadcaster::Metadata::Metadata(const juce::var& v, bool strict) : r(juce::Result::ok())
{
    if (v.isString())
    {
        colour = 0xFF808080;
        const auto text = v.toString();

        if (text.isEmpty())
        {
            if (strict)
                r = juce::Result::fail("metadata string must not be empty");
        }
        else
            id = juce::Identifier(text);

        hash = hashOf(text);
        return;
    }

    if (strict)
    {
        if (!v.isObject())
            r = juce::Result::fail("metadata must be a JSON object with `id`, [`commment` and `colour`]");
        else if (v["id"].toString().isEmpty())
            r = juce::Result::fail("metadata must have at least a id property");
    }

    priority = static_cast<int>(v["priority"]);
    comment = v["comment"].toString();

    if (auto* a = v["tags"].getArray())
        for (const auto& t : *a)
            if (t.toString().isNotEmpty())
                tags.add(juce::Identifier(t.toString()));

    const auto idText = v["id"].toString();

    if (idText.isNotEmpty())
        id = juce::Identifier(idText);

    auto* o = v.getDynamicObject();

    if (o != nullptr && o->hasProperty("visible"))
        visible = static_cast<bool>(v["visible"]);

    hash = hashOf(idText);

    if (o == nullptr || !o->hasProperty("colour"))
        colour = 0xFFD3D3D3;
    else if (static_cast<int>(v["colour"]) == -1)
        colour = juce::Colour(static_cast<juce::uint32>(hash)).withBrightness(0.7f).withSaturation(0.6f).getARGB();
    else
        colour = static_cast<juce::uint32>(weavenet::parseIntFromVar(v["colour"]));
}

juce::var Broadcaster::Metadata::toJSON() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty("id", id.toString());
    o->setProperty("comment", comment);
    o->setProperty("colour", static_cast<juce::int64>(colour));

    juce::Array<juce::var> tagList;

    for (const auto& t : tags)
        tagList.add(t.toString());

    o->setProperty("tags", tagList);
    return juce::var(o);
}

//==============================================================================
juce::Array<juce::var> Broadcaster::TargetBase::getElementsAsArray() const
{
    return toArray(obj);
}

namespace script_broadcaster_cpp
{
ComponentWithPreferredSize* propertyMapCreator(juce::Component* parent, const juce::var& v)
{
    return dynamic_cast<ComponentWithPreferredSize*>(createPropertyMapBody(parent, v));
}

ComponentWithPreferredSize* valueDisplayCreator(juce::Component* parent, const juce::var& v)
{
    return dynamic_cast<ComponentWithPreferredSize*>(createValueDisplayBody(parent, v));
}

/** The editor of {"processorId", "index", "type"}'s data object, 200 by 100;
    null unless the module holds such data. */
ComponentWithPreferredSize* createComplexDataBody(MainController* mc, const juce::var& v)
{
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr || !v.isObject())
        return nullptr;

    auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(
        ProcessorHelpers::findProcessorById(root, v.getProperty("processorId", {}).toString()));

    if (holder == nullptr)
        return nullptr;

    const auto typeName = v.getProperty("type", {}).toString().upToFirstOccurrenceOf(".", false, false);

    if (typeName.isEmpty())
        return nullptr;

    const auto type = kolt::ExternalData::getDataTypeForId(juce::Identifier(typeName), false);

    if (!kolt::ExternalData::isRealDataType(type))
        return nullptr;

    const int index = static_cast<int>(v.getProperty("index", -1));

    if (!juce::isPositiveAndBelow(index, holder->getNumDataObjects(type)))
        return nullptr;

    auto* data = holder->getComplexBaseType(type, index);

    if (data == nullptr)
        return nullptr;

    std::unique_ptr<ComplexDataUIBase::EditorBase> editor(kolt::ExternalData::createEditor(data));
    auto* c = dynamic_cast<juce::Component*>(editor.get());

    if (c == nullptr)
        return nullptr;

    editor.release();
    return new PrefferedSizeWrapper(std::unique_ptr<juce::Component>(c), 200, 100);
}
} // namespace script_broadcaster_cpp

juce::Result Broadcaster::ListenerBase::callItem(TargetBase* t)
{
    for (const auto& set : getInitialArgs())
    {
        const auto r = t->callSync(toArray(set));

        if (r.failed())
            return r;
    }

    return juce::Result::ok();
}

//==============================================================================
struct Broadcaster::ScriptTarget : public TargetBase
{
    ScriptTarget(Broadcaster* b, const juce::var& object, const Metadata& m, const juce::var& f)
        : TargetBase(object, m), callback(b->getScriptProcessor(), b, f, b->getNumArguments())
    {
        callback.retainFunction();

        if (auto* o = object.getObject())
            callback.setStrongThisObject(object), juce::ignoreUnused(o);
    }

    juce::Identifier getItemId() const override { return "Script Callback"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(createDebuggableObjectBody);
    }

    juce::Result callSync(const juce::Array<juce::var>& args) override
    {
        if (!callback)
            return juce::Result::ok();

        return callback.callSync(juce::var::NativeFunctionArgs(obj, args.getRawDataPointer(), args.size()));
    }

    WeakCallbackHolder callback;
};

/** A one-shot call of a function with stored values on a message-thread
    timer; the function runs as a high-priority script job. */
struct Broadcaster::DelayedFunction : public juce::Timer
{
    DelayedFunction(Broadcaster* b, const juce::var& f, const juce::Array<juce::var>& values, int delay,
                    const juce::var& thisObject)
        : args(values), callback(b->getScriptProcessor(), b, f, 0), parent(b)
    {
        callback.setHighPriority(true);
        callback.retainFunction();

        if (thisObject.isObject() && thisObject.getObject() != b)
            callback.setStrongThisObject(thisObject);

        callback.registerCallSource(b, "delayedFunction");
        startTimer(juce::jmax(1, delay));
    }

    ~DelayedFunction() override
    {
        beingDestroyed = true;
        stopTimer();
    }

    void timerCallback() override
    {
        if (beingDestroyed)
            return;

        // No lock around the call: the call may take the script lock, which
        // a script replacing this object holds. A replaced object is freed
        // on this thread (releaseOnMessageThread), never during this callback.
        if (auto* b = parent.get(); b != nullptr && !b->isBypassed())
            callback.call(args.getRawDataPointer(), args.size());

        stopTimer();
    }

    juce::Array<juce::var> args;
    WeakCallbackHolder callback;
    juce::WeakReference<Broadcaster> parent;
    std::atomic<bool> beingDestroyed{false};
};

namespace script_broadcaster_cpp
{
/** Frees a delayed function on the message thread, where its timer fires. */
template <typename T>
void releaseOnMessageThread(std::unique_ptr<T> f)
{
    if (f == nullptr)
        return;

    f->stopTimer();

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    auto* raw = f.release();

    if (!juce::MessageManager::callAsync([raw]() { delete raw; }))
        delete raw;
}
} // namespace script_broadcaster_cpp

struct Broadcaster::DelayedItem : public TargetBase
{
    DelayedItem(Broadcaster* b, const juce::var& object, const juce::var& f, const Metadata& m, int delay)
        : TargetBase(object, m), delayMs(delay), function(f), parent(b)
    {
    }

    juce::Identifier getItemId() const override { return "Delayed Callback"; }

    bool hasPendingCall() const override { return current != nullptr && current->isTimerRunning(); }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(createDebuggableObjectBody);
    }

    juce::Result callSync(const juce::Array<juce::var>&) override
    {
        if (auto* b = parent.get())
        {
            juce::Array<juce::var> values;

            {
                const ReadWriteSpinLock::ScopedReadLock sl(b->valuesLock);
                values = b->lastValues;
            }

            // The previous call is dropped, so only the newest message arrives.
            releaseOnMessageThread(
                std::exchange(current, std::make_unique<DelayedFunction>(b, function, values, delayMs, obj)));
        }

        return juce::Result::ok();
    }

    int delayMs;
    juce::var function;
    ~DelayedItem() override { releaseOnMessageThread(std::move(current)); }

    std::unique_ptr<DelayedFunction> current;
    juce::WeakReference<Broadcaster> parent;
};

namespace script_broadcaster_cpp
{
/** A property of every component of the list: "illegal property " + id
    when one lacks it. */
juce::Result setProperties(ScriptComponent& c, const juce::Array<juce::Identifier>& ids, const juce::var& value)
{
    for (const auto& id : ids)
    {
        if (!c.hasPropertyId(id))
            return juce::Result::fail("illegal property " + id.toString());

        c.setPropertyChecked(id, value, true);
    }

    return juce::Result::ok();
}

/** A high-priority holder for a component target's function (index plus
    the message values), null when f is not callable. */
std::unique_ptr<WeakCallbackHolder> makeComponentCallback(ScriptingObjects::ScriptBroadcaster* b, const juce::var& f)
{
    if (!isCallable(f))
        return nullptr;

    auto h = std::make_unique<WeakCallbackHolder>(b->getScriptProcessor(), b, f, b->getNumArguments() + 1);
    h->setHighPriority(true);
    h->retainFunction();
    return h;
}

/** Calls the function once per component with [index, args...]; each
    returned value goes to apply. Stops at the first failure. */
juce::Result callForEachComponent(WeakCallbackHolder& f, const juce::var& thisObject,
                                  const juce::Array<juce::var>& components, const juce::Array<juce::var>& args,
                                  const std::function<juce::Result(const juce::var&, const juce::var&)>& apply)
{
    // Sized from the message, so any argument count fits.
    juce::Array<juce::var> callArgs;
    callArgs.add(0);
    callArgs.addArray(args);

    for (int i = 0; i < components.size(); ++i)
    {
        callArgs.set(0, i);
        juce::var rv;
        const auto r =
            f.callSync(juce::var::NativeFunctionArgs(thisObject, callArgs.getRawDataPointer(), callArgs.size()), &rv);

        if (r.failed())
            return r;

        if (isUndefinedOrVoid(rv))
            return juce::Result::fail("You need to return a value");

        const auto applied = apply(components[i], rv);

        if (applied.failed())
            return applied;
    }

    return juce::Result::ok();
}
} // namespace script_broadcaster_cpp

struct Broadcaster::ComponentPropertyItem : public TargetBase
{
    ComponentPropertyItem(Broadcaster* b, const juce::var& components, const juce::Array<juce::Identifier>& ids,
                          const Metadata& m, const juce::var& f)
        : TargetBase(components, m), properties(ids), optionalCallback(makeComponentCallback(b, f))
    {
    }

    juce::Identifier getItemId() const override { return "ComponentProperties"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(propertyMapCreator);
    }

    juce::Result callSync(const juce::Array<juce::var>& args) override
    {
        if (!enabled)
            return juce::Result::ok();

        const auto components = toArray(obj);

        if (optionalCallback == nullptr)
        {
            const auto value = args.size() > 2 ? args[2] : juce::var::undefined();
            const auto source = args.isEmpty() ? juce::var() : args[0];

            for (const auto& cv : components)
            {
                if (cv.getObject() == source.getObject())
                    continue;

                if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                {
                    const auto r = setProperties(*c, properties, value);

                    if (r.failed())
                        return r;
                }
            }

            return juce::Result::ok();
        }

        return callForEachComponent(*optionalCallback, obj, components, args,
                                    [this](const juce::var& component, const juce::var& rv)
                                    {
                                        if (auto* c = dynamic_cast<ScriptComponent*>(component.getObject()))
                                            return setProperties(*c, properties, rv);

                                        return juce::Result::ok();
                                    });
    }

    juce::Array<juce::Identifier> properties;
    std::unique_ptr<WeakCallbackHolder> optionalCallback;
};

struct Broadcaster::ComponentValueItem : public TargetBase
{
    ComponentValueItem(Broadcaster* b, const juce::var& components, const Metadata& m, const juce::var& f)
        : TargetBase(components, m), optionalCallback(makeComponentCallback(b, f))
    {
    }

    juce::Identifier getItemId() const override { return "ComponentValue"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(valueDisplayCreator);
    }

    juce::Result callSync(const juce::Array<juce::var>& args) override
    {
        const auto components = toArray(obj);

        if (optionalCallback == nullptr)
        {
            const auto value = args.isEmpty() ? juce::var::undefined() : args.getLast();

            for (const auto& cv : components)
                if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                    c->setValue(value);

            return juce::Result::ok();
        }

        return callForEachComponent(*optionalCallback, obj, components, args,
                                    [](const juce::var& component, const juce::var& rv)
                                    {
                                        if (auto* c = dynamic_cast<ScriptComponent*>(component.getObject()))
                                            c->setValue(rv);

                                        return juce::Result::ok();
                                    });
    }

    std::unique_ptr<WeakCallbackHolder> optionalCallback;
};

Broadcaster::ComponentRefreshItem::ComponentRefreshItem(const juce::var& components, const juce::String& type,
                                                        const Metadata& m)
    : TargetBase(components, m), refreshType(type)
{
    static const juce::StringArray modes{"repaint", "changed", "updateValueFromProcessorConnection", "loseFocus",
                                         "resetValueToDefault"};
    const int index = modes.indexOf(type);
    refreshMode = index == -1 ? 5 : index;

    for (int i = 0; i < toArray(obj).size(); ++i)
        timeSlots.add(new RefCountedTime());
}

juce::Array<juce::var> Broadcaster::ComponentRefreshItem::getElementsAsArray() const
{
    juce::Array<juce::var> list;
    const auto components = toArray(obj);

    for (int i = 0; i < components.size(); ++i)
        list.add(juce::Array<juce::var>{components[i], juce::var(timeSlots[i].get()), refreshType});

    return list;
}

void Broadcaster::ComponentRefreshItem::registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f)
{
    f.registerCreator(createComponentRefreshBody);
}

juce::Result Broadcaster::ComponentRefreshItem::callSync(const juce::Array<juce::var>&)
{
    const auto components = toArray(obj);

    for (int i = 0; i < components.size(); ++i)
    {
        // one slot per component the item was made with
        if (auto* slot = timeSlots[i].get())
            slot->lastTime = juce::Time::getMillisecondCounter();

        auto* c = dynamic_cast<ScriptComponent*>(components[i].getObject());

        if (c == nullptr)
            continue;

        switch (refreshMode)
        {
        case 0:
            c->sendRepaintMessage();
            break;
        case 1:
            c->changed();
            break;
        case 2:
            c->updateValueFromProcessorConnection();
            break;
        case 3:
            c->loseFocus();
            break;
        case 4:
            c->resetValueToDefault();
            break;
        default:
            break;
        }
    }

    return juce::Result::ok();
}

struct Broadcaster::ModuleParameterSyncer : public TargetBase
{
    ModuleParameterSyncer(Processor* p, int index, const Metadata& m)
        : TargetBase(juce::var(), m), module(p), parameterIndex(index)
    {
    }

    juce::Identifier getItemId() const override { return "ModuleParameterSyncer"; }

    juce::Result callSync(const juce::Array<juce::var>& args) override
    {
        const auto last = args.isEmpty() ? juce::var::undefined() : args.getLast();
        float value = isUndefinedOrVoid(last) ? 0.0f : static_cast<float>(static_cast<double>(last));
        FloatSanitizers::sanitizeFloatNumber(value);

        if (auto* p = module.get())
            p->setAttribute(parameterIndex, value, dispatch::DispatchType::sendNotificationAsync);

        return juce::Result::ok();
    }

    juce::WeakReference<Processor> module;
    int parameterIndex;
};

struct Broadcaster::OtherBroadcasterTarget : public TargetBase
{
    OtherBroadcasterTarget(Broadcaster* owner, Broadcaster* receiver, const juce::var& transform, bool isSync,
                           const Metadata& m)
        : TargetBase(juce::var(), m), synchronous(isSync), parent(owner), target(receiver),
          transformFunction(owner->getScriptProcessor(), owner, transform, owner->getNumArguments())
    {
        transformFunction.retainFunction();
    }

    juce::Identifier getItemId() const override { return "Other Broadcaster"; }

    juce::Result callSync(const juce::Array<juce::var>& args) override
    {
        auto* receiver = target.get();

        if (receiver == nullptr)
            return juce::Result::fail("no broadcaster");

        if (transformFunction)
        {
            juce::var rv;
            const auto r = transformFunction.callSync(
                juce::var::NativeFunctionArgs(juce::var(parent.get()), args.getRawDataPointer(), args.size()), &rv);

            if (r.failed())
                return r;

            if (!rv.isArray())
                return juce::Result::ok();

            receiver->sendMessageInternal(rv, synchronous);
        }
        else
            receiver->sendMessageInternal(juce::var(args), synchronous);

        return receiver->getLastResult();
    }

    bool synchronous;
    juce::WeakReference<Broadcaster> parent;
    juce::WeakReference<Broadcaster> target;
    WeakCallbackHolder transformFunction;
};

/** The source side of attachToOtherBroadcaster: its initial values are the
    other broadcaster's last values. */
struct Broadcaster::OtherBroadcasterListener : public ListenerBase
{
    OtherBroadcasterListener(Broadcaster* other, const juce::var& m) : ListenerBase(m), source(other) {}

    juce::Identifier getItemId() const override { return "Other Broadcaster"; }

    juce::Array<juce::var> getElementsAsArray() const override { return {juce::var(source.get())}; }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        if (auto* b = source.get())
        {
            juce::Array<juce::var> values;

            for (int i = 0; i < b->getNumArguments(); ++i)
                values.add(b->getLastValue(i));

            sets.add(values);
        }

        return sets;
    }

    juce::WeakReference<Broadcaster> source;
};

namespace script_broadcaster_cpp
{
using ComponentRefs = juce::Array<juce::WeakReference<ScriptComponent>>;

/** The components that still exist, as script values. */
juce::Array<juce::var> liveComponents(const ComponentRefs& list)
{
    juce::Array<juce::var> result;

    for (auto& c : list)
        if (auto* sc = c.get())
            result.add(juce::var(sc));

    return result;
}

/** The live components of inner listeners that each watch one. */
template <typename Inner>
juce::Array<juce::var> liveComponents(const juce::OwnedArray<Inner>& listeners)
{
    ComponentRefs refs;

    for (auto* l : listeners)
        refs.add(l->component);

    return liveComponents(refs);
}

void removeChangeListenerFromAll(const ComponentRefs& list, SafeChangeListener* l)
{
    for (auto& c : list)
        if (auto* sc = c.get())
            sc->removeChangeListener(l);
}

} // namespace script_broadcaster_cpp

/** Sends (component, value) after a component's value changed; the
    component tells its change listeners on the message thread. */
struct Broadcaster::ComponentValueListener : public ListenerBase, public SafeChangeListener
{
    ComponentValueListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& m)
        : ListenerBase(m), parent(b)
    {
        for (const auto& cv : list)
        {
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
            {
                components.add(c);
                c->addChangeListener(this);
            }
        }
    }

    ~ComponentValueListener() override { removeChangeListenerFromAll(components, this); }

    juce::Identifier getItemId() const override { return "ComponentValue"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(valueDisplayCreator);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(components); }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto& c : components)
            if (auto* sc = c.get())
                sets.add(juce::Array<juce::var>{juce::var(sc), sc->getValue()});

        return sets;
    }

    void changeListenerCallback(SafeChangeBroadcaster* b) override
    {
        auto* c = dynamic_cast<ScriptComponent*>(b);

        if (c == nullptr)
            return;

        // Sent after the component's listener lock is free: the send may
        // take the script lock, under which scripts add listeners.
        juce::WeakReference<Broadcaster> weakParent(parent);
        juce::WeakReference<ScriptComponent> weakComponent(c);

        juce::MessageManager::callAsync(
            [weakParent, weakComponent]()
            {
                auto* p = weakParent.get();
                auto* comp = weakComponent.get();

                if (p != nullptr && comp != nullptr)
                    p->sendMessageInternal(juce::Array<juce::var>{juce::var(comp), comp->getValue()}, false);
            });
    }

    juce::WeakReference<Broadcaster> parent;
    ComponentRefs components;
};

/** Sends (component, property, value) for each watched property of each
    component: once per pair when attached, then on every change. */
struct Broadcaster::ComponentPropertyListener : public ListenerBase
{
    struct InternalListener
    {
        InternalListener(Broadcaster* b, ScriptComponent* c, const juce::Array<juce::Identifier>& ids)
            : parent(b), component(c)
        {
            for (const auto& id : ids)
                names.set(id, id.toString());

            listener.setCallback(c->getPropertyValueTree(), ids, valuetree::AsyncMode::Synchronously,
                                 [this](const juce::Identifier& id, const juce::var& v) { changed(id, v); });
        }

        void changed(const juce::Identifier& id, const juce::var& newValue)
        {
            auto* b = parent.get();
            auto* c = component.get();

            if (b == nullptr || c == nullptr)
                return;

            // an undefined value stands for the stored one, else the default
            auto v = isUndefinedOrVoid(newValue) ? c->getPropertyValue(id) : newValue;

            if (isUndefinedOrVoid(v))
                v = c->getDefaultValue(id);

            b->sendMessageInternal(juce::Array<juce::var>{juce::var(c), names[id], v}, false);
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<ScriptComponent> component;
        juce::NamedValueSet names;
        valuetree::PropertyListener listener;
    };

    ComponentPropertyListener(Broadcaster* b, const juce::Array<juce::var>& list,
                              const juce::Array<juce::Identifier>& ids, const juce::var& m)
        : ListenerBase(m), propertyIds(ids)
    {
        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                listeners.add(new InternalListener(b, c, ids));
    }

    juce::Identifier getItemId() const override { return "ComponentProperties"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(propertyMapCreator);
    }
    bool runsInitialStep() const override { return false; }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(listeners); }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            if (auto* c = l->component.get())
                for (const auto& id : propertyIds)
                    sets.add(juce::Array<juce::var>{juce::var(c), id.toString(), c->getPropertyValue(id)});

        return sets;
    }

    juce::Array<juce::Identifier> propertyIds;
    juce::OwnedArray<InternalListener> listeners;
};

/** Sends (component id, visible) when the component or one of its parent
    components changes "visible"; visible is the AND up the parents. */
struct Broadcaster::ComponentVisibilityListener : public ListenerBase
{
    struct InternalListener
    {
        InternalListener(Broadcaster* b, ScriptComponent* c) : parent(b), component(c), tree(c->getPropertyValueTree())
        {
            auto root = tree;

            while (root.getParent().isValid())
                root = root.getParent();

            listener.setCallback(root, {visibleId}, valuetree::AsyncMode::Synchronously,
                                 [this](juce::ValueTree& t, const juce::Identifier&) { changed(t); });
        }

        juce::Array<juce::var> getVisibilityArgs() const
        {
            bool visible = true;

            for (auto node = tree; visible && node.hasType("Component"); node = node.getParent())
                visible = static_cast<bool>(node.getProperty(visibleId, true));

            return {tree.getProperty("id"), visible};
        }

        void changed(const juce::ValueTree& t)
        {
            auto* b = parent.get();

            if (b == nullptr || component.get() == nullptr)
                return;

            if (t == tree || tree.isAChildOf(t))
                b->sendMessageInternal(getVisibilityArgs(), false);
        }

        const juce::Identifier visibleId{"visible"};
        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<ScriptComponent> component;
        juce::ValueTree tree;
        valuetree::RecursivePropertyListener listener;
    };

    ComponentVisibilityListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& m)
        : ListenerBase(m)
    {
        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                listeners.add(new InternalListener(b, c));
    }

    juce::Identifier getItemId() const override { return "ComponentVisibility"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(propertyMapCreator);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(listeners); }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            if (l->component.get() != nullptr)
                sets.add(l->getVisibilityArgs());

        return sets;
    }

    juce::OwnedArray<InternalListener> listeners;
};

/** Sends (module id, parameter, value) on attribute changes of the watched
    modules; "Bypassed" and "Enabled" follow the bypass state. */
struct Broadcaster::ModuleParameterListener : public ListenerBase
{
    struct ProcessorListener : public Processor::AttributeListener, public Processor::BypassListener
    {
        ProcessorListener(Broadcaster* b, Processor* p, const juce::Array<int>& indexes, bool sendIndex,
                          const juce::Identifier& special)
            : Processor::AttributeListener(p), Processor::BypassListener(p->getMainController()->getRootDispatcher()),
              parent(b), module(p), specialName(special.toString())
        {
            for (const int i : indexes)
            {
                watched.add(static_cast<std::uint16_t>(i));
                names.add(sendIndex ? juce::var(i) : juce::var(p->getParameterId(i).toString()));
                lastValues.add(p->getAttribute(i));
            }

            if (!watched.isEmpty())
                p->addAttributeListener(this, watched.getRawDataPointer(), watched.size(),
                                        dispatch::DispatchType::sendNotificationAsyncHiPriority);

            if (specialName == "Intensity")
            {
                if (auto* mod = dynamic_cast<Modulation*>(p))
                    mod->getIntensityBroadcaster().addListener(
                        *this, [](ProcessorListener& l, float v) { l.send(l.specialName, v); }, false);
            }
            else if (special.isValid())
                p->addBypassListener(this, dispatch::DispatchType::sendNotificationAsyncHiPriority);
        }

        ~ProcessorListener() override
        {
            if (auto* p = module.get())
            {
                p->removeAttributeListener(this);
                p->removeBypassListener(this);

                if (auto* mod = dynamic_cast<Modulation*>(p))
                    mod->getIntensityBroadcaster().removeListener(this);
            }
        }

        void onAttributeUpdate(Processor* p, std::uint16_t index) override
        {
            const int pos = watched.indexOf(index);
            const float v = p->getAttribute(index);
            const float last = pos == -1 ? 0.0f : lastValues[pos];

            if (v == last)
                return;

            if (pos != -1)
                lastValues.set(pos, v);

            send(pos == -1 ? juce::var::undefined() : names[pos], v);
        }

        void bypassStateChanged(Processor*, bool bypassed) override
        {
            const bool matches = (specialName == "Bypassed") == bypassed;
            send(specialName, matches ? 1 : 0);
        }

        juce::Array<juce::var> getInitialArgs() const
        {
            juce::Array<juce::var> sets;
            auto* p = module.get();

            if (p == nullptr)
                return sets;

            if (specialName == "Intensity")
            {
                if (auto* mod = dynamic_cast<Modulation*>(p))
                    sets.add(juce::Array<juce::var>{p->getId(), specialName, mod->getIntensity()});
            }
            else if (specialName.isNotEmpty())
                sets.add(juce::Array<juce::var>{p->getId(), specialName,
                                                (specialName == "Bypassed") == p->isBypassed() ? 1 : 0});

            for (int i = 0; i < watched.size(); ++i)
                sets.add(juce::Array<juce::var>{p->getId(), names[i], p->getAttribute(watched[i])});

            return sets;
        }

        void send(const juce::var& name, const juce::var& value)
        {
            auto* b = parent.get();
            auto* p = module.get();

            if (b == nullptr || p == nullptr)
                return;

            try
            {
                b->sendMessageInternal(juce::Array<juce::var>{p->getId(), name, static_cast<double>(value)}, false);
            }
            catch (const juce::String&)
            {
            }
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<Processor> module;
        juce::Array<std::uint16_t> watched;
        juce::Array<juce::var> names;
        juce::Array<float> lastValues;
        juce::String specialName;

        JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorListener)
    };

    ModuleParameterListener(MainController* c, const juce::var& m) : ListenerBase(m), mc(c) {}

    juce::Identifier getItemId() const override { return "ModuleParameter"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator([mc = mc](juce::Component*, const juce::var& v) -> ComponentWithPreferredSize*
                          { return ModuleConnectionViewer::create(mc, v); });
    }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> list;

        for (auto* l : listeners)
            if (auto* p = l->module.get())
                list.add(p->getId());

        return list;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            sets.addArray(l->getInitialArgs());

        return sets;
    }

    MainController* mc;
    juce::OwnedArray<ProcessorListener> listeners;
};

/** Sends the index of the button of a radio group that was switched on;
    after a delivery the buttons follow the first value. */
struct Broadcaster::RadioGroupListener : public ListenerBase, public SafeChangeListener
{
    RadioGroupListener(Broadcaster* b, ScriptingApi::Content* content, int group, const juce::var& m)
        : ListenerBase(m), parent(b), radioGroup(group)
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            auto* c = content->getComponent(i);

            if (c == nullptr || static_cast<int>(c->getPropertyValueTree().getProperty("radioGroup", 0)) != group)
                continue;

            if (selectedIndex == -1 && static_cast<bool>(c->getValue()))
                selectedIndex = buttons.size();

            buttons.add(c);
            c->addChangeListener(this);
        }

        const auto first = b->getNumArguments() > 0 ? b->defaultValues[0] : juce::var();

        if (selectedIndex == -1 && !isUndefinedOrVoid(first))
            selectedIndex = static_cast<int>(first);
    }

    ~RadioGroupListener() override { removeChangeListenerFromAll(buttons, this); }

    juce::Identifier getItemId() const override { return "RadioGroup"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(createRadioGroupBody);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(buttons); }

    juce::Array<juce::var> getInitialArgs() const override { return {juce::var(selectedIndex)}; }

    void changeListenerCallback(SafeChangeBroadcaster* cb) override
    {
        auto* c = dynamic_cast<ScriptComponent*>(cb);
        const int index = c != nullptr ? buttons.indexOf(c) : -1;

        if (index == -1 || !static_cast<bool>(c->getValue()))
            return;

        // outside the component's listener lock, as the value source does
        juce::WeakReference<Broadcaster> weakParent(parent);
        juce::MessageManager::callAsync(
            [weakParent, index]()
            {
                if (auto* p = weakParent.get())
                    p->sendMessageInternal(index, false);
            });
    }

    void adopt(int index)
    {
        if (index == selectedIndex)
            return;

        selectedIndex = index;

        for (int i = 0; i < buttons.size(); ++i)
            if (auto* c = buttons.getReference(i).get())
                c->setValue(i == index);
    }

    juce::WeakReference<Broadcaster> parent;
    int radioGroup = 0;
    int selectedIndex = -1;
    ComponentRefs buttons;
};

/** Sends (module id, index, value) for events of modules' data objects: the
    display value of a display source, the base64 text for any other event. */
struct Broadcaster::ComplexDataListener : public ListenerBase
{
    struct Item : public ComplexDataUIUpdaterBase::EventListener
    {
        Item(Broadcaster* b, ComplexDataUIBase* d, const juce::String& id, int i, bool display)
            : data(d), moduleId(id), index(i), isDisplay(display), parent(b)
        {
            data->getUpdater().addEventListener(this);
        }

        ~Item() override
        {
            if (data != nullptr)
                data->getUpdater().removeEventListener(this);
        }

        juce::var getValue() const
        {
            if (isDisplay)
                return data->getUpdater().getLastDisplayValue();

            return data->toBase64String();
        }

        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override
        {
            const bool displayEvent = t == ComplexDataUIUpdaterBase::EventType::DisplayValue;

            if (displayEvent != isDisplay)
                return;

            if (auto* b = parent.get())
            {
                try
                {
                    b->sendMessageInternal(juce::Array<juce::var>{moduleId, index, isDisplay ? newValue : getValue()},
                                           false);
                }
                catch (const juce::String&)
                {
                }
            }
        }

        juce::ReferenceCountedObjectPtr<ComplexDataUIBase> data;
        juce::String moduleId;
        int index;
        bool isDisplay;
        juce::WeakReference<Broadcaster> parent;
    };

    ComplexDataListener(MainController* c, const juce::String& typeAndEvent, const juce::var& m)
        : ListenerBase(m), kind(typeAndEvent), mc(c)
    {
    }

    juce::Identifier getItemId() const override { return kind; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator([mc = mc](juce::Component*, const juce::var& v) { return createComplexDataBody(mc, v); });
    }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> list;

        for (auto* i : items)
            list.add(i->moduleId + "[" + juce::String(i->index) + "]");

        return list;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* i : items)
            sets.add(juce::Array<juce::var>{i->moduleId, i->index, i->getValue()});

        return sets;
    }

    juce::Identifier kind;
    MainController* mc;
    juce::OwnedArray<Item> items;
};

Broadcaster::ScriptCallListener::ScriptCallItem::ScriptCallItem(ProcessorWithScriptingContent* p,
                                                                const juce::Identifier& member, const DebugLocation& l)
    : processor(p), id(member), location(l)
{
}

juce::String Broadcaster::ScriptCallListener::ScriptCallItem::getName() const
{
    return id.toString() + "@" + location.fileName + ":" + juce::String(location.charNumber);
}

Broadcaster::ScriptCallListener::ScriptCallListener() : ListenerBase(juce::var())
{
    metadata.colour = 0xFFC65638;
}

bool Broadcaster::ScriptCallListener::add(ProcessorWithScriptingContent* p, const juce::Identifier& member,
                                          const DebugLocation& l)
{
    for (auto* i : calls)
        if (i->location.charNumber == l.charNumber && i->location.fileName == l.fileName)
            return false;

    calls.add(new ScriptCallItem(p, member, l));
    return true;
}

void Broadcaster::ScriptCallListener::registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f)
{
    f.registerCreator(createScriptCallBody);
}

juce::Array<juce::var> Broadcaster::ScriptCallListener::getElementsAsArray() const
{
    juce::Array<juce::var> list;

    for (auto* i : calls)
        list.add(i->getName());

    return list;
}

/** The mouse-listener entries a source put on components; they leave with it. */
struct MouseEntries
{
    ~MouseEntries() { removeAll(); }

    void add(ScriptComponent* c, const ScriptComponent::MouseListenerEntry& e)
    {
        entries.emplace_back(c, c->addMouseListenerEntry(e));
    }

    void removeAll()
    {
        for (auto& [c, id] : entries)
            if (auto* sc = c.get())
                sc->removeMouseListenerEntry(id);

        entries.clear();
    }

    std::vector<std::pair<juce::WeakReference<ScriptComponent>, int>> entries;
};

/** Calls the broadcaster with (component, event) for the mouse events each
    component's callback level allows. */
struct Broadcaster::MouseEventListener : public ListenerBase
{
    MouseEventListener(Broadcaster* b, const juce::Array<juce::var>& list, int level, const juce::var& m)
        : ListenerBase(m)
    {
        for (const auto& cv : list)
        {
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
            {
                components.add(c);
                ScriptComponent::MouseListenerEntry e;
                e.listener = b;
                e.callbackLevel = level;
                e.popupModifiers = juce::ModifierKeys::rightButtonModifier;
                entries.add(c, e);
            }
        }
    }

    juce::Identifier getItemId() const override { return "MouseEvents"; }
    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(components); }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    ComponentRefs components;
    MouseEntries entries;
};

/** Puts a popup menu on each component. The menu asks the first context-menu
    source of the broadcaster for its items and their states. */
struct Broadcaster::ContextMenuListener : public ListenerBase
{
    ContextMenuListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& f,
                        const juce::StringArray& items, const juce::var& m, bool useLeftClick)
        : ListenerBase(m), stateFunction(b->getScriptProcessor(), b, f, 2), itemList(items), parent(b),
          leftClick(useLeftClick)
    {
        stateFunction.retainFunction();

        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                components.add(c);

        registerMenus();
        refreshState();
    }

    /** One menu per broadcaster and component: adds the entries no other
        context-menu source of the broadcaster holds. */
    void registerMenus()
    {
        auto* b = parent.get();

        if (b == nullptr)
            return;

        for (auto& ref : components)
        {
            auto* c = ref.get();

            if (c == nullptr)
                continue;

            bool present = false;

            for (const auto& e : c->getMouseListeners())
                present |= e.listener.get() == static_cast<WeakCallbackHolder::CallableObject*>(b) &&
                           e.itemsFunction != nullptr;

            if (present)
                continue;

            juce::WeakReference<Broadcaster> weakParent(b);
            ScriptComponent::MouseListenerEntry e;
            e.listener = b;
            e.callbackLevel = 1;
            e.tickedFunction = [weakParent](int i)
            { return answer(weakParent, i, &ContextMenuListener::activeStates); };
            e.enabledFunction = [weakParent](int i)
            { return answer(weakParent, i, &ContextMenuListener::enabledStates); };
            e.textFunction = [weakParent](int i) -> juce::var
            {
                auto* l = first(weakParent);
                return l != nullptr && juce::isPositiveAndBelow(i, l->itemTexts.size()) ? l->itemTexts[i]
                                                                                        : juce::String();
            };
            e.itemsFunction = [weakParent]()
            {
                auto* l = first(weakParent);
                return l != nullptr ? l->itemList : juce::StringArray();
            };
            e.popupModifiers =
                leftClick ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier;
            e.delay = 60;
            entries.add(c, e);
        }
    }

    static ContextMenuListener* first(const juce::WeakReference<Broadcaster>& b)
    {
        if (auto* p = b.get())
            for (auto* l : p->attachedListeners)
                if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
                    return menu;

        return nullptr;
    }

    static bool answer(const juce::WeakReference<Broadcaster>& b, int i, juce::Array<bool> ContextMenuListener::*states)
    {
        auto* l = first(b);
        return l != nullptr && juce::isPositiveAndBelow(i, (l->*states).size()) && (l->*states)[i];
    }

    void refreshState()
    {
        const int n = itemList.size();
        activeStates.resize(n);
        enabledStates.resize(n);

        for (int i = 0; i < n; ++i)
        {
            const auto ask = [this, i](const char* what)
            {
                const juce::var args[2] = {juce::var(what), juce::var(i)};
                juce::var rv;
                return stateFunction.callSync(args, 2, &rv).wasOk() ? rv : juce::var();
            };

            activeStates.set(i, static_cast<bool>(ask("active")));
            enabledStates.set(i, static_cast<bool>(ask("enabled")));
            const auto text = ask("text");
            itemTexts.set(i, isUndefinedOrVoid(text) ? juce::String() : text.toString());
        }
    }

    juce::Identifier getItemId() const override { return "ContextMenu"; }
    juce::Array<juce::var> getElementsAsArray() const override { return {}; }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    WeakCallbackHolder stateFunction;
    juce::StringArray itemList;
    juce::Array<bool> activeStates, enabledStates;
    juce::StringArray itemTexts;
    juce::WeakReference<Broadcaster> parent;
    bool leftClick = false;
    ComponentRefs components;
    MouseEntries entries;
};

/** Sends (module id, routing matrix) when a module's routing changes. */
struct Broadcaster::RoutingMatrixListener : public ListenerBase
{
    struct MatrixListener : public SafeChangeListener
    {
        MatrixListener(Broadcaster* b, Processor* p) : parent(b), module(p), moduleId(p->getId())
        {
            if (auto* rp = dynamic_cast<RoutableProcessor*>(p))
            {
                matrixObject = juce::var(new ScriptingObjects::ScriptRoutingMatrix(b->getScriptProcessor(), p));
                rp->getMatrix().addChangeListener(this);
            }
        }

        ~MatrixListener() override
        {
            matrixObject = juce::var();

            if (auto* rp = dynamic_cast<RoutableProcessor*>(module.get()))
                rp->getMatrix().removeChangeListener(this);
        }

        void changeListenerCallback(SafeChangeBroadcaster*) override
        {
            if (auto* b = parent.get())
                b->sendMessageInternal(juce::Array<juce::var>{moduleId, matrixObject}, false);
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<Processor> module;
        juce::var moduleId;
        juce::var matrixObject;
    };

    explicit RoutingMatrixListener(const juce::var& m) : ListenerBase(m) {}

    juce::Identifier getItemId() const override { return "RoutingMatrix"; }

    juce::Array<juce::var> getElementsAsArray() const override
    {
        juce::Array<juce::var> ids;

        for (auto* l : listeners)
            ids.add(l->moduleId);

        return ids;
    }

    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            sets.add(juce::Array<juce::var>{l->moduleId, l->matrixObject});

        return sets;
    }

    juce::OwnedArray<MatrixListener> listeners;
};

/** Sends (width, height) of the script's interface. */
struct Broadcaster::InterfaceSizeListener : public ListenerBase
{
    InterfaceSizeListener(Broadcaster* b, ScriptingApi::Content* c, const juce::var& m)
        : ListenerBase(m), parent(b), content(c)
    {
        c->getInterfaceSizeBroadcaster().addListener(*this, [](InterfaceSizeListener& l, int w, int h)
                                                     { l.sizeChanged(w, h); });
    }

    ~InterfaceSizeListener() override
    {
        if (auto* c = content.get())
            c->getInterfaceSizeBroadcaster().removeListener(this);
    }

    void sizeChanged(int w, int h)
    {
        currentSize = juce::Array<juce::var>{w, h};

        if (auto* b = parent.get())
            b->sendMessageInternal(currentSize, false);
    }

    juce::Identifier getItemId() const override { return "InterfaceSizeListener"; }
    juce::Array<juce::var> getElementsAsArray() const override { return currentSize; }

    juce::Array<juce::var> getInitialArgs() const override
    {
        if (auto* c = content.get())
            return {juce::var(juce::Array<juce::var>{c->getContentWidth(), c->getContentHeight()})};

        return {};
    }

    juce::WeakReference<Broadcaster> parent;
    juce::WeakReference<ScriptingApi::Content> content;
    juce::Array<juce::var> currentSize;

    JUCE_DECLARE_WEAK_REFERENCEABLE(InterfaceSizeListener)
};

/** Sends whether the host renders offline, synchronously. */
struct Broadcaster::NonRealtimeSource : public ListenerBase
{
    NonRealtimeSource(Broadcaster* b, MainController* m, const juce::var& md) : ListenerBase(md), parent(b), mc(m)
    {
        mc->getNonRealtimeBroadcaster().addListener(*this,
                                                    [](NonRealtimeSource& s, bool offline) { s.changed(offline); });
    }

    ~NonRealtimeSource() override { mc->getNonRealtimeBroadcaster().removeListener(this); }

    void changed(bool offline)
    {
        if (auto* b = parent.get())
            b->sendMessageInternal(offline, true);
    }

    juce::Identifier getItemId() const override { return "NonRealtimeChangeEvent"; }
    juce::Array<juce::var> getElementsAsArray() const override { return {}; }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    juce::WeakReference<Broadcaster> parent;
    MainController* mc;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NonRealtimeSource)
};

/** Sends (sample rate, block size) each time the audio is prepared. */
struct Broadcaster::ProcessingSpecSource : public ListenerBase
{
    ProcessingSpecSource(Broadcaster* b, MainController* m, const juce::var& md) : ListenerBase(md), parent(b), mc(m)
    {
        mc->getSpecBroadcaster().addListener(*this,
                                             [](ProcessingSpecSource& s, double sr, int bs) { s.changed(sr, bs); });
    }

    ~ProcessingSpecSource() override { mc->getSpecBroadcaster().removeListener(this); }

    void changed(double sampleRate, int blockSize)
    {
        currentValues = juce::Array<juce::var>{sampleRate, blockSize};

        if (auto* b = parent.get())
            b->sendMessageInternal(currentValues, false);
    }

    juce::Identifier getItemId() const override { return "ProcessingSpecs"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator([](juce::Component*, const juce::var& v) -> ComponentWithPreferredSize*
                          { return new ValueHolderBody(v); });
    }
    juce::Array<juce::var> getElementsAsArray() const override { return currentValues; }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    juce::WeakReference<Broadcaster> parent;
    MainController* mc;
    juce::Array<juce::var> currentValues;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessingSpecSource)
};

//==============================================================================
Broadcaster::ScriptBroadcaster(ProcessorWithScriptingContent* p, const juce::var& dv) : ConstScriptingObject(p, 0)
{
    auto* o = dv.getDynamicObject();

    if (o != nullptr && o->hasProperty("id") && o->hasProperty("args"))
    {
        metadata = Metadata(dv, true);
        const auto args = dv["args"];

        if (auto* a = args.getArray())
        {
            for (const auto& name : *a)
            {
                argumentIds.add(name.toString().isEmpty() ? juce::Identifier() : juce::Identifier(name.toString()));
                defaultValues.add(juce::var::undefined());
            }
        }
        else if (auto* ao = args.getDynamicObject())
        {
            for (const auto& nv : ao->getProperties())
            {
                argumentIds.add(nv.name);
                defaultValues.add(nv.value);
            }
        }
    }
    else if (o != nullptr)
    {
        for (const auto& nv : o->getProperties())
        {
            argumentIds.add(nv.name);
            defaultValues.add(nv.value);
        }
    }
    else if (auto* a = dv.getArray())
    {
        for (const auto& name : *a)
        {
            argumentIds.add(name.toString().isEmpty() ? juce::Identifier() : juce::Identifier(name.toString()));
            defaultValues.add(juce::var::undefined());
        }
    }
    else
        defaultValues.add(dv);

    lastValues = defaultValues;

    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
        jp->callableObjects.addIfNotAlreadyThere(this);

    using W = Wrapper;
    addFunction("addListener", W::addListener);
    addFunction("addDelayedListener", W::addDelayedListener);
    addFunction("addComponentPropertyListener", W::addComponentPropertyListener);
    addFunction("addComponentValueListener", W::addComponentValueListener);
    addFunction("addComponentRefreshListener", W::addComponentRefreshListener);
    addFunction("addModuleParameterSyncer", W::addModuleParameterSyncer);
    addFunction("removeListener", W::removeListener);
    addFunction("removeSource", W::removeSource);
    addFunction("removeAllListeners", W::removeAllListeners);
    addFunction("removeAllSources", W::removeAllSources);
    addFunction("reset", W::reset);
    addFunction("sendMessage", W::sendMessage);
    addFunction("sendSyncMessage", W::sendSyncMessage);
    addFunction("sendAsyncMessage", W::sendAsyncMessage);
    addFunction("sendMessageWithDelay", W::sendMessageWithDelay);
    addFunction("resendLastMessage", W::resendLastMessage);
    addFunction("setBypassed", W::setBypassed);
    addFunction("isBypassed", W::isBypassed);
    addFunction("setForceSynchronousExecution", W::setForceSynchronousExecution);
    addFunction("setSendMessageForUndefinedArgs", W::setSendMessageForUndefinedArgs);
    addFunction("setEnableQueue", W::setEnableQueue);
    addFunction("setRealtimeMode", W::setRealtimeMode);
    addFunction("setReplaceThisReference", W::setReplaceThisReference);
    addFunction("callWithDelay", W::callWithDelay);
    addFunction("attachToOtherBroadcaster", W::attachToOtherBroadcaster);
    addFunction("attachToComponentValue", W::attachToComponentValue);
    addFunction("attachToComponentProperties", W::attachToComponentProperties);
    addFunction("attachToComponentVisibility", W::attachToComponentVisibility);
    addFunction("attachToModuleParameter", W::attachToModuleParameter);
    addFunction("attachToInterfaceSize", W::attachToInterfaceSize);
    addFunction("attachToNonRealtimeChange", W::attachToNonRealtimeChange);
    addFunction("attachToProcessingSpecs", W::attachToProcessingSpecs);
    addFunction("attachToRadioGroup", W::attachToRadioGroup);
    addFunction("attachToRoutingMatrix", W::attachToRoutingMatrix);
    addFunction("attachToComponentMouseEvents", W::attachToComponentMouseEvents);
    addFunction("attachToSampleMap", W::attachToSampleMap);
    addFunction("attachToEqEvents", W::attachToEqEvents);
    addFunction("attachToComplexData", W::attachToComplexData);
    addFunction("attachToContextMenu", W::attachToContextMenu);
    addFunction("refreshContextMenuState", W::refreshContextMenuState);
}

Broadcaster::~ScriptBroadcaster()
{
    stopTimer();
    attachedListeners.clear();
    items.clear();

    std::unique_ptr<DelayedFunction> old;

    {
        const juce::ScopedLock sl(delayedFunctionLock);
        std::swap(old, currentDelayedFunction);
    }

    releaseOnMessageThread(std::move(old));
    masterReference.clear();
}

std::shared_ptr<DebugInformationBase> Broadcaster::debugChildAt(int index) const
{
    const auto id = juce::isPositiveAndBelow(index, argumentIds.size()) && argumentIds[index].isValid()
                        ? argumentIds[index].toString()
                        : "arg" + juce::String(index);
    juce::WeakReference<Broadcaster> weakThis(const_cast<Broadcaster*>(this));

    return std::make_shared<LambdaValueInformation>(
        [weakThis, index]() -> juce::var
        {
            if (auto* b = weakThis.get())
                return b->getLastValue(index);

            return juce::var::undefined();
        },
        juce::Identifier("%PARENT%." + id), juce::Identifier(), DebugInformation::Constant, DebugLocation(),
        juce::String());
}

juce::var Broadcaster::getLastValue(int index) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
    return juce::isPositiveAndBelow(index, lastValues.size()) ? lastValues[index] : juce::var::undefined();
}

//==============================================================================
int Broadcaster::findInsertIndex(int p) const
{
    int first = 0;
    int last = items.size();

    while (first < last)
    {
        if (items[first]->metadata.priority == p)
            return first + 1;

        const int half = (first + last) / 2;

        if (half == first)
            return items[half]->metadata.priority < p ? first : first + 1;

        if (items[half]->metadata.priority < p)
            last = half;
        else
            first = half;
    }

    return first;
}

void Broadcaster::addTarget(TargetBase* t)
{
    std::unique_ptr<TargetBase> owned(t);

    if (t->metadata.r.failed())
        itemErrors.sendMessage(juce::sendNotificationAsync, t, t->metadata.r.getErrorMessage());

    if (!attachedListeners.isEmpty())
    {
        for (auto* l : attachedListeners)
        {
            const auto r = l->callItem(t);

            if (r.failed())
                itemErrors.sendMessage(juce::sendNotificationAsync, t, r.getErrorMessage());
        }
    }
    else
    {
        bool anyUndefined = false;

        for (const auto& v : lastValues)
            anyUndefined |= isUndefinedOrVoid(v);

        if (!anyUndefined || sendMessageForUndefinedArgs)
        {
            juce::Array<juce::var> copy;

            {
                const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
                copy = lastValues;
            }

            const auto r = t->callSync(copy);

            if (r.failed())
                itemErrors.sendMessage(juce::sendNotificationAsync, t, r.getErrorMessage());
        }
    }

    items.insert(findInsertIndex(t->metadata.priority), owned.release());
}

void Broadcaster::addSource(ListenerBase* l)
{
    attachedListeners.add(l);

    if (l->metadata.r.failed())
        itemErrors.sendMessage(juce::sendNotificationAsync, l, l->metadata.r.getErrorMessage());

    if (!l->runsInitialStep())
        return;

    for (const auto& set : l->getInitialArgs())
    {
        auto values = toArray(set);

        {
            const ReadWriteSpinLock::ScopedWriteLock sl(valuesLock);
            lastValues.swapWith(values);
        }

        juce::Array<juce::var> copy;

        for (auto* t : items)
        {
            {
                const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
                copy = lastValues;
            }

            t->callSync(copy);
        }
    }
}

juce::Array<juce::var> Broadcaster::resolveComponents(const juce::var& list) const
{
    juce::Array<juce::var> result;
    auto* content = getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptingContent() : nullptr;

    for (const auto& e : toArray(list))
    {
        if (dynamic_cast<ScriptComponent*>(e.getObject()) != nullptr)
            result.add(e);
        else if (e.isString() && content != nullptr)
            if (auto* c = content->getComponentWithName(juce::Identifier(e.toString())))
                result.add(juce::var(c));
    }

    return result;
}

bool Broadcaster::addListener(const juce::var& object, const juce::var& m, const juce::var& f)
{
    addTarget(new ScriptTarget(this, object, Metadata(m, true), f));
    return true;
}

bool Broadcaster::addDelayedListener(int delay, const juce::var& obj, const juce::var& m, const juce::var& f)
{
    if (delay == 0)
        return addListener(obj, m, f);

    auto* t = new DelayedItem(this, obj, f, Metadata(m, true), delay);

    if (t->metadata.r.failed())
        itemErrors.sendMessage(juce::sendNotificationAsync, t, t->metadata.r.getErrorMessage());

    items.insert(findInsertIndex(t->metadata.priority), t);
    return true;
}

namespace script_broadcaster_cpp
{
/** One component stays itself, a longer list an array. */
juce::var componentListValue(const juce::Array<juce::var>& list)
{
    return list.size() == 1 ? list[0] : juce::var(list);
}
} // namespace script_broadcaster_cpp

bool Broadcaster::addComponentPropertyListener(const juce::var& object, const juce::var& propertyList,
                                               const juce::var& m, const juce::var& f)
{
    addTarget(new ComponentPropertyItem(this, componentListValue(resolveComponents(object)),
                                        getPropertyIdsFromValue(propertyList), Metadata(m, true), f));
    return true;
}

bool Broadcaster::addComponentValueListener(const juce::var& object, const juce::var& m, const juce::var& f)
{
    addTarget(new ComponentValueItem(this, componentListValue(resolveComponents(object)), Metadata(m, true), f));
    return true;
}

bool Broadcaster::addComponentRefreshListener(const juce::var& componentIds, const juce::String& refreshType,
                                              const juce::var& m)
{
    addTarget(new ComponentRefreshItem(juce::var(resolveComponents(componentIds)), refreshType, Metadata(m, true)));
    return true;
}

bool Broadcaster::addModuleParameterSyncer(const juce::String& moduleId, const juce::var& parameterIndex,
                                           const juce::var& m)
{
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    auto* module = root != nullptr ? ProcessorHelpers::findProcessorById(root, moduleId) : nullptr;

    if (module == nullptr)
        return false;

    const int index = parameterIndex.isString() ? module->getParameterIndex(juce::Identifier(parameterIndex.toString()))
                                                : static_cast<int>(parameterIndex);

    if (static_cast<unsigned>(index) >= static_cast<unsigned>(module->getNumAttributes()))
        return false;

    addTarget(new ModuleParameterSyncer(module, index, Metadata(m, true)));
    return true;
}

namespace script_broadcaster_cpp
{
/** Deletes the first item whose metadata equals the strictly parsed value. */
template <typename ItemType>
bool removeFirstMatch(juce::OwnedArray<ItemType>& list, const juce::var& m)
{
    const ScriptingObjects::ScriptBroadcaster::Metadata key(m, true);

    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i]->metadata == key)
        {
            list.remove(i);
            return true;
        }
    }

    return false;
}
} // namespace script_broadcaster_cpp

bool Broadcaster::removeListener(const juce::var& m)
{
    return removeFirstMatch(items, m);
}

bool Broadcaster::removeSource(const juce::var& m)
{
    const bool removed = removeFirstMatch(attachedListeners, m);

    // a menu that left with the removed source moves to the next one
    for (auto* l : attachedListeners)
        if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
            menu->registerMenus();

    return removed;
}

void Broadcaster::removeAllListeners()
{
    items.clear();
}

void Broadcaster::removeAllSources()
{
    attachedListeners.clear();
}

//==============================================================================
void Broadcaster::attachToComponentValue(const juce::var& componentIds, const juce::var& m)
{
    auto* l = new ComponentValueListener(this, resolveComponents(componentIds), m);
    addSource(l);

    // still attached: its messages meet the count rule
    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to value events, it needs two parameters "
                               "(component, value)");
}

void Broadcaster::attachToOtherBroadcaster(const juce::var& other, const juce::var& transform, bool async,
                                           const juce::var& m)
{
    for (const auto& e : toArray(other))
    {
        auto* b = dynamic_cast<Broadcaster*>(e.getObject());

        if (b == nullptr || b == this)
            continue;

        const Metadata targetMetadata(metadata.toJSON(), true);
        b->items.add(new OtherBroadcasterTarget(b, this, transform, !async, targetMetadata));
        addSource(new OtherBroadcasterListener(b, m));
    }
}

//==============================================================================
void Broadcaster::sendMessageInternal(const juce::var& args, bool isSync)
{
    const bool shouldBeSync = forceSynchronousExecution || isSync;
    const bool realtime = shouldBeSync && realtimeMode;
    const int numToFill = realtime ? lastValues.size() : defaultValues.size();
    auto* argArray = args.getArray();

    if (argArray != nullptr && argArray->size() < numToFill)
        return;

    auto valueAt = [&](int i) -> const juce::var& { return argArray != nullptr ? argArray->getReference(i) : args; };

    if (realtime)
    {
        for (int i = 0; i < numToFill; ++i)
            lastValues.getReference(i) = valueAt(i);

        lastResult = sendInternal(lastValues);
        return;
    }

    juce::Array<juce::var> newValues;
    newValues.ensureStorageAllocated(numToFill);
    bool changed = false;

    for (int i = 0; i < numToFill; ++i)
    {
        newValues.add(valueAt(i));
        const auto old = i < lastValues.size() ? lastValues[i] : juce::var::undefined();
        changed |= differs(old, newValues.getReference(i));
    }

    if (!changed && !enableQueue && !forceSend)
        return;

    {
        const ReadWriteSpinLock::ScopedWriteLock sl(valuesLock);
        lastValues.swapWith(newValues);
    }

    if (bypassed)
        return;

    if (shouldBeSync)
    {
        lastResult = sendInternal(lastValues);
        return;
    }

    if (asyncPending.load() && !enableQueue)
        return;

    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;

    if (jp == nullptr || mc == nullptr)
        return;

    auto& pool = mc->getJavascriptThreadPool();

    // The pool drops jobs from the audio thread and while paused; no flag may
    // stay set for a job that never runs.
    if (mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread || pool.isPaused())
        return;

    juce::WeakReference<Broadcaster> weakThis(this);
    const bool queued = enableQueue;
    juce::Array<juce::var> copy;

    if (queued)
    {
        const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
        copy = lastValues;
    }
    else
        asyncPending.store(true);

    pool.addJob(JavascriptThreadPool::Type::HighPriorityCallback, jp,
                [weakThis, queued, copy](JavascriptProcessor*)
                {
                    auto* b = weakThis.get();

                    if (b == nullptr)
                        return juce::Result::fail("dangling listener");

                    juce::Array<juce::var> values;

                    if (queued)
                        values = copy;
                    else
                    {
                        // Cleared before the read: a post made while this job
                        // delivers queues a job of its own.
                        b->asyncPending.store(false);
                        const ReadWriteSpinLock::ScopedReadLock sl(b->valuesLock);
                        values = b->lastValues;
                    }

                    return b->sendInternal(values);
                });
}

juce::Result Broadcaster::sendInternal(const juce::Array<juce::var>& values)
{
    const int n = defaultValues.size();

    {
        const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);

        for (int i = 0; i < n; ++i)
            if (i >= values.size() || isUndefinedOrVoid(values.getReference(i)))
                return juce::Result::ok();
    }

    messageCount.fetch_add(1);

    if (realtimeMode)
    {
        for (auto* t : items)
        {
            const auto r = t->callSync(values);

            if (r.failed())
            {
                itemErrors.sendMessage(juce::sendNotificationAsync, t, r.getErrorMessage());
                return r;
            }
        }

        return juce::Result::ok();
    }

    for (auto* t : items)
    {
        juce::Array<juce::var> copy;

        {
            const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
            copy = values;
        }

        const auto r = t->callSync(copy);

        if (r.failed())
        {
            itemErrors.sendMessage(juce::sendNotificationAsync, t, metadata.id.toString() + ": " + r.getErrorMessage());
            return r;
        }
    }

    adoptDeliveredValues();
    return juce::Result::ok();
}

void Broadcaster::registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& factory)
{
    for (auto* l : attachedListeners)
        l->registerSpecialBodyItems(factory);

    for (auto* t : items)
        t->registerSpecialBodyItems(factory);
}

juce::Component* Broadcaster::makeDebugPopup(const juce::MouseEvent&, juce::Component*)
{
    return new Display(this, ComponentForDebugInformation::findHolder(this));
}

void Broadcaster::adoptDeliveredValues()
{
    for (auto* l : attachedListeners)
        if (auto* radio = dynamic_cast<RadioGroupListener*>(l))
            radio->adopt(static_cast<int>(getLastValue(0)));

    refreshContextMenuState();
}

void Broadcaster::refreshContextMenuState()
{
    for (auto* l : attachedListeners)
        if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
            menu->refreshState();
}

void Broadcaster::attachToComponentMouseEvents(const juce::var& componentIds, const juce::var& callbackLevel,
                                               const juce::var& m)
{
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"};

    // repeated identical events are all sent
    forceSend = true;
    addSource(
        new MouseEventListener(this, resolveComponents(componentIds), levels.indexOf(callbackLevel.toString()), m));
}

void Broadcaster::attachToContextMenu(const juce::var& componentIds, const juce::var& stateFunction,
                                      const juce::var& itemList, const juce::var& m, bool useLeftClick)
{
    juce::StringArray items;

    for (const auto& i : toArray(itemList))
        items.add(i.toString());

    enableQueue = true;
    addSource(new ContextMenuListener(this, resolveComponents(componentIds), stateFunction, items, m, useLeftClick));
}

void Broadcaster::reset()
{
    sendInternal(defaultValues);
}

void Broadcaster::sendMessageWithDelay(const juce::var& args, int delayInMilliseconds)
{
    if (forceSynchronousExecution)
    {
        sendMessageInternal(args, true);
        return;
    }

    pendingDelayedArgs = args;
    startTimer(juce::jmax(1, delayInMilliseconds));
}

void Broadcaster::timerCallback()
{
    stopTimer();
    sendMessageInternal(pendingDelayedArgs, false);
}

void Broadcaster::resendLastMessage(bool isSync)
{
    const bool shouldBeSync = forceSynchronousExecution || isSync;
    juce::Array<juce::var> copy;

    {
        const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
        copy = lastValues;
    }

    const bool previous = forceSend;
    forceSend = true;
    sendMessageInternal(juce::var(copy), shouldBeSync);
    forceSend = previous;
}

void Broadcaster::setBypassed(bool shouldBeBypassed, bool sendMessageIfEnabled, bool sendSync)
{
    if (shouldBeBypassed == bypassed)
        return;

    bypassed = shouldBeBypassed;

    if (!bypassed && sendMessageIfEnabled)
        resendLastMessage(sendSync);
}

void Broadcaster::callWithDelay(int delayInMilliseconds, const juce::var& argArray, const juce::var& function)
{
    if (currentDelayedFunction != nullptr)
        currentDelayedFunction->stopTimer();

    std::unique_ptr<DelayedFunction> next;

    if (isCallable(function) && argArray.isArray())
        next =
            std::make_unique<DelayedFunction>(this, function, *argArray.getArray(), delayInMilliseconds, juce::var());

    {
        const juce::ScopedLock sl(delayedFunctionLock);
        std::swap(next, currentDelayedFunction);
    }

    releaseOnMessageThread(std::move(next));
}

//==============================================================================
bool Broadcaster::noteCallLocation(const juce::Identifier& methodName, const DebugLocation& location)
{
    if (methodName != juce::Identifier("sendMessage") && !argumentIds.contains(methodName))
        return false;

    for (auto* l : attachedListeners)
        if (auto* calls = dynamic_cast<ScriptCallListener*>(l))
            return calls->add(getScriptProcessor(), methodName, location);

    auto* calls = new ScriptCallListener();
    calls->add(getScriptProcessor(), methodName, location);
    addSource(calls);
    return true;
}

juce::Result Broadcaster::call(RunaJavascriptEngine*, const juce::var::NativeFunctionArgs& args, juce::var*)
{
    if (args.numArguments != defaultValues.size())
        return juce::Result::fail(
            metadata.id.toString() + " - " +
            "argument amount mismatch for connected callback. Expected: " + juce::String(defaultValues.size()));

    juce::Array<juce::var> values(args.arguments, args.numArguments);

    try
    {
        sendMessageInternal(juce::var(values), attachedListeners.isEmpty());
    }
    catch (const juce::String& message)
    {
        return juce::Result::fail(message);
    }

    return lastResult;
}

bool Broadcaster::assign(const juce::Identifier& id, const juce::var& newValue)
{
    const int index = argumentIds.indexOf(id);

    if (index == -1)
        return false;

    const auto old = getLastValue(index);

    if (differs(old, newValue) || enableQueue)
    {
        {
            const ReadWriteSpinLock::ScopedWriteLock sl(valuesLock);

            if (index < lastValues.size())
                lastValues.set(index, newValue);
            else
                lastValues.add(newValue);
        }

        lastResult = sendInternal(lastValues);
    }

    return true;
}

juce::var Broadcaster::getDotProperty(const juce::Identifier& id) const
{
    const int index = argumentIds.indexOf(id);
    return index == -1 ? juce::var::undefined() : getLastValue(index);
}

//==============================================================================
juce::Array<juce::Identifier> Broadcaster::getPropertyIdsFromValue(const juce::var& v)
{
    juce::Array<juce::Identifier> ids;

    for (const auto& e : toArray(v))
        if (e.toString().isNotEmpty())
            ids.add(juce::Identifier(e.toString()));

    return ids;
}

void Broadcaster::attachToComponentProperties(const juce::var& componentIds, const juce::var& propertyIds,
                                              const juce::var& m)
{
    const auto components = resolveComponents(componentIds);
    const auto ids = getPropertyIdsFromValue(propertyIds);
    juce::Identifier illegal;

    for (const auto& cv : components)
    {
        auto* c = dynamic_cast<ScriptComponent*>(cv.getObject());

        for (const auto& id : ids)
            if (illegal.isNull() && !c->hasPropertyId(id))
                illegal = id;
    }

    auto* l = new ComponentPropertyListener(this, components, ids, m);
    addSource(l);

    if (illegal.isValid())
        itemErrors.sendMessage(juce::sendNotificationAsync, l, "Illegal property id: " + illegal.toString());
}

void Broadcaster::attachToComponentVisibility(const juce::var& componentIds, const juce::var& m)
{
    auto* l = new ComponentVisibilityListener(this, resolveComponents(componentIds), m);
    addSource(l);

    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to visibility events, it needs two parameters "
                               "(id, isVisible)");
}

bool Broadcaster::findModules(const juce::var& moduleIds, juce::Array<Processor*>& modules, bool skipMissing) const
{
    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return false;

    for (const auto& id : toArray(moduleIds))
    {
        auto* module = id.isString() ? ProcessorHelpers::findProcessorById(root, id.toString()) : nullptr;

        if (module == nullptr && skipMissing)
            continue;

        if (module == nullptr)
            return false;

        modules.add(module);
    }

    return true;
}

void Broadcaster::attachToModuleParameter(const juce::var& moduleIds, const juce::var& parameterIds, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules))
        return;

    // Parameters are resolved on the first module and used for all.
    juce::Array<int> indexes;
    juce::Identifier special;
    bool sendIndex = false;

    for (const auto& p : toArray(parameterIds))
    {
        if (p.isInt() || p.isInt64() || p.isDouble())
        {
            sendIndex = true;
            indexes.add(static_cast<int>(p));
            continue;
        }

        const auto name = p.toString();

        if (name == "Bypassed" || name == "Enabled" || name == "Intensity")
        {
            special = juce::Identifier(name);
            continue;
        }

        const int index = modules.isEmpty() ? -1 : modules[0]->getParameterIndex(juce::Identifier(name));

        if (index == -1)
            return;

        indexes.add(index);
    }

    for (auto* module : modules)
        for (const int index : indexes)
            if (!juce::isPositiveAndBelow(index, module->getNumAttributes()))
                return;

    auto* source = new ModuleParameterListener(getScriptProcessor()->getMainController(), m);

    for (auto* module : modules)
        source->listeners.add(
            new ModuleParameterListener::ProcessorListener(this, module, indexes, sendIndex, special));

    addSource(source);
    enableQueue = true;
}

void Broadcaster::attachToInterfaceSize(const juce::var& m)
{
    auto* content = getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptingContent() : nullptr;

    if (content == nullptr)
        return;

    auto* l = new InterfaceSizeListener(this, content, m);
    addSource(l);

    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to interface size events, it needs two "
                               "parameters (width, height)");
}

void Broadcaster::attachToRoutingMatrix(const juce::var& moduleIds, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules))
        return;

    auto* source = new RoutingMatrixListener(m);

    for (auto* module : modules)
        source->listeners.add(new RoutingMatrixListener::MatrixListener(this, module));

    addSource(source);
    enableQueue = true;
}

void Broadcaster::attachToRadioGroup(int radioGroupIndex, const juce::var& m)
{
    if (auto* content = getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptingContent() : nullptr)
        addSource(new RadioGroupListener(this, content, radioGroupIndex, m));
}

void Broadcaster::attachToNonRealtimeChange(const juce::var& m)
{
    if (getNumArguments() != 1)
        throw juce::String("If you want to attach a broadcaster to non realtime change events, it needs a single "
                           "parameter (bool isNonRealtime)");

    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    realtimeMode = true;
    addSource(new NonRealtimeSource(this, mc, m));
}

void Broadcaster::attachToProcessingSpecs(const juce::var& m)
{
    if (getNumArguments() != 2)
        throw juce::String("If you want to attach a broadcaster to processing specs, it needs two parameters "
                           "(sampleRate, blockSize)");

    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    addSource(new ProcessingSpecSource(this, mc, m));
    enableQueue = false;
}

//==============================================================================
const juce::Identifier& Broadcaster::SamplemapListener::getSampleMapProperty(int index)
{
    // the sampler's own table of sound properties
    const auto& ids = ModulatorSamplerSound::getSamplePropertyIds();
    static const juce::Identifier none;
    return juce::isPositiveAndBelow(index, ids.size()) ? ids.begin()[index] : none;
}

juce::Array<Broadcaster::SamplemapListener::EventEntry>
Broadcaster::SamplemapListener::getEventTypes(const juce::var& eventTypes)
{
    juce::Array<EventEntry> entries;

    for (const auto& v : toArray(eventTypes))
    {
        EventEntry e;

        if (v.isString() && v.toString() == "SampleMapChanged")
            e.type = MapChanged;
        else if (v.isString() && v.toString() == "SamplesAddedOrRemoved")
            e.type = SamplesAddedOrRemoved;
        else if ((v.isInt() || v.isInt64()) && juce::isPositiveAndBelow(static_cast<int>(v), numSampleMapProperties))
        {
            e.type = SampleChanged;
            e.propertyIndex = static_cast<int>(v);
            e.property = getSampleMapProperty(e.propertyIndex);
        }
        else if (v.isDouble() && static_cast<double>(static_cast<int>(v)) == static_cast<double>(v) &&
                 juce::isPositiveAndBelow(static_cast<int>(v), numSampleMapProperties))
        {
            e.type = SampleChanged;
            e.propertyIndex = static_cast<int>(v);
            e.property = getSampleMapProperty(e.propertyIndex);
        }
        else
            return {};

        entries.add(e);
    }

    return entries;
}

Broadcaster::SamplemapListener::SamplemapListenerItem::SamplemapListenerItem(Broadcaster* b, const juce::String& id,
                                                                             const juce::Array<EventEntry>& entries)
    : parent(b), samplerId(id)
{
    for (const auto& e : entries)
    {
        active[e.type] = true;

        if (e.type == SampleChanged)
        {
            watchedProperties.add(e.property);
            watchedIndexes.add(e.propertyIndex);
        }
    }
}

Broadcaster::SamplemapListener::SamplemapListenerItem::~SamplemapListenerItem()
{
    if (auto* m = map.get())
        m->removeListener(this);

    masterReference.clear();
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::listenTo(ModulatorSampler& s)
{
    sampler = &s;
    map = s.getSampleMap();

    if (auto* m = map.get())
        m->addListener(this);
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSampleMapChanged(const PoolReference& newMap)
{
    sendEvent(MapChanged, newMap.getReferenceString());
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSamplePropertyChanged(ModulatorSamplerSound* sound,
                                                                                    const juce::Identifier& id,
                                                                                    const juce::var& newValue)
{
    auto* b = parent.get();
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    if (b == nullptr || s == nullptr || !active[SampleChanged])
        return;

    onSamplePropertyChanged(juce::var(new ScriptingObjects::ScriptingSamplerSound(b->getScriptProcessor(), s, sound)),
                            id, newValue);
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSampleCountChanged()
{
    if (auto* s = dynamic_cast<ModulatorSampler*>(sampler.get()))
        onSampleCountChanged(s->getNumSounds());
}

juce::Array<juce::var> Broadcaster::SamplemapListener::SamplemapListenerItem::getInitialArgs() const
{
    juce::Array<juce::var> sets;
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    if (s == nullptr)
        return sets;

    if (active[SamplesAddedOrRemoved])
        sets.add(juce::Array<juce::var>{"SamplesAddedOrRemoved", samplerId, s->getNumSounds()});

    if (active[MapChanged])
        sets.add(juce::Array<juce::var>{"SampleMapChanged", samplerId,
                                        s->getSampleMap()->getReference().getReferenceString()});

    return sets;
}

juce::Array<juce::var> Broadcaster::SamplemapListener::getInitialArgs() const
{
    juce::Array<juce::var> sets;

    for (auto* i : items)
        sets.addArray(i->getInitialArgs());

    return sets;
}

void Broadcaster::attachToComplexData(const juce::var& dataTypeAndEvent, const juce::var& moduleIds,
                                      const juce::var& dataIndexes, const juce::var& m)
{
    const auto text = dataTypeAndEvent.toString();
    const auto typeName = text.upToFirstOccurrenceOf(".", false, false);
    const auto event = text.fromFirstOccurrenceOf(".", false, false);

    if (!text.containsChar('.') || typeName.isEmpty() || event.isEmpty())
        return;

    const auto type = kolt::ExternalData::getDataTypeForId(juce::Identifier(typeName), false);

    if (!kolt::ExternalData::isRealDataType(type))
        return;

    auto* mc = getScriptProcessor() != nullptr ? getScriptProcessor()->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return;

    // modules without data objects, and ids that find none, are skipped
    juce::Array<Processor*> modules;

    for (const auto& id : toArray(moduleIds))
    {
        auto* module = id.isString() ? ProcessorHelpers::findProcessorById(root, id.toString()) : nullptr;

        if (dynamic_cast<kolt::ExternalDataHolder*>(module) != nullptr)
            modules.add(module);
    }

    juce::Array<int> indexes;

    for (const auto& i : toArray(dataIndexes))
        indexes.add(static_cast<int>(i));

    for (auto* module : modules)
    {
        auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(module);

        for (const int i : indexes)
            if (static_cast<unsigned>(i) >= static_cast<unsigned>(holder->getNumDataObjects(type)))
                return;
    }

    auto source = std::make_unique<ComplexDataListener>(mc, text, m);
    const bool display = event == "Display";

    for (auto* module : modules)
    {
        auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(module);

        for (const int i : indexes)
            if (auto* d = holder->getComplexBaseType(type, i))
                source->items.add(new ComplexDataListener::Item(this, d, module->getId(), i, display));
    }

    addSource(source.release());
    enableQueue = modules.size() > 1 || indexes.size() > 1;
}

void Broadcaster::attachToSampleMap(const juce::var& samplerIds, const juce::var& eventTypes, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(samplerIds, modules, true))
        return;

    const auto entries = SamplemapListener::getEventTypes(eventTypes);
    auto* source = new SamplemapListener(m);

    // entries that are no sampler are skipped
    for (auto* module : modules)
    {
        if (auto* s = dynamic_cast<ModulatorSampler*>(module))
        {
            auto* item = source->items.add(new SamplemapListener::SamplemapListenerItem(this, s->getId(), entries));
            item->listenTo(*s);
        }
    }

    const bool onlyProperty = entries.size() == 1 && entries[0].type == SamplemapListener::SampleChanged;
    addSource(source);
    enableQueue = source->items.size() > 1 || entries.size() > 1 || onlyProperty;
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::onSamplePropertyChanged(const juce::var& sound,
                                                                                    const juce::Identifier& id,
                                                                                    const juce::var& newValue)
{
    if (!active[SampleChanged])
        return;

    const int pos = id.isNull() ? -1 : watchedProperties.indexOf(id);

    if (id.isValid() && pos == -1)
        return;

    auto* o = new juce::DynamicObject();
    o->setProperty("sound", sound);
    o->setProperty("id", pos == -1 ? juce::var::undefined() : watchedIndexes[pos]);
    o->setProperty("value", newValue);
    sendEvent(SampleChanged, juce::var(o));
}

void Broadcaster::SamplemapListener::SamplemapListenerItem::sendEvent(EventType t, const juce::var& value)
{
    static const char* names[] = {"SampleMapChanged", "SamplesAddedOrRemoved", "SampleChanged"};

    if (t == Unknown || !active[t])
        return;

    if (auto* b = parent.get())
        b->sendMessageInternal(juce::Array<juce::var>{names[t], samplerId, value}, false);
}

juce::Array<juce::var> Broadcaster::SamplemapListener::getElementsAsArray() const
{
    juce::Array<juce::var> ids;

    for (auto* i : items)
        ids.add(i->samplerId);

    return ids;
}

//==============================================================================
juce::StringArray Broadcaster::EqListener::getEventTypes(const juce::var& eventTypes)
{
    juce::StringArray types;

    for (const auto& t : toArray(eventTypes))
        if (t.toString().isNotEmpty())
            types.add(t.toString());

    if (types.isEmpty())
        types = {"BandAdded", "BandRemoved", "BandSelected", "FFTEnabled"};

    return types;
}

Broadcaster::EqListener::InternalListener::InternalListener(Broadcaster* b, CurveEq& eq,
                                                            const juce::StringArray& accepted)
    : parent(b), module(&eq), acceptedTypes(accepted)
{
    eq.getEqBroadcaster().addListener(
        *this, [](InternalListener& l, const juce::String& type, const juce::var& value) { l.onEvent(type, value); },
        false);
}

Broadcaster::EqListener::InternalListener::~InternalListener()
{
    if (auto* eq = dynamic_cast<CurveEq*>(module.get()))
        eq->getEqBroadcaster().removeListener(this);
}

void Broadcaster::attachToEqEvents(const juce::var& moduleIds, const juce::var& eventTypes, const juce::var& m)
{
    juce::Array<Processor*> modules;

    if (!findModules(moduleIds, modules, true))
        return;

    const auto types = EqListener::getEventTypes(eventTypes);
    auto* source = new EqListener(m);

    for (auto* module : modules)
        if (auto* eq = dynamic_cast<CurveEq*>(module))
            source->listeners.add(new EqListener::InternalListener(this, *eq, types));

    addSource(source);
}

void Broadcaster::EqListener::InternalListener::onEvent(const juce::String& type, const juce::var& value)
{
    if (!acceptedTypes.contains(type))
        return;

    if (auto* b = parent.get())
    {
        try
        {
            b->sendMessageInternal(juce::Array<juce::var>{type, value}, false);
        }
        catch (const juce::String&)
        {
        }
    }
}

} // namespace runa

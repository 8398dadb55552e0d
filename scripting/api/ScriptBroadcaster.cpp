/*
 * Delivers messages from sources to targets: a fixed list of argument values comes in, and targets
 * sorted by falling priority are called with it. The constructor derives argument names and
 * defaults from one script value and binds the Wrapper functions as script API. Plain, delayed and
 * repeated sends meet in sendMessageInternal, which stores the values in lastValues and then
 * either calls sendInternal at once or posts a job to the script thread pool that does. Outside
 * realtime mode, targets get copies taken under valuesLock, so their code runs without the lock
 * held. In sendInternal the first failing target ends the delivery.
 */
#include "scripting/api/ScriptBroadcaster.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptBroadcasterDisplay.h"
#include "scripting/api/ScriptBroadcasterHelpers.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/DebuggableObjectMapItem.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/SimpleVarBody.h"
#include "weavenet/node/NodeBase.h"

#include <utility>

namespace runa
{

namespace script_broadcaster_cpp
{
bool isUndefinedOrVoid(const juce::var& v)
{
    return v.isUndefined() || v.isVoid();
}

bool isCallable(const juce::var& f)
{
    // A value that holds no object gives a null pointer here, and the cast of null is null, so
    // numbers, strings and undefined answer false.
    return dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) != nullptr;
}

/** Script values differ (a number and an equal number of another kind do
    not). */
bool differs(const juce::var& a, const juce::var& b)
{
    // Undefined and void are compared by kind before the general operator is used: undefined
    // against undefined is no difference, while undefined against void, or against 0, is one.
    if (a.isUndefined() || b.isUndefined() || a.isVoid() || b.isVoid())
        return a.isUndefined() != b.isUndefined() || a.isVoid() != b.isVoid();

    return a != b;
}

// Gives a copy, so changing the result leaves the script's own array alone. A single value becomes
// a list of one: 5 gives [5], [1, 2] stays [1, 2], and an empty array stays empty.
juce::Array<juce::var> toArray(const juce::var& v)
{
    if (auto* a = v.getArray())
        return *a;

    juce::Array<juce::var> single;
    single.add(v);
    return single;
}

// Adapters between the script call convention, which passes the object and plain vars, and the
// typed methods of the broadcaster. Arguments are converted here, and methods without a result
// answer undefined. The constructor binds these functions by name, so a new script method needs an
// entry in both places.
struct Wrapper
{
    // The cast is unchecked, so these functions must only be bound to an object that is a
    // Broadcaster, as the constructor does with itself.
    static Broadcaster& self(ApiClass* o) { return *static_cast<Broadcaster*>(o); }

    static juce::var addListener(ApiClass* o, juce::var object, juce::var m, juce::var f)
    {
        return self(o).addListener(object, m, f);
    }

    static juce::var addDelayedListener(ApiClass* o, juce::var delay, juce::var obj, juce::var m, juce::var f)
    {
        return self(o).addDelayedListener(VarKind::toInt(delay), obj, m, f);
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
        self(o).sendMessageWithDelay(args, VarKind::toInt(delay));
        return juce::var::undefined();
    }

    /** SyncNotification (911) is synchronous, the asynchronous constants are
        not, anything else is its boolean value. */
    static bool isSyncNotification(const juce::var& n)
    {
        // Only real numbers are compared with the constants; a string goes straight to the boolean
        // conversion at the end.
        if (n.isInt() || n.isInt64() || n.isDouble())
        {
            const int v = VarKind::toInt(n);

            if (v == 911)
                return true;

            // Both constants are non-zero, so without this case the boolean conversion below would
            // turn them into a synchronous send. A plain 1 still means synchronous and 0
            // asynchronous.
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
        self(o).callWithDelay(VarKind::toInt(delay), args, f);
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
        self(o).attachToRadioGroup(VarKind::toInt(index), m);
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

// Multiplies by 101 and adds the next character, so "ab" gives 97 * 101 + 98 = 9895 and an empty
// text gives 0. The sum is unsigned because long texts overflow it: unsigned numbers wrap, whereas
// signed overflow would be undefined.
juce::int64 Broadcaster::Metadata::hashOf(const juce::String& text)
{
    juce::uint64 h = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101u + static_cast<juce::uint64>(p.getAndAdvance());

    return static_cast<juce::int64>(h);
}

// Accepts a plain string as the id, or an object with more fields. A strict violation is not
// thrown but kept in r, and the remaining fields are still filled in; addTarget and addSource
// report it later for the items they add.
Broadcaster::Metadata::Metadata(const juce::var& v, bool strict) : r(juce::Result::ok())
{
    if (v.isString())
    {
        colour = 0xFF808080;
        const auto text = v.toString();

        // No Identifier is made from an empty text, since JUCE asserts on empty names; the id then
        // stays at its default. The same holds for the tags and the id of the object form.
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

    priority = VarKind::toInt(v["priority"]);
    comment = v["comment"].toString();

    if (auto* a = v["tags"].getArray())
        for (const auto& t : *a)
            if (t.toString().isNotEmpty())
                tags.add(juce::Identifier(t.toString()));

    const auto idText = v["id"].toString();

    if (idText.isNotEmpty())
        id = juce::Identifier(idText);

    auto* o = v.getDynamicObject();

    // A missing property would read as void and so as false. The test keeps the member's default
    // when the object says nothing about visibility.
    if (o != nullptr && o->hasProperty("visible"))
        visible = static_cast<bool>(v["visible"]);

    // Must come before the colour, which is derived from the hash when the object asks for -1.
    hash = hashOf(idText);

    // There are three cases: no colour gives a light grey, -1 derives one from the id, and other
    // values are parsed as ARGB. The derived colour has fixed brightness 0.7 and saturation 0.6,
    // so ids differ by hue and the same id gets the same colour in each session.
    if (o == nullptr || !o->hasProperty("colour"))
        colour = 0xFFD3D3D3;
    else if (VarKind::toInt(v["colour"]) == -1)
        colour = juce::Colour(static_cast<juce::uint32>(hash)).withBrightness(0.7f).withSaturation(0.6f).getARGB();
    else
        colour = static_cast<juce::uint32>(weavenet::parseIntFromVar(v["colour"]));
}

juce::var Broadcaster::Metadata::toJSON() const
{
    // Nothing owns the object until the returned var takes a reference to it, so an early return
    // added in between would leak it. Priority, visibility and hash are not written.
    auto* o = new juce::DynamicObject();
    o->setProperty("id", id.toString());
    o->setProperty("comment", comment);
    // Widened to 64 bits because an opaque colour does not fit a signed 32-bit integer: 0xFFD3D3D3
    // is 4292072403, above the limit of 2147483647.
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

} // namespace script_broadcaster_cpp

// Replays the initial argument sets of this source into one target, in order and on the calling
// thread. The first failure skips the remaining sets; a source without initial sets succeeds
// without a call. addTarget uses this to bring a late target up to date.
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
    // A location is known by file and character position; the member name is not compared. A send
    // inside a loop is thus listed once, and false tells the caller that nothing was added.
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

//==============================================================================
Broadcaster::ScriptBroadcaster(ProcessorWithScriptingContent* p, const juce::var& dv) : ConstScriptingObject(p, 0)
{
    // One script value selects the form. An object with both `id` and `args` carries metadata,
    // with args as names or as name and default pairs; another object is read as name and default
    // pairs; an array lists names with undefined defaults; anything else is the default of a
    // single unnamed argument. For example, {"x": 1, "y": 2} makes two arguments, and so does
    // ["x", "y"]. An object that merely has arguments called id and args is therefore taken as the
    // metadata form.
    auto* o = dv.getDynamicObject();

    if (o != nullptr && o->hasProperty("id") && o->hasProperty("args"))
    {
        metadata = Metadata(dv, true);
        const auto args = dv["args"];

        if (auto* a = args.getArray())
        {
            for (const auto& name : *a)
            {
                // An empty name still gets a null Identifier, so that argumentIds and
                // defaultValues keep the same indexes. assign and getDotProperty look up an index
                // in one list and use it for the values.
                argumentIds.add(name.toString().isEmpty() ? juce::Identifier() : juce::Identifier(name.toString()));
                defaultValues.add(juce::var::undefined());
            }
        }
        else if (auto* ao = args.getDynamicObject())
        {
            // The order of the properties in the object becomes the order of the arguments.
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

    // Both lists start with equal length and content. An undefined default therefore holds back
    // deliveries in sendInternal until that argument has received a value.
    lastValues = defaultValues;

    // Paired with the deregistration in the destructor; a processor that is no such manager is
    // skipped in both places.
    if (auto* manager = dynamic_cast<WeakCallbackHolder::CallableObjectManager*>(p))
        manager->registerCallableObject(this);

    using W = Wrapper;
    addFunction(RUNA_API_NAME("addListener"), W::addListener);
    addFunction(RUNA_API_NAME("addDelayedListener"), W::addDelayedListener);
    addFunction(RUNA_API_NAME("addComponentPropertyListener"), W::addComponentPropertyListener);
    addFunction(RUNA_API_NAME("addComponentValueListener"), W::addComponentValueListener);
    addFunction(RUNA_API_NAME("addComponentRefreshListener"), W::addComponentRefreshListener);
    addFunction(RUNA_API_NAME("addModuleParameterSyncer"), W::addModuleParameterSyncer);
    addFunction(RUNA_API_NAME("removeListener"), W::removeListener);
    addFunction(RUNA_API_NAME("removeSource"), W::removeSource);
    addFunction(RUNA_API_NAME("removeAllListeners"), W::removeAllListeners);
    addFunction(RUNA_API_NAME("removeAllSources"), W::removeAllSources);
    addFunction(RUNA_API_NAME("reset"), W::reset);
    addFunction(RUNA_API_NAME("sendMessage"), W::sendMessage);
    addFunction(RUNA_API_NAME("sendSyncMessage"), W::sendSyncMessage);
    addFunction(RUNA_API_NAME("sendAsyncMessage"), W::sendAsyncMessage);
    addFunction(RUNA_API_NAME("sendMessageWithDelay"), W::sendMessageWithDelay);
    addFunction(RUNA_API_NAME("resendLastMessage"), W::resendLastMessage);
    addFunction(RUNA_API_NAME("setBypassed"), W::setBypassed);
    addFunction(RUNA_API_NAME("isBypassed"), W::isBypassed);
    addFunction(RUNA_API_NAME("setForceSynchronousExecution"), W::setForceSynchronousExecution);
    addFunction(RUNA_API_NAME("setSendMessageForUndefinedArgs"), W::setSendMessageForUndefinedArgs);
    addFunction(RUNA_API_NAME("setEnableQueue"), W::setEnableQueue);
    addFunction(RUNA_API_NAME("setRealtimeMode"), W::setRealtimeMode);
    addFunction(RUNA_API_NAME("setReplaceThisReference"), W::setReplaceThisReference);
    addFunction(RUNA_API_NAME("callWithDelay"), W::callWithDelay);
    addFunction(RUNA_API_NAME("attachToOtherBroadcaster"), W::attachToOtherBroadcaster);
    addFunction(RUNA_API_NAME("attachToComponentValue"), W::attachToComponentValue);
    addFunction(RUNA_API_NAME("attachToComponentProperties"), W::attachToComponentProperties);
    addFunction(RUNA_API_NAME("attachToComponentVisibility"), W::attachToComponentVisibility);
    addFunction(RUNA_API_NAME("attachToModuleParameter"), W::attachToModuleParameter);
    addFunction(RUNA_API_NAME("attachToInterfaceSize"), W::attachToInterfaceSize);
    addFunction(RUNA_API_NAME("attachToNonRealtimeChange"), W::attachToNonRealtimeChange);
    addFunction(RUNA_API_NAME("attachToProcessingSpecs"), W::attachToProcessingSpecs);
    addFunction(RUNA_API_NAME("attachToRadioGroup"), W::attachToRadioGroup);
    addFunction(RUNA_API_NAME("attachToRoutingMatrix"), W::attachToRoutingMatrix);
    addFunction(RUNA_API_NAME("attachToComponentMouseEvents"), W::attachToComponentMouseEvents);
    addFunction(RUNA_API_NAME("attachToSampleMap"), W::attachToSampleMap);
    addFunction(RUNA_API_NAME("attachToEqEvents"), W::attachToEqEvents);
    addFunction(RUNA_API_NAME("attachToComplexData"), W::attachToComplexData);
    addFunction(RUNA_API_NAME("attachToContextMenu"), W::attachToContextMenu);
    addFunction(RUNA_API_NAME("refreshContextMenuState"), W::refreshContextMenuState);
}

Broadcaster::~ScriptBroadcaster()
{
    // The timer goes first, so that no delayed message is sent into the sources and targets
    // cleared next.
    stopTimer();
    attachedListeners.clear();
    items.clear();

    if (auto* manager = dynamic_cast<WeakCallbackHolder::CallableObjectManager*>(getScriptProcessor()))
        manager->deregisterCallableObject(this);

    // The lock covers only the pointer swap. The old function is handed over for release after the
    // lock is gone, so its destruction cannot happen while delayedFunctionLock is held here.
    std::unique_ptr<DelayedFunction> old;

    {
        const juce::ScopedLock sl(delayedFunctionLock);
        std::swap(old, currentDelayedFunction);
    }

    releaseOnMessageThread(std::move(old));
    // From here on weak references to this object answer null, which is how a job still waiting in
    // the pool notices that its broadcaster is gone.
    masterReference.clear();
}

std::shared_ptr<DebugInformationBase> Broadcaster::debugChildAt(int index) const
{
    // An argument without a name is shown by its position, for example "arg2" for the third one.
    const auto id = juce::isPositiveAndBelow(index, argumentIds.size()) && argumentIds[index].isValid()
                        ? argumentIds[index].toString()
                        : "arg" + juce::String(index);
    // The debug entry may outlive the broadcaster and reads its value when asked, so it holds a
    // weak reference and answers undefined once the object is gone. The const_cast is there
    // because the weak reference is made for the non-const type.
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
    // The value is copied while the lock is held, so a concurrent swap of lastValues cannot pull
    // it away. A negative or too large index gives undefined.
    const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);
    return juce::isPositiveAndBelow(index, lastValues.size()) ? lastValues[index] : juce::var::undefined();
}

//==============================================================================
int Broadcaster::findInsertIndex(int p) const
{
    // Binary search in a list sorted by falling priority. With priorities 10, 5, 1 and p = 7, the
    // middle element 5 is lower, so the range shrinks to index 0; 10 is not lower than 7, and the
    // result is 1. An empty list gives 0.
    int first = 0;
    int last = items.size();

    while (first < last)
    {
        // An equal priority ends the search at once, and the new item goes directly behind the
        // element that was hit. With three targets A, B, C of priority 0 added in turn, the list
        // becomes A, C, B, so equal priorities do not promise the order of adding.
        if (items[first]->metadata.priority == p)
            return first + 1;

        const int half = (first + last) / 2;

        // The range has shrunk to one element, so the place is either before or behind it. Without
        // this exit, first = half would change nothing and the loop would not end.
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
    // Takes ownership at once, so the target is freed if something below throws before it reaches
    // the list.
    std::unique_ptr<TargetBase> owned(t);

    // Bad metadata is only reported; the target is still called and added.
    if (t->metadata.r.failed())
        itemErrors.sendMessage(juce::sendNotificationAsync, t, t->metadata.r.getErrorMessage());

    // A new target is brought up to date before it joins the list. With sources attached, each one
    // replays its own initial values; without any, the target gets the last values sent. A failed
    // call is reported but does not keep the target out.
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

        // A single undefined value is enough to hold back this first call, unless the script asked
        // for undefined arguments to be sent.
        if (!anyUndefined || sendMessageForUndefinedArgs)
        {
            // Copied under the lock but used outside it, so the lock is not held while the
            // target's code runs.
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

    // Inserted after the initial call, so a message sent from within that call does not reach this
    // target through the list.
    items.insert(findInsertIndex(t->metadata.priority), owned.release());
}

void Broadcaster::addSource(ListenerBase* l)
{
    // Being in this list already has effects: call() stops sending synchronously by default, and
    // addTarget replays sources instead of the last values.
    attachedListeners.add(l);

    if (l->metadata.r.failed())
        itemErrors.sendMessage(juce::sendNotificationAsync, l, l->metadata.r.getErrorMessage());

    if (!l->runsInitialStep())
        return;

    // Each initial set replaces the last values and is then given to the existing targets, so a
    // source with three sets calls each target three times and leaves the third set as the last
    // values. This goes directly to the targets and tests neither bypass nor undefined values.
    for (const auto& set : l->getInitialArgs())
    {
        auto values = toArray(set);

        {
            const ReadWriteSpinLock::ScopedWriteLock sl(valuesLock);
            // After the swap the old values sit in the local array, which is destroyed once the
            // lock has been released.
            lastValues.swapWith(values);
        }

        juce::Array<juce::var> copy;

        // The copy is renewed for each target, so a target that changes the last values affects
        // what the following ones receive.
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

    // Takes component objects and names, single or in a list. Names that are not found and values
    // of other kinds are dropped, so the result can be shorter than the input and its indexes need
    // not match.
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

//==============================================================================
void Broadcaster::sendMessageInternal(const juce::var& args, bool isSync)
{
    // The force flag overrides an asynchronous request. Realtime mode takes the short path below
    // only for synchronous sends; an asynchronous one is stored and posted as usual.
    const bool shouldBeSync = forceSynchronousExecution || isSync;
    const bool realtime = shouldBeSync && realtimeMode;
    const int numToFill = realtime ? lastValues.size() : defaultValues.size();
    auto* argArray = args.getArray();

    // A list that is too short is dropped silently, while surplus elements are ignored. With two
    // arguments, [1] does nothing and [1, 2, 3] sends 1 and 2.
    if (argArray != nullptr && argArray->size() < numToFill)
        return;

    // A value that is no array is used for every argument: with two arguments, 5 sends 5 and 5.
    // Returning a reference avoids a copy per access.
    auto valueAt = [&](int i) -> const juce::var& { return argArray != nullptr ? argArray->getReference(i) : args; };

    // Writes into the existing elements, so no new array is allocated. This path makes no
    // comparison, so equal values are sent again, and it returns before the bypass test.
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

    // Sending the same values twice has no effect by default: with last values [1, 2], another [1,
    // 2] ends here. Queue mode wants each message delivered, and resendLastMessage sets forceSend
    // to pass.
    if (!changed && !enableQueue && !forceSend)
        return;

    {
        const ReadWriteSpinLock::ScopedWriteLock sl(valuesLock);
        lastValues.swapWith(newValues);
    }

    // Tested after the values were stored, so a bypassed broadcaster keeps up with the newest ones
    // and setBypassed can send them when it is enabled again.
    if (bypassed)
        return;

    if (shouldBeSync)
    {
        lastResult = sendInternal(lastValues);
        return;
    }

    // A waiting job reads the last values only when it starts, so it will deliver these as well.
    // Sending 1, 2, 3 before it starts gives one delivery, of 3; in queue mode each gets a job of
    // its own.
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

    // The job may run after the broadcaster was deleted, so it must not hold a plain pointer.
    juce::WeakReference<Broadcaster> weakThis(this);
    // Fixed when the job is posted: if the job read enableQueue later, a switch in between could
    // make it use an empty copy or leave asyncPending set.
    const bool queued = enableQueue;
    juce::Array<juce::var> copy;

    // A queued job carries its own values, since later sends overwrite lastValues. Otherwise the
    // flag is raised before the job is posted; raised afterwards, it could follow the clearing by
    // a job that had already run, and would then block later posts.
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

                    // The result goes back to the pool and is not stored in lastResult here, so
                    // call() still answers with an earlier result after an asynchronous send.
                    return b->sendInternal(values);
                });
}

// Calls the targets on the current thread, whichever that is. The array passed in may be
// lastValues itself, which is why it is read under the lock and copied before each call outside
// realtime mode.
juce::Result Broadcaster::sendInternal(const juce::Array<juce::var>& values)
{
    const int n = defaultValues.size();

    {
        const ReadWriteSpinLock::ScopedReadLock sl(valuesLock);

        // Nothing is delivered until every argument has a value, and that counts as success. With
        // two undefined defaults, [1, undefined] reaches no target and does not raise
        // messageCount; [1, 2] does both.
        for (int i = 0; i < n; ++i)
            if (i >= values.size() || isUndefinedOrVoid(values.getReference(i)))
                return juce::Result::ok();
    }

    messageCount.fetch_add(1);

    if (realtimeMode)
    {
        // Hands the same array to all targets to avoid a copy for each one, so its content must
        // not change while they run. It also returns without adoptDeliveredValues.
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

        // Targets further down the list, with equal or lower priority, do not get this message
        // once one has failed.
        if (r.failed())
        {
            itemErrors.sendMessage(juce::sendNotificationAsync, t, metadata.id.toString() + ": " + r.getErrorMessage());
            return r;
        }
    }

    // Reached only when no target has failed.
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

void Broadcaster::reset()
{
    // Goes past the change test, the bypass test and the thread pool, so targets are called at
    // once even when the defaults equal the last values. Undefined defaults, as from a plain list
    // of names, still stop the delivery in sendInternal.
    sendInternal(defaultValues);
}

void Broadcaster::sendMessageWithDelay(const juce::var& args, int delayInMilliseconds)
{
    // Forced synchronous execution ignores the delay altogether.
    if (forceSynchronousExecution)
    {
        sendMessageInternal(args, true);
        return;
    }

    // There is one slot and one timer, so a later call replaces the waiting one and starts the
    // delay again. A at 0 ms and B at 50 ms, both with a delay of 100, give a single message B at
    // about 150 ms. Zero and negative delays become 1 ms.
    pendingDelayedArgs = args;
    startTimer(juce::jmax(1, delayInMilliseconds));
}

void Broadcaster::timerCallback()
{
    // JUCE timers repeat, so this makes it a single shot. Stopping before the send keeps a timer
    // alive that the send itself may start for a new delayed message.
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

    // The values equal the last ones by definition, so the change test would drop them without
    // forceSend. The previous state is restored rather than set to false, so a resend nested in
    // another one does not switch the flag off for the outer one.
    const bool previous = forceSend;
    forceSend = true;
    sendMessageInternal(juce::var(copy), shouldBeSync);
    forceSend = previous;
}

void Broadcaster::setBypassed(bool shouldBeBypassed, bool sendMessageIfEnabled, bool sendSync)
{
    // Setting the state it already has does nothing, not even a resend.
    if (shouldBeBypassed == bypassed)
        return;

    // Must change before the resend, because sendMessageInternal stops at a bypassed broadcaster.
    bypassed = shouldBeBypassed;

    if (!bypassed && sendMessageIfEnabled)
        resendLastMessage(sendSync);
}

void Broadcaster::callWithDelay(int delayInMilliseconds, const juce::var& argArray, const juce::var& function)
{
    // Only one delayed call can wait; a new one cancels it. The old timer is stopped before the
    // replacement is built.
    if (currentDelayedFunction != nullptr)
        currentDelayedFunction->stopTimer();

    std::unique_ptr<DelayedFunction> next;

    // When the function cannot be called or the arguments are no array, next stays empty and the
    // effect is just to cancel the waiting call.
    if (isCallable(function) && argArray.isArray())
        next =
            std::make_unique<DelayedFunction>(this, function, *argArray.getArray(), delayInMilliseconds, juce::var());

    {
        const juce::ScopedLock sl(delayedFunctionLock);
        std::swap(next, currentDelayedFunction);
    }

    // After the swap, next holds the previous function, not the new one.
    releaseOnMessageThread(std::move(next));
}

//==============================================================================
bool Broadcaster::noteCallLocation(const juce::Identifier& methodName, const DebugLocation& location)
{
    // Covers the two ways a script can send: sendMessage, and assigning to an argument by its
    // name. Other members answer false and leave no trace.
    if (methodName != juce::Identifier("sendMessage") && !argumentIds.contains(methodName))
        return false;

    // All call locations share one source, so an existing one is extended; the answer is then
    // false for a location already noted.
    for (auto* l : attachedListeners)
        if (auto* calls = dynamic_cast<ScriptCallListener*>(l))
            return calls->add(getScriptProcessor(), methodName, location);

    auto* calls = new ScriptCallListener();
    // The location is added before the source is attached, so the source is not empty when
    // addSource looks at it.
    calls->add(getScriptProcessor(), methodName, location);
    addSource(calls);
    return true;
}

juce::Result Broadcaster::call(RunaJavascriptEngine*, const juce::var::NativeFunctionArgs& args, juce::var*)
{
    try
    {
        // Asked before the argument count is checked, so a call it takes is not measured against
        // defaultValues.
        if (takeRadioGroupCall(args))
            return lastResult;

        // The count must match exactly, unlike in sendMessage, where surplus elements are ignored.
        if (args.numArguments != defaultValues.size())
            return juce::Result::fail(
                metadata.id.toString() + " - " +
                "argument amount mismatch for connected callback. Expected: " + juce::String(defaultValues.size()));

        // Wrapped in an array even for one argument. Otherwise a single argument that is itself a
        // list, such as [1, 2], would be unpacked by sendMessageInternal and only its 1 would
        // arrive.
        juce::Array<juce::var> values(args.arguments, args.numArguments);
        // Without sources the caller gets synchronous delivery; with one attached the message goes
        // through the thread pool, unless synchronous execution is forced.
        sendMessageInternal(juce::var(values), attachedListeners.isEmpty());
    }
    catch (const juce::String& message)
    {
        // Errors thrown as a string become a failed result here, so they do not pass through to
        // the caller.
        return juce::Result::fail(message);
    }

    return lastResult;
}

bool Broadcaster::assign(const juce::Identifier& id, const juce::var& newValue)
{
    // False means that no argument has this name; a known name answers true even when the value
    // was equal and nothing was sent.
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

        // One assignment sends the whole set on the calling thread: with x = 1 and y = 2,
        // assigning 5 to y delivers [1, 5]. While another argument is undefined, the new value is
        // stored but not delivered.
        lastResult = sendInternal(lastValues);
    }

    return true;
}

juce::var Broadcaster::getDotProperty(const juce::Identifier& id) const
{
    const int index = argumentIds.indexOf(id);
    // An unknown name and an argument without a value both read as undefined, so the caller cannot
    // tell them apart.
    return index == -1 ? juce::var::undefined() : getLastValue(index);
}

} // namespace runa

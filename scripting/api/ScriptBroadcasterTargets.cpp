/*
 * Carries out a broadcaster's message: calls a script function at once or after a delay, writes
 * component properties or values, refreshes components, sets a module parameter or forwards to
 * another broadcaster. The add members build a target object from script arguments and place it in
 * the broadcaster's items; a message then acts through the target's callSync, which returns a
 * juce::Result. Component targets either write the message's own value or, when given a function,
 * ask it for a value per component. Attaching to another broadcaster puts a target on the source
 * and a listener on the receiver.
 */
#include "scripting/api/ScriptBroadcaster.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptBroadcasterHelpers.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/DebuggableObjectMapItem.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/SimpleVarBody.h"

#include <utility>

// The broadcaster's targets, and its members that add and remove them.

namespace runa
{

using namespace script_broadcaster_cpp;

//==============================================================================
struct Broadcaster::ScriptTarget : public TargetBase
{
    ScriptTarget(Broadcaster* b, const juce::var& object, const Metadata& m, const juce::var& f)
        : TargetBase(object, m), callback(b->getScriptProcessor(), b, f, b->getNumArguments())
    {
        // An inline function may have no other owner once the add call returns, so the holder is
        // asked to keep it.
        callback.retainFunction();

        // A string or number has no object behind it, so it is not set as the holder's this;
        // callSync still passes obj along with the arguments.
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
        // A target without a usable function reports success, so it does not raise an error for
        // the message.
        if (!callback)
            return juce::Result::ok();

        return callback.callSync(juce::var::NativeFunctionArgs(obj, args.getRawDataPointer(), args.size()));
    }

    WeakCallbackHolder callback;
};

// Starts a timer for each message instead of calling the function directly. With a delay of 200 ms
// and messages at 0 and 100 ms, the first pending call is dropped and the function runs once, at
// about 300 ms. Its errors cannot show up in callSync's result, which is returned before the timer
// fires.
struct Broadcaster::DelayedItem : public TargetBase
{
    DelayedItem(Broadcaster* b, const juce::var& object, const juce::var& f, const Metadata& m, int delay)
        : TargetBase(object, m), delayMs(delay), function(f), parent(b)
    {
    }

    juce::Identifier getItemId() const override { return "Delayed Callback"; }

    // Nothing resets current after its timer has fired, so the pointer alone does not tell whether
    // a call is still due.
    bool hasPendingCall() const override { return current != nullptr && current->isTimerRunning(); }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(createDebuggableObjectBody);
    }

    // The arguments passed in are ignored. The broadcaster's last values are read at this moment
    // and handed to the timer, not read again when the delay is over.
    juce::Result callSync(const juce::Array<juce::var>&) override
    {
        if (auto* b = parent.get())
        {
            juce::Array<juce::var> values;

            {
                // The lock covers only the copy and is released before the DelayedFunction is
                // built, so writers are not held up by that work.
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
    // A call that is still pending goes away with the item. The timer object is handed over for
    // release on the message thread, because the item itself may be destroyed on another one.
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
        // Each id is checked just before it is written, so ids ahead of an illegal one have
        // already been set when the failure is returned.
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
    // A null holder selects the direct mode in the component targets' callSync, so leaving out the
    // function is not an error.
    if (!isCallable(f))
        return nullptr;

    // The extra argument is the leading component index: a broadcaster with 2 arguments needs a
    // function that takes 3.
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
    // Slot 0 is a placeholder that the loop overwrites, while the message values behind it are
    // added once and reused. For args [a, b] the first component gets [0, a, b] and the second [1,
    // a, b].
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

        // Without a returned value there is nothing to apply, so the run ends here. Components
        // earlier in the list keep what they were given.
        if (isUndefinedOrVoid(rv))
            return juce::Result::fail("You need to return a value");

        const auto applied = apply(components[i], rv);

        if (applied.failed())
            return applied;
    }

    return juce::Result::ok();
}
} // namespace script_broadcaster_cpp

// Writes one value to the same set of properties on each of its components. With a function, the
// value can differ from component to component.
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
            // Direct mode takes the value from index 2 and the sending component from index 0;
            // index 1 is not read. For (knob, "text", "Hi"), the listed components other than knob
            // get "Hi" in every id of properties, whatever id the message names. A message with
            // fewer than three arguments writes undefined.
            const auto value = args.size() > 2 ? args[2] : juce::var::undefined();
            const auto source = args.isEmpty() ? juce::var() : args[0];

            for (const auto& cv : components)
            {
                // The sender already holds the value, and writing it back could set off another
                // message.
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

        // The sender is not left out on this path: the function is called for it too, and the
        // index it receives is the position in the full list.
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

// Sets the value of its components, either the same one for the whole list or one computed per
// component by the function.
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
            // The value is taken from the end, so (value) and (component, value) messages both
            // work. An empty message sets undefined.
            const auto value = args.isEmpty() ? juce::var::undefined() : args.getLast();

            for (const auto& cv : components)
                if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                    c->setValue(value);

            return juce::Result::ok();
        }

        // setValue gives no result to pass on, so only a failing function or a missing return
        // value can end this run early.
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
    // The position in modes is the case number in callSync, so both must keep the same order:
    // "loseFocus" gives 3. The comparison is case-sensitive, and an unknown word becomes 5, which
    // ends in the default branch and leaves the components alone.
    const int index = modes.indexOf(type);
    refreshMode = index == -1 ? 5 : index;

    for (int i = 0; i < toArray(obj).size(); ++i)
        timeSlots.add(new RefCountedTime());
}

juce::Array<juce::var> Broadcaster::ComponentRefreshItem::getElementsAsArray() const
{
    juce::Array<juce::var> list;
    const auto components = toArray(obj);

    // A row is [component, time slot, refresh type]. The slot is a shared object, so whoever holds
    // the row sees later refresh times without asking for it again.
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

        // The time is stamped before this cast, so the slot records the message even when the
        // entry is no ScriptComponent.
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

// Drives one module parameter from the message. The module is held weakly: once it has been
// deleted, messages are accepted and dropped without an error.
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
        // The last argument is the value, so (knob, 0.5) sets 0.5. A missing or undefined one
        // becomes 0, and the number is sanitized before it can reach the module.
        float value = isUndefinedOrVoid(last) ? 0.0f : static_cast<float>(static_cast<double>(last));
        FloatSanitizers::sanitizeFloatNumber(value);

        if (auto* p = module.get())
            p->setAttribute(parameterIndex, value, dispatch::DispatchType::sendNotificationAsync);

        return juce::Result::ok();
    }

    juce::WeakReference<Processor> module;
    int parameterIndex;
};

// Lives in the source's items and passes its messages on to the receiver. Both broadcasters are
// held weakly, so the link keeps neither of them alive.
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
            // The transform runs with the source broadcaster as this and receives the source's
            // arguments unchanged.
            const auto r = transformFunction.callSync(
                juce::var::NativeFunctionArgs(juce::var(parent.get()), args.getRawDataPointer(), args.size()), &rv);

            if (r.failed())
                return r;

            // A transform can filter messages by returning something other than an array: nothing
            // is sent and the result is still ok. A returned array replaces the arguments, so it
            // has to be shaped for the receiver, not the source.
            if (!rv.isArray())
                return juce::Result::ok();

            receiver->sendMessageInternal(rv, synchronous);
        }
        else
            receiver->sendMessageInternal(juce::var(args), synchronous);

        // The receiver's last result becomes this target's own, so an error behind the link is
        // visible at the source too.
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

        // Yields a single argument set with one entry per source argument: last values 3 and 7
        // give [[3, 7]]. If the source is gone, there is no set at all, which is not the same as
        // one empty set.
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

bool Broadcaster::addListener(const juce::var& object, const juce::var& m, const juce::var& f)
{
    addTarget(new ScriptTarget(this, object, Metadata(m, true), f));
    return true;
}

bool Broadcaster::addDelayedListener(int delay, const juce::var& obj, const juce::var& m, const juce::var& f)
{
    // Zero needs no timer, so the function becomes an ordinary target that gets the message's own
    // arguments and returns its errors directly.
    if (delay == 0)
        return addListener(obj, m, f);

    auto* t = new DelayedItem(this, obj, f, Metadata(m, true), delay);

    // Bad metadata is reported but does not stop the insertion below, and the method still returns
    // true.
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
    // The targets read this back through toArray, so one loop serves both forms. An empty list
    // stays an empty array, and its target then has nothing to do.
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

    // Scripts may name the parameter or give its number; both end up as an index that goes through
    // the same range check.
    const int index = parameterIndex.isString() ? module->getParameterIndex(juce::Identifier(parameterIndex.toString()))
                                                : VarKind::toInt(parameterIndex);

    // The unsigned cast turns a negative index into a huge number, so one comparison rejects both
    // ends: -1 becomes 4294967295.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(module->getNumAttributes()))
        return false;

    addTarget(new ModuleParameterSyncer(module, index, Metadata(m, true)));
    return true;
}

bool Broadcaster::removeListener(const juce::var& m)
{
    return removeFirstMatch(items, m);
}

void Broadcaster::removeAllListeners()
{
    items.clear();
}

void Broadcaster::attachToOtherBroadcaster(const juce::var& other, const juce::var& transform, bool async,
                                           const juce::var& m)
{
    for (const auto& e : toArray(other))
    {
        auto* b = dynamic_cast<Broadcaster*>(e.getObject());

        // Entries that are no broadcaster are passed over, and so is this one, since attaching it
        // to itself would feed its messages back to it.
        if (b == nullptr || b == this)
            continue;

        // In the source's items the target stands for this broadcaster and so carries this one's
        // metadata, while m describes the listener added on this side.
        const Metadata targetMetadata(metadata.toJSON(), true);
        b->items.add(new OtherBroadcasterTarget(b, this, transform, !async, targetMetadata));
        addSource(new OtherBroadcasterListener(b, m));
    }
}

} // namespace runa

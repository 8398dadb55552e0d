/*
 * Keeps a script function with its engine, this-object and captured values, and runs it at once or
 * as a thread pool job. The asynchronous path copies the holder, stores the arguments in the copy
 * and queues it; the job then enters callSync, so both paths meet in callChecked. There the weak
 * references are tested again, because the script may have been recompiled or deleted since the
 * call was queued. The manager at the top keeps a locked list of weakly held callables and tells
 * its listeners when that list is emptied.
 */
#include "scripting/objects/WeakCallbackHolder.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ApiClass.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

// From here on weak references to the function read null, which is how holders and the manager's
// list notice that it is gone.
WeakCallbackHolder::CallableObject::~CallableObject()
{
    masterReference.clear();
}

WeakCallbackHolder::CallableObjectManager::~CallableObjectManager()
{
    {
        const juce::ScopedLock sl(callableObjectLock);
        callableObjects.clear();
    }

    callableObjectsCleared.removeAllListeners();
}

void WeakCallbackHolder::CallableObjectManager::registerCallableObject(CallableObject* o)
{
    const juce::ScopedLock sl(callableObjectLock);

    // A dead entry reads as null but stays in the list until the list is cleared, so readers have
    // to skip it as getCallableObjects does.
    if (o != nullptr && !callableObjects.contains(o))
        callableObjects.add(o);
}

void WeakCallbackHolder::CallableObjectManager::deregisterCallableObject(CallableObject* o)
{
    const juce::ScopedLock sl(callableObjectLock);
    callableObjects.removeAllInstancesOf(o);
}

// The result is a snapshot of raw pointers: it does not keep the objects alive, and later
// registrations do not show up in it.
juce::Array<WeakCallbackHolder::CallableObject*> WeakCallbackHolder::CallableObjectManager::getCallableObjects() const
{
    const juce::ScopedLock sl(callableObjectLock);
    juce::Array<CallableObject*> live;

    for (const auto& o : callableObjects)
        if (auto* p = o.get())
            live.add(p);

    return live;
}

void WeakCallbackHolder::CallableObjectManager::clearCallableObjects()
{
    {
        const juce::ScopedLock sl(callableObjectLock);
        callableObjects.clear();
    }

    // Sent after the lock is released, so listeners run without it and can use the list or take
    // other locks without creating a lock order.
    callableObjectsCleared.sendMessage(juce::sendNotificationSync, true);
}

//==============================================================================
WeakCallbackHolder::WeakCallbackHolder(ProcessorWithScriptingContent* p, const juce::var& f, int numArgs)
    : WeakCallbackHolder(p, nullptr, f, numArgs)
{
}

WeakCallbackHolder::WeakCallbackHolder(ProcessorWithScriptingContent* p, ApiClass* owner, const juce::var& f,
                                       int numArgs)
    : ScriptingObject(p), numExpectedArgs(numArgs)
{
    if (owner != nullptr)
        owner->addCallbackFunction(f);

    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
        engine = jp->getScriptEngine();

    if (auto* c = dynamic_cast<CallableObject*>(f.getObject()))
    {
        callable = c;
        // The holder's set is still empty, so the exchange moves the function's captured values in
        // here and leaves the function without them. callChecked writes them back before it runs
        // the function.
        c->swapCapturedValues(capturedValues, true);

        // An anonymous function written in the call has no other owner.
        if (f.getObject()->getReferenceCount() == 1)
            strongFunction = f;
    }
}

// The name is not copied, and the base is built anew from the other holder's processor because
// ScriptingObject cannot be copied.
WeakCallbackHolder::WeakCallbackHolder(const WeakCallbackHolder& other) : ScriptingObject(other.getScriptProcessor())
{
    copyCallState(other);
    storedResult = juce::Result::ok();
    storedArguments = other.storedArguments;
}

// Only the stored arguments leave the source. Its function, engine and captured values are copied,
// so it can still be called afterwards.
WeakCallbackHolder::WeakCallbackHolder(WeakCallbackHolder&& other) noexcept
    : ScriptingObject(other.getScriptProcessor())
{
    copyCallState(other);
    storedArguments.swapWith(other.storedArguments);
}

WeakCallbackHolder& WeakCallbackHolder::operator=(const WeakCallbackHolder& other)
{
    if (this != &other)
    {
        copyCallState(other);
        storedArguments.swapWith(const_cast<WeakCallbackHolder&>(other).storedArguments);
    }

    return *this;
}

WeakCallbackHolder& WeakCallbackHolder::operator=(WeakCallbackHolder&& other) noexcept
{
    if (this != &other)
    {
        copyCallState(other);
        storedArguments.swapWith(other.storedArguments);
    }

    return *this;
}

// Leaves out the stored arguments, which the callers copy or swap themselves, and the name and
// processor, which belong to each holder. A new member that a queued call needs must be added
// here, or the job's copy will lack it.
void WeakCallbackHolder::copyCallState(const WeakCallbackHolder& other)
{
    highPriority = other.highPriority;
    numExpectedArgs = other.numExpectedArgs;
    storedResult = other.storedResult;
    callable = other.callable;
    engine = other.engine;
    weakThisObject = other.weakThisObject;
    strongThisObject = other.strongThisObject;
    strongFunction = other.strongFunction;
    capturedValues = other.capturedValues;
}

WeakCallbackHolder::~WeakCallbackHolder()
{
    clear();
}

WeakCallbackHolder::operator bool() const
{
    return callable.get() != nullptr && engine.get() != nullptr && getScriptProcessor() != nullptr;
}

bool WeakCallbackHolder::matches(const juce::var& f) const
{
    return dynamic_cast<CallableObject*>(f.getObject()) == callable.get();
}

// A callable is not itself reference-counted by type, hence the cast; one that is no
// ReferenceCountedObject gives void. The returned value holds a strong reference for as long as
// the caller keeps it.
juce::var WeakCallbackHolder::getFunction() const
{
    if (auto* o = dynamic_cast<juce::ReferenceCountedObject*>(callable.get()))
        return juce::var(o);

    return {};
}

void WeakCallbackHolder::retainFunction()
{
    if (auto* c = callable.get(); c != nullptr && c->allowsStrongReference())
        strongFunction = getFunction();
}

void WeakCallbackHolder::setThisObject(juce::ReferenceCountedObject* newThis)
{
    weakThisObject = dynamic_cast<DebugableObjectBase*>(newThis);
}

juce::var WeakCallbackHolder::getThisObject() const
{
    if (strongThisObject.isObject())
        return strongThisObject;

    if (auto* o = dynamic_cast<juce::ReferenceCountedObject*>(weakThisObject.get()))
        return juce::var(o);

    return {};
}

void WeakCallbackHolder::registerCallSource(DebugableObjectBase* source, const juce::String& callbackId)
{
    auto* c = callable.get();

    if (c == nullptr || source == nullptr)
        return;

    // A source whose debug name is "Button1" with the callback id "onClick" gives
    // "Button1.onClick". Without a live function or a source the old name stays.
    name = juce::Identifier(source->debugNameText() + "." + callbackId);
    c->addCallSource(source, juce::Identifier(callbackId));
}

std::shared_ptr<DebugInformationBase> WeakCallbackHolder::createDebugObject(const juce::String& rowName) const
{
    if (auto* d = dynamic_cast<DebugableObjectBase*>(callable.get()))
        return std::make_shared<ObjectDebugInformationWithCustomName>(d, DebugInformation::Callback,
                                                                      "%PARENT%." + rowName);

    return std::make_shared<DebugInformation>(DebugInformation::Constant);
}

//==============================================================================
void WeakCallbackHolder::call(const juce::var::NativeFunctionArgs& args)
{
    auto* sp = getScriptProcessor();
    auto* jp = dynamic_cast<JavascriptProcessor*>(sp);

    if (callable.get() == nullptr || jp == nullptr)
        return;

    // The argument checks only compose texts for the silent report.
    checkArgumentCount("external call", args.numArguments, numExpectedArgs);
    findUndefinedArgument(args);

    // The caller's argument array may be gone when the job runs (callWithValue passes the address
    // of a single value), so the values are copied into the holder copy. The pack's this-object is
    // not carried over; the job uses getThisObject.
    auto copy = *this;
    copy.storedArguments.addArray(args.arguments, args.numArguments);

    const auto type = highPriority ? JavascriptThreadPool::Type::HighPriorityCallback
                                   : JavascriptThreadPool::Type::LowPriorityCallback;

    // The lambda ignores the processor it is handed, since the copy has its own weak reference and
    // checks it when it runs. It is mutable because running can clear the copy; the original
    // holder is not touched by that.
    sp->getMainController()->getJavascriptThreadPool().addJob(
        type, jp, [copy](JavascriptProcessor*) mutable { return copy.callWithStoredArgs(); });
}

void WeakCallbackHolder::call(const juce::var* args, int numArgs)
{
    call(juce::var::NativeFunctionArgs(juce::var(), args, numArgs));
}

void WeakCallbackHolder::callWithText(const juce::String& text)
{
    callWithValue(juce::var(text));
}

void WeakCallbackHolder::callWithArray(juce::Array<juce::var>& values)
{
    call(values.getRawDataPointer(), values.size());
    // Emptying the caller's array here is possible because call has already copied the values.
    values.clear();
}

juce::Result WeakCallbackHolder::callSync(const juce::var* args, int numArgs, juce::var* returnValue)
{
    return callSync(juce::var::NativeFunctionArgs(getThisObject(), args, numArgs), returnValue);
}

juce::Result WeakCallbackHolder::callWithStoredArgs()
{
    return callSync(storedArguments.getRawDataPointer(), storedArguments.size(), nullptr);
}

juce::Result WeakCallbackHolder::callSync(const juce::var::NativeFunctionArgs& args, juce::var* returnValue)
{
    return callChecked(args, returnValue, true);
}

juce::Result WeakCallbackHolder::callSyncWithoutScriptLock(const juce::var::NativeFunctionArgs& args,
                                                           juce::var* returnValue)
{
    return callChecked(args, returnValue, false);
}

juce::Result WeakCallbackHolder::callChecked(const juce::var::NativeFunctionArgs& args, juce::var* returnValue,
                                             bool takeScriptLock)
{
    auto* e = engine.get();

    // An engine without a root object counts as gone. When the arguments are this holder's own
    // stored ones, clear empties the array they point into, so nothing may read args after it.
    if (e == nullptr || e->getRoot() == nullptr)
    {
        clear();
        return juce::Result::ok();
    }

    auto* c = callable.get();
    auto* sp = getScriptProcessor();

    if (c == nullptr || sp == nullptr)
        return storedResult;

    const LockHelpers::SafeLock sl(sp->getMainController(), LockHelpers::Type::ScriptLock, takeScriptLock);

    // On refusal the function does not run and its captured values stay as they were; the caller
    // learns of it only through the failed result.
    if (sl.isRefused())
        return juce::Result::fail("script lock refused");

    // Holders of the same function can carry different captured values, so each call writes its
    // own set first. This comes after the lock step, so that under the script lock no other locked
    // call can replace the values before the function runs.
    if (!capturedValues.isEmpty())
        c->swapCapturedValues(capturedValues, false);

    return c->call(e, args, returnValue);
}

// Afterwards operator bool is false and callSync returns ok without running anything.
void WeakCallbackHolder::clear()
{
    engine = nullptr;
    callable = nullptr;
    weakThisObject = nullptr;
    storedArguments.clear();
    strongFunction = juce::var();
}

} // namespace runa

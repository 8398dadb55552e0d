#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class ApiClass;
class DebugableObjectBase;
class DebugInformationBase;
class RunaJavascriptEngine;

/** How an object keeps a script function to call back later, possibly from
    another thread: the function and the engine that runs it are held weakly,
    so a recompiled or deleted script stops being called instead of being
    kept alive. A function whose only owner is the value handed in (an
    anonymous function written in the call) is kept, and retainFunction()
    keeps any function that allows it.

    call() runs the function as a job of the script thread pool (high or
    low priority), with a copy of the holder; callSync() runs it at once on
    the calling thread under the script lock.
*/
class WeakCallbackHolder : public ScriptingObject
{
public:
    /** What a holder can call: script functions, inline functions and
        broadcasters. */
    class CallableObject
    {
    public:
        virtual ~CallableObject();

        /** Runs the function in the engine with the pack's this-object and
            arguments; the return value goes into the slot when one is given. */
        virtual juce::Result call(RunaJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                                  juce::var* returnValue) = 0;

        /** Whether the function may run on the audio thread. */
        virtual bool isAudioThreadSafe() const = 0;

        virtual bool allowsStrongReference() const { return true; }

        /** With exchange the function's captured values and the set trade
            places; without, the set's values are written into the function. */
        virtual void swapCapturedValues(juce::NamedValueSet&, bool /*exchange*/) {}

        virtual void addCallSource(DebugableObjectBase* /*source*/, const juce::Identifier& /*callbackId*/) {}

        virtual juce::String getDescriptionText() const { return {}; }
        virtual juce::Identifier getFunctionName() const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(CallableObject)
    };

    /** A script processor's list of callable objects (its broadcasters),
        held weakly: an object lives as long as the script holds it. The list
        is emptied at the start of every compile, when the broadcaster sends
        true. Any thread; the list's lock is a leaf. */
    class CallableObjectManager
    {
    public:
        virtual ~CallableObjectManager();

        /** Adds the object once. */
        void registerCallableObject(CallableObject* o);
        void deregisterCallableObject(CallableObject* o);

        /** The registered objects that still exist. */
        juce::Array<CallableObject*> getCallableObjects() const;

        LambdaBroadcaster<bool> callableObjectsCleared;

    protected:
        void clearCallableObjects();

    private:
        mutable juce::CriticalSection callableObjectLock;
        juce::Array<juce::WeakReference<CallableObject>> callableObjects;
    };

    WeakCallbackHolder(ProcessorWithScriptingContent* p, const juce::var& function, int numExpectedArgs);

    /** The owner API object, when given, remembers the function. */
    WeakCallbackHolder(ProcessorWithScriptingContent* p, ApiClass* owner, const juce::var& function,
                       int numExpectedArgs);

    /** Copies have an empty name and an ok stored result. */
    WeakCallbackHolder(const WeakCallbackHolder& other);
    WeakCallbackHolder(WeakCallbackHolder&& other) noexcept;

    /** Keeps its own name and processor; trades the stored arguments. */
    WeakCallbackHolder& operator=(const WeakCallbackHolder& other);
    WeakCallbackHolder& operator=(WeakCallbackHolder&& other) noexcept;

    ~WeakCallbackHolder() override;

    /** Function and engine both alive, and the processor still there. */
    explicit operator bool() const;

    /** True when the value holds the same callable object (a value without
        one matches an empty holder). */
    bool matches(const juce::var& f) const;

    void setHighPriority(bool shouldBeHighPriority) noexcept { highPriority = shouldBeHighPriority; }

    /** Keeps the function alive as long as the holder, unless it refuses. */
    void retainFunction();

    /** The this-object of calls, held weakly (nothing when the object is no
        debuggable object). */
    void setThisObject(juce::ReferenceCountedObject* newThis);

    /** A this-object held strongly; wins over the weak one when it holds an
        object. */
    void setStrongThisObject(const juce::var& newThis) { strongThisObject = newThis; }

    juce::var getThisObject() const;

    /** Names the holder after its source and tells the function, while the
        function is alive. */
    void registerCallSource(DebugableObjectBase* source, const juce::String& callbackId);

    const juce::Identifier& getCallSourceName() const noexcept { return name; }

    /** A callback row named "%PARENT%." + name while the function is alive,
        else a plain constant row. */
    std::shared_ptr<DebugInformationBase> createDebugObject(const juce::String& rowName) const;

    /** Asynchronous: a job of the script thread pool with a copy of the
        holder carrying the arguments. Nothing happens once the function or
        the processor is gone. */
    void call(const juce::var::NativeFunctionArgs& args);
    void call(const juce::var* args, int numArgs);
    void callWithValue(const juce::var& v) { call(&v, 1); }
    void callWithText(const juce::String& text);
    void callWithArray(juce::Array<juce::var>& values);

    /** Synchronous on the calling thread, under the script lock. Once the
        engine is gone the holder clears itself and gives ok; once the
        function is gone it gives the stored result. */
    juce::Result callSync(const juce::var::NativeFunctionArgs& args, juce::var* returnValue = nullptr);
    juce::Result callSync(const juce::var* args, int numArgs, juce::var* returnValue = nullptr);

    /** As callSync without the script lock, for workers whose long runs must
        not keep the script thread waiting. */
    juce::Result callSyncWithoutScriptLock(const juce::var::NativeFunctionArgs& args, juce::var* returnValue = nullptr);

    /** callSync with the stored arguments (what an asynchronous copy runs). */
    juce::Result callWithStoredArgs();

    /** Drops engine, function and weak this-object, the stored arguments
        and the strong reference; name, strong this-object and captured
        values stay. */
    void clear();

    /** The function as a value, void once it is gone. */
    juce::var getFunction() const;

    CallableObject* getCallableObject() const noexcept { return callable.get(); }

private:
    void copyCallState(const WeakCallbackHolder& other);
    juce::Result callChecked(const juce::var::NativeFunctionArgs& args, juce::var* returnValue, bool takeScriptLock);

    juce::Identifier name;
    bool highPriority = false;
    int numExpectedArgs = 0;
    juce::Result storedResult = juce::Result::ok();
    juce::Array<juce::var> storedArguments;
    juce::var strongFunction;
    juce::NamedValueSet capturedValues;
    juce::WeakReference<CallableObject> callable;
    juce::WeakReference<DebugableObjectBase> weakThisObject;
    juce::var strongThisObject;
    juce::WeakReference<RunaJavascriptEngine> engine;
};

} // namespace runa

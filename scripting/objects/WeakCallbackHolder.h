#pragma once

#include "scripting/objects/ScriptingObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class RunaJavascriptEngine;

/** How an object keeps a script function to call back later, possibly from
    another thread: the engine that runs it is held weakly, so a recompiled
    or deleted script stops being called instead of being kept alive.

    call() runs the function as a job of the script thread pool (high or
    low priority); callSync() runs it at once on the calling thread under
    the script lock.
*/
class WeakCallbackHolder : public ScriptingObject
{
public:
    WeakCallbackHolder(ProcessorWithScriptingContent* p, const juce::var& function, int numExpectedArgs);
    WeakCallbackHolder(const WeakCallbackHolder& other);
    WeakCallbackHolder& operator=(const WeakCallbackHolder& other);
    ~WeakCallbackHolder() override;

    /** Function and engine both alive. */
    explicit operator bool() const;

    /** True when the value holds the same function. */
    bool matches(const juce::var& f) const;

    void setHighPriority(bool shouldBeHighPriority) noexcept { highPriority = shouldBeHighPriority; }
    void setThisObject(const juce::var& newThis) { thisObject = newThis; }

    /** Asynchronous: a job of the script thread pool with copies of the
        arguments. Nothing happens once function or engine is gone. */
    void call(const juce::var* args, int numArgs);
    void callWithValue(const juce::var& v) { call(&v, 1); }

    /** Synchronous on the calling thread, under the script lock; the call's
        result, or the stored result once the function is gone. */
    juce::Result callSync(const juce::var* args, int numArgs, juce::var* returnValue = nullptr);

    /** Forgets function and engine. */
    void clear();

    const juce::var& getFunction() const noexcept { return function; }

private:
    juce::var function;
    juce::var thisObject;
    juce::WeakReference<RunaJavascriptEngine> engine;
    int numExpectedArgs = 0;
    bool highPriority = false;
    juce::Result storedResult = juce::Result::ok();
};

} // namespace runa

#include "scripting/objects/WeakCallbackHolder.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

WeakCallbackHolder::WeakCallbackHolder(ProcessorWithScriptingContent* p, const juce::var& f, int numArgs)
    : ScriptingObject(p), numExpectedArgs(numArgs)
{
    if (!RunaJavascriptEngine::isCallableValue(f))
        return;

    function = f;

    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
        engine = jp->getScriptEngine();
}

WeakCallbackHolder::WeakCallbackHolder(const WeakCallbackHolder& other)
    : ScriptingObject(other.getScriptProcessor()), function(other.function), thisObject(other.thisObject),
      engine(other.engine), numExpectedArgs(other.numExpectedArgs), highPriority(other.highPriority)
{
}

WeakCallbackHolder& WeakCallbackHolder::operator=(const WeakCallbackHolder& other)
{
    function = other.function;
    thisObject = other.thisObject;
    engine = other.engine;
    numExpectedArgs = other.numExpectedArgs;
    highPriority = other.highPriority;
    storedResult = other.storedResult;
    return *this;
}

WeakCallbackHolder::~WeakCallbackHolder() = default;

WeakCallbackHolder::operator bool() const
{
    return !function.isVoid() && engine.get() != nullptr && getScriptProcessor() != nullptr;
}

bool WeakCallbackHolder::matches(const juce::var& f) const
{
    return f.getObject() == function.getObject();
}

void WeakCallbackHolder::clear()
{
    function = juce::var();
    engine = nullptr;
}

void WeakCallbackHolder::call(const juce::var* args, int numArgs)
{
    if (!*this)
        return;

    auto* sp = getScriptProcessor();
    auto* jp = dynamic_cast<JavascriptProcessor*>(sp);

    if (jp == nullptr)
        return;

    juce::Array<juce::var> copies(args, numArgs);
    auto copy = *this;

    const auto type = highPriority ? JavascriptThreadPool::Type::HighPriorityCallback
                                   : JavascriptThreadPool::Type::LowPriorityCallback;

    sp->getMainController()->getJavascriptThreadPool().addJob(
        type, jp,
        [copy, copies](JavascriptProcessor*) mutable
        { return copy.callSync(copies.getRawDataPointer(), copies.size(), nullptr); });
}

juce::Result WeakCallbackHolder::callSync(const juce::var* args, int numArgs, juce::var* returnValue)
{
    auto* e = engine.get();
    auto* sp = getScriptProcessor();

    if (e == nullptr || sp == nullptr || function.isVoid())
        return storedResult;

    const LockHelpers::SafeLock sl(sp->getMainController(), LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return juce::Result::fail("script lock refused");

    juce::var::NativeFunctionArgs a(thisObject, args, numArgs);
    auto r = juce::Result::ok();
    auto rv = e->callFunctionObject(function, a, &r);

    if (returnValue != nullptr)
        *returnValue = rv;

    return r;
}

} // namespace runa

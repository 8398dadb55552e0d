/*
 * Implements the script console as a set of checks that report without stopping the script. Script
 * calls enter static Wrapper functions, which find the Console object, call its method and return
 * undefined. Failed checks end in one of two report functions, which differ in who tests for the
 * audio thread: the one for fixed messages does so itself, while callers of the one for composed
 * messages ask canReport first, before any text is built.
 */
#include "scripting/api/Console.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/CodeHandler.h"
#include "frontend/KillStateHandler.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace console_api_cpp
{
struct Wrapper
{
    // The object is a Console because Console's own constructor registers these functions. The
    // cast has to be a static_cast: ApiClass is the second base, so the pointer may need
    // adjusting.
    static ScriptingApi::Console& self(ApiClass* o) { return *static_cast<ScriptingApi::Console*>(o); }

    static juce::var print(ApiClass* o, juce::var v)
    {
        self(o).print(v);
        return juce::var::undefined();
    }

    static juce::var startBenchmark(ApiClass* o)
    {
        self(o).startBenchmark();
        return juce::var::undefined();
    }

    static juce::var stopBenchmark(ApiClass* o)
    {
        self(o).stopBenchmark();
        return juce::var::undefined();
    }

    static juce::var stop(ApiClass* o, juce::var condition)
    {
        self(o).stop(static_cast<bool>(condition));
        return juce::var::undefined();
    }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return juce::var::undefined();
    }

    // Serves both blink and breakInDebugger: a script that calls them runs on and gets undefined.
    static juce::var nothing(ApiClass*) { return juce::var::undefined(); }

    static juce::var assertTrue(ApiClass* o, juce::var v)
    {
        self(o).assertTrue(v);
        return juce::var::undefined();
    }

    static juce::var assertEqual(ApiClass* o, juce::var v1, juce::var v2)
    {
        self(o).assertEqual(v1, v2);
        return juce::var::undefined();
    }

    static juce::var assertIsDefined(ApiClass* o, juce::var v)
    {
        self(o).assertIsDefined(v);
        return juce::var::undefined();
    }

    static juce::var assertIsObjectOrArray(ApiClass* o, juce::var v)
    {
        self(o).assertIsObjectOrArray(v);
        return juce::var::undefined();
    }

    static juce::var assertLegalNumber(ApiClass* o, juce::var v)
    {
        self(o).assertLegalNumber(v);
        return juce::var::undefined();
    }

    static juce::var assertNoString(ApiClass* o, juce::var v)
    {
        self(o).assertNoString(v);
        return juce::var::undefined();
    }
};
} // namespace console_api_cpp

ScriptingApi::Console::Console(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = console_api_cpp::Wrapper;
    addFunction(RUNA_API_NAME("print"), W::print);
    addFunction(RUNA_API_NAME("startBenchmark"), W::startBenchmark);
    addFunction(RUNA_API_NAME("stopBenchmark"), W::stopBenchmark);
    addFunction(RUNA_API_NAME("stop"), W::stop);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("blink"), W::nothing);
    addFunction(RUNA_API_NAME("breakInDebugger"), W::nothing);
    addFunction(RUNA_API_NAME("assertTrue"), W::assertTrue);
    addFunction(RUNA_API_NAME("assertEqual"), W::assertEqual);
    addFunction(RUNA_API_NAME("assertIsDefined"), W::assertIsDefined);
    addFunction(RUNA_API_NAME("assertIsObjectOrArray"), W::assertIsObjectOrArray);
    addFunction(RUNA_API_NAME("assertLegalNumber"), W::assertLegalNumber);
    addFunction(RUNA_API_NAME("assertNoString"), W::assertNoString);
}

ScriptingApi::Console::~Console() = default;

void ScriptingApi::Console::print(const juce::var&) {}

// Kept in seconds: a counter of 2500 ms is stored as 2.5. A second start overwrites the first.
void ScriptingApi::Console::startBenchmark()
{
    startTime = juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void ScriptingApi::Console::stopBenchmark() {}

// A false condition or a missing processor ends the call before the thread is looked up.
void ScriptingApi::Console::stop(bool condition)
{
    auto* p = getProcessor();

    if (!condition || p == nullptr)
        return;

    // Scripting, sample-loading and audio threads pass without a report; a call from another role
    // is reported as a breakpoint in the UI thread.
    const auto role = p->getMainController()->getKillStateHandler().getCurrentThread();

    if (role != ThreadRole::ScriptingThread && role != ThreadRole::SampleLoadingThread &&
        role != ThreadRole::AudioThread)
        report("Breakpoint in UI Thread");
}

void ScriptingApi::Console::clear()
{
    if (auto* p = getProcessor())
        p->getMainController()->getConsoleHandler().resetConsole();
}

void ScriptingApi::Console::assertTrue(const juce::var& condition)
{
    if (!static_cast<bool>(condition))
        report("Assertion failure: condition is false");
}

void ScriptingApi::Console::assertEqual(const juce::var& v1, const juce::var& v2)
{
    // Compares with juce::var's own inequality, so the rules for mixed types are JUCE's.
    if (v1 != v2)
        report("Assertion failure: values are unequal");
}

void ScriptingApi::Console::assertIsDefined(const juce::var& value)
{
    // juce::var keeps undefined and void as two distinct states; both fail here.
    if (value.isUndefined() || value.isVoid())
        report("Assertion failure: value is undefined");
}

void ScriptingApi::Console::assertIsObjectOrArray(const juce::var& value)
{
    // canReport is asked last, yet before the message is put together, so the audio thread
    // allocates no text.
    if (!value.isObject() && !value.isArray() && canReport())
        report("Assertion failure: value is not object or array. Type: " + RunaJavascriptEngine::getTypeName(value));
}

// Two checks follow each other: the type, then the value itself. The early return keeps both the
// type name and the messages off the audio thread.
void ScriptingApi::Console::assertLegalNumber(const juce::var& value)
{
    if (!canReport())
        return;

    const auto typeName = RunaJavascriptEngine::getTypeName(value);

    if (typeName != "number")
        report("Assertion failure: value is not a number. Type: " + typeName + " Value: " + value.toString());

    const auto f = static_cast<float>(value);
    auto sanitized = f;
    FloatSanitizers::sanitizeFloatNumber(sanitized);

    // A number the sanitizer had to change is reported. NaN is caught whatever the sanitizer makes
    // of it, since it compares unequal to everything.
    if (sanitized != f)
        report("Assertion failure: value is not a legal number. Value: " + value.toString());
}

void ScriptingApi::Console::assertNoString(const juce::var& value)
{
    if (value.isString() && canReport())
        report("Assertion failure: " + value.toString());
}

bool ScriptingApi::Console::canReport() const
{
    // the audio thread composes no text for a report nobody reads
    return !isOnAudioThread();
}

// Fixed messages cost nothing until they are reported, so this overload can make the thread test
// itself.
void ScriptingApi::Console::report(const char* message) const
{
    if (canReport())
        reportObjectError(this, message);
}

// Makes no thread test: by the time a composed message arrives its text is already allocated, so
// callers must have asked canReport.
void ScriptingApi::Console::report(const juce::String& message) const
{
    reportObjectError(this, message);
}

} // namespace runa

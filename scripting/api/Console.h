#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "Console". The plug-in has no console view, so
    printing and benchmarks report nothing; failed assertions and a
    breakpoint off the script threads go to the silent error report, and
    clear() asks the controller's console to clear. No method throws. */
class ScriptingApi::Console : public ScriptingObject, public ApiClass
{
public:
    explicit Console(ProcessorWithScriptingContent* p);
    ~Console() override;

    juce::Identifier objectTypeId() const override { return "Console"; }

    void print(const juce::var& debug);
    void startBenchmark();
    void stopBenchmark();

    /** A breakpoint. It never halts the calling thread: nothing in the
        plug-in could resume it. */
    void stop(bool condition);

    void clear();

    void assertTrue(const juce::var& condition);
    void assertEqual(const juce::var& v1, const juce::var& v2);
    void assertIsDefined(const juce::var& value);
    void assertIsObjectOrArray(const juce::var& value);
    void assertLegalNumber(const juce::var& value);
    void assertNoString(const juce::var& value);

    double getBenchmarkStartTime() const noexcept { return startTime; }

private:
    bool canReport() const;
    void report(const char* message) const;
    void report(const juce::String& message) const;

    juce::Identifier debugId;
    double startTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE(Console)
};

} // namespace runa

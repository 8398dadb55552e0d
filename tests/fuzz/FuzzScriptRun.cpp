// Untrusted bytes as a RunaScript program that is run, not only parsed: the
// built-in classes (Array, String, Math, Object, Integer, JSON) meet whatever
// values a script can make, deep and self-containing data included. Every
// failure must come back as a failed result within the time limit; nothing
// may crash or leak out as an exception. Programs run on a thread with a
// small stack, where recursion that the stack guard misses shows soonest.

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{
void runProgram(const juce::String& program)
{
    runa::RunaJavascriptEngine engine;
    engine.getRoot()->setProperty("print", juce::var(juce::var::NativeFunction(
                                               [](const juce::var::NativeFunctionArgs& args)
                                               {
                                                   for (int i = 0; i < args.numArguments; ++i)
                                                       args.arguments[i].toString();

                                                   return juce::var::undefined();
                                               })));

    try
    {
        const runa::RunaJavascriptEngine::RootObject::ExecutionBudget deadline(*engine.getRoot(),
                                                                               juce::RelativeTime::milliseconds(20));
        const auto r = engine.runCode(program);
        juce::ignoreUnused(r);
    }
    catch (...)
    {
        FUZZ_CHECK(false);
    }
}

struct ProgramThread : public juce::Thread
{
    explicit ProgramThread(const juce::String& p) : juce::Thread("Fuzzed script", 512 * 1024), program(p) {}

    void run() override { runProgram(program); }

    const juce::String& program;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;

    const auto program = fuzztext::toText(data, size);
    ProgramThread thread(program);
    thread.startThread();
    thread.waitForThreadToExit(-1);
    return 0;
}

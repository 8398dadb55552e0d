// Untrusted bytes as a RunaScript program that is run, not only parsed: the
// built-in classes (Array, String, Math, Object, Integer, JSON) meet whatever
// values a script can make. Every failure must come back as a failed result
// within the time limit; nothing may crash or leak out as an exception.

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;

    runa::RunaJavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::milliseconds(20);
    engine.getRoot()->setProperty("print", juce::var(juce::var::NativeFunction(
                                               [](const juce::var::NativeFunctionArgs& args)
                                               {
                                                   for (int i = 0; i < args.numArguments; ++i)
                                                       args.arguments[i].toString();

                                                   return juce::var::undefined();
                                               })));

    try
    {
        const auto r = engine.runCode(fuzztext::toText(data, size));
        juce::ignoreUnused(r);
    }
    catch (...)
    {
        FUZZ_CHECK(false);
    }

    return 0;
}

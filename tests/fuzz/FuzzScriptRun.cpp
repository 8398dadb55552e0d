// Untrusted bytes as a RunaScript program that is run, not only parsed: the
// built-in classes (Array, String, Math, Object, Integer, JSON) meet whatever
// values a script can make. Every failure must come back as a failed result
// within the time limit; nothing may crash or leak out as an exception.

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

bool isWellFormedUtf8(const std::uint8_t* data, std::size_t size)
{
    return juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

juce::String toText(const std::uint8_t* data, std::size_t size)
{
    // keep to text JUCE itself reads safely; other bytes become code points
    std::vector<juce::juce_wchar> codePoints;

    if (isWellFormedUtf8(data, size))
    {
        const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            codePoints.push_back(*p);
    }
    else
    {
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] != 0)
                codePoints.push_back(data[i]);
    }

    codePoints.push_back(0);
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

} // namespace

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
        const auto r = engine.runCode(toText(data, size));
        juce::ignoreUnused(r);
    }
    catch (...)
    {
        FUZZ_CHECK(false);
    }

    return 0;
}

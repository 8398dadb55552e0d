// Untrusted shader texts: the include expansion over files that the input
// names (and that include each other or themselves) and the base-64 form
// that shader objects read. Expansion ends, and the base-64 form of any
// code reads back to the same code.

#include "core/util/MemoryBlockText.h"
#include "scripting/graphics/ScriptShader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Shader = runa::ScriptingObjects::ScriptShader;
    const auto text = fuzztext::toText(data, size);

    // the input splits into four files at "|"; every file may include any
    auto parts = juce::StringArray::fromTokens(text, "|", "");
    parts.removeRange(4, parts.size());

    const auto read = [&parts](const juce::String& name)
    {
        for (int i = 0; i < parts.size(); ++i)
            if (name == juce::String(i) + ".glsl")
                return parts[i];

        return juce::String();
    };

    const auto lines = Shader::FileParser::expand("0", read);

    juce::ReferenceCountedObjectPtr<Shader> a = new Shader(nullptr);
    a->fromBase64(text);
    a->compileRawCode(lines.joinIntoString("\n"));

    juce::ReferenceCountedObjectPtr<Shader> b = new Shader(nullptr);
    b->fromBase64(a->toBase64());
    FUZZ_CHECK(b->getShaderCode() == a->getShaderCode() || a->getShaderCode().isEmpty());
    return 0;
}

// Untrusted JSON text as scripts read it: the reader never fails loudly,
// every text and name it makes is well-formed UTF-8, and a failure is a
// "line:column: error: message" text.

#include "core/util/Utf8.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/VarGraph.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void checkTexts(const juce::var& value)
{
    std::vector<const juce::var*> pending{&value};

    while (!pending.empty())
    {
        const auto* v = pending.back();
        pending.pop_back();

        if (v->isString())
            FUZZ_CHECK(runa::Utf8::isWellFormed(v->toString()));

        if (auto* a = v->getArray())
            for (const auto& item : *a)
                pending.push_back(&item);

        if (auto* o = v->getDynamicObject())
        {
            for (const auto& nv : o->getProperties())
            {
                FUZZ_CHECK(nv.name.isValid() && runa::Utf8::isWellFormed(nv.name.toString()));
                pending.push_back(&nv.value);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Read at any depth and of any number of names, as scripts read it, and
    // bounded by the stack and in its names, as the other callers read it;
    // the values are let go of without recursion.
    const auto text = fuzztext::toText(data, size);

    for (const bool asScripts : {true, false})
    {
        using runa::JsonReader;
        juce::var result;
        const auto r =
            asScripts ? JsonReader::parse(text, result, JsonReader::Nesting::unbounded, JsonReader::Names::unbounded)
                      : JsonReader::parse(text, result);

        if (r.failed())
            FUZZ_CHECK(r.getErrorMessage().containsIgnoreCase(": error: ") && result.isVoid());
        else
            checkTexts(result);

        runa::VarGraph::release(result);
    }

    return 0;
}

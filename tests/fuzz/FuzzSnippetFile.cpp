// Random bytes as a code snippet file: no crash, an error text for what does
// not read, and every snippet's parameter ranges inside its inserted text.

#include "editors/code/CodeSnippetProvider.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::var json;
    juce::String error;

    if (!mcl::CodeSnippetProvider::readBytes(data, size, json, error))
    {
        FUZZ_CHECK(error.isNotEmpty());
        return 0;
    }

    mcl::TokenCollection::List tokens;
    int reports = 0;
    mcl::CodeSnippetProvider::addTokensFromJson(json, "Script", tokens, [&reports](const juce::String&) { ++reports; });

    for (auto* t : tokens)
    {
        // measured once: a text's length walks the whole text
        const int length = t->getTextToInsert({}).length();

        for (auto r : t->getParameterRanges({}))
            FUZZ_CHECK(r.getStart() >= 0 && r.getStart() <= r.getEnd() && r.getEnd() <= length);
    }

    FUZZ_CHECK(reports <= 2 * tokens.size());
    return 0;
}

// Untrusted JSON text (a user preset or sampler options) turned into a value
// tree and back, read as a script reads a JSON file: nested no deeper than
// the bound for JSON files, or void.

#include "core/valuetree/Helpers.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/JsonReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);
    juce::var parsed;

    if (runa::JsonReader::nestsDeeperThan(text, runa::ScriptingObjects::ScriptFile::MaximumJsonDepth) ||
        runa::JsonReader::parse(text, parsed).failed())
        parsed = juce::var();

    for (const bool unwrap : {false, true})
    {
        const auto tree = runa::valuetree::Helpers::jsonObjectToTree(parsed, "Preset", unwrap);
        FUZZ_CHECK(tree.isValid() && tree.getType() == juce::Identifier("Preset"));

        int numTrees = 0;
        runa::valuetree::Helpers::forEach(tree, [&numTrees](juce::ValueTree&) { return ++numTrees < 0; });
        FUZZ_CHECK(numTrees >= 1);

        const auto again = runa::valuetree::Helpers::jsonObjectToTree(runa::valuetree::Helpers::treeToJsonObject(tree),
                                                                      "Preset", false);
        FUZZ_CHECK(again.isValid());
    }

    return 0;
}

// Untrusted compressed scripts (".cjs" texts): decoding refuses a bad
// count before allocating and caps the inflated size; a text that does not
// decode changes no snippet, one that does splits like a stored script.

#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    static runa::test::MasterChainController mc(4);
    runa::JavascriptMidiProcessor p(&mc, "Script");
    const auto before = p.getSnippet(1)->getFunctionText();

    juce::String script;

    if (!runa::JavascriptProcessor::decodeCompressedScript(text, script))
    {
        FUZZ_CHECK(!p.importCompressedScript(text));
        FUZZ_CHECK(p.getSnippet(1)->getFunctionText() == before);
        return 0;
    }

    // a decoded text either splits or leaves the snippets before the missing header alone
    if (!p.importCompressedScript(text))
        FUZZ_CHECK(p.getSnippet(0)->getFunctionText() == " ");

    return 0;
}

// Untrusted clipboard texts offered to the node-creation popup as node
// snippets: "WeaveNet" and the Base64 text of a compressed node tree. A text
// that decodes gives a "Node" tree, and that tree writes and decodes again.

#include "core/util/MemoryBlockText.h"
#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/KeyboardPopup.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // the first byte picks a Base64 text of the rest or the rest as text
    const auto text = (data[0] & 1) != 0 ? "WeaveNet" + runa::MemoryBlockText::encode(data + 1, size - 1)
                                         : juce::String::fromUTF8((const char*)data + 1, (int)size - 1);
    const auto tree = weavenet::KeyboardPopup::decodeSnippet(text);

    if (!tree.isValid())
        return 0;

    FUZZ_CHECK(tree.hasType("Node"));
    const auto again = weavenet::KeyboardPopup::decodeSnippet("WeaveNet" + runa::writeValueTreeAsBase64(tree, true));
    FUZZ_CHECK(again.isEquivalentTo(tree));
    return 0;
}

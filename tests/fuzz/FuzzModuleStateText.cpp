// Untrusted module state texts (what scripts hand to restoreState): the bytes
// are taken as the compressed block inside the text, so the zlib stream and
// the binary tree behind it are what gets mutated. A state that reads back
// must survive another trip through the text form unchanged.

#include "core/util/MemoryBlockText.h"
#include "modules/core/Processor.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = runa::MemoryBlockText::encode(data, size);
    const auto tree = runa::valueTreeFromBase64(text);

    if (tree.isValid())
    {
        const auto again = runa::valueTreeFromBase64(runa::base64FromValueTree(tree));
        FUZZ_CHECK(again.isEquivalentTo(tree));
    }

    return 0;
}

// Untrusted Base64 tree texts of script data (presets, states): the first
// byte picks the plain or the compressed form, the rest is the block inside
// the text. A tree that reads converts to an object or an array, and that
// value writes and reads again.

#include "core/util/MemoryBlockText.h"
#include "core/valuetree/VarTreeConversion.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const bool compressed = (data[0] & 1) != 0;
    const auto text = runa::MemoryBlockText::encode(data + 1, size - 1);
    const auto tree = runa::base64ToValueTree(text, compressed);
    const auto value = runa::varFromBase64(text, compressed);

    FUZZ_CHECK(value.isArray() || value.getDynamicObject() != nullptr);

    if (!tree.isValid())
    {
        FUZZ_CHECK(value.getDynamicObject() != nullptr && value.getDynamicObject()->getProperties().isEmpty());
        return 0;
    }

    const auto again = runa::varFromBase64(runa::varToBase64(value, tree.getType(), compressed), compressed);
    FUZZ_CHECK(again.isArray() || again.getDynamicObject() != nullptr);
    return 0;
}

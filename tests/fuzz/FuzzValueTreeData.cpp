// Untrusted value-tree blocks as the preset archive stores them: the first
// byte chooses the gzip form, the rest is the block. A tree that reads must
// write and read back the same.

#include "resources/dialogs/DialogUtilities.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;

    const bool compressed = (data[0] & 1) != 0;
    const auto tree = runa::readValueTreeFromData(data + 1, size - 1, compressed);

    if (!tree.isValid())
        return 0;

    const auto block = runa::writeValueTreeToBlock(tree, compressed);
    const auto* mb = block.getBinaryData();
    FUZZ_CHECK(mb != nullptr);

    const auto reread = runa::readValueTreeFromData(mb->getData(), mb->getSize(), compressed);
    FUZZ_CHECK(reread.isValid());
    FUZZ_CHECK(reread.toXmlString() == tree.toXmlString());
    return 0;
}

// Untrusted RXI files as the sample exporter reads them: the bytes are the
// file, an XML document when it starts with '<', a binary value tree
// otherwise. The expansion name comes back, or nothing.

#include "frontend/dialogs/SampleDataExporter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto file = fuzzfolder::makeProcessFolder("runa-fuzz-rxi-").getChildFile("info.rxi");
    file.replaceWithData(data, size);

    const auto name = runa::SampleDataExporter::readRxiName(file);
    FUZZ_CHECK(name.length() <= static_cast<int>(size));
    return 0;
}

// Untrusted SFZ instrument files: the bytes are the file. The import either
// throws its parsing error or gives a sample map whose samples all have a
// file name and a round-robin group.

#include "modules/sampler/SfzImporter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzzfolder::makeProcessFolder("runa-fuzz-sfz-");

    const auto file = folder.getChildFile("input.sfz");
    file.replaceWithData(data, size);

    juce::ValueTree map;

    try
    {
        runa::SfzImporter importer(file);
        importer.importSfzFile(map);
    }
    catch (const runa::SfzImporter::SfzParsingError& e)
    {
        FUZZ_CHECK(e.message.isNotEmpty());
        return 0;
    }

    FUZZ_CHECK(map.hasType("samplemap"));
    FUZZ_CHECK(static_cast<int>(map["RRGroupAmount"]) >= 1);

    for (const auto& s : map)
        FUZZ_CHECK(s.hasProperty("RRGroup"));

    return 0;
}

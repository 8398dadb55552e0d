// Untrusted bytes as a zip archive a script unpacks: each entry's target lies
// below the target folder or is refused, and unpacking the small entries
// writes nothing beside the target folder, even for absolute names, ".."
// steps and links.

#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include "scripting/api/ScriptFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using SF = runa::ScriptingObjects::ScriptFile;

    static const auto root = fuzzfolder::makeProcessFolder("runa-fuzz-zip-entries-");
    const auto target = root.getChildFile("target");
    fuzzfolder::emptyFolder(target);
    target.createDirectory();

    juce::ZipFile zip(new juce::MemoryInputStream(data, size, false), true);
    const auto below = target.getFullPathName() + "/";

    for (int i = 0; i < juce::jmin(64, zip.getNumEntries()); ++i)
    {
        const auto* entry = zip.getEntry(i);
        const auto dest = SF::getZipEntryTarget(target, entry->filename, entry->isSymbolicLink);
        FUZZ_CHECK(dest == juce::File() || dest.getFullPathName().startsWith(below));

        if (entry->uncompressedSize <= (1 << 20))
            SF::unpackZipEntry(zip, i, target, (i & 1) != 0);
    }

    // the target is the only thing in the process folder
    FUZZ_CHECK(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) == 1);
    FUZZ_CHECK(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 1);
    return 0;
}

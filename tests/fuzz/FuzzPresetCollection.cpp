// Preset collections from the clipboard (first byte 'T': the rest is text) or
// from ".rpa" bytes: a broken one gives an invalid tree, and a valid one
// writes files only below the preset root.

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/frontend/PresetCollection.h"

#include <cstddef>
#include <cstdint>

namespace
{

int countFiles(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const auto base = fuzzfolder::makeProcessFolder("runa-fuzz-collection-");
    const auto root = base.getChildFile("root");
    const auto outside = base.getChildFile("outside");
    root.deleteRecursively();
    root.createDirectory();
    outside.createDirectory();

    juce::ValueTree tree;

    if (data[0] == 'T' || data[0] == 'R')
    {
        // 'R': the bytes as the clipboard hands them over, unchecked
        const auto text =
            data[0] == 'R' ? juce::String::fromUTF8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1))
                           : fuzztext::toText(data + 1, size - 1);
        juce::String title;
        tree = runa::PresetCollection::fromClipboardText(text, title);
        FUZZ_CHECK(tree.isValid() == title.isEmpty());
    }
    else
        tree = runa::PresetCollection::fromBytes(data + 1, size - 1);

    if (tree.isValid())
    {
        const auto r = runa::PresetCollection::writeCollection(root, {}, tree, true);
        FUZZ_CHECK(r.imported + r.skipped + r.refused.size() == tree.getNumChildren());
        FUZZ_CHECK(countFiles(base) == 2 && countFiles(outside) == 0);
    }

    return 0;
}

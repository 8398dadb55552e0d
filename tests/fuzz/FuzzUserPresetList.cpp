// Untrusted preset list trees (the factory presets of a build, an
// expansion's packed presets) given as XML text: whatever their "FileName"
// values say, extracting them writes nothing outside the target folder.

#include "resources/presets/UserPresetHelpers.h"
#include "resources/support/XmlFileReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{
const juce::File& getFuzzFolder()
{
    static const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("fuzz_user_presets_" + juce::String(juce::Time::getHighResolutionTicks()));
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;

    juce::String error;
    auto xml = runa::XmlFileReader::parse(fuzztext::toText(data, size), error);

    if (xml == nullptr)
        return 0;

    runa::UserPresetHelpers::checkPresetVersion(*xml);

    const auto tree = juce::ValueTree::fromXml(*xml);

    if (!tree.isValid())
        return 0;

    const auto& root = getFuzzFolder();
    const auto target = root.getChildFile("presets");
    target.createDirectory();

    runa::UserPresetHelpers::extractUserPresets(tree, target);

    for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        FUZZ_CHECK(f == target || f.isAChildOf(target));

    root.deleteRecursively();
    return 0;
}

// Untrusted expansion data: an info file's text read as an expansion's info
// tree always gives the five standard properties, a package's "RxiName" that
// is accepted names a folder directly below the expansions folder, and the
// expansion name of a reference text is a part of that text.

#include "core/valuetree/DeepTree.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/interpreter/JsonReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct ExpansionFuzzSetup
{
    ExpansionFuzzSetup()
    {
        folder = fuzzfolder::makeProcessFolder("runa-fuzz-expansion-");
        folder.getChildFile("Pack").createDirectory();
    }

    juce::File folder;
};

ExpansionFuzzSetup& getExpansionSetup()
{
    static auto* setup = new ExpansionFuzzSetup();
    return *setup;
}

void checkFolderName(const juce::File& parent, const juce::String& name)
{
    if (runa::ExpansionHandler::isPlainFolderName(name))
        FUZZ_CHECK(parent.getChildFile(name).getParentDirectory() == parent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& setup = getExpansionSetup();
    const auto text = fuzztext::toText(data, size);

    const auto pack = setup.folder.getChildFile("Pack");
    pack.getChildFile("expansion_info.xml").replaceWithData(data, size);

    auto tree = runa::Expansion::loadInfoTree(pack);
    FUZZ_CHECK(tree.isValid());

    for (const auto* id : {"Name", "Version", "ProjectName", "ProjectVersion", "Tags"})
        FUZZ_CHECK(tree.hasProperty(id));

    runa::valuetree::DeepTree::release(tree);

    runa::Expansion::isXmlFile(pack.getChildFile("expansion_info.xml"));

    checkFolderName(setup.folder, text);

    // a package's metadata as the handler reads them
    juce::var metadata;

    if (!runa::JsonReader::nestsDeeperThan(text, 64) && runa::JsonReader::parse(text, metadata).wasOk())
        checkFolderName(setup.folder, metadata.getProperty("RxiName", {}).toString());

    const auto name = runa::Expansion::getExpansionNameFromWildcard(text);

    if (name.isNotEmpty())
        FUZZ_CHECK(text.substring(6).startsWith(name));

    return 0;
}

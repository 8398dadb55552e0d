// Stored web-view resources (a binary or XML value tree from an exported
// project) restored into a web view's data, and request paths answered from it.

#include "core/valuetree/BinaryTreeReader.h"
#include "core/valuetree/DeepTree.h"
#include "resources/support/XmlFileReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/data/WebViewData.h"

#include <cstddef>
#include <cstdint>

namespace
{

juce::File projectFolder()
{
    static const juce::File f = []
    {
        auto dir = fuzzfolder::makeProcessFolder("fuzz_webview_project_");
        dir.getChildFile("web").createDirectory();
        dir.getChildFile("web/index.html").replaceWithText("<p/>");
        return dir;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);
    // through the checked readers, as stored trees are read
    auto tree = runa::valuetree::BinaryTreeReader::read(data, size);
    juce::String error;

    if (!tree.isValid())
        if (auto xml = runa::XmlFileReader::parse(text, error))
            tree = runa::valuetree::DeepTree::fromXml(*xml);

    runa::WebViewData::Ptr restored = new runa::WebViewData(projectFolder());
    restored->restoreFromValueTree(tree);

    if (tree.hasType("WebViewResources"))
    {
        FUZZ_CHECK(restored->getServerMode() == runa::WebViewData::ServerMode::EmbeddedResources);
        const auto exported = restored->exportAsValueTree();
        runa::WebViewData::Ptr again = new runa::WebViewData(projectFolder());
        again->restoreFromValueTree(exported);
        FUZZ_CHECK(again->exportAsValueTree().isEquivalentTo(exported));
    }

    // every line as a request, to the stored resources and to the folder
    runa::WebViewData::Ptr folder = new runa::WebViewData(projectFolder());
    folder->setRootDirectory(projectFolder().getChildFile("web"));
    folder->setEnableCache(false);

    for (const auto& line : juce::StringArray::fromLines(text))
    {
        for (auto* d : {restored.get(), folder.get()})
        {
            const auto answer = d->fetchResource(line);

            // nothing outside the web folder is ever read
            if (answer.has_value() && !answer->second.empty() && d == folder.get())
                FUZZ_CHECK(juce::String::fromUTF8((const char*)answer->second.data(), (int)answer->second.size()) ==
                           "<p/>");
        }

        runa::WebViewData::getArgumentText(line);
    }

    runa::valuetree::DeepTree::release(tree);
    return 0;
}

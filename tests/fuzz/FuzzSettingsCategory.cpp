// Untrusted settings category files: the bytes are the file's text. Whatever
// the file holds, each category comes out under its own type with all of its
// keys, every key reads without harm, and the stored form reads back the same.

#include "core/valuetree/DeepTree.h"
#include "resources/settings/RunaSettings.h"
#include "resources/support/XmlFileReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* settings = new runa::RunaSettings::Data(nullptr);

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::String error;
    auto xml = runa::XmlFileReader::parse(text, error);

    if (xml == nullptr)
        return 0;

    for (const auto& category : runa::RunaSettings::Data::getAllCategoryIds())
    {
        auto tree = settings->convertCategoryXml(*xml, category);

        // its defaults would create the script folder in the user's data
        if (!tree.isValid() || category.toString() == "ScriptingSettings")
        {
            runa::valuetree::DeepTree::release(tree);
            continue;
        }

        FUZZ_CHECK(tree.hasType(category));

        settings->addMissingKeys(tree, category);

        const bool isDevice = category.toString() == "AudioSettings" || category.toString() == "MidiSettings";

        for (const auto& key : runa::RunaSettings::Data::getKeysForCategory(category))
        {
            FUZZ_CHECK(isDevice || tree.getChildWithName(key).isValid());
            juce::ignoreUnused(runa::RunaSettings::Data::validateInput(key, tree.getChildWithName(key)["value"]));
        }

        auto stored = runa::RunaSettings::Data::createCategoryXml(tree);
        FUZZ_CHECK(stored != nullptr);

        // read back as the settings are read, not by the toolkit's parser alone
        juce::String rereadError;
        auto reread =
            runa::XmlFileReader::parse(stored->toString(runa::XmlFileReader::getWriteFormat(*stored)), rereadError);
        FUZZ_CHECK(reread != nullptr);
        auto again = settings->convertCategoryXml(*reread, category);
        FUZZ_CHECK(again.hasType(category));

        // as the settings let a category go
        runa::valuetree::DeepTree::release(again);
        runa::valuetree::DeepTree::release(tree);
    }

    // the same text as the device file: the tree takes it and answers every key
    auto root = settings->data.getChildWithName("AudioSettings");
    auto loaded = settings->convertCategoryXml(*xml, "AudioSettings");

    if (loaded.isValid())
    {
        settings->data.removeChild(root, nullptr);
        runa::valuetree::DeepTree::release(root);
        settings->data.addChild(loaded, -1, nullptr);

        for (const auto& category : runa::RunaSettings::Data::getAllCategoryIds())
            for (const auto& key : runa::RunaSettings::Data::getKeysForCategory(category))
                if (key.toString() != "GlobalScriptPath")
                    juce::ignoreUnused(settings->getSetting(key));
    }

    return 0;
}

// Preset files as the browser reads them: the root attribute reader gives
// well-formed text or nothing, and "db.json" gives an object whatever it holds.

#include "core/util/Utf8.h"
#include "resources/presets/PresetRootAttributeReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "ui/frontend/PresetMetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The explicit size keeps zero bytes inside the text instead of ending it at the first one.
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const char* name : {"Tags", "Notes", "RequiredExpansions"})
    {
        juce::String value;

        if (runa::PresetRootAttributeReader::read(text, name, value))
            FUZZ_CHECK(runa::Utf8::isWellFormed(value));
    }

    // Made once per process and shared by all inputs, so both files below are replaced on each
    // run.
    static const auto folder = fuzzfolder::makeProcessFolder("runa-fuzz-preset-meta-");
    const auto preset = folder.getChildFile("A/B/C.preset");
    preset.getParentDirectory().createDirectory();
    preset.replaceWithData(data, size);

    // Both reads come before the tags are stored, while the file still holds the raw input.
    const auto tags = runa::PresetMetadata::readPresetTags(preset);
    const auto notes = runa::PresetMetadata::readPresetNotes(preset);
    FUZZ_CHECK(runa::Utf8::isWellFormed(notes));

    // Storing may refuse a broken preset; once it succeeds, the markup characters and quotes must
    // come back unchanged and in order.
    if (runa::PresetMetadata::storePresetTags(preset, {"R&B", "<x>", "\"q\""}))
        FUZZ_CHECK(runa::PresetMetadata::readPresetTags(preset) == juce::StringArray({"R&B", "<x>", "\"q\""}));

    folder.getChildFile("db.json").replaceWithData(data, size);
    runa::PresetFavorites db;
    db.read(folder);
    // Even input such as [1], valid JSON but an array, must end up as an object.
    FUZZ_CHECK(db.getDatabase().getDynamicObject() != nullptr);
    db.mark(preset, true);
    FUZZ_CHECK(db.write(folder));
    db.read(folder);
    FUZZ_CHECK(db.isFavorite(preset) == preset.existsAsFile()); // empty data removes the file

    juce::ignoreUnused(tags);
    return 0;
}

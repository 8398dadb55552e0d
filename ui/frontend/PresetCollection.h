#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Presets packed into one "PresetCollection" tree, one child per preset
    file with its path below the preset root in "FilePath": put on the
    clipboard as "[START_PRESETS]" + text + "[END_PRESETS]" or written to a
    ".rpa" file (the zlib-compressed tree stream). Questions and results go
    through the dialog functions. Collections come from outside: their paths
    are resolved below the root and never lead out of it. */
class PresetCollection
{
public:
    static constexpr const char* startMarker = "[START_PRESETS]";
    static constexpr const char* endMarker = "[END_PRESETS]";
    static constexpr const char* collectionWildcard = "*.rpa";

    /** Asks, then packs every preset below the category (a folder) or the
        root; invalid when declined or when a preset does not parse (told). */
    static juce::ValueTree collectPresets(const juce::File& root, const juce::File& category);

    /** The same without asking. */
    static juce::ValueTree packPresets(const juce::File& root, const juce::File& category, juce::String& error);

    static juce::String toClipboardText(const juce::ValueTree& collection);

    /** The tree of a clipboard text; invalid for missing markers or corrupt
        data, with the reason's title in error. */
    static juce::ValueTree fromClipboardText(const juce::String& text, juce::String& errorTitle);

    static juce::MemoryBlock toBytes(const juce::ValueTree& collection);

    /** The tree of ".rpa" bytes, invalid when they are corrupt. */
    static juce::ValueTree fromBytes(const void* data, size_t numBytes);

    /** Where a child with this "FilePath" goes: below the root, or flat into
        the category when it is a folder. Empty (with the reason) for paths
        that are absolute, hold ".." or a drive, lead through a link out of
        the root or do not name a ".preset" file. */
    static juce::File resolveTarget(const juce::File& root, const juce::File& category, const juce::String& filePath,
                                    juce::String& error);

    struct ImportResult
    {
        int imported = 0, skipped = 0;
        juce::StringArray refused; // "FilePath" values with their reasons
    };

    /** Writes the children without asking; existing files are kept unless
        replace is set. */
    static ImportResult writeCollection(const juce::File& root, const juce::File& category,
                                        const juce::ValueTree& collection, bool replace);

    /** The user flows of the browser's menu. */
    static void exportToClipboard(const juce::File& root, const juce::File& category);
    static void exportAsCollection(const juce::File& root, const juce::File& category);
    static void importFromClipboard(const juce::File& root, const juce::File& category);
    static void importFromClipboardText(const juce::File& root, const juce::File& category, const juce::String& text);
    static void importFromCollection(const juce::File& root, const juce::File& category);

    /** Asks whether to import and whether to replace, writes and tells. */
    static void importCollection(const juce::File& root, const juce::File& category, const juce::ValueTree& collection);
};

} // namespace runa

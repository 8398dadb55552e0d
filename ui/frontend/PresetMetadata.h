#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>

namespace runa
{

class MainController;

/** What the preset browser stores inside preset files (the root element's
    "Tags" and "Notes") and reads from them, and the cleaning of preset file
    lists. Message thread; file access is synchronous. */
class PresetMetadata
{
public:
    static constexpr const char* presetExtension = ".preset";

    /** The tags of the root element's "Tags" attribute, split at ";"; empty
        for a missing file or one without the attribute. */
    static juce::StringArray readPresetTags(const juce::File& file);

    /** The root element's "Notes"; empty when the file does not parse. */
    static juce::String readPresetNotes(const juce::File& file);

    /** Rewrite an existing, parsable file with the attribute set; false when
        nothing was written. */
    static bool storePresetTags(const juce::File& file, const juce::StringArray& tags);
    static bool storePresetNotes(const juce::File& file, const juce::String& notes);

    /** False only when expansions are on and one of the names in the root's
        "RequiredExpansions" is not a loaded expansion. */
    static bool hasRequiredExpansions(MainController* mc, const juce::File& file);

    /** A preset file: not hidden, no leading ".", the ".preset" extension. */
    static bool isVisiblePresetFile(const juce::File& f);

    /** Drops non-folders that are no visible preset files, and presets whose
        required expansions are missing. */
    static void filterPresetFiles(MainController* mc, juce::Array<juce::File>& files);

    /** Every visible preset file below the folder, at all depths. */
    static juce::Array<juce::File> findPresetFiles(const juce::File& folder);

    static bool matchesAllTags(const juce::StringArray& tags, const juce::File& file);

    /** The file's path from the folder three levels up without extension,
        separators and quotes as "_", blanks, "!", "+" and "&" dropped; empty
        when that is no identifier. */
    static juce::String getFavoriteKey(const juce::File& file);

private:
    static bool storeAttribute(const juce::File& file, const juce::Identifier& id, const juce::String& value);
};

/** The favourites of a preset folder, kept in its "db.json": one member per
    favourite key holding {"Favorite": bool}. */
class PresetFavorites
{
public:
    PresetFavorites();

    /** Reads folder/"db.json"; anything but an object gives an empty one. */
    void read(const juce::File& folder);

    /** Replaces folder/"db.json" with the database; false on failure. */
    bool write(const juce::File& folder) const;

    bool isFavorite(const juce::File& presetFile) const;
    void mark(const juce::File& presetFile, bool isFavorite);

    const juce::var& getDatabase() const noexcept { return database; }

    static constexpr const char* fileName = "db.json";

private:
    juce::var database;

    /** The keys the database marks as favourites, so that asking about a file
        makes no name of the toolkit's pool (a sorted array that each new
        name is inserted into). */
    std::unordered_set<juce::String> favoriteKeys;
};

} // namespace runa

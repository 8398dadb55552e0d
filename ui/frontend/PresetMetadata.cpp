/*
 * Reads and rewrites metadata attributes on the root element of preset files, finds and filters
 * such files, and keeps a folder's favourites in a JSON file. Reads go through
 * PresetRootAttributeReader, while a store parses the whole document, sets one attribute and
 * writes it back. PresetMetadata holds no state; PresetFavorites holds the JSON tree and a set of
 * favourite keys that must agree with it. After read(), mark() and isFavorite() work on memory,
 * and write() puts the tree on disk. Both sides identify a preset by getFavoriteKey().
 */
#include "ui/frontend/PresetMetadata.h"

#include "core/util/Utf8.h"
#include "frontend/MainController.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/presets/PresetRootAttributeReader.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/VarGraph.h"

#include <algorithm>
#include <filesystem>

namespace runa
{

juce::StringArray PresetMetadata::readPresetTags(const juce::File& file)
{
    juce::StringArray tags;
    juce::String value;

    if (PresetRootAttributeReader::readFile(file, "Tags", value) && value.isNotEmpty())
        tags.addTokens(value, ";", "");

    return tags;
}

juce::String PresetMetadata::readPresetNotes(const juce::File& file)
{
    juce::String value;
    PresetRootAttributeReader::readFile(file, "Notes", value);
    return value;
}

// The file is written again from the parsed tree, so one that does not parse is left as it was.
bool PresetMetadata::storeAttribute(const juce::File& file, const juce::Identifier& id, const juce::String& value)
{
    if (!file.existsAsFile())
        return false;

    juce::String error;
    auto xml = XmlFileReader::read(file, error);

    if (xml == nullptr)
        return false;

    xml->setAttribute(id, value);
    return xml->writeTo(file, XmlFileReader::getWriteFormat());
}

bool PresetMetadata::storePresetTags(const juce::File& file, const juce::StringArray& tags)
{
    return storeAttribute(file, "Tags", tags.joinIntoString(";"));
}

bool PresetMetadata::storePresetNotes(const juce::File& file, const juce::String& notes)
{
    return storeAttribute(file, "Notes", notes);
}

// Each early exit answers true: without a controller, an enabled handler or a listed requirement,
// nothing is held back.
bool PresetMetadata::hasRequiredExpansions(MainController* mc, const juce::File& file)
{
    if (mc == nullptr || file.isDirectory())
        return true;

    auto* handler = mc->getExpansionHandlerIfAlive();

    if (handler == nullptr || !handler->isEnabled())
        return true;

    juce::String value;

    if (!PresetRootAttributeReader::readFile(file, "RequiredExpansions", value) || value.isEmpty())
        return true;

    juce::StringArray required;
    required.addTokens(value, ";", "");
    // An empty piece, as from "A;" or "A;;B", would match no expansion and make the requirement
    // impossible to meet.
    required.removeEmptyStrings();

    // Strikes each loaded expansion from the required names, so what is left is missing: "A;B"
    // with only A loaded leaves B and gives false. The comparison is case-sensitive.
    for (int i = 0; i < handler->getNumExpansions(); ++i)
        if (auto* e = handler->getExpansion(i))
            required.removeString(e->getName());

    return required.isEmpty();
}

bool PresetMetadata::isVisiblePresetFile(const juce::File& f)
{
    return !f.isHidden() && !f.getFileName().startsWithChar('.') && f.hasFileExtension(presetExtension);
}

// A file that is no visible preset is dropped before hasRequiredExpansions() would open it.
// Folders pass both tests and stay.
void PresetMetadata::filterPresetFiles(MainController* mc, juce::Array<juce::File>& files)
{
    // in one pass: the toolkit's removeIf moves the rest of the list down for each file it drops
    const auto kept =
        std::remove_if(files.begin(), files.end(),
                       [mc](const juce::File& f)
                       { return (!f.isDirectory() && !isVisiblePresetFile(f)) || !hasRequiredExpansions(mc, f); });
    // removeRange() clamps its count at the end of the array, so passing the full size removes
    // just the tail behind the kept files.
    files.removeRange(static_cast<int>(kept - files.begin()), files.size());
}

juce::Array<juce::File> PresetMetadata::findPresetFiles(const juce::File& folder)
{
    namespace fs = std::filesystem;
    juce::Array<juce::File> result;

    if (!folder.isDirectory())
        return result;

    std::error_code ec;
    fs::recursive_directory_iterator it(folder.getFullPathName().toStdString(),
                                        fs::directory_options::skip_permission_denied, ec);

    // A failure to open or advance ends the walk with the files found so far instead of throwing.
    // An error from is_regular_file() skips only that entry, because increment() sets the code
    // anew before the loop tests it.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const auto& path = it->path();
        const auto name = path.filename().native();

        // hidden files on this platform are the dot files
        if (name.empty() || name[0] == '.' || path.extension() != presetExtension || !it->is_regular_file(ec))
            continue;

        result.add(juce::File(juce::String::fromUTF8(path.c_str())));
    }

    return result;
}

// An empty selection matches without opening the file. Otherwise the file must carry each given
// tag; further tags on it do not matter.
bool PresetMetadata::matchesAllTags(const juce::StringArray& tags, const juce::File& file)
{
    if (tags.isEmpty())
        return true;

    const auto fileTags = readPresetTags(file);

    if (fileTags.isEmpty())
        return false;

    for (const auto& t : tags)
        if (!fileTags.contains(t))
            return false;

    return true;
}

juce::String PresetMetadata::getFavoriteKey(const juce::File& file)
{
    if (!file.hasFileExtension(presetExtension))
        return {};

    const auto base = file.getParentDirectory().getParentDirectory().getParentDirectory();
    // For "User/Bank/Lead/My Tone.preset" the base is "User", the relative path is cut to
    // "Bank/Lead/My Tone", and the key becomes "Bank_Lead_MyTone".
    auto key = file.getRelativePathFrom(base).upToFirstOccurrenceOf(presetExtension, false, false);

    key = key.replaceCharacters("/\\'", "___").removeCharacters(" \t!+&");

    // These are the characters a juce::Identifier accepts, and mark() makes one from the key. A
    // name with an umlaut, for instance, gets no key and cannot become a favourite.
    if (key.isEmpty() || !key.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%"))
        return {};

    return key;
}

//==============================================================================
PresetFavorites::PresetFavorites() : database(new juce::DynamicObject()) {}

void PresetFavorites::read(const juce::File& folder)
{
    // Reset first, so that each early return below leaves an empty object that mark() can still
    // fill.
    database = juce::var(new juce::DynamicObject());
    favoriteKeys.clear();

    const auto f = folder.getChildFile(fileName);

    if (!f.existsAsFile() || f.getSize() > XmlFileReader::MaxFileSize)
        return;

    juce::MemoryBlock bytes;
    juce::String text;

    if (!f.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
        return;

    // Tested on the raw text, so that a too deeply nested document is refused before it is parsed.
    if (JsonReader::nestsDeeperThan(text, 64))
        return;

    juce::var parsed;

    if (!JsonReader::parse(text, parsed).wasOk() || parsed.getDynamicObject() == nullptr)
        return;

    database = parsed;

    // A member that is no object, or has no "Favorite", yields the default false and is passed
    // over.
    for (const auto& entry : parsed.getDynamicObject()->getProperties())
        if (static_cast<bool>(entry.value.getProperty("Favorite", false)))
            favoriteKeys.insert(entry.name.toString());
}

bool PresetFavorites::write(const juce::File& folder) const
{
    juce::String text;

    // The limit is the same one read() puts on the file size. Failing here leaves the old file
    // untouched.
    if (!folder.isDirectory() || !VarGraph::toJSON(database, false, size_t(XmlFileReader::MaxFileSize), text))
        return false;

    // JUCE writes a temporary file and then swaps it in, so a failed write does not leave half a
    // database behind.
    return folder.getChildFile(fileName).replaceWithText(text, false, false, "\n");
}

bool PresetFavorites::isFavorite(const juce::File& presetFile) const
{
    if (!presetFile.existsAsFile() || !presetFile.hasFileExtension(PresetMetadata::presetExtension))
        return false;

    const auto key = PresetMetadata::getFavoriteKey(presetFile);
    return key.isNotEmpty() && favoriteKeys.count(key) > 0;
}

// Changes memory only; write() has to follow for the mark to reach the disk.
void PresetFavorites::mark(const juce::File& presetFile, bool isFavorite)
{
    auto* obj = database.getDynamicObject();
    const auto key = PresetMetadata::getFavoriteKey(presetFile);

    if (obj == nullptr || key.isEmpty())
        return;

    auto member = obj->getProperty(juce::Identifier(key));

    // A var shares its DynamicObject by reference, so setting the property on member below also
    // changes the database. Other properties of an existing member are kept.
    if (member.getDynamicObject() == nullptr)
    {
        member = juce::var(new juce::DynamicObject());
        obj->setProperty(juce::Identifier(key), member);
    }

    // Unmarking stores false and keeps the member, while the key leaves favoriteKeys, which is the
    // set isFavorite() asks.
    member.getDynamicObject()->setProperty("Favorite", isFavorite);

    if (isFavorite)
        favoriteKeys.insert(key);
    else
        favoriteKeys.erase(key);
}

} // namespace runa

#include "ui/frontend/PresetCollection.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "core/valuetree/VarTreeConversion.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/support/XmlFileReader.h"
#include "ui/frontend/PresetMetadata.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace runa
{
namespace
{

const juce::Identifier filePathId("FilePath");
const juce::Identifier collectionType("PresetCollection");

juce::String relativeUnixPath(const juce::File& f, const juce::File& root)
{
    return f.getRelativePathFrom(root).replaceCharacter('\\', '/');
}

/** A folder with its links resolved once, that paths are checked against. */
class ResolvedFolder
{
public:
    explicit ResolvedFolder(const juce::File& folder)
    {
        std::error_code ec;
        path = std::filesystem::weakly_canonical(folder.getFullPathName().toStdString(), ec);
        ok = !ec;
    }

    /** True when the path, links resolved as far as it exists, stays inside the folder. */
    bool holds(const juce::File& target) const
    {
        if (!ok)
            return false;

        std::error_code ec;
        const auto resolved = std::filesystem::weakly_canonical(target.getFullPathName().toStdString(), ec);

        if (ec)
            return false;

        auto b = path.begin();
        auto r = resolved.begin();

        for (; b != path.end(); ++b, ++r)
        {
            if (b->empty() && std::next(b) == path.end())
                break; // trailing separator

            if (r == resolved.end() || *b != *r)
                return false;
        }

        return r != resolved.end();
    }

private:
    std::filesystem::path path;
    bool ok = false;
};

juce::String prefixText(const juce::File& root, const juce::File& category, const juce::String& forCategory,
                        const juce::String& forAll)
{
    return category.isDirectory() ? forCategory + relativeUnixPath(category, root) + "?" : forAll;
}

} // namespace

juce::ValueTree PresetCollection::packPresets(const juce::File& root, const juce::File& category, juce::String& error)
{
    juce::ValueTree collection(collectionType);
    auto files = PresetMetadata::findPresetFiles(category.isDirectory() ? category : root);
    files.sort();

    for (const auto& f : files)
    {
        juce::String parseError;
        auto xml = XmlFileReader::read(f, parseError);

        if (xml == nullptr)
        {
            error = "The preset " + f.getFullPathName() + " could not be found";
            return {};
        }

        xml->setAttribute(filePathId, relativeUnixPath(f, root));
        collection.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
    }

    return collection;
}

juce::ValueTree PresetCollection::collectPresets(const juce::File& root, const juce::File& category)
{
    const auto question = prefixText(root, category, "Export all presets from the Category ", "Export All Presets?");

    if (!askYesNoWithIcon("Export Presets", question, 0))
        return {};

    juce::String error;
    auto tree = packPresets(root, category, error);

    if (!tree.isValid())
        showMessageWithIcon("Error", error, 0);

    return tree;
}

juce::String PresetCollection::toClipboardText(const juce::ValueTree& collection)
{
    return juce::String(startMarker) + writeValueTreeAsBase64(collection, true) + endMarker;
}

juce::ValueTree PresetCollection::fromClipboardText(const juce::String& text, juce::String& errorTitle)
{
    // clipboard bytes arrive unchecked: broken UTF-8 would lead the string
    // walks below past the end
    if (!Utf8::isWellFormed(text))
    {
        errorTitle = "Preset Data is corrupt";
        return {};
    }

    if (!text.startsWith(startMarker) || !text.endsWith(endMarker) ||
        text.length() < juce::String(startMarker).length() + juce::String(endMarker).length())
    {
        errorTitle = "No preset data found in clipboard";
        return {};
    }

    const auto payload =
        text.fromFirstOccurrenceOf(startMarker, false, false).upToLastOccurrenceOf(endMarker, false, false);
    auto tree = base64ToValueTree(payload, true);

    if (!tree.isValid())
        errorTitle = "Preset Data is corrupt";

    return tree;
}

juce::MemoryBlock PresetCollection::toBytes(const juce::ValueTree& collection)
{
    juce::MemoryOutputStream out;

    {
        juce::GZIPCompressorOutputStream zipper(out, 9);
        collection.writeToStream(zipper);
    }

    return out.getMemoryBlock();
}

juce::ValueTree PresetCollection::fromBytes(const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::MemoryInputStream in(data, numBytes, false);
    juce::GZIPDecompressorInputStream unzipper(&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream inflated;
    char buffer[8192];

    for (;;)
    {
        const auto n = unzipper.read(buffer, sizeof(buffer));

        if (n <= 0)
            break;

        inflated.write(buffer, size_t(n));

        if (juce::int64(inflated.getDataSize()) > var_tree::maxStreamSize)
            return {};
    }

    if (!unzipper.isExhausted() || inflated.getDataSize() == 0)
        return {};

    return valuetree::BinaryTreeReader::read(inflated.getData(), inflated.getDataSize());
}

namespace
{

juce::File resolveIn(const juce::File& root, const juce::File& category, const juce::String& filePath,
                     juce::String& error, const ResolvedFolder& inRoot, const ResolvedFolder& inBase)
{
    juce::StringArray parts;
    parts.addTokens(filePath, "/", "");

    if (filePath.isEmpty() || filePath.startsWithChar('/') || filePath.containsChar('\\'))
    {
        error = "not a relative path";
        return {};
    }

    for (const auto& p : parts)
    {
        if (!Platform::isPlainFileName(p))
        {
            error = "\"" + p + "\" is no plain name";
            return {};
        }
    }

    if (!parts[parts.size() - 1].endsWithIgnoreCase(PresetMetadata::presetExtension))
    {
        error = "not a preset file";
        return {};
    }

    // the names are plain: joined in one step, since a file made per name parses the whole path each time
    const auto base = category.isDirectory() ? category : root;
    const auto target = Platform::getChildFile(base, category.isDirectory() ? parts[parts.size() - 1] : filePath);

    if (!root.isDirectory() || !inBase.holds(target) || (base != root && !inRoot.holds(target)))
    {
        error = "it leads out of the preset folder";
        return {};
    }

    return target;
}

} // namespace

juce::File PresetCollection::resolveTarget(const juce::File& root, const juce::File& category,
                                           const juce::String& filePath, juce::String& error)
{
    const ResolvedFolder inRoot(root);
    return resolveIn(root, category, filePath, error, inRoot, ResolvedFolder(category.isDirectory() ? category : root));
}

PresetCollection::ImportResult PresetCollection::writeCollection(const juce::File& root, const juce::File& category,
                                                                 const juce::ValueTree& collection, bool replace)
{
    ImportResult result;

    // Each preset is written beside its target first; the written files are
    // made durable together, then each takes its target's place. A crash
    // leaves every target whole, old or new, without a wait on the disk per
    // preset.
    struct Written
    {
        juce::File temporary, target;
        juce::String path;
    };

    const ResolvedFolder inRoot(root);
    const ResolvedFolder inBase(category.isDirectory() ? category : root);
    std::vector<Written> written;
    std::unordered_set<std::string> targets; // of this collection: an earlier one is there when the next is checked

    for (auto child : collection)
    {
        const auto path = child[filePathId].toString();
        juce::String error;
        const auto target = resolveIn(root, category, path, error, inRoot, inBase);

        if (target == juce::File())
        {
            result.refused.add(path + ": " + error);
            continue;
        }

        auto copy = child.createCopy();
        copy.removeProperty(filePathId, nullptr);
        auto xml = copy.createXml();

        if (xml == nullptr)
        {
            result.refused.add(path + ": no preset data");
            continue;
        }

        const auto key = target.getFullPathName().toStdString();

        if (!replace && (targets.count(key) > 0 || target.existsAsFile()))
        {
            ++result.skipped;
            continue;
        }

        // a folder made here could still be a link placed meanwhile: check again once it exists
        if (!target.getParentDirectory().createDirectory() || !inRoot.holds(target) || target.isDirectory())
        {
            result.refused.add(path + ": could not be written");
            continue;
        }

        const auto temporary =
            target.getSiblingFile("." + target.getFileName() + "." + juce::String(written.size()) + ".import");
        juce::MemoryOutputStream text;
        xml->writeTo(text, XmlFileReader::getWriteFormat());
        bool ok = false;

        if (temporary.deleteFile())
        {
            // unbuffered: a failed write shows in the status before the stream goes
            juce::FileOutputStream out(temporary, 0);
            ok = out.openedOk() && out.write(text.getData(), text.getDataSize()) && out.getStatus().wasOk();
        }

        if (!ok)
        {
            temporary.deleteFile();
            result.refused.add(path + ": could not be written");
            continue;
        }

        targets.insert(key);
        written.push_back({temporary, target, path});
    }

    const bool durable = written.empty() || Platform::syncFileSystemOf(root);

    for (const auto& w : written)
    {
        if (durable && inRoot.holds(w.target) && !w.target.isDirectory() &&
            std::rename(w.temporary.getFullPathName().toRawUTF8(), w.target.getFullPathName().toRawUTF8()) == 0)
        {
            ++result.imported;
            continue;
        }

        w.temporary.deleteFile();
        result.refused.add(w.path + ": could not be written");
    }

    return result;
}

void PresetCollection::exportToClipboard(const juce::File& root, const juce::File& category)
{
    auto tree = collectPresets(root, category);

    if (!tree.isValid())
        return;

    juce::SystemClipboard::copyTextToClipboard(toClipboardText(tree));
    showMessageWithIcon(
        "Success", juce::String(tree.getNumChildren()) + " presets were compressed and stored to the clipboard", 0);
}

void PresetCollection::exportAsCollection(const juce::File& root, const juce::File& category)
{
    auto tree = collectPresets(root, category);

    if (!tree.isValid())
        return;

    auto f = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::SaveFile,
                                                      "Select Preset Archive Destination", collectionWildcard);

    if (f == juce::File())
        return;

    f = f.withFileExtension(".rpa");
    f.deleteFile();
    f.getParentDirectory().createDirectory();

    const auto bytes = toBytes(tree);

    if (!f.replaceWithData(bytes.getData(), bytes.getSize()))
    {
        showMessageWithIcon("Error", "The collection could not be written to " + f.getFullPathName(), 3);
        return;
    }

    showMessageWithIcon(
        "Success",
        juce::String(tree.getNumChildren()) + " presets were compressed and stored to " + f.getFullPathName(), 0);
}

void PresetCollection::importFromClipboard(const juce::File& root, const juce::File& category)
{
    importFromClipboardText(root, category, juce::SystemClipboard::getTextFromClipboard());
}

void PresetCollection::importFromClipboardText(const juce::File& root, const juce::File& category,
                                               const juce::String& text)
{
    juce::String errorTitle;
    auto tree = fromClipboardText(text, errorTitle);

    if (tree.isValid())
        importCollection(root, category, tree);
    else if (errorTitle.startsWith("No preset"))
        showMessageWithIcon(errorTitle,
                            "Make sure you've copied everything including the [START_PRESETS] and "
                            "[END_PRESETS] tags",
                            3);
    else
        showMessageWithIcon(errorTitle, "The preset data can't be parsed from the clipboard data. Aborting...", 3);
}

void PresetCollection::importFromCollection(const juce::File& root, const juce::File& category)
{
    const auto f = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::LoadFile,
                                                            "Select Preset Collection to load", collectionWildcard);

    if (!f.existsAsFile())
        return;

    juce::MemoryBlock bytes;

    if (f.getSize() > var_tree::maxStreamSize || !f.loadFileAsData(bytes))
    {
        showMessageWithIcon("Preset Data is corrupt", "The collection " + f.getFullPathName() + " can't be read.", 3);
        return;
    }

    auto tree = fromBytes(bytes.getData(), bytes.getSize());

    if (!tree.isValid())
    {
        showMessageWithIcon("Preset Data is corrupt",
                            "The collection " + f.getFullPathName() + " can't be parsed. Aborting...", 3);
        return;
    }

    importCollection(root, category, tree);
}

void PresetCollection::importCollection(const juce::File& root, const juce::File& category,
                                        const juce::ValueTree& collection)
{
    if (!collection.isValid())
        return;

    const auto question = prefixText(root, category, "Import all presets from the collection into ",
                                     "Import All Presets from the collection?");

    if (!askYesNoWithIcon("Import Presets", question, 0))
        return;

    const bool replace = askYesNoWithIcon(
        "Replace existing presets", "Do you want to replace existing presets? Press Cancel to keep the old ones.", 0);

    const auto r = writeCollection(root, category, collection, replace);
    auto text = juce::String(r.imported) + " presets were imported from the collection";

    if (r.skipped > 0)
        text << "\n" << r.skipped << " presets were not updated.";

    if (!r.refused.isEmpty())
        text << "\n" << r.refused.size() << " presets were refused:\n" << r.refused.joinIntoString("\n");

    showMessageWithIcon("Successful", text, 0);
}

} // namespace runa

#include "ui/frontend/PresetCollection.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "core/valuetree/VarTreeConversion.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/support/XmlFileReader.h"
#include "ui/frontend/PresetMetadata.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace preset_collection_cpp
{

/** The name a preset is linked under for the moment before it replaces its
    target: hidden, and holding the number of the file's own inode, which no
    other file has, so that one left by an interrupted import is told from
    any file of the user's. */
juce::File linkedWorkFile(const juce::File& target, ino_t inode)
{
    return target.getSiblingFile("." + target.getFileName() + "." + juce::String(static_cast<juce::uint64>(inode)) +
                                 ".import");
}

/** True for a file left by an interrupted import: named as linkedWorkFile()
    names it after its own inode, a plain file of one link. */
bool isLeftWorkFile(const juce::File& f)
{
    const auto name = f.getFileName();

    if (!name.startsWithChar('.') || !name.endsWith(".import"))
        return false;

    const auto stem = name.dropLastCharacters(7);
    const auto number = stem.fromLastOccurrenceOf(".", false, false);

    if (number.isEmpty() || number.length() > 20 || !number.containsOnly("0123456789"))
        return false;

    struct stat info;

    return ::lstat(f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
           juce::String(static_cast<juce::uint64>(info.st_ino)) == number;
}

/** A preset written beside its target without a name, so that an import
    interrupted however (even killed) leaves nothing of it; it gets a name
    only as it takes the target's place. Where the file system has no
    unnamed files it has a hidden name of its own, made afresh (never an
    existing file's, which is never deleted), and one an interrupt leaves
    stays. */
class WorkFile
{
public:
    explicit WorkFile(const juce::File& targetFile) : target(targetFile)
    {
        const auto folder = target.getParentDirectory().getFullPathName();
        fd = ::open(folder.toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);

        for (int n = 0; fd < 0 && n < 1000; ++n)
        {
            named = target.getSiblingFile("." + target.getFileName() + "." + juce::String(n) + ".work");
            fd = ::open(named.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);

            if (fd < 0 && errno != EEXIST)
                break;
        }

        if (fd < 0)
            named = juce::File();
    }

    ~WorkFile()
    {
        if (fd >= 0)
            ::close(fd);

        if (named != juce::File())
            ::unlink(named.getFullPathName().toRawUTF8());
    }

    bool isOpen() const noexcept { return fd >= 0; }

    bool write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);

        while (size > 0)
        {
            const auto n = ::write(fd, bytes, size);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return false;

            bytes += n;
            size -= static_cast<size_t>(n);
        }

        return true;
    }

    /** Takes the target's place, replacing a file there only when asked;
        false when it could not (the work file then goes). */
    bool place(bool replace)
    {
        if (fd < 0)
            return false;

        const auto targetPath = target.getFullPathName().toStdString();

        if (named != juce::File())
        {
            const auto namedPath = named.getFullPathName().toStdString();
            // without replacing, linked: a file that came meanwhile stays
            if (!replace)
                return ::link(namedPath.c_str(), targetPath.c_str()) == 0;

            const bool moved = std::rename(namedPath.c_str(), targetPath.c_str()) == 0;

            if (moved)
                named = juce::File();

            return moved;
        }

        // a new preset takes its name at once; one replacing another is
        // linked under its inode's name and moved over it
        if (linkTo(targetPath))
            return true;

        struct stat info;

        if (errno != EEXIST || !replace || ::fstat(fd, &info) != 0)
            return false;

        const auto linked = linkedWorkFile(target, info.st_ino).getFullPathName().toStdString();

        if (!linkTo(linked))
            return false;

        if (std::rename(linked.c_str(), targetPath.c_str()) == 0)
            return true;

        ::unlink(linked.c_str());
        return false;
    }

private:
    /** Gives the unnamed file a name: through its descriptor's entry in
        /proc, or, without /proc, the descriptor itself. */
    bool linkTo(const std::string& path) const
    {
        const auto self = "/proc/self/fd/" + std::to_string(fd);

        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;

        return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    }

    const juce::File target;
    juce::File named;
    int fd = -1;
};

} // namespace preset_collection_cpp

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

    // Each preset is written beside its target first, without a name; the
    // written files are made durable together, then each takes its target's
    // place. A crash leaves every target whole, old or new, without a wait
    // on the disk per preset, and an interrupt no work file. The files wait
    // in batches, each holding a descriptor.
    using preset_collection_cpp::WorkFile;
    constexpr size_t batchSize = 64;

    struct Written
    {
        std::unique_ptr<WorkFile> file;
        juce::File target;
        juce::String path;
    };

    const ResolvedFolder inRoot(root);
    const ResolvedFolder inBase(category.isDirectory() ? category : root);
    std::vector<Written> written;
    std::unordered_set<std::string> targets; // of this collection: an earlier one is there when the next is checked

    // what an interrupted import left, each file named after its own inode
    if (root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(root, true, ".*.import", juce::File::findFiles,
                                                               juce::File::FollowSymlinks::no))
            if (preset_collection_cpp::isLeftWorkFile(entry.getFile()))
                entry.getFile().deleteFile();

    const auto placeWritten = [&]()
    {
        const bool durable = written.empty() || Platform::syncFileSystemOf(root);

        for (auto& w : written)
        {
            if (durable && inRoot.holds(w.target) && !w.target.isDirectory() && w.file->place(replace))
                ++result.imported;
            else
                result.refused.add(w.path + ": could not be written");
        }

        written.clear();
    };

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

        juce::MemoryOutputStream text;
        xml->writeTo(text, XmlFileReader::getWriteFormat());
        auto file = std::make_unique<WorkFile>(target);

        if (!file->isOpen() || !file->write(text.getData(), text.getDataSize()))
        {
            result.refused.add(path + ": could not be written");
            continue;
        }

        targets.insert(key);
        written.push_back({std::move(file), target, path});

        if (written.size() == batchSize)
            placeWritten();
    }

    placeWritten();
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

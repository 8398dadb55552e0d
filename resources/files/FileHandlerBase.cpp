#include "resources/files/FileHandlerBase.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/SampleMap.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

namespace filehandler_detail
{
/** The question and folder chooser for a redirect whose target is missing;
    an empty File when cancelled. Only the message thread asks. */
juce::File askForNewRedirectTarget()
{
    if (!askYesNoIfOnMessageThread("Missing Sample Folder",
                                   "The sample relocation folder does not exist. Press OK to choose a new location or "
                                   "Cancel to ignore this.",
                                   false, static_cast<int>(MessageIconType::Warning)))
        return {};

    return DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                    "Redirect sample folder to the following location", {});
}

/** The folder an absolute redirect text names on this system, or an empty
    File (a drive path of another system). */
juce::File folderForLinkText(const juce::String& text)
{
    return Platform::getAbsoluteFile(text);
}

void writeLinkFile(const juce::File& link, const juce::File& target)
{
    link.create();
    link.replaceWithText(target.getFullPathName(), false, false, "\n");
}

/** The sample-map ID a map file's place below the sample-map folder gives:
    its relative path with "/" separators, cut before the first ".xml". */
juce::String getExpectedSampleMapId(const juce::File& mapFile, const juce::File& mapFolder)
{
    const auto relative = mapFile.getRelativePathFrom(mapFolder).replaceCharacter('\\', '/');
    const int extension = relative.indexOfIgnoreCase(".xml");
    return extension >= 0 ? relative.substring(0, extension) : relative;
}

struct MonolithRename
{
    juce::File from, to;
};
} // namespace filehandler_detail

FileHandlerBase::FileHandlerBase(MainController* mc)
    : ControlledObject(mc), pools(std::make_unique<PoolCollection>(mc, this))
{
}

FileHandlerBase::~FileHandlerBase() = default;

juce::File FileHandlerBase::getSubDirectory(SubDirectory type) const
{
    for (const auto& entry : subDirectories)
        if (entry.type == type)
            return entry.folder;

    return {};
}

juce::ValueTree FileHandlerBase::getEmbeddedNetwork(const juce::String&)
{
    return {};
}

juce::Array<FileHandlerBase::SubDirectory> FileHandlerBase::getSubDirectoryIds() const
{
    juce::Array<SubDirectory> ids;

    for (int i = 0; i < numSubDirectories; ++i)
        ids.add(static_cast<SubDirectory>(i));

    return ids;
}

juce::String FileHandlerBase::getSubDirectoryName(SubDirectory type)
{
    switch (type)
    {
    case AudioFiles:
        return "AudioFiles/";
    case Images:
        return "Images/";
    case SampleMaps:
        return "SampleMaps/";
    case MidiFiles:
        return "MidiFiles/";
    case UserPresets:
        return "UserPresets/";
    case Samples:
        return "Samples/";
    case Scripts:
        return "Scripts/";
    case Binaries:
        return "Binaries/";
    case Presets:
        return "Presets/";
    case XmlPresetBackups:
        return "XmlPresetBackups/";
    case AdditionalSourceCode:
        return "AdditionalSourceCode/";
    case Documentation:
        return "Documentation/";
    case DspNetworks:
        return "DspNetworks";
    case numSubDirectories:
    default:
        return {};
    }
}

FileHandlerBase::SubDirectory FileHandlerBase::getSubDirectoryType(const juce::Identifier& id)
{
    for (int i = 0; i < numSubDirectories; ++i)
    {
        const auto type = static_cast<SubDirectory>(i);

        if (getSubDirectoryName(type) == id.toString())
            return type;
    }

    return numSubDirectories;
}

juce::String FileHandlerBase::getWildcardForFiles(SubDirectory type)
{
    switch (type)
    {
    case AudioFiles:
    case Samples:
        return "*.wav;*.aif;*.aiff;*.rlac;*.flac;*.WAV;*.AIF;*.AIFF;*.RLAC;*.FLAC";
    case Images:
        return "*.jpg;*.png;*.PNG;*.JPG";
    case SampleMaps:
    case XmlPresetBackups:
    case DspNetworks:
        return "*.xml";
    case MidiFiles:
        return "*.mid;*.MID";
    case UserPresets:
        return "*.preset";
    case Scripts:
        return "*.js";
    case Presets:
        return "*.rip";
    case Binaries:
    case AdditionalSourceCode:
    case Documentation:
    case numSubDirectories:
    default:
        return "*.*";
    }
}

void FileHandlerBase::checkSubDirectories()
{
    subDirectories.clear();

    const auto root = getRootFolder();

    if (!root.isDirectory())
        return;

    for (const auto type : getSubDirectoryIds())
    {
        auto folder = checkSubDirectory(type);
        const bool redirected = getLinkFile(root.getChildFile(getSubDirectoryName(type))).existsAsFile();
        subDirectories.add({type, redirected, folder});
    }
}

juce::File FileHandlerBase::checkSubDirectory(SubDirectory type)
{
    const auto sub = getRootFolder().getChildFile(getSubDirectoryName(type));
    const auto link = getLinkFile(sub);

    if (link.existsAsFile())
    {
        const auto text = link.loadFileAsString();

        if (PoolReference::isAbsolutePathString(text))
        {
            const auto target = filehandler_detail::folderForLinkText(text);

            if (target.isDirectory())
                return target;

            const auto chosen = filehandler_detail::askForNewRedirectTarget();

            // the new redirect belongs to the sub-folder that was asked for
            if (chosen.isDirectory())
            {
                filehandler_detail::writeLinkFile(link, chosen);
                return chosen;
            }

            return target;
        }

        if (text.contains("{GLOBAL_SAMPLE_FOLDER}"))
            return FrontendHandler::getGlobalSampleFolder();
    }

    if (sub.isDirectory())
        return sub;

    if (sub.isSymbolicLink())
        return sub.getLinkedTarget();

    return {};
}

void FileHandlerBase::createLinkFile(const juce::File& folder, const juce::File& target)
{
    const auto link = getLinkFile(folder);

    if (link.existsAsFile())
    {
        if (link.loadFileAsString() == target.getFullPathName())
            return;

        if (!target.isDirectory())
        {
            link.deleteFile();
            return;
        }

        if (!askYesNoIfOnMessageThread("Already there", "Link redirect file exists. Do you want to replace it?", true,
                                       static_cast<int>(MessageIconType::Question)))
            return;
    }

    if (target.isDirectory())
        filehandler_detail::writeLinkFile(link, target);
}

void FileHandlerBase::createLinkFile(SubDirectory type, const juce::File& target)
{
    createLinkFile(getRootFolder().getChildFile(getSubDirectoryName(type)), target);
}

void FileHandlerBase::createLinkFileToGlobalSampleFolder(const juce::String& suffix)
{
    const auto link = getLinkFile(getRootFolder().getChildFile("Samples/"));
    link.create();
    link.replaceWithText("{GLOBAL_SAMPLE_FOLDER}" + suffix, false, false, "\n");
    checkSubDirectories();
}

juce::File FileHandlerBase::getLinkFile(const juce::File& folder)
{
    return folder.getChildFile(Platform::getLinkFileName());
}

juce::File FileHandlerBase::getFolderOrRedirect(const juce::File& folder)
{
    const auto link = getLinkFile(folder);

    if (link.existsAsFile())
    {
        const auto target = filehandler_detail::folderForLinkText(link.loadFileAsString());

        if (target.isDirectory())
            return target;
    }

    return folder;
}

bool FileHandlerBase::isRedirected(int index) const
{
    return juce::isPositiveAndBelow(index, subDirectories.size()) && subDirectories.getReference(index).isRedirected;
}

juce::Array<juce::File> FileHandlerBase::getFileList(SubDirectory type, bool sorted, bool searchInSubfolders) const
{
    const auto folder = getSubDirectory(type);

    if (!folder.isDirectory())
        return {};

    auto files = folder.findChildFiles(juce::File::findFiles, searchInSubfolders, getWildcardForFiles(type));
    files.removeIf([](const juce::File& f) { return f.getFileName().startsWithChar('.'); });

    if (sorted)
    {
        std::stable_sort(files.begin(), files.end(),
                         [](const juce::File& a, const juce::File& b)
                         { return a.getLastAccessTime() > b.getLastAccessTime(); });
    }

    return files;
}

juce::String FileHandlerBase::getFilePath(const juce::String& text, SubDirectory type) const
{
    if (PoolReference::isAbsolutePathString(text))
        return text;

    return PoolReference(getMainController(), text, type).getFile().getFullPathName();
}

juce::String FileHandlerBase::getWildcardReference(const juce::String& path, SubDirectory type) const
{
    return PoolReference(getMainController(), path, type).getReferenceString();
}

//==============================================================================

void FileHandlerBase::checkAllSampleMaps()
{
    const auto sampleFolder = getSubDirectory(Samples);
    const auto mapFolder = getSubDirectory(SampleMaps);

    const auto samples = sampleFolder.isDirectory() ? sampleFolder.findChildFiles(juce::File::findFiles, true, "*")
                                                    : juce::Array<juce::File>();
    const auto maps = mapFolder.isDirectory() ? mapFolder.findChildFiles(juce::File::findFiles, true, "*.xml;*.XML")
                                              : juce::Array<juce::File>();

    juce::String missing;

    for (const auto& mapFile : maps)
    {
        juce::String error;
        const auto xml = XmlFileReader::read(mapFile, error);

        if (xml == nullptr)
            continue;

        const auto map = juce::ValueTree::fromXml(*xml);

        // the same ID the repair gives, so a map in a sub-folder is "Sub/Name"
        if (map.getProperty("ID").toString() != filehandler_detail::getExpectedSampleMapId(mapFile, mapFolder))
        {
            showMessageWithIcon("Mismatching SampleMap ID",
                                "The SampleMap " + mapFile.getFileName() + " does not have the correct ID",
                                static_cast<int>(MessageIconType::Error));
            return;
        }

        missing = SampleMap::checkReferences(getMainController(), map, sampleFolder, samples);

        if (missing.isNotEmpty())
            break;
    }

    if (missing.isNotEmpty())
        showMessageWithIcon("Missing samples found", "The sample " + missing + " wasn't found.",
                            static_cast<int>(MessageIconType::Error));
    else
        showMessageWithIcon("All sample references are valid", "All sample maps have been scanned",
                            static_cast<int>(MessageIconType::Info));
}

juce::Result FileHandlerBase::updateSampleMapIds(bool silent)
{
    const auto mapFolder = getSubDirectory(SampleMaps);
    const auto sampleFolder = getSubDirectory(Samples);

    const auto maps = mapFolder.isDirectory() ? mapFolder.findChildFiles(juce::File::findFiles, true, "*.xml")
                                              : juce::Array<juce::File>();

    bool anyMapChanged = false;

    // maps already written stay in the pool's view even when a later one fails
    auto finish = [this, &anyMapChanged](juce::Result r)
    {
        if (anyMapChanged && pools != nullptr)
        {
            auto& pool = pools->getSampleMapPool();
            pool.clearData();
            pool.loadAllFilesFromProjectFolder();
        }

        return r;
    };

    for (const auto& mapFile : maps)
    {
        juce::String error;
        auto xml = XmlFileReader::read(mapFile, error);

        if (xml == nullptr || !xml->hasAttribute("ID"))
            return finish(juce::Result::fail("The samplemap " + mapFile.getFullPathName() + " is corrupt"));

        const auto expected = filehandler_detail::getExpectedSampleMapId(mapFile, mapFolder);
        const auto currentId = xml->getStringAttribute("ID");

        if (currentId == expected)
            continue;

        if (!silent && !askYesNoWithIcon("Mismatch detected",
                                         "Filename: \"" + expected + "\", ID: \"" + currentId +
                                             "\"\nDo you want to update the ID and rename the monolith samples?",
                                         static_cast<int>(MessageIconType::Question)))
            continue;

        // every rename is checked before anything is written, so a refused
        // one leaves the map and its samples as they were
        const auto oldName = currentId.replaceCharacter('/', '_');
        const auto newName = expected.replaceCharacter('/', '_');
        juce::Array<filehandler_detail::MonolithRename> renames;

        if (sampleFolder.isDirectory())
        {
            for (const auto& f : sampleFolder.findChildFiles(juce::File::findFiles, false, "*"))
            {
                if (f.getFileNameWithoutExtension() != oldName)
                    continue;

                const auto fileName = newName + f.getFileExtension();
                const auto target = Platform::getChildFile(sampleFolder, fileName);

                // "A_B" for "A/B": the file has its new name already
                if (target == f)
                    continue;

                // the name comes from the map's place, but it must stay a plain
                // file name directly inside the samples folder
                if (fileName.isEmpty() || fileName.containsAnyOf("/\\") ||
                    !PoolReference::isContainedRemainder(fileName) || target.getParentDirectory() != sampleFolder)
                    return finish(
                        juce::Result::fail("The sample " + f.getFullPathName() + " cannot be renamed to " + fileName));

                if (target.exists())
                    return finish(
                        juce::Result::fail("The sample with the name " + target.getFullPathName() + " already exists"));

                renames.add({f, target});
            }
        }

        xml->setAttribute("ID", expected);

        if (!xml->writeTo(mapFile, XmlFileReader::getWriteFormat()))
            return finish(juce::Result::fail("The samplemap " + mapFile.getFullPathName() + " could not be written"));

        anyMapChanged = true;

        for (const auto& r : renames)
        {
            if (!r.from.moveFileTo(r.to))
                return finish(juce::Result::fail("The sample " + r.from.getFullPathName() +
                                                 " could not be renamed to " + r.to.getFileName()));

            if (!silent)
                showMessageWithIcon("Sample file renamed",
                                    "The sample with the name " + r.from.getFileName() + " was renamed to " +
                                        r.to.getFileName(),
                                    static_cast<int>(MessageIconType::Info));
        }
    }

    return finish(juce::Result::ok());
}

void FileHandlerBase::loadImagesFromProjectFolder()
{
    auto* mc = getMainController();
    FileHandlerBase* handler = mc != nullptr ? &mc->getSampleManager().getProjectHandler() : this;

    const auto images = handler->getSubDirectory(Images);

    if (!images.getChildFile("keyboard").isDirectory() || handler->getPoolCollection() == nullptr)
        return;

    auto& pool = handler->getPoolCollection()->getImagePool();

    auto load = [&](const juce::String& reference)
    { pool.loadFromReference(PoolReference(mc, reference, Images), PoolLoadMode::CacheWeak); };

    for (int i = 0; i < 12; ++i)
    {
        load("{PROJECT_FOLDER}keyboard/up_" + juce::String(i) + ".png");
        load("{PROJECT_FOLDER}keyboard/down_" + juce::String(i) + ".png");
    }

    if (images.getChildFile("about.png").existsAsFile())
        load("{PROJECT_FOLDER}about.png");
}

juce::File FileHandlerBase::getPoolCacheFolder() const
{
    // without a root there is no cache folder (not one at the file system's root)
    const auto root = getRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile("PooledResources");
}

juce::File FileHandlerBase::getPoolCacheFile(SubDirectory type) const
{
    const auto folder = getPoolCacheFolder();

    if (folder == juce::File())
        return {};

    switch (type)
    {
    case AudioFiles:
        return folder.getChildFile("AudioResources.dat");
    case Images:
        return folder.getChildFile("ImageResources.dat");
    case SampleMaps:
        return folder.getChildFile("SampleMaps.dat");
    case MidiFiles:
        return folder.getChildFile("MidiFiles.dat");
    default:
        return {};
    }
}

} // namespace runa

#include "resources/files/FileHandlerBase.h"

#include "core/platform/Platform.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"

namespace runa
{

namespace filehandler_detail
{
bool isOnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** The question and folder chooser for a redirect whose target is missing;
    an empty File when cancelled. Only the message thread asks. */
juce::File askForNewRedirectTarget()
{
    if (!isOnMessageThread())
        return {};

    if (!askYesNoWithIcon("Missing Sample Folder",
                          "The sample relocation folder does not exist. Press OK to choose a new location or Cancel "
                          "to ignore this.",
                          static_cast<int>(MessageIconType::Warning)))
        return {};

    return DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                    "Redirect sample folder to the following location", {});
}

/** The folder an absolute redirect text names on this system, or an empty
    File (a drive path of another system). */
juce::File folderForLinkText(const juce::String& text)
{
    return juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File();
}

void writeLinkFile(const juce::File& link, const juce::File& target)
{
    link.create();
    link.replaceWithText(target.getFullPathName(), false, false, "\n");
}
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

} // namespace runa

#include "resources/files/FrontendHandler.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"

namespace runa
{

namespace frontendhandler_detail
{
/** The folder an absolute path text names, or an empty File. */
juce::File folderFromLinkText(const juce::String& text)
{
    if (text.isEmpty() || text.startsWithChar('{') || !juce::File::isAbsolutePath(text))
        return {};

    return juce::File(text);
}
} // namespace frontendhandler_detail

FrontendHandler::FrontendHandler(MainController* mc) : FileHandlerBase(mc) {}

FrontendHandler::~FrontendHandler() = default;

juce::File FrontendHandler::getAppDataDirectory()
{
    auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData)
                      .getChildFile(getCompanyName() + "/" + getProductName());

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File FrontendHandler::getUserPresetDirectory()
{
    const auto folder = getAppDataDirectory().getChildFile("User Presets");
    const auto link = folder.getChildFile(Platform::getLinkFileName());

    if (link.existsAsFile())
    {
        const auto target = frontendhandler_detail::folderFromLinkText(link.loadFileAsString());

        if (target.isDirectory())
            return target;
    }

    return folder;
}

juce::File FrontendHandler::getAdditionalAudioFilesDirectory()
{
    auto folder = getAppDataDirectory().getChildFile("AudioFiles");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File FrontendHandler::getGlobalSampleFolder()
{
    const auto link = getAppDataDirectory().getChildFile(Platform::getLinkFileName());

    if (!link.existsAsFile())
        return {};

    auto folder = frontendhandler_detail::folderFromLinkText(link.loadFileAsString());

    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void FrontendHandler::setGlobalSampleFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();

    getAppDataDirectory().getChildFile(Platform::getLinkFileName()).replaceWithText(folder.getFullPathName());
}

juce::String FrontendHandler::getDefaultUserPreset()
{
    return {};
}

juce::File FrontendHandler::getSubDirectory(SubDirectory type) const
{
    switch (type)
    {
    case AudioFiles:
        return getAdditionalAudioFilesDirectory();
    case UserPresets:
        return getAppDataDirectory().getChildFile("User Presets");
    case Samples:
        return getGlobalSampleFolder();
    case Images:
    case SampleMaps:
    case MidiFiles:
    case Scripts:
    case Binaries:
    case Presets:
    case XmlPresetBackups:
    case AdditionalSourceCode:
    case Documentation:
    case DspNetworks:
    case numSubDirectories:
    default:
        return {};
    }
}

juce::File FrontendHandler::getRootFolder() const
{
    return getAppDataDirectory();
}

juce::String FrontendHandler::checkSampleReferences(MainController*, bool)
{
    // the controller holds no sample maps: nothing can be missing
    return {};
}

void FrontendHandler::checkAllSampleReferences()
{
    auto* mc = getMainController();
    const auto missing = checkSampleReferences(mc, true);
    allSamplesFound.store(missing.isEmpty());

    // a critical message already showing is never replaced
    if (mc != nullptr && missing.isNotEmpty())
        mc->sendOverlayMessage(OverlayMessageBroadcaster::SamplesNotFound, "The sample " + missing + " was not found.");
}

void FrontendHandler::resumeAfterSampleCheck()
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    if (allSamplesFound.load())
    {
        mc->setAudioProcessingSuspended(false);
        mc->getSampleManager().refreshWaitingSamplers();
    }
    else
    {
        mc->setAudioProcessingSuspended(true);
    }
}

} // namespace runa

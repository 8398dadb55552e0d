/*
 * Resolves the plug-in's folders on disk, turns audio file paths into portable references and
 * back, supplies embedded networks by ID, and checks that the files named by the sample maps
 * exist. Every folder starts from the application data directory; small link files there and in
 * the preset folder can redirect samples and presets elsewhere. The sample check lists the sample
 * folder once, walks the sample-map pool and leaves its verdict in an atomic flag. That flag
 * decides later whether audio processing resumes or stays suspended, so it has to be set, by the
 * check or directly, before resumeAfterSampleCheck runs.
 */
#include "resources/files/FrontendHandler.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/SampleMap.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"
#include "weavenet/dll/FactoryBase.h"

namespace runa
{

namespace frontendhandler_detail
{
/** The folder an absolute path text names, or an empty File. */
juce::File folderFromLinkText(const juce::String& text)
{
    return Platform::getAbsoluteFile(text);
}

/** The sample-map pool the check walks: the one of the controller's handler. */
SampleMapPool* sampleMapPoolOf(MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    auto* collection = mc->getSampleManager().getProjectHandler().getPoolCollection();
    return collection != nullptr ? &collection->getSampleMapPool() : nullptr;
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

        // The redirect counts only while its target exists. Otherwise the default folder is used,
        // unlike the sample folder, whose missing target is created.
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

    // An empty File means the link text gave no usable path, so there is nothing to create and the
    // caller receives it unchanged.
    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void FrontendHandler::setGlobalSampleFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();

    // getGlobalSampleFolder reads this text back on every call, so a new folder takes effect at
    // once without any cached copy to update.
    getAppDataDirectory()
        .getChildFile(Platform::getLinkFileName())
        .replaceWithText(folder.getFullPathName(), false, false, "\n");
}

juce::String FrontendHandler::getDefaultUserPreset() const
{
    // the product's default preset is the embedded "DefaultPreset", the
    // values of its first built-in preset
    return "Init";
}

juce::File FrontendHandler::getSampleLinkFile()
{
    return getAppDataDirectory().getChildFile(Platform::getLinkFileName());
}

bool FrontendHandler::hasSampleLinkFile()
{
    return getSampleLinkFile().existsAsFile();
}

juce::String FrontendHandler::getAudioFilesReference(const juce::File& file)
{
    const auto folder = getAdditionalAudioFilesDirectory();

    // A file at Loops/a.wav below the folder becomes "{AUDIO_FILES}Loops/a.wav", with no slash
    // after the brace. Forward slashes keep the text the same on every platform.
    if (file.isAChildOf(folder))
        return "{AUDIO_FILES}" + file.getRelativePathFrom(folder).replaceCharacter('\\', '/');

    return file.getFullPathName();
}

juce::File FrontendHandler::getAudioFileForReference(const juce::String& reference)
{
    const auto folder = getAdditionalAudioFilesDirectory();

    if (!folder.isDirectory() || !reference.startsWith("{AUDIO_FILES}"))
        return {};

    const auto rest = reference.fromFirstOccurrenceOf("{AUDIO_FILES}", false, true);

    // "Loops/a.wav" passes, while "../a.wav", a leading slash or a drive colon is refused before a
    // path is built.
    if (!PoolReference::isContainedRemainder(rest))
        return {};

    return Platform::getChildFile(folder, rest);
}

juce::ValueTree FrontendHandler::getEmbeddedNetwork(const juce::String& id)
{
    // Until setNetworks has supplied a tree this lookup finds nothing, and the search moves on to
    // the static factory.
    auto embedded = networks.getChildWithProperty("ID", id);

    if (embedded.isValid())
        return embedded;

    // The factory is owned here and freed on return, so the result must hold nothing that belongs
    // to it.
    std::unique_ptr<weavenet::dll::FactoryBase> factory(createStaticFactory());

    if (factory == nullptr)
        return {};

    for (int i = 0; i < factory->getNumNodes(); ++i)
    {
        if (factory->getId(i) == id)
        {
            // For the id "echo" this builds a Network with ID "echo" holding one container.chain
            // Node with the same ID. The tree is new on each call and is not added to networks.
            juce::ValueTree network("Network");
            network.setProperty("ID", id, nullptr);

            juce::ValueTree node("Node");
            node.setProperty("FactoryPath", "container.chain", nullptr);
            node.setProperty("ID", id, nullptr);
            network.appendChild(node, nullptr);
            return network;
        }
    }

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
    // These kinds have no folder here, so callers must be ready for an empty File.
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

juce::String FrontendHandler::checkSampleReferences(MainController* mc, bool oneCompleteMapIsEnough)
{
    // the sample-map pool of the controller's handler; expansions of the
    // "Full" type would bring their own, the plug-in has none
    auto* pool = frontendhandler_detail::sampleMapPoolOf(mc);

    // Without a pool there are no maps to check, and the empty result reads as nothing missing.
    if (pool == nullptr)
        return {};

    return checkSampleReferencesInPool(mc, *pool, oneCompleteMapIsEnough);
}

juce::String FrontendHandler::checkSampleReferencesInPool(MainController* mc, SampleMapPool& pool,
                                                          bool oneCompleteMapIsEnough)
{
    const auto folder = getGlobalSampleFolder();
    juce::Array<juce::File> files;

    // The recursive listing is made once and shared by all maps. With no sample folder it stays
    // empty, and the maps are still checked against it.
    if (folder.isDirectory())
        files = folder.findChildFiles(juce::File::findFiles, true, "*");

    pool.loadAllFilesFromDataProvider();

    juce::String missing;
    int numComplete = 0;

    // loading may add entries: the count is read again each time
    for (int i = 0; i < pool.getNumEntries(); ++i)
    {
        const auto item = pool.loadFromReference(pool.getReferenceAt(i), CacheWeak);
        const auto* map = item.getData();

        // An entry without a usable map counts neither as missing nor as complete.
        if (map == nullptr || !map->isValid())
            continue;

        const auto result = SampleMap::checkReferences(mc, *map, folder, files);

        // A later incomplete map overwrites an earlier result. If three maps give "", "a.wav" and
        // "b.wav", numComplete is 1 and missing is "b.wav"; the caller gets "" with
        // oneCompleteMapIsEnough and "b.wav" without it.
        if (result.isNotEmpty())
            missing = result;
        else
            ++numComplete;
    }

    if (oneCompleteMapIsEnough && numComplete > 0)
        return {};

    return missing;
}

void FrontendHandler::checkAllSampleReferences()
{
    auto* mc = getMainController();
    const auto missing = checkSampleReferences(mc, true);
    // Stored before the message is sent, and also when there is no controller, in which case the
    // empty result counts as found.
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

    // The flag starts as false, so calling this before any check or restored setting suspends
    // audio.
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

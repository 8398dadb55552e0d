/*
 * Answers the questions of the sample-archive dialogs by passing them on to the controller, its
 * expansions and the dialog presenter. A source number runs through the class: a negative one
 * means the project itself, others are expansion indices, and getHandler() turns the number into
 * the file handler that getSampleFolder() and loadSampleMaps() work with. Without a controller the
 * lookups give neutral answers, such as zero expansions, an empty File or false.
 */
#include "resources/files/ProjectSampleArchiveContext.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/support/PresetHelpers.h"

namespace runa
{

ProjectSampleArchiveContext::ProjectSampleArchiveContext(MainController* mc) : ControlledObject(mc) {}

ProjectSampleArchiveContext::~ProjectSampleArchiveContext() = default;

bool ProjectSampleArchiveContext::isFullDynamicsSupported() const
{
    // The cast fails for a missing controller or one without settings, and the answer is then
    // false. A void setting also converts to false.
    if (auto* gm = dynamic_cast<const GlobalSettingManager*>(getMainController()))
        if (auto* settings = gm->getSettingsObject())
            return static_cast<bool>(settings->getSetting("SupportFullDynamicsRLAC"));

    return false;
}

int ProjectSampleArchiveContext::getNumExpansions() const
{
    auto* mc = getMainController();
    return mc != nullptr ? mc->getExpansionHandler().getNumExpansions() : 0;
}

juce::String ProjectSampleArchiveContext::getExpansionName(int index) const
{
    if (auto* mc = getMainController())
        if (auto* e = mc->getExpansionHandler().getExpansion(index))
            return e->getName();

    return {};
}

int ProjectSampleArchiveContext::getCurrentExpansionIndex() const
{
    if (auto* mc = getMainController())
    {
        auto& handler = mc->getExpansionHandler();

        // Finds the index by comparing pointers. When nothing matches, the result is -1, which
        // getHandler() reads as the project, so the value can be used directly as a source.
        for (int i = 0; i < handler.getNumExpansions(); ++i)
            if (handler.getExpansion(i) == handler.getCurrentExpansion())
                return i;
    }

    return -1;
}

FileHandlerBase* ProjectSampleArchiveContext::getHandler(int source) const
{
    // The const query methods need a handler they can call freely, so constness is removed here
    // once for all of them.
    auto* mc = const_cast<MainController*>(getMainController());

    if (mc == nullptr)
        return nullptr;

    if (source < 0)
        return &mc->getSampleManager().getProjectHandler();

    return mc->getExpansionHandler().getExpansion(source);
}

juce::File ProjectSampleArchiveContext::getSampleFolder(int source) const
{
    if (auto* h = getHandler(source))
        return h->getSubDirectory(FileHandlerBase::Samples);

    return {};
}

juce::Array<juce::ValueTree> ProjectSampleArchiveContext::loadSampleMaps(int source)
{
    juce::Array<juce::ValueTree> maps;
    auto* h = getHandler(source);
    auto* pools = h != nullptr ? h->getPoolCollection() : nullptr;

    if (pools == nullptr)
        return maps;

    auto& pool = pools->getSampleMapPool();
    // Has to run before the loop, which walks the pool's entries and would otherwise miss maps not
    // loaded yet.
    pool.loadAllFilesFromDataProvider();

    for (int i = 0; i < pool.getNumEntries(); ++i)
    {
        const auto item = pool.loadFromReference(pool.getReferenceAt(i), CacheWeak);

        // Entries without data or with an invalid tree are left out, so positions in the result
        // may differ from pool indices. A ValueTree copy shares its content with the original, so
        // changing a returned map also changes the pool's one.
        if (const auto* map = item.getData(); map != nullptr && map->isValid())
            maps.add(*map);
    }

    return maps;
}

juce::File ProjectSampleArchiveContext::getAppDataDirectory() const
{
    return FrontendHandler::getAppDataDirectory();
}

juce::File ProjectSampleArchiveContext::getDefaultSampleLocation() const
{
    return getDefaultSampleFolder();
}

void ProjectSampleArchiveContext::setSamplesInstalled(bool installed)
{
    // The flag belongs to the project's handler, whichever source the samples came from.
    if (auto* mc = getMainController())
        mc->getSampleManager().getProjectHandler().setAllSamplesFound(installed);
}

void ProjectSampleArchiveContext::showMessage(const juce::String& title, const juce::String& text, MessageIcon icon)
{
    // The icon travels as a plain number, so the MessageIcon values must agree with those
    // showMessageWithIcon() expects.
    showMessageWithIcon(title, text, static_cast<int>(icon));
}

juce::File ProjectSampleArchiveContext::chooseFile(const juce::String& title, const juce::File& startFolder,
                                                   const juce::String& pattern)
{
    return DialogPresenter::getCurrent().chooseFileIn(DialogPresenter::ChooserKind::LoadFile, title, startFolder,
                                                      pattern);
}

juce::File ProjectSampleArchiveContext::chooseFolder(const juce::String& title, const juce::File& startFolder)
{
    // The pattern stays empty because folders are not filtered by file name.
    return DialogPresenter::getCurrent().chooseFileIn(DialogPresenter::ChooserKind::Folder, title, startFolder, {});
}

} // namespace runa

/*
 * Keeps the path of one folder, the documentation repository, in a locked string, in a settings
 * tree of its own and, when reachable, in the controller's settings tree, with an XML file as the
 * lasting copy. Construction carries the path from the file to memory, and storing a folder
 * carries it from memory to the file. The root folder is worked out from the string on each call,
 * so a folder that vanishes gives way to the cache folder without a reset. A changed base address
 * replaces the updater, which gets its resolvers and image provider through the same registration
 * method as other processors.
 */
#include "markdown/ProjectDocDatabaseHolder.h"

#include "frontend/MainController.h"
#include "markdown/DatabaseCrawler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

// The settings file is derived from the folder, so the folder has to stay declared before it. An
// application data folder "/data/App" gives "/data/App/Documentation" and, beside it,
// "/data/App/DocSettings.xml".
ProjectDocDatabaseHolder::ProjectDocDatabaseHolder(MainController* mc, const juce::File& appDataFolder)
    : ControlledObject(mc),
      folder((appDataFolder == juce::File() ? FrontendHandler::getAppDataDirectory() : appDataFolder)
                 .getChildFile("Documentation")),
      settingsFile(folder.getSiblingFile("DocSettings.xml"))
{
    getDatabase().createFooter = false;
    readDocSettings();
}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder()
{
    // its worker calls this holder
    updater.reset();
}

juce::File ProjectDocDatabaseHolder::getDocumentationRootFolder() const
{
    const auto repository = getRepositoryFolder();
    return repository != juce::File() ? repository : folder;
}

juce::String ProjectDocDatabaseHolder::getRepositoryPath() const
{
    // The lock covers just the copy, so callers test the path on disk without holding it.
    const juce::ScopedLock sl(repositoryLock);
    return repositoryPath;
}

juce::File ProjectDocDatabaseHolder::getRepositoryFolder() const
{
    const auto path = getRepositoryPath();

    // The path is tested before a File is made from it, because juce::File expects an absolute
    // path and asserts on a relative one in debug builds.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};

    const juce::File f(path);
    return f.isDirectory() ? f : juce::File();
}

juce::String ProjectDocDatabaseHolder::getRepositoryProblem() const
{
    const auto path = getRepositoryPath();

    // An unset path is no problem, but a relative one such as "docs/manual" is reported, since
    // getRepositoryFolder refuses it.
    if (path.isEmpty() || getRepositoryFolder() != juce::File())
        return {};

    return "The documentation repository \"" + path +
           "\" set in DocRepository is no existing folder. It is ignored, and the documentation is read from " +
           folder.getFullPathName() + ".";
}

juce::ValueTree ProjectDocDatabaseHolder::getSettingsSection()
{
    auto* manager = dynamic_cast<GlobalSettingManager*>(getMainController());
    auto* data = manager != nullptr ? manager->getSettingsObject() : nullptr;

    // the settings tree is edited on the message thread only
    if (data == nullptr || !juce::MessageManager::existsAndIsCurrentThread())
        return {};

    // A ValueTree is a handle to shared data, so what callers set on the returned section changes
    // the controller's tree itself.
    auto section = data->data.getChildWithName("DocSettings");

    if (!section.isValid())
    {
        section = juce::ValueTree("DocSettings");
        data->data.addChild(section, -1, nullptr);
    }

    return section;
}

void ProjectDocDatabaseHolder::readDocSettings()
{
    // The path stays empty when the file, its XML or the entry is missing, and that empty value
    // then replaces whatever the settings section held.
    juce::String error, path;

    if (settingsFile.existsAsFile())
        if (auto xml = XmlFileReader::read(settingsFile, error))
            if (auto* entry = xml->getChildByName("DocRepository"))
                path = entry->getStringAttribute("value");

    {
        // The lock guards the string alone. The trees are changed after it is released, so their
        // listeners don't run while it is held.
        const juce::ScopedLock sl(repositoryLock);
        repositoryPath = path;
    }

    ownSettings.getOrCreateChildWithName("DocRepository", nullptr).setProperty("value", path, nullptr);

    if (auto section = getSettingsSection(); section.isValid())
        section.getOrCreateChildWithName("DocRepository", nullptr).setProperty("value", path, nullptr);
}

juce::Result ProjectDocDatabaseHolder::storeRepositoryFolder(const juce::File& repository)
{
    if (!repository.isDirectory())
        return juce::Result::fail("The folder " + repository.getFullPathName() + " does not exist.");

    // From here the new path is in effect in memory, whether or not the file can be written
    // afterwards.
    const auto path = repository.getFullPathName();

    {
        const juce::ScopedLock sl(repositoryLock);
        repositoryPath = path;
    }

    ownSettings.getOrCreateChildWithName("DocRepository", nullptr).setProperty("value", path, nullptr);
    auto section = getSettingsSection();

    if (section.isValid())
        section.getOrCreateChildWithName("DocRepository", nullptr).setProperty("value", path, nullptr);
    else
        section = ownSettings;

    // Both possible trees have the type "DocSettings" and a "DocRepository" child with a "value",
    // which is the shape readDocSettings looks for. Writing the whole section keeps its other
    // entries in the file.
    auto xml = section.createXml();

    if (xml == nullptr || !xml->writeTo(settingsFile, XmlFileReader::getWriteFormat()))
        return juce::Result::fail("The setting could not be written to " + settingsFile.getFullPathName() + ".");

    return juce::Result::ok();
}

void ProjectDocDatabaseHolder::registerDocumentationProviders(MarkdownContentProcessor& processor)
{
    processor.addLinkResolver(new MarkdownParser::DefaultLinkResolver());

    if (usesCachedDocumentation())
    {
        // Pages and images both come from this one cache folder, and the return keeps the page
        // folder's readers from being added as well.
        const auto cache = getDocumentationCacheFolder();
        processor.addLinkResolver(new DatabaseCrawler::Resolver(cache));
        processor.addImageProvider(new DatabaseCrawler::Provider(cache, nullptr));
        return;
    }

    const auto root = getDocumentationRootFolder();
    processor.addLinkResolver(new MarkdownParser::FileLinkResolver(root));
    processor.addImageProvider(new MarkdownParser::FileBasedImageProvider(nullptr, root));
    processor.addImageProvider(new MarkdownParser::URLImageProvider(root.getChildFile("images/web/"), nullptr));
}

void ProjectDocDatabaseHolder::registerDocumentationGenerators()
{
    if (!usesCachedDocumentation())
        addItemGenerator(
            new MarkdownDataBase::DirectoryItemGenerator(getDocumentationRootFolder(), juce::Colour(0xff2b7fd9)));
}

void ProjectDocDatabaseHolder::setDocumentationBaseUrl(const juce::URL& url)
{
    if (url == documentationUrl)
        return;

    // the running update ends before the address changes
    updater = nullptr;
    // The address is set before the updater is made, because getDocumentationBaseUrl hands out
    // this member.
    documentationUrl = url;
    updater = std::make_unique<DocUpdater>(*this, true, false);
    registerDocumentationProviders(*updater);
    ++numUpdatesStarted;
}

} // namespace runa

#include "markdown/ProjectDocDatabaseHolder.h"

#include "markdown/DatabaseCrawler.h"
#include "resources/files/FrontendHandler.h"

namespace runa
{

ProjectDocDatabaseHolder::ProjectDocDatabaseHolder(MainController* mc, const juce::File& appDataFolder)
    : ControlledObject(mc),
      folder((appDataFolder == juce::File() ? FrontendHandler::getAppDataDirectory() : appDataFolder)
                 .getChildFile("Documentation"))
{
    getDatabase().createFooter = false;
}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder()
{
    // its worker calls this holder
    updater.reset();
}

void ProjectDocDatabaseHolder::registerDocumentationProviders(MarkdownContentProcessor& processor)
{
    processor.addLinkResolver(new MarkdownParser::DefaultLinkResolver());

    if (usesCachedDocumentation())
    {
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
    documentationUrl = url;
    updater = std::make_unique<DocUpdater>(*this, true, false);
    registerDocumentationProviders(*updater);
    ++numUpdatesStarted;
}

} // namespace runa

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
}

ProjectDocDatabaseHolder::~ProjectDocDatabaseHolder() = default;

void ProjectDocDatabaseHolder::registerDocumentationProviders(MarkdownContentProcessor& processor)
{
    processor.addLinkResolver(new MarkdownParser::DefaultLinkResolver());

    const auto cache = processor.getHolder().getDocumentationCacheFolder();
    processor.addLinkResolver(new DatabaseCrawler::Resolver(cache));
    processor.addImageProvider(new DatabaseCrawler::Provider(cache, nullptr));
}

void ProjectDocDatabaseHolder::setDocumentationBaseUrl(const juce::URL& url)
{
    if (url == documentationUrl)
        return;

    documentationUrl = url;
    updater = std::make_unique<DocUpdater>(*this, true, false);
    registerDocumentationProviders(*updater);
    ++numUpdatesStarted;
}

} // namespace runa

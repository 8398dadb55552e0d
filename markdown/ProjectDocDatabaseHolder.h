#pragma once

#include "core/objects/ControlledObject.h"
#include "markdown/DocUpdater.h"
#include "markdown/MarkdownDatabaseHolder.h"

#include <memory>

namespace runa
{

/** The project's own documentation: always the cached data in the folder
    "Documentation" of the product's application data. */
class ProjectDocDatabaseHolder : public MarkdownDatabaseHolder, public ControlledObject
{
public:
    /** appDataFolder: the product's application data folder (the front-end
        handler's by default). */
    explicit ProjectDocDatabaseHolder(MainController* mc, const juce::File& appDataFolder = {});
    ~ProjectDocDatabaseHolder() override;

    juce::URL getDocumentationBaseUrl() const override { return documentationUrl; }

    /** The default link resolver, then a resolver and an image provider on
        the cache folder (or, reading pages, the page folder's readers). */
    void registerDocumentationProviders(MarkdownContentProcessor& processor) override;

    /** None while the cached data is used; else a walk of the page folder. */
    void registerDocumentationGenerators() override;

    juce::File getDocumentationCacheFolder() const override { return folder; }
    juce::File getDocumentationRootFolder() const override { return folder; }
    bool usesCachedDocumentation() const override { return true; }

    /** A new address starts an update at once, without editing; the same
        address again does nothing. */
    void setDocumentationBaseUrl(const juce::URL& url);

    /** The update the last new address started, or null. */
    DocUpdater* getCurrentUpdate() const noexcept { return updater.get(); }
    int getNumUpdatesStarted() const noexcept { return numUpdatesStarted; }

private:
    const juce::File folder;
    juce::URL documentationUrl;
    std::unique_ptr<DocUpdater> updater;
    int numUpdatesStarted = 0;

    JUCE_DECLARE_NON_COPYABLE(ProjectDocDatabaseHolder)
};

} // namespace runa

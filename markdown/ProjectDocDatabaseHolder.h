#pragma once

#include "core/objects/ControlledObject.h"
#include "markdown/DocUpdater.h"
#include "markdown/MarkdownDatabaseHolder.h"

#include <memory>

namespace runa
{

/** The project's own documentation: always the cached data in the folder
    "Documentation" of the product's application data. Its pages live in the
    documentation repository folder when the "DocRepository" setting names an
    existing folder, else in that same folder.

    The setting is kept in "DocSettings.xml" of the application data folder
    and, when the controller has a settings tree, in its "DocSettings"
    section. */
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
    /** The repository folder when one is set, else the cache folder. */
    juce::File getDocumentationRootFolder() const override;
    bool usesCachedDocumentation() const override { return true; }

    /** The folder the "DocRepository" setting names, or an empty file when it
        is empty or names no existing folder. Any thread. */
    juce::File getRepositoryFolder() const;

    /** Why a stored "DocRepository" path is ignored; empty when it is unset
        or names a folder. */
    juce::String getRepositoryProblem() const;

    /** Stores the folder as "DocRepository" and writes "DocSettings.xml".
        A folder that does not exist is refused. Message thread. */
    juce::Result storeRepositoryFolder(const juce::File& repository);

    /** "DocSettings.xml" in the application data folder. */
    juce::File getDocSettingsFile() const { return settingsFile; }

    /** A new address starts an update at once, without editing; the same
        address again does nothing. */
    void setDocumentationBaseUrl(const juce::URL& url);

    /** The update the last new address started, or null. */
    DocUpdater* getCurrentUpdate() const noexcept { return updater.get(); }
    int getNumUpdatesStarted() const noexcept { return numUpdatesStarted; }

private:
    /** The "DocSettings" section of the controller's settings tree, added
        when missing; an invalid tree without one. */
    juce::ValueTree getSettingsSection();

    void readDocSettings();
    juce::String getRepositoryPath() const;

    const juce::File folder;
    const juce::File settingsFile;
    juce::ValueTree ownSettings{"DocSettings"};
    juce::String repositoryPath;
    mutable juce::CriticalSection repositoryLock;
    juce::URL documentationUrl;
    std::unique_ptr<DocUpdater> updater;
    int numUpdatesStarted = 0;

    JUCE_DECLARE_NON_COPYABLE(ProjectDocDatabaseHolder)
};

} // namespace runa

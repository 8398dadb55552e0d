#pragma once

#include "markdown/MarkdownDataBase.h"

#include <juce_core/juce_core.h>

namespace runa
{

class MarkdownContentProcessor;

/** The owner of one documentation database: where its pages live, whether
    the packed cache is read instead of the pages, and which link resolvers
    and image providers a viewer of it needs. */
class MarkdownDatabaseHolder
{
public:
    virtual ~MarkdownDatabaseHolder();

    /** The version of the database format the holder provides; 0 for none. */
    virtual int getDatabaseVersion() const { return 0; }

    virtual juce::URL getDocumentationBaseUrl() const = 0;

    /** Gives a viewer or exporter the resolvers and providers it needs. */
    virtual void registerDocumentationProviders(MarkdownContentProcessor& processor) = 0;

    /** Adds the generators of database items. */
    virtual void registerDocumentationGenerators() = 0;

    virtual juce::File getDocumentationCacheFolder() const = 0;
    virtual juce::File getDocumentationRootFolder() const = 0;

    /** True when forced to, or when the root folder does not exist. */
    virtual bool usesCachedDocumentation() const;

    virtual bool documentationFolderExists() const;

    MarkdownDataBase& getDatabase() noexcept { return database; }

    void setForceCachedDataUsage(bool shouldForce) noexcept { forceCachedData = shouldForce; }

    /** Asks for the database to be built again; the requests are counted. */
    virtual void rebuildDatabase();
    int getNumRebuildRequests() const noexcept { return numRebuildRequests; }

private:
    MarkdownDataBase database;
    bool forceCachedData = false;
    int numRebuildRequests = 0;
};

} // namespace runa

#pragma once

#include "markdown/MarkdownDataBase.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace runa
{

class MarkdownContentProcessor;

/** The owner of one documentation database: where its pages live, whether
    the packed cache is read instead of the pages, which link resolvers and
    image providers a viewer of it needs, and who hears of a rebuild. */
class MarkdownDatabaseHolder
{
public:
    /** Told on the message thread when a rebuilt database is in place. */
    class DatabaseListener
    {
    public:
        virtual ~DatabaseListener();
        virtual void databaseWasRebuilt() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(DatabaseListener)
    };

    /** Told when a download of newer documentation starts and ends. */
    class ServerUpdateListener
    {
    public:
        virtual ~ServerUpdateListener();
        virtual void serverUpdateStarted() {}
        virtual void serverUpdateFinished(bool /*successful*/) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(ServerUpdateListener)
    };

    MarkdownDatabaseHolder();
    virtual ~MarkdownDatabaseHolder();

    /** The version of the database format the holder provides; 0 for none. */
    virtual int getDatabaseVersion() const { return 0; }

    /** The address of the online documentation. */
    virtual juce::URL getDocumentationBaseUrl() const = 0;

    /** Gives a viewer or exporter the resolvers and providers it needs. */
    virtual void registerDocumentationProviders(MarkdownContentProcessor& processor) = 0;

    /** Adds the generators of database items (through addItemGenerator). */
    virtual void registerDocumentationGenerators() = 0;

    virtual juce::File getDocumentationCacheFolder() const = 0;
    virtual juce::File getDocumentationRootFolder() const = 0;

    /** True when forced to, or when the root folder does not exist. */
    virtual bool usesCachedDocumentation() const;

    virtual bool documentationFolderExists() const;

    /** The database as the last finished rebuild left it. Read it on the
        message thread. */
    MarkdownDataBase& getDatabase() noexcept { return *database; }

    /** Stores the flag; a change with rebuildNow rebuilds. */
    void setForceCachedDataUsage(bool shouldForce, bool rebuildNow = false);
    bool isCachedDataUsageForced() const noexcept { return forceCachedDataUsage; }

    /** Builds a fresh database from the cache or the generators, then, on
        the message thread, puts it in place, registers every processor
        again and tells the listeners. Off the message thread the new
        database is handed over asynchronously; a worker asked to stop ends
        the build and nothing changes. */
    virtual void rebuildDatabase();
    int getNumRebuildRequests() const noexcept { return numRebuildRequests; }

    /** Set when the last rebuild from the cache found no "content.dat". */
    bool hasNoCachedContent() const noexcept { return noCachedContent; }

    /** The value a rebuild moves from 0 to 1 (not owned), or null. */
    void setProgressCounter(double* p) noexcept { progress = p; }

    /** Hands the generator to the database being built (which owns it). */
    void addItemGenerator(MarkdownDataBase::ItemGeneratorBase* generator);

    /** Kept weakly; its resolvers are emptied and registered at once. */
    void addContentProcessor(MarkdownContentProcessor* processor);
    void removeContentProcessor(MarkdownContentProcessor* processor);

    void addDatabaseListener(DatabaseListener* l);
    void removeDatabaseListener(DatabaseListener* l);

    void addServerUpdateListener(ServerUpdateListener* l);
    void removeServerUpdateListener(ServerUpdateListener* l);
    void sendServerUpdateMessage(bool started, bool successful);

private:
    void buildInto(MarkdownDataBase& target, bool useCache);
    bool shouldStop() const;

    /** Puts the built database in place and tells processors and listeners. */
    void finishRebuild(MarkdownDataBase& built, bool useCache);

    juce::String leadingText;
    std::unique_ptr<MarkdownDataBase> database;
    MarkdownDataBase* databaseBeingBuilt = nullptr;
    bool noCachedContent = false;
    double* progress = nullptr;
    juce::Array<juce::WeakReference<ServerUpdateListener>> serverUpdateListeners;
    juce::Array<juce::WeakReference<MarkdownContentProcessor>> contentProcessors;
    bool forceCachedDataUsage = true;
    juce::Array<juce::WeakReference<DatabaseListener>> databaseListeners;
    std::atomic<int> numRebuildRequests{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownDatabaseHolder)
    JUCE_DECLARE_NON_COPYABLE(MarkdownDatabaseHolder)
};

} // namespace runa

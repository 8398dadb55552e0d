/*
 * Builds a documentation database beside the live one and exchanges the contents once the build is
 * complete. rebuildDatabase() may run on a worker: the slow work happens in buildInto(), and
 * finishRebuild() then runs on the message thread, where the contents are exchanged, the live
 * processors get their resolvers anew and the listeners are told last. Processors and listeners
 * are held as weak references, so a deleted one reads as null and is passed over. Between the
 * steps of a build the current thread is asked whether it should stop.
 */
#include "markdown/MarkdownDatabaseHolder.h"

#include "markdown/MarkdownContentProcessor.h"

#include <juce_events/juce_events.h>

namespace runa
{

MarkdownDatabaseHolder::DatabaseListener::~DatabaseListener()
{
    // Turns the weak references to this listener null, so the holder's loops skip it from here on.
    masterReference.clear();
}

MarkdownDatabaseHolder::ServerUpdateListener::~ServerUpdateListener()
{
    masterReference.clear();
}

MarkdownDatabaseHolder::MarkdownDatabaseHolder() : database(std::make_unique<MarkdownDataBase>()) {}

MarkdownDatabaseHolder::~MarkdownDatabaseHolder()
{
    // Comes first, so that a finishRebuild() still queued on the message thread finds no holder
    // and does nothing.
    masterReference.clear();
    serverUpdateListeners.clear();
    contentProcessors.clear();
    databaseListeners.clear();
}

bool MarkdownDatabaseHolder::usesCachedDocumentation() const
{
    return forceCachedDataUsage || !getDocumentationRootFolder().isDirectory();
}

bool MarkdownDatabaseHolder::documentationFolderExists() const
{
    return getDocumentationRootFolder().isDirectory();
}

void MarkdownDatabaseHolder::setForceCachedDataUsage(bool shouldForce, bool rebuildNow)
{
    if (shouldForce == forceCachedDataUsage)
        return;

    forceCachedDataUsage = shouldForce;

    if (rebuildNow)
        rebuildDatabase();
}

bool MarkdownDatabaseHolder::shouldStop() const
{
    // Null on a thread that JUCE did not start, so such a caller, like the message thread, runs
    // the build to its end.
    auto* t = juce::Thread::getCurrentThread();
    return t != nullptr && t->threadShouldExit() && !juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// Between the two assignments of databaseBeingBuilt in buildInto() the generator goes to the new
// database, at other times to the live one.
void MarkdownDatabaseHolder::addItemGenerator(MarkdownDataBase::ItemGeneratorBase* generator)
{
    (databaseBeingBuilt != nullptr ? databaseBeingBuilt : database.get())->addItemGenerator(generator);
}

void MarkdownDatabaseHolder::buildInto(MarkdownDataBase& target, bool useCache)
{
    target.setRootDirectory(useCache ? getDocumentationCacheFolder() : getDocumentationRootFolder());

    if (shouldStop())
        return;

    databaseBeingBuilt = &target;
    registerDocumentationGenerators();
    databaseBeingBuilt = nullptr;

    if (shouldStop())
        return;

    // The counter is lent for the build alone: the holder does not own it, so the database must
    // not keep the pointer.
    target.setProgressCounter(progress);
    target.build(useCache);
    target.setProgressCounter(nullptr);
}

void MarkdownDatabaseHolder::rebuildDatabase()
{
    ++numRebuildRequests;

    if (progress != nullptr)
        *progress = 0.0;

    // Read once, so that the build and finishRebuild() work from the same answer even if the flag
    // changes in between.
    const bool useCache = usesCachedDocumentation();
    auto fresh = std::make_shared<MarkdownDataBase>();
    buildInto(*fresh, useCache);

    if (shouldStop())
        return;

    if (progress != nullptr)
        *progress = 0.5;

    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
    {
        finishRebuild(*fresh, useCache);
        return;
    }

    // The lambda shares ownership of the new database and keeps it alive after this method
    // returns; the weak reference covers a holder deleted before the message arrives.
    juce::WeakReference<MarkdownDatabaseHolder> safeThis(this);
    juce::MessageManager::callAsync(
        [safeThis, fresh, useCache]
        {
            if (auto* h = safeThis.get())
                h->finishRebuild(*fresh, useCache);
        });
}

void MarkdownDatabaseHolder::finishRebuild(MarkdownDataBase& built, bool useCache)
{
    // readers keep their reference to the live database: its contents are exchanged
    database->takeContentsOf(built);

    const auto numProcessors = juce::jmax(1, contentProcessors.size());

    // Walks a copy, since a callback may add or remove processors. The build took progress to 0.5
    // and the processors share the rest: with four, each adds 0.125.
    for (auto& p : juce::Array<juce::WeakReference<MarkdownContentProcessor>>(contentProcessors))
    {
        if (auto* processor = p.get())
        {
            processor->clearResolvers();

            if (progress != nullptr)
                *progress += 0.5 / (double)numProcessors;

            registerDocumentationProviders(*processor);
            processor->resolversUpdated();
        }
    }

    noCachedContent = useCache && !database->getRootDirectory().getChildFile("content.dat").existsAsFile();

    for (auto& l : juce::Array<juce::WeakReference<DatabaseListener>>(databaseListeners))
        if (auto* listener = l.get())
            listener->databaseWasRebuilt();
}

void MarkdownDatabaseHolder::addContentProcessor(MarkdownContentProcessor* processor)
{
    if (processor == nullptr)
        return;

    contentProcessors.add(processor);
    processor->clearResolvers();
    registerDocumentationProviders(*processor);
}

void MarkdownDatabaseHolder::removeContentProcessor(MarkdownContentProcessor* processor)
{
    // Backwards, because remove() moves the later entries down by one.
    for (int i = contentProcessors.size(); --i >= 0;)
        if (contentProcessors.getReference(i).get() == processor)
            contentProcessors.remove(i);
}

void MarkdownDatabaseHolder::addDatabaseListener(DatabaseListener* l)
{
    if (l != nullptr && !databaseListeners.contains(l))
        databaseListeners.add(l);
}

void MarkdownDatabaseHolder::removeDatabaseListener(DatabaseListener* l)
{
    for (int i = databaseListeners.size(); --i >= 0;)
        if (databaseListeners.getReference(i).get() == l)
            databaseListeners.remove(i);
}

void MarkdownDatabaseHolder::addServerUpdateListener(ServerUpdateListener* l)
{
    if (l != nullptr && !serverUpdateListeners.contains(l))
        serverUpdateListeners.add(l);
}

void MarkdownDatabaseHolder::removeServerUpdateListener(ServerUpdateListener* l)
{
    for (int i = serverUpdateListeners.size(); --i >= 0;)
        if (serverUpdateListeners.getReference(i).get() == l)
            serverUpdateListeners.remove(i);
}

void MarkdownDatabaseHolder::sendServerUpdateMessage(bool started, bool successful)
{
    for (auto& l : juce::Array<juce::WeakReference<ServerUpdateListener>>(serverUpdateListeners))
    {
        if (auto* listener = l.get())
        {
            if (started)
                listener->serverUpdateStarted();
            else
                listener->serverUpdateFinished(successful);
        }
    }
}

} // namespace runa

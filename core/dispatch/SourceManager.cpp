/*
 * Drives delivery from the updater's timer: a tick walks the source list twice, handing the
 * sources one kind to flush each time. Sources add and remove themselves through their attach and
 * detach calls. The read-write lock guards the list, so a removal waits for a walk on another
 * thread to end, and the removed source is not visited afterwards.
 */
#include "core/dispatch/SourceManager.h"

#include "core/dispatch/Source.h"

namespace runa
{
namespace dispatch
{

SourceManager::SourceManager(RootObject& r, const HashedCharPtr& managerId, bool startsClock)
    : Suspendable(r, nullptr), PooledUIUpdater::SimpleTimer(r.getUpdater()), id(managerId)
{
    root.addChild(this);

    // started once fully built, so no tick reaches a half-made manager
    if (startsClock)
        startClock();
}

void SourceManager::startClock()
{
    // Without an updater there are no ticks, and sources are flushed only by direct calls to
    // flush().
    if (root.getUpdater() != nullptr)
        start();
}

SourceManager::~SourceManager()
{
    // Ticks must end before the list is emptied below.
    stop();
    root.removeChild(this);

    const juce::ScopedWriteLock sl(sourceLock);

    // sources that outlive their manager no longer reach it
    for (auto* s : sources)
        s->managerDestroyed();

    sources.clear();
}

bool SourceManager::matchesPath(const HashedPath& path) const
{
    return path.getSourceManager().matches(id);
}

void SourceManager::setState(const HashedPath& path, State newState)
{
    if (!matchesPath(path))
        return;

    const juce::ScopedReadLock sl(sourceLock);

    // Each source checks the path against its own id.
    for (int i = 0; i < sources.size(); ++i)
        sources.getUnchecked(i)->setState(path, newState);
}

void SourceManager::flush(DispatchType n)
{
    if (getInheritedState() != State::Running)
        return;

    const juce::ScopedReadLock sl(sourceLock);

    for (int i = 0; i < sources.size() && getState() == State::Running; ++i)
        sources.getUnchecked(i)->flush(n);
}

void SourceManager::timerCallback()
{
    flush(DispatchType::sendNotificationAsyncHiPriority);
    flush(DispatchType::sendNotificationAsync);
}

void SourceManager::addSource(Source* s)
{
    const juce::ScopedWriteLock sl(sourceLock);
    // Adding a listed source again changes nothing, so one removal is enough.
    sources.addIfNotAlreadyThere(s);
}

void SourceManager::removeSource(Source* s)
{
    const juce::ScopedWriteLock sl(sourceLock);
    sources.removeFirstMatchingValue(s);
}

int SourceManager::getNumSources() const
{
    const juce::ScopedReadLock sl(sourceLock);
    return sources.size();
}

} // namespace dispatch
} // namespace runa

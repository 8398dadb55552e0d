#pragma once

#include "core/dispatch/RootObject.h"
#include "core/threads/PooledUIUpdater.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{
namespace dispatch
{

class Source;

/** One per kind of source ("modules", "automation"): holds the list of its
    sources (not owned) and flushes them on every tick of the root's
    PooledUIUpdater, first the high-priority queues, then the asynchronous
    ones. */
class SourceManager : public Suspendable, public PooledUIUpdater::SimpleTimer
{
public:
    /** A derived manager passes false and calls startClock() at the end of
        its own constructor (and stop() first in its destructor), so that no
        tick of the updater reaches a manager that is only partly built. */
    SourceManager(RootObject& root, const HashedCharPtr& id, bool startsClock = true);
    ~SourceManager() override;

    /** Starts the ticks when the root has an updater. */
    void startClock();

    HashedCharPtr getDispatchId() const override { return id; }

    /** Path component 0 matches the id. */
    bool matchesPath(const HashedPath& path) const override;

    /** When the path matches, passes the change to every source; the
        manager's own state does not change. */
    void setState(const HashedPath& path, State newState) override;

    /** Flushes every source with the kind while running. */
    void flush(DispatchType n);

    /** Each tick: the high-priority queues, then the asynchronous ones. */
    void timerCallback() override;

    void addSource(Source* s);
    void removeSource(Source* s);

    int getNumSources() const;

    /** Calls f(Source&) for every source under the list's read lock. */
    template <typename F>
    void callForEachSource(F&& f) const
    {
        const juce::ScopedReadLock sl(sourceLock);

        for (int i = 0; i < sources.size(); ++i)
            f(*sources.getUnchecked(i));
    }

    /** The lock of the source list: readers flush and walk it; writers add
        and remove sources and change a source's slot-group list. */
    juce::ReadWriteLock& getSourceLock() const noexcept { return sourceLock; }

    State getState() const noexcept { return static_cast<State>(state.load()); }

private:
    HashedCharPtr id;
    std::atomic<int> state{static_cast<int>(State::Running)};
    juce::Array<Source*> sources;
    mutable juce::ReadWriteLock sourceLock;

    JUCE_DECLARE_NON_COPYABLE(SourceManager)
};

} // namespace dispatch
} // namespace runa

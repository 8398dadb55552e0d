/*
 * Spreads state changes to the listed source managers and walks that list to flush high-priority
 * queues from an optional thread. managerLock guards the list: walks and state changes read it,
 * adding and removing managers write it. The root's own state is atomic and decides whether a walk
 * goes on. The list holds plain pointers, and clearing it deletes no manager.
 */
#include "core/dispatch/RootObject.h"

#include "core/dispatch/SourceManager.h"
#include "core/threads/ThreadStopper.h"

namespace runa
{
namespace dispatch
{

RootObject::RootObject(PooledUIUpdater* u) : updater(u)
{
    sourceManagers.ensureStorageAllocated(ReservedSourceManagers);
}

RootObject::~RootObject()
{
    // Storing Shutdown ends a running walk before its next manager. The thread goes before the
    // write lock is taken, because its walk needs the read lock and waiting for it under the write
    // lock could deadlock.
    state.store(static_cast<int>(State::Shutdown));
    hiPriorityThread.reset();

    const juce::ScopedWriteLock sl(managerLock);
    sourceManagers.clear();
}

void RootObject::setState(const HashedPath& path, State newState)
{
    // Other states leave the root's own state alone; ScopedGlobalSuspender stores those itself.
    if (newState == State::Shutdown)
        state.store(static_cast<int>(State::Shutdown));

    const juce::ScopedReadLock sl(managerLock);

    for (int i = 0; i < sourceManagers.size(); ++i)
        sourceManagers.getUnchecked(i)->setState(path, newState);
}

bool RootObject::callForAllSourceManagers(const std::function<bool(SourceManager&)>& f)
{
    const juce::ScopedReadLock sl(managerLock);

    // The state is read again before each manager, so a suspension midway ends the walk with
    // false.
    for (int i = 0; i < sourceManagers.size() && getState() == State::Running; ++i)
        if (f(*sourceManagers.getUnchecked(i)))
            return true;

    return false;
}

void RootObject::setUseHighPriorityThread(bool shouldUse)
{
    hiPriorityThread.reset();

    if (shouldUse)
    {
        hiPriorityThread = std::make_unique<HiPriorityThread>(*this);
        hiPriorityThread->startThread(juce::Thread::Priority::high);
    }
}

void RootObject::addChild(Child* c)
{
    ++numChildren;

    if (auto* sm = dynamic_cast<SourceManager*>(c))
    {
        const juce::ScopedWriteLock sl(managerLock);
        sourceManagers.addIfNotAlreadyThere(sm);
    }
}

void RootObject::removeChild(Child* c)
{
    --numChildren;

    // The cast succeeds only until the SourceManager destructor has finished; called from a base
    // destructor, it would yield null and leave the pointer listed.
    if (auto* sm = dynamic_cast<SourceManager*>(c))
    {
        const juce::ScopedWriteLock sl(managerLock);
        sourceManagers.removeFirstMatchingValue(sm);
    }
}

int RootObject::getNumSourceManagers() const
{
    const juce::ScopedReadLock sl(managerLock);
    return sourceManagers.size();
}

//==============================================================================
RootObject::ScopedGlobalSuspender::ScopedGlobalSuspender(RootObject& r, State newState, const CharPtr&)
    : root(r), previousState(r.getState())
{
    // a tree that was shut down stays shut down
    if (newState != previousState && previousState != State::Shutdown)
    {
        root.setState(HashedPath(), newState);
        root.state.store(static_cast<int>(newState));
        changed = true;
    }
}

RootObject::ScopedGlobalSuspender::~ScopedGlobalSuspender()
{
    // A shutdown during the scope wins over the remembered state.
    if (!changed || root.getState() == State::Shutdown)
        return;

    root.setState(HashedPath(), previousState);
    root.state.store(static_cast<int>(previousState));
}

//==============================================================================
RootObject::HiPriorityThread::HiPriorityThread(RootObject& r) : juce::Thread("Dispatch HiPriority Thread"), root(r) {}

RootObject::HiPriorityThread::~HiPriorityThread()
{
    ThreadStopper::stop(*this, WaitMilliseconds);
}

void RootObject::HiPriorityThread::run()
{
    while (!threadShouldExit())
    {
        root.callForAllSourceManagers(
            [this](SourceManager& sm)
            {
                // Returning true ends the walk, so an exit request waits for one manager's flush
                // at most.
                if (threadShouldExit())
                    return true;

                sm.flush(DispatchType::sendNotificationAsyncHiPriority);
                return false;
            });

        wait(WaitMilliseconds);
    }
}

} // namespace dispatch
} // namespace runa

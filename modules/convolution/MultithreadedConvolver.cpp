/*
 * Moves the tail stage of a two-stage convolver onto a shared polling thread. A request goes from
 * Idle to Queued to Running and back to Idle, and the atomic step from Queued to Running decides
 * whether the thread or an impatient waiter computes it. A queued pointer carries its own
 * reference count, given back once the entry has been popped. Retired convolvers sit in a second,
 * spin-locked list until the thread empties it.
 */
#include "modules/convolution/MultithreadedConvolver.h"

namespace runa
{

MultithreadedConvolver::BackgroundThread::BackgroundThread() : juce::Thread("Convolution Background Thread")
{
    kept.ensureStorageAllocated(KeepAliveSize);
}

MultithreadedConvolver::BackgroundThread::~BackgroundThread()
{
    dropKeptConvolvers();
    stopThread(1000);
    dropQueuedRequests();
    // Catches convolvers that were handed over between the first drop and the end of the thread.
    dropKeptConvolvers();
}

void MultithreadedConvolver::BackgroundThread::addUser()
{
    users++;

    if (!isThreadRunning())
        startThread(juce::Thread::Priority::highest);
}

bool MultithreadedConvolver::BackgroundThread::addToQueue(MultithreadedConvolver* c) noexcept
{
    // Counted before the push, because the thread may pop the entry and release it before push()
    // even returns.
    c->incReferenceCount();

    if (queue.push(c))
        return true;

    // The caller is still running inside this object, so undoing the count must not delete it,
    // even when it falls back to 0.
    c->decReferenceCountWithoutDeleting();
    return false;
}

bool MultithreadedConvolver::BackgroundThread::keepAlive(Ptr& c) noexcept
{
    if (c == nullptr)
        return true;

    const juce::SpinLock::ScopedLockType sl(keepAliveLock);

    if (kept.size() >= KeepAliveSize)
        return false;

    // The storage is reserved, so adding allocates nothing.
    kept.add(c.get());
    c = nullptr;
    return true;
}

void MultithreadedConvolver::BackgroundThread::dropKeptConvolvers()
{
    juce::ReferenceCountedArray<MultithreadedConvolver> released;
    // Reserved before locking. The swap passes this storage to the kept list, so nothing is
    // allocated under the spin lock, and the convolvers are destroyed after it is released.
    released.ensureStorageAllocated(KeepAliveSize);

    {
        const juce::SpinLock::ScopedLockType sl(keepAliveLock);
        released.swapWith(kept);
        kept.ensureStorageAllocated(KeepAliveSize);
    }
}

int MultithreadedConvolver::BackgroundThread::getNumKeptConvolvers() const noexcept
{
    const juce::SpinLock::ScopedLockType sl(keepAliveLock);
    return kept.size();
}

void MultithreadedConvolver::BackgroundThread::computeQueuedTails() noexcept
{
    MultithreadedConvolver* c = nullptr;

    while (queue.pop(c))
    {
        if (threadShouldExit())
        {
            c->dropTask();
            c->decReferenceCount();
            dropQueuedRequests();
            return;
        }

        busy = true;

        // The claim fails when a waiter already computed the tail. If a newer request was queued
        // meanwhile, the old entry serves it and the second entry finds nothing to claim.
        if (c->claimTask())
            c->computeClaimedTask();

        busy = false;
        // May delete the convolver, so it has to be the last use of c.
        c->decReferenceCount();
    }
}

void MultithreadedConvolver::BackgroundThread::dropQueuedRequests() noexcept
{
    MultithreadedConvolver* c = nullptr;

    while (queue.pop(c))
    {
        c->dropTask();
        c->decReferenceCount();
    }
}

void MultithreadedConvolver::BackgroundThread::run()
{
    while (!threadShouldExit())
    {
        computeQueuedTails();

        if (getNumKeptConvolvers() > 0)
            dropKeptConvolvers();

        wait(1);
    }

    dropQueuedRequests();
}

MultithreadedConvolver::MultithreadedConvolver() = default;

MultithreadedConvolver::~MultithreadedConvolver()
{
    setBackgroundThread(nullptr);
}

void MultithreadedConvolver::setBackgroundThread(BackgroundThread* t)
{
    if (t == thread.load())
        return;

    waitForBackgroundProcessing();

    if (auto* old = thread.exchange(t))
        old->removeUser();

    if (t != nullptr)
        t->addUser();
}

bool MultithreadedConvolver::claimTask() noexcept
{
    int expected = Queued;
    return task.compare_exchange_strong(expected, Running, std::memory_order_acq_rel);
}

void MultithreadedConvolver::dropTask() noexcept
{
    // a waiter that claimed it computes it
    int expected = Queued;
    task.compare_exchange_strong(expected, Idle, std::memory_order_acq_rel);
}

void MultithreadedConvolver::computeClaimedTask() noexcept
{
    doBackgroundProcessing();
    task.store(Idle, std::memory_order_release);
}

void MultithreadedConvolver::startBackgroundProcessing()
{
    // Set before the push: a thread popping the entry while the state was still Idle could not
    // claim it.
    task.store(Queued, std::memory_order_release);

    if (auto* t = thread.load(); t != nullptr && t->isThreadRunning() && t->addToQueue(this))
        return;

    // nobody else sees a request that was not queued
    task.store(Running, std::memory_order_relaxed);
    computeClaimedTask();
}

void MultithreadedConvolver::waitForBackgroundProcessing()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (task.load(std::memory_order_acquire) != Idle)
    {
        // a tail the thread has not picked up in time, or never will, is
        // computed here; one that is running is waited for
        auto* t = thread.load();
        const bool stalled =
            t == nullptr || !t->isThreadRunning() || juce::Time::getMillisecondCounterHiRes() - start > MaxQueuedWaitMs;

        // With no running thread this is tried at once, otherwise after 5 ms. A failed claim means
        // the tail is running or done, so the loop goes on until it reads Idle.
        if (stalled && claimTask())
        {
            computeClaimedTask();
            return;
        }

        juce::Thread::yield();
    }
}

} // namespace runa

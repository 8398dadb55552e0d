#include "modules/convolution/MultithreadedConvolver.h"

namespace runa
{

MultithreadedConvolver::BackgroundThread::BackgroundThread() : juce::Thread("Convolution Background Thread")
{
    kept.ensureStorageAllocated(KeepAliveSize);
}

MultithreadedConvolver::BackgroundThread::~BackgroundThread()
{
    stopThread(1000);
    computeQueuedTails();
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
    c->incReferenceCount();

    if (queue.push(c))
        return true;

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
        busy = true;
        c->doBackgroundProcessing();
        c->busy.store(false, std::memory_order_release);
        busy = false;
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

void MultithreadedConvolver::startBackgroundProcessing()
{
    busy.store(true, std::memory_order_release);

    if (auto* t = thread.load(); t != nullptr && t->addToQueue(this))
        return;

    doBackgroundProcessing();
    busy.store(false, std::memory_order_release);
}

void MultithreadedConvolver::waitForBackgroundProcessing()
{
    while (busy.load(std::memory_order_acquire))
        juce::Thread::yield();
}

} // namespace runa

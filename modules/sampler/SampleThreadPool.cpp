/*
 * Runs jobs one after another on a single thread, fed through a fixed-size queue of weak
 * references. addJob and clearPendingTasks work on the queue and the jobs' atomic flags, while run
 * pops entries and holds the job lock for the length of each job. The queued flag decides what an
 * entry means: one whose flag is off when it is popped is skipped, so cancelling a job needs no
 * search in the queue.
 */
#include "modules/sampler/SampleThreadPool.h"

#include "core/threads/LockfreeQueue.h"
#include "core/threads/ThreadStopper.h"

namespace runa
{

struct SampleThreadPool::Pending
{
    LockfreeQueue<juce::WeakReference<Job>> queue{QueueCapacity};
};

SampleThreadPool::Job::Job(const juce::String& n) : name(n)
{
    // made here so that queuing from any thread only copies the reference
    masterReference.getSharedPointer(this);
}

SampleThreadPool::Job::~Job()
{
    if (!weakReferenceCleared)
        masterReference.clear();
}

void SampleThreadPool::Job::resetJobState() noexcept
{
    queued.store(false);
    running.store(false);
    shouldStop.store(false);
    currentThread.store(nullptr);
}

//==============================================================================
SampleThreadPool::SampleThreadPool() : juce::Thread("Sample Loading Thread"), pending(std::make_unique<Pending>())
{
    // Comes after pending is made, because run uses the queue at once.
    startThread(juce::Thread::Priority::high);
}

SampleThreadPool::~SampleThreadPool()
{
    stop(DestructorTimeoutMilliseconds);
}

bool SampleThreadPool::addJob(Job* job)
{
    // Only one of several simultaneous callers sees false here and goes on to push.
    if (job == nullptr || job->queued.exchange(true))
        return false;

    job->shouldStop.store(false);

    if (!pending->queue.push(juce::WeakReference<Job>(job)))
    {
        job->queued.store(false);
        return false;
    }

    wakeUp.signal();
    return true;
}

void SampleThreadPool::clearPendingTasks()
{
    // only what waits now: jobs kept for running are queued again behind it
    for (int n = pending->queue.size(); n > 0; --n)
    {
        juce::WeakReference<Job> ref;

        if (!pending->queue.pop(ref))
            break;

        auto* j = ref.get();

        if (j == nullptr || !j->queued.load())
            continue;

        if (j->runsWhenCleared && pending->queue.push(ref))
            continue;

        j->queued.store(false);
        j->shouldStop.store(true);
    }

    wakeUp.signal();
}

void SampleThreadPool::stop(int timeoutMs)
{
    // The exit flag is set before the signal, so a waiting thread wakes, sees it and leaves the
    // loop.
    signalThreadShouldExit();

    if (auto* j = currentJob.load())
        j->signalJobShouldExit();

    wakeUp.signal();
    ThreadStopper::stop(*this, timeoutMs);
}

void SampleThreadPool::run()
{
    while (!threadShouldExit())
    {
        juce::WeakReference<Job> ref;

        if (!pending->queue.pop(ref))
        {
            wakeUp.wait(IdleWaitMilliseconds);
            continue;
        }

        bool pause = false;

        {
            const juce::ScopedLock sl(lock);
            auto* job = ref.get();

            // a job that was cancelled or reset while it waited stays out
            if (job == nullptr || !job->queued.load())
                continue;

            currentJob.store(job);
            job->currentThread.store(this);
            // Running is set before queued is cleared, so the job does not show both flags off in
            // between. Queued is off before runJob so that addJob can queue the job again while it
            // runs; the exchange below then adds no second entry.
            job->running.store(true);
            job->queued.store(false);

            const auto status = job->runJob();

            job->running.store(false);
            currentJob.store(nullptr);

            // again at the end of the queue; a pause only when nothing else waits
            if (status == Job::runAgain && !job->shouldStop.load() && !threadShouldExit() &&
                !job->queued.exchange(true))
            {
                if (!pending->queue.push(ref))
                    job->queued.store(false);

                // The job itself is already back in the queue, so a size of 1 means it waits
                // alone.
                pause = pending->queue.size() <= 1;
            }
        }

        if (pause)
            wakeUp.wait(RetryPauseMilliseconds);
    }
}

} // namespace runa

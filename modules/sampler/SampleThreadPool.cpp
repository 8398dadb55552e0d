#include "modules/sampler/SampleThreadPool.h"

#include "core/threads/ThreadStopper.h"

#include <concurrentqueue/concurrentqueue.h>

namespace runa
{

struct SampleThreadPool::Pending
{
    moodycamel::ConcurrentQueue<juce::WeakReference<Job>> queue{64};
};

SampleThreadPool::Job::Job(const juce::String& n) : name(n)
{
    // made here so that queuing from any thread only copies the reference
    masterReference.getSharedPointer(this);
}

SampleThreadPool::Job::~Job()
{
    masterReference.clear();
}

//==============================================================================
SampleThreadPool::SampleThreadPool() : juce::Thread("Sample Loading Thread"), pending(std::make_unique<Pending>())
{
    startThread();
}

SampleThreadPool::~SampleThreadPool()
{
    stop(DestructorTimeoutMilliseconds);
}

bool SampleThreadPool::addJob(Job* job)
{
    if (job == nullptr || job->queued.exchange(true))
        return false;

    job->shouldStop.store(false);
    pending->queue.enqueue(juce::WeakReference<Job>(job));
    wakeUp.signal();
    return true;
}

void SampleThreadPool::cancelAllJobs()
{
    juce::WeakReference<Job> ref;

    while (pending->queue.try_dequeue(ref))
    {
        if (auto* j = ref.get())
        {
            j->queued.store(false);
            j->shouldStop.store(true);
        }
    }
}

void SampleThreadPool::stop(int timeoutMs)
{
    signalThreadShouldExit();
    wakeUp.signal();
    ThreadStopper::stop(*this, timeoutMs);
}

void SampleThreadPool::run()
{
    while (!threadShouldExit())
    {
        juce::WeakReference<Job> ref;

        if (!pending->queue.try_dequeue(ref))
        {
            wakeUp.wait(IdleWaitMilliseconds);
            continue;
        }

        auto* job = ref.get();

        // a job that was cancelled after it was taken from the queue stays out
        if (job == nullptr || !job->queued.load())
            continue;

        job->running.store(true);
        job->queued.store(false);

        const auto status = job->run();

        job->running.store(false);

        if (status == Job::jobNeedsRunningAgain && !job->shouldStop.load() && !threadShouldExit())
        {
            wait(RetryPauseMilliseconds);

            if (!job->queued.exchange(true))
                pending->queue.enqueue(ref);
        }
    }
}

} // namespace runa

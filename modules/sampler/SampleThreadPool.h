#pragma once

#include "core/platform/WakeUpSignal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace runa
{

/** The "Sample Loading Thread": runs queued jobs one at a time in the order
    they were queued. A job that asks to run again goes to the end of the
    queue.

    Any thread may queue a job or clear the pending ones; neither blocks nor
    allocates (the queue holds 8192 entries, made at construction), so the
    audio thread queues its loaders' fills. A job is held by weak reference
    while it waits, so a job destroyed before its turn is skipped.
*/
class SampleThreadPool : public juce::Thread
{
public:
    static constexpr int QueueCapacity = 8192;
    static constexpr int IdleWaitMilliseconds = 500;
    static constexpr int RetryPauseMilliseconds = 20;
    static constexpr int DestructorTimeoutMilliseconds = 1000;

    /** One unit of work for the loading thread. */
    class Job
    {
    public:
        enum Status
        {
            done = 0,
            runAgain = 1
        };

        explicit Job(const juce::String& name);
        virtual ~Job();

        /** Runs on the loading thread. */
        virtual Status runJob() = 0;

        const juce::String& getName() const noexcept { return name; }

        /** Waiting in the queue (cleared when the job starts). */
        bool isQueued() const noexcept { return queued.load(); }
        bool isRunning() const noexcept { return running.load(); }
        bool shouldExit() const noexcept { return shouldStop.load(); }

        void signalJobShouldExit() noexcept { shouldStop.store(true); }

        /** The owner abandons the job: not queued (a waiting entry is
            skipped), not running, no stop request, no thread. */
        void resetJobState() noexcept;

        /** The thread that runs or last ran the job. */
        juce::Thread* getCurrentThread() const noexcept { return currentThread.load(); }

        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    protected:
        /** Derived destructors call it under the pool's job lock, so the
            thread never starts a job that is being destroyed. */
        void clearWeakReference() noexcept
        {
            masterReference.clear();
            weakReferenceCleared = true;
        }

        /** A job that releases what others hold (an unmapper) still runs when
            the pending tasks are cleared. */
        void setRunsWhenCleared(bool shouldRun) noexcept { runsWhenCleared = shouldRun; }

    private:
        friend class SampleThreadPool;

        const juce::String name;
        std::atomic<bool> queued{false};
        std::atomic<bool> running{false};
        std::atomic<bool> shouldStop{false};
        std::atomic<juce::Thread*> currentThread{nullptr};
        bool runsWhenCleared = false;

        // set once a derived destructor has cleared the master under the job
        // lock; the base then leaves it alone while stale entries are read
        bool weakReferenceCleared = false;

        // a plain master (not JUCE's macro, whose member clears it again on
        // destruction): the pointer is cleared once, under the job lock
        // where the derived class knows its pool
        juce::WeakReference<Job>::Master masterReference;
        friend class juce::WeakReference<Job>;
    };

    /** Starts the thread at high priority. */
    SampleThreadPool();

    /** Stops the thread (waiting up to 1000 ms); the running job is told to stop. */
    ~SampleThreadPool() override;

    /** Any thread: queues the job unless it is queued already and wakes the
        thread; clears its stop request. False when it was queued already or
        the queue is full. */
    bool addJob(Job* job);

    /** Any thread: every waiting job is marked not queued and told to stop,
        and none of them runs, except those that must run when cleared, which
        keep their place at the end of the queue. Does not wait for the
        running job. */
    void clearPendingTasks();

    /** Wakes the thread if it waits. */
    void notify() noexcept { wakeUp.signal(); }

    /** Asks the thread to end and waits up to timeoutMs for it. */
    void stop(int timeoutMs);

    /** Held while a job runs. */
    juce::CriticalSection& getJobLock() noexcept { return lock; }

    /** The job that runs now, or null. */
    Job* getCurrentJob() const noexcept { return currentJob.load(); }

    void run() override;

private:
    struct Pending;
    std::unique_ptr<Pending> pending;
    WakeUpSignal wakeUp;
    juce::CriticalSection lock;
    std::atomic<Job*> currentJob{nullptr};

    JUCE_DECLARE_NON_COPYABLE(SampleThreadPool)
};

} // namespace runa

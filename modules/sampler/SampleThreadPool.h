#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace runa
{

/** The "Sample Loading Thread": runs queued jobs one after the other.

    Any thread may queue a job or cancel the pending ones; queuing never
    blocks. A job is held by weak reference while it waits, so a job that is
    destroyed before its turn is skipped.
*/
class SampleThreadPool : public juce::Thread
{
public:
    static constexpr int IdleWaitMilliseconds = 500;
    static constexpr int RetryPauseMilliseconds = 20;
    static constexpr int DestructorTimeoutMilliseconds = 2000;

    /** One unit of work for the loading thread. */
    class Job
    {
    public:
        enum JobStatus
        {
            jobHasFinished = 0,
            jobNeedsRunningAgain = 1
        };

        explicit Job(const juce::String& name);
        virtual ~Job();

        /** Runs on the loading thread. */
        virtual JobStatus run() = 0;

        const juce::String& getName() const noexcept { return name; }

        bool isQueued() const noexcept { return queued.load(); }
        bool isRunning() const noexcept { return running.load(); }
        bool shouldExit() const noexcept { return shouldStop.load(); }

        void signalJobShouldExit() noexcept { shouldStop.store(true); }

        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        friend class SampleThreadPool;

        const juce::String name;
        std::atomic<bool> queued{false};
        std::atomic<bool> running{false};
        std::atomic<bool> shouldStop{false};

        JUCE_DECLARE_WEAK_REFERENCEABLE(Job)
    };

    /** Starts the thread. */
    SampleThreadPool();

    /** Stops the thread (waiting up to 2000 ms); queued jobs are dropped. */
    ~SampleThreadPool() override;

    /** Any thread: queues the job unless it is queued already; clears its
        stop request. Returns false when it was queued already. */
    bool addJob(Job* job);

    /** Any thread: every queued job is marked not queued and told to stop;
        none of them runs. */
    void cancelAllJobs();

    /** Asks the thread to end and waits up to timeoutMs for it. */
    void stop(int timeoutMs);

    void run() override;

private:
    struct Pending;
    std::unique_ptr<Pending> pending;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE(SampleThreadPool)
};

} // namespace runa

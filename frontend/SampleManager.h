#pragma once

#include "core/threads/ProducerTokenQueue.h"
#include "frontend/MainController.h"
#include "frontend/SuspendHelpers.h"
#include "modules/core/Processor.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{

/** Owner of the work that runs on the sample-loading thread.

    Holds the sample lock (numbered lock 2) and the queue of deferred
    functions that the kill-state handler hands over. Each queued function
    carries a suspension ticket, so the engine stays suspended until it has
    run. The functions run one by one on the "Sample Loading Thread".
*/
class MainController::SampleManager
{
public:
    static constexpr int MaxSuspensionWaitSlices = 60;
    static constexpr int FunctionQueueCapacity = 8192;
    static constexpr int StopTimeoutMilliseconds = 5000;

    explicit SampleManager(MainController& mc);

    /** Stops the loading thread and discards the queued functions without
        calling them (their tickets are returned). */
    ~SampleManager();

    /** The critical section behind numbered lock 2. */
    juce::CriticalSection& getSampleLock() noexcept { return sampleLock; }

    /** The id of the loading thread (the kill-state handler's sample-loading role). */
    juce::Thread::ThreadID getLoadingThreadId() const noexcept;

    //==========================================================================
    /** Any thread: queues f for the loading thread with a weak reference to p
        and a suspension ticket, and wakes the thread. */
    void queueDeferredFunction(Processor* p, const SafeFunctionCall::Function& f);

    /** Whether a queued function for p is still waiting. */
    bool hasQueuedFunction(Processor* p) const;

    int getNumQueuedFunctions() const noexcept { return pendingFunctions.getNumElements(); }

    //==========================================================================
    /** Sets the pending flag; returns its previous value. */
    bool markLoadingPending();

    /** Clears the pending flag and the progress. */
    void clearLoadingPending();

    bool isLoadingPending() const noexcept { return loadingPending.load(); }

    double getLoadingProgress() const noexcept { return loadingProgress.load(); }
    std::atomic<double>& getLoadingProgressRef() noexcept { return loadingProgress; }

    /** The text the interface shows while loading. */
    void setLoadingMessage(const juce::String& text);
    juce::String getLoadingMessage() const;

    void setSkipPreloading(bool shouldSkip) noexcept { skipPreloading.store(shouldSkip); }
    bool isPreloadingSkipped() const noexcept { return skipPreloading.load(); }

    /** Ends a hold on preloading (setSkipPreloading(true)), after which the
        samplers that waited refresh their preload buffers; there are no
        samplers yet, so only the hold goes. Nothing when no hold is set. */
    void preloadDeferredSamples() noexcept { skipPreloading.store(false); }

    /** Tells the loading thread to stop and waits up to 5000 ms for it. */
    void stopLoadingThread();

private:
    using Item = SuspendHelpers::Suspended<SafeFunctionCall>;

    /** A queued item and the module it was queued for, kept as a plain key:
        the bookkeeping never reads the weak reference of a module that
        another thread may be deleting. */
    struct QueuedFunction
    {
        Item item;
        const Processor* key = nullptr;
    };

    class LoadingThread;

    /** The internal preloading job: runs the queued functions in order. */
    void runDeferredFunctions();

    void removePendingProcessor(const Processor* key);

    std::atomic<bool> skipPreloading{false};

    mutable juce::CriticalSection messageLock;
    juce::String loadingMessage;

    juce::CriticalSection sampleLock;
    MainController& mc;

    std::atomic<double> loadingProgress{0.0};
    std::atomic<bool> loadingPending{false};

    ProducerTokenQueue<QueuedFunction> pendingFunctions{FunctionQueueCapacity};

    // one entry per queued function; identities only, never dereferenced
    mutable juce::SpinLock pendingProcessorLock;
    juce::Array<const Processor*> pendingProcessors;

    std::unique_ptr<LoadingThread> loadingThread;

    JUCE_DECLARE_NON_COPYABLE(SampleManager)
};

} // namespace runa

#pragma once

#include "core/threads/ProducerTokenQueue.h"
#include "frontend/MainController.h"
#include "frontend/SuspendHelpers.h"
#include "modules/core/Processor.h"
#include "modules/sampler/SampleThreadPool.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <memory>

namespace runa
{

class FrontendHandler;

/** Owner of the work that runs on the sample-loading thread.

    Holds the loading thread, the sample lock (numbered lock 2), the
    project's file handler and the queue of deferred functions that the
    kill-state handler hands over. Each queued function carries a suspension
    ticket, so the engine stays suspended until it has run; the internal
    "Internal Preloading" job runs them one by one, and only while no audio
    block renders. Around this it keeps what the interface shows while
    loading: the pending flag, a progress value and a message text.
*/
class MainController::SampleManager
{
public:
    static constexpr int MaxSuspensionWaitSlices = 60;
    static constexpr int FunctionQueueCapacity = 8192;
    static constexpr int StopTimeoutMilliseconds = 5000;
    static constexpr int DestructorTimeoutMilliseconds = 2000;
    static constexpr int ListenerUpdateMilliseconds = 30;

    /** Told on the message thread when the pending flag changes. Registers
        with the manager on construction and leaves it on destruction. */
    class PreloadListener
    {
    public:
        explicit PreloadListener(SampleManager& manager);
        virtual ~PreloadListener();

        virtual void loadingStateChanged(bool isPreloading) = 0;

    private:
        juce::WeakReference<SampleManager> manager;

        JUCE_DECLARE_WEAK_REFERENCEABLE(PreloadListener)
        JUCE_DECLARE_NON_COPYABLE(PreloadListener)
    };

    /** The internal job that runs the deferred functions. */
    class PreloadJob : public SampleThreadPool::Job
    {
    public:
        PreloadJob(MainController& mc, SampleManager& manager);
        ~PreloadJob() override;

        Status runJob() override;

        using Item = SuspendHelpers::Suspended<SafeFunctionCall>;

        /** A queued item and the module it was queued for, kept as a plain
            key: the bookkeeping never reads the weak reference of a module
            that another thread may be deleting. */
        struct QueuedFunction
        {
            Item item;
            const Processor* key = nullptr;
        };

    private:
        friend class SampleManager;

        /** Waits (in 20 ms slices, at most 1.2 s) until no audio block
            renders; true when none does. */
        bool waitUntilAudioStopped();

        MainController& mc;
        SampleManager& manager;

        /** After an aborted function the ones behind it wait for the next
            run without their tickets, so audio resumes meanwhile; each takes
            a new ticket before it runs. */
        void holdRemainingWithoutTickets();

        // Functions taken from the queue but not run yet, oldest first: one
        // whose wait for the suspension ran out (it keeps its ticket), or
        // those behind an aborted one. They run before anything queued
        // later; only the loading thread touches them.
        std::deque<QueuedFunction> heldItems;

        JUCE_DECLARE_NON_COPYABLE(PreloadJob)
    };

    explicit SampleManager(MainController& mc);

    /** Stops the loading thread and discards the queued functions without
        calling them (their tickets are returned). */
    ~SampleManager();

    /** The critical section behind numbered lock 2. */
    juce::CriticalSection& getSampleLock() noexcept { return sampleLock; }

    /** The id of the loading thread (the kill-state handler's sample-loading role). */
    juce::Thread::ThreadID getLoadingThreadId() const noexcept;

    /** The project's file handler. */
    FrontendHandler& getProjectHandler() noexcept { return *projectHandler; }

    /** The samples that the XYZ providers of audio-file slots have loaded. */
    MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() const { return xyzPool; }

    SampleThreadPool& getGlobalSampleThreadPool() noexcept { return *samplerThreadPool; }

    //==========================================================================
    /** Any thread: queues f for the loading thread with a weak reference to p
        and a suspension ticket, and queues the internal job unless it waits
        already (cancelling the pool's other pending jobs when it was idle). */
    void queueDeferredFunction(Processor* p, const SafeFunctionCall::Function& f);

    /** Whether a queued function for p is still waiting. */
    bool hasQueuedFunction(Processor* p) const;

    /** Functions queued and not yet run (or dropped). */
    int getNumQueuedFunctions() const noexcept;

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

    void registerPreloadListener(PreloadListener* l);
    void unregisterPreloadListener(PreloadListener* l);

    //==========================================================================
    /** While set, samplers restored meanwhile wait with their preloading. */
    void setSkipPreloading(bool shouldSkip) noexcept { skipPreloading.store(shouldSkip); }
    bool isPreloadingSkipped() const noexcept { return skipPreloading.load(); }

    /** Ends a hold on preloading and schedules the preload of every sampler
        of the module tree that deferred one meanwhile. */
    void refreshWaitingSamplers();

    /** Mode 1 selects disk mode; any other number switches it off. */
    void setDiskMode(int mode);
    bool isUsingDiskMode() const noexcept { return diskMode.load(); }

    /** Audio thread, start of every block: when the controller's
        non-realtime request differs from the value applied last, tells the
        non-realtime modules of the master chain under the audio lock and
        stores it. Allocates nothing; a refused lock leaves the change for
        the next block. */
    void applyNonRealtimeChange();

    /** The non-realtime value the modules were told last. */
    bool getAppliedNonRealtime() const noexcept { return lastNonRealtime.load(); }

    /** Tells the loading thread to stop and waits up to 5000 ms for it. */
    void stopLoadingThread();

    //==========================================================================
    /** Copied sampler sounds, a tree of type "clipboard". */
    juce::ValueTree getClipboardTree() const { return clipboardTree; }

    /** The first sample map whose "SampleMapIdentifier" is id, else an invalid tree. */
    juce::ValueTree findSampleMapTree(const juce::String& id) const;

private:
    using QueuedFunction = PreloadJob::QueuedFunction;

    /** Tells the preload listeners of a change, at most every 30 ms. */
    class PreloadListenerUpdater : private juce::Timer
    {
    public:
        explicit PreloadListenerUpdater(SampleManager& m);
        ~PreloadListenerUpdater() override;

        void markChanged() noexcept { changed.store(true); }

    private:
        void timerCallback() override;

        std::atomic<bool> changed{false};
        SampleManager& manager;
    };

    void removePendingProcessor(const Processor* key);

    std::atomic<bool> lastNonRealtime{false};

    mutable juce::CriticalSection messageLock;
    juce::String loadingMessage;

    std::unique_ptr<PreloadListenerUpdater> updater;
    std::unique_ptr<FrontendHandler> projectHandler;
    MultiChannelAudioBuffer::XYZPool::Ptr xyzPool{new MultiChannelAudioBuffer::XYZPool()};

    juce::CriticalSection sampleLock;
    MainController& mc;

    juce::ValueTree clipboardTree{"clipboard"};
    juce::ValueTree sampleMapData{"SampleMaps"};

    std::unique_ptr<SampleThreadPool> samplerThreadPool;

    std::atomic<bool> diskMode{false};
    std::atomic<bool> skipPreloading{false};

    PreloadJob deferredJob;

    std::atomic<double> loadingProgress{0.0};
    std::atomic<bool> loadingPending{false};

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<PreloadListener>> preloadListeners;

    ProducerTokenQueue<QueuedFunction> pendingFunctions{FunctionQueueCapacity};

    // one entry per queued function; identities only, never dereferenced
    mutable juce::SpinLock pendingProcessorLock;
    juce::Array<const Processor*> pendingProcessors;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SampleManager)
    JUCE_DECLARE_NON_COPYABLE(SampleManager)
};

} // namespace runa

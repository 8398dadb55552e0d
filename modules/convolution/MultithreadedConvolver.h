#pragma once

#include "core/threads/LockfreeQueue.h"
#include "modules/convolution/TwoStageConvolver.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{

/** A two-stage convolver whose tail may be computed on a background thread,
    and which old convolvers are handed to instead of being freed on the
    audio thread. */
class MultithreadedConvolver : public TwoStageConvolver, public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MultithreadedConvolver>;

    /** "Convolution Background Thread": computes the queued tails and keeps
        retired convolvers alive until it drops them. It polls every
        millisecond, so the audio thread never signals it. Requests it
        leaves unserved when it stops are dropped: their convolvers stop
        waiting for them. */
    class BackgroundThread : public juce::Thread
    {
    public:
        static constexpr int QueueSize = 512;
        static constexpr int KeepAliveSize = 32;

        BackgroundThread();
        ~BackgroundThread() override;

        void run() override;

        bool isBusy() const noexcept { return busy.load(); }

        /** False when the queue is full. Never allocates. */
        bool addToQueue(MultithreadedConvolver* c) noexcept;

        /** Takes over the reference (left empty); false, and left as it was,
            when the list is full. Never allocates. */
        bool keepAlive(Ptr& c) noexcept;

        /** Releases the kept convolvers on the calling thread. */
        void dropKeptConvolvers();

        int getNumKeptConvolvers() const noexcept;

        void addUser();
        void removeUser() noexcept { users--; }

    private:
        void computeQueuedTails() noexcept;

        /** Releases the queued convolvers without computing their tails. */
        void dropQueuedRequests() noexcept;

        std::atomic<bool> busy{false};
        std::atomic<int> users{0};
        LockfreeQueue<MultithreadedConvolver*> queue{QueueSize};
        juce::SpinLock keepAliveLock;
        juce::ReferenceCountedArray<MultithreadedConvolver> kept;
    };

    MultithreadedConvolver();
    ~MultithreadedConvolver() override;

    /** Null computes tails on the calling thread again. Starts the thread at
        the highest priority when it does not run. */
    void setBackgroundThread(BackgroundThread* t);

    BackgroundThread* getBackgroundThread() const noexcept { return thread.load(); }

    /** True while a tail is requested and not finished. */
    bool isBusy() const noexcept { return task.load() != Idle; }

    /** How long a wait lets a queued tail sit before computing it itself. */
    static constexpr double MaxQueuedWaitMs = 5.0;

protected:
    void startBackgroundProcessing() override;
    void waitForBackgroundProcessing() override;

private:
    enum TaskState
    {
        Idle = 0,
        Queued,
        Running
    };

    /** Whoever moves a queued task to running computes it: the background
        thread, or a wait that ran long. */
    bool claimTask() noexcept;
    void computeClaimedTask() noexcept;

    /** A dropped request no longer holds up a wait. */
    void dropTask() noexcept;

    std::atomic<int> task{Idle};
    std::atomic<BackgroundThread*> thread{nullptr};
};

} // namespace runa

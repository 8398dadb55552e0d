#pragma once

#include "core/threads/SuspendableTimer.h"

#include <atomic>
#include <memory>

namespace runa
{

/** An async-update trigger for the audio thread: triggering only sets an
    atomic flag, and a 30 ms timer of its own calls handleAsyncUpdate() on the
    message thread when the flag was set. Create and destroy it on the message
    thread. */
class LockfreeAsyncUpdater
{
public:
    static constexpr int PollInterval = 30;

    LockfreeAsyncUpdater();
    virtual ~LockfreeAsyncUpdater();

    virtual void handleAsyncUpdate() = 0;

    /** One atomic exchange; any thread. */
    void triggerAsyncUpdate() noexcept;

    void cancelPendingUpdate() noexcept;

    /** Suspends or resumes the polling; the flag is kept meanwhile. */
    void suspend(bool shouldBeSuspended);

private:
    class TimerPimpl : public SuspendableTimer
    {
    public:
        explicit TimerPimpl(LockfreeAsyncUpdater* p);
        ~TimerPimpl() override;

        void timerCallback() override;

        std::atomic<bool> dirty{false};

    private:
        LockfreeAsyncUpdater* owner;
    };

    std::unique_ptr<TimerPimpl> timer;

    LockfreeAsyncUpdater(const LockfreeAsyncUpdater&) = delete;
    LockfreeAsyncUpdater& operator=(const LockfreeAsyncUpdater&) = delete;
};

} // namespace runa

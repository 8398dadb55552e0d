#pragma once

#include <atomic>
#include <memory>

namespace runa
{

/** A message-thread timer that can be suspended and resumed without losing
    its interval.

    The interval is kept while suspended: starting or stopping a suspended
    timer only changes what resuming will do. All calls are made on the
    message thread.
*/
class SuspendableTimer
{
public:
    /** Implemented by objects that suspend and resume their own timers when
        the interface goes to sleep or wakes up. */
    class Manager
    {
    public:
        virtual ~Manager();
        virtual void suspendStateChanged(bool shouldBeSuspended) = 0;
    };

    SuspendableTimer();
    virtual ~SuspendableTimer();

    virtual void timerCallback() = 0;

    /** Stores the interval and, unless suspended, (re)starts the timer with it
        (at least 1 ms). */
    void startTimer(int milliseconds);

    /** Forgets the interval and, unless suspended, stops the timer. */
    void stopTimer();

    void suspendTimer(bool shouldBeSuspended);

    /** May be asked from any thread. */
    bool isSuspended() const noexcept { return suspended.load(); }

private:
    class Internal;

    std::unique_ptr<Internal> internalTimer;
    std::atomic<bool> suspended{false};
    int interval = -1;

    SuspendableTimer(const SuspendableTimer&) = delete;
    SuspendableTimer& operator=(const SuspendableTimer&) = delete;
};

} // namespace runa

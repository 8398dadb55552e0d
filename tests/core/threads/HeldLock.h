#pragma once

// A lock that another thread holds while a listener's call waits for it, as
// a script listener waits for the script lock a script thread holds.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace runa::test
{

struct HeldLock
{
    /** Called by the listener: waits at most two seconds for the lock. */
    void waitInCall()
    {
        inCall = true;

        // tries in steps: the sanitizer sees a timed lock of a mutex as no lock
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);

        while (std::chrono::steady_clock::now() < end)
        {
            if (lock.try_lock())
            {
                gotLock = true;
                lock.unlock();
                return;
            }

            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    /** Another thread takes the lock, runs whileHolding() once the listener
        waits, then lets go; meanwhile this thread runs send(). Answers
        whether the listener got the lock, that is whether whileHolding()
        did not wait for the send. */
    bool run(const std::function<void()>& whileHolding, const std::function<void()>& send)
    {
        std::atomic<bool> holding{false};

        std::thread holder(
            [&]
            {
                const std::lock_guard<std::mutex> sl(lock);
                holding = true;

                while (!inCall)
                    std::this_thread::yield();

                whileHolding();
            });

        while (!holding)
            std::this_thread::yield();

        send();
        holder.join();
        return gotLock;
    }

    std::mutex lock;
    std::atomic<bool> inCall{false}, gotLock{false};
};

} // namespace runa::test

namespace runa::test
{

/** Runs send() on this thread; once its listener is inside the call (the
    listener calls enterAndLinger()), another thread runs remove(). Answers
    whether remove() returned only after the call had ended, which a
    listener destroyed right after its removal depends on. */
struct RemovalDuringACall
{
    void enterAndLinger()
    {
        inCall = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        callEnded = true;
    }

    bool removalWaited(const std::function<void()>& remove, const std::function<void()>& send)
    {
        std::atomic<bool> waited{false};

        std::thread remover(
            [&]
            {
                while (!inCall)
                    std::this_thread::yield();

                remove();
                waited = callEnded.load();
            });

        send();
        remover.join();
        return waited;
    }

    std::atomic<bool> inCall{false}, callEnded{false};
};

} // namespace runa::test

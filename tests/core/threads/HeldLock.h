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

        if (lock.try_lock_for(std::chrono::seconds(2)))
        {
            gotLock = true;
            lock.unlock();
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
                const std::lock_guard<std::timed_mutex> sl(lock);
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

    std::timed_mutex lock;
    std::atomic<bool> inCall{false}, gotLock{false};
};

} // namespace runa::test

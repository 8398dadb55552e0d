#pragma once

// Ends the test program when a scope does not finish in time, so a hang
// fails the run instead of blocking it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace runa::test
{

/** While it lives, a watchdog thread waits for its end; when the scope takes
    longer than the limit, the program reports what hung and exits (a hung
    thread cannot be stopped). */
class HangGuard
{
public:
    HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : watchdog(
              [this, w = std::move(what), limit]
              {
                  std::unique_lock<std::mutex> sl(lock);

                  if (!done.wait_for(sl, limit, [this] { return finished; }))
                  {
                      ADD_FAILURE() << w << " did not finish: it hangs";
                      std::fflush(stdout);
                      std::fflush(stderr);
                      std::_Exit(1);
                  }
              })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> sl(lock);
            finished = true;
        }

        done.notify_all();
        watchdog.join();
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog;

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace runa::test

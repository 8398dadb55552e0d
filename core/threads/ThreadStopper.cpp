#include "core/threads/ThreadStopper.h"

#include <chrono>
#include <thread>

namespace runa
{

bool ThreadStopper::stop(juce::Thread& thread, int timeoutMilliseconds)
{
    thread.signalThreadShouldExit();
    thread.notify();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);

    while (thread.isThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));

    // joins the ended thread, or forces one that overran the timeout
    return thread.stopThread(thread.isThreadRunning() ? 0 : timeoutMilliseconds);
}

} // namespace runa

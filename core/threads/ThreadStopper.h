#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Stops a thread as soon as it has left its loop. juce::Thread::stopThread()
    polls for the end in steps of 2 ms, which every stop of an idle thread
    pays in full; this one asks the thread to exit, wakes its wait() and
    looks again every 50 microseconds. */
class ThreadStopper
{
public:
    /** Asks the thread to exit, wakes it and waits up to the timeout for its
        end; past it the thread is stopped as stopThread() stops it. Whether
        the thread ended in time. */
    static bool stop(juce::Thread& thread, int timeoutMilliseconds);
};

} // namespace runa

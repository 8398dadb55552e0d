#pragma once

// Drives the message loop from a test on the main thread.

#include <juce_events/juce_events.h>

#include <functional>

namespace runa::test
{

/** Runs the message loop for about ms milliseconds. */
inline void runMessageLoopFor(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** Runs the message loop until done() holds or timeoutMs has passed; answers
    whether done() held. */
inline bool runMessageLoopUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        runMessageLoopFor(5);
    }

    return true;
}

} // namespace runa::test

#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace runa
{

/** Calls a function once after a delay on the message thread and then
    deletes itself. Create it with new and keep no pointer to it; one still
    waiting when JUCE shuts down is deleted without calling. */
class DelayedFunctionCaller : public juce::Timer, private juce::DeletedAtShutdown
{
public:
    DelayedFunctionCaller(std::function<void()> f, int delayMilliseconds);
    ~DelayedFunctionCaller() override;

    void timerCallback() override;

private:
    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE(DelayedFunctionCaller)
};

} // namespace runa

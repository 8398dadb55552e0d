#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace runa
{

/** Calls a function once after a delay on the message thread and then
    deletes itself. Create it with new and keep no pointer to it. */
class DelayedFunctionCaller : public juce::Timer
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

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace runa
{

class MainController;

/** Work the audio thread may not do because it allocates (resizing a
    buffer, finding a module): asked for on the audio thread it only raises
    a flag that a 50 ms message-thread timer picks up; asked for on any
    other thread it runs at once. */
class MessageThreadDeferral : private juce::Timer
{
public:
    MessageThreadDeferral(MainController* mc, std::function<void()> work);
    ~MessageThreadDeferral() override;

    void run();

    bool isPending() const noexcept { return pending.load(); }

private:
    void timerCallback() override;

    MainController* mainController;
    std::function<void()> work;
    std::atomic<bool> pending{false};
};

} // namespace runa

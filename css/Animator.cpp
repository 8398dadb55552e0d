/*
 * Moves the items forward by the measured time between timer ticks, as a fraction of each item's
 * duration, and repaints their targets. An item first uses up its waitCounter, then gains progress
 * until that leaves the range 0 to 1. It is then removed, as is an item whose target is gone.
 */
#include "css/Animator.h"

namespace runa
{
namespace simple_css
{

namespace
{
constexpr int intervalMs = 15;
} // namespace

Animator::Animator()
{
    startTimer(intervalMs);
}

Animator::~Animator()
{
    stopTimer();
    items.clear();
}

void Animator::addItem(std::unique_ptr<Item> item)
{
    // A new item replaces those with the same css, target and start key, so two never compete;
    // walking backwards keeps the remaining indices valid after a removal.
    for (int i = items.size(); --i >= 0;)
    {
        auto* existing = items[i];

        if (existing->css == item->css && existing->target == item->target &&
            existing->startKey.name == item->startKey.name && existing->startKey.element == item->startKey.element)
            items.remove(i);
    }

    items.add(item.release());
}

void Animator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // The first tick has no earlier time and advances by 0.
    const auto dt = lastTime > 0.0 ? now - lastTime : 0.0;
    lastTime = now;
    advance(dt * 0.001);
}

void Animator::advance(double seconds)
{
    for (int i = 0; i < items.size();)
    {
        auto* item = items[i];

        if (item->target == nullptr)
        {
            // The next item moves into slot i, so i stays.
            items.remove(i);
            continue;
        }

        auto d = seconds;

        // With a duration of 0.5, a step of 0.015 seconds becomes 0.03, for the wait as well as
        // the progress.
        if (item->transitionData.duration > 0.0)
            d /= item->transitionData.duration;

        if (item->waitCounter > 0.0)
        {
            item->waitCounter -= d;

            if (item->waitCounter > 0.0)
            {
                i++;
                continue;
            }
        }

        item->progress += d;
        item->target->repaint();

        if (item->progress < 0.0 || item->progress > 1.0)
        {
            items.remove(i);
            continue;
        }

        i++;
    }
}

} // namespace simple_css
} // namespace runa

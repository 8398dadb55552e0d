#include "css/Animator.h"

namespace runa
{
namespace simple_css
{

namespace
{
constexpr int intervalMs = 15;
}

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
    const auto delta = intervalMs * 0.001;

    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items[i];

        if (item->target == nullptr)
        {
            items.remove(i);
            continue;
        }

        if (item->waitTime > 0.0)
        {
            item->waitTime -= delta;
            continue;
        }

        const auto duration = juce::jmax(0.001, item->transitionData.duration);
        item->progress += delta / duration;
        item->target->repaint();

        if (item->progress >= 1.0)
            items.remove(i);
    }
}

} // namespace simple_css
} // namespace runa

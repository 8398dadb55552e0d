/*
 * Waits out a timer after a press and calls touchAndHold() with the press position if the reported
 * movement stayed small. startTouch() arms the timer, abortTouch() cancels it, and
 * setDragDistance() only stores a value that is judged when the timer fires.
 */
#include "ui/frontend/TouchAndHoldComponent.h"

#include "frontend/MainController.h"

namespace runa
{

class TouchAndHoldComponent::UpdateTimer : public juce::Timer
{
public:
    explicit UpdateTimer(TouchAndHoldComponent& o) : owner(o) {}

    void timerCallback() override
    {
        // A juce::Timer repeats until stopped, so one press would otherwise fire again every
        // second.
        stopTimer();

        if (dragDistance < MaxDragDistance)
            owner.touchAndHold(downPosition);
    }

    juce::Point<int> downPosition;
    float dragDistance = 0.0f;
    TouchAndHoldComponent& owner;
};

TouchAndHoldComponent::TouchAndHoldComponent() : updateTimer(std::make_unique<UpdateTimer>(*this)) {}

TouchAndHoldComponent::~TouchAndHoldComponent()
{
    updateTimer->stopTimer();
}

bool TouchAndHoldComponent::isTouchEnabled() const
{
    return touchEnabled && (int)MainController::getCurrentDeviceType() > 0;
}

void TouchAndHoldComponent::startTouch(juce::Point<int> downPosition)
{
    if (!isTouchEnabled())
        return;

    updateTimer->downPosition = downPosition;
    updateTimer->startTimer(HoldMilliseconds);
}

void TouchAndHoldComponent::abortTouch()
{
    updateTimer->stopTimer();
}

void TouchAndHoldComponent::setDragDistance(float newDistance) noexcept
{
    updateTimer->dragDistance = newDistance;
}

} // namespace runa

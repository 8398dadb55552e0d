#include "ui/frontend/TouchAndHoldComponent.h"

#include "frontend/MainController.h"

namespace runa
{

namespace touch_and_hold_detail
{
constexpr int holdMilliseconds = 1000;
constexpr float maxDragDistance = 8.0f;

bool isTouchDevice()
{
    return static_cast<int>(MainController::getCurrentDeviceType()) > 0;
}
} // namespace touch_and_hold_detail

struct TouchAndHoldComponent::UpdateTimer : public juce::Timer
{
    explicit UpdateTimer(TouchAndHoldComponent& o) : owner(o) {}

    void timerCallback() override
    {
        stopTimer();

        if (dragDistance < touch_and_hold_detail::maxDragDistance)
            owner.touchAndHold(downPosition);
    }

    TouchAndHoldComponent& owner;
    juce::Point<int> downPosition;
    float dragDistance = 0.0f;
};

TouchAndHoldComponent::TouchAndHoldComponent() : updateTimer(std::make_unique<UpdateTimer>(*this)) {}

TouchAndHoldComponent::~TouchAndHoldComponent()
{
    updateTimer->stopTimer();
}

void TouchAndHoldComponent::startTouch(juce::Point<int> downPosition)
{
    if (!isTouchEnabled())
        return;

    updateTimer->downPosition = downPosition;
    updateTimer->startTimer(touch_and_hold_detail::holdMilliseconds);
}

void TouchAndHoldComponent::abortTouch()
{
    updateTimer->stopTimer();
}

bool TouchAndHoldComponent::isTouchEnabled() const
{
    return touchEnabled && touch_and_hold_detail::isTouchDevice();
}

void TouchAndHoldComponent::setDragDistance(float newDistance)
{
    updateTimer->dragDistance = newDistance;
}

} // namespace runa

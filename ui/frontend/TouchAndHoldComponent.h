#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace runa
{

/** Turns a one-second press on a touch device into a secondary action. The
    press fires only when the drag distance stayed below 8 pixels; on the
    desktop it never fires. */
class TouchAndHoldComponent
{
public:
    static constexpr int HoldMilliseconds = 1000;
    static constexpr float MaxDragDistance = 8.0f;

    TouchAndHoldComponent();
    virtual ~TouchAndHoldComponent();

    virtual void touchAndHold(juce::Point<int> downPosition) = 0;

    /** Starts the hold timer, only when touch is on and the device is not a desktop. */
    void startTouch(juce::Point<int> downPosition);
    void abortTouch();

    /** Touch is on and the device is not a desktop. */
    bool isTouchEnabled() const;
    void setTouchEnabled(bool shouldBeEnabled) noexcept { touchEnabled = shouldBeEnabled; }

    /** The distance from the drag start; a new touch does not reset it. */
    void setDragDistance(float newDistance) noexcept;

private:
    class UpdateTimer;

    bool touchEnabled = true;
    std::unique_ptr<UpdateTimer> updateTimer;

    JUCE_DECLARE_NON_COPYABLE(TouchAndHoldComponent)
};

} // namespace runa

#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace runa
{

/** Turns a press held for one second on a touch device into a secondary
    action (touchAndHold). Presses on the desktop never fire. */
class TouchAndHoldComponent
{
public:
    TouchAndHoldComponent();
    virtual ~TouchAndHoldComponent();

    /** Called once a press was held long enough with little movement. */
    virtual void touchAndHold(juce::Point<int> downPosition) = 0;

    /** Starts the one-second wait, on touch devices only. */
    void startTouch(juce::Point<int> downPosition);
    void abortTouch();

    /** True when enabled and the device is not the desktop. */
    bool isTouchEnabled() const;
    void setTouchEnabled(bool shouldBeEnabled) noexcept { touchEnabled = shouldBeEnabled; }

    /** The distance moved since the press; from 8 pixels on, the press does
        not fire. Not reset by a new press. */
    void setDragDistance(float newDistance);

private:
    struct UpdateTimer;

    bool touchEnabled = true;
    std::unique_ptr<UpdateTimer> updateTimer;

    JUCE_DECLARE_NON_COPYABLE(TouchAndHoldComponent)
};

} // namespace runa

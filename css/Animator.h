#pragma once

#include "css/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace simple_css
{

/** The running transitions of one CSS root; the timer advances them every
    15 ms and repaints their components. */
struct Animator : private juce::Timer
{
    struct Item
    {
        juce::Component::SafePointer<juce::Component> target;
        StyleSheet::Ptr css;
        PropertyKey startKey;
        PropertyKey endKey;
        juce::String intermediateValue;
        TransitionData transitionData;
        double progress = 0.0;
        double waitCounter = 0.0;
        int subIndex = -1;
    };

    Animator();
    ~Animator() override;

    /** Adds a transition, or restarts the one of the same sheet and property. */
    void addItem(std::unique_ptr<Item> item);

    /** Advances every transition by the time since the last tick. */
    void advance(double seconds);

    juce::OwnedArray<Item> items;
    juce::Component::SafePointer<juce::Component> currentComponent;
    int currentSubIndex = -1;

private:
    void timerCallback() override;

    double lastTime = 0.0;
};

} // namespace simple_css
} // namespace runa

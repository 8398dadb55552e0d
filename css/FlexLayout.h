#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace simple_css
{

/** Lays out a juce::FlexBox as the toolkit's performLayout does, with the
    same arithmetic in the same order, but in memory and time that grow with
    the item count (the toolkit keeps a table of the square of the count).

    The only difference: a line whose items keep hitting their minimum or
    maximum sizes settles in at most MaxLockRounds rounds, after which the
    items still past a limit are set to it. */
class FlexLayout
{
public:
    static constexpr int MaxLockRounds = 64;

    /** Sets each item's currentBounds and the bounds of its component (or lays
        out its nested box), as juce::FlexBox::performLayout does. */
    static void perform(juce::FlexBox& box, juce::Rectangle<float> area);
};

} // namespace simple_css
} // namespace runa

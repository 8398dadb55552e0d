#pragma once

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** A data display that wants to be shown at a fixed size; editors that host
    it take that size instead of their own. */
class ComponentWithDefinedSize
{
public:
    virtual ~ComponentWithDefinedSize() = default;

    virtual juce::Rectangle<int> getFixedBounds() const = 0;
};

} // namespace runa

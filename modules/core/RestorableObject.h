#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Interface of everything that is saved as a value tree and restored from
    one. */
class RestorableObject
{
public:
    virtual ~RestorableObject() = default;

    /** The object's state as a tree; saving has no side effect. */
    virtual juce::ValueTree saveToValueTree() const = 0;

    /** Restores the state from a tree written by saveToValueTree(). */
    virtual void loadFromValueTree(const juce::ValueTree& v) = 0;
};

} // namespace runa

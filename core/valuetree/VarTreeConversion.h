#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** An object's properties become the tree's properties; a property holding
    an object becomes a child named after it, filled the same way; a property
    holding an array becomes a child named after it with one child per
    element (an object element's properties, or a plain element as
    "value"). An array given at the top becomes such a child list; any other
    value adds nothing. */
juce::ValueTree valueTreeFromVar(const juce::var& value, const juce::Identifier& treeType);

/** The inverse of valueTreeFromVar(): properties become properties, child
    trees nested objects, element lists arrays. Always a new object. */
juce::var varFromValueTree(const juce::ValueTree& v);

} // namespace runa

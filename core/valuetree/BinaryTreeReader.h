#pragma once

#include <cstddef>

namespace juce
{
class ValueTree;
}

namespace runa::valuetree
{

/** Reads JUCE's binary value-tree form (as juce::ValueTree::writeToStream writes it) from untrusted bytes.

    Every count, size and string is checked against the bytes, trees and arrays nest at most maxDepth levels,
    trees hold at most maxPropertiesPerTree properties and the document at most maxDistinctNames
    distinct names, and any fault gives an invalid tree, never a partial one. The bytes must hold exactly one tree.
*/
class BinaryTreeReader
{
public:
    static constexpr int maxDepth = 256;

    /** The toolkit finds a tree's property by a walk over its properties, and adds each new name to a sorted
        pool: a tree of more properties, or a document of more distinct type and property names, is refused. */
    static constexpr int maxPropertiesPerTree = 1 << 11;
    static constexpr int maxDistinctNames = 1 << 16;

    /** The tree the bytes hold, or an invalid tree when they are corrupt. */
    static juce::ValueTree read(const void* data, std::size_t numBytes);
};

} // namespace runa::valuetree

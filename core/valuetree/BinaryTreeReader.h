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
    and any fault gives an invalid tree, never a partial one. The bytes must hold exactly one tree.
*/
class BinaryTreeReader
{
public:
    static constexpr int maxDepth = 256;

    /** The tree the bytes hold, or an invalid tree when they are corrupt. */
    static juce::ValueTree read(const void* data, std::size_t numBytes);
};

} // namespace runa::valuetree

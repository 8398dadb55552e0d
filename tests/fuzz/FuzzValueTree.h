#pragma once

#include "core/valuetree/BinaryTreeReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

namespace fuzztree
{

// The input read as a binary value tree; invalid above 64 KiB or when it
// does not read.
inline juce::ValueTree readTree(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return {};

    return runa::valuetree::BinaryTreeReader::read(data, size);
}

// Whether a restored copy saved what the original saved. Compared as text: a
// restored infinite value never equals itself.
inline bool savesTheSame(const juce::ValueTree& restored, const juce::ValueTree& saved)
{
    return restored.toXmlString() == saved.toXmlString();
}

} // namespace fuzztree

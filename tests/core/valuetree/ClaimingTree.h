#pragma once

// Binary value trees whose arrays claim more elements than they hold, as a
// malformed state, preset or collection may: read as claimed, nested arrays
// each asked for the same bytes again.

#include <juce_core/juce_core.h>

namespace runa::test
{

/** An array's binary form: its size, the marker, the count and the
    elements' bytes. */
inline juce::MemoryBlock arrayValue(int count, const juce::MemoryBlock& elements)
{
    juce::MemoryOutputStream payload;
    payload.writeByte(7);
    payload.writeCompressedInt(count);
    payload << elements;

    juce::MemoryOutputStream out;
    out.writeCompressedInt(static_cast<int>(payload.getDataSize()));
    out << payload.getMemoryBlock();
    return out.getMemoryBlock();
}

/** A tree of the type with one property "p" of the value (its binary form). */
inline juce::MemoryBlock treeWithValue(const juce::MemoryBlock& value, const char* type = "A")
{
    juce::MemoryOutputStream out;
    out.writeString(type);
    out.writeCompressedInt(1);
    out.writeString("p");
    out << value;
    out.writeCompressedInt(0);
    return out.getMemoryBlock();
}

/** The bytes juce::OutputStream::writeCompressedInt writes for a count. */
inline int compressedIntSize(int value)
{
    int numBytes = 0;

    for (auto v = static_cast<unsigned int>(value); v != 0; v >>= 8)
        ++numBytes;

    return 1 + numBytes;
}

/** Arrays 255 deep, each claiming as many elements as the bytes left but
    holding one, the innermost that many void elements. Written from the
    outside in, each level's size known first. */
inline juce::MemoryBlock nestedArraysClaimingTheBytesLeft(int innermostCount, const char* type = "A")
{
    constexpr int numLevels = 255;
    int payloadSizes[numLevels];
    int valueSize = 0; // of the level inside

    for (int level = 0; level < numLevels; ++level)
    {
        const int count = level == 0 ? innermostCount : valueSize;
        payloadSizes[level] = 1 + compressedIntSize(count) + (level == 0 ? innermostCount : valueSize);
        valueSize = compressedIntSize(payloadSizes[level]) + payloadSizes[level];
    }

    juce::MemoryOutputStream value;

    for (int level = numLevels - 1; level >= 0; --level)
    {
        value.writeCompressedInt(payloadSizes[level]);
        value.writeByte(7);
        value.writeCompressedInt(level == 0 ? innermostCount
                                            : payloadSizes[level - 1] + compressedIntSize(payloadSizes[level - 1]));
    }

    value.writeRepeatedByte(0, static_cast<size_t>(innermostCount));
    return treeWithValue(value.getMemoryBlock(), type);
}

} // namespace runa::test

#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A stream over bytes that stay in place for the rest of the process, such
    as data compiled into the program. A reader that knows this may point at
    the bytes instead of copying them; the embedded pools do. */
class PermanentMemoryInputStream : public juce::MemoryInputStream
{
public:
    PermanentMemoryInputStream(const void* data, size_t numBytes) : juce::MemoryInputStream(data, numBytes, false) {}
};

} // namespace runa

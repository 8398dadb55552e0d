#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace runa::test
{

/** Clipboard text as the toolkit hands it over: the bytes unchecked, broken
    UTF-8 between two well-formed parts. */
inline juce::String clipboardBytes(const juce::String& before, const char* broken, const juce::String& after)
{
    juce::MemoryOutputStream bytes;
    bytes << before;
    bytes.write(broken, std::strlen(broken));
    bytes << after;
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getDataSize()));
}

} // namespace runa::test

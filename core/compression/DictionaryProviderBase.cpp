/*
 * Hands the compiled-in dictionary arrays to the compressors as memory blocks. Each provider pairs
 * one array with its own size and returns a fresh copy, so callers may keep or change the block
 * freely.
 */
#include "core/compression/DictionaryProviderBase.h"

#include <cstddef>

// Built-in dictionaries, compiled in from core/compression/dictionaries/.
extern const unsigned char runaSampleMapDictionary[];
// The array is declared without a bound, so sizeof can't give its length here and the size needs a
// symbol of its own.
extern const std::size_t runaSampleMapDictionarySize;
extern const unsigned char runaJavascriptDictionary[];
extern const std::size_t runaJavascriptDictionarySize;
extern const unsigned char runaPresetDictionary[];
extern const std::size_t runaPresetDictionarySize;
extern const unsigned char runaUserPresetDictionary[];
extern const std::size_t runaUserPresetDictionarySize;

namespace runa
{

juce::MemoryBlock SampleMapDictionaryProvider::loadDictionary()
{
    return {runaSampleMapDictionary, runaSampleMapDictionarySize};
}

juce::MemoryBlock JavascriptDictionaryProvider::loadDictionary()
{
    return {runaJavascriptDictionary, runaJavascriptDictionarySize};
}

juce::MemoryBlock PresetDictionaryProvider::loadDictionary()
{
    return {runaPresetDictionary, runaPresetDictionarySize};
}

juce::MemoryBlock UserPresetDictionaryProvider::loadDictionary()
{
    return {runaUserPresetDictionary, runaUserPresetDictionarySize};
}

} // namespace runa

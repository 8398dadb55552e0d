#pragma once

#include <juce_core/juce_core.h>

namespace zstd
{

/** Supplies the bytes of the dictionary a compressor works with. */
template <typename T>
class DictionaryProviderBase
{
public:
    virtual ~DictionaryProviderBase() = default;

    /** The dictionary's bytes; an empty block means no dictionary. */
    virtual juce::MemoryBlock loadDictionary() = 0;
};

/** The provider of compressors that work without a dictionary. */
template <typename T>
class NoDictionaryProvider : public DictionaryProviderBase<T>
{
public:
    juce::MemoryBlock loadDictionary() override { return {}; }
};

} // namespace zstd

namespace runa
{

/** Sample-map value trees of the sample-map pool (dictionary id 0x2B5E0001). */
class SampleMapDictionaryProvider : public zstd::DictionaryProviderBase<void>
{
public:
    juce::MemoryBlock loadDictionary() override;
};

/** The embedded external-files tree and scripts in expansions (dictionary id 0x2B5E0002). */
class JavascriptDictionaryProvider : public zstd::DictionaryProviderBase<void>
{
public:
    juce::MemoryBlock loadDictionary() override;
};

/** The embedded module tree and module trees in expansions (dictionary id 0x2B5E0003). */
class PresetDictionaryProvider : public zstd::DictionaryProviderBase<void>
{
public:
    juce::MemoryBlock loadDictionary() override;
};

/** The embedded factory user presets and user presets in expansions (dictionary id 0x2B5E0004). */
class UserPresetDictionaryProvider : public zstd::DictionaryProviderBase<void>
{
public:
    juce::MemoryBlock loadDictionary() override;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct ZSTD_CDict_s;
struct ZSTD_DDict_s;

namespace juce
{
class ValueTree;
}

namespace zstd
{

/** Training samples laid end to end, with the size of each, as zstd's trainer takes them. */
struct DictionarySamples
{
    juce::MemoryBlock data;
    std::vector<size_t> sizes;
};

/** Appends each file's whole content; stops after 200 samples or once more than 4,000,000 bytes are gathered
    (the file that crosses the limit is kept). */
void gatherSamples(const juce::Array<juce::File>& files, DictionarySamples& samples);

/** Appends each string as UTF-8 with its zero byte; no limit. */
void gatherSamples(const juce::Array<juce::String>& strings, DictionarySamples& samples);

/** Appends each tree in JUCE's binary form; stops after 200 samples or beyond 1,000,000 bytes. */
void gatherSamples(const juce::Array<juce::ValueTree>& trees, DictionarySamples& samples);

/** Appends each block's raw bytes; stops after 200 samples or beyond 2,000,000 bytes. */
void gatherSamples(const juce::Array<juce::MemoryBlock>& blocks, DictionarySamples& samples);

/** A zstd dictionary and its prepared (digested) forms for compression and decompression.

    The juce::MemoryBlock instantiation holds a copy of given dictionary bytes; the juce::File instantiation is
    trained from the contents of files.
*/
template <typename DataType>
class ZDictionary : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZDictionary>;

    /** The capacity a trained dictionary is made in. */
    static constexpr size_t trainingCapacity = 102400;

    /** Holds its own copy of the dictionary bytes. */
    explicit ZDictionary(const juce::MemoryBlock& dictionaryBytes);

    /** Trains a dictionary with zstd's COVER trainer (k searched, d = 8, 4 steps, level 6).
        Throws the zstd error name as a juce::String. */
    explicit ZDictionary(const DictionarySamples& samples);

    ~ZDictionary() override;

    /** Prepares the compression dictionary at the level; it stays null when the bytes are no usable dictionary. */
    void createCompressionDictionary(int compressionLevel);

    /** Prepares the decompression dictionary; it stays null when the bytes are no usable dictionary. */
    void createDecompressionDictionary();

    const void* getData() const noexcept { return data.get(); }
    size_t getSize() const noexcept { return size; }

    ZSTD_CDict_s* getCompressionDictionary() const noexcept { return compressionDictionary; }
    ZSTD_DDict_s* getDecompressionDictionary() const noexcept { return decompressionDictionary; }

    /** Trains a dictionary from the files below the folder (subfolders included) whose names match the wildcard
        and returns it as C source text. Throws the zstd error name as a juce::String. */
    static juce::String exportAsCArray(const juce::File& folder, const juce::String& wildcard);

private:
    juce::HeapBlock<char> data;
    size_t size = 0;
    ZSTD_CDict_s* compressionDictionary = nullptr;
    ZSTD_DDict_s* decompressionDictionary = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ZDictionary)
};

extern template class ZDictionary<juce::MemoryBlock>;
extern template class ZDictionary<juce::File>;

} // namespace zstd

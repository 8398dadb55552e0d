#pragma once

#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZDictionary.h"

#include <juce_core/juce_core.h>

#include <type_traits>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace juce
{
class ValueTree;
}

namespace zstd
{

/** Common base of every compressor: the writers and creators of the four kinds of data. */
class ZCompressorBase
{
public:
    virtual ~ZCompressorBase() = default;

protected:
    /** The bytes of an input: a view of the input's own storage where it has one, else held in the scratch block. */
    struct InputBytes
    {
        const void* data = nullptr;
        size_t size = 0;
        juce::MemoryBlock scratch;
    };

    /** The input as bytes; false when they could not be had in full. */
    static bool writeToMemory(const juce::File& input, InputBytes& bytes);
    static bool writeToMemory(const juce::String& input, InputBytes& bytes);
    static bool writeToMemory(const juce::ValueTree& input, InputBytes& bytes);
    static bool writeToMemory(const juce::MemoryBlock& input, InputBytes& bytes);

    /** The output from the bytes; false when that failed. */
    static bool createFromMemory(const void* data, size_t size, juce::File& output);
    static bool createFromMemory(const void* data, size_t size, juce::String& output);
    static bool createFromMemory(const void* data, size_t size, juce::ValueTree& output);
    static bool createFromMemory(const void* data, size_t size, juce::MemoryBlock& output);

    template <typename T>
    static constexpr bool isKind = std::is_same_v<T, juce::File> || std::is_same_v<T, juce::String> ||
                                   std::is_same_v<T, juce::ValueTree> || std::is_same_v<T, juce::MemoryBlock>;
};

/** Turns files, strings, value trees and memory blocks into plain zstd frames of any of those kinds and back,
    over the dictionary of its provider.

    Mode 0 sets the compressor up to compress, 1 to expand, 2 for both. Failures come back as a failed
    juce::Result carrying the message. A compressor keeps its contexts and working buffer between calls, so it
    must not be used by two threads at once.
*/
template <typename ProviderType>
class ZCompressor : public ZCompressorBase
{
public:
    ZCompressor(int mode, int compressionLevel);
    ~ZCompressor() override;

    /** Compresses the input's bytes into one frame and creates the output from the frame. */
    template <typename InputType, typename OutputType>
    juce::Result compress(const InputType& input, OutputType& output)
    {
        return process(input, output, true);
    }

    /** Takes the input's bytes as one frame and creates the output from its content. */
    template <typename InputType, typename OutputType>
    juce::Result expand(const InputType& input, OutputType& output)
    {
        return process(input, output, false);
    }

    /** Converts between the kinds without compressing. */
    template <typename InputType, typename OutputType>
    juce::Result convert(const InputType& input, OutputType& output)
    {
        static_assert(isKind<InputType> && isKind<OutputType>, "not a kind the compressor handles");

        if constexpr (std::is_same_v<InputType, OutputType>)
        {
            output = input;
            return juce::Result::ok();
        }
        else if constexpr (std::is_same_v<InputType, juce::ValueTree> && std::is_same_v<OutputType, juce::String>)
        {
            return juce::Result::fail("Can't use String as target for Value");
        }
        else
        {
            InputBytes bytes;

            if (!writeToMemory(input, bytes))
                return juce::Result::fail("Writing to memory failed");

            if (!createFromMemory(bytes.data, bytes.size, output))
                return juce::Result::fail("Creation from memory failed");

            return juce::Result::ok();
        }
    }

private:
    template <typename InputType, typename OutputType>
    juce::Result process(const InputType& input, OutputType& output, bool compressing)
    {
        static_assert(isKind<InputType> && isKind<OutputType>, "not a kind the compressor handles");

        InputBytes bytes;

        if (!writeToMemory(input, bytes))
            return juce::Result::fail("Writing to memory failed");

        size_t resultSize = 0;
        auto result = runBlockStep(compressing, bytes, resultSize);

        if (result.failed())
            return result;

        if (!createFromMemory(workingBuffer.getData(), resultSize, output))
            return juce::Result::fail("Creation from memory failed");

        return juce::Result::ok();
    }

    /** Compresses or expands the bytes into the working buffer; the failure text as a failed result. */
    juce::Result runBlockStep(bool compressing, const InputBytes& bytes, size_t& resultSize);

    // Block steps; they throw the failure text as a juce::String.
    size_t compressBlock(const void* source, size_t sourceSize);
    size_t getDecompressedSize(const void* frame, size_t frameSize);
    size_t decompressBlock(const void* frame, size_t frameSize, size_t contentSize);

    int compressionLevel;
    juce::MemoryBlock workingBuffer;
    ZSTD_CCtx_s* compressionContext = nullptr;
    ZSTD_DCtx_s* decompressionContext = nullptr;
    ZDictionary<juce::MemoryBlock>::Ptr compressionDictionary;
    ZDictionary<juce::MemoryBlock>::Ptr decompressionDictionary;

    JUCE_DECLARE_NON_COPYABLE(ZCompressor)
};

extern template class ZCompressor<NoDictionaryProvider<void>>;
extern template class ZCompressor<runa::SampleMapDictionaryProvider>;
extern template class ZCompressor<runa::JavascriptDictionaryProvider>;
extern template class ZCompressor<runa::PresetDictionaryProvider>;
extern template class ZCompressor<runa::UserPresetDictionaryProvider>;

} // namespace zstd

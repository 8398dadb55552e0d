/*
 * Compresses and decompresses single blocks with zstd, with or without a dictionary from the
 * provider type. The writeToMemory() overloads turn a file, text, value tree or memory block into
 * a pointer and a size, runBlockStep() leaves its result in workingBuffer, and the
 * createFromMemory() overloads rebuild an object from plain bytes. Inside a step, errors travel as
 * thrown juce::String values, which runBlockStep() turns into a juce::Result. The contexts and the
 * working buffer are reused from call to call, so one object can't run two steps at once.
 */
#include "core/compression/ZCompressor.h"

#include "core/valuetree/BinaryTreeReader.h"

#include <juce_data_structures/juce_data_structures.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>
#include <new>

namespace zstd
{

namespace
{

// Frames claiming more content than this are refused before any buffer grows.
constexpr unsigned long long maxContentSize = 1ull << 30;

// Applies to compression with a dictionary, where zstd takes the level from the prepared
// dictionary; the level given to the constructor then has no effect.
constexpr int dictionaryCompressionLevel = 19;

const char* const contentSizeError = "Can't resolve content size";

[[noreturn]] void throwZstdError(ZSTD_ErrorCode code)
{
    throw juce::String(ZSTD_getErrorString(code));
}

// zstd returns errors as special size_t values, so a result has to pass through here before it is
// used as a size.
size_t checkedZstdCall(size_t result)
{
    if (ZSTD_isError(result))
        throw juce::String(ZSTD_getErrorName(result));

    return result;
}

// The most content the blocks of one well-formed frame can produce. zstd's own bound trusts the header's
// content size, so the blocks are walked: raw and RLE blocks give their size, compressed ones at most the
// block maximum.
unsigned long long getBlockBound(const void* frame, size_t frameSize)
{
    ZSTD_frameHeader header;

    // A non-zero result means a bad or incomplete header. The bound of 0 then makes
    // getDecompressedSize() refuse a frame that claims any content.
    if (ZSTD_getFrameHeader(&header, frame, frameSize) != 0 || header.frameType != ZSTD_frame)
        return 0;

    auto* bytes = static_cast<const unsigned char*>(frame);
    size_t pos = header.headerSize;
    unsigned long long bound = 0;

    while (pos + 3 <= frameSize)
    {
        // Three bytes, lowest first: bit 0 marks the last block, bits 1 and 2 give the type and
        // the other 21 the size. The bytes 37, 0, 0 make a last block (37 & 1 = 1) of type 2 with
        // 4 bytes of data (37 >> 3).
        auto blockHeader = static_cast<unsigned>(bytes[pos]) | static_cast<unsigned>(bytes[pos + 1]) << 8 |
                           static_cast<unsigned>(bytes[pos + 2]) << 16;
        auto blockSize = static_cast<size_t>(blockHeader >> 3);
        pos += 3;

        switch ((blockHeader >> 1) & 3)
        {
        case 0: // raw
            bound += blockSize;
            pos += blockSize;
            break;
        case 1: // RLE
            // The size here is the length of the run, while the frame stores just the one repeated
            // byte: a run of 1000 adds 1000 to the bound and moves pos by 1.
            bound += blockSize;
            pos += 1;
            break;
        case 2: // compressed
            bound += header.blockSizeMax;
            pos += blockSize;
            break;
        default:
            return bound;
        }

        // Ends the walk at the last block, so a checksum behind it isn't read as another block
        // header.
        if ((blockHeader & 1) != 0)
            break;
    }

    return bound;
}

} // namespace

//==============================================================================
bool ZCompressorBase::writeToMemory(const juce::File& input, InputBytes& bytes)
{
    try
    {
        auto length = input.getSize();

        // A missing or empty file has length 0: nothing is read and the answer is still true.
        if (length > 0)
        {
            juce::FileInputStream stream(input);

            if (stream.failedToOpen())
                return false;

            bytes.scratch.setSize(static_cast<size_t>(length));
            auto* destination = static_cast<char*>(bytes.scratch.getData());
            juce::int64 numRead = 0;

            while (numRead < length)
            {
                // read() takes an int, so a request is capped at 1 GiB; a file of 2.5 GiB needs at
                // least three. A read may also return less than asked, hence the loop.
                auto chunk = stream.read(destination + numRead,
                                         static_cast<int>(juce::jmin(length - numRead, juce::int64(1 << 30))));
                if (chunk <= 0)
                    break;

                numRead += chunk;
            }

            // The file ended early or a read failed; a partial file isn't passed on.
            if (numRead < length)
                return false;
        }

        bytes.data = bytes.scratch.getData();
        bytes.size = bytes.scratch.getSize();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ZCompressorBase::writeToMemory(const juce::String& input, InputBytes& bytes)
{
    // The text's own UTF-8 storage, zero byte included.
    bytes.data = input.toRawUTF8();
    // getNumBytesAsUTF8() leaves out the zero byte, so "abc" gives 4 bytes. Nothing is copied: the
    // input string must outlive bytes and stay unchanged.
    bytes.size = input.getNumBytesAsUTF8() + 1;
    return true;
}

bool ZCompressorBase::writeToMemory(const juce::ValueTree& input, InputBytes& bytes)
{
    try
    {
        {
            // The inner scope matters: the stream trims scratch to the bytes written when it is
            // destroyed, so pointer and size are right only after that. The false makes it replace
            // old content instead of appending.
            juce::MemoryOutputStream stream(bytes.scratch, false);
            input.writeToStream(stream);
        }

        bytes.data = bytes.scratch.getData();
        bytes.size = bytes.scratch.getSize();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ZCompressorBase::writeToMemory(const juce::MemoryBlock& input, InputBytes& bytes)
{
    // Points into the caller's block without a copy, so that block must stay alive and keep its
    // size while bytes is in use.
    bytes.data = input.getData();
    bytes.size = input.getSize();
    return true;
}

bool ZCompressorBase::createFromMemory(const void* data, size_t size, juce::File& output)
{
    try
    {
        if (!output.existsAsFile() && output.create().failed())
            return false;

        // replaceWithData deletes the file for empty content; it stays, empty.
        if (size == 0)
            return output.replaceWithData(nullptr, 0) && output.create().wasOk();

        return output.replaceWithData(data, size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ZCompressorBase::createFromMemory(const void* data, size_t size, juce::String& output)
{
    try
    {
        auto* text = static_cast<const char*>(data);
        // Text ends at the first zero byte, so the five bytes "ab", 0, "cd" give "ab". The size
        // check keeps memchr away from a pointer that may be null.
        auto* zero = size > 0 ? static_cast<const char*>(std::memchr(text, 0, size)) : nullptr;

        if (zero != nullptr)
        {
            output = juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(zero));
        }
        else
        {
            // No zero byte: a terminated copy keeps the UTF-8 decoder inside the bytes.
            juce::HeapBlock<char> terminated(size + 1, true);

            if (size > 0)
                std::memcpy(terminated.get(), text, size);

            output =
                juce::String(juce::CharPointer_UTF8(terminated.get()), juce::CharPointer_UTF8(terminated.get() + size));
        }

        // Empty text counts as a failure, so the single zero byte stored for an empty string
        // answers false.
        return output.isNotEmpty();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ZCompressorBase::createFromMemory(const void* data, size_t size, juce::ValueTree& output)
{
    try
    {
        output = runa::valuetree::BinaryTreeReader::read(data, size);
        // The reader's result is judged by validity alone: an invalid tree is the sign that the
        // bytes couldn't be read.
        return output.isValid();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool ZCompressorBase::createFromMemory(const void* data, size_t size, juce::MemoryBlock& output)
{
    try
    {
        // The block grows but isn't shrunk: one of 10 bytes given 4 stays 10 long with its last 6
        // unchanged, so its size need not be the content's length.
        if (output.getSize() < size)
            output.setSize(size);

        if (size > 0)
            std::memcpy(output.getData(), data, size);

        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

//==============================================================================
template <typename ProviderType>
ZCompressor<ProviderType>::ZCompressor(int mode, int level) : compressionLevel(level)
{
    // Mode 0 prepares compression, 1 decompression and 2 both. The dictionary bytes are loaded
    // once and serve either direction; an empty block leaves the dictionary objects unmade, which
    // selects the plain zstd calls later.
    auto dictionaryBytes = ProviderType().loadDictionary();

    if (mode == 0 || mode == 2)
    {
        compressionContext = ZSTD_createCCtx();

        if (!dictionaryBytes.isEmpty())
        {
            compressionDictionary = new ZDictionary<juce::MemoryBlock>(dictionaryBytes);
            compressionDictionary->createCompressionDictionary(dictionaryCompressionLevel);
        }
    }

    if (mode == 1 || mode == 2)
    {
        decompressionContext = ZSTD_createDCtx();

        if (!dictionaryBytes.isEmpty())
        {
            decompressionDictionary = new ZDictionary<juce::MemoryBlock>(dictionaryBytes);
            decompressionDictionary->createDecompressionDictionary();
        }
    }
}

template <typename ProviderType>
ZCompressor<ProviderType>::~ZCompressor()
{
    // zstd's free functions accept null, so an object set up for one direction needs no check.
    ZSTD_freeCCtx(compressionContext);
    ZSTD_freeDCtx(decompressionContext);
}

// No juce::String or bad_alloc leaves this method. resultSize is written only on success and
// counts the valid bytes at the start of workingBuffer, which may itself be larger.
template <typename ProviderType>
juce::Result ZCompressor<ProviderType>::runBlockStep(bool compressing, const InputBytes& bytes, size_t& resultSize)
{
    static const char nothing = 0;
    // Empty input may come with a null pointer; zstd gets a real address with size 0 instead.
    auto* source = bytes.size > 0 ? bytes.data : &nothing;

    try
    {
        if (compressing)
            resultSize = compressBlock(source, bytes.size);
        else
            resultSize = decompressBlock(source, bytes.size, getDecompressedSize(source, bytes.size));

        return juce::Result::ok();
    }
    catch (const juce::String& error)
    {
        return juce::Result::fail(error);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail(ZSTD_getErrorString(ZSTD_error_memory_allocation));
    }
}

template <typename ProviderType>
size_t ZCompressor<ProviderType>::compressBlock(const void* source, size_t sourceSize)
{
    if (compressionContext == nullptr)
        throwZstdError(ZSTD_error_init_missing);

    // The bound is the worst case for this input, so a buffer of that size can't be too small for
    // the result.
    auto bound = ZSTD_compressBound(sourceSize);

    if (bound == 0 || ZSTD_isError(bound))
        throwZstdError(ZSTD_error_srcSize_wrong);

    // Never shrinks: the buffer keeps the capacity of the largest block handled.
    workingBuffer.ensureSize(juce::jmax(static_cast<size_t>(256), bound), true);

    if (compressionDictionary != nullptr)
    {
        auto* prepared = compressionDictionary->getCompressionDictionary();

        if (prepared == nullptr)
            throwZstdError(ZSTD_error_dictionary_corrupted);

        return checkedZstdCall(ZSTD_compress_usingCDict(compressionContext, workingBuffer.getData(),
                                                        workingBuffer.getSize(), source, sourceSize, prepared));
    }

    return checkedZstdCall(ZSTD_compressCCtx(compressionContext, workingBuffer.getData(), workingBuffer.getSize(),
                                             source, sourceSize, compressionLevel));
}

template <typename ProviderType>
size_t ZCompressor<ProviderType>::getDecompressedSize(const void* frame, size_t frameSize)
{
    // Frames that don't record their content size are refused too, since the output buffer is
    // sized from it before decoding.
    auto contentSize = ZSTD_getFrameContentSize(frame, frameSize);

    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
        contentSize > maxContentSize)
        throw juce::String(contentSizeError);

    // Limits the block walk to the first frame, so bytes behind it can't raise the bound.
    auto compressedSize = checkedZstdCall(ZSTD_findFrameCompressedSize(frame, frameSize));

    // Checks the claim against the blocks present before memory is reserved: a frame claiming 500
    // MiB with one compressed block can hold at most 128 KiB and is refused.
    if (contentSize > getBlockBound(frame, compressedSize))
        throw juce::String(contentSizeError);

    return static_cast<size_t>(contentSize);
}

template <typename ProviderType>
size_t ZCompressor<ProviderType>::decompressBlock(const void* frame, size_t frameSize, size_t contentSize)
{
    if (decompressionContext == nullptr)
        throwZstdError(ZSTD_error_init_missing);

    workingBuffer.ensureSize(contentSize);

    // With no content the working buffer may have no storage yet, so zstd gets the address of this
    // byte with a capacity of 0.
    static char nothing = 0;
    auto* destination = contentSize > 0 ? workingBuffer.getData() : &nothing;

    if (decompressionDictionary != nullptr)
    {
        auto* prepared = decompressionDictionary->getDecompressionDictionary();

        if (prepared == nullptr)
            throwZstdError(ZSTD_error_dictionary_corrupted);

        // zstd checks a recorded id, but would decode a frame without one over the dictionary.
        if (ZSTD_getDictID_fromFrame(frame, frameSize) != ZSTD_getDictID_fromDDict(prepared))
            throwZstdError(ZSTD_error_dictionary_wrong);

        // The capacity passed is contentSize and not the buffer's size, so a frame that yields
        // more than it announced ends in a zstd error.
        return checkedZstdCall(
            ZSTD_decompress_usingDDict(decompressionContext, destination, contentSize, frame, frameSize, prepared));
    }

    return checkedZstdCall(ZSTD_decompressDCtx(decompressionContext, destination, contentSize, frame, frameSize));
}

// The member templates are defined in this source file, so a new provider type needs its own line
// here or its users won't link.
template class ZCompressor<NoDictionaryProvider<void>>;
template class ZCompressor<runa::SampleMapDictionaryProvider>;
template class ZCompressor<runa::JavascriptDictionaryProvider>;
template class ZCompressor<runa::PresetDictionaryProvider>;
template class ZCompressor<runa::UserPresetDictionaryProvider>;

} // namespace zstd

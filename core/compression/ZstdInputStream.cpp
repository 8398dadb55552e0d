/*
 * Pulls compressed bytes from the source in chunks and decodes them straight into the caller's
 * buffer. What zstd leaves of a chunk stays in the input buffer for the next read, tracked by
 * inputPosition and inputSize.
 */
#include "core/compression/ZstdInputStream.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

namespace zstd
{

namespace
{

constexpr size_t inputBufferSize = 131075;

} // namespace

ZstdInputStream::ZstdInputStream(juce::InputStream* sourceToOwn)
    : source(sourceToOwn), stream(ZSTD_createDStream()), inputBuffer(inputBufferSize)
{
    if (stream == nullptr)
        throw juce::String(ZSTD_getErrorString(ZSTD_error_memory_allocation));
}

ZstdInputStream::~ZstdInputStream()
{
    ZSTD_freeDStream(stream);
}

int ZstdInputStream::read(void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    ZSTD_outBuffer output{destBuffer, static_cast<size_t>(maxBytesToRead), 0};

    while (output.pos < output.size)
    {
        // Refills only when the chunk is used up, since a full output buffer can leave part of it
        // undecoded. A negative read result counts as no data.
        if (inputPosition == inputSize)
        {
            auto numRead = source->read(inputBuffer.get(), static_cast<int>(inputBufferSize));
            inputSize = numRead > 0 ? static_cast<size_t>(numRead) : 0;
            inputPosition = 0;
        }

        // With the source at its end this only flushes what the decoder still holds.
        ZSTD_inBuffer input{inputBuffer.get(), inputSize, inputPosition};
        auto produced = output.pos;
        auto result = ZSTD_decompressStream(stream, &output, &input);

        if (ZSTD_isError(result))
            throw juce::String(ZSTD_getErrorName(result));

        auto consumed = input.pos != inputPosition;
        inputPosition = input.pos;

        // A round that neither takes nor gives bytes ends the loop. Only here can endReached
        // become true, so a read that exactly fills its buffer leaves it unset until the next
        // read.
        if (!consumed && output.pos == produced)
        {
            endReached = inputPosition == inputSize && source->isExhausted();
            break;
        }
    }

    position += static_cast<juce::int64>(output.pos);
    return static_cast<int>(output.pos);
}

} // namespace zstd

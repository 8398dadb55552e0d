/*
 * Feeds written data through a zstd stream into a fixed buffer and passes each filled part on to
 * the destination. Both write and flush go through compressAndWrite, which also tracks whether a
 * frame is open.
 */
#include "core/compression/ZstdOutputStream.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

namespace zstd
{

namespace
{

constexpr size_t outputBufferSize = 131072;

size_t checkedStreamCall(size_t result)
{
    if (ZSTD_isError(result))
        throw juce::String(ZSTD_getErrorName(result));

    return result;
}

} // namespace

ZstdOutputStream::ZstdOutputStream(juce::OutputStream* destinationToOwn, int compressionLevel)
    : destination(destinationToOwn), stream(ZSTD_createCStream()), outputBuffer(outputBufferSize)
{
    if (stream == nullptr)
        throw juce::String(ZSTD_getErrorString(ZSTD_error_memory_allocation));

    checkedStreamCall(ZSTD_CCtx_setParameter(stream, ZSTD_c_compressionLevel, compressionLevel));
}

ZstdOutputStream::~ZstdOutputStream()
{
    try
    {
        // Ending with no frame open would add an empty frame. This must run before the stream is
        // freed, and no exception may leave a destructor.
        if (frameOpen)
            compressAndWrite(nullptr, 0, true);
    }
    catch (const juce::String&)
    {
    }

    ZSTD_freeCStream(stream);

    if (destination != nullptr)
        destination->flush();
}

void ZstdOutputStream::flush()
{
    compressAndWrite(nullptr, 0, true);
    destination->flush();
}

juce::int64 ZstdOutputStream::getPosition()
{
    return destination->getPosition();
}

bool ZstdOutputStream::write(const void* data, size_t numBytes)
{
    // An empty write must not reach compressAndWrite, which would mark a frame as open.
    if (numBytes == 0)
        return true;

    return compressAndWrite(data, numBytes, false);
}

bool ZstdOutputStream::compressAndWrite(const void* data, size_t numBytes, bool endFrame)
{
    ZSTD_inBuffer input{data, numBytes, 0};
    auto directive = endFrame ? ZSTD_e_end : ZSTD_e_flush;
    bool written = true;

    for (;;)
    {
        ZSTD_outBuffer output{outputBuffer.get(), outputBufferSize, 0};
        auto remaining = checkedStreamCall(ZSTD_compressStream2(stream, &output, &input, directive));

        // The write stands before the && so that later parts still go out after one has failed;
        // the failure remains in the result.
        if (output.pos > 0)
            written = destination->write(outputBuffer.get(), output.pos) && written;

        // zstd returns how many bytes it still holds back, so zero with all input taken means that
        // the flush or frame end is complete.
        if (remaining == 0 && input.pos == input.size)
            break;
    }

    frameOpen = !endFrame;
    return written;
}

} // namespace zstd

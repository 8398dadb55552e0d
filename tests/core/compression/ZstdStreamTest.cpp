/*
 * Sends text through ZstdOutputStream into a memory block and back through ZstdInputStream, with
 * pieces of varying size on both sides. The writer doesn't know the total length in advance, so
 * the frame lacks it; the readers must therefore work to the end of the data, and
 * ZCompressor::expand() refuses the frame. Neither stream can seek, and broken input surfaces as a
 * thrown juce::String.
 */
#include "core/compression/ZCompressor.h"
#include "core/compression/ZstdInputStream.h"
#include "core/compression/ZstdOutputStream.h"

#include "tests/core/compression/CompressionTestHelpers.h"

#include <gtest/gtest.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

namespace zstd
{
namespace
{

// Reads until read() delivers nothing, in pieces of the given size.
juce::MemoryBlock readAll(juce::InputStream& stream, int pieceSize)
{
    juce::MemoryBlock content;
    juce::HeapBlock<char> piece(pieceSize);

    for (;;)
    {
        auto numRead = stream.read(piece.get(), pieceSize);

        if (numRead <= 0)
            return content;

        content.append(piece.get(), static_cast<size_t>(numRead));
    }
}

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

TEST(ZstdStreams, StreamFrameIsReadBackButNotExpanded)
{
    juce::Random random(21);
    auto text = runa::test::makeRandomWords(random, 60000); // several stream buffers long
    auto content = bytesOf(text);

    juce::MemoryBlock frame;
    {
        // The stream takes over this pointer, which is kept only to compare positions. The inner
        // scope matters: the frame block is read after both streams are gone and have written out
        // what they held.
        auto* destination = new juce::MemoryOutputStream(frame, false);
        ZstdOutputStream stream(destination, 19);
        auto* bytes = static_cast<const char*>(content.getData());
        size_t written = 0;

        for (size_t piece : {1, 1000, 200000})
        {
            ASSERT_TRUE(stream.write(bytes + written, piece));
            written += piece;
        }

        ASSERT_TRUE(stream.write(bytes + written, content.getSize() - written));
        stream.flush();
        // The position counts compressed bytes in the destination, not the bytes passed to
        // write().
        EXPECT_EQ(stream.getPosition(), destination->getPosition());
        EXPECT_FALSE(stream.setPosition(0));
    }

    EXPECT_EQ(ZSTD_getFrameContentSize(frame.getData(), frame.getSize()), ZSTD_CONTENTSIZE_UNKNOWN);
    // The first frame spans the whole block, so the separate writes all went into a single frame.
    EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.getData(), frame.getSize()), frame.getSize());

    ZCompressor<NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock expanded;
    EXPECT_EQ(compressor.expand(frame, expanded).getErrorMessage(), "Can't resolve content size");

    for (int pieceSize : {7, 65536, 1 << 20})
    {
        ZstdInputStream stream(new juce::MemoryInputStream(frame, false));
        EXPECT_EQ(readAll(stream, pieceSize), content) << pieceSize;
        EXPECT_TRUE(stream.isExhausted());
        EXPECT_EQ(stream.getPosition(), static_cast<juce::int64>(content.getSize()));
        EXPECT_FALSE(stream.setPosition(0));
    }

    // JUCE's whole-stream readers trust length and position: the decompressed
    // length is unknown, so they read to the end rather than stopping after as
    // many bytes as the frame holds.
    ZstdInputStream stream(new juce::MemoryInputStream(frame, false));
    EXPECT_EQ(stream.getTotalLength(), -1);
    EXPECT_EQ(stream.readEntireStreamAsString(), text);
}

TEST(ZstdStreams, DestructionEndsAnOpenFrame)
{
    juce::MemoryBlock frame;
    {
        ZstdOutputStream stream(new juce::MemoryOutputStream(frame, false), 3);
        stream << "first frame";
        // After this flush more text follows and is not flushed, so only the destructor can
        // complete it. The reader must deliver both parts as one text.
        stream.flush();
        stream << " and a second";
    }

    ZstdInputStream stream(new juce::MemoryInputStream(frame, false));
    EXPECT_EQ(readAll(stream, 100), bytesOf("first frame and a second"));
}

TEST(ZstdStreams, CorruptInputThrowsTheZstdErrorName)
{
    ZstdInputStream stream(new juce::MemoryInputStream("no zstd frame at all", 20, true));
    char buffer[64];

    try
    {
        // The stream was built outside the try block, so the error has to come from the first read
        // and not from the constructor.
        stream.read(buffer, sizeof(buffer));
        FAIL() << "read a non-frame";
    }
    catch (const juce::String& error)
    {
        EXPECT_EQ(error, "Unknown frame descriptor");
    }
}

} // namespace
} // namespace zstd

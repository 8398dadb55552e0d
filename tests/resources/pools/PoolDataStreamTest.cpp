/*
 * Checks the byte format in which a pool's entries are embedded, the codecs for single entries,
 * and a pool's change messages. A stream is an int64 length, that many bytes of compressed
 * metadata, and the chunks; one Item per entry gives its ID, hash code and chunk range. The tests
 * restore such streams into text pools, load entries by reference, write a pool out again and read
 * the metadata back without the provider. Others feed the restore path and the codecs with damaged
 * bytes, and the last one counts listener calls.
 */
#include "resources/pools/SharedPoolBase.h"

#include "core/compression/ZCompressor.h"
#include "core/util/PermanentMemoryInputStream.h"

#include "tests/resources/pools/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;
using TextPool = AdditionalDataPool;

/** A text pool whose entries are loaded from texts instead of files. */
struct TextPoolFixture : public ::testing::Test
{
    /** Restores a stream holding one text entry and loads it. */
    void addText(TextPool& pool, const juce::String& id, const juce::String& text)
    {
        juce::MemoryOutputStream chunk;
        chunk.writeString(text);

        auto stream = test::poolStreamWithChunk(id, chunk.getMemoryBlock());
        ASSERT_TRUE(pool.getDataProvider()->restorePoolData(new juce::MemoryInputStream(stream, true)).wasOk());
        held.add(pool.loadFromReference(PoolReference(&pool, id, SD::AdditionalSourceCode), CacheStrong));
        ASSERT_TRUE(held.getLast().isValid());
    }

    // The output stream is handed over raw. It trims the block to the bytes written when it is
    // flushed or destroyed, and from then on the block's size is the length of the pool stream.
    static juce::MemoryBlock write(PoolBase& pool)
    {
        juce::MemoryBlock block;
        auto r = pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(block, false), nullptr);
        EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
        return block;
    }

    // Handles on the loaded entries. As a fixture member the array is destroyed after the locals
    // of the test body, so its handles outlive the pools they came from.
    juce::Array<PoolItemRef<SharedFileReference<juce::String>>> held;
};

// Reads the metadata tree without going through a data provider: the length n, then n bytes, which
// are expanded into a tree. n is not checked, so the block has to be the result of a successful
// write. The chunks behind the frame are left unread.
juce::ValueTree readMetadata(const juce::MemoryBlock& stream)
{
    juce::MemoryInputStream in(stream, false);
    const auto n = in.readInt64();
    juce::MemoryBlock frame;
    in.readIntoMemoryBlock(frame, static_cast<ssize_t>(n));

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::ValueTree tree;
    compressor.expand(frame, tree);
    return tree;
}

} // namespace

// Even without entries a root node is written: 8 bytes of length plus a 20-byte frame make 28. The
// frame expands to a PoolData tree with neither properties nor items.
TEST(PoolDataStreamTest, EmptyPoolIsTwentyEightBytes)
{
    TextPool pool(nullptr, nullptr);
    juce::MemoryBlock block;
    ASSERT_TRUE(pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(block, false), nullptr).wasOk());

    ASSERT_EQ(block.getSize(), 28u);
    juce::MemoryInputStream in(block, false);
    EXPECT_EQ(in.readInt64(), 20);

    auto tree = readMetadata(block);
    EXPECT_TRUE(tree.hasType("PoolData"));
    EXPECT_EQ(tree.getNumProperties(), 0);
    EXPECT_EQ(tree.getNumChildren(), 0);
}

// A length of 0 is a valid stream of just 8 bytes, not an error. Restoring it empties the
// provider's list and the pool, although the fixture still holds a handle on the entry. Before a
// first restore, a lookup gives null.
TEST_F(TextPoolFixture, ZeroMetadataLengthClearsAndFindsNothing)
{
    TextPool pool(nullptr, nullptr);
    auto* provider = pool.getDataProvider();
    EXPECT_EQ(provider->createInputStreamForReference("x"), nullptr);

    addText(pool, "x", "held");
    ASSERT_EQ(pool.getNumEntries(), 1);

    juce::MemoryOutputStream out;
    out.writeInt64(0);
    EXPECT_TRUE(provider->restorePoolData(new juce::MemoryInputStream(out.getMemoryBlock(), true)).wasOk());
    EXPECT_EQ(provider->createInputStreamForReference("x"), nullptr);
    EXPECT_TRUE(provider->getListOfEmbeddedReferences().isEmpty());
    EXPECT_EQ(pool.getNumEntries(), 0);
}

// Goes through a full round trip: restore three texts, load them, write the pool, and restore the
// result into a second pool. With their terminating zero bytes the chunks span 0 to 6, 6 to 22 and
// 22 to 23, so an empty text still has a chunk of one byte.
TEST_F(TextPoolFixture, WrittenItemsChainTheirChunksAndRestore)
{
    TextPool pool(nullptr, nullptr);
    addText(pool, "abc", "first");

    // Three entries in one pool: restore a stream holding all three.
    juce::MemoryOutputStream chunks;
    juce::ValueTree data("PoolData");
    const juce::StringArray ids{"abc", "{PROJECT_FOLDER}b.txt", "{PROJECT_FOLDER}c.txt"};
    const juce::StringArray texts{"first", "the second text", ""};

    for (int i = 0; i < ids.size(); ++i)
    {
        juce::ValueTree item("Item");
        item.setProperty("ID", ids[i], nullptr);
        // restorePoolData() rejects an item whose hash code is not that of its ID, so both are
        // derived from the same string.
        item.setProperty("HashCode", static_cast<juce::int64>(ids[i].hashCode64()), nullptr);
        // Taken before and after the text is written, the position gives a half-open range
        // relative to the first chunk, not to the start of the stream.
        item.setProperty("ChunkStart", static_cast<juce::int64>(chunks.getPosition()), nullptr);
        chunks.writeString(texts[i]);
        item.setProperty("ChunkEnd", static_cast<juce::int64>(chunks.getPosition()), nullptr);
        data.appendChild(item, nullptr);
    }

    held.clear();
    ASSERT_TRUE(
        pool.getDataProvider()
            ->restorePoolData(new juce::MemoryInputStream(test::poolDataStream(data, chunks.getMemoryBlock()), true))
            .wasOk());
    pool.loadAllFilesFromDataProvider();
    ASSERT_EQ(pool.getNumEntries(), 3);

    const auto written = write(pool);
    const auto tree = readMetadata(written);
    ASSERT_EQ(tree.getNumChildren(), 3);

    juce::MemoryInputStream in(written, false);
    const auto n = in.readInt64();
    // The chunks must follow one another without a gap or an overlap, in the order of the IDs:
    // each start equals the end before it. The final end is then the size of the chunk data, and
    // with the 8 length bytes and the n bytes of metadata it has to give the whole stream.
    juce::int64 previousEnd = 0;

    for (int i = 0; i < 3; ++i)
    {
        const auto item = tree.getChild(i);
        EXPECT_EQ(item["ID"].toString(), ids[i]);
        EXPECT_EQ(static_cast<juce::int64>(item["HashCode"]), ids[i].hashCode64());
        EXPECT_EQ(static_cast<juce::int64>(item["ChunkStart"]), previousEnd);
        previousEnd = static_cast<juce::int64>(item["ChunkEnd"]);
    }

    EXPECT_EQ(static_cast<juce::int64>(written.getSize()), 8 + n + previousEnd);
    // The hash multiplies by 101 and adds the next character: 97 x 101 + 98 = 9895, and 9895 x 101
    // + 99 = 999494. The fixed number notices a changed hash function, which would make streams
    // written earlier fail the hash check.
    EXPECT_EQ(static_cast<juce::int64>(tree.getChild(0)["HashCode"]), 999494);

    // Restored into another pool, each text comes back; a reference differing in case finds nothing.
    TextPool other(nullptr, nullptr);
    ASSERT_TRUE(other.getDataProvider()->restorePoolData(new juce::MemoryInputStream(written, true)).wasOk());

    for (int i = 0; i < 3; ++i)
    {
        auto h = other.loadFromReference(PoolReference(&other, ids[i], SD::AdditionalSourceCode), CacheWeak);
        ASSERT_TRUE(h.isValid()) << ids[i];
        EXPECT_EQ(*h.getData()->get(), texts[i]);
    }

    EXPECT_EQ(other.getDataProvider()->createInputStreamForReference("ABC"), nullptr);

    // The reference says Images although the pool holds texts, and the item is still found by its
    // reference string. ID and hash code are left out of the result, while the chunk offsets stay
    // in it.
    auto metadata = other.getDataProvider()->getMetadataForReference(PoolReference(&other, "abc", SD::Images));
    ASSERT_TRUE(metadata.isObject());
    EXPECT_FALSE(metadata.hasProperty("ID"));
    EXPECT_FALSE(metadata.hasProperty("HashCode"));
    EXPECT_TRUE(metadata.hasProperty("ChunkStart"));
    EXPECT_TRUE(metadata.hasProperty("ChunkEnd"));
    EXPECT_TRUE(other.getDataProvider()->getMetadataForReference(PoolReference(&other, "nope", SD::Images)).isVoid());
}

// A plain value of the metadata becomes a property of the item; an object or array becomes a child
// tree of the same name, with one child per array element. Restoring turns them back into objects
// and arrays.
TEST_F(TextPoolFixture, NestedMetadataBecomesChildTreesAndComesBack)
{
    TextPool pool(nullptr, nullptr);
    addText(pool, "abc", "text");

    auto* loop = new juce::DynamicObject();
    loop->setProperty("Start", 12);
    auto* object = new juce::DynamicObject();
    object->setProperty("Size", "2 px x 2 px");
    object->setProperty("Loop", juce::var(loop));
    object->setProperty("List", juce::Array<juce::var>{1, "two"});
    // Uses the name of one of the item's own fields; the offset of the stream has to win over it.
    object->setProperty("ChunkEnd", 999);
    held.getLast().get()->additionalData = juce::var(object);

    const auto written = write(pool);
    const auto item = readMetadata(written).getChild(0);
    EXPECT_EQ(item["Size"].toString(), "2 px x 2 px");
    EXPECT_EQ(static_cast<int>(item.getChildWithName("Loop")["Start"]), 12);
    EXPECT_EQ(item.getChildWithName("List").getNumChildren(), 2);
    // the item's own fields follow the metadata, with the offsets of this stream
    EXPECT_EQ(item.getPropertyName(item.getNumProperties() - 1), juce::Identifier("ChunkEnd"));
    // The text has 4 characters and a zero byte, so its chunk spans 0 to 5 and the 999 is gone.
    EXPECT_EQ(static_cast<int>(item["ChunkEnd"]), 5);

    TextPool other(nullptr, nullptr);
    ASSERT_TRUE(other.getDataProvider()->restorePoolData(new juce::MemoryInputStream(written, true)).wasOk());
    const auto metadata = other.getDataProvider()->getMetadataForReference(PoolReference(&other, "abc", SD::Images));
    EXPECT_EQ(static_cast<int>(metadata["Loop"]["Start"]), 12);
    ASSERT_TRUE(metadata["List"].isArray());
    EXPECT_EQ(metadata["List"][1].toString(), "two");
    EXPECT_FALSE(metadata.hasProperty("ID"));
}

// writePoolData() looks at the thread it runs on and gives up once that thread is told to exit.
// The result is then the error Aborted, and the block behind the stream stays empty instead of
// holding half a pool.
TEST_F(TextPoolFixture, AbortedWriteLeavesTheStreamEmpty)
{
    TextPool pool(nullptr, nullptr);
    addText(pool, "abc", "some text");

    struct Writer : public juce::Thread
    {
        Writer(PoolBase& p) : Thread("pool writer"), pool(p) {}

        void run() override
        {
            // The thread flags itself before it starts to write, so the abort does not depend on
            // timing between two threads.
            signalThreadShouldExit();
            result = pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(block, false), nullptr);
        }

        PoolBase& pool;
        juce::MemoryBlock block;
        juce::Result result = juce::Result::ok();
    } writer(pool);

    writer.startThread();
    writer.waitForThreadToExit(5000);

    EXPECT_EQ(writer.result.getErrorMessage(), "Aborted");
    EXPECT_EQ(writer.block.getSize(), 0u);
}

//==============================================================================
// Untrusted streams

struct CorruptStreamTest : public TextPoolFixture
{
    // Builds a well-formed stream with two texts. Each text has 8 + 21 characters and a zero byte,
    // so the chunks span 0 to 30 and 30 to 60.
    juce::MemoryBlock validStream()
    {
        juce::MemoryOutputStream chunks;
        juce::ValueTree data("PoolData");

        for (auto id : {"{PROJECT_FOLDER}a.txt", "{PROJECT_FOLDER}b.txt"})
        {
            juce::ValueTree item("Item");
            item.setProperty("ID", id, nullptr);
            item.setProperty("HashCode", static_cast<juce::int64>(juce::String(id).hashCode64()), nullptr);
            item.setProperty("ChunkStart", static_cast<juce::int64>(chunks.getPosition()), nullptr);
            chunks.writeString(juce::String("text of ") + id);
            item.setProperty("ChunkEnd", static_cast<juce::int64>(chunks.getPosition()), nullptr);
            data.appendChild(item, nullptr);
        }

        return test::poolDataStream(data, chunks.getMemoryBlock());
    }

    /** Restores the bytes and loads every listed entry; a failed restore must leave no entries. */
    static bool restoreAndLoad(const juce::MemoryBlock& bytes)
    {
        // Starts from a fresh pool, so nothing is left over from another call. The return value
        // tells whether the restore worked, not whether the entries could be loaded.
        TextPool pool(nullptr, nullptr);
        auto r = pool.getDataProvider()->restorePoolData(new juce::MemoryInputStream(bytes, true));

        if (r.failed())
        {
            EXPECT_TRUE(pool.getDataProvider()->getListOfEmbeddedReferences().isEmpty());
        }

        pool.loadAllFilesFromDataProvider();
        return r.wasOk();
    }

    // Builds a stream with one item whose ID and hash code match, so the offsets and the data
    // decide whether it is accepted. The offsets are passed as vars, which lets a case put strings
    // where numbers belong.
    static juce::MemoryBlock withItem(const juce::var& start, const juce::var& end, const juce::MemoryBlock& data)
    {
        juce::ValueTree tree("PoolData");
        juce::ValueTree item("Item");
        item.setProperty("ID", "{PROJECT_FOLDER}x.txt", nullptr);
        item.setProperty("HashCode", static_cast<juce::int64>(juce::String("{PROJECT_FOLDER}x.txt").hashCode64()),
                         nullptr);
        item.setProperty("ChunkStart", start, nullptr);
        item.setProperty("ChunkEnd", end, nullptr);
        tree.appendChild(item, nullptr);
        return test::poolDataStream(tree, data);
    }
};

TEST_F(CorruptStreamTest, RejectsSizesAndOffsetsOutsideTheStream)
{
    const juce::MemoryBlock tenBytes(10, true);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    auto hugeLength = []
    {
        juce::MemoryOutputStream out;
        // Adding the 8 bytes of the length field to this value would overflow an int64.
        out.writeInt64(std::numeric_limits<juce::int64>::max());
        out.writeInt64(0);
        return out.getMemoryBlock();
    };

    auto negativeLength = []
    {
        juce::MemoryOutputStream out;
        out.writeInt64(-5);
        return out.getMemoryBlock();
    };

    auto notAFrame = []
    {
        juce::MemoryOutputStream out;
        // The length is right and the 4 bytes are there, so it is the expansion of the metadata
        // that has to fail.
        out.writeInt64(4);
        out.writeInt(0x12345678);
        return out.getMemoryBlock();
    };

    // The hash belongs to y.txt and the ID to x.txt, while the offsets are valid, so the mismatch
    // is the sole reason to refuse the stream.
    auto wrongHash = [&tenBytes]
    {
        juce::ValueTree tree("PoolData");
        juce::ValueTree item("Item");
        item.setProperty("ID", "{PROJECT_FOLDER}x.txt", nullptr);
        item.setProperty("HashCode", static_cast<juce::int64>(juce::String("{PROJECT_FOLDER}y.txt").hashCode64()),
                         nullptr);
        item.setProperty("ChunkStart", juce::int64(0), nullptr);
        item.setProperty("ChunkEnd", juce::int64(10), nullptr);
        tree.appendChild(item, nullptr);
        return test::poolDataStream(tree, tenBytes);
    };

    const std::vector<Case> cases{
        {"shorter than the length field", juce::MemoryBlock(5, true)},
        {"metadata length past the end", hugeLength()},
        {"negative metadata length", negativeLength()},
        {"metadata not a frame", notAFrame()},
        {"end before start", withItem(juce::int64(6), juce::int64(2), tenBytes)},
        {"chunk past the end", withItem(juce::int64(0), juce::int64(11), tenBytes)},
        {"negative start", withItem(juce::int64(-1), juce::int64(3), tenBytes)},
        {"huge end", withItem(juce::int64(0), std::numeric_limits<juce::int64>::max(), tenBytes)},
        {"offsets not numbers", withItem("a", "b", tenBytes)},
        {"hash code not the one of its ID", wrongHash()},
    };

    for (const auto& c : cases)
        EXPECT_FALSE(restoreAndLoad(c.bytes)) << c.name;

    // The counterpart to the cases above: an end equal to the data size is still accepted. Without
    // these two checks, a restore that refuses everything would pass.
    EXPECT_TRUE(restoreAndLoad(withItem(juce::int64(0), juce::int64(10), tenBytes)));
    EXPECT_TRUE(restoreAndLoad(validStream()));
}

// The results are ignored, since a changed byte inside a text can leave a valid stream. What
// counts is that each restore and load returns, and that a failed restore lists nothing.
TEST_F(CorruptStreamTest, TruncatedAndBitFlippedStreamsNeverCrash)
{
    const auto valid = validStream();

    for (size_t length = 0; length < valid.getSize(); ++length)
        restoreAndLoad(juce::MemoryBlock(valid.getData(), length));

    juce::Random random(4711);

    for (int i = 0; i < 2000; ++i)
    {
        auto bytes = valid;
        auto* data = static_cast<juce::uint8*>(bytes.getData());

        // Flips one to three bits: the count starts at 1 to 3 and the loop runs that many times.
        // The same bit can be drawn twice, which restores it.
        for (int flips = 1 + random.nextInt(3); --flips >= 0;)
            data[random.nextInt(static_cast<int>(bytes.getSize()))] ^= static_cast<juce::uint8>(1 << random.nextInt(8));

        restoreAndLoad(bytes);
    }
}

// A provider that has items must not keep them when a later restore fails. Three bytes are too few
// for the length field, yet the two earlier items are gone and their chunks can no longer be
// opened.
TEST_F(CorruptStreamTest, FailedRestoreForgetsTheEarlierStream)
{
    TextPool pool(nullptr, nullptr);
    auto* provider = pool.getDataProvider();
    ASSERT_TRUE(provider->restorePoolData(new juce::MemoryInputStream(validStream(), true)).wasOk());
    ASSERT_EQ(provider->getListOfEmbeddedReferences().size(), 2);

    EXPECT_TRUE(provider->restorePoolData(new juce::MemoryInputStream(juce::MemoryBlock(3, true), true)).failed());
    EXPECT_TRUE(provider->getListOfEmbeddedReferences().isEmpty());
    EXPECT_EQ(provider->createInputStreamForReference("{PROJECT_FOLDER}a.txt"), nullptr);
}

// Four threads make 500 reads each, two threads on each of the chunks. The streams handed out need
// positions of their own; a shared read position would mix the two texts.
TEST_F(CorruptStreamTest, ConcurrentItemReadsGetTheirOwnBytes)
{
    TextPool pool(nullptr, nullptr);
    auto* provider = pool.getDataProvider();
    ASSERT_TRUE(provider->restorePoolData(new juce::MemoryInputStream(validStream(), true)).wasOk());

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;

    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back(
            [&, t]
            {
                const juce::String id = t % 2 == 0 ? "{PROJECT_FOLDER}a.txt" : "{PROJECT_FOLDER}b.txt";

                for (int i = 0; i < 500; ++i)
                {
                    std::unique_ptr<juce::MemoryInputStream> in(provider->createInputStreamForReference(id));

                    if (in == nullptr || in->readString() != "text of " + id)
                        ++wrong;
                }
            });
    }

    for (auto& r : readers)
        r.join();

    EXPECT_EQ(wrong.load(), 0);
}

//==============================================================================
// Codecs

TEST(PoolCompressorTest, AudioRoundTripsAsFlacAt44100)
{
    // A buffer has no sample rate of its own, so the FLAC data comes out with 44100 Hz whatever
    // the material was recorded at. The rate in the chunk is therefore no statement about the
    // audio.
    PoolBase::DataProvider::Compressor compressor;
    juce::AudioSampleBuffer buffer(2, 1000);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample(c, i, std::sin(0.01f * static_cast<float>(i * (c + 1))) * 0.5f);

    juce::MemoryOutputStream out;
    compressor.write(out, buffer, {});

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader(
        flac.createReaderFor(new juce::MemoryInputStream(out.getMemoryBlock(), true), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->bitsPerSample, 24u);

    juce::AudioSampleBuffer back;
    compressor.create(new juce::MemoryInputStream(out.getMemoryBlock(), true), &back);
    ASSERT_EQ(back.getNumChannels(), 2);
    ASSERT_EQ(back.getNumSamples(), 1000);

    // Two steps of 24-bit audio, 2 / 8388608 or about 0.00000024, are allowed per sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR(back.getSample(c, i), buffer.getSample(c, i), 1.0f / 8388608.0f * 2.0f);
}

// Given a source file, write() stores that file's bytes if they form a picture and take less space
// than the PNG it would encode. With a missing or undecodable source it falls back to the PNG,
// which is compared byte for byte with the one written without a source.
TEST(PoolCompressorTest, ImageKeepsTheSmallerSourceFile)
{
    PoolBase::DataProvider::Compressor compressor;

    // Noise compresses badly as PNG and well enough as a JPEG file.
    juce::Image image(juce::Image::ARGB, 64, 48, true);
    juce::Random random(99);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour(random.nextInt()).withAlpha(1.0f));

    image.setPixelAt(3, 4, juce::Colours::red);

    juce::TemporaryFile source(".jpg");
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality(0.3f);
        juce::FileOutputStream fo(source.getFile());
        ASSERT_TRUE(jpeg.writeImageToStream(image, fo));
    }

    juce::MemoryOutputStream png;
    compressor.write(png, image, {});

    juce::MemoryBlock fileBytes;
    source.getFile().loadFileAsData(fileBytes);
    ASSERT_LT(fileBytes.getSize(), png.getDataSize());

    juce::MemoryOutputStream kept;
    compressor.write(kept, image, source.getFile());
    EXPECT_EQ(kept.getMemoryBlock(), fileBytes);

    // a missing source file, or one that is no picture, gives the re-encoded PNG
    juce::MemoryOutputStream missing;
    compressor.write(missing, image, source.getFile().getSiblingFile("gone.jpg"));
    EXPECT_EQ(missing.getMemoryBlock(), png.getMemoryBlock());

    juce::TemporaryFile broken(".jpg");
    // Twenty bytes are far smaller than the PNG, so it is the failed decoding that rules this
    // source out, not the size.
    broken.getFile().replaceWithData(fileBytes.getData(), 20);
    juce::MemoryOutputStream notAPicture;
    compressor.write(notAPicture, image, broken.getFile());
    EXPECT_EQ(notAPicture.getMemoryBlock(), png.getMemoryBlock());

    juce::Image back;
    compressor.create(new juce::MemoryInputStream(png.getMemoryBlock(), true), &back);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getWidth(), 64);
    EXPECT_EQ(back.getPixelAt(3, 4), juce::Colours::red);
    EXPECT_EQ(back.getPixelAt(40, 30), image.getPixelAt(40, 30));

    juce::Image fromJpeg;
    compressor.create(new juce::MemoryInputStream(fileBytes, true), &fromJpeg);
    EXPECT_EQ(fromJpeg.getWidth(), 64);
    EXPECT_EQ(fromJpeg.getHeight(), 48);

    juce::Image garbage;
    compressor.create(new juce::MemoryInputStream(juce::MemoryBlock(40, true), true), &garbage);
    EXPECT_FALSE(garbage.isValid());

    // a header claiming 100000 x 100000 pixels is not decoded
    auto huge = png.getMemoryBlock();
    // In a PNG, 8 signature bytes, 4 length bytes and 4 type bytes come before the header's data,
    // so the width starts at byte 16 and the height at byte 20.
    auto* ihdr = static_cast<juce::uint8*>(huge.getData()) + 16;
    for (int i : {0, 4})
    {
        // Big-endian 0x000186A0 is 1 x 65536 + 134 x 256 + 160 = 100000. At 4 bytes per pixel such
        // an image would take 40 GB.
        ihdr[i] = 0x00;
        ihdr[i + 1] = 0x01;
        ihdr[i + 2] = 0x86;
        ihdr[i + 3] = 0xA0;
    }
    juce::Image bomb;
    compressor.create(new juce::MemoryInputStream(huge, true), &bomb);
    EXPECT_FALSE(bomb.isValid());
}

TEST(PoolCompressorTest, AnImageChunkGivesItsPictureAndTheItemStaysReadable)
{
    PoolBase::DataProvider::Compressor compressor;
    juce::Image image(juce::Image::ARGB, 24, 16, true);
    image.setPixelAt(5, 6, juce::Colours::red);

    juce::MemoryOutputStream png;
    compressor.write(png, image, {});
    const auto stream = test::poolStreamWithChunk("pic", png.getMemoryBlock());
    const auto* streamStart = static_cast<const char*>(stream.getData());

    // a permanent stream's chunks are read in place; bytes read off a chunk before are not part of the picture
    for (const bool permanent : {false, true})
    {
        TextPool pool(nullptr, nullptr);
        auto* provider = pool.getDataProvider();
        auto* in = permanent ? new PermanentMemoryInputStream(stream.getData(), stream.getSize())
                             : new juce::MemoryInputStream(stream, true);
        ASSERT_TRUE(provider->restorePoolData(in).wasOk());

        // Skipping 8 bytes eats the PNG signature, so no picture results. The last round starts
        // over at 0 and must work again: each request gives a new stream, untouched by what was
        // read from an earlier one.
        for (const auto& [skipped, valid] : {std::pair(0, true), std::pair(8, false), std::pair(0, true)})
        {
            SCOPED_TRACE(juce::String(permanent ? "permanent, " : "copied, ") + juce::String(skipped));
            auto* chunk = provider->createInputStreamForReference("pic");
            ASSERT_NE(chunk, nullptr);
            ASSERT_EQ(chunk->getDataSize(), png.getDataSize());

            const auto* chunkStart = static_cast<const char*>(chunk->getData());
            EXPECT_EQ(chunkStart >= streamStart && chunkStart < streamStart + stream.getSize(), permanent);
            EXPECT_EQ(std::memcmp(chunkStart, png.getData(), png.getDataSize()), 0);
            chunk->skipNextBytes(skipped);

            juce::Image back;
            compressor.create(chunk, &back);
            ASSERT_EQ(back.isValid(), valid);

            if (valid)
            {
                EXPECT_EQ(back.getWidth(), 24);
                EXPECT_EQ(back.getPixelAt(5, 6), juce::Colours::red);
                EXPECT_EQ(back.getPixelAt(1, 1), image.getPixelAt(1, 1));
            }
        }
    }
}

TEST(PoolCompressorTest, TreeMidiAndTextRoundTrip)
{
    PoolBase::DataProvider::Compressor compressor;

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings", nullptr);
    map.appendChild(juce::ValueTree("sample"), nullptr);
    juce::MemoryOutputStream treeOut;
    compressor.write(treeOut, map, {});
    juce::ValueTree treeBack;
    compressor.create(new juce::MemoryInputStream(treeOut.getMemoryBlock(), true), &treeBack);
    EXPECT_TRUE(treeBack.isEquivalentTo(map));

    SharedFileReference<juce::MidiFile> midi;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0.0);
    midi.get()->setTicksPerQuarterNote(96);
    midi.get()->addTrack(track);
    juce::MemoryOutputStream midiOut;
    compressor.write(midiOut, midi, {});
    SharedFileReference<juce::MidiFile> midiBack;
    compressor.create(new juce::MemoryInputStream(midiOut.getMemoryBlock(), true), &midiBack);
    ASSERT_EQ(midiBack.get()->getNumTracks(), 1);
    // the missing note-off is created
    EXPECT_EQ(midiBack.get()->getTrack(0)->getNumEvents(), 2);

    SharedFileReference<juce::String> text;
    *text.get() = "some text";
    juce::MemoryOutputStream textOut;
    compressor.write(textOut, text, {});
    EXPECT_EQ(textOut.getDataSize(), 10u);
    SharedFileReference<juce::String> textBack;
    compressor.create(new juce::MemoryInputStream(textOut.getMemoryBlock(), true), &textBack);
    EXPECT_EQ(*textBack.get(), "some text");
}

// Cuts and alters small chunks of several kinds and decodes what is left. The decoded values are
// not looked at; the test passes if each call returns.
TEST(PoolCompressorTest, TruncatedAndBitFlippedChunksNeverCrash)
{
    PoolBase::DataProvider::Compressor compressor;

    juce::Image picture(juce::Image::ARGB, 24, 16, true);
    picture.setPixelAt(1, 2, juce::Colours::blue);
    juce::MemoryOutputStream png, jpeg, flac, midi, tree;
    compressor.write(png, picture, {});
    juce::JPEGImageFormat().writeImageToStream(picture, jpeg);

    juce::AudioSampleBuffer buffer(2, 300);
    buffer.clear();
    buffer.setSample(1, 7, 0.25f);
    compressor.write(flac, buffer, {});

    SharedFileReference<juce::MidiFile> midiFile;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
    midiFile.get()->setTicksPerQuarterNote(96);
    midiFile.get()->addTrack(track);
    compressor.write(midi, midiFile, {});

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings", nullptr);
    compressor.write(tree, map, {});

    // a 1 x 1 GIF: pools hold no GIF files, and the toolkit's reader does not survive corrupt ones
    const unsigned char tinyGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                     0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                     0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                     0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    juce::Image gifImage;
    compressor.create(new juce::MemoryInputStream(tinyGif, sizeof(tinyGif), true), &gifImage);
    EXPECT_FALSE(gifImage.isValid());

    // The intact JPEG must decode, or its damaged copies would be refused at the outset and test
    // little.
    juce::Image jpegImage;
    compressor.create(new juce::MemoryInputStream(jpeg.getMemoryBlock(), true), &jpegImage);
    EXPECT_EQ(jpegImage.getWidth(), 24);
    EXPECT_EQ(jpegImage.getHeight(), 16);

    // kind picks the type of the object to fill, and with it the codec: 0 picture, 1 audio, 2
    // MIDI, and the rest a tree. The copied bytes go to create() as a raw stream that is not
    // deleted here.
    auto decode = [&compressor](int kind, const juce::MemoryBlock& bytes)
    {
        auto* in = new juce::MemoryInputStream(bytes, true);

        if (kind == 0)
        {
            juce::Image image;
            compressor.create(in, &image);

            // embedded pictures decode on first use
            if (image.isValid())
                image.getPixelAt(0, 0);
        }
        else if (kind == 1)
        {
            juce::AudioSampleBuffer audio;
            compressor.create(in, &audio);
        }
        else if (kind == 2)
        {
            SharedFileReference<juce::MidiFile> file;
            compressor.create(in, &file);
        }
        else
        {
            juce::ValueTree v;
            compressor.create(in, &v);
        }
    };

    const std::vector<std::pair<int, juce::MemoryBlock>> chunks{
        {0, png.getMemoryBlock()},  {0, jpeg.getMemoryBlock()}, {1, flac.getMemoryBlock()},
        {2, midi.getMemoryBlock()}, {3, tree.getMemoryBlock()}, {0, juce::MemoryBlock(tinyGif, sizeof(tinyGif))}};
    juce::Random random(815);

    for (const auto& [kind, valid] : chunks)
    {
        ASSERT_GT(valid.getSize(), 0u);

        // The step grows with the chunk, so at most 64 lengths are tried: 6400 bytes give a step
        // of 101 and 64 prefixes, while a chunk below 64 bytes is cut at each length.
        for (size_t length = 0; length < valid.getSize(); length += 1 + valid.getSize() / 64)
            decode(kind, juce::MemoryBlock(valid.getData(), length));

        for (int i = 0; i < 300; ++i)
        {
            auto bytes = valid;
            auto* data = static_cast<juce::uint8*>(bytes.getData());

            for (int flips = 1 + random.nextInt(4); --flips >= 0;)
                data[random.nextInt(static_cast<int>(bytes.getSize()))] ^=
                    static_cast<juce::uint8>(1 << random.nextInt(8));

            decode(kind, bytes);
        }
    }
}

// The part of the reference behind the wildcard is compared without regard to case, so
// {EXP::Strings}icon.png and {PROJECT_FOLDER}ICON.Png both match. The name has to match to its
// end: icon.png.bak, another name or an empty reference gives null.
TEST(PoolCompressorTest, IconProviderAnswersOnlyTheIconName)
{
    TextPool pool(nullptr, nullptr);
    auto* provider = new PublicIconProvider(&pool);
    pool.setDataProvider(provider);
    // Set after the provider was installed, so the data has to be read when a stream is requested.
    // The size of 7 leaves out the literal's zero byte.
    provider->iconData = juce::MemoryBlock("PNGDATA", 7);

    for (auto name : {"{EXP::Strings}icon.png", "{PROJECT_FOLDER}ICON.Png", "icon.png"})
    {
        std::unique_ptr<juce::MemoryInputStream> in(provider->createInputStreamForReference(name));
        ASSERT_NE(in, nullptr) << name;
        EXPECT_EQ(in->getDataSize(), 7u);
    }

    for (auto name : {"{EXP::Strings}icon.png.bak", "{EXP::Strings}other.png", ""})
        EXPECT_EQ(provider->createInputStreamForReference(name), nullptr) << name;
}

//==============================================================================
// Change messages

using CountingListener = test::PoolMessageCounter;

TEST(PoolChangeMessageTest, AsyncMessagesCoalesceToTheLastOne)
{
    TextPool pool(nullptr, nullptr);
    CountingListener listener;
    pool.addListener(&listener);
    // Registering twice must not double the calls; the counts below go up by one per message.
    pool.addListener(&listener);

    pool.sendPoolChangeMessage(PoolBase::Changed, juce::sendNotificationAsync,
                               PoolReference(&pool, "first", SD::Images));
    pool.sendPoolChangeMessage(PoolBase::Reloaded, juce::sendNotificationAsync,
                               PoolReference(&pool, "second", SD::Images));
    // Async messages wait for the message loop, which is run here by hand. Both were sent before
    // it ran, so the second replaces the first, type and reference alike.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    EXPECT_EQ(listener.changed, 0);
    EXPECT_EQ(listener.reloaded, 1);
    EXPECT_EQ(listener.last, "second");

    // synchronous messages arrive at once; suspended async ones are dropped and one message ends the batch
    pool.sendPoolChangeMessage(PoolBase::Added, juce::sendNotificationSync);
    EXPECT_EQ(listener.added, 1);

    {
        PoolBase::ScopedNotificationSuspender suspender(pool, PoolBase::Removed);
        pool.sendPoolChangeMessage(PoolBase::Added, juce::sendNotificationAsync);
    }

    // The loop has to run so that an Added message from the suspended scope would turn up here if
    // it had been queued instead of dropped.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(listener.added, 1);
    EXPECT_EQ(listener.removed, 1);

    // a dead listener is skipped
    {
        CountingListener shortLived;
        pool.addListener(&shortLived);
    }

    pool.sendPoolChangeMessage(PoolBase::Added, juce::sendNotificationSync);
    EXPECT_EQ(listener.added, 2);

    // One removal is enough although the listener was added twice.
    pool.removeListener(&listener);
    pool.sendPoolChangeMessage(PoolBase::Added, juce::sendNotificationSync);
    EXPECT_EQ(listener.added, 2);

    // a listener written against the other callback names is told the same
    struct OtherNames : public PoolBase::Listener
    {
        void onEntryAdded() override { ++added; }
        void onEntryChanged(PoolReference r) override { last = r.getReferenceString(); }

        int added = 0;
        juce::String last;
    } other;

    pool.addListener(&other);
    pool.sendPoolChangeMessage(PoolBase::Added, juce::sendNotificationSync);
    pool.sendPoolChangeMessage(PoolBase::Changed, juce::sendNotificationSync, PoolReference(&pool, "c", SD::Images));
    EXPECT_EQ(other.added, 1);
    EXPECT_EQ(other.last, "c");
}

} // namespace runa

/*
 * Tests the pool loading helpers by turning data built in memory or in a temporary folder into
 * audio, images, sample maps, MIDI and text, then checking the content, the metadata and the
 * reported size. For audio, writeAudioFile encodes a sine with loop metadata, loadAudio sends the
 * bytes through PoolHelpers::loadData, and expectLoops compares the outcome with a table of cases.
 * Later tests patch header fields at offsets found by identifier, or build an AIFF by hand, to
 * show which headers are refused or cut short. Buffers and metadata are often prefilled with
 * marker values, so that a load that changed nothing can be told from one that succeeded.
 */
#include "resources/pools/PoolHelpers.h"

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace runa
{
namespace
{

/** Writes a mono 16-bit file of the given length with the writer's metadata. */
juce::MemoryBlock writeAudioFile(juce::AudioFormat& format, int length, const juce::StringPairArray& metadata)
{
    juce::MemoryBlock block;
    auto* out = new juce::MemoryOutputStream(block, false);
    // A successful createWriterFor makes the writer the owner of the stream, which is why out is a
    // raw pointer here.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(out, 44100.0, 1, 16, metadata, 0));

    if (writer == nullptr)
    {
        // When no writer is created the stream still belongs to the caller, so it has to be
        // deleted here. The empty block returned next marks the failure.
        delete out;
        return {};
    }

    juce::AudioSampleBuffer buffer(1, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample(0, i, 0.25f * std::sin(0.01f * static_cast<float>(i)));

    writer->writeFromAudioSampleBuffer(buffer, 0, length);
    // Destroying the writer completes the file header and deletes the stream, which trims the
    // block to the bytes written. Returning the block before this would hand back an unfinished
    // file.
    writer.reset();
    return block;
}

// What a single load produced. Both members start out empty, so whatever the tests find in them
// was put there by loadData.
struct LoadedAudio
{
    juce::AudioSampleBuffer buffer;
    juce::var metadata;
};

LoadedAudio loadAudio(const juce::MemoryBlock& block)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    LoadedAudio loaded;
    // The stream reads the block in place without copying it, so the block has to outlive this
    // call.
    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(block, false), 0, loaded.buffer,
                          loaded.metadata);
    return loaded;
}

// Loop metadata under the keys the WAV writer understands. The numbers are sample positions and
// come back unshifted: wavLoop(100, 199) is expected to load as 100 and 199, with no conversion
// between inclusive and exclusive ends.
juce::StringPairArray wavLoop(int start, int end)
{
    juce::StringPairArray values;
    values.set("NumSampleLoops", "1");
    values.set("Loop0Start", juce::String(start));
    values.set("Loop0End", juce::String(end));
    return values;
}

/** An AIFF sustain loop between the markers with identifiers 1 and 2 at the given offsets. */
juce::StringPairArray aiffLoop(int type, int startOffset, int endOffset)
{
    juce::StringPairArray values;
    values.set("MidiUnityNote", "60");
    values.set("Loop0Type", juce::String(type));
    // An AIFF loop refers to markers by identifier instead of holding positions. The loop's start
    // names marker 1, and the cue entry with identifier 1 carries startOffset; marker 2 does the
    // same for endOffset. If the identifiers stopped matching, the loop would have no positions to
    // resolve to.
    values.set("Loop0StartIdentifier", "1");
    values.set("Loop0EndIdentifier", "2");
    values.set("NumCuePoints", "2");
    values.set("NumCueLabels", "2");
    values.set("Cue0Identifier", "1");
    values.set("Cue0Offset", juce::String(startOffset));
    values.set("Cue1Identifier", "2");
    values.set("Cue1Offset", juce::String(endOffset));
    values.set("CueLabel0Identifier", "1");
    values.set("CueLabel0Text", "start");
    values.set("CueLabel1Identifier", "2");
    values.set("CueLabel1Text", "end");
    return values;
}

// One row of a loop table: the metadata to write, and the loop expected after loading. The name
// appears in failure messages through SCOPED_TRACE.
struct LoopCase
{
    const char* name;
    juce::StringPairArray metadata;
    int start, end;
    bool enabled;
};

/** Loads a mono file of the given length written with each case's metadata and checks the loop it reports. */
void expectLoops(juce::AudioFormat& format, int length, const std::vector<LoopCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto loaded = loadAudio(writeAudioFile(format, length, c.metadata));

        // A wrong length ends the whole helper, so the remaining cases are skipped. The loop ends
        // are limited by the length, which makes the later checks meaningless without it.
        ASSERT_EQ(loaded.buffer.getNumSamples(), length);
        EXPECT_EQ(loaded.buffer.getNumChannels(), 1);
        // The rate matches the fixed 44100.0 that writeAudioFile passes to the writer.
        EXPECT_DOUBLE_EQ(static_cast<double>(loaded.metadata["SampleRate"]), 44100.0);
        EXPECT_EQ(static_cast<int>(loaded.metadata["LoopStart"]), c.start);
        EXPECT_EQ(static_cast<int>(loaded.metadata["LoopEnd"]), c.end);
        EXPECT_EQ(static_cast<bool>(loaded.metadata["LoopEnabled"]), c.enabled);
    }
}

TEST(PoolHelpers, KindsAndNames)
{
    // The file type and the pool name are separate mappings and need not resemble each other:
    // TextData maps to AdditionalSourceCode here but to "AdditionalDataPool" below.
    EXPECT_EQ(PoolHelpers::getPoolType<PoolHelpers::AudioData>(), FileHandlerBase::AudioFiles);
    EXPECT_EQ(PoolHelpers::getPoolType<PoolHelpers::ImageData>(), FileHandlerBase::Images);
    EXPECT_EQ(PoolHelpers::getPoolType<PoolHelpers::SampleMapData>(), FileHandlerBase::SampleMaps);
    EXPECT_EQ(PoolHelpers::getPoolType<PoolHelpers::MidiData>(), FileHandlerBase::MidiFiles);
    EXPECT_EQ(PoolHelpers::getPoolType<PoolHelpers::TextData>(), FileHandlerBase::AdditionalSourceCode);

    EXPECT_EQ(PoolHelpers::getPoolName<PoolHelpers::AudioData>().toString(), "AudioFilePool");
    EXPECT_EQ(PoolHelpers::getPoolName<PoolHelpers::ImageData>().toString(), "ImagePool");
    EXPECT_EQ(PoolHelpers::getPoolName<PoolHelpers::SampleMapData>().toString(), "SampleMapPool");
    EXPECT_EQ(PoolHelpers::getPoolName<PoolHelpers::MidiData>().toString(), "MidiFilePool");
    EXPECT_EQ(PoolHelpers::getPoolName<PoolHelpers::TextData>().toString(), "AdditionalDataPool");
}

TEST(PoolHelpers, WavLoopPointsAreLimitedToTheFile)
{
    juce::WavAudioFormat wav;
    // The end is limited to the sample count, not to the last index: 99999 in a file of 50000
    // samples becomes 50000. A loop of no length, 300 to 300, keeps its points but is reported as
    // disabled. Without loop metadata the properties are still present, as 0, 0 and false.
    expectLoops(wav, 50000,
                {
                    {"end past the file", wavLoop(100, 99999), 100, 50000, true},
                    {"inside the file", wavLoop(100, 199), 100, 199, true},
                    {"start equals end", wavLoop(300, 300), 300, 300, false},
                    {"no loop metadata", {}, 0, 0, false},
                });
}

TEST(PoolHelpers, WavMetadataPropertiesKeepTheirOrder)
{
    juce::WavAudioFormat wav;
    const auto loaded = loadAudio(writeAudioFile(wav, 1000, wavLoop(10, 20)));
    auto* object = loaded.metadata.getDynamicObject();
    ASSERT_NE(object, nullptr);

    const auto& properties = object->getProperties();
    // The exact count matters as well as the order: a fifth property would change the stored
    // metadata even if these four stayed in place.
    ASSERT_EQ(properties.size(), 4);
    EXPECT_EQ(properties.getName(0).toString(), "SampleRate");
    EXPECT_EQ(properties.getName(1).toString(), "LoopEnabled");
    EXPECT_EQ(properties.getName(2).toString(), "LoopStart");
    EXPECT_EQ(properties.getName(3).toString(), "LoopEnd");
}

// The pool data files store the metadata in the order it was set: each kind's names in their order.
TEST(PoolHelpers, MetadataPropertyNamesAndOrder)
{
    // Joins the property names in their stored order, so one string comparison covers names, order
    // and count. A value that holds no object gives an empty string, which fails the comparison
    // instead of dereferencing null.
    const auto namesOf = [](const juce::var& metadata)
    {
        juce::StringArray names;

        if (auto* object = metadata.getDynamicObject())
            for (const auto& nv : object->getProperties())
                names.add(nv.name.toString());

        return names.joinIntoString("|");
    };

    // The two images differ in width alone. 4 by 2 halves evenly and gets the second property,
    // while 5 by 2 has an odd width and gets just "Size".
    juce::var image, oddImage, map, aiff;
    PoolHelpers::fillMetadata(juce::Image(juce::Image::ARGB, 4, 2, true), image);
    PoolHelpers::fillMetadata(juce::Image(juce::Image::ARGB, 5, 2, true), oddImage);

    juce::ValueTree tree("samplemap");
    // MicPositions is set before ID on purpose: the expected list starts with ID, so the order
    // comes from fillMetadata and not from the tree. The round robin and save mode properties are
    // left unset, yet their names must still appear.
    tree.setProperty("MicPositions", "A;", nullptr);
    tree.setProperty("ID", "M", nullptr);
    PoolHelpers::fillMetadata(tree, map);

    juce::AiffAudioFormat aiffFormat;
    aiff = loadAudio(writeAudioFile(aiffFormat, 1000, aiffLoop(1, 100, 900))).metadata;

    EXPECT_EQ(namesOf(image), "Size|Non-retina size: ");
    EXPECT_EQ(namesOf(oddImage), "Size");
    EXPECT_EQ(namesOf(map), "ID|Round Robin Groups|Sample Mode|Mic Positions|Samples");
    EXPECT_EQ(namesOf(aiff), "SampleRate|LoopEnabled|LoopStart|LoopEnd");
}

TEST(PoolHelpers, AiffSustainLoop)
{
    juce::AiffAudioFormat aiff;
    // The rules match the WAV ones: an end marker at 5000 is cut to the 1000 samples of the file,
    // and equal markers disable the loop. A play mode of 0 disables it too, but the marker
    // positions 100 and 900 are still reported.
    expectLoops(aiff, 1000,
                {
                    {"forward loop", aiffLoop(1, 100, 900), 100, 900, true},
                    {"end marker past the file", aiffLoop(1, 100, 5000), 100, 1000, true},
                    {"both markers at one position", aiffLoop(1, 400, 400), 400, 400, false},
                    {"no loop play mode", aiffLoop(0, 100, 900), 100, 900, false},
                    {"no instrument chunk", {}, 0, 0, false},
                });
}

TEST(PoolHelpers, UnreadableAudioLeavesDataAndMetadataUntouched)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The shape of 2 by 10 and the one non-zero sample act as markers. A resize would show in the
    // counts, and a clear that kept the shape would show in the sample.
    juce::AudioSampleBuffer buffer(2, 10);
    buffer.clear();
    buffer.setSample(1, 3, 0.5f);
    juce::var metadata("keep me");

    const juce::String junk("this is not audio at all, just some text that no reader takes");
    // The text is plain ASCII, so its character count equals its byte count.
    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(junk.toRawUTF8(), junk.length(), true), 0,
                          buffer, metadata);

    EXPECT_EQ(buffer.getNumChannels(), 2);
    EXPECT_EQ(buffer.getNumSamples(), 10);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 3), 0.5f);
    EXPECT_EQ(metadata.toString(), "keep me");
}

/** The offset of a chunk's identifier in a WAV or AIFF file, or -1. */
int findChunk(const juce::MemoryBlock& block, const char* id)
{
    const auto* bytes = static_cast<const char*>(block.getData());

    // The search starts after the 12 bytes of container identifier, size and form type. The bound
    // keeps the identifier and the four size bytes after it inside the block, so callers can patch
    // the size at the returned offset plus 4. It steps byte by byte instead of from chunk to
    // chunk, so the first match wins wherever it lies.
    for (int i = 12; i + 8 <= static_cast<int>(block.getSize()); ++i)
        if (std::memcmp(bytes + i, id, 4) == 0)
            return i;

    return -1;
}

/** A mono 16-bit AIFF of ten frames whose "MARK" chunk claims a number of
    markers and holds the given bytes of markers after the count. */
juce::MemoryBlock aiffWithMarkers(int numMarkers, const std::vector<std::uint8_t>& markers)
{
    juce::MemoryOutputStream out;
    // Writes one chunk as identifier, big-endian size and body. An odd body is followed by a pad
    // byte that the size does not count, because chunks have to start at even offsets.
    auto chunk = [&out](const char* id, const std::vector<std::uint8_t>& body)
    {
        out.write(id, 4);
        out.writeIntBigEndian(static_cast<int>(body.size()));
        out.write(body.data(), body.size());

        if (body.size() % 2 != 0)
            out.writeByte(0);
    };

    // The count is stored as two big-endian bytes and is independent of the marker bytes given:
    // 57000 becomes 0xDE and 0xA8 even if the chunk has room for far fewer.
    std::vector<std::uint8_t> mark = {static_cast<std::uint8_t>(numMarkers >> 8),
                                      static_cast<std::uint8_t>(numMarkers & 0xff)};
    mark.insert(mark.end(), markers.begin(), markers.end());

    out.write("FORM", 4);
    // A placeholder for the container size, which is filled in below once the total length is
    // known.
    out.writeIntBigEndian(0);
    out.write("AIFF", 4);
    // one channel, ten frames, 16 bits, 44100 Hz as an 80-bit number
    chunk("COMM", {0, 1, 0, 0, 0, 10, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    chunk("MARK", mark);
    // Eight bytes for the offset and block size fields, then ten frames of two bytes each, all
    // silent.
    chunk("SSND", std::vector<std::uint8_t>(8 + 20, 0));

    juce::MemoryBlock block(out.getData(), out.getDataSize());
    // The container size leaves out its own four bytes and the four of "FORM" before it, hence the
    // 8. AIFF numbers are big-endian, so the value is swapped on little-endian machines before its
    // bytes are copied in.
    const auto formSize = juce::ByteOrder::swapIfLittleEndian(static_cast<juce::uint32>(block.getSize() - 8));
    std::memcpy(static_cast<char*>(block.getData()) + 4, &formSize, 4);
    return block;
}

// The toolkit's AIFF reader divides by the frame size in its constructor and
// files a marker at a time into a list it searches for each; its readers
// size buffers for the chunks they read by what the chunks claim.
TEST(PoolHelpers, AudioHeadersTheToolkitCannotReadAreRefusedBeforeIt)
{
    juce::AiffAudioFormat aiffFormat;
    const auto good = writeAudioFile(aiffFormat, 1000, aiffLoop(1, 100, 900));
    const auto comm = findChunk(good, "COMM");
    ASSERT_GT(comm, 0);

    juce::WavAudioFormat wavFormat;
    const auto goodWav = writeAudioFile(wavFormat, 1000, wavLoop(100, 900));
    const auto smpl = findChunk(goodWav, "smpl");
    ASSERT_GT(smpl, 0);
    auto hugeSmpl = goodWav;
    // Offset 4 from the identifier is the chunk's size field. Setting its four bytes to 0xff
    // claims just under 4 GB while the file itself stays small.
    std::memset(static_cast<char*>(hugeSmpl.getData()) + smpl + 4, 0xff, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        bool readable;
    };

    // Returns a copy of the good file with one 16-bit big-endian field of the COMM chunk replaced.
    // The 8 skips the chunk's identifier and size; offset 0 is then the channel count, and offset
    // 6 the sample size, after two bytes of channels and four of frame count.
    auto withComm = [&](int offset, std::uint8_t high, std::uint8_t low)
    {
        auto copy = good;
        static_cast<std::uint8_t*>(copy.getData())[comm + 8 + offset] = high;
        static_cast<std::uint8_t*>(copy.getData())[comm + 8 + offset + 1] = low;
        return copy;
    };

    // an empty name takes its count byte and a pad byte
    const std::vector<std::uint8_t> twoMarkers = {0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 8, 1, 'x'};

    // A sample size of 4 is refused like 0, since one channel of 4 bits makes 4 / 8 = 0 whole
    // bytes per frame. A marker takes at least 8 bytes, so 57,000 of them would need 456,000 bytes
    // where the chunk holds 180. The overlong name claims 200 bytes with one present.
    const Case cases[] = {
        {"as written", good, true},
        {"sample size 0", withComm(6, 0, 0), false},
        {"sample size 4", withComm(6, 0, 4), false},
        {"no channels", withComm(0, 0, 0), false},
        {"markers that fit", aiffWithMarkers(2, twoMarkers), true},
        {"57,000 markers claimed in a small file", aiffWithMarkers(57000, std::vector<std::uint8_t>(180, 0)), false},
        {"a name running past the chunk", aiffWithMarkers(1, {0, 1, 0, 0, 0, 2, 200, 'x'}), false},
        {"a WAV file as written", goodWav, true},
        {"a WAV loop chunk claiming 4 GB", hugeSmpl, false},
    };

    for (const auto& c : cases)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        // Every file in the table is mono, so starting with two channels lets the channel count
        // alone show whether the buffer was replaced.
        juce::AudioSampleBuffer buffer(2, 10);
        buffer.clear();
        juce::var metadata("keep me");
        PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(c.file, false), 0, buffer, metadata);

        // A refused file must leave both the metadata and the buffer as they were, and a readable
        // one must replace both.
        EXPECT_EQ(metadata.toString() != "keep me", c.readable) << c.name;
        EXPECT_EQ(buffer.getNumChannels() == 1, c.readable) << c.name;
    }
}

TEST(PoolHelpers, AHeaderClaimingMoreAudioThanTheStreamHoldsIsCut)
{
    juce::WavAudioFormat wav;
    auto block = writeAudioFile(wav, 1000, {});
    ASSERT_GT(block.getSize(), 44u);

    // The data chunk claims 2^28 frames of 16-bit mono.
    auto* bytes = static_cast<char*>(block.getData());
    int dataChunk = -1;

    for (int i = 12; i + 8 <= static_cast<int>(block.getSize()); ++i)
        if (std::memcmp(bytes + i, "data", 4) == 0)
        {
            dataChunk = i;
            break;
        }

    ASSERT_GE(dataChunk, 0);
    // The size field counts bytes: 2^29 bytes at two per frame make 2^28 frames. WAV stores
    // numbers in little-endian order, so the swap applies on big-endian machines.
    const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(1u << 29));
    std::memcpy(bytes + dataChunk + 4, &claimed, 4);

    const auto loaded = loadAudio(block);

    EXPECT_EQ(loaded.buffer.getNumChannels(), 1);
    // At most the frames the whole stream, header included, could hold.
    EXPECT_GE(loaded.buffer.getNumSamples(), 1000);
    // Halving works because a mono 16-bit frame takes two bytes. The limit lies a little above
    // 1000 because the header is counted too: with a 44-byte header, 2044 / 2 would allow 1022
    // frames.
    EXPECT_LE(static_cast<size_t>(loaded.buffer.getNumSamples()), block.getSize() / 2);
}

TEST(PoolHelpers, ImageMetadata)
{
    struct Case
    {
        int w, h;
        const char* size;
        const char* nonRetina;
    };

    // The half size appears when both sides are even, as 1280 by 760 gives 640 by 380. One odd
    // side, whether width or height, is enough to leave the property out, which a null nonRetina
    // stands for.
    const Case cases[] = {
        {1280, 760, "1280 px x 760 px", "640 px x 380 px"},
        {75, 40, "75 px x 40 px", nullptr},
        {40, 75, "40 px x 75 px", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        juce::var metadata;
        PoolHelpers::fillMetadata(juce::Image(juce::Image::ARGB, c.w, c.h, true), metadata);

        EXPECT_EQ(metadata["Size"].toString(), c.size);

        if (c.nonRetina != nullptr)
            EXPECT_EQ(metadata["Non-retina size: "].toString(), c.nonRetina);
        else
            EXPECT_FALSE(metadata.hasProperty("Non-retina size: "));
    }
}

TEST(PoolHelpers, MetadataGoesOntoAnExistingObject)
{
    // The var takes a reference to the object, so the raw pointer stays usable while metadata
    // holds it. Comparing pointers afterwards shows that the properties were added to this object
    // and not to a replacement.
    auto* object = new juce::DynamicObject();
    object->setProperty("ChunkStart", 12);
    juce::var metadata(object);

    PoolHelpers::fillMetadata(juce::Image(juce::Image::RGB, 4, 2, true), metadata);

    EXPECT_EQ(metadata.getDynamicObject(), object);
    EXPECT_EQ(static_cast<int>(metadata["ChunkStart"]), 12);
    EXPECT_EQ(metadata["Size"].toString(), "4 px x 2 px");
}

TEST(PoolHelpers, ImageLoadGoesIntoTheImageCache)
{
    juce::Image image(juce::Image::ARGB, 6, 4, true);
    image.setPixelAt(1, 1, juce::Colours::red);

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);

    const std::int64_t hash = 0x5eed1234abcdLL;
    // No formats are registered here, as the image load does not depend on them.
    juce::AudioFormatManager formats;
    juce::Image loaded;
    juce::var metadata;

    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(png.getMemoryBlock(), true), hash, loaded,
                          metadata);

    ASSERT_TRUE(loaded.isValid());
    EXPECT_EQ(loaded.getPixelAt(1, 1), juce::Colours::red);
    EXPECT_EQ(metadata["Size"].toString(), "6 px x 4 px");
    // Image equality compares the shared pixel data and not the colours, so this holds if the
    // cache has the very image that was returned, stored under the given hash.
    EXPECT_EQ(juce::ImageCache::getFromHashCode(hash), loaded);
}

// Image files on disk are untrusted: truncated or bit-flipped PNG and JPEG files load as null images (or as
// whatever the decoder recovers), never crash, and still get their metadata.
TEST(PoolHelpers, CorruptImageFilesLoadWithoutCrashing)
{
    juce::Image image(juce::Image::ARGB, 24, 16, true);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            image.setPixelAt(
                x, y, juce::Colour::fromRGB(static_cast<juce::uint8>(x * 10), static_cast<juce::uint8>(y * 15), 90));

    const auto encode = [&image](juce::ImageFileFormat&& format)
    {
        juce::MemoryOutputStream out;
        format.writeImageToStream(image, out);
        return out.getMemoryBlock();
    };

    const juce::File folder = test::uniqueTempFolder("PoolHelpersImages");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("image.bin");

    // Writes the bytes over the same file and loads it through a file stream. The checks use
    // EXPECT because an ASSERT returns without a value, which a lambda returning an image cannot
    // do. "Size" is required even when the image comes back null.
    const auto loadFile = [&file](const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        juce::AudioFormatManager formats;
        juce::Image loaded;
        juce::var metadata;
        PoolHelpers::loadData(formats, file.createInputStream(), 77, loaded, metadata);
        EXPECT_TRUE(metadata.hasProperty("Size"));
        return loaded;
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } files[] = {{"png", encode(juce::PNGImageFormat())}, {"jpeg", encode(juce::JPEGImageFormat())}};

    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        ASSERT_GT(f.bytes.getSize(), 32u);

        const auto intact = loadFile(f.bytes);
        ASSERT_TRUE(intact.isValid());
        EXPECT_EQ(intact.getWidth(), 24);

        // Cuts the file at every fifth length, from 1 byte up to just below the full size.
        for (size_t length = 1; length < f.bytes.getSize(); length += 5)
        {
            SCOPED_TRACE("truncated to " + std::to_string(length));
            const auto loaded = loadFile(juce::MemoryBlock(f.bytes.getData(), length));

            if (loaded.isValid())
            {
                EXPECT_LE(loaded.getWidth(), 24);
            }
        }

        for (size_t pos = 0; pos < f.bytes.getSize(); ++pos)
        {
            SCOPED_TRACE("flipped at " + std::to_string(pos));
            auto flipped = f.bytes;
            // Flips one bit in each byte, moving to the next bit position with each byte: byte 0
            // has bit 0 flipped, byte 9 has bit 1.
            static_cast<juce::uint8*>(flipped.getData())[pos] ^= static_cast<juce::uint8>(1u << (pos % 8));
            // The image is ignored because a flipped bit may change its dimensions or make it
            // unreadable. The checks inside loadFile still apply.
            loadFile(flipped);
        }
    }

    folder.deleteRecursively();
}

TEST(PoolHelpers, SampleMapFromFileAndFromStream)
{
    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings", nullptr);
    map.setProperty("RRGroupAmount", 3, nullptr);
    map.setProperty("SaveMode", 2, nullptr);
    map.setProperty("MicPositions", "Close;Far;", nullptr);
    map.appendChild(juce::ValueTree("sample"), nullptr);
    map.appendChild(juce::ValueTree("sample"), nullptr);

    auto folder = test::uniqueTempFolder("PoolHelpersMap");
    folder.createDirectory();
    auto file = folder.getChildFile("Strings.xml");
    ASSERT_TRUE(map.createXml()->writeTo(file));

    // The same map is also written in the binary tree format, so loadData has to cope with XML
    // from a file stream and binary data from a memory stream.
    juce::MemoryOutputStream binary;
    map.writeToStream(binary);

    juce::AudioFormatManager formats;
    juce::ValueTree fromFile, fromStream;
    juce::var fileMetadata, streamMetadata;

    PoolHelpers::loadData(formats, std::make_unique<juce::FileInputStream>(file), 0, fromFile, fileMetadata);
    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(binary.getMemoryBlock(), true), 0,
                          fromStream, streamMetadata);
    folder.deleteRecursively();

    // XML stores property values as text, so 3 comes back as "3". The comparison still succeeds
    // because var equality converts between the two.
    EXPECT_TRUE(fromFile.isEquivalentTo(map));
    EXPECT_TRUE(fromStream.isEquivalentTo(map));

    for (const auto& metadata : {fileMetadata, streamMetadata})
    {
        EXPECT_EQ(metadata["ID"].toString(), "Strings");
        EXPECT_EQ(static_cast<int>(metadata["Round Robin Groups"]), 3);
        // The metadata uses its own names and values: RRGroupAmount appears as "Round Robin
        // Groups", SaveMode 2 as "Monolith", and "Samples" is the number of child trees.
        EXPECT_EQ(metadata["Sample Mode"].toString(), "Monolith");
        EXPECT_EQ(metadata["Mic Positions"].toString(), "Close;Far;");
        EXPECT_EQ(static_cast<int>(metadata["Samples"]), 2);
    }

    map.setProperty("SaveMode", 0, nullptr);
    juce::var singleFiles;
    PoolHelpers::fillMetadata(map, singleFiles);
    EXPECT_EQ(singleFiles["Sample Mode"].toString(), "Single files");
}

TEST(PoolHelpers, CorruptSampleMapStreamGivesAnInvalidTree)
{
    const char bytes[] = {'\x09', 's', 'a', 'm', 'p', 'l', 'e', '\x7f', '\x7f', '\x7f'};
    juce::AudioFormatManager formats;
    juce::ValueTree tree;
    juce::var metadata;

    // The array has no terminating zero, so sizeof gives exactly the bytes listed.
    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(bytes, sizeof(bytes), false), 0, tree,
                          metadata);

    EXPECT_FALSE(tree.isValid());
    EXPECT_FALSE(PoolHelpers::isValid(tree));
}

TEST(PoolHelpers, MidiSizeUsesTheTicksPerQuarterNote)
{
    struct Case
    {
        int timeFormat;
        std::int64_t expected;
    };

    // The last event sits at tick 960.
    const Case cases[] = {{480, 8}, {96, 40}, {0, 40}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timeFormat);
        PoolHelpers::MidiData data;
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0.0);
        track.addEvent(juce::MidiMessage::noteOff(1, 60), 960.0);
        data->addTrack(track);
        data->setTicksPerQuarterNote(c.timeFormat);

        // The size is four bytes per quarter note: 960 / 480 = 2 quarters give 8, and 960 / 96 =
        // 10 give 40. A time format of 0 gives the same 40 as 96, so it is treated as 96 and not
        // used as a divisor.
        EXPECT_EQ(PoolHelpers::getDataSize(data), c.expected);
    }
}

TEST(PoolHelpers, MidiAndTextLoads)
{
    juce::MidiFile file;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 64, 0.5f), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 64), 96.0);
    file.addTrack(track);
    file.setTicksPerQuarterNote(96);

    juce::MemoryOutputStream midiBytes;
    ASSERT_TRUE(file.writeTo(midiBytes));

    juce::AudioFormatManager formats;
    PoolHelpers::MidiData midi;
    // The id is set before loading, and the "ID" metadata below is expected to carry it, so
    // loading must read it from the object it fills.
    midi.setId("Groove");
    juce::var midiMetadata;
    PoolHelpers::loadData(formats, std::make_unique<juce::MemoryInputStream>(midiBytes.getMemoryBlock(), true), 0, midi,
                          midiMetadata);

    ASSERT_EQ(midi->getNumTracks(), 1);
    // The note-off is paired with its note-on.
    const auto* loadedTrack = midi->getTrack(0);
    // At least two, because a MIDI file track also ends with an end-of-track event that may be
    // read back as a third.
    ASSERT_GE(loadedTrack->getNumEvents(), 2);
    EXPECT_TRUE(loadedTrack->getEventPointer(0)->message.isNoteOn());
    // An unpaired note-on would give -1 here.
    EXPECT_EQ(loadedTrack->getIndexOfMatchingKeyUp(0), 1);
    EXPECT_EQ(midiMetadata["ID"].toString(), "Groove");
    EXPECT_TRUE(PoolHelpers::isValid(midi));

    PoolHelpers::TextData text;
    juce::var textMetadata;
    const juce::String content("Content.makeFrontInterface(600, 500);");
    PoolHelpers::loadData(formats,
                          std::make_unique<juce::MemoryInputStream>(content.toRawUTF8(), content.length(), true), 0,
                          text, textMetadata);

    EXPECT_EQ(*text.get(), content);
    EXPECT_EQ(PoolHelpers::getDataSize(text), content.length());
    // Text has no properties to report, but the metadata still becomes an object, an empty one,
    // instead of staying void.
    EXPECT_TRUE(textMetadata.isObject());
    EXPECT_EQ(textMetadata.getDynamicObject()->getProperties().size(), 0);
}

TEST(PoolHelpers, SizesAndValidity)
{
    // Samples are 4-byte floats, so 2 * 100 * 4 = 800. The ARGB image below has 4 bytes per pixel,
    // so 10 * 3 * 4 = 120.
    EXPECT_EQ(PoolHelpers::getDataSize(juce::AudioSampleBuffer(2, 100)), 800);
    EXPECT_EQ(PoolHelpers::getDataSize(juce::Image(juce::Image::ARGB, 10, 3, true)), 120);
    EXPECT_EQ(PoolHelpers::getDataSize(juce::Image()), 0);

    // An audio buffer needs at least one channel and one sample; either count at zero makes it
    // invalid.
    EXPECT_TRUE(PoolHelpers::isValid(juce::AudioSampleBuffer(1, 1)));
    EXPECT_FALSE(PoolHelpers::isValid(juce::AudioSampleBuffer(1, 0)));
    EXPECT_FALSE(PoolHelpers::isValid(juce::AudioSampleBuffer(0, 10)));
    EXPECT_FALSE(PoolHelpers::isValid(juce::Image()));
    EXPECT_FALSE(PoolHelpers::isValid(juce::ValueTree()));

    PoolHelpers::MidiData unnamed;
    EXPECT_FALSE(PoolHelpers::isValid(unnamed));

    // A new TextData already holds a string that can be written through get(), and its validity
    // follows the content: invalid while empty, valid after the assignment.
    PoolHelpers::TextData empty;
    EXPECT_FALSE(PoolHelpers::isValid(empty));
    *empty.get() = "x";
    EXPECT_TRUE(PoolHelpers::isValid(empty));
}

} // namespace
} // namespace runa

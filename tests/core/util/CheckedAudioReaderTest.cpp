/*
 * Builds audio files in memory, byte by byte, and opens them through CheckedAudioReader to see
 * which are refused, how many frames a reader reports and which metadata it keeps. The helpers lay
 * out the chunks of WAV, RF64 and AIFF files with their sizes, and openBytes turns the result into
 * a reader. Two tests also open the same bytes with the toolkit's own reader, to show that its
 * result differs. Tests that need a path write to a temporary folder and delete it at their end.
 */
#include "core/util/CheckedAudioReader.h"

#include "tests/CostGrowth.h"
#include "tests/CraftedAudioFiles.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace runa
{
namespace
{

namespace crafted = test::crafted_audio;

// Opens the bytes through formats that are registered once, on the first call, and shared by later
// calls. The stream keeps its own copy of the block (the true), so the reader does not depend on
// the caller's block, which may be a temporary. A refused file gives null.
std::unique_ptr<juce::AudioFormatReader> openBytes(const juce::MemoryBlock& block)
{
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    return CheckedAudioReader::open(formats, std::make_unique<juce::MemoryInputStream>(block, true));
}

TEST(CheckedAudioReader, OpensOnlyWhatTheBytesCanHold)
{
    constexpr std::int64_t refused = -1;

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        std::int64_t maxLength; // refused: no reader
        std::int64_t minLength;
    };

    // The header claims 4294967295 frames. The bound is the file's size times maxFramesPerByte, so
    // it follows the crafted file when that changes; the size is cast first to have the product in
    // 64 bits.
    const auto hugeFlac = crafted::flacClaimingFrames(0xffffffffu);
    const auto hugeFlacBound = static_cast<std::int64_t>(hugeFlac.getSize()) * CheckedAudioReader::maxFramesPerByte;

    {
        // the toolkit's reader believes the claim
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> plain(
            flac.createReaderFor(new juce::MemoryInputStream(hugeFlac, false), true));
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(plain->lengthInSamples, 0xffffffffu);
    }

    // 46 / 4 is a division of whole numbers and gives 11, so that file may report from 0 to 11
    // frames. The cases of 64 and 65 channels mark the border between opened and refused, with 2
    // frames in each.
    const Case cases[] = {
        {"a WAV as written", crafted::wav(2, 1000), 1000, 1000},
        {"a WAV whose data claims 4 GB", crafted::wavClaimingGigabytes(), 46 / 4, 0},
        {"an AIFF of 0-bit samples", crafted::aiffWithoutSampleSize(), refused, refused},
        {"a FLAC as written", crafted::flacClaimingFrames(16), 16, 16},
        {"a FLAC claiming 2^32 frames", hugeFlac, hugeFlacBound, 0},
        {"64 channels", crafted::wav(64, 2), 2, 2},
        {"65 channels", crafted::wav(65, 2), refused, refused},
        {"no audio at all", juce::MemoryBlock("not audio, only text", 20), refused, refused},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reader = openBytes(c.file);

        if (c.maxLength == refused)
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }

        ASSERT_NE(reader, nullptr);
        EXPECT_LE(reader->lengthInSamples, c.maxLength);
        EXPECT_GE(reader->lengthInSamples, c.minLength);
    }
}

/** A mono 16-bit WAV of 100 frames with a chunk of metadata of the given
    name before its audio or after it; an RF64 file takes its audio's
    length from its "ds64" chunk. */
juce::MemoryBlock wavWithChunk(const char* name, const juce::MemoryBlock& body, bool afterAudio = false,
                               bool rf64 = false)
{
    using namespace crafted;
    constexpr std::uint32_t frames = 100, audioBytes = frames * 2;
    const auto chunkSize = static_cast<std::uint32_t>(body.getSize());
    const std::vector<std::uint8_t> bodyBytes(static_cast<const std::uint8_t*>(body.getData()),
                                              static_cast<const std::uint8_t*>(body.getData()) + body.getSize());
    // The size field holds the body's length without the pad byte: a body of 5 bytes gets the size
    // 5 and one zero after it, so that the next chunk starts at an even offset, as RIFF requires.
    const auto pad = std::vector<std::uint8_t>(chunkSize & 1, 0);
    const auto fmt =
        bytes({text("fmt "), le(16, 4), le(1, 2), le(1, 2), le(44100, 4), le(88200, 4), le(2, 2), le(16, 2)});
    const auto audio =
        bytes({text("data"), le(rf64 ? 0xffffffffu : audioBytes, 4), std::vector<std::uint8_t>(audioBytes, 0)});
    const auto metadata = bytes({text(name), le(chunkSize, 4), bodyBytes, pad});

    juce::MemoryBlock chunks;
    chunks.append(fmt.getData(), fmt.getSize());

    const juce::MemoryBlock* order[] = {&metadata, &audio};

    if (afterAudio)
        std::swap(order[0], order[1]);

    for (const auto* c : order)
        chunks.append(c->getData(), c->getSize());

    if (rf64)
    {
        // the sizes of the whole and the audio, as 64-bit numbers
        const auto riffSize = static_cast<std::uint32_t>(4 + 36 + chunks.getSize());
        // The 28 bytes are three 64-bit numbers, each written as a low half and a zero high half,
        // and a 32-bit table count of 0. With 8 bytes of name and size the chunk takes the 36
        // counted in riffSize; the other 4 there are those of "WAVE".
        auto ds64 = bytes({text("ds64"), le(28, 4), le(riffSize, 4), le(0, 4), le(audioBytes, 4), le(0, 4),
                           le(frames, 4), le(0, 4), le(0, 4)});
        ds64.append(chunks.getData(), chunks.getSize());
        chunks = ds64;
    }

    auto file = bytes({text(rf64 ? "RF64" : "RIFF"),
                       le(rf64 ? 0xffffffffu : static_cast<std::uint32_t>(4 + chunks.getSize()), 4), text("WAVE")});
    file.append(chunks.getData(), chunks.getSize());
    return file;
}

juce::MemoryBlock textBytes(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

TEST(CheckedAudioReader, XmlMetadataTheToolkitsParserCannotTakeIsPassedBy)
{
    // the toolkit's WAV reader parses these chunks with its XML parser, which
    // hangs on the first, overflows its stack on the second and reads past
    // the text on the third
    const auto hang = textBytes("<a> <?x?>b</a>");
    // These are 30000 * 3 + 30000 * 4 = 210000 bytes, well under the 1 MB that another case goes
    // past, so it is the depth and not the size that has this chunk passed by.
    const auto deep =
        textBytes(juce::String::repeatedString("<e>", 30000) + juce::String::repeatedString("</e>", 30000));
    const auto overRead = textBytes("<0>&<O>&#x;>");
    const auto ixml = textBytes("<BWFXML><IXML_VERSION>1.5</IXML_VERSION><ASWG><project>P</project></ASWG></BWFXML>");
    const auto axml = textBytes("<ebucore:ebuCoreMain><ebucore:coreMetadata><ebucore:identifier><dc:identifier>"
                                "ISRC:XX1234567890</dc:identifier></ebucore:identifier></ebucore:coreMetadata>"
                                "</ebucore:ebuCoreMain>");

    auto zeroPadded = ixml;
    zeroPadded.append(std::vector<char>(ixml.getSize(), 0).data(), ixml.getSize());
    auto badUtf8 = ixml;
    // Byte 20 is the N that ends the first IXML_VERSION. 0xc0 cannot occur in valid UTF-8, so the
    // text breaks inside the name of a tag.
    static_cast<char*>(badUtf8.getData())[20] = static_cast<char>(0xc0);

    juce::String manyAttributes("<BWFXML");

    for (int i = 0; i < 3000; ++i)
        manyAttributes << " a" << i << "=\"1\"";

    manyAttributes << "><IXML_VERSION>1.5</IXML_VERSION></BWFXML>";
    const auto large = textBytes("<BWFXML><IXML_VERSION>1.5</IXML_VERSION>" +
                                 juce::String::repeatedString("<x/>", 300000) + "</BWFXML>");

    // Where key is null, the metadata is not looked at, only the opening, the length, the reading
    // and the mapping. Each file must open with its 100 frames whether or not its chunk is read: a
    // bad chunk costs the metadata, not the audio.
    const struct
    {
        const char* name;
        juce::MemoryBlock file;
        const char* key; // of the metadata the chunk gives, when it is read
        bool read;
    } cases[] = {
        {"an iXML chunk", wavWithChunk("iXML", ixml), "IXML_VERSION", true},
        {"an iXML chunk padded with zeros, as the toolkit writes it", wavWithChunk("iXML", zeroPadded), "IXML_VERSION",
         true},
        {"an axml chunk", wavWithChunk("axml", axml), "ISRC", true},
        {"an iXML chunk after the audio", wavWithChunk("iXML", ixml, true), "IXML_VERSION", true},
        {"an RF64 file's iXML chunk after the audio", wavWithChunk("iXML", ixml, true, true), "IXML_VERSION", true},
        {"a processing instruction in an iXML chunk", wavWithChunk("iXML", hang), nullptr, false},
        {"a processing instruction in an axml chunk", wavWithChunk("axml", hang), nullptr, false},
        {"30,000 nested elements", wavWithChunk("iXML", deep), nullptr, false},
        {"an unknown entity", wavWithChunk("axml", overRead), nullptr, false},
        {"an RF64 file's deep iXML chunk after the audio", wavWithChunk("iXML", deep, true, true), nullptr, false},
        {"broken UTF-8", wavWithChunk("iXML", badUtf8), "IXML_VERSION", false},
        {"an element of 3,000 attributes", wavWithChunk("iXML", textBytes(manyAttributes)), "IXML_VERSION", false},
        {"a chunk over 1 MB", wavWithChunk("iXML", large), "IXML_VERSION", false},
    };

    const auto folder = test::uniqueTempFolder("checked-audio-xml");
    folder.createDirectory();
    juce::WavAudioFormat wav;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reader = openBytes(c.file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 100);

        if (c.key != nullptr)
        {
            EXPECT_EQ(reader->metadataValues.containsKey(c.key), c.read);
        }

        juce::AudioSampleBuffer audio;
        EXPECT_TRUE(CheckedAudioReader::readWhole(*reader, audio));

        // the mapped reader reads the header itself: a chunk it cannot take is not mapped
        const auto file = folder.getChildFile("a.wav");
        file.replaceWithData(c.file.getData(), c.file.getSize());
        // The mapped reader is destroyed at the end of each round, before the next case replaces
        // the file and before the folder is deleted.
        const auto mapped = CheckedAudioReader::openMemoryMapped(wav, file);
        EXPECT_EQ(mapped != nullptr, c.read);
    }

    folder.deleteRecursively();
}

/** A mono 16-bit WAV of 100 frames of the given chunks, then its audio. */
juce::MemoryBlock wavOfChunks(const std::vector<juce::MemoryBlock>& chunks)
{
    using namespace crafted;
    // The body starts with "WAVE", so its size is already the number the RIFF header needs. The
    // given chunks go in as they are and must bring their own name, size and pad byte.
    juce::MemoryBlock body = bytes(
        {text("WAVE"), text("fmt "), le(16, 4), le(1, 2), le(1, 2), le(44100, 4), le(88200, 4), le(2, 2), le(16, 2)});

    for (const auto& c : chunks)
        body.append(c.getData(), c.getSize());

    const auto audio = bytes({text("data"), le(200, 4), std::vector<std::uint8_t>(200, 0)});
    body.append(audio.getData(), audio.getSize());

    auto file = bytes({text("RIFF"), le(static_cast<std::uint32_t>(body.getSize()), 4)});
    file.append(body.getData(), body.getSize());
    return file;
}

std::vector<std::uint8_t> bytesOf(const juce::MemoryBlock& block)
{
    const auto* b = static_cast<const std::uint8_t*>(block.getData());
    return {b, b + block.getSize()};
}

juce::MemoryBlock chunkOf(const char* name, const std::vector<std::uint8_t>& body)
{
    using namespace crafted;
    return bytes({text(name), le(static_cast<std::uint32_t>(body.size()), 4), body,
                  std::vector<std::uint8_t>(body.size() & 1, 0)});
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& part)
{
    to.insert(to.end(), part.begin(), part.end());
}

/** A "smpl" chunk of n loops, the first from 10 to 90. */
juce::MemoryBlock sampleLoops(int n)
{
    using namespace crafted;
    // Nine 32-bit numbers, the eighth the count of loops, then six for each loop: 16000 loops make
    // 36 + 16000 * 24 = 384036 bytes. The starts run from 10 to 17 and repeat, before the end at
    // 90 and inside the 100 frames.
    std::vector<std::uint8_t> body;

    for (auto v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, static_cast<std::uint32_t>(n), 0u})
        append(body, le(v, 4));

    for (int i = 0; i < n; ++i)
        for (auto v : {static_cast<std::uint32_t>(i), 0u, 10u + static_cast<std::uint32_t>(i % 8), 90u, 0u, 0u})
            append(body, le(v, 4));

    return chunkOf("smpl", body);
}

/** A "cue " chunk of n points. */
juce::MemoryBlock cuePoints(int n)
{
    using namespace crafted;
    // The count comes first, then 24 bytes for each point. Identifiers start at 1, the same i + 1
    // that cueTexts writes, so text i belongs to point i; the offsets i % 100 stay within the 100
    // frames.
    std::vector<std::uint8_t> body = le(static_cast<std::uint32_t>(n), 4);

    for (int i = 0; i < n; ++i)
    {
        for (auto v : {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i)})
            append(body, le(v, 4));

        append(body, text("data"));

        for (auto v : {0u, 0u, static_cast<std::uint32_t>(i % 100)})
            append(body, le(v, 4));
    }

    return chunkOf("cue ", body);
}

/** A "LIST" "adtl" chunk of n texts of the given kind ("labl" or "note"),
    each of its cue and a name, or of the given length and as many zeros. */
juce::MemoryBlock cueTexts(int n, const char* kind, int length = -1)
{
    using namespace crafted;
    std::vector<std::uint8_t> body = text("adtl");

    for (int i = 0; i < n; ++i)
    {
        append(body, text(kind));

        // With a length given, the text has no cue identifier, only that many zeros and one more
        // when the length is odd. A length of 0 leaves just the name and the size, 8 bytes in all.
        if (length >= 0)
        {
            append(body, le(static_cast<std::uint32_t>(length), 4));
            append(body, std::vector<std::uint8_t>(static_cast<size_t>(length + (length & 1)), 0));
            continue;
        }

        append(body, le(8, 4));
        append(body, le(static_cast<std::uint32_t>(i + 1), 4));
        append(body, {'c', 'u', 'e', 0});
    }

    return chunkOf("LIST", body);
}

/** A mono 16-bit AIFF of 100 frames, n markers (identifiers 1 up), a
    sustain loop between the last two and n comments. */
juce::MemoryBlock aiffOfMarkers(int n)
{
    using namespace crafted;
    // Both chunks open with the same 16-bit count, so n can be at most 65535; comments is copied
    // here, while marks holds nothing but the count. AIFF numbers are big-endian, hence be and not
    // le.
    std::vector<std::uint8_t> marks = be(static_cast<std::uint32_t>(n), 2), comments = marks;

    for (int i = 0; i < n; ++i)
    {
        append(marks, be(static_cast<std::uint32_t>(i + 1), 2));
        append(marks, be(static_cast<std::uint32_t>(i % 100), 4));
        append(marks, {3, 'c', 'u', 'e'});

        append(comments, be(0, 4));
        append(comments, be(static_cast<std::uint32_t>(i + 1), 2));
        append(comments, be(2, 2));
        append(comments, {'c', 'm'});
    }

    std::vector<std::uint8_t> inst = {60, 0, 0, 127, 1, 127, 0, 0};

    // The loop names its ends by marker identifier, not by frame. Identifiers n - 1 and n belong
    // to the last two markers, so a reader that kept only the first ones would lose the loop; n
    // has to be at least 2 for both to exist.
    for (auto part :
         {be(1, 2), be(static_cast<std::uint32_t>(n - 1), 2), be(static_cast<std::uint32_t>(n), 2), be(0, 6)})
        append(inst, part);

    const std::vector<std::uint8_t> rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> body = text("AIFF");

    for (const auto& [name, part] : std::vector<std::pair<const char*, std::vector<std::uint8_t>>>{
             {"COMM", bytesOf(bytes({be(1, 2), be(100, 4), be(16, 2), rate}))},
             {"MARK", marks},
             {"COMT", comments},
             {"INST", inst},
             {"SSND", std::vector<std::uint8_t>(208, 0)}})
    {
        append(body, text(name));
        append(body, be(static_cast<std::uint32_t>(part.size()), 4));
        append(body, part);

        if (part.size() & 1)
            body.push_back(0);
    }

    return bytes({text("FORM"), be(static_cast<std::uint32_t>(body.size()), 4), body});
}

TEST(CheckedAudioReader, ManyLoopsCuesAndMarkersCostTheirBytesAndKeepTheLoops)
{
    // the toolkit's readers make several texts of each, at a cost far above
    // their bytes; a length of 0 has it read all the rest of the file for
    // each text
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock(int)> file;
        int loopStart, loopEnd; // what the sampler reads, -1 for none
    };

    const Case cases[] = {
        {"WAV loops", [](int n) { return wavOfChunks({sampleLoops(n)}); }, 10, 90},
        {"WAV cue points and their labels",
         [](int n) {
             return wavOfChunks({cuePoints(n), cueTexts(n, "labl")});
         },
         -1, -1},
        {"WAV notes, a list each",
         [](int n)
         {
             std::vector<juce::MemoryBlock> lists;

             for (int i = 0; i < n; ++i)
                 lists.push_back(cueTexts(1, "note"));

             return wavOfChunks(lists);
         },
         -1, -1},
        {"WAV loops, cues and labels together",
         [](int n) {
             return wavOfChunks({cuePoints(n), sampleLoops(n), cueTexts(n, "labl"), cueTexts(n, "note")});
         },
         10, 90},
        {"WAV labels of no length",
         [](int n) {
             // The loops stand behind the list, so finding 10 and 90 also shows that texts of no
             // length do not keep the reader from reaching the next chunk.
             return wavOfChunks({cueTexts(n / 4, "labl", 0), sampleLoops(n)});
         },
         10, 90},
        {"AIFF markers and comments, its loop between the last two", [](int n) { return aiffOfMarkers(n); },
         (16000 - 2) % 100, (16000 - 1) % 100},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = c.file(16000);
        const auto reader = openBytes(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 100);

        // each loop, cue, text or marker makes at most six entries
        EXPECT_LE(reader->metadataValues.size(), 3 * 6 * CheckedAudioReader::maxMarkers + 64);

        const auto& values = reader->metadataValues;

        // A WAV gives the ends of its loop as frames; the AIFF gives them as markers, whose frames
        // have to be looked up among the cues.
        if (c.loopStart >= 0 && values["MetaDataSource"] == "WAV")
        {
            EXPECT_EQ(values["Loop0Start"], juce::String(c.loopStart));
            EXPECT_EQ(values["Loop0End"], juce::String(c.loopEnd));
        }
        else if (c.loopStart >= 0)
        {
            // the cues of the markers the loop names
            juce::StringArray offsets;

            for (int i = 0; i < values["NumCuePoints"].getIntValue(); ++i)
                if (const auto id = values["CueLabel" + juce::String(i) + "Identifier"].getIntValue();
                    id == 16000 - 1 || id == 16000)
                    offsets.add(values["Cue" + juce::String(i) + "Offset"]);

            // Marker 15999 has index 15998 and so lies at frame 98, and marker 16000 lies at frame
            // 99: the text must be "98 99". Joining the offsets also checks that both markers were
            // kept, once each and in this order.
            EXPECT_EQ(offsets.joinIntoString(" "), juce::String(c.loopStart) + " " + juce::String(c.loopEnd));
        }

        juce::AudioSampleBuffer audio;
        EXPECT_TRUE(CheckedAudioReader::readWhole(*reader, audio));

        // Making the file is part of the measured work, as the lambda builds it on each call. With
        // four times the items a linear cost grows about 4 times and a quadratic one about 16
        // times, which the bound has to tell apart.
        const auto growth = test::costGrowthAtFourTimes([&](int n) { openBytes(c.file(n)); }, 4000);
        EXPECT_LT(growth, test::linearGrowthBound);
    }
}

TEST(CheckedAudioReader, ATextListThatEndsTheFileUnpaddedIsPassedBy)
{
    // the toolkit's reader walks the list to its padded end, past the
    // stream's, and never ends
    using namespace crafted;
    auto file = wavOfChunks({});
    const auto list = cueTexts(1, "labl");
    file.append(list.getData(), list.getSize());
    file.append("x", 1);
    // Points at the list's size field: back over the x and the list to its start, then on past the
    // 4 letters of "LIST". It is taken after the last append, as appending may move the bytes.
    auto* size = static_cast<std::uint8_t*>(file.getData()) + file.getSize() - list.getSize() - 1 + 4;
    // The 20 bytes of the list's body become 21, which takes in the x. The size is now odd and the
    // file ends where the pad byte would be. Adding to the lowest byte is enough, as 20 + 1
    // carries nothing over.
    size[0] = static_cast<std::uint8_t>(size[0] + 1);

    const auto riff = le(static_cast<std::uint32_t>(file.getSize() - 8), 4);
    std::copy(riff.begin(), riff.end(), static_cast<std::uint8_t*>(file.getData()) + 4);

    const auto reader = openBytes(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 100);
    EXPECT_FALSE(reader->metadataValues.containsKey("CueLabel0Text"));
}

TEST(CheckedAudioReader, FilesOpenThroughTheFormatsOfTheirExtension)
{
    const auto folder = test::uniqueTempFolder("checked-audio");
    folder.createDirectory();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Both files hold the same WAV bytes, so only the extension can make the second one fail.
    for (auto name : {"a.wav", "a.txt"})
        folder.getChildFile(name).replaceWithData(crafted::wav(1, 10).getData(), crafted::wav(1, 10).getSize());

    EXPECT_NE(CheckedAudioReader::open(formats, folder.getChildFile("a.wav")), nullptr);
    EXPECT_EQ(CheckedAudioReader::open(formats, folder.getChildFile("a.txt")), nullptr);
    EXPECT_EQ(CheckedAudioReader::open(formats, folder.getChildFile("missing.wav")), nullptr);
    folder.deleteRecursively();
}

/** A WAV of 16-bit stereo frames (the left channel counting up, from 0 to
    31999 and again) with its
    "data" chunk before its "fmt " chunk, as some recorders write it; in
    RF64 form, its sizes in a "ds64" chunk. */
juce::MemoryBlock wavWithDataFirst(int numFrames, bool rf64)
{
    const auto dataBytes = static_cast<std::uint32_t>(4 * numFrames);
    std::vector<std::uint8_t> data;

    // The count wraps at 32000 to stay below 32767, the largest 16-bit sample: frame 47999 holds
    // 15999.
    for (int i = 0; i < numFrames; ++i)
        for (const auto& part : {crafted::le(static_cast<std::uint32_t>(i % 32000), 2), crafted::le(0, 2)})
            data.insert(data.end(), part.begin(), part.end());

    // With 48000 frames the data takes 192000 bytes and the whole 4 + 8 + 192000 + 8 + 16 =
    // 192036, or 192072 with the 36 bytes of ds64. In the plain form the ds64 parts below are
    // empty vectors and add nothing.
    const auto riffBytes = 4 + (rf64 ? 36 : 0) + 8 + dataBytes + 8 + 16;
    return crafted::bytes(
        {crafted::text(rf64 ? "RF64" : "RIFF"), crafted::le(rf64 ? 0xffffffffu : riffBytes, 4), crafted::text("WAVE"),
         // ds64: the RIFF and data sizes, the frames, no table
         rf64 ? crafted::text("ds64") : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(28, 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(riffBytes, 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(0, 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(dataBytes, 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(0, 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(static_cast<std::uint32_t>(numFrames), 4) : std::vector<std::uint8_t>{},
         rf64 ? crafted::le(0, 4) : std::vector<std::uint8_t>{}, rf64 ? crafted::le(0, 4) : std::vector<std::uint8_t>{},
         crafted::text("data"), crafted::le(rf64 ? 0xffffffffu : dataBytes, 4), data, crafted::text("fmt "),
         crafted::le(16, 4), crafted::le(1, 2), crafted::le(2, 2), crafted::le(48000, 4), crafted::le(48000 * 4, 4),
         crafted::le(4, 2), crafted::le(16, 2)});
}

// The chunks of a WAV come in any order: one whose data comes before its
// format is read whole (the toolkit's reader alone finds no frames in it).
TEST(CheckedAudioReader, AWavWithItsDataBeforeItsFormatIsReadWhole)
{
    for (const bool rf64 : {false, true})
    {
        SCOPED_TRACE(rf64 ? "RF64" : "RIFF");
        const auto file = wavWithDataFirst(48000, rf64);

        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> plain(
                wav.createReaderFor(new juce::MemoryInputStream(file, false), true));
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(plain->lengthInSamples, 0);
        }

        const auto reader = openBytes(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 48000);

        juce::AudioSampleBuffer audio;
        ASSERT_TRUE(CheckedAudioReader::readWhole(*reader, audio));
        // A 16-bit sample becomes a float by division by 32768, a power of two, so the comparison
        // can be exact. The last frame is checked as well, to catch audio that was cut short.
        EXPECT_EQ(audio.getSample(0, 12345), 12345.0f / 32768.0f);
        EXPECT_EQ(audio.getSample(0, 47999), 15999.0f / 32768.0f);
        EXPECT_EQ(audio.getSample(1, 47999), 0.0f);
    }
}

TEST(CheckedAudioReader, ReadsWholeFilesUpToTheLimitOverAllChannels)
{
    const auto file = crafted::wav(2, 1000);

    // The limit counts samples over all channels: 2 * 1000 = 2000, so 1999 is one too few. The
    // buffer starts at a size unlike the file's, which shows that a refused read leaves its length
    // alone and a successful one resizes it, channels included.
    juce::AudioSampleBuffer buffer(1, 5);
    EXPECT_FALSE(CheckedAudioReader::readWhole(*openBytes(file), buffer, 1999));
    EXPECT_EQ(buffer.getNumSamples(), 5);

    EXPECT_TRUE(CheckedAudioReader::readWhole(*openBytes(file), buffer, 2000));
    EXPECT_EQ(buffer.getNumChannels(), 2);
    EXPECT_EQ(buffer.getNumSamples(), 1000);
}

} // namespace
} // namespace runa

/*
 * Exercises ZCompressor from end to end: round trips of strings, value trees, memory blocks and
 * files, conversion without compression, the exact error texts, and reuse of one compressor for
 * inputs of very different sizes. The typed suite runs once for each dictionary provider and also
 * expands each frame with libzstd directly, so a mistake that compress and expand share would
 * still show. The other tests mostly use the provider without a dictionary. Inputs come from fixed
 * random seeds, and files live in a temporary folder that is deleted when the test ends.
 */
#include "core/compression/ZCompressor.h"

#include "tests/core/compression/CompressionTestHelpers.h"
#include "tests/core/valuetree/RandomTree.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace zstd
{
namespace
{

using runa::test::makeRandomBytes;
using runa::test::makeRandomLetters;
using runa::test::makeRandomWords;
using runa::test::TemporaryFolder;
using NoDictionaryCompressor = ZCompressor<NoDictionaryProvider<void>>;

// Left undefined on purpose of the lookup: a provider added to the type list without a
// specialization here stops the build instead of being tested against a wrong id.
template <typename Provider>
struct ExpectedId;

// A zstd frame header reports id 0 when it names no dictionary.
template <>
struct ExpectedId<NoDictionaryProvider<void>> : std::integral_constant<unsigned, 0>
{
};

// This id and the three below must stay equal to those in DictionaryProviderBaseTest.cpp.
template <>
struct ExpectedId<runa::SampleMapDictionaryProvider> : std::integral_constant<unsigned, 0x2B5E0001>
{
};

template <>
struct ExpectedId<runa::JavascriptDictionaryProvider> : std::integral_constant<unsigned, 0x2B5E0002>
{
};

template <>
struct ExpectedId<runa::PresetDictionaryProvider> : std::integral_constant<unsigned, 0x2B5E0003>
{
};

template <>
struct ExpectedId<runa::UserPresetDictionaryProvider> : std::integral_constant<unsigned, 0x2B5E0004>
{
};

// Holds no state; it only carries the provider type into the typed test, which gets it as
// TypeParam.
template <typename Provider>
class ZCompressorRoundTrip : public ::testing::Test
{
};

using Providers =
    ::testing::Types<NoDictionaryProvider<void>, runa::SampleMapDictionaryProvider, runa::JavascriptDictionaryProvider,
                     runa::PresetDictionaryProvider, runa::UserPresetDictionaryProvider>;
TYPED_TEST_SUITE(ZCompressorRoundTrip, Providers);

// Every kind through a memory block and back; each frame is a plain zstd frame of the kind's bytes that libzstd
// expands on its own.
TYPED_TEST(ZCompressorRoundTrip, EveryKindThroughAMemoryBlock)
{
    ZCompressor<TypeParam> compressor(2, 19);
    auto dictionary = TypeParam().loadDictionary();
    juce::Random random(1234);
    TemporaryFolder temp;
    // A libzstd context apart from the compressor under test, freed by the deleter and reused for
    // each frame.
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);

    // Compares a frame with the bytes it should hold. The ASSERT macros return from this lambda
    // only, so after a failure here the calling test still runs on.
    auto checkFrame = [&](const juce::MemoryBlock& frame, const void* content, size_t size)
    {
        ZSTD_frameHeader header;
        // Zero means the header was read in full; a larger value would ask for more input.
        ASSERT_EQ(ZSTD_getFrameHeader(&header, frame.getData(), frame.getSize()), 0u);
        EXPECT_EQ(header.frameType, ZSTD_frame);
        EXPECT_EQ(header.frameContentSize, size);
        EXPECT_EQ(header.dictID, ExpectedId<TypeParam>::value);
        EXPECT_EQ(header.checksumFlag, 0u);
        // The first frame must span the whole block, so trailing bytes or a second frame would
        // fail.
        EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.getData(), frame.getSize()), frame.getSize());

        // The spare byte lets a frame that yields one byte too many show up as a wrong size.
        std::vector<char> plain(size + 1);
        auto expanded = ZSTD_decompress_usingDict(context.get(), plain.data(), plain.size(), frame.getData(),
                                                  frame.getSize(), dictionary.getData(), dictionary.getSize());
        ASSERT_EQ(expanded, size) << ZSTD_getErrorName(expanded);
        EXPECT_EQ(std::memcmp(plain.data(), content, size), 0);
    };

    {
        auto text = makeRandomLetters(random, 2048);
        juce::MemoryBlock frame;
        ASSERT_TRUE(compressor.compress(text, frame).wasOk());
        // A string is stored with its terminating zero: 2048 one-byte letters make 2049 bytes.
        checkFrame(frame, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        juce::String restored;
        ASSERT_TRUE(compressor.expand(frame, restored).wasOk());
        EXPECT_EQ(restored, text);
    }
    {
        auto tree = runa::test::makeRandomTree(random);
        auto binary = runa::test::toBinary(tree);
        juce::MemoryBlock frame;
        ASSERT_TRUE(compressor.compress(tree, frame).wasOk());
        checkFrame(frame, binary.getData(), binary.getSize());

        juce::ValueTree restored;
        ASSERT_TRUE(compressor.expand(frame, restored).wasOk());
        EXPECT_TRUE(restored.isEquivalentTo(tree));
    }
    {
        auto block = makeRandomBytes(random, 3000);
        // Adds a compressible tail to the random bytes. The shortest word with its number and
        // space takes 4 bytes, so 500 words give at least 2000 and reading 1000 stays inside the
        // text.
        block.append(makeRandomWords(random, 500).toRawUTF8(), 1000);
        juce::MemoryBlock frame;
        ASSERT_TRUE(compressor.compress(block, frame).wasOk());
        checkFrame(frame, block.getData(), block.getSize());

        juce::MemoryBlock restored;
        ASSERT_TRUE(compressor.expand(frame, restored).wasOk());
        EXPECT_EQ(restored, block);
    }
    {
        auto file = temp["text.txt"];
        ASSERT_TRUE(file.replaceWithText(makeRandomWords(random, 3000)));
        juce::MemoryBlock content;
        // The expected bytes are read back from disk, since replaceWithText may change line
        // endings and writes no terminating zero.
        file.loadFileAsData(content);

        juce::MemoryBlock frame;
        ASSERT_TRUE(compressor.compress(file, frame).wasOk());
        checkFrame(frame, content.getData(), content.getSize());

        auto restored = temp["restored.txt"];
        ASSERT_TRUE(compressor.expand(frame, restored).wasOk());
        juce::MemoryBlock restoredContent;
        restored.loadFileAsData(restoredContent);
        EXPECT_EQ(restoredContent, content);
    }
}

TEST(ZCompressor, RoundTripsThroughFiles)
{
    NoDictionaryCompressor compressor(2, 19);
    juce::Random random(99);
    TemporaryFolder temp;

    auto source = temp["source.txt"];
    ASSERT_TRUE(source.replaceWithText(makeRandomWords(random, 2000)));

    // file to file, into folders that do not exist yet, and back
    auto frameFile = temp["new/folders/frame.zst"];
    ASSERT_TRUE(compressor.compress(source, frameFile).wasOk());
    ASSERT_TRUE(frameFile.existsAsFile());
    auto restoredFile = temp["restored.txt"];
    ASSERT_TRUE(compressor.expand(frameFile, restoredFile).wasOk());
    EXPECT_TRUE(restoredFile.hasIdenticalContentTo(source));

    // string to file to string; the larger earlier frame is replaced, not overwritten in place
    auto text = makeRandomLetters(random, 100);
    ASSERT_TRUE(compressor.compress(text, frameFile).wasOk());
    juce::String restoredText;
    ASSERT_TRUE(compressor.expand(frameFile, restoredText).wasOk());
    EXPECT_EQ(restoredText, text);

    // value tree to file to value tree
    auto tree = runa::test::makeRandomTree(random);
    ASSERT_TRUE(compressor.compress(tree, frameFile).wasOk());
    juce::ValueTree restoredTree;
    ASSERT_TRUE(compressor.expand(frameFile, restoredTree).wasOk());
    EXPECT_TRUE(restoredTree.isEquivalentTo(tree));
}

TEST(ZCompressor, ConvertsWithoutCompressing)
{
    NoDictionaryCompressor compressor(2, 19);
    TemporaryFolder temp;
    juce::Random random(5);
    // The literal is split because the "e" after \x9f would otherwise be read as another hex
    // digit. The text takes 10 bytes in UTF-8, two each for the two characters outside ASCII.
    const juce::String text(juce::CharPointer_UTF8("Stra\xc3\x9f"
                                                   "e \xce\xb1"));

    // file to file names the same file and copies nothing
    auto source = temp["source.txt"];
    ASSERT_TRUE(source.replaceWithText(text));
    auto other = temp["other.txt"];
    ASSERT_TRUE(compressor.convert(source, other).wasOk());
    EXPECT_EQ(other, source);
    // Builds the path again, because the conversion has made the variable itself refer to the
    // source file.
    EXPECT_FALSE(temp["other.txt"].exists());

    // file to string and back: the string's file holds the UTF-8 text and its zero byte
    juce::String fromFile;
    ASSERT_TRUE(compressor.convert(source, fromFile).wasOk());
    EXPECT_EQ(fromFile, text);
    auto stringFile = temp["string.txt"];
    ASSERT_TRUE(compressor.convert(fromFile, stringFile).wasOk());
    // 10 bytes of text and the zero make 11, while the source file written by replaceWithText has
    // no zero. Both must read back as the same string.
    EXPECT_EQ(stringFile.getSize(), static_cast<juce::int64>(text.getNumBytesAsUTF8() + 1));
    juce::String back;
    ASSERT_TRUE(compressor.convert(stringFile, back).wasOk());
    EXPECT_EQ(back, text);

    juce::String copy;
    ASSERT_TRUE(compressor.convert(text, copy).wasOk());
    EXPECT_EQ(copy, text);

    // value tree to value tree shares the tree; to a file and back gives an equal one
    auto tree = runa::test::makeRandomTree(random);
    juce::ValueTree same;
    ASSERT_TRUE(compressor.convert(tree, same).wasOk());
    // For value trees, == asks whether both refer to the same shared node, which is stricter than
    // isEquivalentTo.
    EXPECT_EQ(same, tree);
    auto treeFile = temp["tree.bin"];
    ASSERT_TRUE(compressor.convert(tree, treeFile).wasOk());
    juce::ValueTree fromTreeFile;
    ASSERT_TRUE(compressor.convert(treeFile, fromTreeFile).wasOk());
    EXPECT_TRUE(fromTreeFile.isEquivalentTo(tree));

    juce::MemoryBlock block;
    ASSERT_TRUE(compressor.convert(juce::String("abc"), block).wasOk());
    // The size of 4 takes in the zero after "abc".
    EXPECT_EQ(block, juce::MemoryBlock("abc", 4));

    juce::String intoString;
    auto result = compressor.convert(tree, intoString);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.getErrorMessage(), "Can't use String as target for Value");

    // A missing file cannot become a string here, although compressing one succeeds, as
    // MissingFileCompressesToTheFrameOfEmptyContent shows.
    result = compressor.convert(temp["missing.txt"], intoString);
    EXPECT_EQ(result.getErrorMessage(), "Creation from memory failed");
}

// A single-segment frame header recording the claimed content size, then the blocks' bytes.
juce::MemoryBlock craftFrame(juce::uint64 claimedSize, std::initializer_list<int> blockBytes)
{
    juce::MemoryOutputStream out;
    // writeInt puts the low byte first, which is the order the zstd magic number needs.
    out.writeInt(static_cast<int>(0xFD2FB528));
    // In binary 11100000: the top two bits select an 8-byte content size, the next marks a single
    // segment, so no window byte follows. The clear low bits mean no checksum and no dictionary
    // id.
    out.writeByte(static_cast<char>(0xE0));
    // The header ends here after 4 + 1 + 8 = 13 bytes. The claimed size is written unchecked, so
    // it may disagree with the blocks.
    out.writeInt64(static_cast<juce::int64>(claimedSize));

    for (auto b : blockBytes)
        out.writeByte(static_cast<char>(b));

    return out.getMemoryBlock();
}

// Last raw block of five bytes.
const std::initializer_list<int> rawBlockOfFive = {(5 << 3) | 1, 0, 0, 'a', 'b', 'c', 'd', 'e'};

// Each case pairs one failing call with the exact text it must report. Some texts are libzstd's
// own error names, such as "Src size is incorrect"; others, such as "Creation from memory failed",
// come from the compressor's code.
TEST(ZCompressor, FailureTexts)
{
    NoDictionaryCompressor compressor(2, 19);
    // The first argument picks the directions set up: 0 can only compress, 1 can only expand, 2
    // does both. The last two cases in the table depend on this.
    NoDictionaryCompressor compressOnly(0, 19);
    NoDictionaryCompressor expandOnly(1, 19);
    juce::Random random(77);
    TemporaryFolder temp;

    auto frameOf = [&](const auto& input)
    {
        juce::MemoryBlock frame;
        compressor.compress(input, frame);
        return frame;
    };

    auto textFrame = frameOf(makeRandomWords(random, 1000));
    auto truncatedFrame = textFrame;
    // Half the bytes keep the frame header readable, so the failure comes from the missing block
    // data and not from the content size.
    truncatedFrame.setSize(textFrame.getSize() / 2);
    auto reservedBlockFrame = textFrame;
    // The first block header starts right after the frame header, whose length varies.
    auto firstBlock = static_cast<int>(ZSTD_frameHeaderSize(textFrame.getData(), textFrame.getSize()));
    // Bits 1 and 2 of a block header hold its type. Setting both gives type 3, which the format
    // reserves, whatever type was there before.
    reservedBlockFrame[firstBlock] = static_cast<char>(reservedBlockFrame[firstBlock] | 0x06); // type: reserved
    // The content is a single zero byte, not nothing, yet expanding it to a string is expected to
    // fail.
    auto emptyTextFrame = frameOf(juce::String());
    auto notATreeFrame = frameOf(juce::String("no tree"));
    // a parent whose child count claims one child more than it holds: JUCE's reader gives a partial tree
    juce::ValueTree parent("P");
    parent.appendChild(juce::ValueTree("C"), nullptr);
    auto partialBinary = runa::test::toBinary(parent);
    partialBinary[3] = 2;
    // JUCE itself accepts these bytes, so the failure expected below must come from the
    // compressor's own check.
    ASSERT_TRUE(juce::ValueTree::readFromData(partialBinary.getData(), partialBinary.getSize()).isValid());
    auto partialTreeFrame = frameOf(partialBinary);

    auto blocker = temp["blocker"];
    ASSERT_TRUE(blocker.replaceWithText("a file"));
    // No file can be created here, because its parent is an ordinary file and not a folder.
    auto belowAFile = blocker.getChildFile("x.txt");

    juce::MemoryBlock block;
    juce::String text;
    juce::ValueTree tree;

    struct Case
    {
        const char* what;
        std::function<juce::Result()> run;
        const char* message;
    };

    // The lambdas capture by reference and run only in the loop below, so the frames and targets
    // above must outlive it. The three crafted claims differ in outcome: a terabyte and 100 MiB
    // for five real bytes are refused as an unresolved size, while a claim of 2 gets as far as
    // decoding and runs out of room.
    const Case cases[] = {
        {"empty block", [&] { return compressor.expand(juce::MemoryBlock(), block); }, "Can't resolve content size"},
        {"no frame", [&] { return compressor.expand(juce::String("not a frame"), block); },
         "Can't resolve content size"},
        {"empty text", [&] { return compressor.expand(emptyTextFrame, text); }, "Creation from memory failed"},
        {"no tree", [&] { return compressor.expand(notATreeFrame, tree); }, "Creation from memory failed"},
        {"partial tree", [&] { return compressor.expand(partialTreeFrame, tree); }, "Creation from memory failed"},
        {"folder as input", [&] { return compressor.compress(temp.folder, block); }, "Writing to memory failed"},
        {"target not writable", [&] { return compressor.expand(textFrame, belowAFile); },
         "Creation from memory failed"},
        {"truncated frame", [&] { return compressor.expand(truncatedFrame, block); }, "Src size is incorrect"},
        {"reserved block type", [&] { return compressor.expand(reservedBlockFrame, block); },
         "Data corruption detected"},
        {"claims a terabyte", [&] { return compressor.expand(craftFrame(1ull << 40, rawBlockOfFive), block); },
         "Can't resolve content size"},
        {"claims more than its blocks hold",
         [&] { return compressor.expand(craftFrame(100 << 20, rawBlockOfFive), block); }, "Can't resolve content size"},
        {"claims less than its blocks hold", [&] { return compressor.expand(craftFrame(2, rawBlockOfFive), block); },
         "Destination buffer is too small"},
        {"expanding without expansion set up", [&] { return compressOnly.expand(textFrame, block); },
         "Context should be init first"},
        {"compressing without compression set up", [&] { return expandOnly.compress(text, block); },
         "Context should be init first"},
    };

    for (auto& c : cases)
    {
        auto result = c.run();
        EXPECT_TRUE(result.failed()) << c.what;
        EXPECT_EQ(result.getErrorMessage(), c.message) << c.what;
    }

    // still usable after every failure
    juce::String restored;
    ASSERT_TRUE(compressor.expand(textFrame, restored).wasOk());
    // With the true size of 5 the same hand-made frame expands, so the crafted cases above fail
    // because of their claims alone.
    EXPECT_TRUE(compressor.expand(craftFrame(5, rawBlockOfFive), block).wasOk());
    EXPECT_EQ(block, juce::MemoryBlock("abcde", 5));
}

// A missing file counts as empty input when compressing, unlike a folder, which FailureTexts
// expects to fail.
TEST(ZCompressor, MissingFileCompressesToTheFrameOfEmptyContent)
{
    NoDictionaryCompressor compressor(2, 19);
    TemporaryFolder temp;

    juce::MemoryBlock frame, emptyFrame;
    ASSERT_TRUE(compressor.compress(temp["missing.txt"], frame).wasOk());
    ASSERT_TRUE(compressor.compress(juce::MemoryBlock(), emptyFrame).wasOk());
    EXPECT_EQ(frame, emptyFrame);
    // The header records a size of 0, which differs from an unknown size, for which zstd returns a
    // huge marker value.
    EXPECT_EQ(ZSTD_getFrameContentSize(frame.getData(), frame.getSize()), 0u);

    juce::MemoryBlock content;
    ASSERT_TRUE(compressor.expand(frame, content).wasOk());
    EXPECT_EQ(content.getSize(), 0u);

    // expanded into a file it gives an empty file, not a missing one
    auto target = temp["empty.txt"];
    // The target starts with content, so the test also shows that expanding nothing clears it.
    ASSERT_TRUE(target.replaceWithText("old content"));
    ASSERT_TRUE(compressor.expand(frame, target).wasOk());
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.getSize(), 0);
}

TEST(ZCompressor, IncompressibleInputOfAnySizeCompresses)
{
    NoDictionaryCompressor plain(2, 19);
    ZCompressor<runa::PresetDictionaryProvider> withDictionary(2, 19);
    juce::Random random(3);

    // Takes the compressor as auto because the two are different template types. All sizes go
    // through the same object, so buffers kept between calls meet both growing and shrinking
    // input.
    auto check = [&](auto& compressor)
    {
        // each larger than 256 bytes and than the buffer the previous ones left
        for (size_t size : {300, 5000, 1000, 300000, 257})
        {
            auto input = makeRandomBytes(random, size);
            juce::MemoryBlock frame, restored;
            auto result = compressor.compress(input, frame);
            ASSERT_TRUE(result.wasOk()) << size << ": " << result.getErrorMessage();
            // Random bytes do not shrink, and the frame adds its headers. For 300 bytes that is at
            // least 4 + 1 + 2 + 3 = 10 more for magic, descriptor, content size and block header,
            // so an output buffer only as large as the input would be too small.
            EXPECT_GT(frame.getSize(), size);
            ASSERT_TRUE(compressor.expand(frame, restored).wasOk());
            EXPECT_EQ(restored, input) << size;
        }
    };

    check(plain);
    check(withDictionary);
}

// Looks for leftovers of a large frame in the result of a small one, when compressing and when
// expanding.
TEST(ZCompressor, SmallFrameAfterLargeOneOnOneCompressor)
{
    NoDictionaryCompressor compressor(2, 19);
    juce::Random random(11);

    juce::MemoryBlock largeFrame, smallFrame;
    ASSERT_TRUE(compressor.compress(makeRandomWords(random, 30000), largeFrame).wasOk());
    ASSERT_TRUE(compressor.compress(juce::String("tiny"), smallFrame).wasOk());

    juce::MemoryBlock large, small;
    ASSERT_TRUE(compressor.expand(largeFrame, large).wasOk());
    ASSERT_TRUE(compressor.expand(smallFrame, small).wasOk());
    // Four letters and the zero make 5 bytes; a block still sized for the large content would fail
    // here.
    EXPECT_EQ(small, juce::MemoryBlock("tiny", 5));

    juce::String smallText;
    // Expands the large frame again, so that the string target too is read right after a large
    // result.
    ASSERT_TRUE(compressor.expand(largeFrame, large).wasOk());
    ASSERT_TRUE(compressor.expand(smallFrame, smallText).wasOk());
    EXPECT_EQ(smallText, "tiny");
}

} // namespace
} // namespace zstd

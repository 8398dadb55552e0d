/*
 * Follows a zstd dictionary from raw samples to exported C source. gatherSamples() joins files,
 * strings, value trees or memory blocks into one data block with a list of sizes, under limits
 * that depend on the kind. A ZDictionary then comes either straight from given bytes or from
 * training on such samples. The export test trains on a folder, parses the resulting text back
 * into bytes and has zstd check them.
 */
#include "core/compression/ZDictionary.h"

#include "tests/core/compression/CompressionTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <zdict.h>

#include <numeric>

namespace zstd
{
namespace
{

using runa::test::makeRandomWords;
using runa::test::TemporaryFolder;

// The start value is size_t(0) because std::accumulate adds in the type of its start value; a
// plain 0 would sum in int.
size_t totalSize(const DictionarySamples& samples)
{
    return std::accumulate(samples.sizes.begin(), samples.sizes.end(), size_t(0));
}

TEST(ZDictionary, GatheringStopsAtTheLimitsOfEachKind)
{
    TemporaryFolder temp;

    // files: 200 samples, or the one that takes the bytes beyond 4,000,000
    juce::Array<juce::File> smallFiles, largeFiles;

    // A file holds at most 10 bytes ("sample 249"), so 250 of them stay far below the byte limit
    // and only the count can stop the gathering.
    for (int i = 0; i < 250; ++i)
    {
        auto file = temp.folder.getChildFile("small" + juce::String(i));
        file.replaceWithText("sample " + juce::String(i));
        smallFiles.add(file);
    }

    // Two files make 3,000,000 bytes, still under the limit. The third is taken whole and brings
    // 4,500,000, so the fourth is left out.
    for (int i = 0; i < 4; ++i)
    {
        auto file = temp.folder.getChildFile("large" + juce::String(i));
        file.replaceWithText(juce::String::repeatedString("x", 1500000));
        largeFiles.add(file);
    }

    DictionarySamples samples;
    gatherSamples(smallFiles, samples);
    EXPECT_EQ(samples.sizes.size(), 200u);
    // "sample 10" has 9 characters: file samples keep their order and, unlike strings, get no zero
    // byte.
    EXPECT_EQ(samples.sizes[10], 9u);

    samples = {};
    gatherSamples(largeFiles, samples);
    EXPECT_EQ(samples.sizes.size(), 3u);
    EXPECT_EQ(samples.data.getSize(), 4500000u);

    // strings: each with its zero byte, no limit
    juce::Array<juce::String> strings;

    for (int i = 0; i < 300; ++i)
        strings.add(juce::String::repeatedString("ab", 5000));

    samples = {};
    gatherSamples(strings, samples);
    EXPECT_EQ(samples.sizes.size(), 300u);
    EXPECT_EQ(samples.sizes[0], 10001u);
    EXPECT_EQ(samples.data[10000], 0);

    // value trees: 200 samples, beyond 1,000,000 bytes
    juce::Array<juce::ValueTree> smallTrees, largeTrees;
    juce::ValueTree large("T");
    // Two such trees hold a little over 800,000 bytes, so the third is the one that passes the
    // limit.
    large.setProperty("p", juce::String::repeatedString("y", 400000), nullptr);

    for (int i = 0; i < 250; ++i)
        smallTrees.add(juce::ValueTree("T"));

    for (int i = 0; i < 4; ++i)
        largeTrees.add(large);

    samples = {};
    gatherSamples(smallTrees, samples);
    EXPECT_EQ(samples.sizes.size(), 200u);
    samples = {};
    gatherSamples(largeTrees, samples);
    EXPECT_EQ(samples.sizes.size(), 3u);

    // memory blocks: 200 samples, beyond 2,000,000 bytes
    juce::Array<juce::MemoryBlock> smallBlocks, largeBlocks;

    for (int i = 0; i < 250; ++i)
        smallBlocks.add(juce::MemoryBlock(10, true));

    for (int i = 0; i < 4; ++i)
        largeBlocks.add(juce::MemoryBlock(900000, true));

    samples = {};
    gatherSamples(smallBlocks, samples);
    EXPECT_EQ(samples.sizes.size(), 200u);
    samples = {};
    gatherSamples(largeBlocks, samples);
    EXPECT_EQ(samples.sizes.size(), 3u);
    // The samples lie end to end and only the sizes tell where one stops, so their sum must match
    // the data exactly.
    EXPECT_EQ(totalSize(samples), samples.data.getSize());
}

TEST(ZDictionary, HoldsACopyAndItsPreparedForms)
{
    juce::Random random(1);
    auto bytes = makeRandomWords(random, 100);
    juce::MemoryBlock block(bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    ZDictionary<juce::MemoryBlock>::Ptr dictionary = new ZDictionary<juce::MemoryBlock>(block);

    // Wipes the source after construction: a dictionary that merely pointed at the block would now
    // show zeros.
    block.fillWith(0);
    EXPECT_EQ(juce::MemoryBlock(dictionary->getData(), dictionary->getSize()),
              juce::MemoryBlock(bytes.toRawUTF8(), bytes.getNumBytesAsUTF8()));

    EXPECT_EQ(dictionary->getCompressionDictionary(), nullptr);
    dictionary->createCompressionDictionary(19);
    dictionary->createDecompressionDictionary();
    EXPECT_NE(dictionary->getCompressionDictionary(), nullptr);
    EXPECT_NE(dictionary->getDecompressionDictionary(), nullptr);
}

TEST(ZDictionary, TrainingFailureThrowsTheZstdErrorName)
{
    DictionarySamples samples;
    // Each letter counts with its zero byte, so training gets two samples of 2 bytes, which zstd
    // refuses as too little.
    gatherSamples(juce::Array<juce::String>{"a", "b"}, samples);

    try
    {
        ZDictionary<juce::File> dictionary(samples);
        FAIL() << "trained from two letters";
    }
    catch (const juce::String& error)
    {
        EXPECT_EQ(error, "Src size is incorrect");
    }
}

TEST(ZDictionary, ExportsATrainedDictionaryAsCSource)
{
    TemporaryFolder temp;
    juce::Random random(8);

    for (int i = 0; i < 120; ++i)
    {
        // Spreads the files over sub0 to sub2 (file 7 goes to sub1). The top folder itself has no
        // .xml, so the export must search subfolders.
        auto file = temp.folder.getChildFile("sub" + juce::String(i % 3)).getChildFile(juce::String(i) + ".xml");
        ASSERT_TRUE(file.create().wasOk());
        ASSERT_TRUE(file.replaceWithText(makeRandomWords(random, 300)));
    }

    temp["ignored.bin"].replaceWithText("not matched by the wildcard");

    juce::String text;

    try
    {
        text = ZDictionary<juce::File>::exportAsCArray(temp.folder, "*.xml");
    }
    catch (const juce::String& error)
    {
        FAIL() << error.toStdString();
    }

    const juce::String prefix = "static const unsigned char dictionary[] = { ";
    const juce::String suffix = " };\n";
    ASSERT_TRUE(text.startsWith(prefix));
    ASSERT_TRUE(text.endsWith(suffix));

    auto lines =
        juce::StringArray::fromTokens(text.substring(prefix.length(), text.length() - suffix.length()), "\n", "");
    // At least three lines are needed for the first, middle and last forms to be checked.
    ASSERT_GT(lines.size(), 2);

    juce::MemoryBlock dictionary;

    for (int i = 0; i < lines.size(); ++i)
    {
        auto& line = lines.getReference(i);
        auto last = i == lines.size() - 1;
        auto numbers = juce::StringArray::fromTokens(line, ",", "");

        // every line but the last ends with a separator; the first holds 61 numbers, the others 60
        if (!last)
        {
            EXPECT_TRUE(line.endsWith(", ")) << i;
            // The closing ", " leaves a blank token behind the last comma, which must not count as
            // a number.
            numbers.remove(numbers.size() - 1);
            EXPECT_EQ(numbers.size(), i == 0 ? 61 : 60) << i;
        }
        else
        {
            EXPECT_FALSE(line.endsWith(",") || line.endsWith(" ")) << line;
            EXPECT_LE(numbers.size(), 60);
        }

        for (auto& number : numbers)
        {
            auto value = number.trim().getIntValue();
            EXPECT_TRUE(number.trim().containsOnly("0123456789") && value < 256) << number;
            // Copies the first byte of the int, which on a little-endian machine is the low one
            // and so holds a value up to 255 whole.
            dictionary.append(&value, 1);
        }
    }

    EXPECT_LE(dictionary.getSize(), ZDictionary<juce::File>::trainingCapacity);
    // zstd reports ID 0 for bytes without a dictionary header, so a nonzero ID shows that the
    // header survived the trip through text.
    EXPECT_NE(ZDICT_getDictID(dictionary.getData(), dictionary.getSize()), 0u);
    EXPECT_FALSE(ZDICT_isError(ZDICT_getDictHeaderSize(dictionary.getData(), dictionary.getSize())));
}

} // namespace
} // namespace zstd

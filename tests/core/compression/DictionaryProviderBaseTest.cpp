/*
 * Checks that the four built-in dictionaries are real zstd dictionaries with fixed ids, and that a
 * frame made over one provider expands only over that same provider. The first test loads each
 * dictionary directly. The second wraps compressors of different template types in one plain
 * struct, so that it can pair each maker with each reader: 5 by 5 gives 25 pairs, of which 5 must
 * succeed.
 */
#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZCompressor.h"

#include "tests/core/valuetree/RandomTree.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <zdict.h>

#include <functional>
#include <memory>

namespace zstd
{
namespace
{

TEST(BuiltInDictionaries, AreZstdDictionariesWithTheirIds)
{
    struct Case
    {
        const char* name;
        // Builds a new provider on each call, so the test can load twice and compare the results.
        std::function<juce::MemoryBlock()> load;
        unsigned id;
    };

    const Case cases[] = {
        {"SampleMap", [] { return runa::SampleMapDictionaryProvider().loadDictionary(); }, 0x2B5E0001},
        {"Javascript", [] { return runa::JavascriptDictionaryProvider().loadDictionary(); }, 0x2B5E0002},
        {"Preset", [] { return runa::PresetDictionaryProvider().loadDictionary(); }, 0x2B5E0003},
        {"UserPreset", [] { return runa::UserPresetDictionaryProvider().loadDictionary(); }, 0x2B5E0004},
    };

    for (auto& c : cases)
    {
        auto dictionary = c.load();
        // ZDICT_getDictID gives 0 for bytes that are no zstd dictionary, so raw content would fail
        // here too.
        EXPECT_EQ(ZDICT_getDictID(dictionary.getData(), dictionary.getSize()), c.id) << c.name;
        // Finding the header size means parsing the entropy tables, which goes further than the id
        // check.
        EXPECT_FALSE(ZDICT_isError(ZDICT_getDictHeaderSize(dictionary.getData(), dictionary.getSize()))) << c.name;

        // each call hands out its own copy
        auto original = dictionary;
        dictionary.fillWith(0);
        EXPECT_EQ(c.load(), original) << c.name;
    }

    EXPECT_TRUE(NoDictionaryProvider<void>().loadDictionary().isEmpty());
}

// A compressor over one provider, behind a common face.
struct Codec
{
    const char* name;
    std::function<juce::Result(const juce::ValueTree&, juce::MemoryBlock&)> compress;
    std::function<juce::Result(const juce::MemoryBlock&, juce::ValueTree&)> expand;
};

template <typename Provider>
Codec makeCodec(const char* name)
{
    // Both lambdas hold the same compressor, which lives until the last copy of either is gone.
    auto compressor = std::make_shared<ZCompressor<Provider>>(2, 19);
    return {name, [compressor](auto& in, auto& out) { return compressor->compress(in, out); },
            [compressor](auto& in, auto& out) { return compressor->expand(in, out); }};
}

TEST(BuiltInDictionaries, FramesExpandOnlyOverTheirOwnDictionary)
{
    const Codec codecs[] = {
        makeCodec<NoDictionaryProvider<void>>("none"),
        makeCodec<runa::SampleMapDictionaryProvider>("SampleMap"),
        makeCodec<runa::JavascriptDictionaryProvider>("Javascript"),
        makeCodec<runa::PresetDictionaryProvider>("Preset"),
        makeCodec<runa::UserPresetDictionaryProvider>("UserPreset"),
    };

    juce::Random random(2024);
    auto tree = runa::test::makeRandomTree(random);

    for (auto& maker : codecs)
    {
        juce::MemoryBlock frame;
        ASSERT_TRUE(maker.compress(tree, frame).wasOk()) << maker.name;

        for (auto& reader : codecs)
        {
            juce::ValueTree restored;
            auto result = reader.expand(frame, restored);

            // Comparing addresses works because both loops take references into the one array.
            if (&maker == &reader)
            {
                EXPECT_TRUE(result.wasOk()) << maker.name << ": " << result.getErrorMessage();
                EXPECT_TRUE(restored.isEquivalentTo(tree)) << maker.name;
            }
            else
            {
                // This covers frames made with no dictionary as well: their id is 0, which libzstd
                // alone would let pass.
                EXPECT_EQ(result.getErrorMessage(), "Dictionary mismatch") << maker.name << " over " << reader.name;
                EXPECT_FALSE(restored.isValid());
            }
        }
    }
}

} // namespace
} // namespace zstd

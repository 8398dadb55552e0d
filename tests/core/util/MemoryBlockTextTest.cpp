/*
 * Checks the text form of a memory block, a byte count, a dot and then the data characters, in
 * both directions. Blocks of several sizes are encoded, compared with JUCE's own encoding and
 * decoded again; malformed texts must be refused by both the check and the decoder.
 */
#include "core/util/MemoryBlockText.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(MemoryBlockText, WritesJuceFormAndReadsItBack)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random r(42);

    // A character holds 6 bits, so 3 and 12 bytes fill theirs exactly (4 and 16), while 1, 2, 11
    // and 13 leave the last one partly used.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(11), size_t(12), size_t(13), size_t(257)})
    {
        juce::MemoryBlock original(size);

        for (size_t i = 0; i < size; ++i)
            original[i] = static_cast<char>(r.nextInt(256));

        const auto text = MemoryBlockText::encode(original.getData(), size);
        EXPECT_EQ(text, size == 0 ? juce::String("0.") : original.toBase64Encoding()) << size;
        EXPECT_TRUE(MemoryBlockText::isWellFormed(text)) << text;

        juce::MemoryBlock decoded;
        ASSERT_TRUE(MemoryBlockText::decode(text, decoded)) << text;
        EXPECT_EQ(decoded, original) << size;
    }
}

TEST(MemoryBlockText, RefusesEverythingTheWriterCannotProduce)
{
    struct Case
    {
        const char* text;
        const char* why;
    };

    const Case cases[] = {
        {"", "empty"},
        {".", "no count"},
        {"4", "no dot"},
        {"-4.....f+.", "negative count"},
        {"4x.....f+.", "count with a letter"},
        {"4....f+", "one character short"},
        {"4....f+..", "one character too many"},
        {"4....f+!", "character outside the alphabet"},
        {"4...f +.", "blank inside the data"},
        {"99999999999.", "count of eleven digits"},
        {"4000000000.", "huge count without its characters"},
        {"8....f+....7", "second float one character short"},
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE(MemoryBlockText::isWellFormed(c.text)) << c.why;

        // Filled beforehand to show that a refused text leaves the target's old content in place.
        juce::MemoryBlock target("keep", 4);
        EXPECT_FALSE(MemoryBlockText::decode(c.text, target)) << c.why;
        EXPECT_EQ(target, juce::MemoryBlock("keep", 4)) << c.why;
    }
}

TEST(MemoryBlockText, IgnoresSurroundingWhitespace)
{
    juce::MemoryBlock decoded;
    ASSERT_TRUE(MemoryBlockText::decode("  4....f+.\n", decoded));

    // The text stores raw bytes, so the expected block is taken from the float's own memory: 4
    // bytes, 32 bits, hence six characters after the dot.
    const float expected = 1.0f;
    EXPECT_EQ(decoded, juce::MemoryBlock(&expected, sizeof(float)));
}

} // namespace
} // namespace runa

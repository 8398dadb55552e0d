/*
 * Checks the length of the UTF-8 sequence at the start of a buffer, where 0 means broken, and the
 * test of a whole buffer.
 */
#include "core/util/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace runa
{
namespace
{

TEST(Utf8, SequenceLengthsAndBrokenForms)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int length;
    };

    // F4 8F BF BF is U+10FFFF and F4 90 80 80 would be one more. C0 80 spells zero in two bytes
    // where one is enough.
    const Case cases[] = {
        {"ascii", "A", 1},
        {"two bytes", "\xC3\xA9", 2},
        {"three bytes", "\xE2\x82\xAC", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4},
        {"overlong two bytes", "\xC0\x80", 0},
        {"overlong three bytes", "\xE0\x80\x80", 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lone continuation", "\x80", 0},
        {"cut short", "\xE2\x82", 0},
        {"bad continuation", "\xE2\x28\xA1", 0},
    };

    for (const auto& c : cases)
    {
        const auto* b = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(Utf8::getValidSequenceLength(b, c.bytes.size()), c.length) << c.name;
        // A valid row holds a single sequence, so its length equals the buffer size; a broken row
        // has length 0 and some bytes.
        EXPECT_EQ(Utf8::isWellFormed(b, c.bytes.size()), c.length == static_cast<int>(c.bytes.size())) << c.name;
    }

    EXPECT_EQ(Utf8::getValidSequenceLength(nullptr, 0), 0);
    EXPECT_TRUE(Utf8::isWellFormed(nullptr, 0));
}

} // namespace
} // namespace runa

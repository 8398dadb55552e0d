/*
 * Checks the text functions of the script engine, mostly at their limits: broken or foreign input,
 * positions outside the text, numbers beyond the integer types, very deep or wide JSON and results
 * too long for a text. Encryption is called directly as static functions, while the other
 * functions run through scripts in the fixture's engine. Oversized results have to end in an error
 * the script reports, and reading JSON is also held to a bound on how its cost grows.
 */
#include "scripting/interpreter/StringClass.h"

#include "tests/CostGrowth.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;

bool isValidText(const juce::String& s)
{
    return juce::CharPointer_UTF8::isValidString(s.toRawUTF8(), static_cast<int>(s.getNumBytesAsUTF8()));
}

//==============================================================================
struct CipherCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    juce::String text;
    juce::String key;
};

class Encryption : public ::testing::TestWithParam<CipherCase>
{
};

TEST_P(Encryption, DecryptWithTheSameKeyGivesTheText)
{
    const auto& c = GetParam();
    const auto encrypted = Root::StringClass::encrypt(c.text, c.key);

    // The text's bytes, a zero byte and 1 to 8 bytes of padding.
    const auto numBytes = static_cast<int>(c.text.getNumBytesAsUTF8()) + 1;
    // The number before the dot is the size in bytes. "1234567" takes 8 with its zero byte,
    // already a whole block, and still gets 8 more, so 16. "12345678" takes 9 and gets 7, also 16.
    EXPECT_EQ(encrypted.upToFirstOccurrenceOf(".", false, false).getIntValue(), numBytes + 8 - numBytes % 8);

    EXPECT_EQ(Root::StringClass::decrypt(encrypted, c.key), c.text);
    // The x goes in front because a change at the end of the 200 byte key would fall behind the 72
    // bytes that count, and the text would come back.
    EXPECT_NE(Root::StringClass::decrypt(encrypted, "x" + c.key), c.text);
}

// The Unicode text has 13 characters in 17 bytes, so its size is 24; counting characters would
// give 16.
INSTANTIATE_TEST_SUITE_P(
    StringClass, Encryption,
    ::testing::Values(CipherCase{"Empty", "", "key"}, CipherCase{"SevenBytes", "1234567", "key"},
                      CipherCase{"WholeBlock", "12345678", "key"},
                      CipherCase{"Unicode", juce::CharPointer_UTF8("h\xc3\xa9llo w\xc3\xb6rld \xe2\x9c\x93"), "k"},
                      CipherCase{"EmptyKey", "text", ""},
                      CipherCase{"LongText", juce::String::repeatedString("abc", 1000), "a longer key"},
                      CipherCase{"LongKey", "text", juce::String::repeatedString("k", 200)}),
    [](const ::testing::TestParamInfo<CipherCase>& info) { return std::string(info.param.name); });

TEST(StringClassEncryption, OnlyTheFirst72KeyBytesCount)
{
    const auto key = juce::String::repeatedString("0123456789", 8).substring(0, 72);
    const auto encrypted = Root::StringClass::encrypt("secret", key + "one");

    // The two keys differ only from byte 73 on. Equal results also show that encrypting adds
    // nothing random. The key of 71 bytes below shows that byte 72 still counts.
    EXPECT_EQ(encrypted, Root::StringClass::encrypt("secret", key + "two"));
    EXPECT_NE(encrypted, Root::StringClass::encrypt("secret", key.substring(0, 71)));
}

TEST(StringClassEncryption, BrokenInputGivesAValidTextWithoutError)
{
    const auto encrypted = Root::StringClass::encrypt("some secret text", "right");

    struct Case
    {
        const char* name;
        juce::String text;
        juce::String key;
        // True where nothing can be decoded. Otherwise the result may be any text, as long as it
        // is valid UTF-8.
        bool empty;
    };

    // 4294967288 is 2^32 - 8, which turns into -8 when cut to 32 bits, so a check made only before
    // the cut would miss it. 1000000000 announces far more bytes than three characters can hold.
    for (const auto& c : {Case{"wrong key", encrypted, "wrong", false}, Case{"no dot", "abc", "k", true},
                          Case{"negative size", "-8.abcdefghijk", "k", true},
                          Case{"size beyond the characters", "1000000000.abc", "k", true},
                          Case{"size wrapping to negative", "4294967288.abc", "k", true},
                          Case{"not whole blocks", "5.abcdefg", "k", false}, Case{"empty", "", "k", true}})
    {
        const auto decrypted = Root::StringClass::decrypt(c.text, c.key);
        EXPECT_TRUE(isValidText(decrypted)) << c.name;

        if (c.empty)
        {
            EXPECT_TRUE(decrypted.isEmpty()) << c.name;
        }
    }
}

//==============================================================================
class StringMethodsTest : public testing_helpers::ScriptEngineFixture
{
};

TEST_F(StringMethodsTest, FromCharCodeGivesOneValidCharacter)
{
    struct Case
    {
        int code;
        juce::juce_wchar expected;
    };

    // 0x10ffff is the last code point there is. Negative codes, codes above it and surrogates such
    // as 0xd800 are no characters, so they become the replacement character 0xfffd.
    for (const auto& c : {Case{65, 'A'}, Case{0xe9, 0xe9}, Case{0x1f600, 0x1f600}, Case{0x10ffff, 0x10ffff},
                          Case{-1, 0xfffd}, Case{0x110000, 0xfffd}, Case{0xd800, 0xfffd}, Case{0x7fffffff, 0xfffd}})
    {
        const auto s = eval("''.fromCharCode(" + juce::String(c.code) + ")").toString();

        EXPECT_TRUE(isValidText(s)) << c.code;
        EXPECT_EQ(s.length(), 1) << c.code;
        EXPECT_EQ(s[0], c.expected) << c.code;
    }
}

TEST_F(StringMethodsTest, CharacterReadsOutsideTheTextGiveNothing)
{
    struct Case
    {
        int index;
        int code;
        const char* character;
    };

    // "aé" has two characters but three bytes.
    for (const auto& c : {Case{0, 'a', "a"}, Case{1, 0xe9, "\xc3\xa9"}, Case{2, 0, ""}, Case{3, 0, ""}, Case{-1, 0, ""},
                          Case{2147483647, 0, ""}, Case{-2147483647, 0, ""}})
    {
        const auto index = juce::String(c.index);
        // Index 2 is past the last character but still within the three bytes, so a bound taken
        // from the byte count would let it through.
        EXPECT_EQ(static_cast<int>(eval("'a\\u00e9'.charCodeAt(" + index + ")")), c.code) << c.index;
        EXPECT_EQ(eval("'a\\u00e9'.charAt(" + index + ")").toString(), juce::CharPointer_UTF8(c.character)) << c.index;
    }
}

TEST_F(StringMethodsTest, PositionsAndCodesBeyondTheIntRangeAreTheNearestInt)
{
    // a double beyond the int range (or NaN) has no plain conversion to int
    const struct
    {
        // Math.sqrt(-1) is NaN and counts as position 0, hence "a" and 97. -Math.log(0) is
        // positive infinity and ends at the largest int, which is no character, so the three bytes
        // of 0xfffd are expected.
        const char* script;
        const char* expected;
    } cases[] = {
        {"'abc'.substring(-1e300, 1e300)", "abc"},
        {"'abc'.substring(1, 1e300)", "bc"},
        {"'abc'.charAt(Math.sqrt(-1))", "a"},
        {"'abc'.charAt(-1e300)", ""},
        {"'abc'.charCodeAt(Math.sqrt(-1))", "97"},
        {"''.fromCharCode(1e300)", "\xef\xbf\xbd"},
        {"''.fromCharCode(-Math.log(0))", "\xef\xbf\xbd"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c.script).toString(), juce::String::fromUTF8(c.expected)) << c.script;
}

TEST_F(StringMethodsTest, JsonIsReadAtAnyDepth)
{
    // what stringify writes reads back, however deep
    run("var v = 1; for (var i = 0; i < 600; i++) v = [{a: v, b: 2}];"
        "var text = JSON.stringify(v); var back = text.parseAsJSON();");
    EXPECT_TRUE(eval("back").isArray());
    EXPECT_TRUE(static_cast<bool>(eval("JSON.stringify(back) == text")));

    // deeper than a stack would hold for reading it recursively (the value
    // stays in the script, which lets go of it without recursion)
    const int depth = 100000;
    run("var deep = '" + juce::String::repeatedString("[", depth) + juce::String::repeatedString("]", depth) +
        "';"
        "var read = deep.parseAsJSON(); var levels = 0;"
        "for (var x = read; x.length == 1; x = x[0]) levels++; x = 0; read = 0;");
    // Each step goes one array inwards and the innermost one is empty, which ends the loop. Three
    // brackets, "[[[]]]", would give 2 levels.
    EXPECT_EQ(static_cast<int>(eval("levels")), depth - 1);

    // void is for text that is no JSON, at any depth
    EXPECT_TRUE(eval("deep.substring(0, deep.length - 1).parseAsJSON()").isVoid());
    // Each repeat leaves an array and an object open, so the text breaks off 100000 levels deep,
    // with members already read on the way.
    run("var open = '" + juce::String::repeatedString("[{\"a\": [1], \"b\":", 50000) + "';");
    EXPECT_TRUE(eval("open.parseAsJSON()").isVoid());

    // Brackets inside quoted texts are no nesting.
    run("var quoted = '[\"" + juce::String::repeatedString("[", 2000) + "\"]';");
    EXPECT_EQ(static_cast<int>(eval("quoted.parseAsJSON().length")), 1);
}

TEST_F(StringMethodsTest, JsonOfManyDistinctNamesReadsAsItsValueInTimeThatGrowsWithIt)
{
    // an object of more names than the toolkit's readers take, as
    // stringify writes it
    run("var o = {}; for (var i = 0; i < 100000; i++) o['name' + i] = i;"
        "var text = JSON.stringify(o); var back = text.parseAsJSON();");
    EXPECT_TRUE(static_cast<bool>(eval("back.name99999 == 99999 && JSON.stringify(back) == text")));
    run("back = 0; o = 0;");

    // names in rising order, each read once
    for (const int n : {20000, 80000})
        run("var t" + juce::String(n) + " = '{'; for (var i = 0; i < " + juce::String(n) + "; i++) t" +
            juce::String(n) + " += '\"k' + (1000000 + i) + '\": [' + i + '], '; t" + juce::String(n) +
            " += '\"end\": 0}';");

    // Runs on the texts t20000 and t80000 made above, so building them is not part of the measured
    // work. Entry k1000001 is the one with i = 1 and holds [1]. A reader that searched all earlier
    // names for each new one would cost about sixteen times as much for four times the names.
    const auto growth = test::costGrowthAtFourTimes(
        [this](int n) { EXPECT_EQ(static_cast<int>(eval("t" + juce::String(n) + ".parseAsJSON().k1000001[0]")), 1); },
        20000);

    EXPECT_LT(growth, test::linearGrowthBound);
}

TEST_F(StringMethodsTest, NumbersReadFromTextsWrapInsteadOfOverflowing)
{
    // Both ends of the range have to come back exactly. A detour through double would round
    // 9223372036854775807 up to 2^63.
    EXPECT_EQ(static_cast<juce::int64>(eval("'-9223372036854775808'.getIntValue()")),
              std::numeric_limits<juce::int64>::min());
    EXPECT_EQ(static_cast<juce::int64>(eval("'9223372036854775807'.getIntValue()")),
              std::numeric_limits<juce::int64>::max());
    EXPECT_EQ(kindOf(eval("'123456789012345678901234567890'.getIntValue()")), "int64");
    EXPECT_EQ(static_cast<int>(eval("'x2147483647'.getTrailingIntValue()")), 2147483647);
    // The smallest int has no positive counterpart: 2147483648 does not fit, so reading the digits
    // first and negating them afterwards would pass the range.
    EXPECT_EQ(static_cast<int>(eval("'x-2147483648'.getTrailingIntValue()")), std::numeric_limits<int>::min());
    EXPECT_EQ(kindOf(eval("'x123456789012345678901234567890'.getTrailingIntValue()")), "int");
}

TEST_F(StringMethodsTest, TextsThatWouldPassTheLongestATextCanBeAreOutOfMemory)
{
    // 2^16 times "a" and 2^15 times "b": 2^31 bytes of results from
    // little memory
    run("var a = 'a'; for (var i = 0; i < 16; i++) a += a;"
        "var r = 'b'; for (var i = 0; i < 15; i++) r += r;"
        "var parts = []; for (var i = 0; i < 65536; i++) parts.push(r);");

    // The first two results need 2^31 bytes, one more than the largest int. The last one adds
    // 65535 separators of 2^15 bytes and comes close to 2^32, where a 32-bit sum would wrap to a
    // small negative number.
    for (const auto* statement : {"var x = a.replace('a', r);", "var x = parts.join('');", "var x = parts.join(r);"})
        EXPECT_TRUE(errorOf(statement).contains("Out of memory")) << statement;
}

TEST_F(StringMethodsTest, EveryTextMadeFromATextOfAGigabyteAsksTheLimit)
{
    // 2^30 bytes: twice that is one more than a text may hold
    engine.getRoot()->setProperty("big",
                                  juce::String::repeatedString(juce::String::repeatedString("ab", 1 << 15), 1 << 14));

    // The replace finds its 65536 byte chunk 2^14 times and doubles each, which again makes 2^31
    // bytes.
    for (const auto* statement :
         {"var x = big + big;", "var s = big; s += big;", "var s = big; s = s + big;", "var c = [big]; c[0] += big;",
          "var x = big.concat(big);", "var x = [big, big].join('');",
          "var chunk = big.substring(0, 65536); var x = big.replace(chunk, chunk + chunk);"})
        EXPECT_TRUE(errorOf(statement).contains("Out of memory")) << statement;

    // The failed statements must have left big as it was, and positions close to its end must
    // still be exact.
    EXPECT_EQ(static_cast<int>(eval("big.length")), 1 << 30);
    EXPECT_EQ(static_cast<int>(eval("big.lastIndexOf('ab')")), (1 << 30) - 2);
    // Even positions hold "a" and odd ones "b". 2^30 - 3 is odd, so the last three characters are
    // "bab".
    EXPECT_EQ(eval("big.substring((1 << 30) - 3, 1 << 30)").toString(), "bab");
}

} // namespace
} // namespace runa

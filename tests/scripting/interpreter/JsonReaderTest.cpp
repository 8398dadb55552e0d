/*
 * Checks JsonReader against the toolkit's own JSON reader and, where the two are meant to differ,
 * against errors written out here. The first test feeds the same texts to both and compares
 * messages and values. The others cover text that would decode to broken characters, the bound on
 * distinct property names and very deep nesting. Positions in the messages are line and column,
 * both counted from 1.
 */
#include "scripting/interpreter/JsonReader.h"

#include "scripting/interpreter/VarGraph.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** The value's kind and contents, kinds of numbers included. */
juce::String describe(const juce::var& v)
{
    // Containers are described item by item, calling this function again for each; for example [1,
    // "x"] gives [i"1",s"x"]. The letter keeps apart values that print alike, such as the int 1
    // and the text 1.
    if (auto* a = v.getArray())
    {
        juce::StringArray items;

        for (const auto& item : *a)
            items.add(describe(item));

        return "[" + items.joinIntoString(",") + "]";
    }

    if (auto* o = v.getDynamicObject())
    {
        juce::StringArray items;

        // Properties are listed in the order they are held, so a different order counts as a
        // difference.
        for (const auto& nv : o->getProperties())
            items.add(nv.name.toString().quoted() + ":" + describe(nv.value));

        return "{" + items.joinIntoString(",") + "}";
    }

    const juce::String kind = v.isInt()      ? "i"
                              : v.isInt64()  ? "L"
                              : v.isDouble() ? "d"
                              : v.isBool()   ? "b"
                              : v.isString() ? "s"
                              : v.isVoid()   ? "void"
                                             : "?";
    // Doubles are written with 17 decimals, so that close but unequal results do not look the
    // same.
    return kind + (v.isDouble() ? juce::String(static_cast<double>(v), 17) : v.toString()).quoted();
}

TEST(JsonReader, ReadsAsTheToolkitReaderDoes)
{
    // Values, leniencies and errors with their positions.
    const char* const texts[] = {
        "",
        "  \n\t ",
        "{}",
        "[]",
        "[1, -2, 2147483647, 2147483648, -2147483648, 9223372036854775807, 99999999999999999999]",
        "[0.5, -1.25e3, 1E-2, 007, -0, -0.0, 1., 3e400, - 4]",
        "{\"a\": 1, \"b\": [true, false, null], \"a\": \"again\", \"c\": {\"d\": {}}}",
        "['single', \"it's\", 'say \"hi\"', \"\", '']",
        "[\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\a \\q \\u00e9 \\u20AC\"]",
        "{\"k\\u0041y\": 1, \"\\\"\": 2}",
        "[\"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xbb\", {\"\xc3\xa9t\xc3\xa9\": 1}]",
        "[1, 2,]",
        "{\"a\": 1,}",
        "[1] trailing text",
        "\n\n  [1, 2",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\": 1 \"b\": 2}",
        "{a: 1}",
        "{\"\": 1}",
        "{",
        "{\"a\": ",
        "[",
        "[\"open",
        "[\"bad \\u12g4\"]",
        "[\"cut \\u12",
        "[\"zero \\u0000\"]",
        "[\"end \\",
        "[tru]",
        "[nul, 1]",
        "[12ab]",
        "[1.5x]",
        "x",
        "[\xc3\xa9]",
        "\xef\xbb\xbf[1]",
        "[1,\n  {\"a\": [2,\n   x]}]",
        "[\"\xc3\xa9\xc3\xa9\", ?]",
    };

    // No expected results are written down: the toolkit's reader supplies them for each text.
    for (const auto* t : texts)
    {
        const auto text = juce::String::fromUTF8(t);
        juce::var expected, actual;
        const auto expectedResult = juce::JSON::parse(text, expected);
        const auto actualResult = JsonReader::parse(text, actual);

        EXPECT_EQ(actualResult.getErrorMessage(), expectedResult.getErrorMessage()) << t;
        // Compared after errors too, so what a failed read leaves in the value must also match.
        EXPECT_EQ(describe(actual), describe(expected)) << t;
    }
}

TEST(JsonReader, RefusesWhatWouldMakeBrokenText)
{
    struct Case
    {
        const char* text;
        const char* error; // empty: reads, giving the value
        const char* first; // the first item's text
    };

    const Case cases[] = {
        {"[\"\\ud83c\\udfbb\"]", "", "\xf0\x9f\x8e\xbb"},
        {"[\"\\ud83c\"]", "1:4: error: Syntax error in unicode escape sequence", ""},
        {"[\"\\ud83cx\"]", "1:4: error: Syntax error in unicode escape sequence", ""},
        {"[\"\\ud83c\\u0041\"]", "1:4: error: Syntax error in unicode escape sequence", ""},
        {"[\"\\udfbb\"]", "1:4: error: Syntax error in unicode escape sequence", ""},
        {"[\"a\xff\"]", "1:4: error: Invalid UTF-8 in string constant", ""},
        {"[\"\xe0\x80\x80\"]", "1:3: error: Invalid UTF-8 in string constant", ""},
        {"{\"\xc3\"}", "1:3: error: Invalid UTF-8 in string constant", ""},
        {"[\"\\\xed\xa0\x80\"]", "1:4: error: Invalid UTF-8 in string constant", ""},
        {"[-]", "1:3: error: Syntax error in number", ""},
        {"[-x]", "1:3: error: Syntax error in number", ""},
        {"[-", "1:3: error: Syntax error in number", ""},
    };

    for (const auto& c : cases)
    {
        // Broken bytes held as they are, as a string made from them holds them.
        const juce::String text(juce::CharPointer_UTF8(c.text));
        juce::var v;
        const auto r = JsonReader::parse(text, v);

        EXPECT_EQ(r.getErrorMessage(), juce::String(c.error)) << c.text;

        // A value is there to compare just for the text that reads; the rest leave first empty.
        if (r.wasOk())
        {
            EXPECT_EQ(v[0].toString(), juce::String::fromUTF8(c.first)) << c.text;
        }
    }
}

TEST(JsonReader, RefusesMoreDistinctNamesThanTheBoundWhereAskedTo)
{
    // names of their own, in records that use them again and again
    auto document = [](int numNames, const char* lastName)
    {
        // The first object holds all the names. The thousand records after it use bound0 to
        // bound1000 over again, so they add no distinct name, and the array has 1001 items.
        juce::MemoryOutputStream text;
        text << "[{";

        for (int i = 0; i < numNames - 1; ++i)
            text << "\"bound" << i << "\": " << i << ", ";

        text << "\"" << lastName << "\": 0}";

        for (int i = 0; i < 1000; ++i)
            text << ", {\"bound" << i << "\": 1, \"bound" << (i + 1) << "\": [2]}";

        text << "]";
        return text.toString();
    };

    constexpr int bound = JsonReader::maximumDistinctNames;
    const auto firstLine = juce::String("1:");

    struct Case
    {
        int numNames;
        const char* lastName;
        int numProperties; // 0: refused
    };

    for (const auto& c : {Case{bound, "last", bound}, Case{bound + 1, "last", 0},
                          // an escaped name counts as the name it gives
                          Case{bound + 1, "bound\\u0030", bound}, Case{bound + 1, "\\u006Cast", 0}})
    {
        const auto text = document(c.numNames, c.lastName);
        juce::var v;

        // read whole where the names are not bounded
        ASSERT_TRUE(JsonReader::parse(text, v, JsonReader::Nesting::boundedByStack, JsonReader::Names::unbounded));
        // Without the bound even the refused texts read whole, which shows that the bound alone is
        // what stops them below.
        EXPECT_EQ(v[0].getDynamicObject()->getProperties().size(), c.numProperties == 0 ? c.numNames : c.numProperties);
        VarGraph::release(v);

        const auto r = JsonReader::parse(text, v);

        if (c.numProperties == 0)
        {
            // at the first name past the bound, and nothing is kept
            const auto column = text.indexOf(", \"" + juce::String(c.lastName)) + 4;
            // indexOf counts from 0 and finds the comma; the name starts 3 characters later, after
            // comma, space and quote, and columns count from 1, hence the 4.
            EXPECT_EQ(r.getErrorMessage(),
                      firstLine + juce::String(column) + ": error: More than 65536 distinct property names");
            EXPECT_TRUE(v.isVoid());
        }
        else
        {
            ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
            EXPECT_EQ(v.size(), 1001);
            EXPECT_EQ(v[0].getDynamicObject()->getProperties().size(), c.numProperties);
        }

        VarGraph::release(v);
    }
}

TEST(JsonReader, NestsAsDeepAsTheStackHoldsUnlessAskedForAnyDepth)
{
    // Deep enough that reading with one call inside another cannot fit in the 512 KB stack used
    // below.
    const int depth = 30000;
    const auto text = juce::String::repeatedString("[", depth) + juce::String::repeatedString("]", depth);
    juce::String bounded, unbounded, unclosed;
    int levels = 0;

    // The results go into variables outside the lambda and are checked once it has run, away from
    // the small stack.
    testing_helpers::runWithStack(
        512 * 1024,
        [&]
        {
            juce::var v;
            bounded = JsonReader::parse(text, v).getErrorMessage();
            unbounded = JsonReader::parse(text, v, JsonReader::Nesting::unbounded).getErrorMessage();

            // Walks down in a loop, as recursion would use up the stack. The innermost array is
            // empty, so 30000 arrays make 29999 steps.
            for (const auto* x = &v; x->size() == 1; x = &(*x)[0])
                ++levels;

            // juce::var destroys nested arrays by recursion, one call inside another for each
            // level, so the value is released through VarGraph before v is used again.
            VarGraph::release(v);
            unclosed =
                JsonReader::parse(text.dropLastCharacters(1), v, JsonReader::Nesting::unbounded).getErrorMessage();
        });

    // The column is left open, because how deep the reader gets depends on the size of its stack
    // frames.
    EXPECT_TRUE(bounded.endsWith(": error: Stack overflow")) << bounded;
    EXPECT_EQ(unbounded, "");
    EXPECT_EQ(levels, depth - 1);
    // The text without its last bracket has 59999 characters, so its end is at column 60000.
    EXPECT_EQ(unclosed, "1:" + juce::String(2 * depth) + ": error: Expected ',' or ']'");
}

} // namespace
} // namespace runa

// The script code-view tokeniser: keyword list, lexical classes, the scoped
// statements that open a block with a dot, and the colour scheme.

#include "ui/widgets/JavascriptTokeniser.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using T = JavascriptTokeniser;

/** "text:type" of every token, joined by blanks; token texts trimmed. */
juce::String tokens(const juce::String& source, bool scoped)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(source);
    T tokeniser;
    tokeniser.setEnableScopedStatements(scoped);

    juce::StringArray out;
    juce::CodeDocument::Iterator it(doc);

    while (!it.isEOF())
    {
        const auto start = it.getPosition();
        const auto type = tokeniser.readNextToken(it);
        const auto text = doc.getTextBetween(juce::CodeDocument::Position(doc, start),
                                             juce::CodeDocument::Position(doc, it.getPosition()))
                              .trim();

        if (text.isNotEmpty())
            out.add(text + ":" + juce::String(type));
    }

    return out.joinIntoString(" ");
}

TEST(JavascriptTokeniser, KeywordsByLengthAndCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"Server", true},     {"Sampler", true},   {"Threads", true},    {"Synth", true},    {"JSON", true},
        {"or", true},         {"isDefined", true}, {"FileSystem", true}, {"NaN", true},      {"x", false},
        {"i", false},         {"server", false},   {"json", false},      {"Engines", false}, {"auto", false},
        {"constexpr", false}, {"", false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(T::isReservedKeyword(c.first), c.second) << c.first;
        const auto expected = juce::String(c.first) + ":" + juce::String(c.second ? 2 : 4);

        if (juce::String(c.first).isNotEmpty())
        {
            EXPECT_EQ(tokens(c.first, false), expected);
        }
    }
}

TEST(JavascriptTokeniser, PlainTokenClasses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"var x = 12;", "var:2 x:4 =:3 12:5 ;:9"},
        {"y += 1.5f", "y:4 +=:3 1.5f:6"},
        {"a - -3", "a:4 -:3 -3:5"},
        {"'it\\'s' \"q\"", "'it\\'s':7 \"q\":7"},
        {"// note\nz", "// note:1 z:4"},
        {"/* a { */ b", "/* a { */:1 b:4"},
        {"#if X\nq", "#if X:10 q:4"},
        {"f(a, b[0]) {}", "f:4 (:8 a:4 ,:9 b:4 [:8 0:5 ]:8 ):8 {:8 }:8"},
        {"a && b || !c", "a:4 &&:3 b:4 ||:3 !:3 c:4"},
        {"0x1F . 017", "0x1F:5 .:9 017:5"},
        {"$", "$:0"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.first, false), juce::String(c.second)) << c.first;
}

TEST(JavascriptTokeniser, ScopedStatements)
{
    const std::pair<const char*, const char*> cases[] = {
        // the dot-word, both brackets and the semicolon; the argument keeps its types
        {"{.lock(x); y;}", "{:8 .lock:11 (:11 x:4 ):11 ;:11 y:4 ;:9 }:8"},
        {"{.lock(\"s\", 1);}", "{:8 .lock:11 (:11 \"s\":7 ,:9 1:5 ):11 ;:11 }:8"},
        // an unknown word is an error, a one-letter word an identifier
        {"{.frobnicate;}", "{:8 .frobnicate:0 ;:11 }:8"},
        {"{.x;}", "{:8 .x:4 ;:11 }:8"},
        // a dot inside the arguments is punctuation
        {"{.trace(a.b);}", "{:8 .trace:11 (:11 a:4 .:9 b:4 ):11 ;:11 }:8"},
        // a chained word after a colon
        {"{.lock(x):print;}", "{:8 .lock:11 (:11 x:4 ):print:11 ;:11 }:8"},
        // nested brackets inside the arguments stay brackets
        {"{.if(f(1));}", "{:8 .if:11 (:11 f:4 (:8 1:5 ):8 ):11 ;:11 }:8"},
        // only right after an opening brace
        {"a.lock(x);", "a:4 .:9 lock:4 (:8 x:4 ):8 ;:9"},
        {"{ // c\n.defer; }", "{:8 // c:1 .defer:11 ;:11 }:8"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.first, true), juce::String(c.second)) << c.first;

    // switched off, the same text is plain
    EXPECT_EQ(tokens("{.lock(x);}", false), "{:8 .:9 lock:4 (:8 x:4 ):8 ;:9 }:8");
}

TEST(JavascriptTokeniser, ClosingBraceEndsTheStatementAndPositionZeroResets)
{
    // the block's brace removes the entry, so the second dot is no statement
    EXPECT_EQ(tokens("{.lock(x); {} } a.b;", true), "{:8 .lock:11 (:11 x:4 ):11 ;:11 {:8 }:8 }:8 a:4 .:9 b:4 ;:9");

    // a statement left open by one text does not reach the next from position 0
    T tokeniser;
    tokeniser.setEnableScopedStatements(true);

    const auto run = [&](const juce::String& text)
    {
        juce::CodeDocument doc;
        doc.replaceAllContent(text);
        juce::CodeDocument::Iterator it(doc);
        juce::Array<int> types;

        while (!it.isEOF())
            types.add(tokeniser.readNextToken(it));

        return types;
    };

    EXPECT_EQ(run("{.lock(x"), juce::Array<int>({8, 11, 11, 4}));
    EXPECT_EQ(run(");"), juce::Array<int>({8, 9}));
}

TEST(JavascriptTokeniser, ColourSchemeHasThirteenEntriesInOrder)
{
    T tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 13);
    EXPECT_EQ(scheme.types[0].name, "Error");
    EXPECT_EQ(scheme.types[0].colour, juce::Colour(0xffbb3333));
    EXPECT_EQ(scheme.types[11].name, "ScopedStatement");
    EXPECT_EQ(scheme.types[11].colour, juce::Colour(0xff88bec5));
    EXPECT_EQ(scheme.types[12].name, "Preprocessor Deactive");
    EXPECT_EQ(scheme.types[12].colour, juce::Colour(0xff444444));
    EXPECT_EQ(scheme.types[10].name, "Preprocessor Text");
}

} // namespace
} // namespace runa

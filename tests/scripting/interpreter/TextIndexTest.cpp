/*
 * Holds TextIndex and the engine's string appends to what juce::String gives for the same text.
 * The direct tests build the expected text with the toolkit alone and call clear() after their
 * texts, because the index keeps state between calls. The fixture tests run a script, then read
 * its variables back with eval() from the same engine. Others watch storage addresses, allocation
 * counts or cost growth, since an append that copied the whole text would still give the right
 * characters.
 */
#include "scripting/interpreter/TextIndex.h"

#include "tests/AllocationCounting.h"
#include "tests/CostGrowth.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <random>
#include <set>

namespace runa
{
namespace
{

using TextTest = testing_helpers::ScriptEngineFixture;

// Decodes the bytes as UTF-8. The pointer type matters: juce::String's plain const char*
// constructor expects ASCII, so the escaped bytes used here would not come out as the characters
// they encode.
juce::String utf8(const char* bytes)
{
    return juce::String(juce::CharPointer_UTF8(bytes));
}

TEST(TextIndex, LengthsAndCharactersAreTheToolkitsInAnyOrderOfReading)
{
    // The third text repeats five characters that take 1, 2, 3, 4 and 1 bytes, so it has 450
    // characters in 990 bytes and an index says little about the byte offset. The last has one
    // wide character in front, which shifts every later offset by one byte.
    const juce::String texts[] = {
        "short",
        juce::String::repeatedString("plain ascii text ", 40),
        juce::String::repeatedString(utf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xbb "),
                                     90), // 2-, 3- and 4-byte characters
        utf8("\xc3\xa9") + juce::String::repeatedString("x", 300),
    };

    std::mt19937 random(7);

    for (const auto& text : texts)
    {
        SCOPED_TRACE(text.substring(0, 20));
        const juce::var value(text);
        const int n = text.length();
        ASSERT_EQ(TextIndex::length(value), n);

        std::vector<int> order;

        for (int i = -2; i < n + 2; ++i)
            order.push_back(i); // forward, past both ends

        for (int i = n + 1; i >= -1; --i)
            order.push_back(i); // backward

        // With n = 5 the remainder runs from 0 to 8 and the index from -2 to 6, so random reads
        // also fall outside the text at both ends.
        for (int i = 0; i < 200; ++i)
            order.push_back(static_cast<int>(random() % static_cast<unsigned>(n + 4)) - 2);

        for (const int i : order)
            ASSERT_EQ(TextIndex::characterAt(value, i), juce::isPositiveAndBelow(i, n) ? text[i] : 0) << i;

        TextIndex::clear();
    }

    EXPECT_EQ(TextIndex::length(juce::var(12345)), 5) << "other values as their text";
    EXPECT_EQ(TextIndex::characterAt(juce::var(12345), 1), '2');
}

TEST(TextIndex, PiecesAndSearchesAreTheToolkitsInAnyOrder)
{
    const auto wide = utf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xbb ");
    const juce::String texts[] = {
        "short text",
        juce::String::repeatedString("plain ascii text ", 40),
        juce::String::repeatedString(wide, 90),
        utf8("\xc3\xa9") + juce::String::repeatedString("x", 300) + wide,
    };

    const juce::String pieces[] = {"", "x", "text", " ", wide, utf8("\xe2\x82\xac\xf0\x9f\x8e\xbb"), "absent"};
    std::mt19937 random(11);

    for (const auto& text : texts)
    {
        SCOPED_TRACE(text.substring(0, 20));
        const juce::var value(text);
        const int n = text.length();
        auto index = [&] { return static_cast<int>(random() % static_cast<unsigned>(n + 8)) - 4; };

        for (int i = 0; i < 400; ++i)
        {
            // cuts forward along the text, then anywhere, past both ends too
            const int start = i < 100 ? i * n / 100 : index();
            // For 450 characters, i = 50 cuts 225 to 230. For the ten of "short text" each start
            // comes up ten times in a row, and the last cuts run past the end.
            const int end = i < 100 ? start + 5 : index();
            ASSERT_EQ(TextIndex::substring(value, start, end), text.substring(start, end)) << start << ", " << end;
        }

        for (const auto& piece : pieces)
        {
            ASSERT_EQ(TextIndex::lastIndexOf(value, piece), text.lastIndexOf(piece)) << piece;
            ASSERT_EQ(TextIndex::indexOf(value, piece), text.indexOf(piece)) << piece;
        }

        EXPECT_EQ(TextIndex::substring(value, -3, n + 5), text) << "the whole text";

        TextIndex::clear();
    }

    EXPECT_EQ(TextIndex::substring(juce::var(12345), 1, 3), "23") << "other values as their text";
    EXPECT_EQ(TextIndex::indexOf(juce::var(12345), "34"), 2);
    EXPECT_EQ(TextIndex::lastIndexOf(juce::var(12121), "1"), 4);
}

TEST(TextIndex, AppendsGrowTheStorageGeometricallyAndLeaveOtherHoldersAlone)
{
    juce::String text("start");
    juce::String expected("start");
    std::set<const char*> storages;
    const auto piece = utf8("twenty-two characters\xc3\xa9");

    for (int i = 0; i < 20000; ++i)
    {
        TextIndex::append(text, piece);
        expected += piece;
        storages.insert(text.toRawUTF8());

        if (i % 4000 == 0)
        {
            // reading between appends sees the text as it is now
            ASSERT_EQ(TextIndex::length(juce::var(text)), expected.length());
            ASSERT_EQ(TextIndex::characterAt(juce::var(text), expected.length() - 1), expected.getLastCharacter());
        }
    }

    EXPECT_EQ(text, expected);
    // The pieces have 23 bytes each, 460,000 in all. Doubling from the five bytes of "start"
    // passes that after 17 steps.
    EXPECT_LT(storages.size(), 40u) << "each growth at least doubles the storage";

    // a text that another value holds is never written in place
    const auto shared = text;
    // The copy shares its storage with text, as juce::String copies do, so this append has to move
    // text to a storage of its own before writing.
    TextIndex::append(text, "!");
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(text, expected + "!");

    TextIndex::append(text, {});
    EXPECT_EQ(text, expected + "!");
    TextIndex::clear();
}

TEST_F(TextTest, CompoundAppendsKeepTheLanguagesMeaning)
{
    // The script runs first, then the expression is evaluated in the same engine and its text
    // compared. Variables outlive a case, so each script declares again the ones it uses.
    struct Case
    {
        const char* script;
        const char* expression;
        const char* expected;
    };

    // The first row adds six characters 3000 times, hence 18000. In the third, 'abc' is read
    // before f() runs, so the 'zzz' stored by f() is overwritten by 'abc!'. The fifth changes from
    // text to number: 5, then 6, then 7.
    const Case cases[] = {
        {"var s = ''; for (var i = 0; i < 3000; i++) s += 'piece' + i % 10;", "s.length + ':' + s.substring(0, 12)",
         "18000:piece0piece1"},
        {"var s = 'abc'; var t = s; s += 'd'; t += 'e';", "s + t", "abcdabce"},
        {"var s = 'abc'; function f() { s = 'zzz'; return '!'; } s += f();", "s", "abc!"},
        {"var s = 'x'; s += s; s += s;", "s", "xxxx"},
        {"var s = 'a'; s += 1; s += 2.5; s = 5; s += 1; ++s;", "s", "7"},
        {"var o = {s: ''}; for (var i = 0; i < 100; i++) o.s += 'ab';", "o.s.length", "200"},
        {"var s = ''; for (var i = 0; i < 100; i++) ++s;", "s.length", "100"},
        {"var s = 'z'; for (var i = 0; i < 100; i++) s += '\\u00e9'; var c = s.charCodeAt(100);", "s.length + ':' + c",
         "101:233"},
    };

    for (const auto& c : cases)
    {
        run(c.script);
        EXPECT_EQ(eval(c.expression).toString(), c.expected) << c.script;
    }

    // a constant refuses the append and keeps its text
    run("const var k = 'const';");
    EXPECT_TRUE(errorOf("k += 'x';").isNotEmpty());
    EXPECT_EQ(eval("k").toString(), "const");
}

TEST_F(TextTest, PlainAppendsKeepTheLanguagesMeaning)
{
    struct Case
    {
        const char* script;
        const char* expression;
        const char* expected;
    };

    // Joining goes from left to right and each piece is read when its turn comes: s + f() + s
    // takes 'abc', then '!', then the 'zzz' that f() has stored. 5 + 1 + 'b' adds the numbers
    // first and gives '6b'. The void o.missing adds no characters, unlike undefined.
    const Case cases[] = {
        {"var s = ''; for (var i = 0; i < 3000; i++) s = s + 'piece' + i % 10;", "s.length + ':' + s.substring(0, 12)",
         "18000:piece0piece1"},
        {"var s = 'abc'; var t = s; s = s + 'd'; t = t + 'e';", "s + t", "abcdabce"},
        // the pieces see the target as it was; a piece that changes it changes nothing
        {"var s = 'abc'; function f() { s = 'zzz'; return '!'; } s = s + f() + s;", "s", "abc!zzz"},
        {"var s = 'x'; s = s + s; s = s + s + s;", "s", "xxxxxx"},
        {"var s = 'a'; s = s + 1 + 2; var t = 5; t = t + 1 + 'b';", "s + ':' + t", "a12:6b"},
        {"var s = 'a'; s = s + (1 + 2);", "s", "a3"},
        {"var s = 'a'; var o = {}; s = s + undefined + o.missing;", "s", "aundefined"},
        {"var s = 'a'; var t = ''; t = s + 'b';", "s + ':' + t", "a:ab"},
        {"var s = 'a'; for (var i = 0; i < 3; i++) s = s + i; s = 1; s = s + 1; var n = s; s = 'z'; s = s + 1;",
         "n + ':' + s", "2:z1"},
        {"var o = {s: ''}; for (var i = 0; i < 100; i++) o.s = o.s + 'ab';", "o.s.length", "200"},
        {"inline function build(n) { local r = ''; local i = 0; while (i < n) { r = r + i + ','; i++; } return r; }",
         "build(4)", "0,1,2,3,"},
        {"reg rs = ''; for (var i = 0; i < 3; i++) rs = rs + i;", "rs", "012"},
        {"var s = 'z'; for (var i = 0; i < 100; i++) s = s + '\\u00e9'; var c = s.charCodeAt(100);",
         "s.length + ':' + c", "101:233"},
    };

    for (const auto& c : cases)
    {
        run(c.script);
        EXPECT_EQ(eval(c.expression).toString(), c.expected) << c.script;
    }

    // a piece that fails leaves the target as it was
    run("var kept = 'keep';");
    // 'x' has been evaluated by the time the call fails, so nothing may be written into kept
    // before its last piece is known.
    EXPECT_TRUE(errorOf("kept = kept + 'x' + missingFunction();").isNotEmpty());
    EXPECT_EQ(eval("kept").toString(), "keep");
}

TEST_F(TextTest, AppendsToTheTargetWriteInPlace)
{
    // The text a call sees after each append: an append that copies the
    // text makes a new one every time, one in place only when it grows.
    std::vector<const char*> seen;
    // note() records where the storage of its argument lies. toString() on a text shares that
    // storage, so the address is the one the script's variable uses. The method refers to the
    // local vector, so scripts may call it only while this test runs.
    engine.getRoot()->setMethod("note",
                                [&seen](const juce::var::NativeFunctionArgs& a) -> juce::var
                                {
                                    seen.push_back(a.numArguments > 0 ? a.arguments[0].toString().toRawUTF8()
                                                                      : nullptr);
                                    return juce::var::undefined();
                                });

    // Each script calls note() exactly 2000 times, whatever the number of its texts: the one with
    // 64 texts makes 128000 appends and notes one text out of every 64.
    const char* const scripts[] = {
        "var s = ''; for (var i = 0; i < 2000; i++) { s = s + 'piece' + i; note(s); }",
        "var t = ''; for (var i = 0; i < 2000; i++) { t += 'piece' + i; note(t); }",
        "reg r = ''; for (var i = 0; i < 2000; i++) { r = r + 'piece'; note(r); }",
        "var o = {s: ''}; for (var i = 0; i < 2000; i++) { o.s = o.s + 'piece'; note(o.s); }",
        "inline function fill() { local l = ''; local i = 0; while (i < 2000) { l = l + 'piece' + i; note(l); "
        "i++; } } fill();",
        "inline function fillMore() { local l = ''; local i = 0; while (i < 2000) { l += 'piece'; note(l); i++; } } "
        "fillMore();",
        // elements and properties by a computed index, eight texts in turn
        "var c = ['', '', '', '']; for (var i = 0; i < 8000; i++) { c[i % 4] += 'piece'; if (i % 4 == 1) note(c[1]); }",
        "var m = {a: '', b: ''}; var k = ['a', 'b'];"
        "for (var i = 0; i < 4000; i++) { m[k[i % 2]] += 'piece'; if (i % 2 == 0) note(m.a); }",
        "var e = ['', '', '', '', '', '', '', ''];"
        "for (var i = 0; i < 16000; i++) { var n = i % 8; e[n] += 'piece'; if (n == 3) note(e[3]); }",
        // more texts in turn than the index keeps
        "var w = []; for (var i = 0; i < 64; i++) w.push('');"
        "for (var i = 0; i < 128000; i++) { w[i % 64] += 'piece'; if (i % 64 == 5) note(w[5]); }",
    };

    for (const auto* script : scripts)
    {
        seen.clear();
        run(script);
        ASSERT_EQ(seen.size(), 2000u) << script;

        int changes = 0;

        for (size_t i = 1; i < seen.size(); ++i)
            changes += seen[i] != seen[i - 1] ? 1 : 0;

        // The first script builds under 17,000 bytes, which doubling reaches in about a dozen
        // steps. Copying on each append could change the address up to 1999 times.
        EXPECT_LT(changes, 40) << script;
    }
}

TEST(TextIndex, AppendsInTheRoomOfALongTextAskNothingOfTheAllocator)
{
    // past the size from which a text's growth is asked for, with room left
    juce::String text;
    const auto chunk = juce::String::repeatedString("0123456789abcdef", 4096);

    while (text.getNumBytesAsUTF8() < (17u << 20))
        TextIndex::append(text, chunk);

    // Built before counting starts, so that its own storage is not counted. A thousand of these 13
    // bytes need 13,000 bytes of room.
    const juce::String piece("piece of text");
    long allocations = 0;

    {
        const test::ScopedAllocationCounter counter;

        for (int i = 0; i < 1000; ++i)
            TextIndex::append(text, piece);

        allocations = counter.getNumAllocations();
    }

    // Where the build does not count malloc, a zero would prove nothing, so only the text is
    // checked.
    if (RUNA_TEST_COUNTS_MALLOC != 0)
    {
        EXPECT_EQ(allocations, 0);
    }

    EXPECT_TRUE(text.endsWith("textpiece of text"));
    TextIndex::clear();
}

TEST(TextIndex, ManyLongTextsInTurnReadAsTheToolkitReadsThem)
{
    // more texts than the short entries, long and short, some shared, some
    // dropped and made again in between
    const juce::String pieces[] = {"plain piece ", utf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac "), utf8("\xf0\x9f\x8e\xbb"),
                                   "x"};
    std::vector<juce::String> texts(40), expected(40);
    std::vector<std::pair<juce::String, juce::String>> sharedCopies; // and what each held
    std::mt19937 random(3);

    for (int round = 0; round < 4000; ++round)
    {
        const auto i = static_cast<size_t>(round % 40);
        const auto& piece = pieces[random() % 4];

        // 97 and 40 have no common factor, so the copies pass through all 40 texts. The second
        // half is decoded anew from the bytes to get its own storage; a wrong in-place write
        // through the first half's storage then shows at the end.
        if (round % 97 == 0)
            sharedCopies.push_back(
                {texts[i], juce::String::fromUTF8(expected[i].toRawUTF8())}); // another holder: never written in place

        // For example, round 331 empties text 11 just before its next piece is appended, so n is
        // at least 1 further down and n - 1 is a valid index.
        if (round % 331 == 0)
            texts[i] = expected[i] = juce::String(); // dropped: its storage may go to another text

        TextIndex::append(texts[i], piece);
        expected[i] += piece;

        const juce::var value(texts[i]);
        const int n = expected[i].length();
        ASSERT_EQ(TextIndex::length(value), n) << round;
        ASSERT_EQ(TextIndex::characterAt(value, n - 1), expected[i][n - 1]) << round;
        ASSERT_EQ(TextIndex::substring(value, n / 2, n / 2 + 3), expected[i].substring(n / 2, n / 2 + 3)) << round;
    }

    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], expected[i]);

    for (const auto& [copy, heldThen] : sharedCopies)
        EXPECT_EQ(copy, heldThen);

    TextIndex::clear();
}

TEST_F(TextTest, AppendsToManyTextsInTurnCostTheirLength)
{
    // a table of more columns than the index keeps short texts, cell by cell
    auto build = [this](int rounds)
    {
        // Each append adds 34 characters: 32 of text, a digit and a semicolon. Column 19 gets its
        // first at j = 19, hence the digit 9. rounds has to be a multiple of 20, or cols[0] would
        // hold one cell more than rounds / 20; 25000 gives it 1250 cells.
        run("var cols = []; for (var c = 0; c < 20; c++) cols.push('');"
            "for (var j = 0; j < " +
            juce::String(rounds) + "; j++) cols[j % 20] += 'a cell of thirty-two characters ' + (j % 10) + ';';");
        EXPECT_EQ(eval("cols[19].substring(0, 34) + cols[0].length").toString(),
                  "a cell of thirty-two characters 9;" + juce::String(rounds / 20 * 34));
    };

    // Copying a column for each append would make the cost grow with the square of its length, not
    // in step with it.
    const auto growth = test::costGrowthAtFourTimes(build, 25000);
    EXPECT_LT(growth, test::linearGrowthBound);
}

} // namespace
} // namespace runa

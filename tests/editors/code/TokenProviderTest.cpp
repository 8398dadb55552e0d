/*
 * Checks how the code editor's completion tokens are made from three sources: the words of the
 * open document, JSON snippet files and a table of Faust functions. The providers append tokens to
 * a TokenCollection::List, which the tests fill by calling addTokens or addWordTokens directly;
 * one test goes through a TokenCollection and its rebuild instead, to cover the delay between an
 * edit and the next scan. Tokens are then looked up by text or index, and their inserted text is
 * compared together with the parameter ranges, which are positions in that inserted text. The
 * snippet tests pass a log function that writes to a local array, so reports can be compared with
 * the tokens that were added.
 */
#include "editors/code/CodeSnippetProvider.h"
#include "editors/code/FaustLibraryTable.h"
#include "editors/code/FaustLibraryTokenProvider.h"
#include "editors/code/SimpleDocumentTokenProvider.h"
#include "tests/CostGrowth.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mcl
{
namespace
{

using Ranges = juce::Array<juce::Range<int>>;

// Builds the expected parameter ranges from start and end pairs. The end is exclusive, so {4, 9}
// covers five characters and {8, 8} is an empty range that marks a position.
Ranges ranges(std::initializer_list<std::pair<int, int>> list)
{
    Ranges a;

    for (auto [s, e] : list)
        a.add({s, e});

    return a;
}

// Resolves a name inside the snippets folder of the fixtures. The file need not exist, which the
// test for a missing file relies on.
juce::File snippetFile(const char* name)
{
    return juce::File(RUNA_CODE_FIXTURES).getChildFile("snippets").getChildFile(name);
}

// Returns the first token whose text is exactly the given one, or null. The list keeps the token,
// so the pointer must not be used after the list is cleared.
TokenCollection::Token* find(const TokenCollection::List& list, const juce::String& text)
{
    for (auto* t : list)
        if (t->text == text)
            return t;

    return nullptr;
}

TEST(DocumentTokenProviderTest, WordsOfTheText)
{
    TokenCollection::List list;
    // Of the six words, "ab" is too short, the second "abc" repeats the first and "1abc" starts
    // with a digit. Three tokens remain, in the order in which they first occur.
    SimpleDocumentTokenProvider::addWordTokens("ab abc abc x_1 1abc _ab9", list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->text, "abc");
    EXPECT_EQ(list[1]->text, "x_1");
    EXPECT_EQ(list[2]->text, "_ab9");

    for (auto* t : list)
    {
        EXPECT_EQ(t->priority, -100);
        EXPECT_EQ(t->colour, juce::Colour(0xff808080));
    }

    EXPECT_EQ(list[0]->helpText, "local token, first occurrence at `Line 1`");

    // 59 characters make a token, 60 do not; the line is the one after the ending line break
    list.clear();
    SimpleDocumentTokenProvider::addWordTokens(
        juce::String::repeatedString("a", 59) + " " + juce::String::repeatedString("b", 60) + "\nxyz\nword", list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->text.length(), 59);
    EXPECT_EQ(list[1]->helpText, "local token, first occurrence at `Line 3`");
    EXPECT_EQ(list[2]->helpText, "local token, first occurrence at `Line 3`");
}

TEST(DocumentTokenProviderTest, ScansACopyAndAsksForARebuildAfterFiveSeconds)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("first second");
    TokenCollection::Ptr c = new TokenCollection("Test");
    // Set before the first rebuild so that the scan is done when rebuild returns; the token counts
    // are read straight after it.
    c->useBackgroundThread = false;
    // The raw pointer is kept to reach the timer later. The collection is given the provider and
    // the test never deletes it.
    auto* p = new SimpleDocumentTokenProvider(doc);
    c->addTokenProvider(p);
    c->rebuild();
    EXPECT_EQ(c->getTokens().size(), 2);

    // an edit is seen by the scan only once the provider's timer took the new text
    doc.insertText(0, "third ");
    EXPECT_TRUE(p->isTimerRunning());
    EXPECT_EQ(p->getTimerInterval(), 5000);
    // Marking the collection dirty is not enough to bring in the edit: the rebuild scans the
    // provider's copy, which still holds "first second", so the count stays at 2.
    c->setDirty();
    c->rebuild();
    EXPECT_EQ(c->getTokens().size(), 2);

    // Called by hand in place of waiting five seconds. It takes over the new text and stops the
    // timer, and the next rebuild then finds "third" as well.
    p->timerCallback();
    EXPECT_FALSE(p->isTimerRunning());
    c->setDirty();
    c->rebuild();
    EXPECT_EQ(c->getTokens().size(), 3);
}

TEST(CodeSnippetProviderTest, SnippetsOfAFile)
{
    juce::StringArray log;
    // The log function holds a reference to the array above, which therefore has to outlive the
    // provider.
    CodeSnippetProvider p({snippetFile("script.json")}, "Script", [&log](const juce::String& m) { log.add(m); });
    TokenCollection::List list;
    p.addTokens(list);

    // the other language's snippet is skipped silently; broken ones are reported and kept
    ASSERT_EQ(list.size(), 4);
    auto* set = find(list, "set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getTextToInsert("se"), "set(value, time)");
    // In "set(value, time)" the word "value" takes characters 4 to 8 and "time" 11 to 14. The
    // argument plays no part in the ranges here, although getTextToInsert is given what was typed.
    EXPECT_EQ(set->getParameterRanges("anything"), ranges({{4, 9}, {11, 15}}));
    EXPECT_EQ(set->priority, 3);
    EXPECT_EQ(set->colour, juce::Colour(0xffffff00));
    EXPECT_EQ(set->helpText, "Sets a **value** after a time.");
    EXPECT_EQ(find(list, "cssOnly"), nullptr);

    // placeholders count characters: the ranges mark the words after the umlauts
    auto* umlauts = find(list, juce::CharPointer_UTF8("gr\xc3\xbc\xc3\x9f"
                                                      "e"));
    // The searched name is split into two adjacent literals because a hex escape takes in all hex
    // digits that follow it; an "e" directly after \x9f would be read as part of the number.
    ASSERT_NE(umlauts, nullptr);
    const auto inserted = umlauts->getTextToInsert({});
    const auto r = umlauts->getParameterRanges({});
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(inserted.substring(r[0].getStart(), r[0].getEnd()), "wert");
    EXPECT_EQ(inserted.substring(r[1].getStart(), r[1].getEnd()), "zeit");

    ASSERT_EQ(log.size(), 2);
    // the element in the toolkit's multi-line JSON form, which breaks lines with CR LF
    EXPECT_EQ(log[0], juce::String("Missing name for token {\r\n  \"code\": \"x\"\r\n}"));
    // A code of "$$" is not empty in the file, but nothing is left to insert once the two markers
    // are taken out, so it is reported as empty content.
    EXPECT_EQ(log[1], juce::String("Empty content for token {\r\n  \"name\": \"blank\",\r\n  \"code\": \"$$\"\r\n}"));

    // an unnamed snippet still matches an empty input
    EXPECT_TRUE(find(list, {})->matches({}, {}, 0));
}

TEST(CodeSnippetProviderTest, PlaceholderPairs)
{
    struct Case
    {
        const char* code;
        const char* inserted;
        Ranges expected;
    };

    // A pair of dollar signs becomes the range of the text between them, counted after all markers
    // are removed. A last sign without a partner gives an empty range at its place: in "f(a, b, c"
    // the unclosed marker stood before "c", hence {8, 8}. In the umlaut case a byte count would
    // put the first range at 3 instead of 2.
    const Case cases[] = {
        {"a($x$)", "a(x)", ranges({{2, 3}})},
        {"$odd", "odd", ranges({{0, 0}})},
        {"f($a$, $b$, $c", "f(a, b, c", ranges({{2, 3}, {5, 6}, {8, 8}})},
        {"plain", "plain", {}},
        // positions count characters, not bytes
        {"\xc3\xa4($\xc3\xb6$) $\xe2\x82\xac", "\xc3\xa4(\xc3\xb6) \xe2\x82\xac", ranges({{2, 3}, {5, 5}})}};

    for (const auto& c : cases)
    {
        // The var built from this pointer below takes a reference to the object and frees it, so
        // there is no delete.
        auto* obj = new juce::DynamicObject();
        obj->setProperty("name", "n");
        obj->setProperty("code", juce::String::fromUTF8(c.code));
        CodeSnippetProvider::CodeSnippetToken t{juce::var(obj)};
        EXPECT_EQ(t.codeToInsert, juce::String::fromUTF8(c.inserted)) << c.code;
        EXPECT_EQ(t.ranges, c.expected) << c.code;
    }
}

// Guards against work that grows with the square of the placeholder count, for example by
// rescanning the text from its start for each marker. With four times the placeholders such a
// parser would need about sixteen times as long, a linear one about four times.
TEST(CodeSnippetProviderTest, ASnippetOfManyPlaceholdersCostsItsLength)
{
    const auto growth = runa::test::costGrowthAtFourTimes(
        [](int n)
        {
            // Building the text is part of the measured work, so it is appended to one
            // std::string, which keeps this share linear too.
            std::string code;

            for (int i = 0; i < n; ++i)
                code += "$p" + std::to_string(i) + "$ ";

            auto* obj = new juce::DynamicObject();
            obj->setProperty("name", "n");
            obj->setProperty("code", juce::String(code));
            CodeSnippetProvider::CodeSnippetToken t{juce::var(obj)};
            EXPECT_EQ(t.ranges.size(), n);
        },
        20000);

    EXPECT_LT(growth, runa::test::linearGrowthBound);
}

TEST(CodeSnippetProviderTest, FilesThatAddNothingOrStopTheReading)
{
    juce::StringArray log;
    const auto logger = [&log](const juce::String& m) { log.add(m); };
    TokenCollection::List list;

    // an object at the top adds nothing and says nothing
    CodeSnippetProvider({snippetFile("object.json"), snippetFile("second.json")}, "Script", logger).addTokens(list);
    EXPECT_TRUE(log.isEmpty());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->text, "second");

    // a broken first file: reported, and the second is not read in that rebuild
    list.clear();
    // The order of the files matters: parsing fails on the first one and ends the whole addTokens
    // call, so the valid second file contributes no token either.
    CodeSnippetProvider({snippetFile("broken.json"), snippetFile("second.json")}, "Script", logger).addTokens(list);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Error parsing JSON file " + snippetFile("broken.json").getFullPathName() + ": "))
        << log[0];

    // a missing file and bytes that are no UTF-8 are reported the same way
    juce::TemporaryFile tmp(".json");
    // The byte 0xc3 opens a two-byte UTF-8 sequence, but a quote follows where the continuation
    // byte has to be. The cast is needed because 0xc3 does not fit a signed char and braces forbid
    // narrowing.
    const char bad[] = {'[', '"', (char)0xc3, '"', ']'};
    ASSERT_TRUE(tmp.getFile().replaceWithData(bad, sizeof(bad)));

    for (const auto& f : {snippetFile("missing.json"), tmp.getFile()})
    {
        // Cleared for each file so that the count of one message applies to this file alone.
        log.clear();
        CodeSnippetProvider({f}, "Script", logger).addTokens(list);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith("Error parsing JSON file ")) << log[0];
    }

    // without a log function nothing is said and nothing breaks
    CodeSnippetProvider({snippetFile("broken.json")}, "Script").addTokens(list);
}

//==============================================================================

TEST(FaustLibraryTest, TheTable)
{
    const auto table = FaustLibraryTable::build({});
    ASSERT_EQ((int)table.size(), 764);
    EXPECT_EQ(FaustLibraryTable::getNumEntries(), 764);
    EXPECT_EQ(table.front().name, "aa.clip");
    EXPECT_EQ(table.back().name, "wd.buildtree");

    // Counts entries by the prefix before the first dot. The expected counts below add up to 764,
    // so an entry moved between libraries is noticed even when the total stays the same.
    std::map<juce::String, int> counts;
    int repeated = 0;

    for (const auto& e : table)
    {
        counts[e.name.upToFirstOccurrenceOf(".", false, false)]++;
        // This name occurs twice in the table, and both entries must survive; code that looks
        // entries up by name cannot rely on names being unique.
        repeated += e.name == "fd.stairsInterp2DOut" ? 1 : 0;
        EXPECT_TRUE(e.url.isEmpty());
    }

    const std::map<juce::String, int> expected = {
        {"aa", 39}, {"an", 20}, {"ba", 69}, {"co", 20},  {"de", 4},  {"dm", 30}, {"dx", 11}, {"en", 9},
        {"fd", 17}, {"fi", 68}, {"ho", 13}, {"it", 9},   {"ma", 49}, {"mi", 15}, {"ef", 12}, {"os", 67},
        {"no", 14}, {"pf", 4},  {"pl", 3},  {"pm", 149}, {"qu", 15}, {"rm", 2},  {"re", 12}, {"ro", 10},
        {"sp", 3},  {"si", 14}, {"so", 3},  {"sy", 9},   {"ve", 21}, {"vl", 1},  {"wa", 8},  {"wd", 44}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(repeated, 2);

    // the addresses with a site
    const auto linked = FaustLibraryTable::build("https://docs.example");
    EXPECT_EQ(linked[41].name, "an.abs_envelope_t60");
    // The page is named after the library, not its prefix, and the anchor is the entry name
    // without its dot: "an.abs_envelope_t60" becomes "anabs_envelope_t60".
    EXPECT_EQ(linked[41].url, "https://docs.example/libs/analyzers/#anabs_envelope_t60");
    EXPECT_EQ(linked.back().url, "https://docs.example/libs/wdmodels/#wdbuildtree");
}

TEST(FaustLibraryTest, TokensInOrderWithTheirBehaviour)
{
    TokenCollection::List list;
    FaustLibraryTokenProvider().addTokens(list);
    // The four groups follow one another, so their sizes fix the indices tested next: 764 library
    // entries, then 6 tokens from index 764, 10 from 770 and 4 from 780.
    ASSERT_EQ(list.size(), 764 + 6 + 10 + 4);
    EXPECT_EQ(list[763]->text, "wd.buildtree");
    EXPECT_EQ(list[764]->text, ",");
    EXPECT_EQ(list[770]->text, "hslider");
    EXPECT_EQ(list[780]->text, "par");

    // after the prefix "fi." only the rest of the name is tested; a dotted input inserts after the last dot
    auto* lowpass = find(list, "fi.lowpass");
    ASSERT_NE(lowpass, nullptr);
    EXPECT_TRUE(lowpass->matches("lowpass", "fi.", 0));
    EXPECT_FALSE(lowpass->matches("lowpass", "os.", 0));
    // The previous text already supplies "fi.", so the input is compared with "lowpass" alone, and
    // "fi.low" is not found in it.
    EXPECT_FALSE(lowpass->matches("fi.low", "fi.", 0));
    EXPECT_TRUE(lowpass->matches("fi.lo", {}, 0));
    EXPECT_EQ(lowpass->getTextToInsert("fi.lowpass"), "lowpass(N,fc)");
    EXPECT_EQ(lowpass->getTextToInsert("lowpass"), "fi.lowpass(N,fc)");
    EXPECT_EQ(lowpass->priority, 5);
    EXPECT_EQ(lowpass->colour, juce::Colour(0xff772299));
    EXPECT_EQ(lowpass->helpText, "`fi.lowpass(N,fc)`  \n");

    // an entry without an example inserts its name and shows an empty code span
    auto* clip = find(list, "aa.clip");
    EXPECT_EQ(clip->getTextToInsert("aa.clip"), "clip");
    EXPECT_EQ(clip->getTextToInsert("clip"), "aa.clip");
    EXPECT_EQ(clip->helpText, "``  \n");

    auto* hslider = find(list, "hslider");
    EXPECT_EQ(hslider->getTextToInsert({}), "hslider(\"label\", init, min, max, step)");
    // The first range runs from 8 to 15 and so includes both quotes of "label"; replacing that
    // parameter replaces the quotes too.
    EXPECT_EQ(hslider->getParameterRanges({}), ranges({{8, 15}, {17, 21}, {23, 26}, {28, 31}, {33, 37}}));
    EXPECT_EQ(hslider->priority, 50);
    EXPECT_EQ(hslider->colour, juce::Colour(0xff8833aa));
    EXPECT_TRUE(hslider->helpText.startsWith("> `hslider(\"label\", init, min, max, step)`  \nThe hslider"));

    auto* par = find(list, "par");
    EXPECT_EQ(par->getTextToInsert({}), "par(iterator, numIterations, expression)");
    EXPECT_EQ(par->getParameterRanges({}).size(), 3);
    EXPECT_EQ(par->priority, 60);
    EXPECT_EQ(par->colour, juce::Colour(0xff1499cc));

    auto* comma = find(list, ",");
    // The token's text is the bare operator, but a call form with two operands is inserted, and
    // the ranges mark A and B within it.
    EXPECT_EQ(comma->getTextToInsert({}), "(A, B)");
    EXPECT_EQ(comma->getParameterRanges({}), ranges({{1, 2}, {4, 5}}));
    EXPECT_EQ(comma->priority, 1000);
    EXPECT_EQ(comma->colour, juce::Colour(0xff44aa99));
    EXPECT_TRUE(comma->helpText.startsWith("> `(A, B)`  \nThe parallel composition"));

    auto* delay = find(list, "@");
    EXPECT_EQ(delay->getTextToInsert({}), "@(A)");
    EXPECT_EQ(delay->getParameterRanges({}), ranges({{2, 3}}));

    // with a documentation site the help links to the entry
    list.clear();
    FaustLibraryTokenProvider("https://docs.example").addTokens(list);
    // The visible link text keeps the dot of the name, while the anchor in the address drops it.
    EXPECT_EQ(find(list, "fi.lowpass")->helpText,
              "`fi.lowpass(N,fc)`  \nReference: [fi.lowpass](https://docs.example/libs/filters/#filowpass)");
}

} // namespace
} // namespace mcl

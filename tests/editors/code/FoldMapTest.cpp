/*
 * Tests the outline made from a document's fold ranges: how titles are classified and cut, how
 * items nest and get their size, how the caret and the displayed lines mark them, and how the
 * arrow keys move between them. The fixture's load replaces the text and hands new ranges to the
 * fold holder; the map watches the same TextDocument and follows with no call of its own. Most
 * tests load a text, change the selection or the displayed lines, and then read the items. The
 * first two tests work without a document.
 */
#include "editors/code/FoldMap.h"

#include "editors/code/TextDocument.h"
#include "tests/editors/code/ScriptLanguage.h"

#include <gtest/gtest.h>

namespace mcl
{
namespace
{

using Kind = FoldMap::ItemKind;
using K = juce::KeyPress;

TEST(FoldMapTest, CollectWithChildrenInDisplayOrder)
{
    using Item = FoldMap::Item;
    // The root has two children and the first of them has one, so pre-order (root, first, inner,
    // second) differs from a level-by-level walk, which would put second before inner.
    Item root({}, "root", FoldMap::ItemKind::classOrStruct);
    auto* first = root.children.add(new Item({}, "first", FoldMap::ItemKind::other));
    first->children.add(new Item({}, "inner", FoldMap::ItemKind::other));
    root.children.add(new Item({}, "second", FoldMap::ItemKind::enumBlock));

    juce::Array<Item*> list;
    collectWithChildren(list, &root);
    juce::StringArray titles;

    for (auto* i : list)
        titles.add(i->title);

    EXPECT_EQ(titles.joinIntoString(" "), "root first inner second");

    // A null item adds nothing, and the list is appended to rather than cleared, so the four
    // entries from the first call remain.
    collectWithChildren(list, nullptr);
    EXPECT_EQ(list.size(), 4);
}

TEST(FoldMapTest, ClassifiesByPlainPrefix)
{
    struct Case
    {
        const char* title;
        Kind kind;
        const char* shortened;
    };

    // Prefixes are matched without a word boundary: "format the page" is skipped like a for loop,
    // and "interface Port" loses its first three letters as if they were the type int. Leading
    // spaces matter for a class, which then becomes other with its title untouched, but not for
    // the loop.
    const Case cases[] = {
        {"class Filter\n", Kind::classOrStruct, "Filter"},
        {"struct  Voice {\n", Kind::classOrStruct, "Voice {"},
        {"namespace audio\n", Kind::namespaceBlock, " audio\n"},
        {"enum Mode\n", Kind::enumBlock, " Mode\n"},
        {"template <typename T> class Box\n", Kind::classOrStruct, "Box"},
        {"template T\n", Kind::other, ""},
        {"static inline void run()\n", Kind::other, "run()\n"},
        {"function onNote()\n", Kind::other, "onNote()\n"},
        {"interface Port\n", Kind::other, "erface Port\n"},
        {"    class Indented\n", Kind::other, "    class Indented\n"},
        {"  for (;;)\n", Kind::skipped, nullptr},
        {"if (x)\n", Kind::skipped, nullptr},
        {"format the page\n", Kind::skipped, nullptr},
        {"/* comment\n", Kind::skipped, nullptr},
        {"```js\n", Kind::skipped, nullptr},
        {"---\n", Kind::skipped, nullptr},
    };

    for (const auto& c : cases)
    {
        // classify cuts the string it is given, so each case works on its own copy.
        juce::String title(c.title);
        EXPECT_EQ(FoldMap::classify(title), c.kind) << c.title;

        // Null marks the skipped kinds, where the remaining title is of no interest.
        if (c.shortened != nullptr)
        {
            EXPECT_EQ(title, juce::String(c.shortened)) << c.title;
        }
    }
}

// Fold ranges from the base language's braces over a C-like text.
class FoldMapFixture : public ::testing::Test
{
protected:
    void load(const juce::String& text)
    {
        // The text has to be in place first, because the ranges are built from the document's
        // current content.
        codeDoc.replaceAllContent(text);
        doc.getFoldableLineRangeHolder().setRanges(language.buildFoldRanges(codeDoc));
    }

    juce::StringArray describe() const
    {
        juce::StringArray rows;
        juce::Array<FoldMap::Item*> all;

        for (auto* i : map.getItems())
            collectWithChildren(all, i);

        // The kind is written as its number, so reordering ItemKind breaks the expected strings.
        // "2 3 Mode" reads as depth 2, enumBlock, title Mode.
        for (auto* i : all)
            rows.add(juce::String(i->getDepth()) + " " + juce::String((int)i->kind) + " " + i->title.trim());

        return rows;
    }

    juce::Array<FoldMap::Item*> all() const
    {
        juce::Array<FoldMap::Item*> list;

        for (auto* i : map.getItems())
            collectWithChildren(list, i);

        return list;
    }

    // Points in a selection hold the row in x and the column in y, so this is column 0 of the
    // line.
    void caretAt(int line) { doc.setSelections({Selection(juce::Point<int>(line, 0))}, false); }

    // The order of these members matters: doc refers to codeDoc and map to doc, and destruction
    // runs in reverse, so the map goes first.
    juce::CodeDocument codeDoc;
    TextDocument doc{codeDoc};
    test::ScriptLanguage language;
    FoldMap map{doc};
};

// The numbers on the right are the rows that the tests use for carets and displayed ranges. Hidden
// sits inside a for loop to show that a skipped block takes its children out of the outline as
// well.
const char* const cLike = "namespace audio\n" // 0
                          "{\n"               // 1
                          "class Filter\n"    // 2
                          "{\n"               // 3
                          "enum Mode\n"       // 4
                          "{\n"               // 5
                          "    low, high\n"   // 6
                          "};\n"              // 7
                          "void process()\n"  // 8
                          "{\n"               // 9
                          "for (;;)\n"        // 10
                          "{\n"               // 11
                          "class Hidden\n"    // 12
                          "{\n"               // 13
                          "};\n"              // 14
                          "}\n"               // 15
                          "}\n"               // 16
                          "};\n"              // 17
                          "}\n"               // 18
                          "int other()\n"     // 19
                          "{\n"               // 20
                          "  return 1;\n"     // 21
                          "}\n";              // 22

TEST_F(FoldMapFixture, ItemsFollowTheFoldTreeWithoutSkippedBlocks)
{
    map.setSize(300, 400);
    load(cLike);

    EXPECT_EQ(describe().joinIntoString("|"), "0 2 audio|1 1 Filter|2 3 Mode|2 4 process()|0 4 other()");

    auto* ns = map.getItems()[0];
    // An open item is as high as its own row plus those of its descendants: audio, Filter, Mode
    // and process() make four. The next top-level item therefore starts at four rows.
    EXPECT_EQ(ns->getHeight(), 4 * FoldMap::rowHeight);
    EXPECT_EQ(map.getItems()[1]->getY(), 4 * FoldMap::rowHeight);

    // widths grow with depth, a parent is at least 10 wider than its last kept child
    auto* filter = ns->children[0];
    auto* process = filter->children[1];
    // Each level indents by 5, so process() at depth 2 needs 10 plus the width of its title.
    EXPECT_EQ(process->preferredWidth, 2 * 5 + FoldMap::getItemFont(true).getStringWidth(process->title));
    EXPECT_GE(filter->preferredWidth, process->preferredWidth + 10);
    EXPECT_GE(ns->preferredWidth, filter->preferredWidth + 10);
    EXPECT_EQ(map.getBestWidth(), 10 + juce::jmax(ns->preferredWidth, map.getItems()[1]->preferredWidth) + 35);

    // a fold toggles the row and shrinks every enclosing item
    filter->toggleCollapsed();
    // The folded Filter keeps only its own row, so audio drops from four rows to two: its own and
    // Filter's.
    EXPECT_EQ(filter->getHeight(), FoldMap::rowHeight);
    EXPECT_EQ(ns->getHeight(), 2 * FoldMap::rowHeight);
}

TEST_F(FoldMapFixture, WidthIsCappedAndNarrowItemsOfferTheirTitle)
{
    // The name has 240 letters, enough to push the preferred width past the cap.
    load("void " + juce::String::repeatedString("veryLongName", 20) + "()\n{\n  x;\n}\n");
    ASSERT_EQ(map.getItems().size(), 1);
    auto* item = map.getItems()[0];
    EXPECT_EQ(item->preferredWidth, FoldMap::maxPreferredWidth);

    item->setSize(100, FoldMap::rowHeight);
    const auto tip = item->getTooltip({});
    const int titleWidth = FoldMap::getItemFont(false).getStringWidth(item->title);
    EXPECT_EQ(tip.id.toString(), item->title);
    EXPECT_EQ(tip.text, item->title);
    // The title is wider than the 100 pixels of the item, so x is negative: the tip starts to the
    // left of the item, ends level with its right edge and sits one row below its top.
    EXPECT_EQ(tip.relativePosition, juce::Point<int>(100 - titleWidth, FoldMap::rowHeight));

    // One pixel more than the title needs is enough for the item to offer no tip, which shows as a
    // null id.
    item->setSize(titleWidth + 1, FoldMap::rowHeight);
    EXPECT_TRUE(item->getTooltip({}).id.isNull());
}

TEST_F(FoldMapFixture, CaretAndVisibilityMarks)
{
    load(cLike);
    // Row 6 lies in Mode, and the mark goes to each enclosing item too.
    caretAt(6);

    juce::StringArray marked;

    for (auto* i : all())
        if (i->containsCaret)
            marked.add(i->title.trim());

    EXPECT_EQ(marked.joinIntoString(","), "audio,Filter,Mode");

    // two carets leave the marks as they are
    doc.setSelections({Selection(juce::Point<int>(20, 0)), Selection(juce::Point<int>(21, 0))}, false);
    EXPECT_TRUE(map.getItems()[0]->containsCaret);
    EXPECT_FALSE(map.getItems()[1]->containsCaret);

    // a block inside the view is fully and partly visible, one around the view neither
    doc.setDisplayedLineRange({3, 10});
    auto* filter = map.getItems()[0]->children[0];
    auto* mode = filter->children[0];
    EXPECT_TRUE(mode->fullyVisible);
    EXPECT_TRUE(mode->partlyVisible);
    EXPECT_FALSE(filter->fullyVisible);
    EXPECT_FALSE(filter->partlyVisible);
    EXPECT_FALSE(map.getItems()[1]->partlyVisible);

    // Now Mode's first row, 4, is above the view while its last, 7, is still inside, which leaves
    // it partly visible only.
    doc.setDisplayedLineRange({6, 12});
    EXPECT_FALSE(mode->fullyVisible);
    EXPECT_TRUE(mode->partlyVisible);
    EXPECT_FALSE(filter->partlyVisible);
}

TEST_F(FoldMapFixture, UpAndDownWalkTheItemsInPreOrder)
{
    load(cLike);
    doc.setDisplayedLineRange({0, 10});
    const K down(K::downKey), up(K::upKey);

    // no item holds the caret: nothing consumed
    caretAt(22);
    EXPECT_FALSE(map.handleKey(down));

    caretAt(4);
    // The caret in row 4 makes Mode the current item. The next one in pre-order is process(), so
    // the caret jumps to its first row, 8, and the return value tells that the key was consumed.
    EXPECT_TRUE(map.handleKey(down));
    EXPECT_EQ(doc.getSelection(0).head.x, 8); // process()
    EXPECT_TRUE(map.getItems()[0]->children[0]->children[1]->selected);

    EXPECT_TRUE(map.handleKey(up));
    EXPECT_EQ(doc.getSelection(0).head.x, 4);

    // modifiers and other keys are not the map's
    EXPECT_FALSE(map.handleKey(K(K::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(map.handleKey(K(K::leftKey)));

    // the last item holds the caret: Down is not consumed
    caretAt(21);
    EXPECT_FALSE(map.handleKey(down));

    // Up from the first item selects nothing
    caretAt(0);
    EXPECT_FALSE(map.handleKey(up));
    EXPECT_EQ(doc.getSelection(0).head.x, 0);
}

} // namespace
} // namespace mcl

/*
 * Drives a text document with a stream of chosen numbers and compares it with the code document
 * beneath it. A caller builds DocumentSteps, then alternates step(), which turns a few numbers
 * into one action, with check(), which returns an empty string or a description of the first
 * mismatch; undoAll() can close the run. Every random decision comes from the caller's Choice, so
 * one that repeats its numbers can replay a run. The code document owns the text and its undo
 * history; the text document keeps its own rows, selections, folds and positions, which must stay
 * in step.
 */
#pragma once

// Random edit sequences over a text document, shared by the seeded test and
// the fuzz target: carets added and removed, typing, deleting, undo and redo
// in the code document, outside edits, fold ranges, wrap widths, tokens and
// navigation. check() names the first broken invariant after a step.

#include "editors/code/TextDocument.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace mcl
{
namespace test
{

class DocumentSteps
{
public:
    /** Gives a value in [0, limit); limit is at least 1. */
    using Choice = std::function<int(int limit)>;

    /** With lone carriage returns the code document can build line breaks it
        cannot undo (a CR that comes to stand before a LF becomes one break
        with it), so undoAll() only holds without them. */
    DocumentSteps(const juce::String& text, juce::Font font, bool withLoneCarriageReturns)
        : initial(text), loneCarriageReturns(withLoneCarriageReturns)
    {
        // The history is cleared after the first text goes in, so undoing later stops at that text
        // and not at an empty document. The text document is built on the finished content, and
        // starts with one caret at the origin.
        codeDoc.replaceAllContent(text);
        codeDoc.clearUndoHistory();
        doc = std::make_unique<TextDocument>(codeDoc);
        doc->setFont(font);
        doc->setSelections({Selection()}, false);
    }

    void step(const Choice& choose)
    {
        // Gives the step its own undo unit, so a later undo takes back one step's edits and not
        // several.
        codeDoc.newTransaction();
        const int n = codeDoc.getNumCharacters();
        // Steers the length. Above 3000 characters the step is forced to be an outside edit, which
        // can then delete up to 400 at once; below 200 half the steps are forced to type.
        // Otherwise 16 kinds are equally likely, and kinds sharing a branch weigh more: typing has
        // 3 in 16, folds 2 in 16.
        const int kind = n > maxCharacters ? 10 : (n < minCharacters && choose(2) == 0 ? 3 : choose(16));
        lastStep = kind;

        switch (kind)
        {
        case 0:
            // Keeps the list at eight selections or fewer, as typing runs one transaction for
            // each.
            if (doc->getNumSelections() < 8)
                doc->addSelection(Selection(randomPosition(choose)));
            break;
        case 1:
            // The last selection is not removed, so this branch leaves at least one caret to type
            // at.
            if (doc->getNumSelections() > 1)
            {
                auto list = doc->getSelections();
                list.remove(choose(list.size()));
                doc->setSelections(list, choose(2) == 0);
            }
            break;
        case 2:
        {
            // a short extent: a few words or rows from a random caret
            auto head = randomPosition(choose);
            auto tail = head;
            const auto target = choose(2) == 0 ? TextDocument::Target::word : TextDocument::Target::character;

            // Runs zero to three times; with zero the tail equals the head and the result is a
            // plain caret.
            for (int i = choose(4); --i >= 0;)
                doc->navigate(tail, target, (TextDocument::Direction)choose(4));

            // The list may be empty, and a Choice needs a limit of at least 1.
            doc->setSelection(choose(juce::jmax(1, doc->getNumSelections())), Selection(head, tail), choose(2) == 0);
            break;
        }
        case 3:
        case 4:
        case 5:
            typeAtEveryCaret(randomText(choose));
            break;
        case 6:
            // Deleting goes the same way as typing: the key's character is the transaction's
            // content.
            typeAtEveryCaret(juce::String::charToString(Transaction::backspaceKey));
            break;
        case 7:
            typeAtEveryCaret(juce::String::charToString(Transaction::deleteKey));
            break;
        case 8:
            codeDoc.undo();
            break;
        case 9:
            codeDoc.redo();
            break;
        case 10:
            editFromOutside(choose);
            break;
        case 11:
        case 12:
            changeFolds(choose);
            break;
        case 13:
        {
            const int widths[] = {-1, 1, 3, 7, 20};
            const int w = widths[choose(5)];
            // Turns a width in characters into pixels, rounded up so the last character still
            // fits: 7 characters of 9.5 pixels give 67, not 66. The value -1 is passed on
            // unscaled.
            doc->setMaxLineWidth(w < 0 ? -1 : (int)std::ceil((float)w * doc->getCharacterRectangle().getWidth()));
            break;
        }
        case 14:
            // The limits bound the numbers cast to the enums, so a value added to one of them is
            // not reached until its limit grows.
            doc->navigateSelections((TextDocument::Target)choose(16), (TextDocument::Direction)choose(4),
                                    (TextDocument::SelectionPart)choose(3));
            break;
        default:
        {
            const auto a = randomPosition(choose);
            // The two positions come in any order and may lie outside the text, so the document
            // has to cope with reversed and overlong token ranges.
            doc->applyTokens({0, doc->getNumRows()}, {Selection(a, randomPosition(choose)).withToken(choose(12))});
            break;
        }
        }

        // the editor refreshes its rows after every change
        doc->invalidate({0, 1});
    }

    /** Empty while every invariant holds. */
    juce::String check()
    {
        // Comes first because the loop below asks the cache for every row the code document has.
        if (doc->getLines().size() != codeDoc.getNumLines())
            return "the cache has " + juce::String(doc->getLines().size()) + " rows, the document " +
                   juce::String(codeDoc.getNumLines());

        // The cached rows hold no line breaks, so these are stripped from the code document's line
        // before comparing.
        for (int i = 0; i < codeDoc.getNumLines(); ++i)
            if (doc->getLine(i) != codeDoc.getLine(i).removeCharacters("\r\n"))
                return "row " + juce::String(i) + " differs from the code document";

        // A position that clamping would change lies outside the text. Selections are made from
        // positions that can be out of range, so this holds only if the document corrects them.
        for (const auto& s : doc->getSelections())
            for (auto p : {s.head, s.tail})
                if (doc->clampToDocument(p) != p)
                    return "selection " + s.toString() + " lies outside";

        juce::Array<float> tops;

        // Goes one past the last row, so the array also holds the bottom edge and the last row can
        // be compared with what follows it.
        for (int i = 0; i <= doc->getNumRows(); ++i)
            tops.add(doc->getVerticalPosition(i, TextDocument::Metric::top));

        // Equal tops are allowed, since hidden rows have no height.
        for (int i = 1; i < tops.size(); ++i)
            if (tops[i] < tops[i - 1])
                return "row " + juce::String(i) + " lies above the row before it";

        for (int i = 0; i + 1 < tops.size(); ++i)
            if (doc->getFoldableLineRangeHolder().isFolded(i) && tops[i] != tops[i + 1])
                return "hidden row " + juce::String(i) + " does not share the next row's top";

        // Compares positions kept up to date edit by edit with ones computed afresh, without
        // tolerance, so both ways have to give the very same floats. The old values are already in
        // tops. As a side effect the document leaves check() with rebuilt positions.
        doc->rebuildRowPositions();

        for (int i = 0; i < tops.size(); ++i)
            if (doc->getVerticalPosition(i, TextDocument::Metric::top) != tops[i])
                return "row " + juce::String(i) + " moved in a full rebuild of the row positions";

        return {};
    }

    /** Empty when undoing every step restores the first text. */
    juce::String undoAll()
    {
        // The cap ends the loop even if the history keeps reporting something to undo.
        for (int i = 0; codeDoc.getUndoManager().canUndo() && i < 1000000; ++i)
            codeDoc.undo();

        // Compares the raw text, line breaks included, so a CR LF that came back as LF counts as a
        // difference.
        if (codeDoc.getAllContent() != initial)
            return "undoing everything leaves " + codeDoc.getAllContent().quoted();

        return check();
    }

    juce::CodeDocument codeDoc;
    // Refers to codeDoc and is declared after it, so it is destroyed first.
    std::unique_ptr<TextDocument> doc;
    juce::String initial;
    int lastStep = -1;
    const bool loneCarriageReturns;

    // Soft bounds: a single step can overshoot either, and step() then favours actions that bring
    // the length back.
    static constexpr int minCharacters = 200, maxCharacters = 3000;

private:
    juce::String randomText(const Choice& choose) const
    {
        static const juce::StringArray texts{"x",      "ab",       "\n",       "\r\n",
                                             "a\nb",   "\t",       "{\n  }\n", "\xc3\xa9",
                                             "x\r\ny", "f(a, b);", "  ",       "if (a)\n{\n\tb();\n}\n",
                                             "\r",     "1\r2"};
        // The two texts with a lone carriage return must stay last, because leaving them out just
        // shortens the range: 14 entries, or the first 12 without them.
        return texts[choose(texts.size() - (loneCarriageReturns ? 0 : 2))];
    }

    juce::Point<int> randomPosition(const Choice& choose) const
    {
        // Reaches one step outside on each side: with 5 rows the row runs from -1 to 5, and the
        // column from -1 to one past the row's length. This exercises the clamping that check()
        // relies on.
        const int row = choose(doc->getNumRows() + 2) - 1;
        return {row, choose(doc->getNumColumns(row) + 3) - 1};
    }

    /** Each caret gets the text in list order, as the editor types. */
    void typeAtEveryCaret(const juce::String& text)
    {
        for (int i = 0; i < doc->getNumSelections(); ++i)
        {
            Transaction t;
            // Read afresh on each pass, because the edit at an earlier caret can have moved this
            // one.
            t.selection = doc->getSelection(i);
            t.content = text;
            auto* d = doc.get();

            t.on(*d,
                 [d, i](const Transaction& r)
                 {
                     // Going forward, the selection becomes the one the transaction reports after
                     // its edit; in reverse it collapses to a caret at the tail. The index is
                     // captured by value, since the loop variable moves on.
                     d->getSelection(i) =
                         r.direction == Transaction::Direction::forward ? r.selection : Selection(r.selection.tail);
                     d->sendSelectionChangeMessage();
                 })
                ->perform();
        }
    }

    void editFromOutside(const Choice& choose)
    {
        // at line positions: the code document cannot undo an insertion between a CR and its LF
        const int n = codeDoc.getNumCharacters();
        // A position made from row and column is held within the row's text, before its line
        // break: column 39 on a row of 5 characters gives 5. The row may be one past the last,
        // which gives the end of the document.
        const auto at = [&](int row) { return juce::CodeDocument::Position(codeDoc, row, choose(40)).getPosition(); };
        const int a = at(choose(codeDoc.getNumLines() + 1));
        // Keeps b from lying before a, so the sections below have no negative length.
        const int b = juce::jmax(a, at(choose(codeDoc.getNumLines() + 1)));

        switch (choose(4))
        {
        case 0:
            codeDoc.insertText(a, randomText(choose));
            break;
        case 1:
            // Cuts at most 12 characters in normal use, so the text is not emptied too often, and
            // up to 400 once it is too long. With a = 100 and b = 900 the end is 112 or 500.
            codeDoc.deleteSection(a, juce::jmin(b, a + (n > maxCharacters ? 400 : 12)));
            break;
        case 2:
            codeDoc.replaceSection(a, b, randomText(choose));
            break;
        default:
            // A short text grows instead of losing a section, through a replacement of the whole
            // content; a longer one loses everything from a to b, which can be most of it.
            if (n < 200)
                codeDoc.replaceAllContent(codeDoc.getAllContent() + "\r\nmore\n");
            else
                codeDoc.deleteSection(a, b);
            break;
        }
    }

    void changeFolds(const Choice& choose)
    {
        auto& folds = doc->getFoldableLineRangeHolder();
        const int rows = doc->getNumRows();

        switch (choose(5))
        {
        case 0:
        {
            FoldableLineRange::List roots;

            // Builds ranges side by side: each starts at least one row after the previous end, so
            // siblings do not overlap. A document of one row gets an empty list, which replaces
            // the old ranges too.
            for (int start = choose(3); start + 1 < rows; start += 1 + choose(6))
            {
                const int end = juce::jmin(rows - 1, start + choose(6));
                FoldableLineRange::Ptr r(new FoldableLineRange(codeDoc, {start, end}));

                // Three rows of distance leave room for a nested range strictly inside: 0 to 3
                // gets 1 to 2. The parent link and the child list are set together, so the tree
                // can be walked both ways.
                if (end - start > 2 && choose(2) == 0)
                {
                    FoldableLineRange::Ptr inner(new FoldableLineRange(codeDoc, {start + 1, end - 1}));
                    inner->parent = r.get();
                    inner->dotBlock = choose(2) == 0;
                    r->children.add(inner);
                }

                roots.add(r);
                start = end;
            }

            folds.setRanges(roots);
            break;
        }
        case 1:
            // Toggles a range that exists, by its first row; the check also keeps the limit given
            // to choose() above zero.
            if (!folds.all.isEmpty())
                folds.toggleFoldState(folds.all[choose(folds.all.size())]->start.getLineNumber());
            break;
        case 2:
            folds.unfold(choose(rows + 1));
            break;
        default:
            // Any row will do here, including ones where no range starts and the one just past the
            // end, so toggling has to tolerate both.
            folds.toggleFoldState(choose(rows + 1));
            break;
        }
    }
};

} // namespace test
} // namespace mcl

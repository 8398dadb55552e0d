/*
 * Turns mouse input into caret, selection, scroll, zoom, menu and tooltip actions. Positions
 * arrive in component coordinates and pass through the inverse of viewTransform before the
 * document maps them to a line (x) and a column (y). mouseDown places the caret, mouseDrag extends
 * from the tail it left, and mouseDoubleClick widens the selection and fills occurrenceRanges,
 * which the next press clears. Both menus wait for an item id and then act on it. Selections are
 * built head first, then tail.
 */
#include "editors/code/TextEditor.h"

#include "editors/code/FullEditor.h"
#include "editors/code/TextEditorHelpers.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace mcl
{

using namespace text_editor_helpers;

//==============================================================================
// mouse and menus

void TextEditor::mouseDown(const juce::MouseEvent& e)
{
    // JUCE 7 reports no back or forward mouse buttons on Linux; there is nothing else to ignore
    occurrenceRanges.clear();

    if (mouseEditingDisabled)
        return;

    closeAutocomplete(true, {}, {});

    for (auto* ps : parameterSelections)
    {
        // Outlines are held in component coordinates, so the raw position is tested. Returning
        // right after the switch means the loop never continues over a list that was just handed
        // to setParameterSelections.
        if (ps->outline.getBounds().contains(e.position))
        {
            setParameterSelections(parameterSelections, ps, true);
            return;
        }
    }

    // A press outside every outline passes null as the current parameter but hands the same list
    // back.
    if (currentParameterSelection != nullptr)
        setParameterSelections(parameterSelections, nullptr, true);

    const auto p = document.findIndexNearestPosition(e.position.transformedBy(viewTransform.inverted()));

    // Later presses of a multiple click keep the selection as it is, because mouseDoubleClick
    // widens it from there.
    if (e.getNumberOfClicks() >= 2)
        return;

    if (e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown())
    {
        // Neither menu press moves the caret, so Cut and Copy still act on the selection that
        // existed before the click.
        if (e.mods.isMiddleButtonDown() || e.mods.isShiftDown())
            showBookmarkMenu();
        else
            showEditingMenu(e);

        return;
    }

    if (e.mods.isShiftDown())
    {
        const auto first = document.getNumSelections() > 0 ? document.getSelection(0) : Selection();
        const auto s = first.getStart();
        const auto t = first.getEnd();
        document.setSelections({Selection(p, p.x > (s.x + t.x) / 2 ? s : t)}, false);
        document.sendSelectionChangeMessage();
        occurrenceRanges.clear();
        return;
    }

    // a click on a caret changes nothing, but an inactive editor still wakes up
    for (const auto& s : document.getSelections())
    {
        if (s.isSingular() && s.head == p)
        {
            if (isInactive() || refreshSkipped)
                activateAndFocus();

            return;
        }
    }

    if (e.mods.isCommandDown())
    {
        // This is a copy, so the extra caret reaches the document only through setSelections.
        auto list = document.getSelections();
        list.add(Selection(p));
        document.setSelections(list, true);
    }
    else
    {
        document.setSelections({Selection(p)}, true);
    }

    activateAndFocus();
}

void TextEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (mouseEditingDisabled || e.mods.isMiddleButtonDown() || !e.mouseWasDraggedSinceMouseDown())
        return;

    const auto inverse = viewTransform.inverted();

    if (e.mods.isAltDown())
    {
        const auto a = document.findIndexNearestPosition(e.mouseDownPosition.transformedBy(inverse));
        const auto b = document.findIndexNearestPosition(e.position.transformedBy(inverse));
        juce::Array<Selection> list;

        for (int line = a.x; line < juce::jmax(a.x, b.x + 1); ++line)
            list.add(Selection({line, b.y}, {line, a.y}));

        document.setSelections(list, true);
        occurrenceRanges.clear();
        return;
    }

    auto position = e.position;
    // Keeps the point at least 5 pixels right of the gutter, so a drag across the line numbers
    // still resolves to a place in the text.
    position.x = juce::jmax(position.x, gutter.getGutterWidth() + 5.0f);
    const auto head = document.findIndexNearestPosition(position.transformedBy(inverse));
    // The tail of the first selection is the fixed anchor and only the head follows the mouse.
    // Further carets are dropped, since a single selection is set.
    const auto tail = document.getNumSelections() > 0 ? document.getSelection(0).tail : head;
    document.setSelections({Selection(head, tail)}, true);
    keepCaretInView();
    occurrenceRanges.clear();
}

void TextEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (mouseEditingDisabled)
        return;

    if (e.getNumberOfClicks() == 2)
    {
        // Moving the head back and the tail forward covers the word wherever in it the click fell.
        // The head then sits at the word's start, which is why getStart is used below instead of
        // the tail.
        document.navigateSelections(Target::subword, Direction::backwardCol, TextDocument::SelectionPart::head);
        document.navigateSelections(Target::subword, Direction::forwardCol, TextDocument::SelectionPart::tail);
        occurrenceRanges.clear();

        const auto first = document.getSelection(0);
        const auto word = document.getSelectionContent(first);

        if (word.isNotEmpty())
        {
            const auto content = codeDocument.getAllContent();
            // Code points in a vector can be indexed in constant time, whereas juce::String has to
            // walk its characters to reach an index.
            const auto text = toCodePoints(content);
            const auto w = toCodePoints(word);
            const int n = (int)w.size();
            const int own =
                juce::CodeDocument::Position(codeDocument, first.getStart().x, first.getStart().y).getPosition();
            const auto isWord = [](juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit(c); };

            for (int i = 0; i + n <= (int)text.size(); ++i)
            {
                // The word is not empty here, so w[0] exists. Testing one character first spares a
                // full comparison at nearly every index, and the clicked word itself is left out
                // because it is already selected.
                if (text[(size_t)i] != w[0] || i == own)
                    continue;

                if (!std::equal(w.begin(), w.end(), text.begin() + i))
                    continue;

                // Accepts whole words only, with the text's start and end counting as boundaries.
                // Just letters and digits are word characters: "gain" is rejected inside "gains"
                // but accepted inside "my_gain".
                if ((i > 0 && isWord(text[(size_t)i - 1])) ||
                    (i + n < (int)text.size() && isWord(text[(size_t)(i + n)])))
                    continue;

                occurrenceRanges.add(Selection(juce::CodeDocument::Position(codeDocument, i + n),
                                               juce::CodeDocument::Position(codeDocument, i)));
            }
        }
    }
    else if (e.getNumberOfClicks() >= 3)
    {
        document.navigateSelections(Target::line, Direction::backwardCol, TextDocument::SelectionPart::head);
        document.navigateSelections(Target::line, Direction::forwardCol, TextDocument::SelectionPart::tail);
        occurrenceRanges.clear();
    }

    repaint();
}

void TextEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown())
    {
        // The factor is centred on 1: a deltaY of 0.5 zooms by 1.1, and -0.5 by 0.9.
        scaleViewBy(wheel.deltaY / 5.0f + 1.0f);
        return;
    }

    const bool shift = e.mods.isShiftDown();

    // Wrapped text has no horizontal scrolling, so the horizontal offset changes only while line
    // breaks are off.
    if (!lineBreaksEnabled && (shift || wheel.deltaX != 0.0f))
    {
        const auto v = shift ? wheel.deltaY : wheel.deltaX;

        // Scrolling right first jumps past the gutter's width. From offset 0 with a gutter of 40,
        // a v of -0.1 goes to -40 and then to -56; the limit below keeps the result between the
        // scaled document width and 0.
        if (v < 0.0f)
            horizontalOffset = juce::jmin(horizontalOffset, -gutter.getGutterWidth());

        horizontalOffset += v * 160.0f;
        horizontalOffset = juce::jlimit(-(viewScale * document.getBounds().getWidth()), 0.0f, horizontalOffset);
    }

    // With shift held the wheel's vertical delta has been taken as horizontal movement, so it must
    // not move the view vertically as well.
    moveViewBy(0.0f, shift ? 0.0f : 160.0f * wheel.deltaY);
}

void TextEditor::mouseMagnify(const juce::MouseEvent&, float scaleFactor)
{
    scaleViewBy(scaleFactor);
}

void TextEditor::showEditingMenu(const juce::MouseEvent& e)
{
    // Declared before the menu, which keeps referring to it, so that it is destroyed after the
    // menu.
    runa::PopupLookAndFeel laf;
    juce::PopupMenu m;
    m.setLookAndFeel(&laf);

    const bool hasSelection = document.getNumSelections() > 0 && !document.getSelection(0).isSingular();
    auto& undo = codeDocument.getUndoManager();
    auto* history = document.getUndoManager();

    m.addItem(1, "Cut", hasSelection);
    m.addItem(2, "Copy", hasSelection);
    m.addItem(3, "Paste", juce::SystemClipboard::getTextFromClipboard().isNotEmpty());
    m.addItem(4, "Select All");
    m.addSeparator();
    m.addItem(5, "Undo", undo.canUndo());
    m.addItem(6, "Redo", undo.canRedo());
    m.addSeparator();
    m.addSectionHeader("View options");
    // Back and Forward use the document's own undo manager, while Undo and Redo above use the code
    // document's. The ids must match the cases in handleEditingMenuResult.
    m.addItem(8, "Back", history->canUndo());
    m.addItem(7, "Forward", history->canRedo());
    m.addItem(9, "Fold all");
    m.addItem(10, "Unfold all");
    m.addItem(12, "Enable line breaks", true, lineBreaksEnabled);
    m.addItem(13, "Autoshow Autocomplete", true, autoshowAutocomplete);
    m.addItem(14, "Show sticky lines on top", true, showStickyLines);
    m.addSeparator();

    for (auto& f : popupMenuFunctions)
        if (f.first)
            f.first(*this, m, e);

    const int result = runa::DialogPresenter::getCurrent().showMenu(m, nullptr);
    bool handled = false;

    // Added handlers see the result before the built-in ones, and the first to return true ends
    // the search. One that claims a built-in id therefore replaces that action.
    for (auto& f : popupMenuFunctions)
    {
        if (f.second && f.second(*this, result))
        {
            handled = true;
            break;
        }
    }

    if (!handled)
        handleEditingMenuResult(result);

    repaint();
}

void TextEditor::handleEditingMenuResult(int result)
{
    auto& folds = document.getFoldableLineRangeHolder();

    switch (result)
    {
    case 1:
        cut();
        break;
    case 2:
        copy();
        break;
    case 3:
        paste();
        break;
    case 4:
        expandSelections(Target::document);
        break;
    case 5:
        codeDocument.undo();
        break;
    case 6:
        codeDocument.redo();
        break;
    case 7:
        document.getUndoManager()->redo();
        break;
    case 8:
        document.getUndoManager()->undo();
        break;
    case 9:
    case 10:
        // Fold all and Unfold all differ only in the flag written. The fold state is updated once,
        // after every range has its new value.
        for (auto* r : folds.all)
            r->folded = result == 9;

        folds.updateFoldState(nullptr);
        break;
    case 12:
        // The setting cases pass on the negated value and do not assign the member here.
        FullEditor::saveSetting(this, "LineBreaks", !lineBreaksEnabled);
        break;
    case 13:
        FullEditor::saveSetting(this, "AutoAutocomplete", !autoshowAutocomplete);
        break;
    case 14:
        FullEditor::saveSetting(this, "ShowStickyLines", !showStickyLines);
        break;
    default:
        break;
    }
}

void TextEditor::showBookmarkMenu()
{
    runa::PopupLookAndFeel laf;
    juce::PopupMenu m;
    m.setLookAndFeel(&laf);

    const auto bookmarks = document.getBookmarks();

    if (!bookmarks.isEmpty())
    {
        m.addSectionHeader("Custom Bookmarks");

        for (const auto& [title, line] : bookmarks)
            m.addItem(line + 1, title);
    }

    m.addSeparator();
    m.addItem(-1, "Add custom bookmark");

    const auto& roots = document.getFoldableLineRangeHolder().roots;

    if (!roots.isEmpty())
    {
        m.addSeparator();
        m.addSectionHeader("Automatic bookmarks");

        for (auto* r : roots)
        {
            const auto [title, line] = r->getBookmark();
            m.addItem(line + 1, title);

            for (auto* c : r->children)
            {
                const auto [childTitle, childLine] = c->getBookmark();
                m.addItem(childLine + 1, "   " + childTitle);
            }
        }
    }

    const int result = runa::DialogPresenter::getCurrent().showMenu(m, nullptr);

    if (result == -1)
    {
        document.navigateSelections(Target::firstNonWhitespace, Direction::backwardCol,
                                    TextDocument::SelectionPart::both);
        insert("//! Enter bookmark title\n");

        auto tail = document.getSelection(0).head;
        auto head = tail;

        // Selects the placeholder so that typing replaces it. "Enter bookmark title" has 20
        // characters and the newline is one more, so 21 steps back from the caret reach its first
        // letter, and one step puts the head before the newline. The count must change with the
        // inserted text.
        for (int i = 0; i < 21; ++i)
            document.navigate(tail, Target::character, Direction::backwardCol);

        document.navigate(head, Target::character, Direction::backwardCol);
        document.setSelections({Selection(head, tail)}, true);
    }
    else if (result > 0)
    {
        // Undoes the plus one of the ids and puts the line's top at the view's top: a top of 300
        // at scale 1.5 gives an offset of -450.
        verticalOffset = -document.getVerticalPosition(result - 1, TextDocument::Metric::top) * viewScale;
        moveViewBy(0.0f, 0.0f);
    }

    repaint();
}

// Returns false only when no lookup function is set; true means that a lookup ran.
bool TextEditor::gotoDefinition(Selection s)
{
    if (!definitionLookup)
        return false;

    if (s.tail == juce::Point<int>() && document.getNumSelections() > 0)
        s = document.getSelection(0);

    auto start = s.tail;
    auto end = s.tail;
    // The start moves back over the subword and then over the expression, while the end moves over
    // the subword alone. The lookup thus gets what leads up to the word, but nothing that follows
    // it.
    document.navigate(start, Target::subword, Direction::backwardCol);
    document.navigate(start, Target::expression, Direction::backwardCol);
    document.navigate(end, Target::subword, Direction::forwardCol);

    const int line = definitionLookup(start.x, document.getSelectionContent(Selection(end, start)));
    document.jumpToLine(line, false);
    return true;
}

//==============================================================================
// tooltips and help

TooltipWithArea::Data TextEditor::getTooltip(juce::Point<float> position)
{
    // Sources are tried in order: parameter outlines, then error and warning markers, then the
    // token under the mouse. The first hit returns, so a parameter's text hides a marker beneath
    // it.
    for (int i = 0; i < parameterSelections.size(); ++i)
    {
        auto* ps = parameterSelections.getObjectPointer(i);
        const auto b = ps->outline.getBounds();

        if (b.contains(position))
            return {juce::Identifier("ps" + juce::String(i)),
                    juce::Point<float>(b.getX(), b.getBottom()).toInt(),
                    ps->parameterText,
                    {}};
    }

    juce::Array<const Error*> markers;

    // The error goes in first, so it wins where it overlaps a warning.
    if (currentError != nullptr)
        markers.add(currentError.get());

    for (auto* w : warnings)
        markers.add(w);

    for (auto* m : markers)
    {
        // Marker areas are in document coordinates, unlike the parameter outlines, and need the
        // transform before the test.
        const auto area = m->getArea().transformedBy(viewTransform);

        if (area.contains(position))
        {
            const juce::Point<int> at((int)area.getX(), (int)(area.getBottom() + 5.0f));
            return {juce::Identifier(juce::String(at.x) + ", " + juce::String(at.y)), at, m->getMessage(), {}};
        }
    }

    if (tokenTooltipFunction)
    {
        const auto p = document.findIndexNearestPosition(position.transformedBy(viewTransform.inverted()));
        auto s = p, e = p;
        document.navigate(s, Target::subword, Direction::backwardCol);
        document.navigate(e, Target::subword, Direction::forwardCol);
        const auto token = document.getSelectionContent(Selection(e, s));

        if (token.isNotEmpty())
        {
            const auto text = tokenTooltipFunction(token, p.x);

            if (text.isNotEmpty())
            {
                // Anchors the tip below the token's start, not below the mouse, so it stays put
                // while the mouse moves along the word.
                const auto glyph = document.getGlyphBounds(s, GlyphArrangementArray::afterLastCharacter);
                const auto at = juce::Point<float>(glyph.getX(), glyph.getBottom()).transformedBy(viewTransform);
                return {juce::Identifier(token), at.toInt(), text, {}};
            }
        }
    }

    return {};
}

runa::MarkdownLink TextEditor::getDocumentationLink() const
{
    // Yields an empty link when no autocomplete is open or it has no selected token.
    if (currentAutocomplete != nullptr)
        if (auto* t = currentAutocomplete->getSelectedToken())
            return t->getHelpLink();

    return {};
}

} // namespace mcl

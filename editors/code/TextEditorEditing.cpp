/*
 * Turns key presses into edits, caret moves and commands on the document. keyPressed tests its
 * branches in order, and the first that takes the key ends the run; a false return leaves the key
 * to the components around the editor. Most text changes go through insert(), which applies one
 * transaction per selection and refreshes the view after the last; a deletion is a selection
 * replaced by empty text. Some state outlives a key press and steers the next: bracketJustClosed
 * for Backspace, multiClipboard for pasting, the parameter list for Tab and Return.
 */
#include "editors/code/TextEditor.h"

#include "editors/code/TextEditorHelpers.h"

#include <utility>

namespace mcl
{

using namespace text_editor_helpers;

//==============================================================================
// editing

void TextEditor::applyAtSelection(int index, const juce::String& text)
{
    Transaction t;
    t.selection = document.getSelection(index);
    t.content = text;

    // The callback serves both directions: after the edit the selection is the one the transaction
    // reports, after an undo it is a caret at the tail. It looks the selection up by index on each
    // call, so it holds no reference into a list that may have changed since.
    t.on(document,
         [this, index](const Transaction& r)
         {
             auto& s = document.getSelection(index);
             s = r.direction == Transaction::Direction::forward ? r.selection : Selection(r.selection.tail);
             document.sendSelectionChangeMessage();

             if (r.affectedArea.getWidth() > 0.0f && r.affectedArea.getHeight() > 0.0f)
                 repaint();
         })
        ->perform();
}

bool TextEditor::insert(const juce::String& text)
{
    occurrenceRanges.clear();
    const juce::ScopedValueSetter<bool> svs(insertingText, true);

    // an empty list stays empty: no undo step for it
    if (currentParameterSelection == nullptr && !parameterSelections.isEmpty())
        clearParameterSelections(true);

    {
        // the view and the selection marks follow once, after the last caret: each
        // refresh measures the whole document, so one per caret made typing at many
        // carets slow in long scripts
        const juce::ScopedValueSetter<bool> defer(deferViewWork, true);

        for (int i = 0; i < document.getNumSelections(); ++i)
            applyAtSelection(i, text);
    }

    // typing goes on in an open popup: the autocomplete timer refreshes it with the new input
    const juce::ScopedValueSetter<bool> keep(keepAutocompleteOpen, true);

    // The mark tells that view work was held back during the loop. Reading it also clears it, so
    // the refresh happens once, and not at all when nothing was held back.
    if (std::exchange(viewWorkDeferred, false))
    {
        refreshViewTransform();
        selectionChanged();
    }

    keepCaretInView();
    occurrenceRanges.clear();
    // Reset at the end, so a caller that has just closed a bracket must set the flag after
    // insert(), as insertOpening does.
    bracketJustClosed = false;

    // Empty text is a deletion, which must not bring up a popup of its own; an open one is still
    // refreshed by the timer.
    if (text.isEmpty() && currentAutocomplete == nullptr)
        autocompleteTimer.stop();

    return true;
}

void TextEditor::insertTextAtCaret(const juce::String& text)
{
    // one undo step of its own at every caret
    codeDocument.newTransaction();
    document.getUndoManager()->beginNewTransaction();
    insert(text);
    codeDocument.newTransaction();
    document.getUndoManager()->beginNewTransaction();
}

// Works in the given direction, so the Delete key comes here too, with forwardCol. The last
// selection decides for all: if it is a bare caret, the selections are extended first, otherwise
// just the selected text goes.
bool TextEditor::deleteBackward(Target target, Direction direction)
{
    if (document.getNumSelections() == 0)
        return true;

    const auto last = document.getSelection(document.getNumSelections() - 1);
    const auto h = last.head;
    // At column 0 the character before is the line break of the line above. At the very start of
    // the document it is 0, which is in no pair.
    const auto before = h.y > 0 ? document.getCharacter({h.x, h.y - 1}) : (h.x > 0 ? (juce::juce_wchar)'\n' : 0);
    const auto at = document.getCharacter(h);

    static const std::pair<juce::juce_wchar, juce::juce_wchar> pairs[] = {
        {'"', '"'}, {'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}};

    bool isPair = false;

    for (const auto& [o, c] : pairs)
        isPair = isPair || (before == o && at == c);

    // Right after ( was typed, the caret stands between ( and ). Tail goes one back and head one
    // forward, so both brackets are selected and one Backspace takes them. After further typing
    // the flag is off and only the opening bracket would go.
    if (bracketJustClosed && isPair)
    {
        document.navigateSelections(Target::character, Direction::backwardCol, TextDocument::SelectionPart::tail);
        document.navigateSelections(Target::character, Direction::forwardCol, TextDocument::SelectionPart::head);
        return insert({});
    }

    if (last.isSingular())
        extendSelections(target, direction);

    return insert({});
}

bool TextEditor::extendSelections(Target target, Direction direction)
{
    document.navigateSelections(target, direction, TextDocument::SelectionPart::head);
    keepCaretInView();
    occurrenceRanges.clear();
    return true;
}

bool TextEditor::expandSelections(Target target)
{
    document.navigateSelections(target, Direction::backwardCol, TextDocument::SelectionPart::tail);
    document.navigateSelections(target, Direction::forwardCol, TextDocument::SelectionPart::head);
    occurrenceRanges.clear();
    return true;
}

bool TextEditor::moveCarets(juce::ModifierKeys mods, Target target, Direction direction)
{
    bracketJustClosed = false;
    const bool ctrlShift = mods.isCommandDown() && mods.isShiftDown();

    // keyPressed sends the command key with Up or Down as two calls, spaceRun and then paragraph.
    // With Shift the second one moves lines, so the first must leave the selection alone.
    if (ctrlShift && target == Target::spaceRun)
        return true;

    const bool vertical = direction == Direction::forwardRow || direction == Direction::backwardRow;
    const bool down = direction == Direction::forwardRow;

    if (ctrlShift && vertical && document.getNumSelections() == 1)
    {
        const auto original = document.getSelection(0);
        const auto saved = original.oriented();
        const int lastLine = document.getNumRows() - 1;
        // A block at the edge has no line to change places with, so the keys fall through to the
        // plain navigation below, which extends the selection.
        const bool touchesEdge = down ? saved.getEnd().x >= lastLine : saved.getStart().x <= 0;

        if (!touchesEdge)
        {
            document.setSelections({saved}, true);
            auto block = saved;

            if (block.head.y != 0)
                document.navigate(block.head, Target::line, Direction::backwardCol);

            document.navigate(block.tail, Target::line, Direction::forwardCol);
            // One character past the line end takes the line break along, so the block is made of
            // whole lines.
            document.navigate(block.tail, Target::character, Direction::forwardCol);
            document.setSelections({block}, false);

            auto text = document.getSelectionContent(block);
            insert({});

            auto caretPosition = document.getSelection(0).head;
            caretPosition.x += down ? 1 : -1;

            // past the last line the block goes after a new line break, without its own
            const bool pastEnd = caretPosition.x >= document.getNumRows();

            if (pastEnd)
            {
                const int last = document.getNumRows() - 1;
                caretPosition = {last, document.getNumColumns(last)};
                text = "\n" + text.dropLastCharacters(1);
            }

            document.setSelections({Selection(caretPosition)}, true);
            insert(text);

            const int shift = down ? 1 : -1;
            auto restored = original;
            restored.head.x += shift;
            restored.tail.x += shift;
            document.setSelections({restored}, true);
            autocompleteTimer.stop();
            return true;
        }
    }

    document.navigateSelections(
        target, direction, mods.isShiftDown() ? TextDocument::SelectionPart::head : TextDocument::SelectionPart::both);
    keepCaretInView();
    occurrenceRanges.clear();
    return true;
}

juce::String TextEditor::getLineIndentation(int line) const
{
    const auto text = document.getLine(line);
    int n = 0;

    while (n < text.length() && isBlank(text[n]))
        ++n;

    return text.substring(0, n);
}

bool TextEditor::cut()
{
    if (document.getNumSelections() == 0)
        return true;

    auto first = document.getSelection(0);
    const bool wholeLine = first.isSingular();

    // A bare caret takes its whole line with the line break before it. With a, b and c on rows 0
    // to 2, cutting row 1 removes that break and b, which leaves the caret at the end of a; the
    // steps after the deletion move it down to the start of c.
    if (wholeLine)
    {
        document.navigate(first.head, Target::line, Direction::backwardCol);
        document.navigate(first.head, Target::character, Direction::backwardCol);
        document.navigate(first.tail, Target::line, Direction::forwardCol);
        document.setSelection(0, first, false);
    }

    const auto text = document.getSelectionContent(first);

    // Blank text is deleted too, but doesn't push out what the clipboard holds.
    if (text.trim().isNotEmpty())
        juce::SystemClipboard::copyTextToClipboard(text);

    insert({});

    if (wholeLine)
    {
        document.navigateSelections(Target::character, Direction::forwardRow, TextDocument::SelectionPart::both);
        document.navigateSelections(Target::firstNonWhitespace, Direction::backwardCol,
                                    TextDocument::SelectionPart::both);
    }

    return true;
}

bool TextEditor::copy()
{
    // The system clipboard gets the first selection only, so the contents of several selections
    // are also kept here, one entry each, for paste().
    if (document.getNumSelections() != 1)
    {
        multiClipboard.clear();

        for (const auto& s : document.getSelections())
            multiClipboard.add(document.getSelectionContent(s));
    }

    if (document.getNumSelections() == 0)
        return true;

    auto first = document.getSelection(0);

    if (first.isSingular())
    {
        document.navigate(first.head, Target::line, Direction::backwardCol);
        document.navigate(first.head, Target::character, Direction::backwardCol);
        document.navigate(first.tail, Target::line, Direction::forwardCol);
    }

    juce::SystemClipboard::copyTextToClipboard(document.getSelectionContent(first));
    return true;
}

bool TextEditor::paste()
{
    // copy() leaves either no entry or at least two, so a single caret goes on to the system
    // clipboard. Here each caret gets its own text, which insert() can't do, hence the direct
    // calls.
    if (multiClipboard.size() == document.getNumSelections())
    {
        for (int i = 0; i < document.getNumSelections(); ++i)
        {
            applyAtSelection(i, multiClipboard[i]);
            keepCaretInView();
            occurrenceRanges.clear();
        }

        repaint();
        return true;
    }

    auto text = juce::SystemClipboard::getTextFromClipboard();

    if (document.getNumSelections() > 0 && document.getSelection(0).isSingular())
    {
        const auto caretPosition = document.getSelection(0).head;
        auto lineStart = caretPosition;
        document.navigate(lineStart, Target::firstNonWhitespace, Direction::backwardCol);
        const auto w = document.getSelectionContent(Selection(caretPosition, lineStart));

        if (w.containsOnly(" \t"))
        {
            // the caret stands in the indentation: the block takes its indentation
            juce::StringArray lines;
            lines.addLines(text);

            if (!lines.isEmpty())
            {
                // The first line's indentation is taken off each line that starts with it, and w
                // is put before all lines but the first, which already stands behind w. With a tab
                // before the caret, lines indented by 4 and 8 spaces become one without
                // indentation and one with a tab and 4 spaces.
                const auto& firstLine = lines.getReference(0);
                int n = 0;

                while (n < firstLine.length() && isBlank(firstLine[n]))
                    ++n;

                const auto prefix = firstLine.substring(0, n);

                for (auto& l : lines)
                    if (prefix.isNotEmpty() && l.startsWith(prefix))
                        l = l.substring(prefix.length());

                lines.set(0, lines[0].trimCharactersAtStart(" \t"));

                for (int i = 1; i < lines.size(); ++i)
                    lines.set(i, w + lines[i]);

                text = lines.joinIntoString("\n");
            }
        }
    }

    insert(text);
    // A paste isn't typing, so no popup should follow it.
    autocompleteTimer.stop();
    return true;
}

bool TextEditor::handleReturn(juce::ModifierKeys mods)
{
    if (!parameterSelections.isEmpty() || currentParameterSelection != nullptr)
        clearParameterSelections(true);

    const auto lastHead = [this] { return document.getSelection(document.getNumSelections() - 1).head; };

    if (document.getNumSelections() == 0)
        return true;

    // Goes from the closing line to its column 0, then one character back over the line break. The
    // caret ends up at the end of the line above, where the new code is to be typed.
    const auto toMiddleLine = [this]
    {
        document.navigateSelections(Target::line, Direction::backwardCol, TextDocument::SelectionPart::both);
        document.navigateSelections(Target::character, Direction::backwardCol, TextDocument::SelectionPart::both);
    };

    // Opens a block below the current line, wherever in the line the caret stands. All carets take
    // the indentation of the last one's line.
    if (mods.isCommandDown())
    {
        const auto indent = getLineIndentation(lastHead().x);
        document.navigateSelections(Target::line, Direction::forwardCol, TextDocument::SelectionPart::both);
        insert("\n" + indent + "{\n" + indent + "\t\n" + indent + "}");
        toMiddleLine();
        return true;
    }

    if (mods.isShiftDown())
        document.navigateSelections(Target::line, Direction::forwardCol, TextDocument::SelectionPart::both);

    const auto h = lastHead();

    // With Shift the carets are at the line end by now, so a line ending in { opens a block here
    // and gets no semicolon.
    if (h.y > 0 && document.getCharacter({h.x, h.y - 1}) == '{')
    {
        const auto indent = getLineIndentation(h.x);
        insert("\n\t" + indent);
        insert("\n" + indent);
        toMiddleLine();
        return true;
    }

    // Only the blanks before the caret are repeated. With 8 blanks and the caret at column 3, the
    // new line gets 3 and the other 5 follow from behind the caret, so the code stays at column 8.
    const auto indent = getLineIndentation(h.x).substring(0, h.y);
    insert((mods.isShiftDown() ? ";" : "") + juce::String("\n") + indent);
    return true;
}

bool TextEditor::handleTab(juce::ModifierKeys mods)
{
    if (currentParameterSelection != nullptr && selectNextParameter(true))
        return true;

    if (document.getNumSelections() == 0)
        return false;

    const auto first = document.getSelection(0);

    // A bare caret is left to keyPressed, which types the tab character in its last line.
    // Shift+Tab goes on, as it also works on a bare caret.
    if (first.isSingular() && !mods.isShiftDown())
        return false;

    const int a = juce::jmin(first.head.x, first.tail.x);
    const int b = juce::jmax(first.head.x, first.tail.x);
    // These positions follow the edits, so the selection can be put back around the same text
    // afterwards.
    juce::CodeDocument::Position headPosition(codeDocument, first.head.x, first.head.y),
        tailPosition(codeDocument, first.tail.x, first.tail.y);
    headPosition.setPositionMaintained(true);
    tailPosition.setPositionMaintained(true);

    // Replaces the selections with one caret per line from a to b; returns false when no line
    // qualifies, so that nothing is deleted then.
    const auto caretsAtLineStarts = [this, a, b](bool indentedOnly)
    {
        juce::Array<Selection> carets;

        for (int line = a; line <= b; ++line)
            if (!indentedOnly || isBlank(document.getCharacter({line, 0})))
                carets.add(Selection(juce::Point<int>(line, 0)));

        document.setSelections(carets, false);
        return !carets.isEmpty();
    };

    if (!mods.isShiftDown())
    {
        caretsAtLineStarts(false);
        insert("\t");
    }
    else
    {
        auto h = first.head;

        // A head at column 0 moves to the first code character. If it is still at 0 after that,
        // its line has no indentation and nothing is removed.
        if (h.y == 0)
            document.navigate(h, Target::firstNonWhitespace, Direction::forwardCol);

        // only indented lines lose a character: the code of the others stays
        if (h.y != 0 && isBlank(document.getCharacter({h.x, 0})) && caretsAtLineStarts(true))
        {
            // The condition has already put a caret at column 0 of each indented line. One step
            // right and a deletion backward then removes a single blank per line.
            document.navigateSelections(Target::character, Direction::forwardCol, TextDocument::SelectionPart::both);
            deleteBackward(Target::character, Direction::backwardCol);
        }
    }

    document.setSelections({Selection(headPosition, tailPosition)}, false);
    occurrenceRanges.clear();
    return true;
}

bool TextEditor::toggleComment()
{
    if (languageManager == nullptr || document.getNumSelections() == 0)
        return false;

    int commented = 0;

    for (const auto& s : document.getSelections())
        commented += languageManager->isLineCommented(document, s) ? 1 : 0;

    // A mix of commented and plain lines is left alone, as neither direction would fit all of
    // them.
    if (commented != 0 && commented != document.getNumSelections())
        return false;

    std::vector<std::unique_ptr<juce::CodeDocument::Position>> heads;

    for (const auto& s : document.getSelections())
    {
        heads.push_back(std::make_unique<juce::CodeDocument::Position>(codeDocument, s.head.x, s.head.y));
        heads.back()->setPositionMaintained(true);
    }

    // Going to the line end first means the way back to the first code character also works for a
    // caret that stood in the indentation.
    document.navigateSelections(Target::line, Direction::forwardCol, TextDocument::SelectionPart::both);
    document.navigateSelections(Target::firstNonWhitespace, Direction::backwardCol, TextDocument::SelectionPart::both);
    languageManager->toggleLineComment(*this, commented == 0);

    juce::Array<Selection> restored;

    // Only the heads were kept, so a selection comes back as a caret.
    for (const auto& p : heads)
        restored.add(Selection(*p));

    document.setSelections(restored, false);
    return true;
}

void TextEditor::selectToken()
{
    document.navigateSelections(Target::subword, Direction::backwardCol, TextDocument::SelectionPart::head);
    document.navigateSelections(Target::subword, Direction::forwardCol, TextDocument::SelectionPart::tail);
}

void TextEditor::selectNextOccurrence()
{
    if (document.getNumSelections() == 0)
        return;

    const auto last = document.getSelection(document.getNumSelections() - 1);
    const auto text = document.getSelectionContent(last);
    const auto content = codeDocument.getAllContent();
    // The search starts one past the start of the last selection, so it doesn't find that one
    // again. It doesn't wrap around: with no further match nothing is added.
    const int start =
        juce::CodeDocument::Position(codeDocument, last.getStart().x, last.getStart().y).getPosition() + 1;
    const int total = codeDocument.getNumCharacters();
    int found = -1;

    // With nothing selected, a caret one character further on is added, up to the end of the
    // document.
    if (text.isEmpty())
        found = start <= total ? start : -1;
    else
        found = content.indexOf(start, text);

    if (found < 0)
        return;

    const Selection match(juce::CodeDocument::Position(codeDocument, found),
                          juce::CodeDocument::Position(codeDocument, found + text.length()));
    // The new selection gets its head on the same side as the last, so later moves extend both
    // alike.
    document.addSelection(last.isOriented() ? match.oriented() : match.oriented().swapped());
    keepCaretInView();
    occurrenceRanges.clear();
}

void TextEditor::addCaretVertically(bool down)
{
    if (document.getNumSelections() == 0)
        return;

    auto s = document.getSelection(document.getNumSelections() - 1);
    const auto direction = down ? Direction::forwardRow : Direction::backwardRow;
    document.navigate(s.head, Target::character, direction);
    document.navigate(s.tail, Target::character, direction);
    document.addSelection(s);
    keepCaretInView();
    occurrenceRanges.clear();
}

void TextEditor::jumpToError()
{
    if (currentError != nullptr)
        document.setSelections({currentError->getSelection()}, true);
}

void TextEditor::showSearchBox()
{
    // A box that is already open is replaced, so its listener entry is removed before it is
    // destroyed.
    if (searchBox != nullptr)
        searchBox->removeListener(this);

    searchBox = std::make_unique<SearchBoxComponent>(document, scaleOf(viewTransform));
    addAndMakeVisible(*searchBox);
    searchBox->addListener(this);
    resized();

    if (document.getNumSelections() > 0 && !document.getSelection(0).isSingular())
        searchBox->searchField.setText(document.getSelectionContent(document.getSelection(0)), true);

    searchBox->searchField.grabKeyboardFocus();
}

// One key press takes one step: selections collapse to their heads, or several carets are reduced
// to the last, or an open search box closes. With a single caret and no box left, the popup opens
// instead.
bool TextEditor::handleEscape()
{
    if (!parameterSelections.isEmpty() || currentParameterSelection != nullptr)
        clearParameterSelections(true);

    bool collapsed = false;

    for (int i = 0; i < document.getNumSelections(); ++i)
    {
        auto& s = document.getSelection(i);

        if (!s.isSingular())
        {
            s.tail = s.head;
            collapsed = true;
        }
    }

    if (collapsed)
    {
        // The selections were changed in place through references, so the change has to be
        // announced by hand.
        document.sendSelectionChangeMessage();
        occurrenceRanges.clear();
        return true;
    }

    if (document.getNumSelections() == 1)
    {
        if (searchBox != nullptr)
        {
            searchBox->removeListener(this);
            searchBox.reset();
            grabKeyboardFocus();
            repaint();
        }
        else
        {
            showAutocomplete(true);
        }
    }
    else if (document.getNumSelections() > 1)
    {
        document.setSelections({document.getSelection(document.getNumSelections() - 1)}, true);
        occurrenceRanges.clear();
    }

    return true;
}

bool TextEditor::insertOpening(juce::juce_wchar o)
{
    const juce::juce_wchar c = o == '"' ? '"' : (o == '(' ? ')' : (o == '[' ? ']' : '}'));
    const auto first = document.getNumSelections() > 0 ? document.getSelection(0) : Selection();
    bool closed = false;
    const auto content = codeDocument.getAllContent();

    if (o == '"')
    {
        const int tailIndex = juce::CodeDocument::Position(codeDocument, first.tail.x, first.tail.y).getPosition();
        int quotes = 0, i = 0;

        for (auto p = content.getCharPointer(); !p.isEmpty() && i < tailIndex; ++i)
            quotes += p.getAndAdvance() == '"' ? 1 : 0;

        // An even count of quotes before the tail puts the caret outside a string, so a pair is
        // typed. With an odd count the quote ends the string and goes to insertClosing.
        closed = quotes % 2 == 0;
    }
    else
    {
        int balance = 0;

        for (auto p = content.getCharPointer(); !p.isEmpty();)
        {
            const auto ch = p.getAndAdvance();
            balance += ch == o ? 1 : (ch == c ? -1 : 0);
        }

        // The closing bracket comes along only if the whole document is balanced. With just foo)
        // in it the balance is -1, so typing ( inserts the missing one alone.
        closed = balance == 0;
    }

    juce::String text = juce::String::charToString(o);
    const bool isParameter = currentParameterSelection != nullptr &&
                             currentParameterSelection->getSelection().oriented() == first.oriented();

    // Selected text is wrapped, but the current parameter is a placeholder and gets typed over.
    if (!first.isSingular() && !isParameter)
        text += document.getSelectionContent(first);

    if (closed)
    {
        insert(text + juce::String::charToString(c));
        bracketJustClosed = true;
        document.navigateSelections(Target::character, Direction::backwardCol, TextDocument::SelectionPart::both);
        occurrenceRanges.clear();
        return true;
    }

    if (o == '"')
        return insertClosing(o);

    return insert(text);
}

bool TextEditor::insertClosing(juce::juce_wchar ch)
{
    if (document.getNumSelections() > 0 && document.getCharacter(document.getSelection(0).head) == ch)
    {
        const juce::juce_wchar opener =
            ch == ')' ? '(' : (ch == '}' ? '{' : (ch == ']' ? '[' : (ch == '>' ? '<' : '"')));
        const auto line = document.getLine(document.getSelection(0).head.x);
        int s = 0;

        for (auto p = line.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            s += c == opener ? 1 : 0;
            s -= juce::CharPointer_ASCII("\")}]>").indexOf(c) >= 0 ? 1 : 0;
        }

        // Steps over a closer that is already there instead of doubling it. On the line, the
        // matching opener counts 1 and a closer of any kind -1: () gives 0 and is stepped over,
        // while ((() gives 2 and the bracket is typed. A quote counts both ways, so quotes add up
        // to 0.
        if (s <= 1)
        {
            document.navigateSelections(Target::character, Direction::forwardCol, TextDocument::SelectionPart::both);
            occurrenceRanges.clear();
            return true;
        }
    }

    return insert(juce::String::charToString(ch));
}

bool TextEditor::keyPressed(const juce::KeyPress& key)
{
    autocompleteTimer.stop();
    tooltip.hide();

    for (auto& h : keyPressHandlers)
        if (h(key))
            return true;

    if (matchesCommand(key, "show_autocomplete"))
        return handleEscape();

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    using K = juce::KeyPress;

    if (mods.isCommandDown())
    {
        if (mods.isAltDown() && (code == K::downKey || code == K::upKey))
        {
            addCaretVertically(code == K::downKey);
            return true;
        }

        if (code == K::leftKey || code == K::rightKey)
            return moveCarets(mods, Target::word, code == K::leftKey ? Direction::backwardCol : Direction::forwardCol);

        if (code == K::upKey || code == K::downKey)
        {
            const bool up = code == K::upKey;
            moveCarets(mods, Target::spaceRun, up ? Direction::backwardCol : Direction::forwardCol);
            return moveCarets(mods, Target::paragraph, up ? Direction::backwardRow : Direction::forwardRow);
        }

        // When the first selection isn't empty, the key goes on to the plain Delete branch, which
        // removes just what is selected.
        if (code == K::deleteKey && document.getNumSelections() > 0 && document.getSelection(0).isSingular())
        {
            document.navigateSelections(Target::word, Direction::forwardCol, TextDocument::SelectionPart::head);
            return insert({});
        }

        if (code == K::backspaceKey)
        {
            extendSelections(Target::word, Direction::backwardCol);
            return insert({});
        }

        if (juce::CharacterFunctions::toUpperCase((juce::juce_wchar)code) == 'E')
        {
            jumpToError();
            return true;
        }

        // Command key combinations not handled so far close the popup, but still go through the
        // tests below.
        closeAutocomplete(true, {}, {});
    }

    if (code == K::tabKey && handleTab(mods))
        return true;

    if (matchesCommand(key, "goto_definition"))
        return definitionLookup ? gotoDefinition({}) : false;

    if (code == K::backspaceKey)
    {
        if (mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown())
            return false;

        return deleteBackward(Target::character, Direction::backwardCol);
    }

    if (code == K::endKey)
        return moveCarets(mods, Target::subLine, Direction::forwardCol);

    if (code == K::homeKey)
        return moveCarets(mods, Target::subLineStart, Direction::backwardCol);

    if (code == K::leftKey || code == K::rightKey)
        return moveCarets(mods, Target::character, code == K::leftKey ? Direction::backwardCol : Direction::forwardCol);

    if (code == K::upKey || code == K::downKey)
    {
        if (mods.isAltDown())
        {
            addCaretVertically(code == K::downKey);
            return true;
        }

        return moveCarets(mods, Target::character, code == K::upKey ? Direction::backwardRow : Direction::forwardRow);
    }

    if (code == K::deleteKey)
    {
        // Delete shares deleteBackward but must not take a bracket pair at once, so the flag is
        // cleared first.
        bracketJustClosed = false;
        return deleteBackward(Target::character, Direction::forwardCol);
    }

    const auto letter = juce::CharacterFunctions::toUpperCase((juce::juce_wchar)code);
    const bool ctrl = mods.isCommandDown();
    const auto textCharacter = key.getTextCharacter();

    if (ctrl && (textCharacter == '+' || code == '+' || code == '='))
    {
        scaleViewBy(1.1f);
        return true;
    }

    if (ctrl && (textCharacter == '-' || code == '-'))
    {
        scaleViewBy(0.9f);
        return true;
    }

    if (ctrl && letter == 'A')
        return expandSelections(Target::document);

    if (ctrl && letter == 'D')
    {
        selectNextOccurrence();
        return true;
    }

    if (ctrl && letter == 'L')
        return expandSelections(Target::line);

    if (ctrl && letter == 'Z')
    {
        if (mods.isShiftDown())
            codeDocument.redo();
        else
            codeDocument.undo();

        return true;
    }

    if (matchesCommand(key, "select_token"))
    {
        selectToken();
        return true;
    }

    if (matchesCommand(key, "comment_line"))
        return toggleComment();

    if (ctrl && letter == 'X')
        return cut();

    if (ctrl && letter == 'C')
        return copy();

    if (ctrl && letter == 'V')
        return paste();

    if (matchesCommand(key, "show_search"))
    {
        showSearchBox();
        return true;
    }

    if (code == K::returnKey)
        return handleReturn(mods);

    // Tested before the ctrl check below, so these characters are typed even with the command key
    // held.
    if (textCharacter == '"' || textCharacter == '(' || textCharacter == '[' || textCharacter == '{')
        return insertOpening(textCharacter);

    if (textCharacter == ')' || textCharacter == '}' || textCharacter == ']' || textCharacter == '>')
        return insertClosing(textCharacter);

    // Keys that carry no printable character stop here, with 0 among the values below 32.
    if (textCharacter < 32 && textCharacter != '\t')
        return false;

    // a command key that nothing took is left to the components around the editor
    if (ctrl)
        return false;

    return insert(juce::String::charToString(textCharacter));
}

} // namespace mcl

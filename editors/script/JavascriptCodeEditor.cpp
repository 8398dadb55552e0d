/*
 * Implements the script editor on top of JUCE's code editor: bracket pairing, indentation, comment
 * toggling, edits mirrored to several occurrences, hover values and the completion popup. A key
 * passes through bracket assistance, then the popup, the holder and the shortcuts, and reaches the
 * base class only if none of them consumes it. Text typed through the base comes back to
 * insertTextAtCaret, which fixes brace indentation and mirrors the input into occurrenceRanges.
 * Helpers that must avoid both effects call the base version directly. The holder may disappear,
 * so its pointer is fetched and tested at each use.
 */
#include "editors/script/JavascriptCodeEditor.h"

#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "editors/script/AutoCompletePopup.h"
#include "frontend/GlobalTypefaces.h"

namespace runa
{
namespace
{

// Command and Ctrl are tested separately because they are different keys on macOS.
bool editorKeyHasNoModifiers(const juce::KeyPress& k)
{
    const auto m = k.getModifiers();
    return !m.isShiftDown() && !m.isCommandDown() && !m.isCtrlDown() && !m.isAltDown();
}

// Uses the bundled bold typeface when there is one, else asks the system for Lato by name.
juce::Font editorHoverFont()
{
    if (auto t = GlobalTypefaces::globalBoldTypeface())
        return juce::Font(t).withHeight(14.0f);

    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

/** The line without its line-break characters. */
juce::String editorLineText(const juce::CodeDocument& doc, int line)
{
    return doc.getLine(line).trimCharactersAtEnd("\r\n");
}

} // namespace

// The API base starts with a null holder and gets the real one only through setHolder at the end.
JavascriptCodeEditor::JavascriptCodeEditor(juce::CodeDocument& doc, juce::CodeTokeniser* tokeniser,
                                           ApiProviderBase::Holder* h, const juce::Identifier& id)
    : juce::CodeEditorComponent(doc, tokeniser), ApiComponentBase(nullptr), holder(h), snippetId(id)
{
    if (h != nullptr)
        h->addRepaintListener(this);

    // With true, events of nested children such as the gutter arrive here as well, so handlers
    // must convert positions to this component.
    addMouseListener(this, true);

    setColour(backgroundColourId, juce::Colour(0xff262626));
    setColour(defaultTextColourId, juce::Colour(0xffcccccc));
    setColour(lineNumberTextId, juce::Colour(0xffcccccc));
    setColour(lineNumberBackgroundId, juce::Colour(0xff363636));
    setColour(highlightColourId, juce::Colour(0xff666666));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xffdddddd));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0x3dffffff));

    applyFont();

    // last: a compile on another thread may call in as soon as the holder
    // knows the editor
    setHolder(h);
}

JavascriptCodeEditor::~JavascriptCodeEditor()
{
    // The hover timer and the popup both refer back to this editor, so they go first, while it is
    // still whole.
    hoverManager.stopTimer();
    popup.reset();

    // A holder that is already gone needs no removal.
    if (auto* h = holder.get())
        h->removeRepaintListener(this);

    setHolder(nullptr);
}

void JavascriptCodeEditor::applyFont()
{
    juce::Font f("Consolas", 14.0f, juce::Font::plain);

    // Without a holder the height is 15; the 14 above is replaced in either case.
    if (auto* h = holder.get())
        f = f.withHeight(static_cast<float>(h->getCodeFontSize()));
    else
        f = f.withHeight(15.0f);

    setFont(f);
}

void JavascriptCodeEditor::changeListenerCallback(SafeChangeBroadcaster*)
{
    if (holder != nullptr)
        applyFont();
}

//==============================================================================

void JavascriptCodeEditor::handleBracketAssistance(const juce::KeyPress& key, juce::juce_wchar open,
                                                   juce::juce_wchar close)
{
    // Runs before the key itself is handled, so it only prepares the text around the caret; the
    // typed character or the backspace is still carried out afterwards by the base class.
    auto& doc = getDocument();
    const auto typed = key.getTextCharacter();
    const auto caret = getCaretPos();

    if (typed == open)
    {
        const auto atCaret = caret.getCharacter();
        const bool atLineEnd = atCaret == '\n' || atCaret == '\r';
        // At a line end the partner is always added. Elsewhere it depends on the number of these
        // brackets in the whole document: with one "(" and one ")" the count is 2 and a partner is
        // added, with a lone "(" it is 1 and none is.
        bool insert = atLineEnd;

        if (!atLineEnd)
        {
            int count = 0;
            const auto text = doc.getAllContent();

            for (auto p = text.getCharPointer(); !p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                count += (c == open || c == close) ? 1 : 0;
            }

            insert = (count % 2) == 0;
        }

        if (insert)
        {
            juce::CodeEditorComponent::insertTextAtCaret(juce::String::charToString(close));
            // Steps back before the new partner, so that the opening character lands in front of
            // it.
            moveCaretTo(getCaretPos().movedBy(-1), false);
        }

        return;
    }

    // Quotes never get here, since their opening and closing characters are equal and the branch
    // above takes them.
    if (typed == close && open != close)
    {
        if (caret.getCharacter() == close)
        {
            // Removes the closing bracket ahead of the caret; the typed one then takes its place,
            // which looks like stepping over it.
            setHighlightedRegion({caret.getPosition(), caret.getPosition() + 1});
            juce::CodeEditorComponent::insertTextAtCaret({});
        }

        return;
    }

    // Between an empty pair, backspace removes both: the closing half goes here, the opening half
    // in the base class.
    if (key.getKeyCode() == juce::KeyPress::backspaceKey && getHighlightedRegion().isEmpty() &&
        ScriptTextAnalysis::getCharacterBefore(caret, true) == open && caret.getCharacter() == close)
        doc.deleteSection(caret, caret.movedBy(1));
}

bool JavascriptCodeEditor::keyPressed(const juce::KeyPress& key)
{
    handleBracketAssistance(key, '(', ')');
    handleBracketAssistance(key, '[', ']');
    handleBracketAssistance(key, '"', '"');

    // The popup comes before the holder and the shortcuts, so an open list can claim keys that
    // would otherwise edit the text.
    if (popup != nullptr && popup->handleEditorKeyPress(key))
        return true;

    if (auto* h = holder.get())
        if (h->interceptEditorKey(key, this))
            return true;

    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const bool highlighted = !getHighlightedRegion().isEmpty();

    if (code == juce::KeyPress::tabKey && mods.isShiftDown() && highlighted)
    {
        unindentSelection();
        return true;
    }

    // On some layouts, such as German, the slash is typed as Shift+7, so both key codes count.
    // Without a selection the key types as usual.
    if ((code == '7' || code == '/') && mods.isShiftDown() && highlighted)
    {
        toggleSelectionComments();
        return true;
    }

    if (code == juce::KeyPress::tabKey && editorKeyHasNoModifiers(key) && highlighted)
    {
        indentSelection();
        return true;
    }

    if (code == juce::KeyPress::returnKey && mods.isShiftDown())
    {
        juce::String block, line;
        // Read before the caret moves, so the indentation belongs to the place where the key was
        // pressed.
        ScriptTextAnalysis::getIndentations(getDocument(), getCaretPos(), indentStep(), block, line);
        moveCaretToEndOfLine(false);
        juce::CodeEditorComponent::insertTextAtCaret(";" + getDocument().getNewLineCharacters() + line);
    }

    if (mods.isCommandDown() && (code == 'd' || code == 'D'))
    {
        addNextOccurrence();
        return true;
    }

    // With Command the typed variables are forgotten. With a selection the key is swallowed, and
    // otherwise it goes on to the code below.
    if (code == juce::KeyPress::F8Key)
    {
        if (mods.isCommandDown())
        {
            typedVariables.clear();
            return true;
        }

        if (highlighted)
            return true;
    }

    if (code == juce::KeyPress::F4Key)
    {
        toggleLineComment();
        return true;
    }

    if (code == juce::KeyPress::F12Key)
    {
        if (auto* h = holder.get())
            h->showDefinitionOf(ScriptTextAnalysis::getTokenAtCaret(*this),
                                ScriptTextAnalysis::getNamespaceAt(getDocument(), getCaretPos()));
    }

    // Each key that gets this far restarts the countdown, so the timer first fires 800 ms after
    // the last one. Plain Escape is left out, as are keys consumed above.
    if (!(code == juce::KeyPress::escapeKey && editorKeyHasNoModifiers(key)))
        startTimer(800);

    // Must come before the base class deletes at the caret, because mirrorDeletion works out its
    // positions from the text as it was.
    if (code == juce::KeyPress::backspaceKey && editorKeyHasNoModifiers(key) && !occurrenceRanges.isEmpty())
        mirrorDeletion();

    if (mods.isCommandDown() && (code == 'x' || code == 'X') && !highlighted)
    {
        cutOrCopyLine(true);
        return true;
    }

    if (mods.isCommandDown() && (code == 'c' || code == 'C') && !highlighted)
    {
        cutOrCopyLine(false);
        return true;
    }

    return juce::CodeEditorComponent::keyPressed(key);
}

void JavascriptCodeEditor::cutOrCopyLine(bool cut)
{
    const auto before = getCaretPos();
    const auto column = before.getIndexInLine();
    const auto line = before.getLineNumber();

    moveCaretToStartOfLine(false);
    moveCaretDown(true);

    if (cut)
    {
        cutToClipboard();
        auto& doc = getDocument();
        // After the cut another line may have moved up, or none may be left. The line is held to
        // the last one and the column to the new line's length: column 10 on a line of 6
        // characters becomes 6.
        const auto newLine = juce::jmin(line, juce::jmax(0, doc.getNumLines() - 1));
        const auto length = editorLineText(doc, newLine).length();
        moveCaretTo(juce::CodeDocument::Position(doc, newLine, juce::jmin(column, length)), false);
    }
    else
    {
        copyToClipboard();
        // Copying changed no text, so the old position is still valid.
        moveCaretTo(before, false);
    }
}

void JavascriptCodeEditor::toggleSelectionComments()
{
    auto& doc = getDocument();
    const auto first = getSelectionStart().getLineNumber();
    const auto last = getSelectionEnd().getLineNumber();

    juce::StringArray lines;

    for (int i = 0; i < doc.getNumLines(); ++i)
        lines.add(editorLineText(doc, i));

    // a document ending in a line break has one more, empty line
    if (doc.getAllContent().endsWithChar('\n'))
        lines.add({});

    // The first selected line decides for all of them, and only slashes at column 0 count.
    const bool uncomment = lines[first].startsWith("//");

    for (int i = first; i <= last && i < lines.size(); ++i)
    {
        if (uncomment)
        {
            int n = 0;

            // Takes off every leading slash, so "///x" becomes "x". Lines without one stay
            // unchanged, and the loop ends at the terminating null of a line made only of slashes.
            while (lines[i][n] == '/')
                ++n;

            lines.set(i, lines[i].substring(n));
        }
        else
            lines.set(i, "//" + lines[i]);
    }

    doc.replaceAllContent(lines.joinIntoString(doc.getNewLineCharacters()));
    // The whole text was replaced, so the selection is built anew from line numbers and now covers
    // the first and last lines in full.
    const juce::CodeDocument::Position start(doc, first, 0);
    const juce::CodeDocument::Position end(doc, last, editorLineText(doc, last).length());
    selectRegion(start, end);
}

void JavascriptCodeEditor::toggleLineComment()
{
    auto& doc = getDocument();
    juce::CodeDocument::Position remembered(getCaretPos());
    // A maintained position moves with edits made before it: a caret at column 8 returns to column
    // 10 after the slashes go in, and to column 6 after they are removed.
    remembered.setPositionMaintained(true);

    moveCaretToStartOfLine(false);
    const auto caret = getCaretPos();

    if (doc.getTextBetween(caret, caret.movedBy(2)) == "//")
        doc.deleteSection(caret, caret.movedBy(2));
    else
        doc.insertText(caret, "//");

    moveCaretTo(remembered, false);
}

void JavascriptCodeEditor::handleReturnKey()
{
    // The base breaks the line first; everything below then corrects the indentation of the new
    // line the caret is on.
    juce::CodeEditorComponent::handleReturnKey();

    auto& doc = getDocument();
    juce::String block, line;
    ScriptTextAnalysis::getIndentations(getDocument(), getCaretPos(), indentStep(), block, line);

    const auto caretLine = getCaretPos().getLineNumber();
    const auto current = editorLineText(doc, caretLine);
    const auto blanks = ScriptTextAnalysis::getLeadingBlanks(current);

    // Existing blanks are removed first, or they would add to the indentation inserted below.
    if (blanks.isNotEmpty())
    {
        const juce::CodeDocument::Position lineStart(doc, caretLine, 0);
        doc.deleteSection(lineStart, lineStart.movedBy(blanks.length()));
    }

    moveCaretTo(juce::CodeDocument::Position(doc, caretLine, 0), false);
    // A line that now begins with a closing brace is aligned with its block, any other line with
    // the code inside it.
    const bool closes = current.trimStart().startsWith("}");
    juce::CodeEditorComponent::insertTextAtCaret(closes ? block : line);

    const auto previous = caretLine > 0 ? editorLineText(doc, caretLine - 1).trim() : juce::String();
    // An if, for or while line ending in ")" has no brace, so the single statement after it gets
    // one extra step.
    const bool controlHeader =
        (previous.startsWith("if ") || previous.startsWith("if(") || previous.startsWith("for ") ||
         previous.startsWith("for(") || previous.startsWith("while(") || previous.startsWith("while ")) &&
        previous.endsWith(")");

    if (controlHeader)
        insertTabAtCaret();

    if (previous.endsWith("{"))
    {
        int total = 0;
        const auto text = doc.getAllContent();

        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            total += c == '{' ? 1 : (c == '}' ? -1 : 0);
        }

        // A balance of 1 means that one opening brace in the whole document has no partner. After
        // "function f() {" alone the total is 1 and a closing brace is added; if its partner
        // exists, the total is 0 and nothing happens.
        if (total == 1)
        {
            const auto caret = getCaretPos();
            doc.insertText(caret, doc.getNewLineCharacters() + block + "}");
            // The brace was inserted behind the caret, which goes back to the indented line
            // between the two braces.
            moveCaretTo(caret, false);
        }
    }

    resized();
}

void JavascriptCodeEditor::handleEscapeKey()
{
    // Escape does one thing per press: it first drops recorded occurrences, and only with none
    // left does it open or close the popup.
    if (!occurrenceRanges.isEmpty())
    {
        occurrenceRanges.clear();
        repaint();
    }
    else if (popup == nullptr)
        openAutocomplete();
    else
        closeAutocomplete({});
}

void JavascriptCodeEditor::insertTextAtCaret(const juce::String& text)
{
    auto& doc = getDocument();
    const auto caret = getCaretPos();

    // A brace typed on an otherwise blank line gets fresh indentation. The blanks before the caret
    // are selected, so the next insertion replaces them, even when getIndentations fails and only
    // the brace itself follows.
    if (getHighlightedRegion().isEmpty() && (text == "{" || text == "}") && caret.getLineNumber() > 0 &&
        editorLineText(doc, caret.getLineNumber()).trim().isEmpty())
    {
        moveCaretTo(juce::CodeDocument::Position(doc, caret.getLineNumber(), 0), true);
        juce::String block, line;

        if (ScriptTextAnalysis::getIndentations(getDocument(), getCaretPos(), indentStep(), block, line))
            juce::CodeEditorComponent::insertTextAtCaret(text == "{" ? block + indentStep() : block);
    }

    // Comes before the base insertion, because mirrorInsertion counts on the caret's own text not
    // being there yet.
    if (!occurrenceRanges.isEmpty())
        mirrorInsertion(text);

    juce::CodeEditorComponent::insertTextAtCaret(text);
}

//==============================================================================

void JavascriptCodeEditor::addNextOccurrence()
{
    // Mirrored deletions can shrink ranges to nothing, and an empty range has no text to search
    // for.
    occurrenceRanges.removeIf([](const juce::Range<int>& r) { return r.isEmpty(); });

    const auto region = getHighlightedRegion();

    // The first call only records the selection and puts the caret at its start; later calls add
    // matches. In "ab ab ab" the ranges become 0-2, then 3-5, then 6-8.
    if (!region.isEmpty() && occurrenceRanges.isEmpty())
    {
        occurrenceRanges.add(region);
        moveCaretTo(juce::CodeDocument::Position(getDocument(), region.getStart()), false);
        repaint();
        return;
    }

    if (occurrenceRanges.isEmpty())
        return; // nothing selected and nothing recorded: nothing to follow

    const auto last = occurrenceRanges.getLast();
    const auto text = getDocument().getAllContent();
    const auto needle = text.substring(last.getStart(), last.getEnd());
    // The search is case-sensitive, starts behind the last range and does not wrap. The ranges
    // therefore stay in ascending order, which both mirror methods depend on.
    const auto found = text.indexOf(last.getEnd(), needle);

    if (found >= 0)
    {
        const juce::Range<int> r(found, found + occurrenceRanges.getFirst().getLength());

        if (!occurrenceRanges.contains(r))
            occurrenceRanges.add(r);
    }

    repaint();
}

void JavascriptCodeEditor::mirrorInsertion(const juce::String& text)
{
    auto& doc = getDocument();
    auto first = occurrenceRanges.getFirst();
    const auto s = juce::jmin(first.getStart(), first.getEnd());
    const auto e = juce::jmax(first.getStart(), first.getEnd());
    const auto c = getCaretPos().getPosition();

    // The caret has to be in the first range or right at its end, as its offset there is applied
    // to all the others.
    if (c < s || c >= e + 1)
        return;

    // every earlier range grew by what was inserted, so each range moves by
    // that much more than the one before it
    const auto length = juce::jmax(1, text.length());

    for (int i = 0; i < occurrenceRanges.size(); ++i)
    {
        // With ranges 0-3 and 10-13, the caret at 3 and one character typed, the second range
        // becomes 11-15 and its text goes in at 11 + 3 - 1 = 13, the old end of that word.
        const auto newStart = occurrenceRanges[i].getStart() + i * length;
        occurrenceRanges.set(i, {newStart, newStart + (e - s) + length});

        // the caret's own insertion comes after these, so each one lands
        // where the earlier ones have pushed this range
        if (i > 0)
            doc.insertText(juce::CodeDocument::Position(doc, newStart + (c - s) - length), text);
    }

    repaint();
}

void JavascriptCodeEditor::mirrorDeletion()
{
    auto& doc = getDocument();
    const auto first = occurrenceRanges.getFirst();
    const auto s = juce::jmin(first.getStart(), first.getEnd());
    const auto e = juce::jmax(first.getStart(), first.getEnd());
    const auto c = getCaretPos().getPosition();

    if (c < s || c >= e + 1)
        return;

    for (int i = 0; i < occurrenceRanges.size(); ++i)
    {
        // Each earlier range loses one character. With ranges 0-3 and 10-13 and the caret at 3,
        // the second becomes 9-11 and the character from 12 to 13 is deleted; the one at the caret
        // is left to the base class.
        const auto newStart = occurrenceRanges[i].getStart() - i;
        occurrenceRanges.set(i, {newStart, newStart + juce::jmax(e - s - 1, 0)});

        if (i > 0)
        {
            const auto at = newStart + 1 + (c - s);
            if (at > 0)
                doc.deleteSection(juce::CodeDocument::Position(doc, at - 1), juce::CodeDocument::Position(doc, at));
        }
    }

    repaint();
}

//==============================================================================

void JavascriptCodeEditor::HoverManager::mouseMovedTo(juce::Point<int> editorPoint, const juce::String& token)
{
    // Moving within the same token neither hides the box nor restarts the wait. A new token clears
    // the old text at once and waits 700 ms.
    if (token == lastToken)
        return;

    stopTimer();
    editor.hoverPoint.reset();
    editor.hoverText = {};
    editor.repaint();
    lastPoint = editorPoint;
    lastToken = token;
    startTimer(700);
}

void JavascriptCodeEditor::HoverManager::timerCallback()
{
    auto* h = editor.holder.get();

    if (h == nullptr)
    {
        stopTimer();
        return;
    }

    // a compile replaces the provider under the write side: try again later
    const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

    // The timer keeps running, so the next tick tries again without blocking the message thread.
    if (!sl.isLocked())
        return;

    // Fetched only under the lock, so the provider can't be swapped while its text is read.
    auto* provider = editor.getProviderBase();

    if (provider == nullptr)
    {
        stopTimer();
        return;
    }

    editor.hoverText = provider->getHoverText(lastToken);

    if (editor.hoverText.isNotEmpty())
    {
        editor.hoverPoint = lastPoint;
        editor.repaint();
        // While there is a text, the timer goes on at 300 ms so the box follows a changing value.
        // An empty answer stops it until the mouse reaches another token.
        startTimer(300);
    }
    else
    {
        editor.hoverPoint.reset();
        editor.repaint();
        stopTimer();
    }
}

void JavascriptCodeEditor::mouseMove(const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo(this).getPosition();
    const auto pos = getPositionAt(local.x, local.y);
    const auto r = ScriptTextAnalysis::getTokenRange(pos);
    auto& doc = getDocument();
    const auto token = doc.getTextBetween({doc, r.getStart()}, {doc, r.getEnd()});
    hoverManager.mouseMovedTo(local, token);
}

void JavascriptCodeEditor::mouseDown(const juce::MouseEvent& e)
{
    // child events reach this listener too; the base handles its own
    if (e.eventComponent == this)
        juce::CodeEditorComponent::mouseDown(e);

    const auto local = e.getEventRelativeTo(this);

    // The leftmost 34 pixels count as the gutter. A right click on a child component is not passed
    // on.
    if (local.x <= 34 && (e.eventComponent == this || !e.mods.isPopupMenu()))
        if (auto* h = holder.get())
            h->editorGutterClicked(snippetId, this, local);
}

void JavascriptCodeEditor::focusGained(FocusChangeType cause)
{
    juce::CodeEditorComponent::focusGained(cause);

    if (auto* h = holder.get())
        h->editorFocusChanged(this, getCaretPos(), cause);
}

void JavascriptCodeEditor::focusLost(FocusChangeType cause)
{
    juce::CodeEditorComponent::focusLost(cause);

    if (auto* h = holder.get())
        h->editorFocusChanged(this, getCaretPos(), cause);
}

//==============================================================================

void JavascriptCodeEditor::paintOverChildren(juce::Graphics& g)
{
    // Later calls paint over earlier ones, so the hover box comes last to stay on top of the
    // holder's decorations.
    paintOutlineIfSelected(g);

    auto* h = holder.get();

    if (h != nullptr && h->getFocusedEditor() == this)
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.fillRect(0, 0, 4, 4);
    }

    paintOccurrences(g);

    if (h != nullptr)
        h->paintEditorDecorations(snippetId, g, this);

    paintHoverBox(g);
}

void JavascriptCodeEditor::paintOccurrences(juce::Graphics& g)
{
    auto& doc = getDocument();
    const auto firstLine = getFirstLineOnScreen();
    const auto lastLine = firstLine + getNumLinesOnScreen();

    for (const auto& r : occurrenceRanges)
    {
        const juce::CodeDocument::Position start(doc, r.getStart());

        // Ranges that start outside the visible lines are skipped; the line just past the counted
        // ones is still drawn, as it may be partly in view.
        if (start.getLineNumber() < firstLine || start.getLineNumber() > lastLine)
            continue;

        const auto bounds = getCharacterBounds(start);
        // The width is characters times character width, which presumes a monospaced font and a
        // range within one line. The box reaches one pixel past the text on both sides.
        const juce::Rectangle<float> box(
            static_cast<float>(bounds.getX() - 1), static_cast<float>(bounds.getY()),
            static_cast<float>(static_cast<int>(static_cast<float>(r.getLength()) * getCharWidth()) + 2),
            static_cast<float>(getLineHeight()));

        g.setColour(juce::Colour(0xff008000).withAlpha(0.4f));
        g.fillRoundedRectangle(box, 2.0f);
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.drawRoundedRectangle(box, 2.0f, 1.0f);
    }
}

void JavascriptCodeEditor::paintHoverBox(juce::Graphics& g)
{
    if (hoverText.isEmpty() || !hoverPoint.has_value())
        return;

    const auto f = editorHoverFont();
    const auto lineHeight = getLineHeight();
    const auto width = f.getStringWidthFloat(hoverText) + 20.0f;
    // Snaps the mouse position to the top of its line and goes 5 pixels below that line: with a
    // line height of 16, y = 40 gives 32 + 16 + 5 = 53. The test avoids a division by zero.
    const auto y = hoverPoint->y - (lineHeight > 0 ? hoverPoint->y % lineHeight : 0) + lineHeight + 5;
    const juce::Rectangle<float> box(static_cast<float>(hoverPoint->x) - width * 0.5f, static_cast<float>(y), width,
                                     f.getHeight() + 15.0f);

    g.setColour(juce::Colour(0xeeaaaaaa));
    g.fillRoundedRectangle(box, 2.0f);
    g.setColour(juce::Colours::black);
    g.setFont(f);
    g.drawText(hoverText, box, juce::Justification::centred);
    g.drawRoundedRectangle(box, 2.0f, 1.0f);
}

//==============================================================================

juce::Array<std::pair<juce::String, int>> JavascriptCodeEditor::findBookmarks(const juce::String& text)
{
    juce::Array<std::pair<juce::String, int>> found;
    const auto lines = juce::StringArray::fromLines(text);

    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trim().startsWith("//!"))
            found.add({lines[i].removeCharacters("/!=-_"), i});

    return found;
}

void JavascriptCodeEditor::addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent* e)
{
    menu.setLookAndFeel(&popupLookAndFeel);

    // Collected anew each time the menu opens. An item's id is firstBookmarkItemId plus its index
    // here, so the list must not change while the menu is up.
    bookmarks = findBookmarks(getDocument().getAllContent());
    menu.addSectionHeader("Code Bookmarks");

    for (int i = 0; i < bookmarks.size(); ++i)
        menu.addItem(firstBookmarkItemId + i, bookmarks[i].first);

    if (!bookmarks.isEmpty())
        menu.addSeparator();

    juce::CodeEditorComponent::addPopupMenuItems(menu, e);

    // The holder needs the mouse event, so a menu opened without one gets none of its entries.
    if (auto* h = holder.get(); h != nullptr && e != nullptr)
        h->extendEditorMenu(menu, this, *e);
}

void JavascriptCodeEditor::performPopupMenuAction(int itemId)
{
    // A true answer from the holder ends the handling, so its ids must not overlap with those of
    // the base menu.
    if (auto* h = holder.get())
        if (h->handleEditorMenuResult(itemId, this))
            return;

    juce::CodeEditorComponent::performPopupMenuAction(itemId);
}

//==============================================================================

void JavascriptCodeEditor::copyAction()
{
    const auto r = getHighlightedRegion();
    auto& doc = getDocument();
    juce::SystemClipboard::copyTextToClipboard(doc.getTextBetween({doc, r.getStart()}, {doc, r.getEnd()}));
}

void JavascriptCodeEditor::pasteAction()
{
    // Without a selection both ends are equal and this is a plain insertion. It goes straight to
    // the document, so pasted text is neither mirrored nor re-indented.
    getDocument().replaceSection(getSelectionStart().getPosition(), getSelectionEnd().getPosition(),
                                 juce::SystemClipboard::getTextFromClipboard());
}

MarkdownLink JavascriptCodeEditor::getDocumentationLink() const
{
    return popup != nullptr ? popup->getDocumentationLink() : MarkdownLink();
}

bool JavascriptCodeEditor::isInterestedInDragSource(const SourceDetails& details)
{
    return details.description.isArray() && details.description.size() == 2;
}

void JavascriptCodeEditor::itemDragEnter(const SourceDetails& details)
{
    // 1 means that a matching JSON block was found and selected, 2 that there was none and the
    // caret follows the drag instead.
    dragState = ScriptTextAnalysis::selectJsonBlock(*this, details.description[1].toString()) ? 1 : 2;
    repaint();
}

void JavascriptCodeEditor::itemDragMove(const SourceDetails& details)
{
    if (dragState != 2)
        return;

    moveCaretTo(getPositionAt(details.localPosition.x, details.localPosition.y), false);
    repaint();
}

void JavascriptCodeEditor::itemDropped(const SourceDetails& details)
{
    if (details.description.size() > 2)
        insertTextAtCaret(details.description[2].toString());
}

//==============================================================================

void JavascriptCodeEditor::openAutocomplete()
{
    const auto range = ScriptTextAnalysis::getTokenRangeAtCaret(*this);
    auto& doc = getDocument();
    const auto input = doc.getTextBetween({doc, range.getStart()}, {doc, range.getEnd()});

    // The old popup is destroyed before the new one is built, so two never exist together.
    popup.reset();
    popup = std::make_unique<AutoCompletePopup>(static_cast<int>(getFont().getHeight()), this, holder.get(), input);

    if (popup->getNumRows() == 0)
    {
        popup.reset();
        return;
    }

    auto* window = TopLevelWindowWithOptionalOpenGL::findRoot(this);

    if (window == nullptr)
        return;

    window->addAndMakeVisible(*popup);

    const auto caret = getCaretPos();
    // The caret moves to the start of the token just to measure where that is, so the list lines
    // up with the word's beginning; it is put back below.
    moveCaretTo({doc, range.getStart()}, false);
    const auto r = window->getLocalArea(this, getCaretRectangle());
    auto y = r.getBottom();

    // Normally the list opens under the line. In a window 800 high with a popup of 300, a caret at
    // 600 is past 500, so the list goes above it at 300, and never higher than 0.
    if (r.getY() > window->getHeight() - popup->getHeight())
        y = juce::jmax(0, r.getY() - popup->getHeight());

    popup->setTopLeftPosition(r.getX(), y);
    moveCaretTo(caret, false);
}

void JavascriptCodeEditor::closeAutocomplete(const juce::String& textToInsert)
{
    if (popup != nullptr)
    {
        // The animator fades a snapshot of the component, so the popup can be deleted right away.
        juce::Desktop::getInstance().getAnimator().fadeOut(popup.get(), 200);
        popup.reset();
    }

    if (textToInsert.isEmpty())
        return;

    auto text = textToInsert;
    const auto range = ScriptTextAnalysis::getTokenRangeAtCaret(*this);
    const auto ns = ScriptTextAnalysis::getNamespaceAt(getDocument(), getCaretPos());

    // Inside a namespace its own prefix is not needed: in "Ui", the text "Ui.add" goes in as
    // "add".
    if (ns.isNotEmpty() && text.startsWith(ns))
        text = text.replace(ns + ".", "");

    // Selecting the typed token makes the insertion replace it, so the part already typed isn't
    // doubled. The base insertion skips brace indentation and mirroring.
    setHighlightedRegion(range);
    juce::CodeEditorComponent::insertTextAtCaret(text);

    const auto after = ScriptTextAnalysis::getArgumentRangeBefore(getCaretPos());

    // Arguments of an inserted call are selected so that typing replaces them. An empty range only
    // places the caret, and one starting at 0 leaves it where the insertion ended.
    if (!after.isEmpty())
        setHighlightedRegion(after);
    else if (after.getStart() > 0)
        moveCaretTo({getDocument(), after.getStart()}, false);
}

} // namespace runa

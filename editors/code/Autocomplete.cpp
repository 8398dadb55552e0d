/*
 * A popup list of code suggestions for a text editor. setInput() filters the tokens into rows,
 * sorts them, restores the selection and sizes the popup; it runs from the constructor and can be
 * repeated as the input changes. A window of displayed rows follows the selected index, and
 * painting and mouse handling both work from that window. A choice by key or click is handed to
 * the editor through closeAutocomplete(), and the editor pointer is checked before use because the
 * editor may be gone.
 */
#include "editors/code/Autocomplete.h"

#include "core/gui/SafeAsyncCall.h"
#include "editors/code/TextEditor.h"
#include "frontend/GlobalTypefaces.h"

#include <cmath>

namespace mcl
{

namespace
{

/** The order of the rows for an input: containing it, not a document word, starting with it, priority, text. */
struct InputOrder
{
    int compareElements(const TokenCollection::Token* a, const TokenCollection::Token* b) const
    {
        const bool ac = a->text.contains(input), bc = b->text.contains(input);

        if (ac != bc)
            return ac ? -1 : 1;

        // Decided before the prefix test, so a token of priority -100 ranks below the others even
        // when it starts with the input and they merely contain it.
        const bool aw = a->priority == -100, bw = b->priority == -100;

        if (aw != bw)
            return aw ? 1 : -1;

        const bool as = a->text.startsWith(input), bs = b->text.startsWith(input);

        if (as != bs)
            return as ? -1 : 1;

        if (a->priority != b->priority)
            return a->priority > b->priority ? -1 : 1;

        return a->text.compare(b->text);
    }

    juce::String input;
};

} // namespace

Autocomplete::ParameterSelection::ParameterSelection(juce::CodeDocument& doc, int startOffset, int endOffset)
    : start(doc, startOffset), end(doc, endOffset)
{
    // Both positions move along with edits, so getSelection() still covers the parameter after
    // text before it has changed; parameterText keeps the wording from the time of construction.
    start.setPositionMaintained(true);
    end.setPositionMaintained(true);
    parameterText = doc.getTextBetween(start, end);
}

Selection Autocomplete::ParameterSelection::getSelection() const
{
    return Selection({end.getLineNumber(), end.getIndexInLine()}, {start.getLineNumber(), start.getIndexInLine()});
}

//==============================================================================

Autocomplete::Autocomplete(TokenCollection::Ptr c, const juce::String& input, const juce::String& previousToken,
                           int lineNumber, TextEditor* e)
    : collection(c), editor(e)
{
    if (collection != nullptr)
        allTokens = collection->getTokens();

    // Keyboard focus stays with the editor, so typing continues there while the list is open.
    setWantsKeyboardFocus(false);
    setInput(input, previousToken, lineNumber);
}

Autocomplete::~Autocomplete() = default;

int Autocomplete::getRowHeight() const
{
    // Height and font grow with the same view scale, so the text keeps fitting its row: 28 and 16
    // at scale 1, 42 and 24 at 1.5.
    const auto s = editor != nullptr ? editor->getViewScale() : 1.0f;
    return juce::roundToInt(28.0f * s);
}

juce::Font Autocomplete::getRowFont() const
{
    const auto s = editor != nullptr ? editor->getViewScale() : 1.0f;

    if (auto tf = runa::GlobalTypefaces::globalCodeRegularTypeface())
        return juce::Font(tf).withHeight(16.0f * s);

    return juce::Font(juce::Font::getDefaultMonospacedFontName(), 16.0f * s, juce::Font::plain);
}

void Autocomplete::setInput(const juce::String& input, const juce::String& previousToken, int lineNumber)
{
    // With prefix matching on, "ab" before the input "c" gives "abc". This joined text is what
    // getTextToInsert() and getParameterRanges() receive later.
    const bool joined = editor != nullptr && editor->getAutocompleteMatchesPrefix();
    currentInput = joined ? previousToken + input : input;

    // Has to be read before the rows are cleared, so that the same entry can be selected again
    // below if it survives the new input.
    const auto selectedText = getCurrentText();
    rows.clear();
    selectedIndex = 0;

    for (auto* t : allTokens)
    {
        if (t->matches(input, previousToken, lineNumber))
            rows.add(t);

        // Tested after the add, so up to maxNumRows + 1 rows are kept. The limit counts in the
        // order of allTokens, before sorting.
        if (rows.size() > maxNumRows)
            break;
    }

    // Without input the rows keep the order of allTokens. The true argument makes the sort stable,
    // so equal rows don't swap places.
    if (input.isNotEmpty() && rows.size() > 1)
    {
        InputOrder order{input};
        rows.sort(order, true);
    }

    for (int i = 0; i < rows.size(); ++i)
        if (selectedText.isNotEmpty() && rows[i]->text == selectedText)
            selectedIndex = i;

    const int n = rows.size();
    // Starts at the selection but never runs past the last row: with 20 rows, 8 visible and row 15
    // selected, the window is 12 to 20.
    displayedRange = n <= numVisibleRows
                         ? juce::Range<int>(0, n)
                         : juce::Range<int>(juce::jmin(selectedIndex, n - numVisibleRows),
                                            juce::jmin(selectedIndex, n - numVisibleRows) + numVisibleRows);

    // The single suggestion is already typed in full, so there is nothing left to offer.
    if (n == 1 && rows[0]->text == currentInput)
    {
        dismiss();
        return;
    }

    // No return here: with an empty window the loop below does nothing, and the size is set to
    // zero.
    if (n == 0)
        dismiss();

    int widest = 0;
    const auto font = getRowFont();

    for (int i = displayedRange.getStart(); i < displayedRange.getEnd(); ++i)
        widest = juce::jmax(widest, juce::roundToInt(font.getStringWidthFloat(rows[i]->text)));

    setSize(n == 0 ? 0 : juce::jmax(500, widest + 30), displayedRange.getLength() * getRowHeight());
    updateDisplayedRange();
}

// Moves the window just far enough to show the selection: with rows 0 to 7 displayed, selecting
// row 8 shifts it to 1 to 8. The clamp to row 0 comes last so that the start can't stay negative.
void Autocomplete::updateDisplayedRange()
{
    const int n = rows.size();

    if (!displayedRange.isEmpty())
    {
        if (selectedIndex < displayedRange.getStart())
            displayedRange = displayedRange.movedToStartAt(selectedIndex);
        else if (selectedIndex >= displayedRange.getEnd())
            displayedRange = displayedRange.movedToEndAt(selectedIndex + 1);

        if (displayedRange.getEnd() > n)
            displayedRange = displayedRange.movedToEndAt(n);

        if (displayedRange.getStart() < 0)
            displayedRange = displayedRange.movedToStartAt(0);
    }

    repaint();
}

void Autocomplete::selectNextItem(bool down, int delta)
{
    // Stops at the first and last row instead of wrapping round.
    selectedIndex = down ? juce::jmin(rows.size() - 1, selectedIndex + delta) : juce::jmax(0, selectedIndex - delta);
    updateDisplayedRange();
}

juce::String Autocomplete::getCurrentText() const
{
    if (auto* t = getSelectedToken())
        return t->getTextToInsert(currentInput);

    return {};
}

juce::Array<juce::Range<int>> Autocomplete::getSelectedParameterRanges() const
{
    if (auto* t = getSelectedToken())
        return t->getParameterRanges(currentInput);

    return {};
}

bool Autocomplete::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    auto* e = editor.getComponent();

    if (e == nullptr)
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        if (e->selectNextParameter(true))
            e->closeAutocomplete(false, getCurrentText(), {});
        else
            e->closeAutocomplete(true, getCurrentText(), getSelectedParameterRanges());

        return true;
    }

    if (code == juce::KeyPress::escapeKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        e->closeAutocomplete(true, {}, {});
        // Escape is used up here, while the left and right arrows close the list and are passed
        // on.
        return code == juce::KeyPress::escapeKey;
    }

    if (code == juce::KeyPress::pageDownKey || code == juce::KeyPress::pageUpKey)
    {
        selectNextItem(code == juce::KeyPress::pageDownKey, numVisibleRows);
        return false;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey)
    {
        selectNextItem(code == juce::KeyPress::downKey, 1);
        return true;
    }

    e->repaint();
    return false;
}

void Autocomplete::dismiss()
{
    // The popup vanishes at once, but the editor is told later: setInput() calls this even from
    // the constructor, and closing directly could delete the object while its own method is still
    // running.
    setSize(0, 0);

    if (auto* e = editor.getComponent())
        runa::SafeAsyncCall::callAsyncIfAlive(*e, [](TextEditor& ed) { ed.closeAutocomplete(false, {}, {}); });
}

void Autocomplete::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282828));
    const int h = getRowHeight();
    const auto font = getRowFont();

    for (int i = displayedRange.getStart(); i < displayedRange.getEnd(); ++i)
    {
        auto* t = rows[i].get();
        // Rows are placed relative to the first displayed one. mouseUp() reverses this
        // calculation, so the two have to change together.
        const auto row = juce::Rectangle<int>(0, (i - displayedRange.getStart()) * h, getWidth(), h);
        g.setColour(juce::Colour(0xff373737));
        g.fillRect(row);

        const auto body = row.withTrimmedLeft(3).withTrimmedBottom(1);

        if (i == selectedIndex)
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff666666), 0.0f, (float)body.getY(),
                                                   juce::Colour(0xff555555), 0.0f, (float)body.getBottom(), false));
        else
            g.setColour(juce::Colour(0xff444444));

        g.fillRect(body);
        g.setColour(t->colour);
        g.fillRect(row.withWidth(3).withTrimmedBottom(1));

        g.setFont(font);
        g.setColour(juce::Colours::white.withAlpha(0.8f));
        g.drawText(t->text, body.reduced(5, 0).withTrimmedLeft(3), juce::Justification::centredLeft, true);
    }

    g.setColour(juce::Colour(0xff434343));
    g.drawRect(getLocalBounds(), 1);
}

void Autocomplete::mouseUp(const juce::MouseEvent& e)
{
    const int h = getRowHeight();

    // A very small view scale can round the row height to 0, which must not reach the division
    // below.
    if (h <= 0)
        return;

    // With a row height of 28 and a window starting at row 5, a click at y = 60 gives 5 + 2 = row
    // 7.
    const int row = displayedRange.getStart() + (int)(e.position.y / (float)h);

    if (!juce::isPositiveAndBelow(row, rows.size()))
        return;

    selectedIndex = row;

    if (auto* ed = editor.getComponent())
        ed->closeAutocomplete(true, getCurrentText(), getSelectedParameterRanges());
}

} // namespace mcl

/*
 * Finds text in the code document and steps through what it found. A new text or a flipped toggle
 * leads to search(), which replaces the document's search results and then tells the listeners.
 * The counter, gotoMatch() and selectAllMatches() read those results back from the document, not
 * from a list kept here. Stepping starts at the document's first selection, so it follows the
 * caret. Closing is left to the parent, which is sent an Escape key. The destructor uses the
 * document too, so the document must outlive the box.
 */
#include "editors/code/SearchBoxComponent.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/RegexSearch.h"

#include <vector>

namespace mcl
{

namespace
{

/** The glyphs of a short text as one path. */
juce::Path textIcon(const juce::String& text, bool bold)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(20.0f, bold ? juce::Font::bold : juce::Font::plain), text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath(p);
    return p;
}

/** The code document's text as code points, with the start index of each line. */
struct IndexedText
{
    // The line starts add up only because getLine() keeps each line's break characters, as
    // getAllContent() does, so both count the same code points. For "ab\n" and "cd" the starts are
    // 0 and 3.
    explicit IndexedText(const juce::CodeDocument& doc)
    {
        const auto text = doc.getAllContent();
        characters.reserve((size_t)text.length());

        for (auto p = text.getCharPointer(); !p.isEmpty();)
            characters.push_back(p.getAndAdvance());

        int start = 0;

        for (int i = 0; i < doc.getNumLines(); ++i)
        {
            lineStarts.push_back(start);
            start += doc.getLine(i).length();
        }
    }

    // The line is the last one whose start is not past the index: with starts 0 and 3, index 2
    // gives (0, 2) and index 3 gives (1, 0).
    juce::Point<int> toPosition(int index) const
    {
        if (lineStarts.empty())
            return {};

        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), index);
        const int line = juce::jmax(0, (int)(it - lineStarts.begin()) - 1);
        return {line, index - lineStarts[(size_t)line]};
    }

    int size() const noexcept { return (int)characters.size(); }

    std::vector<juce::juce_wchar> characters;
    std::vector<int> lineStarts;
};

// An underscore is no word character here, so a whole-word search for "foo" does find it in
// "foo_bar".
bool isWordCharacter(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

} // namespace

SearchBoxComponent::SearchBoxComponent(TextDocument& d, float scaleFactor)
    : document(d), caseButton("case", nullptr, *this), regexButton("regex", nullptr, *this),
      wholeButton("whole", nullptr, *this), nextButton("next", this, *this), prevButton("prev", this, *this),
      selectAllButton("selectAll", nullptr, *this), closeButton("close", nullptr, *this)
{
    searchField.setFont(document.getFont().withHeight(document.getFontHeight() * scaleFactor));
    searchField.setColour(juce::CaretComponent::caretColourId, juce::Colours::black);
    addAndMakeVisible(searchField);
    searchField.addKeyListener(this);
    searchField.addListener(this);

    for (auto* b : {&caseButton, &regexButton, &wholeButton})
    {
        b->setToggleModeWithColourChange(true);
        b->onClick = [this] { search(searchField.getText()); };
    }

    selectAllButton.onClick = [this] { selectAllMatches(); };
    closeButton.onClick = [this] { postEscapeToParent(); };

    const std::pair<runa::RunaShapeButton*, const char*> tooltips[] = {
        {&caseButton, "Case sensitive search"},  {&regexButton, "Enable regex pattern matching"},
        {&wholeButton, "Search for whole word"}, {&nextButton, "Goto next match (Return)"},
        {&prevButton, "Goto previous match"},    {&selectAllButton, "Select all occurrences"},
        {&closeButton, "Close search (Escape)"}};

    for (const auto& [b, tooltip] : tooltips)
    {
        addAndMakeVisible(*b);
        b->setTooltip(tooltip);
    }

    // Case sensitive is the starting state, set once the button is in toggle mode.
    caseButton.setToggleStateAndUpdateIcon(true);
}

SearchBoxComponent::~SearchBoxComponent()
{
    searchField.removeListener(this);
    searchField.removeKeyListener(this);

    // closing the find bar removes the match boxes
    document.setSearchResults({});
    sendSearchItemsChanged();
}

void SearchBoxComponent::addListener(Listener* l)
{
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void SearchBoxComponent::removeListener(Listener* l)
{
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

void SearchBoxComponent::sendSearchItemsChanged()
{
    // A listener may add or remove listeners while it is told, so the loop runs over a copy;
    // deleted ones read as null.
    const auto copy = listeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->searchItemsChanged();
}

// In regular expression mode the pattern alone decides: the case and whole toggles are read only
// by the plain search. With the whole toggle off, the plain search keeps overlapping matches: "aa"
// is found twice in "aaa".
void SearchBoxComponent::search(const juce::String& text)
{
    juce::Array<Selection> results;
    const auto& codeDoc = document.getCodeDocument();
    const IndexedText indexed(codeDoc);

    // The end goes in first, as the head, so the caret of a stored match sits after it and the
    // anchor before it.
    const auto add = [&](int start, int end)
    { results.add(Selection(indexed.toPosition(end), indexed.toPosition(start))); };

    searchStopped = false;

    if (regexButton.getToggleState())
    {
        // bounded by the search's own limits: a runaway pattern gives no
        // ranges, and the counter says the search stopped instead of "0 matches"
        const auto found = runa::RegexSearch::findRegexRanges(text, codeDoc.getAllContent());
        searchStopped = !found.complete;

        for (auto r : found.value)
            add(r.getStart(), r.getEnd());
    }
    else if (text.isNotEmpty())
    {
        const bool caseSensitive = caseButton.getToggleState();
        const bool wholeWord = wholeButton.getToggleState();
        std::vector<juce::juce_wchar> needle;

        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            needle.push_back(caseSensitive ? c : juce::CharacterFunctions::toLowerCase(c));
        }

        const int n = (int)needle.size();
        const auto& hay = indexed.characters;
        const int length = indexed.size();
        // The text is folded as it is read, to match the needle folded once above.
        const auto at = [&](int i)
        { return caseSensitive ? hay[(size_t)i] : juce::CharacterFunctions::toLowerCase(hay[(size_t)i]); };

        // A needle longer than the document never enters the loop. needle[0] exists because an
        // empty text was turned away above.
        for (int p = 0; p + n <= length; ++p)
        {
            if (at(p) != needle[0])
                continue;

            int start = p;
            int end = p + n;

            // The match is widened to the whole run of letters and digits around it and is kept
            // only if that adds nothing. "in" in "print" widens from 2-4 to 0-5, five characters
            // instead of two, and is skipped.
            if (wholeWord)
            {
                while (start > 0 && isWordCharacter(hay[(size_t)start - 1]))
                    --start;

                while (end < length && isWordCharacter(hay[(size_t)end]))
                    ++end;
            }

            if (end - start != n)
                continue;

            bool same = true;

            for (int i = 0; i < n && same; ++i)
                same = at(start + i) == needle[(size_t)i];

            if (same)
                add(p, p + n);
        }
    }

    document.setSearchResults(results);
    sendSearchItemsChanged();
}

// Takes the nearest match strictly before or after the start of the first selection, so the
// current match is not picked again, and wraps round at the ends. With matches at (0, 4), (2, 0)
// and (5, 1) and the selection at (2, 0), next is (5, 1) and previous is (0, 4); next from (5, 1)
// wraps to (0, 4). This needs the results in document order.
void SearchBoxComponent::gotoMatch(bool previous)
{
    const auto results = document.getSearchResults();
    const auto s = document.getNumSelections() > 0 ? document.getSelection(0).getStart() : juce::Point<int>();
    const Selection* chosen = nullptr;

    if (previous)
    {
        for (int i = results.size(); --i >= 0;)
        {
            if (Selection::isBefore(results.getReference(i).getStart(), s))
            {
                chosen = &results.getReference(i);
                break;
            }
        }

        if (chosen == nullptr && !results.isEmpty())
            chosen = &results.getReference(results.size() - 1);
    }
    else
    {
        for (const auto& r : results)
        {
            if (Selection::isBefore(s, r.getStart()))
            {
                chosen = &r;
                break;
            }
        }

        if (chosen == nullptr && !results.isEmpty())
            chosen = &results.getReference(0);
    }

    if (chosen != nullptr)
    {
        document.resetRememberedColumn();
        // Rebuilt with the start as head, so the caret lands before the match. The move goes
        // through the undo manager; without results the selection stays as it is.
        document.setSelections({Selection(chosen->getStart(), chosen->getEnd())}, true);
    }

    sendSearchItemsChanged();
}

void SearchBoxComponent::selectAllMatches()
{
    const auto results = document.getSearchResults();
    document.resetRememberedColumn();
    document.setSelections(results, true);
    document.setSearchResults({});
    sendSearchItemsChanged();
}

void SearchBoxComponent::textEditorTextChanged(juce::TextEditor&)
{
    search(searchField.getText());
}

bool SearchBoxComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // A key listener is asked before the field itself, so returning true keeps Return and Escape
    // from the field, while other keys go on to it. triggerClick() acts later, through
    // buttonClicked().
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        nextButton.triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        postEscapeToParent();
        return true;
    }

    return false;
}

void SearchBoxComponent::buttonClicked(juce::Button* b)
{
    gotoMatch(b == &prevButton);
}

void SearchBoxComponent::postEscapeToParent()
{
    // The lambda holds nothing of this box, so the parent may delete the box in answer, and the
    // handler that asked for it has returned by then.
    if (auto* parent = getParentComponent())
        runa::SafeAsyncCall::callAsyncIfAlive(*parent, [](juce::Component& p)
                                              { p.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); });
}

juce::Path SearchBoxComponent::createPath(const juce::String& id)
{
    if (id == "next")
        return createLineIcon({{10.0f, 30.0f, 50.0f, 70.0f, 90.0f, 30.0f}}, 12.0f);

    if (id == "prev")
        return createLineIcon({{10.0f, 70.0f, 50.0f, 30.0f, 90.0f, 70.0f}}, 12.0f);

    if (id == "close")
        return createLineIcon({{15.0f, 15.0f, 85.0f, 85.0f}, {85.0f, 15.0f, 15.0f, 85.0f}}, 12.0f);

    if (id == "selectAll")
        return createLineIcon({{10.0f, 20.0f, 90.0f, 20.0f},
                               {10.0f, 50.0f, 90.0f, 50.0f},
                               {10.0f, 80.0f, 90.0f, 80.0f},
                               {5.0f, 5.0f, 95.0f, 5.0f, 95.0f, 95.0f, 5.0f, 95.0f, 5.0f, 5.0f}},
                              6.0f);

    if (id == "case")
        return textIcon("Aa", true);

    if (id == "regex")
        return textIcon(".*", true);

    if (id == "whole")
    {
        auto p = textIcon("ab", false);
        const auto b = p.getBounds();
        p.addRectangle(b.getX() - 2.0f, b.getBottom() + 2.0f, b.getWidth() + 4.0f, 2.0f);
        return p;
    }

    return {};
}

juce::Font SearchBoxComponent::getCounterFont() const
{
    const auto f = searchField.getFont();
    return f.withHeight(f.getHeight() * 0.8f);
}

juce::String SearchBoxComponent::getCounterText() const
{
    if (searchStopped)
        return "too complex";

    return juce::String(document.getSearchResults().size()) + " matches";
}

void SearchBoxComponent::paint(juce::Graphics& g)
{
    juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 5, {}).drawForRectangle(g, getLocalBounds());
    g.fillAll(juce::Colour(0xff444444));
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(getCounterFont());
    g.drawText(getCounterText(), getLocalBounds().reduced(8, 0), juce::Justification::centredLeft, true);
}

void SearchBoxComponent::resized()
{
    auto b = getLocalBounds();
    b.removeFromTop(2);
    b.removeFromBottom(2);
    const int h = b.getHeight();

    // Each button keeps 6 pixels clear on every side, so a 32 pixel cell holds a button 20 wide;
    // in a very low bar the height stops at 0.
    const auto place = [h](juce::Component& c, juce::Rectangle<int> cell)
    { c.setBounds(cell.getX() + 6, cell.getY() + 6, juce::jmax(0, cell.getWidth() - 12), juce::jmax(0, h - 12)); };

    // The right end holds four 32 pixel cells and a 10 pixel gap before the close button: 3 * 32 +
    // 10 + 32 = 138. It is cut off first, so a narrow bar loses the text field before these
    // buttons.
    auto right = b.removeFromRight(juce::jmin(b.getWidth(), 138));
    const int counterWidth = juce::roundToInt(getCounterFont().getStringWidthFloat("1230 matches"));
    b.removeFromLeft(juce::jmin(counterWidth, b.getWidth()));

    for (auto* button : {&caseButton, &regexButton, &wholeButton})
        place(*button, b.removeFromLeft(juce::jmin(b.getWidth(), 32)));

    searchField.setBounds(b);

    for (auto* button : {&prevButton, &nextButton, &selectAllButton})
        place(*button, right.removeFromLeft(juce::jmin(right.getWidth(), 32)));

    right.removeFromLeft(juce::jmin(right.getWidth(), 10));
    place(closeButton, right.removeFromLeft(juce::jmin(right.getWidth(), 32)));
}

} // namespace mcl

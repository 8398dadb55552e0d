#include "editors/code/Autocomplete.h"

#include "core/gui/SafeAsyncCall.h"
#include "editors/code/HighlightComponent.h"
#include "editors/code/SimpleDocumentTokenProvider.h"
#include "editors/code/TextEditor.h"
#include "frontend/GlobalTypefaces.h"

#include <cmath>

namespace mcl
{

Autocomplete::ParameterSelection::ParameterSelection(juce::CodeDocument& doc, int startOffset, int endOffset)
    : start(doc, startOffset), end(doc, endOffset)
{
    start.setPositionMaintained(true);
    end.setPositionMaintained(true);
    parameterText = doc.getTextBetween(start, end);
}

Selection Autocomplete::ParameterSelection::getSelection() const
{
    return Selection({end.getLineNumber(), end.getIndexInLine()}, {start.getLineNumber(), start.getIndexInLine()});
}

void Autocomplete::ParameterSelection::updateOutline(TextDocument& document, const juce::AffineTransform& transform)
{
    outline = HighlightComponent::createSelectionOutline(document, getSelection());
    outline.applyTransform(transform);
}

void Autocomplete::ParameterSelection::draw(juce::Graphics& g, bool isActiveSelection) const
{
    g.setColour(juce::Colour(0x1100bcff));
    g.fillPath(outline);

    if (isActiveSelection)
    {
        g.setColour(juce::Colour(0x6600bcff));
        g.strokePath(outline, juce::PathStrokeType(1.0f));
    }
}

//==============================================================================

Autocomplete::HelpPopup::HelpPopup(Autocomplete& l) : list(&l)
{
    addAndMakeVisible(display);
    display.setResizeToFit(true);
    list->addComponentListener(this);
}

Autocomplete::HelpPopup::~HelpPopup()
{
    list->removeComponentListener(this);
}

void Autocomplete::HelpPopup::componentMovedOrResized(juce::Component&, bool, bool)
{
    setTopLeftPosition(list->getX(), list->getBottom());
    const auto helpHeight = (int)display.getRenderer().getHeightForWidth((float)display.getWidth());
    setSize(juce::jmax(300, list->getWidth()), juce::jmin(250, helpHeight + 20));
}

void Autocomplete::HelpPopup::refreshContent()
{
    auto* t = list->getSelectedToken();

    if (t == nullptr)
        return;

    if (t->helpText.isEmpty())
    {
        setVisible(false);
        return;
    }

    setVisible(true);
    resized();
    display.setText(t->helpText);
    resized();
}

void Autocomplete::HelpPopup::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.drawRect(getLocalBounds(), 1);
}

void Autocomplete::HelpPopup::resized()
{
    const auto b = getLocalBounds();
    display.setBounds(10, 10, juce::jmax(0, b.getWidth() - 20), juce::jmax(0, b.getHeight() - 20));
}

//==============================================================================

Autocomplete::Item::Item(TokenCollection::Token::Ptr t, const juce::String& rowInput) : token(t), input(rowInput) {}

bool Autocomplete::Item::isSelected() const
{
    if (auto* a = findParentComponentOfClass<Autocomplete>())
        return a->getItem(a->getSelectedIndex()) == this;

    return false;
}

void Autocomplete::Item::mouseUp(const juce::MouseEvent&)
{
    auto* a = findParentComponentOfClass<Autocomplete>();

    if (a == nullptr)
        return;

    if (auto* e = a->getEditor())
        e->closeAutocomplete(true, token->getTextToInsert(input), token->getParameterRanges(input));
}

void Autocomplete::Item::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.fillAll(juce::Colour(0xff373737));

    auto rowColour = juce::Colour(0xff444444);

    if (isMouseOver())
        rowColour = rowColour.brighter(0.05f);

    if (isMouseButtonDown())
        rowColour = rowColour.brighter(0.1f);

    const auto body = b.withTrimmedLeft(3).withTrimmedBottom(1);
    g.setColour(rowColour);
    g.fillRect(body);

    if (isSelected())
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff666666), 0.0f, (float)body.getY(),
                                               juce::Colour(0xff555555), 0.0f, (float)body.getBottom(), false));
        g.fillRect(body);
    }

    g.setColour(token->colour);
    g.fillRect(b.withWidth(3).withTrimmedBottom(1));

    const auto font = findParentComponentOfClass<Autocomplete>() != nullptr
                          ? findParentComponentOfClass<Autocomplete>()->getRowFont()
                          : juce::Font(16.0f);

    auto area = b.toFloat().withSizeKeepingCentre((float)b.getWidth() - 10.0f, (float)b.getHeight() * 0.8f);
    area.removeFromLeft(3.0f);

    // the part of the text that matched the input is bold; an input that does not occur marks the first
    // characters as the position -1 would
    const auto& text = token->text;
    const int pos = text.indexOfIgnoreCase(input);
    const int matchStart = juce::jmax(0, pos);
    const int matchEnd = juce::jlimit(0, text.length(), pos + input.length());

    juce::AttributedString s;
    const auto plain = juce::Colours::white.withAlpha(0.7f);
    s.append(text.substring(0, matchStart), font, plain);
    s.append(text.substring(matchStart, matchEnd), font.boldened(), juce::Colours::white);
    s.append(text.substring(matchEnd), font, plain);
    s.setJustification(juce::Justification::centredLeft);
    s.setWordWrap(juce::AttributedString::none);
    s.draw(g, area);
}

//==============================================================================

Autocomplete::Autocomplete(TokenCollection::Ptr c, const juce::String& input, const juce::String& previousToken,
                           int lineNumber, TextEditor* e)
    : collection(c), editor(e)
{
    if (collection != nullptr)
        allTokens = collection->getTokens();

    if (e != nullptr)
        SimpleDocumentTokenProvider::addWordTokens(e->getCodeDocument().getAllContent(), allTokens);

    setWantsKeyboardFocus(false);
    addAndMakeVisible(scrollbar);
    fader.addScrollBarToAnimate(scrollbar);
    setInput(input, previousToken, lineNumber);
    scrollbar.addListener(this);
}

Autocomplete::~Autocomplete()
{
    scrollbar.removeListener(this);
    helpPopup.reset();
}

TokenCollection::Token* Autocomplete::getToken(int row) const
{
    if (auto* item = items[row])
        return item->token.get();

    return nullptr;
}

int Autocomplete::getRowHeight() const
{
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
    const bool joined = editor != nullptr && editor->getAutocompleteMatchesPrefix();
    currentInput = joined ? previousToken + input : input;
    const auto selectedText = getCurrentText();

    selectedIndex = 0;

    TokenCollection::List kept;

    for (auto* t : allTokens)
    {
        if (t->matches(input, previousToken, lineNumber))
            kept.add(t);

        if (kept.size() > maxNumRows)
            break;
    }

    if (input.isNotEmpty() && kept.size() > 1)
        TokenCollection::Sorter::sortForInput(kept, input);

    // the rows are kept and refilled: only the rows of the visible window are shown and placed
    items.removeLast(juce::jmax(0, items.size() - kept.size()));

    for (int i = 0; i < kept.size(); ++i)
    {
        auto* t = kept.getObjectPointerUnchecked(i);

        if (auto* item = items[i])
        {
            item->token = t;
            item->input = currentInput;
            item->repaint();
        }
        else
        {
            addChildComponent(items.add(new Item(t, currentInput)));
        }

        if (t->text == selectedText)
            selectedIndex = i;
    }

    const int n = items.size();

    if (n <= numVisibleRows)
        displayedRange = {0, n};
    else
        displayedRange = clampedToRows(juce::Range<int>(selectedIndex, selectedIndex + numVisibleRows));

    scrollbar.setRangeLimits({0.0, (double)n}, juce::sendNotificationAsync);
    updateDisplayedRange();

    if (isSingleExactMatch())
    {
        dismiss();
        return;
    }

    if (n == 0)
        dismiss();

    // a code font: the row with the most characters is the widest
    Item* longest = nullptr;

    for (auto* item : items)
        if (longest == nullptr || item->token->text.length() > longest->token->text.length())
            longest = item;

    const int widest =
        longest != nullptr ? juce::roundToInt(getRowFont().getStringWidthFloat(longest->token->text)) : 0;

    setSize(juce::jmax(500, widest + 30), getNumDisplayedRows() * getRowHeight());
    resized();
    repaint();
}

juce::Range<int> Autocomplete::clampedToRows(juce::Range<int> r) const
{
    const int n = items.size();

    if (r.getEnd() > n)
        r = r.movedToEndAt(n);

    if (r.getStart() < 0)
        r = r.movedToStartAt(0);

    return r;
}

void Autocomplete::updateDisplayedRange()
{
    if (displayedRange.isEmpty())
    {
        helpPopup.reset();
        return;
    }

    if (selectedIndex < displayedRange.getStart())
        displayedRange = displayedRange.movedToStartAt(selectedIndex);
    else if (selectedIndex >= displayedRange.getEnd())
        displayedRange = displayedRange.movedToEndAt(selectedIndex + 1);

    displayedRange = clampedToRows(displayedRange);
    scrollbar.setCurrentRange(displayedRange.getStart(), displayedRange.getLength(), juce::sendNotificationAsync);

    if (helpAllowed && helpPopup == nullptr)
    {
        if (auto* parent = getParentComponent())
        {
            helpPopup = std::make_unique<HelpPopup>(*this);
            parent->addAndMakeVisible(*helpPopup);
            helpPopup->setTransform(getTransform());
        }
    }

    if (helpPopup != nullptr)
    {
        helpPopup->componentMovedOrResized(*this, true, true);
        helpPopup->refreshContent();
        helpPopup->componentMovedOrResized(*this, true, true);
    }

    resized();
    repaint();
}

void Autocomplete::selectNextItem(bool down, int delta)
{
    selectedIndex = down ? juce::jmin(items.size() - 1, selectedIndex + delta) : juce::jmax(0, selectedIndex - delta);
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

bool Autocomplete::isSingleExactMatch() const
{
    return items.size() == 1 && items[0]->token->text == currentInput;
}

bool Autocomplete::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    helpAllowed = true;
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
    setSize(0, 0);

    if (auto* e = editor.getComponent())
        runa::SafeAsyncCall::callAsyncIfAlive(*e, [](TextEditor& ed) { ed.closeAutocomplete(false, {}, {}); });
}

void Autocomplete::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& details)
{
    const int start = displayedRange.getStart() - (int)(details.deltaY * 8.0f);
    displayedRange = clampedToRows(displayedRange.movedToStartAt(start));
    scrollbar.setCurrentRange(displayedRange.getStart(), displayedRange.getLength(), juce::dontSendNotification);
    resized();
}

void Autocomplete::scrollBarMoved(juce::ScrollBar*, double newRangeStart)
{
    displayedRange = displayedRange.movedToStartAt((int)newRangeStart);
    resized();
}

void Autocomplete::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282828));
}

void Autocomplete::paintOverChildren(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff434343));
    g.drawRect(getLocalBounds(), 1);
}

void Autocomplete::resized()
{
    auto b = getLocalBounds();
    const bool allFit = getNumDisplayedRows() == items.size();
    scrollbar.setVisible(!allFit);

    if (!allFit)
        scrollbar.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), 10)));

    const int h = getRowHeight();

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked(i);
        const bool shown = displayedRange.contains(i);

        if (shown)
            item->setBounds(b.getX(), h * (i - displayedRange.getStart()), b.getWidth(), h);

        item->setVisible(shown);
    }
}

} // namespace mcl

#include "editors/code/TextEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "editors/code/FullEditor.h"
#include "frontend/GlobalTypefaces.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <cmath>
#include <utility>

namespace mcl
{

namespace
{

const juce::Colour backgroundColour(0xff282829);
const juce::Colour plainTextColour(0xffcecece);

constexpr int deactivatedTokenType = 12;

juce::Font defaultCodeFont()
{
    if (auto tf = runa::GlobalTypefaces::globalCodeRegularTypeface())
        return juce::Font(tf).withHeight(19.0f);

    return juce::Font(juce::Font::getDefaultMonospacedFontName(), 19.0f, juce::Font::plain);
}

float scaleOf(const juce::AffineTransform& t)
{
    return std::sqrt(std::abs(t.getDeterminant()));
}

bool isBlank(juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

/** The default key of each "Code Editor" command. */
struct CommandKey
{
    const char* id;
    const char* description;
    juce::KeyPress key;
};

const std::vector<CommandKey>& getCommandKeys()
{
    using K = juce::KeyPress;
    const auto cmd = juce::ModifierKeys::commandModifier;

    static const std::vector<CommandKey> keys = {{"show_autocomplete", "Show Autocomplete", K(K::escapeKey)},
                                                 {"goto_definition", "Goto definition", K(K::F12Key)},
                                                 {"show_search", "Search in current file", K('f', cmd, 0)},
                                                 {"select_token", "Select current token", K('t', cmd, 0)},
                                                 {"comment_line", "Toggle comment for line", K('#', cmd, 0)}};

    return keys;
}

std::vector<juce::juce_wchar> toCodePoints(const juce::String& text)
{
    std::vector<juce::juce_wchar> result;
    result.reserve((size_t)text.length());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        result.push_back(p.getAndAdvance());

    return result;
}

juce::TextLayout layoutOf(const juce::AttributedString& s, float width)
{
    juce::TextLayout layout;
    layout.createLayout(s, juce::jmax(1.0f, width));
    return layout;
}

} // namespace

//==============================================================================

TextEditor::Error::Error(TextDocument& d, const juce::String& text, int markerKind)
    : document(d), start(d.getCodeDocument(), 0, 0), end(d.getCodeDocument(), 0, 0), kind(markerKind)
{
    const auto afterLine = text.fromFirstOccurrenceOf("Line ", false, false);
    const int lineNumber = afterLine.getIntValue();
    int column = 0;

    if (text.contains(", column "))
        column = text.fromFirstOccurrenceOf("column ", false, false).getIntValue();
    else if (afterLine.contains("("))
        column =
            afterLine.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false).getIntValue();

    message = text.fromFirstOccurrenceOf(": ", false, false);

    const int line = lineNumber - 1;
    auto& codeDoc = document.getCodeDocument();

    // a line of another file (an include) marks nothing here
    if (line < 0 || line >= document.getNumRows() || afterLine.isEmpty())
    {
        start.setPositionMaintained(true);
        end.setPositionMaintained(true);
        return;
    }

    const auto lineText = document.getLine(line);
    const int textLength = lineText.trimEnd().length();

    if (column == -1 || column >= textLength - 1)
    {
        juce::Point<int> s(line, 0);

        while (s.y < lineText.length() && isBlank(lineText[s.y]))
            ++s.y;

        start = juce::CodeDocument::Position(codeDoc, s.x, s.y);
        end = juce::CodeDocument::Position(codeDoc, line, lineText.length());
        entireLine = true;
    }
    else
    {
        juce::Point<int> s(line, juce::jmax(0, column));
        document.navigate(s, TextDocument::Target::dottedIdentifier, TextDocument::Direction::backwardCol);
        auto e = s;
        document.navigate(e, TextDocument::Target::dottedIdentifier, TextDocument::Direction::forwardCol);

        if (e == s)
            document.navigate(e, TextDocument::Target::character, TextDocument::Direction::forwardCol);

        start = juce::CodeDocument::Position(codeDoc, s.x, s.y);
        end = juce::CodeDocument::Position(codeDoc, e.x, e.y);
    }

    start.setPositionMaintained(true);
    end.setPositionMaintained(true);
    rebuild();
}

Selection TextEditor::Error::getSelection() const
{
    return Selection(start, end);
}

void TextEditor::Error::rebuild()
{
    if (start.getPosition() == end.getPosition() && !entireLine)
    {
        underlines.clear();
        area = {};
        return;
    }

    const auto s = getSelection();
    underlines = document.getUnderlines(s, TextDocument::Metric::baseline);
    const auto region = document.getSelectionRegion(s);
    area = region.isEmpty() ? juce::Rectangle<float>() : region.getRectangle(0);

    if (entireLine && !underlines.isEmpty())
        area.setWidth(underlines.getReference(0).getLength());
}

void TextEditor::Error::drawUnderline(juce::Graphics& g, const juce::AffineTransform& t, juce::Colour colour) const
{
    for (auto l : underlines)
    {
        const auto a = l.getStart().transformedBy(t);
        const auto b = l.getEnd().transformedBy(t);
        juce::Path p;
        p.startNewSubPath(a);
        bool up = true;

        for (float u = juce::jmin(a.x, b.x) + 2.0f; u < juce::jmax(a.x, b.x); u += 2.0f)
        {
            p.lineTo(u, a.y - (up ? 3.0f : 1.0f));
            up = !up;
        }

        p.lineTo(b);
        g.setColour(colour);
        g.strokePath(p, juce::PathStrokeType(1.0f));
    }
}

//==============================================================================

TextEditor::Action::Action(TextEditor& e, const Autocomplete::ParameterSelection::List& list,
                           Autocomplete::ParameterSelection::Ptr current)
    : editor(&e), oldList(e.parameterSelections), newList(list), oldCurrent(e.currentParameterSelection),
      newCurrent(current)
{
}

bool TextEditor::Action::perform()
{
    if (auto* e = editor.getComponent())
    {
        e->setParameterSelections(newList, newCurrent, false);
        return true;
    }

    return false;
}

bool TextEditor::Action::undo()
{
    if (auto* e = editor.getComponent())
    {
        e->setParameterSelections(oldList, oldCurrent, false);
        return true;
    }

    return false;
}

//==============================================================================

void TextEditor::AutocompleteTimer::start()
{
    const bool open = editor.currentAutocomplete != nullptr;

    if (editor.autoshowAutocomplete || open)
        startTimer(open ? 30 : 400);
}

void TextEditor::AutocompleteTimer::timerCallback()
{
    editor.showAutocomplete(false);
    stopTimer();
}

//==============================================================================

TextEditor::TextEditor(TextDocument& d)
    : codeDocument(d.getCodeDocument()), document(d), caret(d), gutter(d), highlight(d), linebreakDisplay(d),
      popupLookAndFeel(std::make_unique<juce::LookAndFeel_V3>())
{
    // the token rebuild thread takes safe pointers to the editor: their shared master is made here
    const juce::Component::SafePointer<TextEditor> masterMadeOnTheMessageThread(this);
    juce::ignoreUnused(masterMadeOnTheMessageThread);

    tooltip.setDropShadow(juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 8, {0, 3}));
    addMouseListener(&tooltip, true);

    lastNumLines = codeDocument.getNumLines();
    document.addSelectionListener(this);
    startTimer(500);
    document.setSelections({Selection()}, false);

    // the code document calls the last registered listener first: the document goes after the editor
    codeDocument.addListener(this);
    CoallescatedCodeDocumentListener::countListener(codeDocument, 1);
    codeDocument.removeListener(&document);
    codeDocument.addListener(&document);

    addAndMakeVisible(verticalScrollBar);
    verticalScrollBar.addListener(this);
    scrollbarFader.addScrollBarToAnimate(verticalScrollBar);
    scrollbarFader.addScrollBarToAnimate(horizontalScrollBar);

    document.setFont(defaultCodeFont());
    moveViewBy(0.0f, 0.0f);
    setWantsKeyboardFocus(true);

    addAndMakeVisible(linebreakDisplay);
    addAndMakeVisible(highlight);
    addAndMakeVisible(caret);
    addAndMakeVisible(gutter);
    addAndMakeVisible(horizontalScrollBar);
    horizontalScrollBar.addListener(this);

    const std::pair<const char*, juce::uint32> scheme[] = {{"Error", 0xffbb3333},
                                                           {"Comment", 0xff77cc77},
                                                           {"Keyword", 0xffbbbbff},
                                                           {"Operator", 0xffcccccc},
                                                           {"Identifier", 0xffddddff},
                                                           {"Integer", 0xffddaadd},
                                                           {"Float", 0xffeeaa00},
                                                           {"String", 0xffddaaaa},
                                                           {"Bracket", 0xffffffff},
                                                           {"Punctuation", 0xffcccccc},
                                                           {"Preprocessor Text", 0xffcc7777},
                                                           {"Deactivated", 0xff666666}};

    for (const auto& [name, colour] : scheme)
        colourScheme.set(name, juce::Colour(colour));

    setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colour(0xff282829));
    setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0xff606060));
    setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colour(0xffbbbbbb));
    setColour(juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour(0x33ffffff));
    setColour(juce::CodeEditorComponent::lineNumberTextId, juce::Colours::white);
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    horizontalScrollBar.setColour(juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha(0.05f));
    setOpaque(false);
}

TextEditor::~TextEditor()
{
    if (tokenCollection != nullptr)
        tokenCollection->removeListener(this);

    codeDocument.removeListener(this);
    CoallescatedCodeDocumentListener::countListener(codeDocument, -1);
    document.removeSelectionListener(this);
    removeMouseListener(&tooltip);

    if (currentAutocomplete != nullptr)
    {
        removeKeyListener(currentAutocomplete.get());
        currentAutocomplete.reset();
    }

    if (searchBox != nullptr)
    {
        searchBox->removeListener(this);
        searchBox.reset();
    }

    languageManager.reset();
    tokeniser.reset();
}

//==============================================================================
// set-up

void TextEditor::setLanguageManager(LanguageManager* newManager)
{
    languageManager.reset(newManager);

    if (languageManager != nullptr)
    {
        languageManager->configureEditor(*this);
        setCodeTokeniser(languageManager->createTokeniser());
        rebuildFoldRanges();
    }
}

void TextEditor::setCodeTokeniser(juce::CodeTokeniser* newTokeniser)
{
    tokeniser.reset(newTokeniser);

    if (tokeniser != nullptr)
        colourScheme = tokeniser->getDefaultColourScheme();

    repaint();
}

void TextEditor::rebuildFoldRanges()
{
    if (languageManager != nullptr)
        document.getFoldableLineRangeHolder().setRanges(languageManager->buildFoldRanges(codeDocument));
}

void TextEditor::setFont(juce::Font newFont)
{
    document.setFont(newFont);
    refreshLayout();
    repaint();
}

void TextEditor::setPlainText(const juce::String& text)
{
    document.replaceAll(text);
    repaint();
}

void TextEditor::setLineBreaksEnabled(bool shouldBeEnabled)
{
    if (lineBreaksEnabled == shouldBeEnabled)
        return;

    lineBreaksEnabled = shouldBeEnabled;

    if (lineBreaksEnabled)
        horizontalOffset = 0.0f;

    resized();
    refreshLineBreakWidth();

    // the horizontal scroll bar learns the unwrapped width
    refreshViewTransform();
}

void TextEditor::setAutocompleteEnabled(bool shouldBeEnabled)
{
    if (currentAutocomplete != nullptr)
    {
        removeKeyListener(currentAutocomplete.get());
        currentAutocomplete.reset();
    }

    autocompleteEnabled = shouldBeEnabled;
}

void TextEditor::setSyntaxColouring(bool shouldColour)
{
    syntaxColouring = shouldColour;
    repaint();
}

void TextEditor::setPopupLookAndFeel(juce::LookAndFeel* newLookAndFeel)
{
    popupLookAndFeel.reset(newLookAndFeel);
}

void TextEditor::addPopupMenuFunction(PopupMenuPopulator populate, PopupMenuResultHandler handleResult)
{
    popupMenuFunctions.add({std::move(populate), std::move(handleResult)});
}

void TextEditor::addKeyPressFunction(KeyPressFunction handler)
{
    keyPressHandlers.add(std::move(handler));
}

void TextEditor::setStickyLines(const juce::Array<int>& lines)
{
    stickyLines = lines;
    repaint();
}

void TextEditor::initKeyPresses(juce::Component& root)
{
    for (const auto& k : getCommandKeys())
        runa::TopLevelWindowWithKeyMappings::addShortcut(&root, "Code Editor", k.id, k.description, k.key);
}

bool TextEditor::matchesCommand(const juce::KeyPress& key, const char* id) const
{
    auto* self = const_cast<TextEditor*>(this);

    // inside a key-mapping window the user's mapping counts, elsewhere the default key
    if (findParentComponentOfClass<runa::TopLevelWindowWithKeyMappings>() != nullptr ||
        dynamic_cast<runa::TopLevelWindowWithKeyMappings*>(getTopLevelComponent()) != nullptr)
        return runa::TopLevelWindowWithKeyMappings::matches(self, key, id);

    for (const auto& k : getCommandKeys())
        if (juce::String(k.id) == id)
            return k.key == key;

    return false;
}

void TextEditor::parentHierarchyChanged()
{
    initKeyPresses(*this);
}

//==============================================================================
// view

void TextEditor::moveViewBy(float, float dy)
{
    gutter.setViewTransform(juce::AffineTransform::scale(viewScale));
    textOriginX = gutter.getGutterWidth() + horizontalOffset;

    const auto lower = juce::jmin((float)getHeight() - document.getBounds().getHeight() * viewScale, -0.0f);
    verticalOffset = juce::jlimit(lower, 0.0f, verticalOffset + dy);
    refreshViewTransform();
}

void TextEditor::refreshViewTransform()
{
    if (textOriginX > 0.0f)
        textOriginX = gutter.getGutterWidth();

    if (!keepAutocompleteOpen)
        closeAutocomplete(true, {}, {});

    viewTransform = juce::AffineTransform::scale(viewScale).translated(textOriginX, verticalOffset);

    highlight.setViewTransform(viewTransform);
    caret.setViewTransform(viewTransform);
    gutter.setViewTransform(viewTransform);
    linebreakDisplay.setTransform(viewTransform);

    const auto bounds = document.getBounds();
    const auto visible = getLocalBounds().toFloat().transformedBy(viewTransform.inverted());

    {
        const juce::ScopedValueSetter<bool> svs(updatingScrollBars, true);
        const auto top = (double)bounds.getY();
        verticalScrollBar.setRangeLimits({top, juce::jmax(top + bounds.getHeight(), top)}, juce::sendNotificationAsync);
        verticalScrollBar.setCurrentRange({(double)visible.getY(), (double)visible.getBottom()},
                                          juce::sendNotificationSync);

        if (!lineBreaksEnabled)
        {
            const auto left = (double)bounds.getX();
            horizontalScrollBar.setRangeLimits({left, juce::jmax(left + bounds.getWidth(), left)},
                                               juce::sendNotificationAsync);
            horizontalScrollBar.setCurrentRange({(double)visible.getX(), (double)visible.getRight()},
                                                juce::sendNotificationSync);
        }
    }

    {
        const juce::ScopedValueSetter<bool> svs(insertingText, true);
        document.setDisplayedLineRange(document.getRangeOfRowsIntersecting(visible));
    }

    if (auto* fe = dynamic_cast<FullEditor*>(getParentComponent()))
    {
        stickyLines.clearQuick();

        if (showStickyLines)
            stickyLines = fe->getStickyLinesFor(document.getDisplayedLineRange().getStart() + 1);
    }

    repaint();
}

void TextEditor::scrollBarMoved(juce::ScrollBar* bar, double newRangeStart)
{
    if (updatingScrollBars)
        return;

    const auto v = (float)(-newRangeStart * viewScale);

    if (bar == &verticalScrollBar)
    {
        verticalOffset = juce::jlimit(-document.getBounds().getHeight() * viewScale, 0.0f, v);
    }
    else
    {
        textOriginX = v == 0.0f ? gutter.getGutterWidth() : v;
        horizontalOffset = textOriginX;
    }

    refreshViewTransform();
}

void TextEditor::setViewScale(float newScale)
{
    closeAutocomplete(true, {}, {});

    auto anchor = document.getNumSelections() > 0 ? document.getSelection(0).head : juce::Point<int>();
    const int first = getFirstVisibleLine();

    if (anchor.x < first || anchor.x >= first + getNumVisibleRows())
        anchor = {first, 0};

    const auto before = document.getPosition(anchor, TextDocument::Metric::baseline).transformedBy(viewTransform).y;
    viewScale = newScale;
    refreshLineBreakWidth();
    refreshViewTransform();
    const auto after = document.getPosition(anchor, TextDocument::Metric::baseline).transformedBy(viewTransform).y;
    moveViewBy(0.0f, -(after - before));
}

void TextEditor::scaleViewBy(float factor)
{
    setViewScale(juce::jlimit(0.5f, 4.0f, factor * viewScale));
}

int TextEditor::getNumVisibleRows() const
{
    const auto rowHeight = document.getRowHeight();
    return rowHeight > 0.0f ? juce::roundToInt((float)getHeight() / viewScale / rowHeight) : 0;
}

int TextEditor::getFirstVisibleLine() const
{
    return document.getRangeOfRowsIntersecting(getLocalBounds().toFloat().transformedBy(viewTransform.inverted()))
        .getStart();
}

void TextEditor::scrollToTopLine(int line)
{
    verticalOffset = -document.getVerticalPosition(line, TextDocument::Metric::top) * viewScale;
    moveViewBy(0.0f, 0.0f);
}

void TextEditor::centreOnLine(float line, bool snapToPixel)
{
    const int row = (int)(line - (float)getNumVisibleRows() * 0.5f);
    const auto rects = document.getBoundsOnRow(row, {0, 1}, GlyphArrangementArray::lastCharacter);
    const auto y = rects.isEmpty() ? 0.0f : rects.getRectangle(0).getY();
    auto target = -y;

    if (snapToPixel)
        target = (float)juce::roundToInt(target);

    if (verticalOffset == target)
        return;

    const auto lower = juce::jmin((float)getHeight() / viewScale - document.getBounds().getHeight(), 0.0f);
    verticalOffset = viewScale * juce::jlimit(lower, 0.0f, target);
    refreshViewTransform();
}

void TextEditor::displayedLineRangeChanged(juce::Range<int> newRange)
{
    if (insertingText)
        return;

    centreOnLine((float)(newRange.getStart() + newRange.getLength() / 2), true);
}

void TextEditor::keepCaretInView()
{
    if (getWidth() <= 0 || getHeight() <= 0 || document.getNumSelections() == 0)
        return;

    const auto head = document.getSelection(document.getNumSelections() - 1).head;
    auto& folds = document.getFoldableLineRangeHolder();

    if (folds.isFolded(head.x))
        folds.unfold(head.x);

    const auto glyph =
        document.getGlyphBounds(head, GlyphArrangementArray::afterLastCharacter).transformedBy(viewTransform);
    const auto G = gutter.getGutterWidth();

    if (glyph.getRight() > (float)getWidth())
        horizontalOffset -= glyph.getRight() - (float)getWidth();
    else if (G > 0.0f && G > glyph.getX())
        horizontalOffset -= glyph.getX() - G;

    moveViewBy(0.0f, 0.0f);

    const auto top = juce::Point<float>(0.0f, document.getVerticalPosition(head.x, TextDocument::Metric::top))
                         .transformedBy(viewTransform)
                         .y;
    const auto bottom = juce::Point<float>(0.0f, document.getVerticalPosition(head.x, TextDocument::Metric::bottom))
                            .transformedBy(viewTransform)
                            .y;
    const auto h = (float)getHeight() - (searchBox != nullptr ? 2.0f * (float)searchBox->getHeight() : 0.0f);

    if (top < 0.0f)
        moveViewBy(0.0f, -top);
    else if (bottom > h)
        moveViewBy(0.0f, h - bottom);
}

void TextEditor::refreshLineBreakWidth()
{
    const int w = lineBreaksEnabled ? (int)(((float)lineBreakWidth - gutter.getGutterWidth()) / viewScale) : -1;
    document.setMaxLineWidth(w);
}

void TextEditor::refreshLayout()
{
    resized();
    moveViewBy(0.0f, 0.0f);
}

void TextEditor::resized()
{
    auto b = getLocalBounds();
    caret.setBounds(b);
    verticalScrollBar.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), 14)));

    if (lineBreaksEnabled)
        linebreakDisplay.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), 15)));

    linebreakDisplay.setVisible(lineBreaksEnabled);
    lineBreakWidth = (int)((float)b.getWidth() - 6.0f - 10.0f);
    refreshLineBreakWidth();

    highlight.setBounds(b);
    highlight.updateOutline();

    horizontalScrollBar.setVisible(!lineBreaksEnabled);
    const auto gutterWidth = juce::roundToInt(juce::jmin((float)getWidth(), gutter.getGutterWidth()));
    horizontalScrollBar.setBounds(
        getLocalBounds().withTrimmedLeft(gutterWidth).removeFromBottom(juce::jmin(getHeight(), 14)));

    gutter.setBounds(b);

    if (searchBox != nullptr)
    {
        const auto lineHeight = document.getFontHeight() * document.getLineSpacing();
        const int h = juce::jmin(getHeight(), (int)(scaleOf(viewTransform) * lineHeight * 1.2f + 5.0f));
        searchBox->setBounds(getLocalBounds().removeFromBottom(h));
    }
}

//==============================================================================
// markers

void TextEditor::showError(const juce::String& message)
{
    if (message.isEmpty())
        currentError.reset();
    else
        currentError = std::make_unique<Error>(document, message, 0);

    repaint();
}

void TextEditor::addWarningLine(const juce::String& message, int kind)
{
    warnings.add(new Error(document, message, kind));
    repaint();
}

void TextEditor::clearErrorLines()
{
    currentError.reset();
    warnings.clear();
    repaint();
}

void TextEditor::setDeactivatedRanges(const juce::Array<juce::Range<int>>& ranges)
{
    deactivatedRanges.clear();

    for (auto r : ranges)
    {
        juce::CodeDocument::Position s(codeDocument, r.getStart(), 0);
        s = s.movedBy(-1);

        juce::CodeDocument::Position e(codeDocument, r.getEnd(), 0);

        // onto the last visible character before the last line; the walk stops at the document start
        do
        {
            e = e.movedBy(-1);
        } while (e.getPosition() > 0 && juce::CharacterFunctions::isWhitespace(e.getCharacter()));

        s.setPositionMaintained(true);
        e.setPositionMaintained(true);
        deactivatedRanges.emplace_back(s, e);
    }

    repaint();
}

bool TextEditor::isDeactivated(juce::Point<int> position) const
{
    const int index = juce::CodeDocument::Position(codeDocument, position.x, position.y).getPosition();

    for (const auto& [s, e] : deactivatedRanges)
        if (index >= s.getPosition() && index < e.getPosition())
            return true;

    return false;
}

//==============================================================================
// activation and document changes

bool TextEditor::isInactive() const
{
    return CoallescatedCodeDocumentListener::getNumListeners(codeDocument) > 10 && codeDocument.getNumLines() > 2000 &&
           !isShowing();
}

void TextEditor::activateAndFocus()
{
    // also after edits that came while it was inactive
    if (isInactive() || refreshSkipped)
    {
        refreshSkipped = false;
        refreshAfterEdit({0, 0});
    }

    grabKeyboardFocus();
}

void TextEditor::codeDocumentTextInserted(const juce::String& newText, int insertIndex)
{
    lastNumLines = codeDocument.getNumLines();

    if (isInactive())
    {
        refreshSkipped = true;
        return;
    }

    const int first = juce::CodeDocument::Position(codeDocument, insertIndex).getLineNumber();
    const int last = juce::CodeDocument::Position(codeDocument, insertIndex + newText.length()).getLineNumber();
    refreshAfterEdit({first, juce::jmax(first, last + 1)});
}

void TextEditor::codeDocumentTextDeleted(int startIndex, int)
{
    // the removed text is gone: the line its end was on follows from the lines the document lost
    const int removedLines = juce::jmax(0, lastNumLines - codeDocument.getNumLines());
    lastNumLines = codeDocument.getNumLines();

    if (isInactive())
    {
        refreshSkipped = true;
        return;
    }

    const int first = juce::CodeDocument::Position(codeDocument, startIndex).getLineNumber();
    refreshAfterEdit({first, first + removedLines + 1});
}

void TextEditor::refreshAfterEdit(juce::Range<int> lines)
{
    if (suspendRefresh)
        return;

    document.invalidate(lines);

    if (languageManager != nullptr && lines.getLength() > 1)
        rebuildFoldRanges();

    occurrenceRanges.clear();

    if (!lines.isEmpty() && lines.getEnd() != lines.getStart() + codeDocument.getNumLines())
        autocompleteTimer.start();

    if (deferViewWork)
    {
        viewWorkDeferred = true;
    }
    else
    {
        // typing goes on in an open popup: the autocomplete timer refreshes it with the new input
        const juce::ScopedValueSetter<bool> svs(keepAutocompleteOpen, true);
        refreshViewTransform();
    }

    if (currentError != nullptr)
        currentError->rebuild();

    for (auto* w : warnings)
        w->rebuild();
}

//==============================================================================
// bracket matching

void TextEditor::selectionChanged()
{
    if (deferViewWork)
    {
        viewWorkDeferred = true;
        return;
    }

    highlight.updateOutline();
    caret.resetBlinkPhase();
    gutter.repaint();
    highlight.setVisible(currentParameterSelection == nullptr);
    updateBracketMatch();
    keepCaretInView();
}

void TextEditor::updateBracketMatch()
{
    const auto clear = [this]
    {
        matchingBracket = {};
        caretBracket = {};
        bracketMatchActive = false;
    };

    if (document.getNumSelections() == 0)
    {
        clear();
        return;
    }

    auto p = document.getSelection(0).head;

    if (p.y == 0)
    {
        clear();
        return;
    }

    --p.y;
    const auto c = document.getCharacter(p);
    const char* closers = ")}]>";
    const char* openers = "({[<";
    const int kind = juce::CharPointer_ASCII(closers).indexOf(c);

    if (kind < 0 && c != '"')
    {
        clear();
        return;
    }

    const juce::juce_wchar opener = kind >= 0 ? (juce::juce_wchar)openers[kind] : '"';
    bool found = false;
    int nesting = 0;

    // backwards through the line cache, one line at a time
    for (int row = p.x; row >= 0 && !found; --row)
    {
        const auto text = document.getLine(row);
        const auto chars = toCodePoints(text);
        int col = row == p.x ? juce::jmin(p.y, (int)chars.size()) : (int)chars.size();

        while (--col >= 0)
        {
            const auto here = chars[(size_t)col];

            if (kind >= 0 && here == c)
            {
                ++nesting;
            }
            else if (here == opener)
            {
                if (nesting == 0)
                {
                    matchingBracket = Selection(juce::Point<int>(row, col + 1));
                    found = true;
                    break;
                }

                --nesting;
            }
        }
    }

    if (!found)
        matchingBracket = {};

    caretBracket = document.getSelection(0);
    bracketMatchActive = true;
}

//==============================================================================

void TextEditor::searchItemsChanged()
{
    if (document.getNumSelections() > 0)
    {
        const int line = document.getSelection(0).head.x;
        const int first = getFirstVisibleLine();

        if (line < first || line >= first + getNumVisibleRows())
        {
            const int top = line < 5 ? 0 : line - 4;
            verticalOffset = -document.getVerticalPosition(top, TextDocument::Metric::top) * viewScale;
            moveViewBy(0.0f, 0.0f);
        }
    }

    occurrenceRanges.clear();
    repaint();
}

void TextEditor::rebuildStateChanged(bool isRebuilding)
{
    // may come from the token rebuild thread
    tokenRebuildPending = isRebuilding;
    runa::SafeAsyncCall::callAsyncIfAlive(*this, [](TextEditor& e) { e.repaint(); });
}

void TextEditor::timerCallback()
{
    codeDocument.newTransaction();
    document.getUndoManager()->beginNewTransaction();
}

void TextEditor::focusGained(juce::Component::FocusChangeType cause)
{
    if (focusCallback)
        focusCallback(true, cause);

    caret.startTimer(50);
}

void TextEditor::focusLost(juce::Component::FocusChangeType cause)
{
    if (focusCallback)
        focusCallback(false, cause);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool intoHelp = focused != nullptr && (dynamic_cast<runa::SimpleMarkdownDisplay*>(focused) != nullptr ||
                                                 focused->findParentComponentOfClass<runa::SimpleMarkdownDisplay>());

    if (!intoHelp)
    {
        closeAutocomplete(true, {}, {});
        caret.stopTimer();
        caret.repaint();
    }
}

juce::MouseCursor TextEditor::getMouseCursor()
{
    return (float)getMouseXYRelative().x < gutter.getGutterWidth() ? juce::MouseCursor::NormalCursor
                                                                   : juce::MouseCursor::IBeamCursor;
}

//==============================================================================
// editing

void TextEditor::applyAtSelection(int index, const juce::String& text)
{
    Transaction t;
    t.selection = document.getSelection(index);
    t.content = text;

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

    if (std::exchange(viewWorkDeferred, false))
    {
        refreshViewTransform();
        selectionChanged();
    }

    keepCaretInView();
    occurrenceRanges.clear();
    bracketJustClosed = false;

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

bool TextEditor::deleteBackward(Target target, Direction direction)
{
    if (document.getNumSelections() == 0)
        return true;

    const auto last = document.getSelection(document.getNumSelections() - 1);
    const auto h = last.head;
    const auto before = h.y > 0 ? document.getCharacter({h.x, h.y - 1}) : (h.x > 0 ? (juce::juce_wchar)'\n' : 0);
    const auto at = document.getCharacter(h);

    static const std::pair<juce::juce_wchar, juce::juce_wchar> pairs[] = {
        {'"', '"'}, {'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}};

    bool isPair = false;

    for (const auto& [o, c] : pairs)
        isPair = isPair || (before == o && at == c);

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

    if (ctrlShift && target == Target::spaceRun)
        return true;

    const bool vertical = direction == Direction::forwardRow || direction == Direction::backwardRow;
    const bool down = direction == Direction::forwardRow;

    if (ctrlShift && vertical && document.getNumSelections() == 1)
    {
        const auto original = document.getSelection(0);
        const auto saved = original.oriented();
        const int lastLine = document.getNumRows() - 1;
        const bool touchesEdge = down ? saved.getEnd().x >= lastLine : saved.getStart().x <= 0;

        if (!touchesEdge)
        {
            document.setSelections({saved}, true);
            auto block = saved;

            if (block.head.y != 0)
                document.navigate(block.head, Target::line, Direction::backwardCol);

            document.navigate(block.tail, Target::line, Direction::forwardCol);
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

    if (wholeLine)
    {
        document.navigate(first.head, Target::line, Direction::backwardCol);
        document.navigate(first.head, Target::character, Direction::backwardCol);
        document.navigate(first.tail, Target::line, Direction::forwardCol);
        document.setSelection(0, first, false);
    }

    const auto text = document.getSelectionContent(first);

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

    const auto toMiddleLine = [this]
    {
        document.navigateSelections(Target::line, Direction::backwardCol, TextDocument::SelectionPart::both);
        document.navigateSelections(Target::character, Direction::backwardCol, TextDocument::SelectionPart::both);
    };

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

    if (h.y > 0 && document.getCharacter({h.x, h.y - 1}) == '{')
    {
        const auto indent = getLineIndentation(h.x);
        insert("\n\t" + indent);
        insert("\n" + indent);
        toMiddleLine();
        return true;
    }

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

    if (first.isSingular() && !mods.isShiftDown())
        return false;

    const int a = juce::jmin(first.head.x, first.tail.x);
    const int b = juce::jmax(first.head.x, first.tail.x);
    juce::CodeDocument::Position headPosition(codeDocument, first.head.x, first.head.y),
        tailPosition(codeDocument, first.tail.x, first.tail.y);
    headPosition.setPositionMaintained(true);
    tailPosition.setPositionMaintained(true);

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

        if (h.y == 0)
            document.navigate(h, Target::firstNonWhitespace, Direction::forwardCol);

        // only indented lines lose a character: the code of the others stays
        if (h.y != 0 && isBlank(document.getCharacter({h.x, 0})) && caretsAtLineStarts(true))
        {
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

    if (commented != 0 && commented != document.getNumSelections())
        return false;

    std::vector<std::unique_ptr<juce::CodeDocument::Position>> heads;

    for (const auto& s : document.getSelections())
    {
        heads.push_back(std::make_unique<juce::CodeDocument::Position>(codeDocument, s.head.x, s.head.y));
        heads.back()->setPositionMaintained(true);
    }

    document.navigateSelections(Target::line, Direction::forwardCol, TextDocument::SelectionPart::both);
    document.navigateSelections(Target::firstNonWhitespace, Direction::backwardCol, TextDocument::SelectionPart::both);
    languageManager->toggleLineComment(*this, commented == 0);

    juce::Array<Selection> restored;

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
    const int start =
        juce::CodeDocument::Position(codeDocument, last.getStart().x, last.getStart().y).getPosition() + 1;
    const int total = codeDocument.getNumCharacters();
    int found = -1;

    if (text.isEmpty())
        found = start <= total ? start : -1;
    else
        found = content.indexOf(start, text);

    if (found < 0)
        return;

    const Selection match(juce::CodeDocument::Position(codeDocument, found),
                          juce::CodeDocument::Position(codeDocument, found + text.length()));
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

        closed = balance == 0;
    }

    juce::String text = juce::String::charToString(o);
    const bool isParameter = currentParameterSelection != nullptr &&
                             currentParameterSelection->getSelection().oriented() == first.oriented();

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

    if (textCharacter == '"' || textCharacter == '(' || textCharacter == '[' || textCharacter == '{')
        return insertOpening(textCharacter);

    if (textCharacter == ')' || textCharacter == '}' || textCharacter == ']' || textCharacter == '>')
        return insertClosing(textCharacter);

    if (textCharacter < 32 && textCharacter != '\t')
        return false;

    // a command key that nothing took is left to the components around the editor
    if (ctrl)
        return false;

    return insert(juce::String::charToString(textCharacter));
}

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
        if (ps->outline.getBounds().contains(e.position))
        {
            setParameterSelections(parameterSelections, ps, true);
            return;
        }
    }

    if (currentParameterSelection != nullptr)
        setParameterSelections(parameterSelections, nullptr, true);

    const auto p = document.findIndexNearestPosition(e.position.transformedBy(viewTransform.inverted()));

    if (e.getNumberOfClicks() >= 2)
        return;

    if (e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown())
    {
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
    position.x = juce::jmax(position.x, gutter.getGutterWidth() + 5.0f);
    const auto head = document.findIndexNearestPosition(position.transformedBy(inverse));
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
        document.navigateSelections(Target::subword, Direction::backwardCol, TextDocument::SelectionPart::head);
        document.navigateSelections(Target::subword, Direction::forwardCol, TextDocument::SelectionPart::tail);
        occurrenceRanges.clear();

        const auto first = document.getSelection(0);
        const auto word = document.getSelectionContent(first);

        if (word.isNotEmpty())
        {
            const auto content = codeDocument.getAllContent();
            const auto text = toCodePoints(content);
            const auto w = toCodePoints(word);
            const int n = (int)w.size();
            const int own =
                juce::CodeDocument::Position(codeDocument, first.getStart().x, first.getStart().y).getPosition();
            const auto isWord = [](juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit(c); };

            for (int i = 0; i + n <= (int)text.size(); ++i)
            {
                if (text[(size_t)i] != w[0] || i == own)
                    continue;

                if (!std::equal(w.begin(), w.end(), text.begin() + i))
                    continue;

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
        scaleViewBy(wheel.deltaY / 5.0f + 1.0f);
        return;
    }

    const bool shift = e.mods.isShiftDown();

    if (!lineBreaksEnabled && (shift || wheel.deltaX != 0.0f))
    {
        const auto v = shift ? wheel.deltaY : wheel.deltaX;

        if (v < 0.0f)
            horizontalOffset = juce::jmin(horizontalOffset, -gutter.getGutterWidth());

        horizontalOffset += v * 160.0f;
        horizontalOffset = juce::jlimit(-(viewScale * document.getBounds().getWidth()), 0.0f, horizontalOffset);
    }

    moveViewBy(0.0f, shift ? 0.0f : 160.0f * wheel.deltaY);
}

void TextEditor::mouseMagnify(const juce::MouseEvent&, float scaleFactor)
{
    scaleViewBy(scaleFactor);
}

void TextEditor::showEditingMenu(const juce::MouseEvent& e)
{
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
        for (auto* r : folds.all)
            r->folded = result == 9;

        folds.updateFoldState(nullptr);
        break;
    case 12:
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

        for (int i = 0; i < 21; ++i)
            document.navigate(tail, Target::character, Direction::backwardCol);

        document.navigate(head, Target::character, Direction::backwardCol);
        document.setSelections({Selection(head, tail)}, true);
    }
    else if (result > 0)
    {
        verticalOffset = -document.getVerticalPosition(result - 1, TextDocument::Metric::top) * viewScale;
        moveViewBy(0.0f, 0.0f);
    }

    repaint();
}

bool TextEditor::gotoDefinition(Selection s)
{
    if (!definitionLookup)
        return false;

    if (s.tail == juce::Point<int>() && document.getNumSelections() > 0)
        s = document.getSelection(0);

    auto start = s.tail;
    auto end = s.tail;
    document.navigate(start, Target::subword, Direction::backwardCol);
    document.navigate(start, Target::expression, Direction::backwardCol);
    document.navigate(end, Target::subword, Direction::forwardCol);

    const int line = definitionLookup(start.x, document.getSelectionContent(Selection(end, start)));
    document.jumpToLine(line, false);
    return true;
}

//==============================================================================
// autocomplete and parameter selections

juce::Component* TextEditor::getAutocompleteHost()
{
    if (auto* root = runa::TopLevelWindowWithOptionalOpenGL::findRoot(this))
        return root;

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<runa::TopLevelWindowWithKeyMappings*>(p) != nullptr)
            return p;

    return this;
}

void TextEditor::showAutocomplete(bool explicitly)
{
    if (!autocompleteEnabled)
        return;

    if (document.getNumSelections() != 1)
    {
        closeAutocomplete(true, {}, {});
        return;
    }

    const auto e = document.getSelection(0).getEnd();

    if (e == juce::Point<int>())
        return;

    auto lineStart = e;
    document.navigate(lineStart, Target::firstNonWhitespace, Direction::backwardCol);
    const auto lineText = document.getSelectionContent(Selection(e, lineStart));

    if (lineText.contains("//") || lineText.startsWith("/*"))
    {
        closeAutocomplete(true, {}, {});
        return;
    }

    auto wordStart = e, wordEnd = e;
    document.navigate(wordStart, Target::subword, Direction::backwardCol);
    document.navigate(wordEnd, Target::subword, Direction::forwardCol);
    tokenRange = Selection(wordEnd, wordStart);
    const auto word = document.getSelectionContent(tokenRange);

    auto prefixStart = wordStart;
    document.navigate(prefixStart, Target::expression, Direction::backwardCol);
    const auto prefix = document.getSelectionContent(Selection(wordStart, prefixStart)).removeCharacters("!");
    const bool startsWithDigit = juce::CharacterFunctions::isDigit(prefix[0]);
    const bool dotted = !startsWithDigit && prefix.endsWith(".");

    if (tokenCollection != nullptr && !tokenCollection->useBackgroundThread)
    {
        tokenCollection->setDirty();
        tokenCollection->rebuild();
    }

    if (!explicitly)
    {
        // never waits for a rebuild: a collection being rebuilt counts as no match
        const bool found =
            word.isNotEmpty() && tokenCollection != nullptr && tokenCollection->hasEntries(word, prefix, e.x);

        if (!found && !dotted)
        {
            if (currentAutocomplete != nullptr)
            {
                removeKeyListener(currentAutocomplete.get());
                currentAutocomplete.reset();
            }

            repaint();
            return;
        }
    }

    if (hasKeyboardFocus(true))
    {
        if (currentAutocomplete != nullptr)
        {
            currentAutocomplete->setInput(word, prefix, e.x);
        }
        else if (tokenCollection != nullptr)
        {
            currentAutocomplete = std::make_unique<Autocomplete>(tokenCollection, word, prefix, e.x, this);
            getAutocompleteHost()->addAndMakeVisible(*currentAutocomplete);
            addKeyListener(currentAutocomplete.get());
        }
    }
    else if (currentAutocomplete != nullptr)
    {
        removeKeyListener(currentAutocomplete.get());
        currentAutocomplete.reset();
    }

    if (currentAutocomplete != nullptr)
        placeAutocomplete(word.isEmpty() ? juce::Point<int>(e.x, e.y + 1) : wordStart, word);
}

void TextEditor::placeAutocomplete(juce::Point<int> anchor, const juce::String&)
{
    auto* host = currentAutocomplete->getParentComponent();

    if (host == nullptr)
        return;

    const auto glyph = document.getGlyphBounds(anchor, GlyphArrangementArray::afterLastCharacter);
    auto topLeft = juce::Point<float>((float)juce::roundToInt(glyph.getX()), (float)juce::roundToInt(glyph.getBottom()))
                       .transformedBy(viewTransform);

    if (host != this)
        topLeft = host->getLocalPoint(this, topLeft);

    currentAutocomplete->setTopLeftPosition(topLeft.toInt());

    if (currentAutocomplete->getBottom() > host->getHeight())
        currentAutocomplete->setTopLeftPosition(currentAutocomplete->getX(),
                                                currentAutocomplete->getY() - currentAutocomplete->getHeight() -
                                                    juce::roundToInt(glyph.getHeight() * viewScale));
}

void TextEditor::closeAutocomplete(bool asynchronously, const juce::String& insertion,
                                   const juce::Array<juce::Range<int>>& parameterRanges)
{
    if (!autocompleteEnabled)
        return;

    const auto close = [insertion, parameterRanges](TextEditor& e)
    {
        if (e.currentAutocomplete == nullptr)
            return;

        auto* popup = e.currentAutocomplete.get();
        e.removeKeyListener(popup);
        juce::Desktop::getInstance().getAnimator().fadeOut(popup, 300);

        if (auto* host = popup->getParentComponent())
            host->removeChildComponent(popup);

        e.currentAutocomplete.reset();

        if (insertion.isNotEmpty())
            e.insertCompletion(insertion, parameterRanges);

        e.tokenRange = {};
        e.repaint();
    };

    if (currentAutocomplete != nullptr)
    {
        if (asynchronously)
            runa::SafeAsyncCall::callAsyncIfAlive(*this, close);
        else
            close(*this);
    }

    repaint();
}

void TextEditor::insertCompletion(const juce::String& completion, juce::Array<juce::Range<int>> ranges)
{
    auto text = completion;
    const int line = tokenRange.head.x;

    for (auto* r : document.getFoldableLineRangeHolder().all)
    {
        if (!r->getLineRange().contains(line))
            continue;

        const auto name =
            r->getBookmark().first.replace("namespace ", "").upToFirstOccurrenceOf("(", false, false) + ".";

        if (text.startsWith(name))
        {
            text = text.substring(name.length());

            for (auto& range : ranges)
            {
                const int s = range.getStart() - name.length();
                range = {s, juce::jmax(s, range.getEnd() - name.length())};
            }
        }

        break;
    }

    if (text.containsChar('\n'))
    {
        const auto indent = getLineIndentation(line);

        if (indent.isNotEmpty())
        {
            text = text.replace("\n", "\n" + indent);
            ranges.clear();
        }
    }

    juce::Point<int> q;

    {
        const juce::ScopedValueSetter<bool> svs(suspendRefresh, true);
        document.setSelections({tokenRange}, false);
        insert(text);
        q = document.getSelection(0).getEnd();
    }

    refreshLineBreakWidth();
    document.invalidate({});
    refreshViewTransform();
    moveViewBy(0.0f, 0.0f);

    if (parameterSelections.isEmpty())
        setParameterSelections({}, nullptr, true);

    if (currentParameterSelection == nullptr)
    {
        setParameterSelections({}, nullptr, true);
        const int c = juce::CodeDocument::Position(codeDocument, q.x, q.y).getPosition();
        const int n = text.length();
        Autocomplete::ParameterSelection::List list;

        for (auto r : ranges)
            list.add(new Autocomplete::ParameterSelection(codeDocument, c + r.getStart() - n, c + r.getEnd() - n));

        if (!list.isEmpty())
            setParameterSelections(list, list.getFirst(), true);

        postInsertPosition = std::make_unique<juce::CodeDocument::Position>(codeDocument, q.x, q.y);
        postInsertPosition->setPositionMaintained(true);
    }

    if (currentParameterSelection != nullptr)
        document.setSelections({currentParameterSelection->getSelection()}, false);
}

void TextEditor::setParameterSelections(const Autocomplete::ParameterSelection::List& list,
                                        Autocomplete::ParameterSelection::Ptr current, bool useUndo)
{
    if (useUndo)
    {
        codeDocument.getUndoManager().perform(new Action(*this, list, current));
        return;
    }

    parameterSelections = list;
    currentParameterSelection = current;

    if (current != nullptr)
        document.setSelections({current->getSelection()}, false);

    highlight.setVisible(currentParameterSelection == nullptr);
    grabKeyboardFocus();
    repaint();
}

void TextEditor::setCurrentParameter(int index, bool useUndo)
{
    setParameterSelections(parameterSelections, parameterSelections[index], useUndo);
}

bool TextEditor::selectNextParameter(bool useUndo)
{
    if (currentParameterSelection == nullptr)
        return false;

    const int index = parameterSelections.indexOf(currentParameterSelection);

    if (index < parameterSelections.size() - 1)
    {
        setParameterSelections(parameterSelections, parameterSelections[index + 1], useUndo);
    }
    else
    {
        setParameterSelections(parameterSelections, nullptr, useUndo);

        if (postInsertPosition != nullptr)
            document.setSelections({Selection(*postInsertPosition)}, true);
    }

    return true;
}

void TextEditor::setTokenCollectionForEditors(juce::Component& anyComponent, const juce::Identifier& languageId,
                                              TokenCollection::Ptr& collection)
{
    if (collection == nullptr)
        collection = new TokenCollection(languageId);

    juce::Array<TextEditor*> editors;
    std::function<void(juce::Component*)> collect = [&](juce::Component* c)
    {
        for (auto* child : c->getChildren())
        {
            if (auto* e = dynamic_cast<TextEditor*>(child))
                editors.add(e);

            collect(child);
        }
    };

    auto* top = anyComponent.getTopLevelComponent();

    if (auto* e = dynamic_cast<TextEditor*>(top))
        editors.add(e);

    collect(top);

    for (auto* e : editors)
    {
        if (e->languageManager == nullptr || e->languageManager->languageId() != languageId)
            continue;

        e->setTokenCollection(collection);
    }

    if (collection->useBackgroundThread && collection->hasTokenProviders() && !collection->isThreadRunning())
        collection->signalRebuild();
}

void TextEditor::setTokenCollection(TokenCollection::Ptr collection)
{
    if (collection == nullptr || collection == tokenCollection)
        return;

    if (tokenCollection != nullptr)
        tokenCollection->removeListener(this);

    tokenCollection = collection;
    collection->addListener(this);

    if (!collection->hasTokenProviders() && languageManager != nullptr)
        languageManager->registerTokenProviders(collection.get());

    if (collection->useBackgroundThread && collection->hasTokenProviders() && !collection->isThreadRunning())
        collection->signalRebuild();
}

//==============================================================================
// tooltips and help

TooltipWithArea::Data TextEditor::getTooltip(juce::Point<float> position)
{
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

    if (currentError != nullptr)
        markers.add(currentError.get());

    for (auto* w : warnings)
        markers.add(w);

    for (auto* m : markers)
    {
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
    if (currentAutocomplete != nullptr)
        if (auto* t = currentAutocomplete->getSelectedToken())
            return t->getHelpLink();

    return {};
}

//==============================================================================
// painting

void TextEditor::tokeniseInto(juce::Array<Selection>& zones, int firstLine, int endLine) const
{
    juce::CPlusPlusCodeTokeniser builtIn;
    int deactivatedType = deactivatedTokenType;

    // a scheme without the deactivated entry of the script tokeniser colours it as its own "Deactivated"
    if (colourScheme.types.size() <= deactivatedTokenType)
        for (int i = 0; i < colourScheme.types.size(); ++i)
            if (colourScheme.types.getReference(i).name == "Deactivated")
                deactivatedType = i;

    juce::CodeDocument::Iterator it(juce::CodeDocument::Position(codeDocument, firstLine, 0));
    int lineStart = juce::CodeDocument::Position(codeDocument, firstLine, 0).getPosition();
    int lineOfStart = firstLine;

    const auto columnOf = [&](int line, int index)
    {
        if (line != lineOfStart)
        {
            lineOfStart = line;
            lineStart = juce::CodeDocument::Position(codeDocument, line, 0).getPosition();
        }

        return index - lineStart;
    };

    while (!it.isEOF() && it.getLine() < endLine)
    {
        const int startIndex = it.getPosition();
        const int startLine = it.getLine();
        const int startColumn = columnOf(startLine, startIndex);
        bool deactivated = false;

        for (const auto& [s, e] : deactivatedRanges)
            deactivated = deactivated || (startIndex >= s.getPosition() && startIndex < e.getPosition());

        int type;

        if (deactivated)
        {
            builtIn.readNextToken(it);
            type = deactivatedType;
        }
        else
        {
            type = tokeniser != nullptr ? tokeniser->readNextToken(it) : builtIn.readNextToken(it);
        }

        if (it.getPosition() == startIndex)
            break;

        const int endLineOfToken = it.getLine();
        const int endColumn = columnOf(endLineOfToken, it.getPosition());
        zones.add(Selection({endLineOfToken, endColumn}, {startLine, startColumn}).withToken(type));
    }
}

void TextEditor::renderText(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    juce::Graphics::ScopedSaveState ss(g);
    g.addTransform(viewTransform);
    highlight.paintHighlights(g);

    const auto clip = g.getClipBounds().toFloat();
    const auto rows = document.getRangeOfRowsIntersecting(clip);
    auto& folds = document.getFoldableLineRangeHolder();

    if (!syntaxColouring || tokenRebuildPending)
    {
        g.setColour(plainTextColour);
        const auto visibleX =
            lineBreaksEnabled ? juce::Range<float>() : juce::Range<float>(clip.getX(), clip.getRight());
        juce::GlyphArrangement glyphs;

        for (int row = rows.getStart(); row < rows.getEnd(); ++row)
            if (!folds.isFolded(row))
                glyphs.addGlyphArrangement(document.getGlyphsForRow(row, visibleX, -1, false));

        glyphs.draw(g);
        return;
    }

    const int s = folds.getNearestLineStartOfAnyRange(rows.getStart());
    const int e = juce::jmax(s, rows.getEnd());
    juce::Array<Selection> zones;
    tokeniseInto(zones, s, e);
    document.clearTokens({s, e});
    document.applyTokens({s, e}, zones);

    for (int row = s; row < e; ++row)
        document.drawWhitespaceRectangles(row, g);

    for (int i = 0; i < colourScheme.types.size(); ++i)
    {
        g.setColour(colourScheme.types.getReference(i).colour);
        document.findGlyphsIntersecting(clip, i).draw(g);
    }
}

juce::Rectangle<float> TextEditor::getCharacterBoxBeforeHead(const Selection& s) const
{
    const auto rects =
        document.getBoundsOnRow(s.head.x, {s.head.y - 1, s.head.y}, GlyphArrangementArray::lastCharacter);
    const auto r = rects.isEmpty() ? juce::Rectangle<float>() : rects.getRectangle(0).transformedBy(viewTransform);
    return {r.getX() - 1.0f, r.getY() - 1.0f, juce::jmax(0.0f, r.getWidth() + 2.0f),
            juce::jmax(0.0f, r.getHeight() + 2.0f)};
}

void TextEditor::paint(juce::Graphics& g)
{
    if (isInactive())
    {
        g.setFont(runa::getCurrentBoldFont(14.0f));
        g.setColour(juce::Colours::white.withAlpha(0.4f));
        g.drawText("Editor is inactive. Click to activate", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    renderText(g);

    for (auto* ps : parameterSelections)
    {
        ps->updateOutline(document, viewTransform);
        ps->draw(g, ps == currentParameterSelection.get());
    }

    if (bracketMatchActive && document.getNumSelections() > 0 && document.getSelection(0).isSingular())
    {
        if (matchingBracket == Selection())
        {
            g.setColour(juce::Colour(0xffff0000).withAlpha(0.5f));
            g.drawRoundedRectangle(getCharacterBoxBeforeHead(caretBracket), 2.0f, 1.0f);
        }
        else
        {
            g.setColour(findColour(juce::CodeEditorComponent::defaultTextColourId).withAlpha(0.3f));
            g.drawRoundedRectangle(getCharacterBoxBeforeHead(matchingBracket), 2.0f, 1.0f);
            g.drawRoundedRectangle(getCharacterBoxBeforeHead(caretBracket), 2.0f, 1.0f);
        }
    }

    const auto lineHeight = document.getFontHeight() * document.getLineSpacing();

    for (const auto& r : occurrenceRanges)
    {
        const auto b = document.getSelectionRegion(r).getBounds();
        const juce::Rectangle<float> mark(b.getX(), b.getY() + 0.8f, juce::jmax(b.getWidth(), 0.0f),
                                          juce::jmax(lineHeight - 1.6f, 0.0f));
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.drawRoundedRectangle(mark.transformedBy(viewTransform), 3.0f, 1.0f);
    }

    const auto G = gutter.getGutterWidth();
    const auto width = (float)getWidth();

    if (currentError != nullptr)
    {
        currentError->drawUnderline(g, viewTransform, juce::Colour(0xffff0000));
        const auto area = currentError->getArea().transformedBy(viewTransform);
        g.setColour(juce::Colour(0xffff0000).withAlpha(0.08f));
        g.fillRect(juce::jmin(width, G), area.getY(), juce::jmax(width - G, 0.0f), area.getHeight());
    }

    std::vector<LanguageManager::InlineValue> values;

    if (languageManager != nullptr && languageManager->getInlineValues(values))
    {
        const auto font = document.getFont().withHeight(document.getFontHeight() * viewScale * 0.7f);

        for (const auto& v : values)
        {
            const juce::Point<int> p(v.position.getLineNumber(), v.position.getIndexInLine());
            const auto r = document.getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter)
                               .translated(document.getCharacterRectangle().getWidth(), 0.0f)
                               .transformedBy(viewTransform);
            const auto x = juce::jmin(width, r.getX());
            const auto available = juce::jmax(width - r.getX(), 0.0f);
            const juce::Rectangle<float> box(
                x, r.getY(), juce::jmin(available, font.getStringWidthFloat(v.text) + 20.0f), r.getHeight());
            g.setColour(juce::Colours::white.withAlpha(0.05f));
            g.fillRoundedRectangle(box, box.getHeight() * 0.5f);
            g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.5f));
            g.setFont(font);
            g.drawText(v.text,
                       juce::Rectangle<float>(x + 10.0f, r.getY(), juce::jmax(available - 20.0f, 0.0f), r.getHeight()),
                       juce::Justification::centredLeft, true);
        }
    }

    for (auto* w : warnings)
        w->drawUnderline(g, viewTransform, w->getKind() != 0 ? juce::Colour(0xffffff00) : juce::Colour(0xffff0000));

    if (horizontalOffset < -10.0f * scaleOf(viewTransform))
    {
        const auto x0 = juce::jmin(width, G);
        const auto w = juce::jmin(width - G, 30.0f);
        g.setGradientFill(juce::ColourGradient(backgroundColour.withAlpha(0.6f), x0, 0.0f,
                                               backgroundColour.withAlpha(0.0f), x0 + w, 0.0f, false));
        g.fillRect(x0, 0.0f, w, (float)getHeight());
    }
}

void TextEditor::paintOverChildren(juce::Graphics& g)
{
    if (isInactive())
    {
        // the children have painted too: the notice covers them
        g.fillAll(backgroundColour);
        paint(g);
        return;
    }

    auto& folds = document.getFoldableLineRangeHolder();
    const auto visible = getLocalBounds().toFloat().transformedBy(viewTransform.inverted());
    const auto rows = document.getRangeOfRowsIntersecting(visible);
    const auto gap = (document.getLineSpacing() - 1.0f) * document.getFontHeight() * 0.5f;

    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
    {
        if (!folds.dotBlockLines[row])
            continue;

        const auto top = document.getVerticalPosition(row, TextDocument::Metric::top);
        const auto bottom = top + document.getVerticalPosition(row, TextDocument::Metric::bottom) -
                            document.getVerticalPosition(row, TextDocument::Metric::glyphTop) + gap;
        const auto y0 = juce::Point<float>(0.0f, top).transformedBy(viewTransform).y;
        const auto y1 = juce::Point<float>(0.0f, bottom).transformedBy(viewTransform).y;
        g.setColour(juce::Colour(0xff88bec5).withAlpha(0.03f));
        g.fillRect(0.0f, y0, (float)getWidth(), y1 - y0);
    }

    if (!stickyLines.isEmpty())
        drawStickyLines(g);
}

void TextEditor::drawStickyLines(juce::Graphics& g)
{
    const auto m = scaleOf(viewTransform);
    const auto r = document.getFontHeight() * document.getLineSpacing() * m;
    const auto bounds = getLocalBounds().toFloat();
    const auto area = bounds.withHeight(juce::jmin(bounds.getHeight(), (float)stickyLines.size() * r));

    for (const auto& c : caret.getCaretRectangles())
        if (c.intersects(area))
            return;

    const auto G = juce::jmin(bounds.getWidth(), gutter.getGutterWidth());
    const auto font = document.getFont().withHeight(document.getFontHeight() * m);
    auto y = bounds.getY();

    for (int i = 0; i < juce::jmin(2, stickyLines.size()); ++i)
    {
        const int line = stickyLines[i];
        juce::Array<Selection> segments;
        tokeniseInto(segments, line, line + 1);

        const auto lineText = document.getLine(line);
        juce::AttributedString text;
        int length = 0;

        for (const auto& p : segments)
        {
            const int from = p.getStart().x < line ? 0 : p.getStart().y;
            const int to = p.getEnd().x > line ? lineText.length() : p.getEnd().y;

            if (to <= from)
                continue;

            const auto segment = lineText.substring(from, to).replace("\t", "    ");
            const auto colour = juce::isPositiveAndBelow(p.token, colourScheme.types.size())
                                    ? colourScheme.types.getReference(p.token).colour
                                    : juce::Colours::transparentBlack;
            text.append(segment, font, colour);
            length += segment.length();
        }

        if (length <= 2)
            continue;

        const auto remaining = bounds.getBottom() - y;
        g.setColour(juce::Colour(0xff333333));
        g.fillRect(juce::Rectangle<float>(bounds.getX() - 0.2f, y - 0.2f, bounds.getWidth() + 0.4f,
                                          juce::jmin(remaining, r) + 0.4f));

        g.setColour(juce::Colours::white.withAlpha(0.3f));
        g.setFont(document.getFont().withHeight(document.getFontHeight() * m * 0.8f));
        g.drawText(
            juce::String(line + 1),
            juce::Rectangle<float>(bounds.getX() + 5.0f, y, juce::jmax(G - juce::jmin(G, 15.0f * m) - 10.0f, 0.0f), r),
            juce::Justification::centredRight, false);

        const juce::Rectangle<float> textArea(bounds.getX() + G + 6.0f * m, y + 3.0f * m, bounds.getWidth() - G, r);
        layoutOf(text, textArea.getWidth()).draw(g, textArea);

        g.setColour(juce::Colour(0x44333333));
        g.fillRect(juce::Rectangle<float>(bounds.getX() + G, y, bounds.getWidth() - G, r));

        const auto separator = juce::jmin(bounds.getBottom() - (y + r), 1.0f);
        g.setColour(juce::Colour(0xff454545));
        g.fillRect(juce::Rectangle<float>(bounds.getX(), y + r, bounds.getWidth(), juce::jmax(0.0f, separator)));
        y += r + juce::jmax(0.0f, separator);
    }

    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.3f), 0.0f, y,
                                           juce::Colours::transparentBlack, 0.0f, y + 10.0f, false));
    g.fillRect(juce::Rectangle<float>(bounds.getX(), y, bounds.getWidth(), juce::jmin(bounds.getBottom() - y, 10.0f)));
}

} // namespace mcl

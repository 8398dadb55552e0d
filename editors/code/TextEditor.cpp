/*
 * Drives a code editing view: edits and selection changes from the document become refreshed rows,
 * fold ranges, error markers, bracket matches and scroll positions. An edit reaches
 * refreshAfterEdit(), which updates the document's line cache first and then whatever is measured
 * from it. View changes end in refreshViewTransform(), which builds one document-to-editor
 * transform from viewScale, textOriginX and verticalOffset and hands it to the gutter, caret,
 * highlight and scroll bars. Flags such as updatingScrollBars, insertingText and
 * keepAutocompleteOpen are set for the length of a call, so that the callbacks it triggers don't
 * feed back into the view.
 */
#include "editors/code/TextEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/util/StoredNumber.h"
#include "editors/code/FullEditor.h"
#include "editors/code/TextEditorHelpers.h"
#include "frontend/GlobalTypefaces.h"
#include "markdown/SimpleMarkdownDisplay.h"

#include <utility>

namespace mcl
{

using namespace text_editor_helpers;

namespace
{

juce::Font defaultCodeFont()
{
    if (auto tf = runa::GlobalTypefaces::globalCodeRegularTypeface())
        return juce::Font(tf).withHeight(19.0f);

    // Reached when the typeface lookup gives null; the height stays 19, so row heights don't
    // depend on which branch ran.
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), 19.0f, juce::Font::plain);
}

/** The default key of each "Code Editor" command. */
struct CommandKey
{
    // The key that matchesCommand() compares and that initKeyPresses() registers, so both sides
    // must use the same spelling.
    const char* id;
    const char* description;
    juce::KeyPress key;
};

// The one table behind both the registered shortcuts and the fallback in matchesCommand(). It is
// built on the first call and shared afterwards.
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

} // namespace

//==============================================================================

TextEditor::Error::Error(TextDocument& d, const juce::String& text, int markerKind)
    : document(d), start(d.getCodeDocument(), 0, 0), end(d.getCodeDocument(), 0, 0), kind(markerKind)
{
    const auto afterLine = text.fromFirstOccurrenceOf("Line ", false, false);
    const int lineNumber = runa::StoredNumber::toInt(afterLine);
    int column = 0;

    if (text.contains(", column "))
        column = runa::StoredNumber::toInt(text.fromFirstOccurrenceOf("column ", false, false));
    else if (afterLine.contains("("))
        column = runa::StoredNumber::toInt(
            afterLine.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false));

    // Takes what follows the first ": "; a text without that separator leaves the message empty.
    message = text.fromFirstOccurrenceOf(": ", false, false);

    const int line = lineNumber - 1;
    auto& codeDoc = document.getCodeDocument();

    // a line of another file (an include) marks nothing here
    if (line < 0 || line >= document.getNumRows() || afterLine.isEmpty())
    {
        // An unplaced marker keeps both ends at the document start and skips rebuild(), so it has
        // no underline and no area.
        start.setPositionMaintained(true);
        end.setPositionMaintained(true);
        return;
    }

    const auto lineText = document.getLine(line);
    const int textLength = lineText.trimEnd().length();

    // A column at or past the last visible character marks the whole line: with 10 characters
    // after trimming, 9 and up do, while 8 marks a token. An empty line has length 0 and always
    // lands here.
    if (column == -1 || column >= textLength - 1)
    {
        // The mark starts at the first character that isn't blank, so the indentation isn't
        // underlined.
        juce::Point<int> s(line, 0);

        while (s.y < lineText.length() && isBlank(lineText[s.y]))
            ++s.y;

        start = juce::CodeDocument::Position(codeDoc, s.x, s.y);
        end = juce::CodeDocument::Position(codeDoc, line, lineText.length());
        // Lets rebuild() keep the marker even when both ends coincide, as on an empty line.
        entireLine = true;
    }
    else
    {
        // Starts from the reported column and walks back to the start of the dotted identifier,
        // then forward from there to its end, so a column inside a name marks the full name.
        juce::Point<int> s(line, juce::jmax(0, column));
        document.navigate(s, TextDocument::Target::dottedIdentifier, TextDocument::Direction::backwardCol);
        auto e = s;
        document.navigate(e, TextDocument::Target::dottedIdentifier, TextDocument::Direction::forwardCol);

        // Nothing to walk over, for example on an operator: one character is taken so that the
        // mark isn't empty.
        if (e == s)
            document.navigate(e, TextDocument::Target::character, TextDocument::Direction::forwardCol);

        start = juce::CodeDocument::Position(codeDoc, s.x, s.y);
        end = juce::CodeDocument::Position(codeDoc, e.x, e.y);
    }

    // Maintained positions move with later edits, which is what lets rebuild() find the marked
    // text again. It is set after the final places are assigned.
    start.setPositionMaintained(true);
    end.setPositionMaintained(true);
    rebuild();
}

Selection TextEditor::Error::getSelection() const
{
    return Selection(start, end);
}

// Recomputes the cached geometry from the maintained ends. It has to run again after an edit,
// since underlines and area are stored in document coordinates and rows may have moved.
void TextEditor::Error::rebuild()
{
    // The marked text has been deleted and the ends have met, so nothing is left to draw.
    if (start.getPosition() == end.getPosition() && !entireLine)
    {
        underlines.clear();
        area = {};
        return;
    }

    const auto s = getSelection();
    underlines = document.getUnderlines(s, TextDocument::Metric::baseline);
    const auto region = document.getSelectionRegion(s);
    // Takes the first rectangle of the region, so for a mark over several lines the area covers
    // its first part.
    area = region.isEmpty() ? juce::Rectangle<float>() : region.getRectangle(0);

    // A whole-line mark gets the width of its first underline in place of the region's own width.
    if (entireLine && !underlines.isEmpty())
        area.setWidth(underlines.getReference(0).getLength());
}

// Draws a zigzag in editor pixels. The ends are transformed first and the teeth added after, so
// their size stays the same at any zoom.
void TextEditor::Error::drawUnderline(juce::Graphics& g, const juce::AffineTransform& t, juce::Colour colour) const
{
    for (auto l : underlines)
    {
        const auto a = l.getStart().transformedBy(t);
        const auto b = l.getEnd().transformedBy(t);
        juce::Path p;
        p.startNewSubPath(a);
        bool up = true;

        // Steps 2 pixels at a time, alternately 3 and 1 above the line: from x 10 to 15 the points
        // are 12 (3 above) and 14 (1 above), then the end itself.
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

// The undo history can outlive the editor, so the component is looked up on each call. A false
// answer makes juce::UndoManager clear its history when it comes from a redo or an undo.
bool TextEditor::Action::perform()
{
    if (auto* e = editor.getComponent())
    {
        e->setParameterSelections(newList, newCurrent, false);
        return true;
    }

    return false;
}

// Puts back the list and current entry copied when the action was constructed, so an action must
// be created before the editor's parameter selections change.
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

    // An open popup follows the typing after 30 ms, a closed one waits for a pause of 400 ms. Each
    // call restarts the countdown, and with automatic showing off and no popup nothing is started.
    if (editor.autoshowAutocomplete || open)
        startTimer(open ? 30 : 400);
}

// Works as a one-shot timer. The stop comes after the call, so a timer started from inside
// showAutocomplete() is cancelled too.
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

    // The line count before the next edit; codeDocumentTextDeleted() compares against it to learn
    // how many lines went.
    lastNumLines = codeDocument.getNumLines();
    document.addSelectionListener(this);
    // Drives timerCallback(), which closes the running undo transaction twice a second.
    startTimer(500);
    document.setSelections({Selection()}, false);

    // the code document calls the last registered listener first: the document goes after the editor
    codeDocument.addListener(this);
    // Feeds the count that isInactive() reads; the destructor takes it back with -1.
    CoallescatedCodeDocumentListener::countListener(codeDocument, 1);
    // Removing and adding the document again moves it behind the editor in the list. Its own
    // handling of an edit therefore runs before the editor asks it for rows and positions.
    codeDocument.removeListener(&document);
    codeDocument.addListener(&document);

    addAndMakeVisible(verticalScrollBar);
    verticalScrollBar.addListener(this);
    scrollbarFader.addScrollBarToAnimate(verticalScrollBar);
    scrollbarFader.addScrollBarToAnimate(horizontalScrollBar);

    // The font comes before the first moveViewBy(), because the scroll limits are computed from
    // the document's height.
    document.setFont(defaultCodeFont());
    moveViewBy(0.0f, 0.0f);
    setWantsKeyboardFocus(true);

    // Later children are drawn over earlier ones, so the caret lies over the highlight, the gutter
    // over both, and the horizontal scroll bar on top.
    addAndMakeVisible(linebreakDisplay);
    addAndMakeVisible(highlight);
    addAndMakeVisible(caret);
    addAndMakeVisible(gutter);
    addAndMakeVisible(horizontalScrollBar);
    horizontalScrollBar.addListener(this);

    // Colours used until setCodeTokeniser() brings a tokeniser with its own scheme. A juce token
    // type is an index into the scheme's list, so the order of the entries counts as well as their
    // names.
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

// Leaves the objects that may outlive the editor before any member is destroyed; a late callback
// from the code document, text document or token collection would otherwise reach a dead editor.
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
        // The popup is registered as a key listener of the editor, so it is unregistered before it
        // is deleted.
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
    // Takes ownership and deletes the previous manager. Passing null leaves the current tokeniser
    // and fold ranges in place.
    languageManager.reset(newManager);

    if (languageManager != nullptr)
    {
        // The manager configures the editor before its tokeniser is installed, so the tokeniser's
        // colour scheme wins over colours set during configuration.
        languageManager->configureEditor(*this);
        setCodeTokeniser(languageManager->createTokeniser());
        rebuildFoldRanges();
    }
}

void TextEditor::setCodeTokeniser(juce::CodeTokeniser* newTokeniser)
{
    // Takes ownership of the tokeniser. A new one replaces the whole colour scheme, so custom
    // colours have to be set afterwards; null keeps the scheme as it is.
    tokeniser.reset(newTokeniser);

    if (tokeniser != nullptr)
        colourScheme = tokeniser->getDefaultColourScheme();

    repaint();
}

// Builds the ranges from the whole code document and replaces the holder's set. Without a language
// manager the existing ranges stay.
void TextEditor::rebuildFoldRanges()
{
    if (languageManager != nullptr)
        document.getFoldableLineRangeHolder().setRanges(languageManager->buildFoldRanges(codeDocument));
}

void TextEditor::setFont(juce::Font newFont)
{
    // The document takes the font first, since refreshLayout() derives the wrap width and scroll
    // limits from its new metrics.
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

    // resized() works out lineBreakWidth and shows or hides the line-break display and the
    // horizontal bar, so it precedes the steps that use them.
    resized();
    refreshLineBreakWidth();

    // the horizontal scroll bar learns the unwrapped width
    refreshViewTransform();
}

void TextEditor::setAutocompleteEnabled(bool shouldBeEnabled)
{
    // An open popup is closed whichever way the switch goes, with its key listener removed before
    // it is deleted.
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
    // The editor owns the look and feel from here on, and the previous one is deleted.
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
    // Inside a FullEditor the next refreshViewTransform() replaces these lines with its own.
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
    // The mapping lookup is called with a non-const component, while this method changes nothing
    // in the editor.
    auto* self = const_cast<TextEditor*>(this);

    // inside a key-mapping window the user's mapping counts, elsewhere the default key
    if (findParentComponentOfClass<runa::TopLevelWindowWithKeyMappings>() != nullptr ||
        dynamic_cast<runa::TopLevelWindowWithKeyMappings*>(getTopLevelComponent()) != nullptr)
        return runa::TopLevelWindowWithKeyMappings::matches(self, key, id);

    // The default keys apply; an id that isn't in the table matches no key.
    for (const auto& k : getCommandKeys())
        if (juce::String(k.id) == id)
            return k.key == key;

    return false;
}

void TextEditor::parentHierarchyChanged()
{
    // Runs whenever the editor is put under another parent, because the window that holds the key
    // mappings can only be found through the parents.
    initKeyPresses(*this);
}

//==============================================================================
// view

void TextEditor::moveViewBy(float, float dy)
{
    // The gutter gets the scale before its width is read on the next line, so the text origin fits
    // the current zoom.
    gutter.setViewTransform(juce::AffineTransform::scale(viewScale));
    textOriginX = gutter.getGutterWidth() + horizontalOffset;

    // Lowest offset at which the document's end still meets the bottom edge. With a height of 300,
    // a document of 500 and scale 2 it is 300 - 1000 = -700; a document that fits gives 0 and
    // stays at the top. A call with (0, 0) therefore just clamps again and refreshes.
    const auto lower = juce::jmin((float)getHeight() - document.getBounds().getHeight() * viewScale, -0.0f);
    verticalOffset = juce::jlimit(lower, 0.0f, verticalOffset + dy);
    refreshViewTransform();
}

void TextEditor::refreshViewTransform()
{
    // The origin is either the gutter's width or not above 0; a positive value is put back next to
    // the gutter.
    if (textOriginX > 0.0f)
        textOriginX = gutter.getGutterWidth();

    // A popup is placed against the text, so a moved view closes it. refreshAfterEdit() sets the
    // flag to keep it open while typing.
    if (!keepAutocompleteOpen)
        closeAutocomplete(true, {}, {});

    // Scales first and then shifts, so both offsets are in editor pixels. With scale 2, origin 40
    // and offset -100 the document point (6, 80) lands on (52, 60).
    viewTransform = juce::AffineTransform::scale(viewScale).translated(textOriginX, verticalOffset);

    highlight.setViewTransform(viewTransform);
    caret.setViewTransform(viewTransform);
    gutter.setViewTransform(viewTransform);
    linebreakDisplay.setTransform(viewTransform);

    const auto bounds = document.getBounds();
    // The part of the document on screen, in document units, found by running the transform
    // backwards.
    const auto visible = getLocalBounds().toFloat().transformedBy(viewTransform.inverted());

    {
        // The bars report the new range synchronously; scrollBarMoved() ignores that while the
        // flag is set, which keeps it from calling back into this method.
        const juce::ScopedValueSetter<bool> svs(updatingScrollBars, true);
        const auto top = (double)bounds.getY();
        verticalScrollBar.setRangeLimits({top, juce::jmax(top + bounds.getHeight(), top)}, juce::sendNotificationAsync);
        verticalScrollBar.setCurrentRange({(double)visible.getY(), (double)visible.getBottom()},
                                          juce::sendNotificationSync);

        // Wrapped text hides the horizontal bar, so its range is left alone.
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
        // The document reports the new range to displayedLineRangeChanged(); the flag makes it
        // return at once instead of centring the view again in the middle of a scroll.
        const juce::ScopedValueSetter<bool> svs(insertingText, true);
        document.setDisplayedLineRange(document.getRangeOfRowsIntersecting(visible));
    }

    if (auto* fe = dynamic_cast<FullEditor*>(getParentComponent()))
    {
        // The sticky lines depend on the first visible row, so they are fetched again on each view
        // change, or left empty when they are switched off.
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

    // Bar positions are in document units and grow downwards, offsets are in pixels and at most 0:
    // position 50 at scale 2 gives -100.
    const auto v = (float)(-newRangeStart * viewScale);

    if (bar == &verticalScrollBar)
    {
        verticalOffset = juce::jlimit(-document.getBounds().getHeight() * viewScale, 0.0f, v);
    }
    else
    {
        // At the far left the text sits next to the gutter; -0.0 compares equal to 0, so the
        // negation above doesn't matter here.
        textOriginX = v == 0.0f ? gutter.getGutterWidth() : v;
        horizontalOffset = textOriginX;
    }

    refreshViewTransform();
}

// Zooms while holding one row at its place on screen. The scale isn't limited here; scaleViewBy()
// does that.
void TextEditor::setViewScale(float newScale)
{
    closeAutocomplete(true, {}, {});

    auto anchor = document.getNumSelections() > 0 ? document.getSelection(0).head : juce::Point<int>();
    const int first = getFirstVisibleLine();

    // The first caret is the anchor while its row is visible, otherwise the first visible row is.
    if (anchor.x < first || anchor.x >= first + getNumVisibleRows())
        anchor = {first, 0};

    const auto before = document.getPosition(anchor, TextDocument::Metric::baseline).transformedBy(viewTransform).y;
    viewScale = newScale;
    // The wrap width in document units depends on the scale and can change the row positions, so
    // it is renewed before the anchor is measured again.
    refreshLineBreakWidth();
    refreshViewTransform();
    const auto after = document.getPosition(anchor, TextDocument::Metric::baseline).transformedBy(viewTransform).y;
    // Scrolls back by the distance the anchor moved: from 200 to 250 gives -50. moveViewBy()
    // clamps, so near the document's ends the anchor may still shift.
    moveViewBy(0.0f, -(after - before));
}

void TextEditor::scaleViewBy(float factor)
{
    // Keeps the zoom between 0.5 and 4: scale 3 with factor 1.5 gives 4.5 and is cut to 4.
    setViewScale(juce::jlimit(0.5f, 4.0f, factor * viewScale));
}

int TextEditor::getNumVisibleRows() const
{
    const auto rowHeight = document.getRowHeight();
    // Counts unwrapped rows: a height of 600 at scale 2 with rows of 25 gives 12. The result is
    // rounded, and a row height of 0 gives 0 instead of a division by zero.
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
    // Clamps the offset just set, so a line near the end stops where the document's bottom meets
    // the view's.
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

    // The limits are worked out in document units here and scaled afterwards, whereas moveViewBy()
    // works in pixels throughout.
    const auto lower = juce::jmin((float)getHeight() / viewScale - document.getBounds().getHeight(), 0.0f);
    verticalOffset = viewScale * juce::jlimit(lower, 0.0f, target);
    refreshViewTransform();
}

void TextEditor::displayedLineRangeChanged(juce::Range<int> newRange)
{
    // The change came from refreshViewTransform() itself, so the view already shows these rows.
    if (insertingText)
        return;

    // Centres on the middle of the range: rows 10 to 30 centre on 20.
    centreOnLine((float)(newRange.getStart() + newRange.getLength() / 2), true);
}

void TextEditor::keepCaretInView()
{
    if (getWidth() <= 0 || getHeight() <= 0 || document.getNumSelections() == 0)
        return;

    // With several selections the view follows the last one in the list.
    const auto head = document.getSelection(document.getNumSelections() - 1).head;
    auto& folds = document.getFoldableLineRangeHolder();

    // A folded row has no height of its own, so its fold is opened before the caret is measured.
    if (folds.isFolded(head.x))
        folds.unfold(head.x);

    const auto glyph =
        document.getGlyphBounds(head, GlyphArrangementArray::afterLastCharacter).transformedBy(viewTransform);
    const auto G = gutter.getGutterWidth();

    // Shifts by exactly the overhang: a glyph ending at 820 in a width of 800 lowers the offset by
    // 20, and one starting at 30 behind a gutter of 40 raises it by 10.
    if (glyph.getRight() > (float)getWidth())
        horizontalOffset -= glyph.getRight() - (float)getWidth();
    else if (G > 0.0f && G > glyph.getX())
        horizontalOffset -= glyph.getX() - G;

    // Brings the changed horizontal offset into viewTransform before top and bottom are measured
    // with it.
    moveViewBy(0.0f, 0.0f);

    const auto top = juce::Point<float>(0.0f, document.getVerticalPosition(head.x, TextDocument::Metric::top))
                         .transformedBy(viewTransform)
                         .y;
    const auto bottom = juce::Point<float>(0.0f, document.getVerticalPosition(head.x, TextDocument::Metric::bottom))
                            .transformedBy(viewTransform)
                            .y;
    // While the search box is open, twice its height is kept free at the bottom so that it doesn't
    // cover the caret's row.
    const auto h = (float)getHeight() - (searchBox != nullptr ? 2.0f * (float)searchBox->getHeight() : 0.0f);

    // The top edge is checked first, so a row taller than the view is aligned by its top.
    if (top < 0.0f)
        moveViewBy(0.0f, -top);
    else if (bottom > h)
        moveViewBy(0.0f, h - bottom);
}

void TextEditor::refreshLineBreakWidth()
{
    // Converts pixels to document units: a width of 840 with a gutter of 40 at scale 2 wraps at
    // 400. The value -1 turns wrapping off.
    const int w = lineBreaksEnabled ? (int)(((float)lineBreakWidth - gutter.getGutterWidth()) / viewScale) : -1;
    document.setMaxLineWidth(w);
}

void TextEditor::refreshLayout()
{
    // The sizes and wrap width come first, because moveViewBy() clamps against the document height
    // that results from them.
    resized();
    moveViewBy(0.0f, 0.0f);
}

// Cuts the vertical bar and then the line-break strip off the right edge; what remains in b is the
// text area. Each cut is limited to what is left, so a tiny editor gives no negative sizes.
void TextEditor::resized()
{
    auto b = getLocalBounds();
    caret.setBounds(b);
    verticalScrollBar.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), 14)));

    if (lineBreaksEnabled)
        linebreakDisplay.setBounds(b.removeFromRight(juce::jmin(b.getWidth(), 15)));

    linebreakDisplay.setVisible(lineBreaksEnabled);
    lineBreakWidth = (int)((float)b.getWidth() - 6.0f - 10.0f);
    // Applied before the highlight's outline is updated, since a new wrap width moves the rows the
    // outline follows.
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
        // The box grows with the zoom: at scale 1 and a line height of 25 it is 35 high, but never
        // higher than the editor.
        const int h = juce::jmin(getHeight(), (int)(scaleOf(viewTransform) * lineHeight * 1.2f + 5.0f));
        searchBox->setBounds(getLocalBounds().removeFromBottom(h));
    }
}

//==============================================================================
// markers

void TextEditor::showError(const juce::String& message)
{
    // An empty message removes the current error; any other replaces it, so there is one at a
    // time, while warnings add up until clearErrorLines().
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
        // Starts one character before the first line, on the end of the line above; at the
        // document start it stays at 0.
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
    // Compares absolute character indices, so a range over several lines needs one test. The start
    // is included and the end is not.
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
    // All three must hold: more than 10 counted listeners on the document, more than 2000 lines,
    // and an editor that isn't on screen. Edits then just set refreshSkipped instead of
    // rebuilding.
    return CoallescatedCodeDocumentListener::getNumListeners(codeDocument) > 10 && codeDocument.getNumLines() > 2000 &&
           !isShowing();
}

void TextEditor::activateAndFocus()
{
    // also after edits that came while it was inactive
    if (isInactive() || refreshSkipped)
    {
        refreshSkipped = false;
        // An empty range makes invalidate() rebuild all rows and keeps the autocomplete timer from
        // starting.
        refreshAfterEdit({0, 0});
    }

    grabKeyboardFocus();
}

void TextEditor::codeDocumentTextInserted(const juce::String& newText, int insertIndex)
{
    // Updated before the inactive check, so the count is right for a later deletion even when this
    // refresh is skipped.
    lastNumLines = codeDocument.getNumLines();

    if (isInactive())
    {
        refreshSkipped = true;
        return;
    }

    const int first = juce::CodeDocument::Position(codeDocument, insertIndex).getLineNumber();
    const int last = juce::CodeDocument::Position(codeDocument, insertIndex + newText.length()).getLineNumber();
    // The end is one past the last touched row: two lines inserted into row 4 touch rows 4 and 5
    // and give 4 to 6.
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

    // Goes first, because the view transform and the markers below measure the rows rebuilt here.
    document.invalidate(lines);

    // An edit within one line has length 1 and keeps the folds; one that adds or removes a line
    // feed rebuilds them.
    if (languageManager != nullptr && lines.getLength() > 1)
        rebuildFoldRanges();

    occurrenceRanges.clear();

    // A range as long as the whole document, such as a newly loaded text, doesn't count as typing
    // and opens no popup.
    if (!lines.isEmpty() && lines.getEnd() != lines.getStart() + codeDocument.getNumLines())
        autocompleteTimer.start();

    if (deferViewWork)
    {
        // Notes that the view is out of date, so that whoever set deferViewWork can catch up once
        // afterwards.
        viewWorkDeferred = true;
    }
    else
    {
        // typing goes on in an open popup: the autocomplete timer refreshes it with the new input
        const juce::ScopedValueSetter<bool> svs(keepAutocompleteOpen, true);
        refreshViewTransform();
    }

    // The markers' positions have moved with the edit, but their cached underlines have not.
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
        // While view work is deferred, a run of selection changes leaves a single note instead of
        // scrolling and repainting for each.
        viewWorkDeferred = true;
        return;
    }

    highlight.updateOutline();
    caret.resetBlinkPhase();
    gutter.repaint();
    // The highlight is hidden as long as a parameter selection is current.
    highlight.setVisible(currentParameterSelection == nullptr);
    updateBracketMatch();
    // Comes last, since it may open a fold and scroll, which refreshes the view transform.
    keepCaretInView();
}

// Looks at the character before the first caret and, when it closes something, searches backwards
// for its partner. The result is stored as two selections and a flag.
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

    // At column 0 there is no character before the caret on this row, and the row above isn't
    // consulted.
    if (p.y == 0)
    {
        clear();
        return;
    }

    --p.y;
    const auto c = document.getCharacter(p);
    const char* closers = ")}]>";
    const char* openers = "({[<";
    // Closers and openers pair up by index: '}' is at 1 and so is '{'. Any other character gives
    // -1, and a quote is handled as its own opener.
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
        // Starts on the closer itself, and the decrement in the loop steps past it, so it isn't
        // counted as nested.
        int col = row == p.x ? juce::jmin(p.y, (int)chars.size()) : (int)chars.size();

        while (--col >= 0)
        {
            const auto here = chars[(size_t)col];

            // For "(a(b))" with the caret at the end, the inner ')' raises nesting to 1, the inner
            // '(' lowers it to 0, and the first '(' is the match. Quotes don't nest, so the
            // nearest earlier one is taken.
            if (kind >= 0 && here == c)
            {
                ++nesting;
            }
            else if (here == opener)
            {
                if (nesting == 0)
                {
                    // Stored one past the opener, the same side on which the caret stands to the
                    // closer.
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
    // Also set when no opener was found; the match is then active with a default matchingBracket.
    bracketMatchActive = true;
}

//==============================================================================

void TextEditor::searchItemsChanged()
{
    if (document.getNumSelections() > 0)
    {
        const int line = document.getSelection(0).head.x;
        const int first = getFirstVisibleLine();

        // Scrolls only when the first selection's row is off screen, so stepping through visible
        // matches leaves the view still.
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
    // Components may only be repainted on the message thread, so the call is posted there and
    // dropped if the editor is gone by then.
    runa::SafeAsyncCall::callAsyncIfAlive(*this, [](TextEditor& e) { e.repaint(); });
}

void TextEditor::timerCallback()
{
    // Edits made between two ticks form one undo step. Both managers are split, as the document
    // may use a different one from the code document.
    codeDocument.newTransaction();
    document.getUndoManager()->beginNewTransaction();
}

void TextEditor::focusGained(juce::Component::FocusChangeType cause)
{
    if (focusCallback)
        focusCallback(true, cause);

    // Runs the caret's timer while the editor has focus; focusLost() stops it.
    caret.startTimer(50);
}

void TextEditor::focusLost(juce::Component::FocusChangeType cause)
{
    if (focusCallback)
        focusCallback(false, cause);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Covers focus on the markdown display itself or on a child of it.
    const bool intoHelp = focused != nullptr && (dynamic_cast<runa::SimpleMarkdownDisplay*>(focused) != nullptr ||
                                                 focused->findParentComponentOfClass<runa::SimpleMarkdownDisplay>());

    // A click into the help text keeps the popup open and the caret running, since closing would
    // take the help away while it is being read.
    if (!intoHelp)
    {
        closeAutocomplete(true, {}, {});
        caret.stopTimer();
        caret.repaint();
    }
}

juce::MouseCursor TextEditor::getMouseCursor()
{
    // The gutter isn't text, so it shows the normal arrow; the width is compared in editor pixels.
    return (float)getMouseXYRelative().x < gutter.getGutterWidth() ? juce::MouseCursor::NormalCursor
                                                                   : juce::MouseCursor::IBeamCursor;
}

} // namespace mcl

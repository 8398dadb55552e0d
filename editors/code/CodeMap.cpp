/*
 * Draws a miniature of the document, one small mark per visible character, and scrolls the
 * document when clicked or dragged. rebuild tokenises the whole text into entries with areas and
 * colours; paint picks those inside mapLines, the window of lines the map shows, and shifts them
 * to the top. updateMapLines derives that window from the displayed lines, and lineAtY and yOfLine
 * convert between it and pixels. A click sets a target line which the timer approaches, while a
 * drag moves the view directly. An optional preview shows the text around the hovered line at a
 * readable size.
 */
#include "editors/code/CodeMap.h"

#include "editors/code/FullEditor.h"
#include "editors/code/TextDocument.h"
#include "editors/code/TextEditor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace mcl
{

void CodeMap::DelayedUpdater::timerCallback()
{
    // Stopped first, so one start of the timer yields a single rebuild.
    stopTimer();
    map.rebuild();
}

CodeMap::CodeMap(TextDocument& d) : document(d)
{
    // The document must outlive the map, because the destructor unregisters from it and from its
    // code document.
    document.addSelectionListener(this);
    document.getCodeDocument().addListener(this);
}

CodeMap::~CodeMap()
{
    document.removeSelectionListener(this);
    document.getCodeDocument().removeListener(this);
}

float CodeMap::getAlphaFor(juce::juce_wchar c)
{
    // The hash gives equal characters equal alphas, so repeated words look alike in the map. The
    // result lies between 0.4 and 1: a remainder of 100 gives 0.32 + 0.4 = 0.72, and sums above 1
    // are clipped.
    const auto hash = (uint32_t)((uint32_t)c * 120954801u);
    const auto h = (float)(hash % 313u) / 313.0f;
    return juce::jlimit(0.0f, 1.0f, h + 0.4f);
}

bool CodeMap::isActive() const
{
    return document.getCodeDocument().getNumLines() < maxLines;
}

void CodeMap::rebuild()
{
    entries.clear();
    auto& doc = document.getCodeDocument();
    const int numLines = doc.getNumLines();

    // The entries are already cleared, so paint draws nothing in this state. The dirty flag lets
    // visibilityChanged make up for the skipped rebuild.
    if (numLines >= maxLines || !isShowing())
    {
        dirty = true;
        return;
    }

    dirty = false;

    int longest = 0;

    for (int i = 0; i < numLines; ++i)
        longest = juce::jmax(longest, doc.getLine(i).trimCharactersAtEnd("\r\n").length());

    // Rows are at least 2 pixels high: a map 300 high holds up to 150 rows, while a document of 50
    // lines gets rows of 6 pixels.
    const int rows = juce::jmin(getHeight() / 2, numLines);
    // The longest line fills the width, less 3 pixels on each side, but counts as 80 columns at
    // most; longer lines run past the right edge. The lower limit of 1 avoids a division by zero
    // in an empty document.
    columnWidth = (float)(getWidth() - 6) / (float)juce::jlimit(1, 80, longest);
    rowHeight = rows > 0 ? (float)getHeight() / (float)rows : 0.0f;

    auto* fe = findParentComponentOfClass<FullEditor>();
    auto* tokeniser = fe != nullptr ? fe->editor.getCodeTokeniser() : nullptr;

    if (tokeniser != nullptr && rows > 0 && columnWidth > 0.0f)
    {
        const auto& scheme = fe->editor.getColourScheme();
        juce::CodeDocument::Iterator it(doc);

        while (!it.isEOF())
        {
            const auto startPosition = it.toPosition();
            const int type = tokeniser->readNextToken(it);
            const int end = it.getPosition();

            // A tokeniser that consumes nothing would keep this loop running forever.
            if (end == startPosition.getPosition())
                break;

            const auto colour = juce::isPositiveAndBelow(type, scheme.types.size()) ? scheme.types[type].colour
                                                                                    : juce::Colours::transparentBlack;
            int line = startPosition.getLineNumber();
            int column = startPosition.getIndexInLine();
            const auto text = doc.getTextBetween(startPosition, it.toPosition());
            // Line, column and position are advanced by hand for each character, since one token
            // can span several lines.
            int position = startPosition.getPosition();

            for (auto p = text.getCharPointer(); !p.isEmpty(); ++position)
            {
                const auto c = p.getAndAdvance();

                Entry e;
                e.line = line;
                e.position = position;
                // Laid out from the top of the document, regardless of scrolling; paint subtracts
                // the offset of the window.
                e.area = {(float)column * columnWidth + 3.0f, (float)line * rowHeight, columnWidth, rowHeight};

                // Whitespace keeps an entry although it has no mark, because paint uses its area
                // to show selections.
                if (juce::CharacterFunctions::isWhitespace(c))
                    e.colour = juce::Colours::transparentBlack;
                else
                {
                    e.colour = colour.withAlpha(getAlphaFor(c));
                    e.upperCase = juce::CharacterFunctions::isUpperCase(c);
                }

                entries.push_back(e);

                // a carriage return before a line feed belongs to the same break
                if (c == '\n' || (c == '\r' && *p != '\n'))
                {
                    ++line;
                    column = 0;
                }
                else
                    ++column;
            }
        }
    }

    // The window depends on the map's height and the line count, both of which may have changed
    // since it was last computed.
    updateMapLines(displayedLines);
    repaint();
}

void CodeMap::visibilityChanged()
{
    if (isVisible() && dirty)
        rebuild();
}

int CodeMap::lineAtY(float y) const
{
    if (getHeight() <= 0)
        return mapLines.getStart();

    return (int)(y / (float)getHeight() * (float)mapLines.getLength() + (float)mapLines.getStart());
}

float CodeMap::yOfLine(int line) const
{
    // Lines outside the window clamp to the top or bottom edge, so the boxes paint draws between
    // two lines stay inside the map.
    if (line < mapLines.getStart())
        return 0.0f;

    if (line >= mapLines.getEnd() || mapLines.isEmpty())
        return (float)getHeight();

    return (float)(line - mapLines.getStart()) / (float)mapLines.getLength() * (float)getHeight();
}

void CodeMap::updateMapLines(juce::Range<int> displayed)
{
    const int n = document.getCodeDocument().getNumLines();

    if (n > maxLines - 1)
        return;

    displayedLines = displayed;
    const int s = displayed.getStart(), e = displayed.getEnd();
    // The lines that fit beyond the displayed ones are shared out above and below by scroll
    // position, so the window slides along as the document scrolls. With height 400, 1000 lines
    // and 500 to 540 displayed, extra is 160 and f is 0.5, which gives 420 to 620.
    const int extra = juce::jmin(getHeight() / 2, n) - (e - s);
    const double f = n > 0 ? (double)s / (double)n : 0.0;
    int start = s - juce::roundToInt(extra * f);
    int end = juce::jmax(start, e + juce::roundToInt((1.0 - f) * extra));

    // The window is shifted rather than cut: -10 to 190 becomes 0 to 200.
    if (start < 0)
    {
        end = juce::jmax(0, end - start);
        start = 0;
    }

    if (end > n)
    {
        const int d = end - n;
        start -= d;
        end = juce::jmax(start, end - d);
    }

    mapLines = {start, end};

    // Moved as a whole, so the length survives; setDisplayedStart uses it for the next scroll.
    if (e > n)
        displayedLines = displayedLines.movedToEndAt(n);

    repaint();
}

void CodeMap::paint(juce::Graphics& g)
{
    if (!isActive() || entries.empty() || getWidth() <= 0 || getHeight() < 2)
        return;

    juce::Array<juce::Range<int>> selectionRanges;
    auto& doc = document.getCodeDocument();

    for (const auto& s : document.getSelections())
    {
        if (s.isSingular())
            continue;

        const auto start = s.getStart(), end = s.getEnd();
        const int a = juce::CodeDocument::Position(doc, start.x, start.y).getPosition();
        const int b = juce::CodeDocument::Position(doc, end.x, end.y).getPosition();
        selectionRanges.add({a, b + 1});
    }

    std::sort(selectionRanges.begin(), selectionRanges.end(),
              [](auto x, auto y) { return x.getStart() < y.getStart(); });

    // Needs the sorted order, and runs backwards so that removing an item leaves the smaller
    // indices valid. Ranges that meet exactly are joined: 5 to 9 and 9 to 12 become 5 to 12.
    for (int i = selectionRanges.size() - 1; i > 0; --i)
    {
        if (selectionRanges[i - 1].getEnd() == selectionRanges[i].getStart())
        {
            selectionRanges.getReference(i - 1).setEnd(selectionRanges[i].getEnd());
            selectionRanges.remove(i);
        }
    }

    const auto& folds = document.getFoldableLineRangeHolder();
    juce::RectangleList<float> selectionArea;
    bool first = true;
    float offset = 0.0f;

    for (const auto& e : entries)
    {
        if (folds.isFolded(e.line) || !mapLines.contains(e.line))
            continue;

        // The first entry inside the window sets the offset that brings its row to the top edge.
        // This relies on the entries being in document order.
        if (first)
        {
            offset = e.area.getY();
            first = false;
        }

        const auto area = e.area.translated(0.0f, -offset);

        // Each selected character adds a strip from the left edge to its own right end. The
        // rectangle list keeps its areas free of overlaps, so the translucent fill below does not
        // build up.
        for (const auto& r : selectionRanges)
            if (r.contains(e.position))
                selectionArea.add(juce::Rectangle<float>(0.0f, area.getY(), area.getRight(), area.getHeight()));

        if (e.colour.isTransparent())
            continue;

        const float alpha = displayedLines.contains(e.line) ? 1.0f : 0.4f;
        g.setColour(e.colour.withMultipliedAlpha(alpha));

        const float markHeight = 0.75f * area.getHeight();
        auto mark = area.withHeight(markHeight).withWidth(0.8f * area.getWidth());

        // Everything but upper-case letters loses the top third of its mark, so capitals stand
        // taller.
        if (!e.upperCase)
            mark = mark.withTrimmedTop(0.33f * markHeight);

        g.fillRect(mark);
    }

    g.setColour(juce::Colour(0xff0000ff).withAlpha(0.4f));
    g.fillRectList(selectionArea);

    const auto top = yOfLine(displayedLines.getStart());
    const auto box = juce::Rectangle<float>(0.0f, top, (float)getWidth(), yOfLine(displayedLines.getEnd()) - top);
    g.setColour(juce::Colour(0xff808080).withAlpha(0.2f));
    g.fillRoundedRectangle(box, 1.0f);
    g.drawRoundedRectangle(box, 1.0f, 1.0f);

    // The band spans half a view on either side of the hovered line, about what a click there
    // would bring into view.
    if (hoveredLine != -1 && !dragging)
    {
        const int h = displayedLines.getLength() / 2;
        const auto y0 = yOfLine(hoveredLine - h);
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.fillRect(0.0f, y0, (float)getWidth(), yOfLine(hoveredLine + h) - y0);
    }
}

void CodeMap::setHoverPreviewEnabled(bool shouldBeEnabled)
{
    hoverPreviewEnabled = shouldBeEnabled;

    if (!shouldBeEnabled)
        deleteHoverPreview();
}

void CodeMap::deleteHoverPreview()
{
    if (hoverPreview == nullptr)
        return;

    // The animator fades a proxy of the component, so the preview can be destroyed right
    // afterwards.
    if (hoverPreview->isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(hoverPreview.get(), 200);

    hoverPreview.reset();
}

juce::Rectangle<int> CodeMap::getPreviewBounds(float mouseY) const
{
    auto* p = getParentComponent();

    if (p == nullptr)
        return {};

    const int W = p->getWidth(), H = p->getHeight();
    const int M = getWidth(), Hm = getHeight();
    const int left = W - juce::jmin(W, M);
    // A third of the parent's width, limited to 600 and to the room left of the map, with the
    // parent's proportions. A parent of 1200 x 800 with a map 150 wide gives w 400, h 267 and x
    // 650.
    const int w = juce::jmax(0, juce::jmin(left, W / 3, 600));
    const int h = W > 0 ? juce::roundToInt((double)w * H / W) : 0;
    const int x = left - w;
    const float ratio = Hm > 0 ? mouseY / (float)Hm : 0.0f;
    // The preview slides with the mouse: at the top of the map y is 0, at the bottom H - h, which
    // aligns the lower edges.
    const int y = juce::roundToInt(juce::jmin((float)H, ratio * (float)(H - h)));
    return {x, y, w, h};
}

void CodeMap::mouseMove(const juce::MouseEvent& e)
{
    hoveredLine = lineAtY((float)e.getPosition().y);

    if (hoverPreviewEnabled && hoverPreview == nullptr)
    {
        if (auto* p = getParentComponent())
        {
            hoverPreview = std::make_unique<HoverPreview>(*this, hoveredLine);
            hoverPreview->setBounds(getPreviewBounds((float)e.getPosition().y));
            hoverPreview->setAlpha(0.0f);
            p->addAndMakeVisible(hoverPreview.get());
            // Must follow setBounds, as the previewed lines are computed from the component's
            // height; the constructor only stores the line.
            hoverPreview->setCentreLine(hoveredLine);
            juce::Desktop::getInstance().getAnimator().fadeIn(hoverPreview.get(), 600);
        }
    }
    else if (hoverPreview != nullptr)
    {
        hoverPreview->setBounds(getPreviewBounds((float)e.getPosition().y));
        hoverPreview->setCentreLine(hoveredLine);
    }

    repaint();
}

void CodeMap::mouseExit(const juce::MouseEvent&)
{
    hoveredLine = -1;
    deleteHoverPreview();
    repaint();
}

void CodeMap::showWidthMenu()
{
    // Declared before the menu that points to it, so it is destroyed after the menu.
    runa::PopupLookAndFeel laf;
    juce::PopupMenu m;
    m.setLookAndFeel(&laf);
    m.addItem(1, "Small Width", true, getWidth() < 100);
    m.addItem(2, "Normal Width", true, getWidth() > 100);
    m.addItem(3, "Enable Hover Preview", true, hoverPreviewEnabled);

    switch (runa::DialogPresenter::getCurrent().showMenu(m, this))
    {
    case 1:
        FullEditor::saveSetting(this, "MapWidth", 75);
        break;
    case 2:
        FullEditor::saveSetting(this, "MapWidth", 150);
        break;
    case 3:
        FullEditor::saveSetting(this, "EnableHover", !hoverPreviewEnabled);
        break;
    default:
        break;
    }
}

void CodeMap::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showWidthMenu();
        return;
    }

    deleteHoverPreview();
    // The animation works with the middle line of the view; timerCallback and mouseUp subtract
    // half the length again to get the first line.
    currentLine = (float)displayedLines.getStart() + (float)displayedLines.getLength() * 0.5f;
    targetLine = (float)lineAtY((float)e.getPosition().y);
    startTimer(animationIntervalMilliseconds);
}

void CodeMap::setDisplayedStart(int start)
{
    // Scrolls through the document and keeps the length of the view; displayedLines itself is not
    // touched here.
    const int length = displayedLines.getLength();
    document.setDisplayedLineRange({start, start + length});
}

void CodeMap::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || !e.mouseWasDraggedSinceMouseDown())
        return;

    // The first real drag ends the click animation, which would otherwise keep pulling the view
    // towards targetLine. With the timer stopped, mouseUp does not jump there either.
    if (!dragging)
    {
        dragging = true;
        stopTimer();
    }

    const int n = document.getCodeDocument().getNumLines();
    const float ratio = getHeight() > 0 ? (float)e.getPosition().y / (float)getHeight() : 0.0f;
    const int line = juce::jlimit(0, n, (int)(ratio * (float)n));
    setDisplayedStart(line - displayedLines.getLength() / 2);
    hoveredLine = lineAtY((float)e.getPosition().y);
    repaint();
}

void CodeMap::mouseUp(const juce::MouseEvent&)
{
    dragging = false;

    // Released before the animation has arrived, so the view goes to the target at once.
    if (isTimerRunning())
    {
        stopTimer();

        if (targetLine >= 0.0f)
            setDisplayedStart((int)targetLine - displayedLines.getLength() / 2);
    }
}

void CodeMap::timerCallback()
{
    // Each tick halves the remaining distance: from 100 towards 200 it passes 150, 175 and 187.5.
    currentLine = (currentLine + targetLine) * 0.5f;

    // the halving converges in floats; stop once it is within a hair of the goal
    if (std::abs(currentLine - targetLine) < 1.0e-3f)
    {
        currentLine = targetLine;
        stopTimer();
    }

    if (currentLine >= 0.0f)
        setDisplayedStart((int)currentLine - displayedLines.getLength() / 2);
}

//==============================================================================

CodeMap::HoverPreview::HoverPreview(CodeMap& parentMap, int line) : map(parentMap), centreLine(line)
{
    setInterceptsMouseClicks(false, false);
}

void CodeMap::HoverPreview::setCentreLine(int line)
{
    centreLine = line;
    const float fontHeight = juce::jmax(1.0f, map.document.getFontHeight());
    const int half = (int)((float)getHeight() / fontHeight * 0.5f);
    previewLines = {line - half, juce::jmax(line - half, line + half)};

    // Near the top the range is moved, not cut, so the preview stays filled.
    if (previewLines.getStart() < 0)
        previewLines = previewLines.movedToStartAt(0);

    repaint();
}

void CodeMap::HoverPreview::paint(juce::Graphics& g)
{
    auto& doc = map.document;
    auto* fe = map.findParentComponentOfClass<FullEditor>();
    auto* tokeniser = fe != nullptr ? fe->editor.getCodeTokeniser() : nullptr;
    const int a =
        juce::jmax(0, doc.getFoldableLineRangeHolder().getNearestLineStartOfAnyRange(previewLines.getStart()));
    // The end is exclusive, hence one more than the last previewed line, which the loop below
    // still tokenises.
    const juce::Range<int> rows(a, juce::jmax(a, previewLines.getEnd() + 1));

    if (tokeniser != nullptr)
    {
        juce::Array<Selection> zones;
        juce::CodeDocument::Iterator it(juce::CodeDocument::Position(doc.getCodeDocument(), a, 0));

        while (it.getLine() <= previewLines.getEnd() && !it.isEOF())
        {
            const auto start = it.toPosition();
            const int type = tokeniser->readNextToken(it);

            // Stops at a tokeniser that makes no progress, as in rebuild.
            if (it.getPosition() == start.getPosition())
                break;

            Selection zone(start, it.toPosition());
            zone.token = type;
            zones.add(zone);
        }

        // The drawing loop at the end fetches glyphs by token type, so the types have to be stored
        // in the document before it runs.
        doc.clearTokens(rows);
        doc.applyTokens(rows, zones);
    }

    juce::Rectangle<float> textArea;

    for (int row = previewLines.getStart(); row <= previewLines.getEnd(); ++row)
        textArea = textArea.getUnion(doc.getBoundsOnRow(row, {0, doc.getNumColumns(row)}, 0).getBounds());

    const auto bounds = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xee333333));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 4.0f, 1.0f);

    if (fe == nullptr)
        return;

    // Starting 10 units left of and above the text leaves a margin, which is scaled along with the
    // text because the translation comes first.
    const auto origin = textArea.getTopLeft() - juce::Point<float>(10.0f, 10.0f);
    const auto transform = juce::AffineTransform::translation(-origin.x, -origin.y).scaled(1.0f / (1.5f / scale));

    const auto& scheme = fe->editor.getColourScheme();

    // One pass per token type, so each colour is set once and draws all glyphs of its type in the
    // area.
    for (int i = 0; i < scheme.types.size(); ++i)
    {
        g.setColour(scheme.types[i].colour);
        doc.findGlyphsIntersecting(textArea, i).draw(g, transform);
    }
}

} // namespace mcl

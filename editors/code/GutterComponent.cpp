/*
 * Draws the strip beside the code and turns clicks on it into fold toggles and breakpoint changes.
 * Painting and hit finding share one view transform: the document gives rows in its own
 * coordinates, getRowBounds maps them into the gutter, and findRowAt maps a click back.
 * Breakpoints hold positions that move with the text, so their line numbers are read afresh at
 * each use. Edits made in the popup arrive through juce::Value listeners and end in
 * sendBreakpointChange, as clicks that add or remove breakpoints do. Before a compile,
 * injectBreakpointCode puts script calls in front of the affected lines. Script lines come in
 * one-based (blinks, execution stop), while rows and breakpoints count from zero.
 */
#include "editors/code/GutterComponent.h"

#include "core/gui/SafeAsyncCall.h"
#include "editors/code/TextEditor.h"
#include "frontend/GlobalTypefaces.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/PixelAlignedGraphics.h"

#include <cmath>

namespace mcl
{

namespace
{

const juce::Colour gutterColour(0xff2f2f2f);
const juce::Colour dotBlockColour(0xff88bec5);
const juce::Colour green(0xff90ffb1);

/** A script text on one line, so that the injected calls keep the line count. */
juce::String onOneLine(const juce::String& text)
{
    // The pair is replaced first so that it gives one space, not two: "a\r\nb" becomes "a b". Lone
    // breaks then become a space each.
    return text.replace("\r\n", " ").replaceCharacters("\r\n", "  ");
}

// Falls back to the platform's default monospaced font when the global code typeface is null.
juce::Font codeFont(float height)
{
    if (auto tf = runa::GlobalTypefaces::globalCodeRegularTypeface())
        return juce::Font(tf).withHeight(height);

    return juce::Font(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}

/** The colours of the breakpoint editors and the injected-code view. */
void setCodeViewColours(juce::TextEditor& ed)
{
    ed.setFont(codeFont(14.0f));
    ed.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    ed.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    ed.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    ed.setColour(juce::TextEditor::highlightColourId, green.withAlpha(0.4f));
    ed.setColour(juce::TextEditor::focusedOutlineColourId, green.withAlpha(0.8f));
    ed.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
}

/** The lines of a text; a line feed, a carriage return with a line feed, or a lone carriage return ends one. */
juce::StringArray splitLines(const juce::String& code)
{
    // Breakpoint line numbers index this list, so it has to count lines as the document does. The
    // list has at least one element, and "a\nb\n" gives "a", "b" and an empty last line, which
    // lets a later join restore the final break.
    juce::StringArray lines;
    auto p = code.getCharPointer();
    auto start = p;

    for (;;)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();

        if (c == 0 || c == '\n' || c == '\r')
        {
            // Added before the test for the end, so the text after the last break is kept even
            // when it is empty.
            lines.add(juce::String(start, here));

            if (c == 0)
                break;

            // Reading *p is valid here: c was not the terminator, so p points at the terminator at
            // the latest.
            if (c == '\r' && *p == '\n')
                ++p;

            start = p;
        }
    }

    return lines;
}

} // namespace

//==============================================================================

GutterComponent::Breakpoint::Breakpoint(juce::Value::Listener* l, int line, const juce::CodeDocument& doc)
    : listener(l), position(doc, line, 0)
{
    // Without this the position would stay at its first offset while text is inserted or deleted
    // above it.
    position.setPositionMaintained(true);

    for (auto* v : {&condition, &useCondition, &enabled, &logMessage, &breakWhenHit, &blinkWhenHit})
        v->addListener(listener);
}

GutterComponent::Breakpoint::~Breakpoint()
{
    // When the gutter was destroyed first, it has already taken itself off these values. The
    // removal then finds nothing, and the old pointer is compared but not called.
    for (auto* v : {&condition, &useCondition, &enabled, &logMessage, &breakWhenHit, &blinkWhenHit})
        v->removeListener(listener);
}

juce::String GutterComponent::Breakpoint::getCondition() const
{
    // "true" doubles as the mark for "unconditional": getInjectedCode compares against it to leave
    // out the if. The typed condition stays stored while it is switched off.
    return (bool)useCondition.getValue() ? condition.toString() : juce::String("true");
}

bool GutterComponent::Breakpoint::hasCondition() const
{
    // Looks at the text alone, so a breakpoint keeps its diamond while its condition is switched
    // off.
    return condition.toString() != "true";
}

juce::Path GutterComponent::Breakpoint::createPath() const
{
    juce::Path p;

    if (hasCondition())
    {
        p.startNewSubPath(0.0f, 0.5f);
        p.lineTo(0.5f, 0.0f);
        p.lineTo(1.0f, 0.5f);
        p.lineTo(0.5f, 1.0f);
        p.closeSubPath();
    }
    else
    {
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
    }

    return p;
}

// With condition "i > 3", message "i", break on and blink off, the line "x = 1;" becomes "if(i >
// 3){ Console.print(i); }Console.stop(i > 3); x = 1;". A new breakpoint with its default values
// gives "Console.stop(true); x = 1;".
juce::String GutterComponent::Breakpoint::getInjectedCode(const juce::String& line) const
{
    if (!(bool)enabled.getValue())
        return line;

    juce::String code;
    // A line break inside the condition or message would push the following script lines down, and
    // line numbers would no longer match the editor.
    const auto c = onOneLine(getCondition());
    const auto message = onOneLine(logMessage.toString());
    const bool blink = (bool)blinkWhenHit.getValue();

    if (message.isNotEmpty() || blink)
    {
        if (c != "true")
            code << "if(" << c << "){ ";

        if (blink)
            code << "Console.blink(); ";

        if (message.isNotEmpty())
            code << "Console.print(" << message << "); ";

        if (c != "true")
            code << "}";
    }

    // The stop call stands outside the if and gets the condition as its argument, so it is
    // injected whether or not there is a condition.
    if ((bool)breakWhenHit.getValue())
        code << "Console.stop(" << c << "); ";

    return code + line;
}

//==============================================================================

void GutterComponent::BlinkHandler::addBlink(int oneBasedLine)
{
    // Restarts the interval when the timer already runs. A line that blinks again gets a second
    // entry with its own fade, painted over the first.
    startTimer(30);
    entries.add({oneBasedLine, 0.4f});
    gutter.repaint();
}

// Does not repaint; injectBreakpointCode, which calls it, asks for the repaint itself.
void GutterComponent::BlinkHandler::clear()
{
    entries.clear();
    stopTimer();
}

void GutterComponent::BlinkHandler::timerCallback()
{
    // From 0.4, an entry falls below the 0.001 limit at the 27th tick (0.4 x 0.8^27 is about
    // 0.00097), so a flash lasts about 0.8 seconds.
    for (auto& e : entries)
        e.alpha *= 0.8f;

    entries.removeIf([](const Entry& e) { return e.alpha < 0.001f; });
    // Comes after the removal and also runs on the last tick, so that the faded flash is wiped
    // from the screen before the timer stops.
    gutter.repaint();

    if (entries.isEmpty())
        stopTimer();
}

void GutterComponent::BlinkHandler::paintBlinks(juce::Graphics& g, const juce::Array<TextDocument::RowData>& rows) const
{
    for (const auto& e : entries)
    {
        if (e.alpha == 0.0f)
            continue;

        for (const auto& r : rows)
        {
            // Entries are one-based, rows zero-based. A line that is not among the painted rows
            // draws nothing but goes on fading.
            if (r.rowNumber + 1 != e.line)
                continue;

            const auto b = gutter.getRowBounds(r);
            g.setColour(juce::Colours::white.withAlpha(e.alpha));
            g.fillRect(0.0f, b.getY(), (float)gutter.getWidth(), b.getHeight());
        }
    }
}

//==============================================================================

GutterComponent::BreakpointPopup::BreakpointPopup(Breakpoint::Ptr b) : breakpoint(b)
{
    if (auto tf = runa::GlobalTypefaces::globalRegularTypeface())
        laf.setDefaultSansSerifTypeface(tf);

    setLookAndFeel(&laf);

    for (auto* ed : {&conditionEditor, &messageEditor})
    {
        setCodeViewColours(*ed);
        ed->setSelectAllWhenFocused(true);
        addAndMakeVisible(*ed);
    }

    // The false keeps the editors from sending a change message for this first fill.
    conditionEditor.setText(breakpoint->condition.toString(), false);
    messageEditor.setText(breakpoint->logMessage.toString(), false);

    const auto commit = [this](juce::TextEditor& ed, juce::Value& target)
    {
        // The callback outlives this constructor, so it may only refer to things that live as long
        // as the popup: the editor is a member, and the value belongs to the breakpoint that the
        // popup's pointer keeps alive. Text reaches the breakpoint on Return; closing the box in
        // another way drops it.
        ed.onReturnKey = [this, &ed, &target]
        {
            target.setValue(ed.getText());

            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };
    };

    commit(conditionEditor, breakpoint->condition);
    commit(messageEditor, breakpoint->logMessage);

    // The switches share their value with the breakpoint, so a click takes effect at once, unlike
    // the two text fields that wait for Return.
    useConditionButton.getToggleStateValue().referTo(breakpoint->useCondition);
    breakButton.getToggleStateValue().referTo(breakpoint->breakWhenHit);
    blinkButton.getToggleStateValue().referTo(breakpoint->blinkWhenHit);

    for (auto* t : {&useConditionButton, &breakButton, &blinkButton})
        addAndMakeVisible(*t);

    // A Value of the popup's own on the same source, so that the popup can listen without touching
    // the gutter's listener on the breakpoint. Adding a listener does not call it, hence the
    // explicit first refresh.
    useConditionValue.referTo(breakpoint->useCondition);
    useConditionValue.addListener(this);
    refreshConditionEditor();
    setSize(300, 178);
}

GutterComponent::BreakpointPopup::~BreakpointPopup()
{
    useConditionValue.removeListener(this);
    // laf is declared after the editors and buttons and so is destroyed before them; it has to be
    // detached while it still exists.
    setLookAndFeel(nullptr);
}

void GutterComponent::BreakpointPopup::refreshConditionEditor()
{
    // Switching the condition off greys and locks the field but leaves its text in place for when
    // it is switched on again.
    const bool on = (bool)breakpoint->useCondition.getValue();
    conditionEditor.setColour(juce::TextEditor::textColourId, on ? juce::Colours::white : juce::Colour(0xff808080));
    conditionEditor.setText(conditionEditor.getText(), false);
    conditionEditor.setEnabled(on);
}

void GutterComponent::BreakpointPopup::valueChanged(juce::Value&)
{
    refreshConditionEditor();
}

void GutterComponent::BreakpointPopup::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    g.setFont(runa::getCurrentRegularFont(14.0f));
    g.drawText("Edit condition for breakpoint", getLocalBounds().removeFromTop(20), juce::Justification::centred);
}

void GutterComponent::BreakpointPopup::resized()
{
    auto b = getLocalBounds().reduced(5);
    // Leaves room for the title that paint draws in the top 20 pixels. At the set size of 300 x
    // 178, the rows below share 168 pixels after the margin and use 150 of them, this one
    // included.
    b.removeFromTop(20);
    conditionEditor.setBounds(b.removeFromTop(28));
    b.removeFromTop(8);
    useConditionButton.setBounds(b.removeFromTop(20));
    b.removeFromTop(18);
    messageEditor.setBounds(b.removeFromTop(28));
    b.removeFromTop(8);
    auto row = b.removeFromTop(20);
    breakButton.setBounds(row.removeFromLeft(row.getWidth() / 2));
    blinkButton.setBounds(row);
}

//==============================================================================

GutterComponent::GutterComponent(TextDocument& d) : document(d)
{
    setWantsKeyboardFocus(true);
    // The document is held by reference and is called again in the destructor, so it has to
    // outlive the gutter.
    document.addFoldListener(this);
}

GutterComponent::~GutterComponent()
{
    document.removeFoldListener(this);
    blinkHandler.stopTimer();
    // the values of breakpoints kept alive elsewhere (an open popup) no longer reach this gutter
    for (auto* b : breakpoints)
        for (auto* v :
             {&b->condition, &b->useCondition, &b->enabled, &b->logMessage, &b->breakWhenHit, &b->blinkWhenHit})
            v->removeListener(this);
}

// With 120 lines, log10 rounds down to 2, giving 6 character widths. At 8 pixels per character,
// font height 16 and at least one breakpoint that is 48 + 9.6 = 57.6, doubled at scale 2. The
// width jumps at 10, 100 and 1000 lines and when the first breakpoint comes or the last one goes,
// so the editor's layout must be refreshed then.
float GutterComponent::getGutterWidth() const
{
    const int n = document.getCodeDocument().getNumLines();
    const auto digits = n >= 1 ? std::floor(std::log10((double)n)) : 0.0;
    const auto c = document.getCharacterRectangle().getWidth();
    const auto h = document.getFontHeight();
    const auto extra = breakpoints.isEmpty() ? 0.0f : 0.6f * h;
    return ((float)(digits + 4.0) * c + extra) * scale;
}

void GutterComponent::setViewTransform(const juce::AffineTransform& newTransform)
{
    transform = newTransform;
    // The determinant is the factor by which areas grow, so its root is the zoom: a uniform zoom
    // of 1.5 gives 2.25 and back 1.5. Rotation or mirroring does not disturb it.
    scale = std::sqrt(std::abs(transform.getDeterminant()));

    // The gutter divides by scale when it tests for the fold column, so zero or a non-finite value
    // must not get through.
    if (scale <= 0.0f || !std::isfinite(scale))
        scale = 1.0f;

    repaint();
}

// Takes only the vertical extent from the row; x and width are those of the strip, so horizontal
// scrolling does not move it.
juce::Rectangle<float> GutterComponent::getRowBounds(const TextDocument::RowData& row) const
{
    const auto width = juce::jmax(getGutterWidth(), 0.0f);

    if (row.bounds.getNumRectangles() == 1)
    {
        auto r = row.bounds.getRectangle(0);
        // Cuts up to 2.6 document units off the bottom of an unwrapped row, never more than its
        // height.
        r = r.withHeight(r.getHeight() - juce::jmin(r.getHeight(), 2.6f)).transformedBy(transform);
        return {0.0f, r.getY(), width, r.getHeight()};
    }

    const auto n = row.bounds.getNumRectangles();
    const auto y = n > 0 ? row.bounds.getRectangle(0).getY() : 0.0f;
    // A wrapped row counts one full line height plus one font height per further sub-line: with
    // font height 16, spacing 1.5 and 3 rectangles that is 24 + 32 = 56.
    const auto h = document.getFontHeight() * document.getLineSpacing() + (float)(n - 1) * document.getFontHeight();
    const auto r = juce::Rectangle<float>(0.0f, y, 0.0f, h).transformedBy(transform);
    return {0.0f, r.getY(), width, r.getHeight()};
}

bool GutterComponent::hitTest(int x, int)
{
    // The component may be wider than its strip, since blinks and the execution line are painted
    // across its full width. Clicks to the right of the strip are refused here and go to what lies
    // behind.
    return (float)x < getGutterWidth();
}

void GutterComponent::mouseMove(const juce::MouseEvent&)
{
    // Hover is not stored; paint reads the mouse position itself and therefore has to run again
    // after a move.
    repaint();
}

void GutterComponent::paint(juce::Graphics& g)
{
    const auto G = getGutterWidth();
    const auto* colourSource = getParentComponent() != nullptr ? getParentComponent() : this;
    const auto lineNumberColour = colourSource->findColour(juce::CodeEditorComponent::lineNumberTextId, true);
    auto& folds = document.getFoldableLineRangeHolder();

    g.setColour(gutterColour);
    g.fillRect(getLocalBounds().toFloat().withWidth(G));
    g.setColour(gutterColour.darker(0.2f));
    g.drawVerticalLine(juce::roundToInt(G) - 1, 0.0f, (float)getHeight());

    // The clip is in gutter pixels and the document searches in its own coordinates, so the
    // transform is undone first. Only the rows found here are painted.
    const auto clip = g.getClipBounds().toFloat().transformedBy(transform.inverted());
    const auto rows = document.findRowsIntersecting(clip);
    const auto rowHeight = document.getFontHeight() * document.getLineSpacing() * scale;
    runa::PixelAlignedGraphics pag(g, *this);
    const auto t = pag.getLineThickness();
    const auto mouse = getMouseXYRelative().toFloat();
    const bool mouseOver = isMouseOver(true);

    const auto fillLine = [&](float x0, float y0, float x1, float y1)
    {
        // a horizontal or vertical line one physical pixel thick
        if (y0 == y1)
            g.fillRect(juce::Rectangle<float>(x0, pag.snapY(y0), x1 - x0, t));
        else
            g.fillRect(juce::Rectangle<float>(pag.snapX(x0), y0, t, y1 - y0));
    };

    for (const auto& row : rows)
    {
        const auto b = getRowBounds(row);
        const int line = row.rowNumber;
        const auto type = folds.getLineType(line);
        const bool hovered = mouseOver && b.contains(mouse);

        if ((row.isRowSelected || line == markedLine) && !(hovered && type == FoldableLineRange::rangeStartClosed))
        {
            g.setColour(gutterColour.contrasting(0.1f));
            // getRowBounds may have trimmed the row's bottom, so the highlight is stretched back
            // to at least a full line.
            g.fillRect(b.withHeight(juce::jmax(rowHeight, b.getHeight())));
        }

        const auto stripWidth = juce::jmin(b.getWidth(), 15.0f * scale);
        const auto strip = b.withLeft(b.getRight() - stripWidth);
        auto colour = lineNumberColour.withBrightness(0.35f);

        if (folds.dotBlockLines[line])
        {
            g.setColour(dotBlockColour.withAlpha(0.05f));
            g.fillRect(b);
            colour = dotBlockColour;
        }

        const auto cx = strip.getCentreX();

        switch (type)
        {
        case FoldableLineRange::rangeStartOpen:
        case FoldableLineRange::rangeStartClosed:
        {
            const auto s = stripWidth - 4.0f * scale;
            const auto w = std::floor(s) * t;
            auto box = juce::Rectangle<float>(w, s).withCentre(strip.getCentre());
            box = box.withX(pag.snapX(box.getX()));

            // Looks one line ahead, so a fold start takes the block colour when the line after it
            // is marked, even if its own line is not.
            if (folds.dotBlockLines[line + 1])
                colour = dotBlockColour;

            if (type == FoldableLineRange::rangeStartClosed)
            {
                g.setColour(juce::Colours::white.withAlpha(0.2f));
                g.fillRect(box);
                colour = lineNumberColour.withBrightness(0.7f);
            }

            g.setColour(colour);
            g.drawRect(box, 1.0f);
            // The horizontal bar makes a minus for an open fold; the vertical bar added below for
            // a closed one turns it into a plus.
            fillLine(box.getX() + 2.0f * scale, box.getCentreY(), box.getRight() - 2.0f * scale, box.getCentreY());

            if (type == FoldableLineRange::rangeStartClosed)
            {
                fillLine(0.0f, b.getBottom(), b.getRight(), b.getBottom());
                fillLine(box.getCentreX(), box.getY() + 2.0f * scale, box.getCentreX(), box.getBottom() - 2.0f * scale);
            }
            break;
        }
        case FoldableLineRange::insideRange:
            g.setColour(colour);
            fillLine(cx, b.getY(), cx, b.getBottom());
            break;
        case FoldableLineRange::rangeEnd:
        {
            const auto y = b.getBottom() - 2.0f * scale;
            g.setColour(colour);
            fillLine(cx, b.getY(), cx, y);
            fillLine(cx, y, strip.getRight() - 3.0f * scale, y);
            break;
        }
        case FoldableLineRange::hiddenLine:
        case FoldableLineRange::none:
            break;
        }
    }

    g.setFont(document.getFont().withHeight(document.getFontHeight() * scale * 0.8f));
    g.setColour(lineNumberColour.withMultipliedAlpha(0.4f));
    // Numbers start at 5 and end 5 pixels before the 15-unit fold strip: with a gutter width of
    // 57.6 at scale 1 the width is 32.6, so they end at 37.6 and the strip starts at 42.6. A very
    // narrow gutter gives 0, not a negative width.
    const auto numberWidth = juce::jmax(G - juce::jmin(G, 15.0f * scale) - 10.0f, 0.0f);

    // A second pass, so that the row backgrounds of the first cannot cover a neighbour's number. A
    // wrapped row has its number beside its first rectangle.
    for (const auto& row : rows)
    {
        if (folds.isFolded(row.rowNumber) || row.bounds.isEmpty())
            continue;

        const auto r = row.bounds.getRectangle(0).transformedBy(transform);
        g.drawText(juce::String(row.rowNumber + 1), juce::Rectangle<float>(5.0f, r.getY(), numberWidth, r.getHeight()),
                   juce::Justification::centredRight, false);
    }

    // Without a stop this is -1, which matches no row.
    const int executionLine = getExecutionLine();

    for (const auto& row : rows)
    {
        if (row.rowNumber != executionLine)
            continue;

        g.setColour(juce::Colour(0xffff0000).withAlpha(0.05f));
        g.fillRect(0.0f, getRowBounds(row).getY(), (float)getWidth(), rowHeight);
    }

    for (auto* bp : breakpoints)
    {
        const int line = bp->getLineNumber();

        if (folds.getLineType(line) == FoldableLineRange::hiddenLine)
            continue;

        for (const auto& row : rows)
        {
            if (row.rowNumber != line)
                continue;

            const auto b = getRowBounds(row);
            // Leaves 6 units free on each side: a row height of 24 at scale 1 gives a 12 pixel
            // marker. Rows under 12 units give an empty box, for which the fit below is left out.
            const auto size = juce::jmax(rowHeight - 12.0f * scale, 0.0f);
            const juce::Rectangle<float> box(b.getX() + 6.0f * scale, b.getY() + 6.0f * scale, size, size);
            auto shape = bp->createPath();

            if (!box.isEmpty() && std::isfinite(box.getX()) && std::isfinite(box.getY()))
                shape.applyTransform(shape.getTransformToScaleToFit(box, true));

            // Filling needs both the breakpoint's own switch and the gutter's, which starts off.
            // Red tones stand for breakpoints that stop, blue for those that merely log or blink.
            if ((bool)bp->enabled.getValue() && fillEnabledBreakpoints)
            {
                g.setColour(juce::Colour((bool)bp->breakWhenHit.getValue() ? 0xff683333 : 0xff333368));
                g.fillPath(shape);
            }

            g.setColour(juce::Colours::white.withAlpha(0.4f));
            g.strokePath(shape, juce::PathStrokeType(1.0f));

            if (executionLine == line)
            {
                // The same 40 percent white a second time raises the outline's opacity to 64
                // percent (1 - 0.6 x 0.6), so the marker on the stopped line stands out.
                g.strokePath(shape, juce::PathStrokeType(1.0f));
                juce::Path arrow;
                arrow.addArrow({0.0f, 0.0f, 1.0f, 0.0f}, 0.3f, 1.0f, 0.5f);
                const auto inner = box.reduced(2.0f * scale);

                if (!inner.isEmpty())
                    arrow.applyTransform(arrow.getTransformToScaleToFit(inner, true));

                g.setColour(juce::Colours::white);
                g.fillPath(arrow);
            }
        }
    }

    blinkHandler.paintBlinks(g, rows);
}

// A row reaches from its top to the top of the next, so a click in the gap that getRowBounds
// leaves still counts. The last row may have no next top, so its height is worked out from its
// rectangles. rowArea is written only when a row is found.
int GutterComponent::findRowAt(juce::Point<float> position, juce::Rectangle<float>* rowArea) const
{
    const auto p = position.transformedBy(transform.inverted());
    const auto rows = document.findRowsIntersecting({0.0f, p.y, 1.0f, 1.0f});

    for (const auto& row : rows)
    {
        const auto top = document.getVerticalPosition(row.rowNumber, TextDocument::Metric::top);
        const auto bottom = document.getVerticalPosition(row.rowNumber + 1, TextDocument::Metric::top);
        const bool last = row.rowNumber == document.getNumRows() - 1;

        if (p.y >= top &&
            (p.y < bottom || (last && p.y < top + document.getRowHeight() * row.bounds.getNumRectangles())))
        {
            if (rowArea != nullptr)
                *rowArea = getRowBounds(row);

            return row.rowNumber;
        }
    }

    return -1;
}

void GutterComponent::mouseDown(const juce::MouseEvent& e)
{
    juce::Rectangle<float> rowArea;
    const int line = findRowAt(e.position, &rowArea);

    if (line < 0)
        return;

    hoverLine = line;

    // Measured from the right edge and unscaled, so the click zone grows with the zoom. It is 18
    // units wide, a little more than the 15 painted, and wins over the breakpoint actions.
    if ((getGutterWidth() - e.position.x) / scale <= foldColumnWidth)
    {
        document.getFoldableLineRangeHolder().toggleFoldState(line);
        return;
    }

    // Any of these keys deletes all breakpoints, whichever row was clicked, so this has to come
    // before the look at the row itself.
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isCommandDown())
    {
        removeAllBreakpoints();
    }
    else if (auto* b = getBreakpointAt(line))
    {
        if (e.mods.isRightButtonDown())
        {
            showBreakpointMenu(*b, rowArea);
            sendBreakpointChange();
        }
        else
        {
            // Several breakpoints can end up on one line when edits join lines, so all of them go.
            // Counting down keeps the remaining indices valid while elements are removed.
            for (int i = breakpoints.size(); --i >= 0;)
                if (breakpoints[i]->matchesLine(line))
                    breakpoints.remove(i);

            sendBreakpointChange();
        }
    }
    else
    {
        addBreakpoint(line);
    }

    // the gutter may have become wider or narrower
    if (auto* editor = findParentComponentOfClass<TextEditor>())
        editor->refreshLayout();

    repaint();
}

void GutterComponent::showBreakpointMenu(Breakpoint& b, juce::Rectangle<float> rowArea)
{
    // Declared before the menu that uses it, so that it is destroyed after it.
    runa::GlobalRunaLookAndFeel laf;
    juce::PopupMenu m;
    m.setLookAndFeel(&laf);
    m.addItem(1, (bool)b.enabled.getValue() ? "Disable Breakpoint" : "Enable Breakpoint");
    m.addItem(2, "Edit breakpoint");
    m.addItem(5, "Show injected code");
    m.addSeparator();
    m.addItem(3, "Delete all breakpoints");
    m.addItem(4, "Recompile when breakpoints change", true, recompileOnBreakpointChange);

    switch (runa::DialogPresenter::getCurrent().showMenu(m, nullptr))
    {
    case 1:
        b.enabled.setValue(!(bool)b.enabled.getValue());
        repaint();
        break;
    case 2:
        // The popup holds a counted pointer, so the breakpoint stays alive while the box is open
        // even if it is removed from the gutter meanwhile.
        if (auto* top = getTopLevelComponent())
            juce::CallOutBox::launchAsynchronously(std::make_unique<BreakpointPopup>(&b),
                                                   top->getLocalArea(this, rowArea).toNearestInt(), top);
        break;
    case 5:
        showInjectedCode(b, rowArea);
        break;
    case 3:
        // The list may hold the last reference to b, so b must not be used after this. The caller
        // sends the change once the menu returns, so it is not sent here.
        breakpoints.clear();
        break;
    case 4:
        recompileOnBreakpointChange = !recompileOnBreakpointChange;
        break;
    default:
        break;
    }
}

void GutterComponent::showInjectedCode(Breakpoint& b, juce::Rectangle<float> rowArea)
{
    auto* top = getTopLevelComponent();

    if (top == nullptr)
        return;

    auto view = std::make_unique<juce::TextEditor>();
    setCodeViewColours(*view);
    view->setReadOnly(true);
    // With an empty line, the result is the bare prefix that a compile would insert. A disabled
    // breakpoint has none.
    const auto text = b.getInjectedCode({});
    view->setText(text, false);
    view->setSize(juce::roundToInt(view->getFont().getStringWidthFloat(text) + 20.0f), 24);
    juce::CallOutBox::launchAsynchronously(std::move(view), top->getLocalArea(this, rowArea).toNearestInt(), top);
}

void GutterComponent::setFillEnabledBreakpoints(bool shouldFill)
{
    fillEnabledBreakpoints = shouldFill;
    repaint();
}

// Line and message go together: without a message the line becomes -1, which paint finds on no
// row.
void GutterComponent::setMarkedLine(int line, const juce::String& message)
{
    markedMessage = message;
    markedLine = message.isEmpty() ? -1 : line;
    repaint();
}

void GutterComponent::setExecutionPosition(int oneBasedLine)
{
    if (oneBasedLine == -1)
    {
        executionPosition.reset();
    }
    else
    {
        // kept on its own line: the last line of a text without a final line break has no line after it
        executionPosition.emplace(document.getCodeDocument(), juce::jmax(0, oneBasedLine - 1), 0);
        executionPosition->setPositionMaintained(true);
    }

    runa::SafeAsyncCall::callAsyncIfAlive(*this, [](GutterComponent& g) { g.repaint(); });
}

int GutterComponent::getExecutionLine() const
{
    return executionPosition.has_value() ? executionPosition->getLineNumber() : -1;
}

GutterComponent::Breakpoint* GutterComponent::getBreakpointAt(int line) const
{
    // If several share the line, the one added first is returned.
    for (auto* b : breakpoints)
        if (b->matchesLine(line))
            return b;

    return nullptr;
}

// Does not look for a breakpoint already on the line; mouseDown does that before it calls this.
void GutterComponent::addBreakpoint(int line)
{
    breakpoints.add(new Breakpoint(this, line, document.getCodeDocument()));
    sendBreakpointChange();
}

void GutterComponent::removeAllBreakpoints()
{
    breakpoints.clear();
    sendBreakpointChange();
}

bool GutterComponent::injectBreakpointCode(juce::String& code)
{
    // Runs before the early return, so old flashes end at each injection even without breakpoints.
    blinkHandler.clear();
    runa::SafeAsyncCall::callAsyncIfAlive(*this, [](GutterComponent& g) { g.repaint(); });

    if (breakpoints.isEmpty())
        return false;

    auto lines = splitLines(code);

    for (auto* b : breakpoints)
    {
        const int line = b->getLineNumber();

        // The text passed in can have fewer lines than the document the positions belong to;
        // breakpoints past its end are skipped. If two share a line, the later one in the list
        // puts its calls in front of the earlier one's.
        if (juce::isPositiveAndBelow(line, lines.size()))
            lines.set(line, b->getInjectedCode(lines[line]));
    }

    // All line breaks come out as "\n", whatever they were, and the number of lines is unchanged.
    // The result is true even if every breakpoint is disabled.
    code = lines.joinIntoString("\n");
    return true;
}

void GutterComponent::addBreakpointListener(BreakpointListener* l)
{
    // Adding a listener twice has no effect, so it is called once per change.
    for (auto& existing : breakpointListeners)
        if (existing.get() == l)
            return;

    breakpointListeners.add(l);
}

void GutterComponent::removeBreakpointListener(BreakpointListener* l)
{
    // Also clears out entries whose listener has been destroyed without being removed.
    breakpointListeners.removeIf([l](const juce::WeakReference<BreakpointListener>& r)
                                 { return r.get() == l || r.get() == nullptr; });
}

void GutterComponent::sendBreakpointChange()
{
    if (recompileOnBreakpointChange)
    {
        // Working on a copy lets a listener add or remove listeners during the call. The
        // references are weak, so one destroyed by an earlier callback is skipped; one merely
        // removed meanwhile is still called this time.
        const auto copy = breakpointListeners;

        for (auto& l : copy)
            if (auto* listener = l.get())
                listener->breakpointsChanged(*this);
    }

    repaint();
}

} // namespace mcl

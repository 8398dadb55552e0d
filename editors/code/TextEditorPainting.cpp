/*
 * Draws the editor's text and everything layered over it. paint fills the background and draws the
 * text through renderText, then adds outlines, bracket boxes, underlines and inline values;
 * paintOverChildren adds what has to lie above the child components. Text is drawn in document
 * coordinates under viewTransform, while the later layers draw in component coordinates.
 * tokeniseInto supplies the coloured ranges for both the main text and the sticky lines.
 */
#include "editors/code/TextEditor.h"

#include "editors/code/TextEditorHelpers.h"
#include "resources/dialogs/DialogUtilities.h"

namespace mcl
{

using namespace text_editor_helpers;

namespace
{

const juce::Colour backgroundColour(0xff282829);
const juce::Colour plainTextColour(0xffcecece);

// An index into colourScheme.types, so a scheme needs at least 13 entries to contain it.
constexpr int deactivatedTokenType = 12;

juce::TextLayout layoutOf(const juce::AttributedString& s, float width)
{
    juce::TextLayout layout;
    // The width is kept at 1 or more, so a very narrow editor never asks for a layout of zero or
    // negative width.
    layout.createLayout(s, juce::jmax(1.0f, width));
    return layout;
}

} // namespace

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

    // Turns a document index into a column: with the line starting at index 100, index 125 is
    // column 25. The line start is remembered and looked up again only when the line changes,
    // which saves a lookup for each further token on a line.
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

        // A token is deactivated if its first character lies in a range. The start is inclusive
        // and the end exclusive, so a token beginning exactly at a range's end gets its normal
        // colour.
        for (const auto& [s, e] : deactivatedRanges)
            deactivated = deactivated || (startIndex >= s.getPosition() && startIndex < e.getPosition());

        int type;

        if (deactivated)
        {
            // The token is still read, since that is what advances the iterator; only its type is
            // replaced.
            builtIn.readNextToken(it);
            type = deactivatedType;
        }
        else
        {
            type = tokeniser != nullptr ? tokeniser->readNextToken(it) : builtIn.readNextToken(it);
        }

        // Stops if the tokeniser consumed nothing, as the loop would otherwise never end.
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
    // Restores the graphics state on return, so paint can go on drawing in component coordinates.
    juce::Graphics::ScopedSaveState ss(g);
    g.addTransform(viewTransform);
    highlight.paintHighlights(g);

    // Read after the transform was added, so the clip is in document coordinates, as the row
    // lookup needs.
    const auto clip = g.getClipBounds().toFloat();
    const auto rows = document.getRangeOfRowsIntersecting(clip);
    auto& folds = document.getFoldableLineRangeHolder();

    // Without colouring, or while a token rebuild is pending, the visible rows are drawn in one
    // colour and the stored tokens are left alone.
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

    // Tokenising starts at a line chosen from the fold ranges instead of the first visible row, so
    // it can begin above the view.
    const int s = folds.getNearestLineStartOfAnyRange(rows.getStart());
    const int e = juce::jmax(s, rows.getEnd());
    juce::Array<Selection> zones;
    tokeniseInto(zones, s, e);
    // Old tokens are cleared over the same lines that are then filled, so no earlier colour
    // survives an edit.
    document.clearTokens({s, e});
    document.applyTokens({s, e}, zones);

    for (int row = s; row < e; ++row)
        document.drawWhitespaceRectangles(row, g);

    // One pass per token type: the colour is set once and the glyphs of that type within the clip
    // are drawn together.
    for (int i = 0; i < colourScheme.types.size(); ++i)
    {
        g.setColour(colourScheme.types.getReference(i).colour);
        document.findGlyphsIntersecting(clip, i).draw(g);
    }
}

juce::Rectangle<float> TextEditor::getCharacterBoxBeforeHead(const Selection& s) const
{
    // Covers the single character before the head: a head at column 10 asks for columns 9 to 10.
    // The result is in component coordinates, one pixel larger on each side.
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
        // Outlines are rebuilt on each paint with the current transform. mouseDown and getTooltip
        // test against these same outlines, so they follow scrolling and zooming through this
        // call.
        ps->updateOutline(document, viewTransform);
        ps->draw(g, ps == currentParameterSelection.get());
    }

    if (bracketMatchActive && document.getNumSelections() > 0 && document.getSelection(0).isSingular())
    {
        // A default Selection stands for no partner found, so the bracket at the caret is boxed
        // alone in red.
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
        // The box is one line high, inset by 0.8 at top and bottom in document units, so marks on
        // adjacent lines do not touch.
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
        // The tint starts at the gutter's right edge; both limits keep the rectangle valid when
        // the editor is narrower than the gutter.
        g.fillRect(juce::jmin(width, G), area.getY(), juce::jmax(width - G, 0.0f), area.getHeight());
    }

    std::vector<LanguageManager::InlineValue> values;

    if (languageManager != nullptr && languageManager->getInlineValues(values))
    {
        const auto font = document.getFont().withHeight(document.getFontHeight() * viewScale * 0.7f);

        for (const auto& v : values)
        {
            const juce::Point<int> p(v.position.getLineNumber(), v.position.getIndexInLine());
            // Placed one character width to the right of the glyph position, so the value does not
            // stick to the code.
            const auto r = document.getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter)
                               .translated(document.getCharacterRectangle().getWidth(), 0.0f)
                               .transformedBy(viewTransform);
            const auto x = juce::jmin(width, r.getX());
            // The space left to the right edge limits the box. In a width of 800 with the box at
            // 700, 100 remain: a text 120 wide asks for 140, gets a box of 100, and is cut with an
            // ellipsis to 80, which leaves 10 on each side.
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

    // Once scrolled sideways by more than 10 scaled units (15 at scale 1.5), a short fade beside
    // the gutter shows that text continues to the left.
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
    // Half of the extra line spacing: a font height of 20 with spacing 1.3 gives 3.
    const auto gap = (document.getLineSpacing() - 1.0f) * document.getFontHeight() * 0.5f;

    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
    {
        if (!folds.dotBlockLines[row])
            continue;

        const auto top = document.getVerticalPosition(row, TextDocument::Metric::top);
        // The band's height is the distance from the row's glyph top to its bottom plus the gap,
        // measured down from the row's top.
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

    // Nothing is drawn while a caret touches the strip, as the lines would cover the place being
    // edited.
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
        // Each line is tokenised on its own, beginning at its first column.
        tokeniseInto(segments, line, line + 1);

        const auto lineText = document.getLine(line);
        juce::AttributedString text;
        int length = 0;

        for (const auto& p : segments)
        {
            // Cuts a token to this line: one that runs on into the next line ends at this line's
            // length, and one that started earlier begins at 0.
            const int from = p.getStart().x < line ? 0 : p.getStart().y;
            const int to = p.getEnd().x > line ? lineText.length() : p.getEnd().y;

            if (to <= from)
                continue;

            // Tabs become four spaces before measuring, so length counts what is drawn.
            const auto segment = lineText.substring(from, to).replace("\t", "    ");
            const auto colour = juce::isPositiveAndBelow(p.token, colourScheme.types.size())
                                    ? colourScheme.types.getReference(p.token).colour
                                    : juce::Colours::transparentBlack;
            text.append(segment, font, colour);
            length += segment.length();
        }

        // Lines of up to two characters, such as a lone brace, are skipped. y has not moved yet,
        // so they leave no gap.
        if (length <= 2)
            continue;

        const auto remaining = bounds.getBottom() - y;
        g.setColour(juce::Colour(0xff333333));
        g.fillRect(juce::Rectangle<float>(bounds.getX() - 0.2f, y - 0.2f, bounds.getWidth() + 0.4f,
                                          juce::jmin(remaining, r) + 0.4f));

        g.setColour(juce::Colours::white.withAlpha(0.3f));
        g.setFont(document.getFont().withHeight(document.getFontHeight() * m * 0.8f));
        // Line numbers are zero-based inside the document and shown from 1.
        g.drawText(
            juce::String(line + 1),
            juce::Rectangle<float>(bounds.getX() + 5.0f, y, juce::jmax(G - juce::jmin(G, 15.0f * m) - 10.0f, 0.0f), r),
            juce::Justification::centredRight, false);

        const juce::Rectangle<float> textArea(bounds.getX() + G + 6.0f * m, y + 3.0f * m, bounds.getWidth() - G, r);
        layoutOf(text, textArea.getWidth()).draw(g, textArea);

        // Drawn after the text on purpose: a translucent layer of the background's colour dims the
        // code against the live text.
        g.setColour(juce::Colour(0x44333333));
        g.fillRect(juce::Rectangle<float>(bounds.getX() + G, y, bounds.getWidth() - G, r));

        // The separator is one pixel high or whatever is left: with the bottom at 100 and the line
        // ending at 99.4 it is 0.6. Past the bottom the value turns negative, so it is raised to 0
        // where it is used.
        const auto separator = juce::jmin(bounds.getBottom() - (y + r), 1.0f);
        g.setColour(juce::Colour(0xff454545));
        g.fillRect(juce::Rectangle<float>(bounds.getX(), y + r, bounds.getWidth(), juce::jmax(0.0f, separator)));
        y += r + juce::jmax(0.0f, separator);
    }

    // y is now below the last line drawn, so the shadow falls on the text just under the strip.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.3f), 0.0f, y,
                                           juce::Colours::transparentBlack, 0.0f, y + 10.0f, false));
    g.fillRect(juce::Rectangle<float>(bounds.getX(), y, bounds.getWidth(), juce::jmin(bounds.getBottom() - y, 10.0f)));
}

} // namespace mcl

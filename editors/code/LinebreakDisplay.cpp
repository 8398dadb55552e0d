/*
 * Draws a small arrow for each display row that is followed by another row of the same line. A
 * code change or a new transform triggers a repaint, and paint asks the document for the row
 * layout at that moment, so no positions are stored.
 */
#include "editors/code/LinebreakDisplay.h"

namespace mcl
{

LinebreakDisplay::LinebreakDisplay(TextDocument& d) : LambdaCodeDocumentListener(d.getCodeDocument()), document(d)
{
    setCallback([this](bool, int, int) { repaint(); });
}

void LinebreakDisplay::setTransform(const juce::AffineTransform& newTransform)
{
    transform = newTransform;
    repaint();
}

juce::Path LinebreakDisplay::createArrow()
{
    // Only the proportions matter here, since paint scales the shape to fit its square.
    juce::Path p;
    p.startNewSubPath(577.0f, 1367.7f);
    p.lineTo(577.0f, 1416.2f);
    p.quadraticTo(577.0f, 1417.4f, 575.8f, 1417.4f);
    p.lineTo(548.9f, 1417.4f);
    p.lineTo(548.9f, 1433.7f);
    p.lineTo(525.6f, 1410.4f);
    p.lineTo(548.9f, 1387.1f);
    p.lineTo(548.9f, 1403.4f);
    p.lineTo(564.6f, 1403.4f);
    p.lineTo(564.6f, 1367.7f);
    p.closeSubPath();
    p.setUsingNonZeroWinding(true);
    return p;
}

void LinebreakDisplay::paint(juce::Graphics& g)
{
    const auto side = (float)juce::jmax(0, getWidth() - 6);
    g.setColour(juce::Colours::white.withAlpha(0.1f));

    // only the rows the clip shows: the same arrows as walking every line
    const auto clip = g.getClipBounds().toFloat().transformedBy(transform.inverted());
    const auto rows = document.getRangeOfRowsIntersecting(clip);

    for (int i = rows.getStart(); i < rows.getEnd(); ++i)
    {
        auto y = document.getVerticalPosition(i, TextDocument::Metric::top);
        const int n = document.getNumLinesForRow(i);

        // A line shown in 3 rows gets 2 arrows, and an unwrapped line gets none.
        for (int k = 0; k < n - 1; ++k)
        {
            // x is reset after the transform, so horizontal scrolling can't move an arrow out of
            // the strip.
            const auto square = juce::Rectangle<float>(3.0f, y + 3.0f, side, side).transformedBy(transform).withX(0.0f);
            auto shape = arrow;
            shape.applyTransform(shape.getTransformToScaleToFit(square, true));
            g.fillPath(shape);
            y += document.getFontHeight();
        }
    }
}

} // namespace mcl

/*
 * Builds one path from the document's selections and paints it together with boxes for the search
 * results. The path is rebuilt when the view transform is set, when a fold changes state or when
 * updateOutline is called directly, and paintHighlights only reads the stored result. Search
 * results are instead asked from the document at each paint. The component is a fold listener from
 * construction to destruction, so the document must outlive it.
 */
#include "editors/code/HighlightComponent.h"

#include <cmath>

namespace mcl
{

HighlightComponent::HighlightComponent(TextDocument& d) : document(d)
{
    document.addFoldListener(this);
    setInterceptsMouseClicks(false, false);
}

HighlightComponent::~HighlightComponent()
{
    document.removeFoldListener(this);
}

void HighlightComponent::setViewTransform(const juce::AffineTransform& newTransform)
{
    transform = newTransform;
    updateOutline();
}

void HighlightComponent::updateOutline()
{
    outline.clear();

    for (const auto& s : document.getSelections())
        outline.addPath(createSelectionOutline(document, s));

    repaint(outline.getBounds().getSmallestIntegerContainer());
}

void HighlightComponent::foldStateChanged(FoldableLineRange::WeakPtr)
{
    updateOutline();
}

juce::Path HighlightComponent::createSelectionOutline(const TextDocument& document, const Selection& selection)
{
    if (selection.isSingular())
        return {};

    const auto tops = document.getUnderlines(selection, TextDocument::Metric::top);
    const auto bottoms = document.getUnderlines(selection, TextDocument::Metric::baseline);
    // The two lists are walked in pairs, so the shorter one sets the number of rows.
    const int n = juce::jmin(tops.size(), bottoms.size());

    if (n == 0)
        return {};

    const auto rightOf = [](const juce::Line<float>& l) { return juce::jmax(l.getStartX(), l.getEndX()); };
    const auto leftOf = [](const juce::Line<float>& l) { return juce::jmin(l.getStartX(), l.getEndX()); };

    juce::Path p;
    // On the way down y is a running maximum. The first top is lifted by 1 but not above 0: a top
    // at 20 gives 19, one at 0.4 gives 0.
    float y = juce::jmax(tops[0].getStartY() - 1.0f, 0.0f);
    p.startNewSubPath(rightOf(tops[0]), y);
    y = juce::jmax(bottoms[0].getStartY() - 1.0f, y);
    p.lineTo(rightOf(bottoms[0]), y);

    for (int i = 1; i < n; ++i)
    {
        y = juce::jmax(tops[i].getStartY() - 1.0f, y);
        p.lineTo(rightOf(tops[i]), y);
        y = juce::jmax(bottoms[i].getStartY() - 1.0f, y);
        p.lineTo(rightOf(bottoms[i]), y);
    }

    for (int i = n; --i >= 0;)
    {
        // The way back up uses a running minimum instead, starting from the y of the last bottom.
        y = juce::jmin(bottoms[i].getStartY() - 1.0f, y);
        p.lineTo(leftOf(bottoms[i]), y);
        y = juce::jmin(tops[i].getStartY() - 1.0f, y);
        p.lineTo(leftOf(tops[i]), y);
    }

    p.closeSubPath();
    return p.createPathWithRoundedCorners(2.0f);
}

void HighlightComponent::paintHighlights(juce::Graphics& g)
{
    const auto* colourSource = getParentComponent() != nullptr ? getParentComponent() : this;
    const auto c = colourSource->findColour(juce::CodeEditorComponent::highlightColourId, true).withAlpha(0.6f);
    const auto area = outline.getBounds();

    g.setGradientFill(juce::ColourGradient(c, 0.0f, area.getY(), c.darker(0.05f), 0.0f, area.getBottom(), false));
    g.fillPath(outline);

    const auto scale = std::sqrt(std::abs(transform.getDeterminant()));
    g.setColour(juce::Colour(0xff959595).withAlpha(0.2f));
    // The stroke is scaled with the view, so dividing by the scale keeps it about one pixel wide:
    // a zoom of 2 has determinant 4, scale 2 and thickness 0.5. A zero determinant falls back to
    // 1.
    g.strokePath(outline, juce::PathStrokeType(scale > 0.0f ? 1.0f / scale : 1.0f));

    for (const auto& result : document.getSearchResults())
    {
        for (auto r : document.getSelectionRegion(result))
        {
            // A region 20 high gives h = 17; its box starts 1.15 above the region and is 21 high.
            const auto h = r.getHeight() - juce::jmin(r.getHeight(), 0.15f * r.getHeight());
            const juce::Rectangle<float> box(r.getX() - 2.0f, r.getY() + 0.05f * h - 2.0f,
                                             juce::jmax(r.getWidth() + 4.0f, 0.0f), juce::jmax(h + 4.0f, 0.0f));
            g.setColour(juce::Colours::white.withAlpha(0.2f));
            g.fillRoundedRectangle(box, 2.0f);
            g.setColour(juce::Colour(0xffff0000).withAlpha(0.4f));
            g.drawRoundedRectangle(box, 2.0f, 1.0f);
        }
    }
}

} // namespace mcl

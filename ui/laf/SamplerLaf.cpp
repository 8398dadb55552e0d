/*
 * Draws the sample display: the waveform in one of two forms, its centre line, and the ranges laid
 * over it, told apart by an index. That index selects both the style of a range and, through
 * getRangeIconName and createPath, its icon. Both waveform forms share getWaveformColour and so
 * look alike.
 */
#include "ui/laf/SamplerLaf.h"

#include "core/gui/GraphicsUtilities.h"
#include "core/util/UrlId.h"
#include "ui/laf/PixelAlignedGraphics.h"

namespace runa
{

// Returns an empty name for an index outside 0 to 3.
juce::String SamplerLaf::getRangeIconName(int rangeIndex)
{
    static const juce::StringArray names{"play", "samplestart", "loop", "xfade"};
    return juce::isPositiveAndBelow(rangeIndex, names.size()) ? names[rangeIndex] : juce::String();
}

juce::Path SamplerLaf::createPath(const juce::String& name)
{
    // Names are compared in the form makeUrlId gives them; an unmatched name leaves the path
    // empty.
    const auto url = UrlId::makeUrlId(name);
    juce::Path p;

    if (url == "play")
    {
        p.addTriangle(0.0f, 0.0f, 0.0f, 20.0f, 17.0f, 10.0f);
    }
    else if (url == "samplestart")
    {
        // a marker with an arrow pointing right from it
        p.addRectangle(0.0f, 0.0f, 3.0f, 20.0f);
        juce::Path arrow;
        arrow.startNewSubPath(6.0f, 10.0f);
        arrow.lineTo(17.0f, 10.0f);
        arrow.startNewSubPath(13.0f, 6.0f);
        arrow.lineTo(17.0f, 10.0f);
        arrow.lineTo(13.0f, 14.0f);
        p.addPath(createOutline(arrow, 2.5f));
    }
    else if (url == "loop")
    {
        juce::Path lines;
        // The arc runs clockwise from 0.5 to 5.6 radians, measured from the top, and leaves a gap
        // there for the arrow head.
        lines.addCentredArc(10.0f, 10.0f, 8.0f, 8.0f, 0.0f, 0.5f, 5.6f, true);
        p = createOutline(lines, 2.5f);
        // Added after the outline so that the triangle stays a solid shape.
        p.addTriangle(9.0f, -1.0f, 15.0f, 2.5f, 9.0f, 6.0f);
    }
    else if (url == "xfade")
    {
        juce::Path lines;
        lines.startNewSubPath(0.0f, 18.0f);
        lines.lineTo(20.0f, 2.0f);
        lines.startNewSubPath(0.0f, 2.0f);
        lines.lineTo(20.0f, 18.0f);
        p = createOutline(lines, 2.5f);
    }

    return p;
}

juce::Colour SamplerLaf::getWaveformColour(const RunaAudioThumbnail& th, bool areaIsEnabled)
{
    // Squaring makes partial alpha fainter: 0.5 becomes 0.25, while 0 and 1 stay the same.
    const float a = th.getWaveformAlpha() * th.getWaveformAlpha();
    return juce::Colour(0xFFAAAAAA).withAlpha(a).withMultipliedBrightness(areaIsEnabled ? 1.0f : 0.6f);
}

void SamplerLaf::drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail&, bool areaIsEnabled,
                                         juce::Rectangle<int> area)
{
    g.setColour(juce::Colours::white.withAlpha(areaIsEnabled ? 0.4f : 0.1f));
    g.drawHorizontalLine(area.getCentreY(), static_cast<float>(area.getX()), static_cast<float>(area.getRight()));
}

void SamplerLaf::drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                   const juce::Path& path)
{
    g.setColour(getWaveformColour(th, areaIsEnabled));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void SamplerLaf::drawThumbnailRectList(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                       const juce::RectangleList<int>& rects)
{
    g.setColour(getWaveformColour(th, areaIsEnabled));
    g.fillRectList(rects);
}

void SamplerLaf::drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area,
                                    int rangeIndex, juce::Colour rangeColour, bool enabled)
{
    // This range gets a thin frame and neither fill nor icon.
    if (rangeIndex == 0)
    {
        g.setColour(rangeColour.withAlpha(enabled ? 0.4f : 0.2f));
        PixelAlignedGraphics(g, display).drawOnePixelRect(area);
        return;
    }

    const auto edge = rangeColour.withAlpha(enabled ? 1.0f : 0.8f);
    const auto fill = rangeColour.withAlpha(enabled ? 0.1f : 0.04f);
    g.setColour(edge);

    if (rangeIndex == 1)
    {
        // The edge and the band are cut from the area first, so the translucent fill does not tint
        // them.
        const auto right = area.removeFromRight(juce::jmin(area.getWidth(), 1.0f));
        g.fillRect(right);

        const auto band = area.removeFromTop(juce::jmin(area.getHeight(), 3.0f));

        // Dashes of 6 pixels with gaps of 1: a 20 pixel band gets them at 0, 7 and 14. The last
        // one is shortened to fit, and a rest below one pixel is dropped.
        for (auto dx = band.getX(); (int)(band.getRight() - dx) > 0; dx += 7.0f)
            g.fillRect(dx, band.getY(), juce::jmin(band.getRight() - dx, 6.0f), band.getHeight());

        g.setColour(fill);
        g.fillRect(area);
    }
    else if (rangeIndex == 2)
    {
        g.setColour(fill);
        g.fillRect(area);

        g.setColour(edge);
        g.fillRect(area.removeFromLeft(juce::jmin(area.getWidth(), 1.0f)));
        g.fillRect(area.removeFromRight(juce::jmin(area.getWidth(), 1.0f)));

        const auto r = juce::jmin(area.getHeight(), 8.0f);
        const auto t = juce::jmin(area.getWidth(), 50.0f);
        // The right block takes what the left one leaves, so they never overlap: a width of 60
        // gives 50 and 10.
        const auto u = juce::jmin(area.getWidth() - t, 50.0f);
        g.fillRect(area.getX(), area.getY(), t, r);
        g.fillRect(area.getRight() - u, area.getY(), u, r);
    }

    // Index 3 gets its icon alone. For 1 and 2 the area has already lost its edges, so the icon
    // sits inside them.
    if (rangeIndex >= 1 && rangeIndex <= 3 && area.getWidth() > 30.0f)
    {
        auto icon = createPath(getRangeIconName(rangeIndex));
        // Above 30 pixels this is 24, which gives an icon box 16 wide that ends 4 pixels before
        // the right edge. A height of 20 makes it 12 high.
        const auto s = juce::jmin(area.getWidth(), 24.0f);
        GraphicsUtilities::scalePathToFit(icon,
                                          {area.getRight() - s + 4.0f, area.getY() + 4.0f, juce::jmax(0.0f, s - 8.0f),
                                           juce::jmax(0.0f, juce::jmin(area.getHeight(), 24.0f) - 8.0f)});
        g.setColour(rangeColour.withAlpha(1.0f));
        g.fillPath(icon);
    }
}

} // namespace runa

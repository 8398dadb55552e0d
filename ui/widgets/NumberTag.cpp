/*
 * Paints a number badge through a replaceable look-and-feel interface, and separately shades bars.
 * The tag asks its current look-and-feel for that interface on each paint, and the default drawing
 * takes its geometry from the shared area calculation.
 */
#include "ui/widgets/NumberTag.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

juce::Rectangle<float> NumberTag::LookAndFeelMethods::getTagArea(juce::Rectangle<int> area, int offset, int size)
{
    // Clamping at 0 gives a tiny area an empty badge instead of an inverted one. For an area of
    // 100 by 20 at the origin with offset 3 and size 18, the inner space is 94 by 14, so the badge
    // is 18 by 14 at x = 3 + 94 - 18 = 79, y = 3.
    const auto innerW = juce::jmax(0, area.getWidth() - 2 * offset);
    const auto innerH = juce::jmax(0, area.getHeight() - 2 * offset);
    const auto tw = (float)juce::jmin(innerW, size);
    const auto th = (float)juce::jmin(innerH, size);

    return {(float)(area.getX() + offset + innerW) - tw, (float)(area.getY() + offset), tw, th};
}

void NumberTag::LookAndFeelMethods::drawNumberTag(juce::Graphics& g, juce::Component&, juce::Colour& colour,
                                                  juce::Rectangle<int> area, int offset, int size, int number)
{
    // Negative numbers stop here; paint filters only 0, so an override still receives them.
    if (number <= 0)
        return;

    const auto r = getTagArea(area, offset, size);

    juce::DropShadow shadow(colour.withAlpha(0.3f), 2 * offset, {});
    shadow.drawForRectangle(g, r.toType<int>());

    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.drawRoundedRectangle({r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax(0.0f, r.getWidth() - 2.0f),
                            juce::jmax(0.0f, r.getHeight() - 2.0f)},
                           4.0f, 1.0f);

    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(juce::String(number), r, juce::Justification::centred, false);
}

NumberTag::NumberTag(float offset_, float size_, juce::Colour colour_) : offset(offset_), size(size_), colour(colour_)
{
    setInterceptsMouseClicks(false, false);
    setLookAndFeel(&defaultLookAndFeel);
}

NumberTag::~NumberTag()
{
    // The component refers to a look-and-feel that is its own member, so the link is cut before
    // that member is destroyed.
    setLookAndFeel(nullptr);
}

void NumberTag::paint(juce::Graphics& g)
{
    if (number == 0)
        return;

    if (auto* l = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        l->drawNumberTag(g, *this, colour, getLocalBounds(), juce::roundToInt(offset), juce::roundToInt(size), number);
}

void drawBarBevel(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x06ffffff), 0.0f, (float)area.getY(), juce::Colour(0x10000000),
                                           0.0f, (float)area.getBottom(), false));
    g.fillRect(area);

    g.setColour(juce::Colour(0x10ffffff));
    g.drawHorizontalLine(area.getY(), (float)area.getX(), (float)area.getRight());

    g.setColour(juce::Colour(0x58000000));
    // The bottom edge is exclusive, so the last row inside the bar is one above it.
    g.drawHorizontalLine(area.getBottom() - 1, (float)area.getX(), (float)area.getRight());
}

} // namespace runa

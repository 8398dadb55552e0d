/*
 * Draws the preset browser's parts from one shared set of colours and one font, held as public
 * members, and supplies a default for each overridable operation. The drawings read that state at
 * paint time, so a changed colour or font shows at the next repaint. The search icon and the tag
 * font are fetched through virtual calls, so replacing createPresetBrowserIcons or getFont also
 * changes the search bar or the tags drawn here. DefaultPresetBrowserLookAndFeel connects the two
 * button helpers to JUCE's button callbacks.
 */
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

#include "core/gui/PathFactory.h"

#include <cmath>

namespace runa
{

namespace
{

constexpr float pi = juce::MathConstants<float>::pi;

// Builds a five-pointed star from ten corners, 36 degrees apart and clockwise from the top, that
// alternate between the two radii. With centre (12, 12) and radii 12 and 5 the first corner is
// (12, 0) and the second about (14.9, 8.0).
juce::Path star(float cx, float cy, float outer, float inner)
{
    juce::Path p;

    for (int i = 0; i < 10; ++i)
    {
        const auto r = i % 2 == 0 ? outer : inner;
        const auto a = (float)i * pi / 5.0f;
        const juce::Point<float> pt(cx + r * std::sin(a), cy - r * std::cos(a));

        if (i == 0)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
    }

    p.closeSubPath();
    return p;
}

// Clamps each size at zero and keeps the position, for rectangles that were computed by
// subtracting margins from small components.
juce::Rectangle<float> nonNegative(juce::Rectangle<float> r)
{
    return r.withWidth(juce::jmax(0.0f, r.getWidth())).withHeight(juce::jmax(0.0f, r.getHeight()));
}

// Leaves 3 pixels at the sides and 1 at top and bottom: a 100 by 30 button gives 94 by 28, and one
// 4 pixels wide gives width 0 instead of -2.
juce::Rectangle<float> buttonArea(const juce::Button& b)
{
    return nonNegative({3.0f, 1.0f, (float)b.getWidth() - 6.0f, (float)b.getHeight() - 2.0f});
}

} // namespace

PresetBrowserLookAndFeelMethods::~PresetBrowserLookAndFeelMethods() = default;

juce::Path PresetBrowserLookAndFeelMethods::createPresetBrowserIcons(const juce::String& id)
{
    juce::Path p;

    if (id == "searchIcon")
    {
        // drawn upside down, then turned by pi about the origin: the handle points to the bottom right
        juce::Path ring;
        ring.addEllipse(-22.0f, -22.0f, 20.0f, 20.0f);
        // createStrokedPath replaces the contents of p, so the ring has to come before the handle
        // is added.
        juce::PathStrokeType(4.0f).createStrokedPath(p, ring);
        juce::Path handle;
        handle.startNewSubPath(-19.5f, -19.5f);
        handle.lineTo(-29.0f, -29.0f);
        p.addPath(PathFactory::createOutline(handle, 5.0f));
        // The half turn negates both coordinates: the ring's centre moves from (-12, -12) to (12,
        // 12) and the handle's end to (29, 29).
        p.applyTransform(juce::AffineTransform::rotation(pi));
    }
    else if (id == "favorite_on")
    {
        p = star(12.0f, 12.0f, 12.0f, 5.0f);
    }
    else if (id == "favorite_off")
    {
        p = star(12.0f, 12.0f, 12.0f, 5.0f);
        p.addPath(star(12.0f, 12.6f, 8.5f, 3.4f));
        // Both stars run in the same direction, so non-zero winding would fill the inner one too.
        // Even-odd winding turns it into a hole and leaves a star outline.
        p.setUsingNonZeroWinding(false);
    }

    return p;
}

juce::Path PresetBrowserLookAndFeelMethods::createCloseIcon()
{
    juce::Path bars;
    bars.startNewSubPath(3.0f, 3.0f);
    bars.lineTo(22.6f, 22.6f);
    // A second sub-path keeps the two diagonals apart; a plain lineTo would join them along the
    // right side.
    bars.startNewSubPath(22.6f, 3.0f);
    bars.lineTo(3.0f, 22.6f);

    return PathFactory::createOutline(bars, 5.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground(juce::Graphics& g, juce::Component& browser)
{
    // The default background colour has zero alpha, so nothing is painted until a visible colour
    // is set.
    if (backgroundColour.isTransparent())
        return;

    g.setGradientFill(juce::ColourGradient(backgroundColour.withMultipliedBrightness(1.2f), 0.0f, 0.0f,
                                           backgroundColour, 0.0f, (float)browser.getHeight(), false));
    g.fillAll();
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground(juce::Graphics& g, juce::Component&, int,
                                                                        juce::Rectangle<int> listArea,
                                                                        const juce::String& emptyText)
{
    // withAlpha replaces the alpha of the highlight colour instead of scaling it, so a translucent
    // highlight colour gives the same frame as an opaque one.
    g.setColour(highlightColour.withAlpha(0.1f));
    g.drawRoundedRectangle(listArea.toFloat(), 2.0f, 2.0f);

    if (emptyText.isNotEmpty())
    {
        g.setFont(font);
        g.setColour(textColour.withAlpha(0.3f));
        g.drawText(emptyText, 0, 0, listArea.getWidth(), listArea.getHeight(), juce::Justification::centred, true);
    }
}

// Titles and other text get the same 14 pixel height; the flag makes no difference here. The
// shared font itself is not changed.
juce::Font PresetBrowserLookAndFeelMethods::getFont(bool)
{
    return font.withHeight(14.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserTag(juce::Graphics& g, juce::Component&, bool, bool blinking,
                                                           bool value, bool selected, const juce::String& text,
                                                           juce::Rectangle<int> area)
{
    // The two states add up: 0.1 for an idle tag, 0.4 for an active one, and 0.2 more while
    // blinking, at most 0.6.
    g.setColour(highlightColour.withAlpha((value ? 0.4f : 0.1f) + (blinking ? 0.2f : 0.0f)));

    // The inset leaves room for the strokes, which are centred on the edge: the 2 pixel selection
    // frame reaches 1 pixel outwards, just to the border of the area.
    const auto r = area.toFloat().reduced(1.0f);
    g.fillRoundedRectangle(r, 2.0f);
    g.drawRoundedRectangle(r, 2.0f, 1.0f);

    g.setFont(getFont(false));
    g.setColour(juce::Colours::white.withAlpha(selected ? 0.9f : 0.6f));
    // Corrects the spelling on screen only; the text passed in stays as it is, so code that
    // compares tag names is unaffected.
    g.drawText(text == "Agressive" ? juce::String("Aggressive") : text, r, juce::Justification::centred, true);

    if (selected)
        g.drawRoundedRectangle(r, 2.0f, 2.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog(juce::Graphics& g, juce::Component&,
                                                              juce::Rectangle<int> area, juce::Rectangle<int> labelArea,
                                                              const juce::String& title, const juce::String& text)
{
    // Painted from back to front: the dimming layer, the box 40 pixels larger than the area on
    // each side, the label field, then the texts.
    g.fillAll(modalBackgroundColour);

    g.setColour(juce::Colour(0xFA212121));
    g.fillRoundedRectangle(nonNegative(area.toFloat().expanded(40.0f)), 2.0f);

    // An empty label area means a dialog without a field behind its label.
    if (labelArea.getWidth() > 0 && labelArea.getHeight() > 0)
    {
        g.setColour(juce::Colour(0x228E8E8E));
        g.fillRect(labelArea);
    }

    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(font.withHeight(18.0f));
    g.drawText(title, area.getX(), labelArea.getY() - 80, area.getWidth(), 30, juce::Justification::centredTop, true);

    g.setFont(font);
    g.drawText(text, area, juce::Justification::centredTop, true);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem(juce::Graphics& g, juce::Component&, int columnIndex,
                                                                int, const juce::String& itemName,
                                                                juce::Rectangle<int> area, bool selected,
                                                                bool deleteMode, bool hover)
{
    const auto h = area.getHeight();

    if (selected)
    {
        g.setGradientFill(juce::ColourGradient(highlightColour.withAlpha(hover ? 0.4f : 0.3f), 0.0f, 0.0f,
                                               highlightColour.withAlpha(hover ? 0.3f : 0.2f), 0.0f, (float)h, false));
        g.fillRect(area);
    }

    g.setColour(juce::Colours::white.withAlpha(0.9f));

    if (deleteMode)
    {
        // The width is taken before the cut because the cross is placed from the original right
        // edge. For a 200 by 30 row at x 0, s is 30, the area shrinks to 170, and the cross gets a
        // 24 by 24 box at x 173. The item text then has 150 pixels instead of 180.
        const auto w = area.getWidth();
        const auto s = juce::jmin(w, h);
        area.removeFromRight(s);

        auto cross = createCloseIcon();
        // Rows smaller than the 3 pixel margins give a size of zero, not a negative one.
        cross.scaleToFit((float)(area.getX() + w - s + 3), (float)(area.getY() + 3), (float)juce::jmax(0, s - 6),
                         (float)juce::jmax(0, h - 6), true);
        g.fillPath(cross);
    }

    g.setColour(textColour);
    g.setFont(font.withHeight(16.0f));
    g.drawText(itemName, columnIndex == 2 ? 36 : 10, 0, area.getWidth() - 20, h, juce::Justification::centredLeft,
               true);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar(juce::Graphics& g, juce::Component&,
                                                                 juce::Rectangle<int> area)
{
    g.setColour(highlightColour);
    g.drawRoundedRectangle(area.toFloat().reduced(1.0f), 2.0f, 1.0f);

    auto icon = createPresetBrowserIcons("searchIcon");
    // Scaled with its proportions kept into an 18 pixel square, so a replaced icon may use any
    // coordinate range. The colour set for the frame also fills it.
    icon.scaleToFit(6.0f, 5.0f, 18.0f, 18.0f, true);
    g.fillPath(icon);
}

// Marks toggled buttons only. The hover tint comes from drawButtonText, so a button that is both
// toggled and hovered gets two layers.
void PresetBrowserLookAndFeelMethods::drawButtonBackground(juce::Graphics& g, juce::Button& b)
{
    if (!b.getToggleState())
        return;

    g.setColour(highlightColour.withAlpha(0.1f));
    g.fillRoundedRectangle(buttonArea(b), 2.0f);
}

void PresetBrowserLookAndFeelMethods::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool hover, bool down)
{
    g.setColour(highlightColour.withAlpha(hover || b.getToggleState() ? 1.0f : 0.7f));
    // A pressed button moves its text down by one pixel.
    g.drawText(b.getButtonText(), 0, down ? 1 : 0, b.getWidth(), b.getHeight(), juce::Justification::centred, true);

    if (hover)
    {
        g.setColour(highlightColour.withAlpha(0.1f));
        g.fillRoundedRectangle(buttonArea(b), 2.0f);
    }
}

void DefaultPresetBrowserLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                           bool, bool)
{
    PresetBrowserLookAndFeelMethods::drawButtonBackground(g, b);
}

void DefaultPresetBrowserLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isMouseOver,
                                                     bool isButtonDown)
{
    // The base method has the same parameters and is not virtual, so without the class name this
    // call would reach this override again and never end.
    PresetBrowserLookAndFeelMethods::drawButtonText(g, b, isMouseOver, isButtonDown);
}

} // namespace runa

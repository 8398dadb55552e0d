/*
 * Draws a slider as a pie arc in a fixed 48 by 48 square at the origin, so the bounds, position
 * and angles passed in have no effect. The arc's length comes from
 * GlobalRunaLookAndFeel::getSliderProportion.
 */
#include "ui/laf/MacroKnobLookAndFeel.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <cmath>

namespace runa
{

MacroKnobLookAndFeel::MacroKnobLookAndFeel() = default;
MacroKnobLookAndFeel::~MacroKnobLookAndFeel() = default;

void MacroKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& s)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 48.0f, 48.0f);
    auto p = (float)GlobalRunaLookAndFeel::getSliderProportion(s);

    // A slider whose minimum equals its maximum can yield 0 / 0, and a NaN angle must not reach
    // the path.
    if (!std::isfinite(p))
        p = 0.0f;

    juce::Path track, value;
    track.addPieSegment(area, -2.4f, 2.4f, 0.75f);
    // 4.8 radians is the whole sweep, so p = 0.5 ends at 0, straight up.
    value.addPieSegment(area, -2.4f, p * 4.8f - 2.4f, 0.75f);

    float trackAlpha = 0.1f, valueAlpha = 0.7f;

    if (s.isEnabled())
    {
        const bool over = s.isMouseOver(true);
        const auto down = s.isMouseButtonDown(true) ? 0.1f : 0.0f;
        trackAlpha = (over ? 0.3f : 0.2f) + down;
        // Hovered and pressed together give 0.9, still within the alpha range.
        valueAlpha = (over ? 0.8f : 0.7f) + down;
    }

    g.setColour(juce::Colours::white.withAlpha(trackAlpha));
    g.fillPath(track);
    g.setColour(juce::Colour(0xFF90FFB1).withAlpha(valueAlpha));
    g.fillPath(value);

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(s.getTextFromValue(s.getValue()), area, juce::Justification::centred, false);
}

juce::Label* MacroKnobLookAndFeel::createSliderTextBox(juce::Slider&)
{
    auto* l = new juce::Label("Textbox");
    l->setFont(getCurrentRegularFont(13.0f));
    l->setEditable(false, false);
    l->setColour(juce::Label::textColourId, juce::Colours::black);
    l->setJustificationType(juce::Justification::centred);
    return l;
}

} // namespace runa

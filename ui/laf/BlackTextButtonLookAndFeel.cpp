/*
 * Paints text buttons and check boxes in one text colour and one font. The two check box images
 * are rendered once at construction, and the toggle state picks one of them at paint time. Button
 * backgrounds are white at a low alpha that depends on the button's state, so what lies behind
 * shows through.
 */
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{
namespace blacktextlaf_detail
{

/** An 18 x 18 white square outline, with a tick when ticked. */
juce::Image createCheckBoxImage(bool withTick)
{
    // Cleared to transparent, so that just the outline and the tick cover what is behind the
    // image.
    juce::Image img(juce::Image::ARGB, 18, 18, true);
    juce::Graphics g(img);
    g.setColour(juce::Colours::white);
    g.drawRect(juce::Rectangle<float>(1.5f, 1.5f, 15.0f, 15.0f), 1.0f);

    if (withTick)
    {
        juce::Path tick;
        tick.startNewSubPath(4.5f, 9.0f);
        tick.lineTo(7.5f, 12.5f);
        tick.lineTo(13.5f, 5.0f);
        g.strokePath(tick, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return img;
}

} // namespace blacktextlaf_detail

BlackTextButtonLookAndFeel::BlackTextButtonLookAndFeel()
    : f(getCurrentBoldFont(14.0f)), ticked(blacktextlaf_detail::createCheckBoxImage(true)),
      unticked(blacktextlaf_detail::createCheckBoxImage(false))
{
}

BlackTextButtonLookAndFeel::~BlackTextButtonLookAndFeel() = default;

// Disabled wins over the mouse state. Otherwise the range is 0.2 at rest to 0.4 when pressed with
// the mouse over it.
float BlackTextButtonLookAndFeel::getBackgroundAlpha(bool enabled, bool isMouseOverButton, bool isButtonDown) noexcept
{
    if (!enabled)
        return 0.1f;

    auto a = isButtonDown ? 0.3f : 0.2f;

    if (isMouseOverButton)
        a += 0.1f;

    return a;
}

void BlackTextButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                      bool isMouseOverButton, bool isButtonDown)
{
    auto r = b.getLocalBounds().toFloat();

    if (b.getToggleState())
    {
        g.setColour(textColour);
        // The inset is limited to half the size, so a button narrower or lower than 2 pixels gives
        // an empty outline and not a negative one.
        auto outline = r.reduced(juce::jmin(1.0f, r.getWidth() * 0.5f), juce::jmin(1.0f, r.getHeight() * 0.5f));
        g.drawRoundedRectangle(outline, 4.0f, 1.0f);
    }

    const auto a = getBackgroundAlpha(b.isEnabled(), isMouseOverButton, isButtonDown);
    // The upper end is 0.1 stronger than the lower: a resting button fades from 0.3 to 0.2.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(a + 0.1f), 0.0f, 0.0f,
                                           juce::Colours::white.withAlpha(a), 0.0f, (float)b.getHeight(), false));
    g.fillRoundedRectangle(r, 4.0f);
}

void BlackTextButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour(textColour.withMultipliedAlpha(b.isEnabled() ? 1.0f : 0.5f));
    g.setFont(f);
    g.drawText(b.getButtonText(), b.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void BlackTextButtonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    g.drawImageAt(b.getToggleState() ? ticked : unticked, 0, 3);

    g.setColour(textColour);
    g.setFont(f);
    // The text starts 6 pixels right of the 18 pixel image and leaves 2 pixels free at the right
    // edge.
    g.drawFittedText(b.getButtonText(), 24, 4, b.getWidth() - 26, b.getHeight() - 8, juce::Justification::centredLeft,
                     10, 0.0f);

    g.setColour(textColour.withAlpha(0.2f));
    g.drawHorizontalLine(b.getHeight() - 1, 0.0f, (float)b.getWidth());
}

} // namespace runa

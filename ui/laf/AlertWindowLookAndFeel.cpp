/*
 * Draws alert windows, their buttons, popup menus and progress bars from one dark and one light
 * grey. The constructor stores the pair as look-and-feel colours for the standard menu drawing,
 * while the drawing methods here mostly use the two constants directly. Buttons may replace the
 * pair with colours of their own, and drawButtonText() takes its font and text area from
 * getTextButtonFont() and getButtonTextArea().
 */
#include "ui/laf/AlertWindowLookAndFeel.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

const juce::Colour AlertWindowLookAndFeel::darkColour(0xFF252525);
const juce::Colour AlertWindowLookAndFeel::lightColour(0xFFAAAAAA);

AlertWindowLookAndFeel::AlertWindowLookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, darkColour);
    setColour(juce::PopupMenu::textColourId, lightColour);
    // Highlighted items swap the normal pair, with dark text on a light background.
    setColour(juce::PopupMenu::highlightedBackgroundColourId, lightColour);
    setColour(juce::PopupMenu::highlightedTextColourId, darkColour);
    setColour(juce::PopupMenu::headerTextColourId, darkColour);
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF90FFB1).withAlpha(0.5f));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF90FFB1));
}

AlertWindowLookAndFeel::~AlertWindowLookAndFeel() = default;

void AlertWindowLookAndFeel::setAlertWindowColours(juce::AlertWindow& w)
{
    // Colours set on the window itself take priority over those of whatever look-and-feel it uses.
    w.setColour(juce::AlertWindow::backgroundColourId, darkColour);
    w.setColour(juce::AlertWindow::textColourId, lightColour);
    w.setColour(juce::AlertWindow::outlineColourId, lightColour);
}

void AlertWindowLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                  bool isMouseOver, bool isButtonDown)
{
    // Only a colour set on this very button counts; otherwise the fill falls back to lightColour.
    auto c =
        b.isColourSpecified(ControlColourIds::background) ? b.findColour(ControlColourIds::background) : lightColour;

    // Keyboard focus raises the saturation, which shows on coloured buttons but leaves a pure grey
    // such as lightColour as it is. Disabled buttons turn more transparent.
    c = c.withMultipliedSaturation(b.hasKeyboardFocus(true) ? 1.3f : 0.9f)
            .withMultipliedAlpha(b.isEnabled() ? 0.9f : 0.5f);

    // A pressed button is usually under the mouse as well, so the stronger contrast for pressing
    // is tested first.
    if (isButtonDown)
        c = c.contrasting(0.2f);
    else if (isMouseOver)
        c = c.contrasting(0.1f);

    g.setColour(c);
    g.fillRoundedRectangle(0.0f, 0.0f, (float)b.getWidth(), (float)b.getHeight(), 3.0f);
}

juce::Font AlertWindowLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return getAlertWindowFont();
}

void AlertWindowLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    const auto font = getTextButtonFont(b, b.getHeight());
    g.setFont(font);

    const auto c = b.isColourSpecified(ControlColourIds::text) ? b.findColour(ControlColourIds::text) : darkColour;
    g.setColour(c.withMultipliedAlpha(b.isEnabled() ? 1.0f : 0.5f));

    const auto area = getButtonTextArea(b, font);

    // The indents can use up a tiny button: at 4 px wide and 28 high both sides take 3, which
    // leaves a width of -2, and the text is skipped.
    if (area.getWidth() > 0 && area.getHeight() > 0)
        g.drawFittedText(b.getButtonText(), area, juce::Justification::centred, 2, 0.0f);
}

juce::Rectangle<int> AlertWindowLookAndFeel::getButtonTextArea(const juce::TextButton& b, const juce::Font& font)
{
    // The side indents follow the button's shape but are capped at 0.6 of the font height. A 100 x
    // 28 button with a font height of 14 gets 8 px at each side (2 + 14 / 2 = 9, capped to 8) and
    // 4 px above and below, so the area is 84 x 20. A side joined to another button divides by 4
    // instead and gets 2 + 3 = 5 px.
    const int yIndent = juce::jmin(4, b.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(b.getHeight(), b.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (b.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (b.isConnectedOnRight() ? 4 : 2));
    return {leftIndent, yIndent, b.getWidth() - leftIndent - rightIndent, b.getHeight() - 2 * yIndent};
}

void AlertWindowLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& w, const juce::Rectangle<int>& textArea,
                                          juce::TextLayout& layout)
{
    const auto h = (float)w.getHeight();
    g.setGradientFill(
        juce::ColourGradient(darkColour.withMultipliedBrightness(1.4f), 0.0f, 0.0f, darkColour, 0.0f, h, false));
    g.fillAll();

    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(0, 0, w.getWidth(), 37);

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        auto& line = layout.getLine(i);

        // Runs carry their own colour, so it has to be changed in the layout before it is drawn.
        // The first run of each line is recoloured, and lines without runs are passed over.
        if (!line.runs.isEmpty())
            line.runs.getFirst()->colour = lightColour;
    }

    layout.draw(g, textArea.toFloat());

    // The border comes last so that neither the gradient nor the light band at the top covers it.
    g.setColour(lightColour);
    g.drawRect(0, 0, w.getWidth(), w.getHeight(), 1);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowTitleFont()
{
    // Every device type other than Desktop gets the larger title.
    const bool mobile = MainController::getCurrentDeviceType() != MainController::DeviceType::Desktop;
    return getCurrentBoldFont(mobile ? 24.0f : 17.0f);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowMessageFont()
{
    return getCurrentBoldFont(14.0f);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowFont()
{
    return getCurrentBoldFont(14.0f);
}

void AlertWindowLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // Reads the colour by its id, so a later setColour() on this look-and-feel changes the menu
    // background too.
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

juce::Font AlertWindowLookAndFeel::getPopupMenuFont()
{
    return getCurrentBoldFont(14.0f);
}

juce::Font AlertWindowLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return getCurrentRegularFont(13.0f);
}

void AlertWindowLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                             double progress, const juce::String& textToShow)
{
    g.setColour(darkColour);
    g.fillRect(0, 0, width, height);

    // Progress below 0, or from 1 upwards, draws neither frame nor bar, just the background and
    // the text.
    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour(lightColour);
        g.drawRect(0, 0, width, height, 1);
        g.setGradientFill(
            juce::ColourGradient(lightColour, 0.0f, 0.0f, lightColour.withAlpha(0.6f), 0.0f, (float)height, false));
        // The bar keeps 2 px clear on all sides to stay inside the frame. At a width of 104 and a
        // progress of 0.25 it is 25 px wide.
        g.fillRect(2, 2, (int)((width - 4) * progress), height - 4);
    }

    if (textToShow.isNotEmpty())
    {
        // The text can lie across the light bar and the dark background at once, so its colour is
        // chosen to contrast with both.
        g.setColour(juce::Colour::contrasting(lightColour, darkColour));
        g.setFont(getCurrentRegularFont(13.0f));
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

} // namespace runa

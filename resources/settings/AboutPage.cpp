/*
 * Paints a dark page with a text block 150 pixels down; construction and each resize go through
 * refreshText(), which empties the text.
 */
#include "resources/settings/AboutPage.h"

namespace runa
{

AboutPage::AboutPage() : checkUpdateButton("Check Updates")
{
    addAndMakeVisible(checkUpdateButton);
    refreshText();
}

AboutPage::~AboutPage() = default;

void AboutPage::refreshText()
{
    infoData = juce::AttributedString();
    repaint();
}

void AboutPage::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff252525));
    g.setColour(juce::Colours::white.withAlpha(0.4f));

    // The colour is set on a copy, so painting leaves infoData unchanged.
    auto text = infoData;
    text.setColour(juce::Colours::white.withAlpha(0.4f));
    text.draw(g, juce::Rectangle<float>(40.0f, 150.0f, (float)(getWidth() - 80), (float)(getHeight() - 150)));
}

void AboutPage::resized()
{
    refreshText();
}

} // namespace runa

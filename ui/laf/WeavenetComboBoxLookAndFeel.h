#pragma once

#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

/** The combo-box look of node editors and sampler editors: a dark rounded box with a down arrow. */
class WeavenetComboBoxLookAndFeel : public PopupLookAndFeel
{
public:
    /** The dark box behind nodes, rounded into a pill or plain. */
    static void drawNodeBackground(juce::Graphics& g, juce::Rectangle<float> area, bool rounded);

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
};

} // namespace runa

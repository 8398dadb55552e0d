#pragma once

#include "ui/laf/AlertWindowLookAndFeel.h"

namespace runa
{

/** The look every interface uses unless a component sets its own: a vector knob inside a framed box with the
    control's name, flat bars, round toggle buttons and the slider text box. */
class GlobalRunaLookAndFeel : public AlertWindowLookAndFeel
{
public:
    GlobalRunaLookAndFeel();
    ~GlobalRunaLookAndFeel() override;

    /** ((value - minimum) / (maximum - minimum)) raised to the slider's skew. */
    static double getSliderProportion(const juce::Slider& s);

    /** "minimum - maximum" of a two-value slider, with as many decimals as the interval has. */
    static juce::String getTwoValueText(const juce::Slider& s);

    /** The knob in the area: value arc, modulation arc and the pointer ring rotated to the proportion. A
        non-finite proportion is drawn as 0. Rescales the look's own paths, so one look draws on one thread. */
    void drawVectorKnob(juce::Graphics& g, juce::Rectangle<float> area, double proportion, bool bipolar, bool hover,
                        bool mouseDown, bool enabled, float modulationProportion);

    /** A filled curve with a soft glow, for the envelope, table and filter displays. */
    static void drawCurvePath(juce::Graphics& g, const juce::Path& p, float width, float height, bool outlined);

    /** A cable between two pins. The rectangles are swapped when the start lies below the end. Returns the
        point halfway along the cable when wanted, else (0, 0). */
    static juce::Point<float> paintCable(juce::Graphics& g, juce::Rectangle<float>& start, juce::Rectangle<float>& end,
                                         juce::Colour colour, float alpha, juce::Colour highlightColour,
                                         bool returnMidPoint, bool hanging, juce::Point<float> velocity);

    static void setTextEditorColours(juce::TextEditor& ed);

    /** The framework's default control colours, the same that the control box uses without a component. */
    static void setDefaultColoursForTextEditorPopup(juce::Component& c);

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
    int getSliderThumbRadius(juce::Slider& s) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    juce::Label* createSliderTextBox(juce::Slider& s) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& s) override;

private:
    juce::Path pointerRing;
    juce::Path trackArc;
};

} // namespace runa

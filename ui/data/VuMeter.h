#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A small level meter: one linear value as a bar (types 0 horizontal, 1
    vertical) or two channels in decibels as LED rows (2) or columns (3),
    falling by at most 3 dB per setPeak() call. It never reads audio: its
    owner pushes values from a UI timer. */
class VuMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Type
    {
        MonoHorizontal = 0,
        MonoVertical,
        StereoHorizontal,
        StereoVertical
    };

    enum ColourId
    {
        outlineColour = 0,
        ledColour,
        backgroundColour,
        numColourIds
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        /** value is limited to 0..1. */
        virtual void drawMonoVuMeter(juce::Graphics& g, VuMeter& m, int type, float value);

        /** Both channels as fractions 0..1 of the meter. */
        virtual void drawStereoVuMeter(juce::Graphics& g, VuMeter& m, int type, float left, float right);

        /** The background with its outline. */
        static void drawFrame(juce::Graphics& g, VuMeter& m);
    };

    VuMeter(float leftValue = 0.0f, float rightValue = 0.0f, int type = MonoHorizontal);
    ~VuMeter() override;

    /** Index 0 outline, 1 bar or LED, 2 background; no repaint. */
    void setColour(int index, juce::Colour c);
    juce::Colour getColour(int index) const;

    /** Stereo types start again at -100 dB. */
    void setType(int newType);
    int getType() const noexcept { return type; }

    /** Gains (or meter positions with normalised input); stereo levels fall
        by at most 3 dB per call. */
    void setPeak(float left, float right = 0.0f);

    void setNormalisedInput(bool shouldBeNormalised) noexcept { normalisedInput = shouldBeNormalised; }
    void setFlipped(bool shouldBeFlipped);
    bool isFlipped() const noexcept { return flipped; }

    /** The linear value of the mono types, the left level in decibels of the
        stereo types. */
    float getLeftValue() const noexcept { return leftValue; }
    float getRightValue() const noexcept { return rightValue; }

    LookAndFeelMethods& getVuMeterLookAndFeel();

    void paint(juce::Graphics& g) override;

private:
    float toDecibels(float x) const;

    LookAndFeelMethods defaultMethods;
    bool normalisedInput = false;
    bool flipped = false;
    juce::Colour colours[numColourIds];
    float leftValue = 0.0f;
    float rightValue = 0.0f;
    int type = MonoHorizontal;

    JUCE_DECLARE_NON_COPYABLE(VuMeter)
};

/** The mean of count values as a level in 0..1: mode 0 as it is, 1 from
    0.5..2 on a log2 scale, 2 from -1..1. Anything above 1 gives 1; no values,
    a negative or not-a-number result and one too small to be a normal float
    give 0. */
float getNormalisedLevel(const float* values, int count, int mode);

} // namespace runa

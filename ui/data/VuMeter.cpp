/*
 * Draws a level meter as one bar or as two rows or columns of lines, and maps a block of values to
 * a level from 0 to 1. setPeak() stores the level and asks for a repaint; paint() turns it into a
 * fraction and hands it to the look and feel. The stored values are plain levels for the mono
 * types but decibels for the stereo types, so the type decides how the same fields are read.
 */
#include "ui/data/VuMeter.h"

#include <cmath>
#include <limits>

namespace runa
{

VuMeter::LookAndFeelMethods::~LookAndFeelMethods() = default;

void VuMeter::LookAndFeelMethods::drawFrame(juce::Graphics& g, VuMeter& m)
{
    g.fillAll(m.getColour(backgroundColour));
    g.setColour(m.getColour(outlineColour));
    g.drawRect(m.getLocalBounds(), 1);
}

void VuMeter::LookAndFeelMethods::drawMonoVuMeter(juce::Graphics& g, VuMeter& m, int type, float value)
{
    const auto w = static_cast<float>(m.getWidth());
    const auto h = static_cast<float>(m.getHeight());
    const auto c = m.getColour(ledColour);
    drawFrame(g, m);

    if (type == MonoHorizontal)
    {
        const auto barWidth = value * (w - 4.0f);
        // At width 104 and value 0.5 the bar is 50 wide and starts at 2, or at 52 when flipped,
        // which keeps the 2 pixel margin on the right.
        const auto x = m.isFlipped() ? w - barWidth - 2.0f : 2.0f;
        g.setGradientFill(
            juce::ColourGradient(c.withMultipliedAlpha(0.5f), 0.0f, 0.0f, c.withMultipliedAlpha(0.2f), 0.0f, h, false));
        g.fillRect(x, 2.0f, barWidth, h - 4.0f);
        return;
    }

    // Grows from the bottom: height 100 and value 0.25 give a top of 75 and a height of 25.
    const juce::Rectangle<int> bar(2, static_cast<int>((1.0f - value) * h), static_cast<int>(w) - 4,
                                   static_cast<int>(h * value));

    if (w >= 16.0f)
        juce::DropShadow(juce::Colours::white.withAlpha(0.2f), 5, {}).drawForRectangle(g, bar);

    g.setGradientFill(juce::ColourGradient(c, 0.0f, 0.0f, c.withMultipliedAlpha(0.5f), 0.0f, h, false));
    g.fillRect(bar);
}

void VuMeter::LookAndFeelMethods::drawStereoVuMeter(juce::Graphics& g, VuMeter& m, int type, float left, float right)
{
    const auto w = static_cast<float>(m.getWidth());
    const auto h = static_cast<float>(m.getHeight());
    const auto c = m.getColour(ledColour);
    drawFrame(g, m);

    const juce::ColourGradient track(c.withAlpha(0.2f), 0.0f, 0.0f, c.withAlpha(0.05f), 0.0f, h, false);
    const juce::ColourGradient leds(c.withAlpha(1.0f).withMultipliedBrightness(1.4f), 0.0f, 0.0f,
                                    c.withMultipliedBrightness(0.7f), 0.0f, h, false);

    if (type == StereoHorizontal)
    {
        g.setGradientFill(track);
        g.fillRect(2.0f, 2.0f, w - 4.0f, h / 2.0f - 3.0f);
        g.fillRect(2.0f, h / 2.0f + 1.0f, w - 4.0f, h / 2.0f - 3.0f);

        g.setGradientFill(leds);

        for (float x = 3.0f; x < juce::jmin(w * left, w); x += 3.0f)
            g.drawLine(x, 2.0f, x, h / 2.0f - 1.0f, 1.0f);

        for (float x = 3.0f; x < juce::jmin(w * right, w); x += 3.0f)
            g.drawLine(x, h / 2.0f + 1.0f, x, h - 2.0f, 1.0f);

        return;
    }

    g.setGradientFill(track);
    g.fillRect(2.0f, 2.0f, w / 2.0f - 3.0f, h - 4.0f);
    g.fillRect(w / 2.0f + 1.0f, 2.0f, w / 2.0f - 3.0f, h - 4.0f);

    g.setGradientFill(leds);

    // Steps upwards from the bottom: height 100 and left 0.25 set the limit to 75, so lines run
    // from 96 up to 78.
    for (float y = h - 4.0f; y > juce::jmin(h - h * left, h); y -= 3.0f)
        g.drawLine(2.0f, y, w / 2.0f - 1.0f, y, 1.0f);

    for (float y = h - 4.0f; y > juce::jmin(h - h * right, h); y -= 3.0f)
        g.drawLine(w / 2.0f + 1.0f, y, w - 2.0f, y, 1.0f);
}

//==============================================================================
VuMeter::VuMeter(float l, float r, int t) : leftValue(l), rightValue(r), type(t)
{
    colours[outlineColour] = juce::Colour(0x00000000);
    colours[ledColour] = juce::Colour(0x0090bbb8);
    colours[backgroundColour] = juce::Colour(0xff000000);
    // An opaque component has to cover its whole area; drawFrame() does so by filling it, and a
    // replacement look and feel has to as well.
    setOpaque(true);
}

VuMeter::~VuMeter() = default;

void VuMeter::setColour(int index, juce::Colour c)
{
    if (juce::isPositiveAndBelow(index, static_cast<int>(numColourIds)))
        colours[index] = c;
}

juce::Colour VuMeter::getColour(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numColourIds)) ? colours[index] : juce::Colour();
}

void VuMeter::setType(int newType)
{
    type = newType;

    if (type == StereoHorizontal || type == StereoVertical)
    {
        // Stereo values are decibels, so both restart at the floor. A mono level of 0.5 left in
        // place would read as 0.5 dB and draw a full bar.
        leftValue = -100.0f;
        rightValue = -100.0f;
    }
}

float VuMeter::toDecibels(float x) const
{
    // Stretches 0..1 over -100..0, so 0.75 becomes -25, which paint() turns back into 0.75.
    if (normalisedInput)
        return x * 100.0f - 100.0f;

    if (!(x > 0.0f))
        return -100.0f;

    return juce::jmax(-100.0f, 20.0f * std::log10(x));
}

void VuMeter::setPeak(float left, float right)
{
    if (type == MonoHorizontal || type == MonoVertical)
    {
        if (left != leftValue)
        {
            leftValue = juce::jmax(0.0f, left);
            repaint();
        }

        return;
    }

    if (type == StereoHorizontal || type == StereoVertical)
    {
        // Rises at once but falls by at most 3 dB per call: from -10 dB, a new level of -40 dB
        // gives -13. The speed of the fall thus depends on how often this is called.
        leftValue = juce::jmax(toDecibels(left), leftValue - 3.0f);
        rightValue = juce::jmax(toDecibels(right), rightValue - 3.0f);
        repaint();
    }
}

void VuMeter::setFlipped(bool shouldBeFlipped)
{
    flipped = shouldBeFlipped;
    repaint();
}

VuMeter::LookAndFeelMethods& VuMeter::getVuMeterLookAndFeel()
{
    if (auto* l = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        return *l;

    return defaultMethods;
}

void VuMeter::paint(juce::Graphics& g)
{
    auto& l = getVuMeterLookAndFeel();

    if (type == MonoHorizontal || type == MonoVertical)
    {
        // The clamp also turns a -100 left over from a stereo type into an empty bar.
        l.drawMonoVuMeter(g, *this, type, juce::jlimit(0.0f, 1.0f, leftValue));
    }
    else if (type == StereoHorizontal || type == StereoVertical)
    {
        const auto fraction = [](float db) { return juce::jmin((db + 100.0f) / 100.0f, 1.0f); };
        l.drawStereoVuMeter(g, *this, type, fraction(leftValue), fraction(rightValue));
    }
}

float getNormalisedLevel(const float* values, int count, int mode)
{
    if (count <= 0 || values == nullptr)
        return 0.0f;

    double sum = 0.0;

    for (int i = 0; i < count; ++i)
        sum += values[i];

    auto v = (float)(sum / count);

    // The mean is mapped, not the single values. Mode 1 turns 0.5 into 0, 1 into 0.5 and 2 into 1;
    // mode 2 shifts -1..1 to 0..1; other modes keep the mean.
    if (mode == 1)
        v = (std::log2(v) + 1.0f) * 0.5f;
    else if (mode == 2)
        v = (v + 1.0f) * 0.5f;

    // Mode 1 gives minus infinity for a mean of 0 and NaN for a negative one; both end as 0 here,
    // as do negative and denormal results.
    if (std::isnan(v) || !(v >= std::numeric_limits<float>::min()))
        return 0.0f;

    return juce::jmin(1.0f, v);
}

} // namespace runa

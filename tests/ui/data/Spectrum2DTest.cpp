#include "ui/data/Spectrum2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

struct TestHolder : public Spectrum2D::Holder
{
    Spectrum2D::Parameters::Ptr getParameters() const override { return parameters; }
    Spectrum2D::Parameters::Ptr parameters = new Spectrum2D::Parameters();
};

juce::AudioBuffer<float> sine(int numSamples, float cyclesPerSample)
{
    juce::AudioBuffer<float> b(1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample(0, i, 0.5f * std::sin(juce::MathConstants<float>::twoPi * cyclesPerSample * static_cast<float>(i)));

    return b;
}

TEST(Spectrum2D, FramesPositionsAndGain)
{
    struct Case
    {
        int numSamples;
        int oversampling;
        int gainFactor;
        int expectedFrames;
        float expectedPeak; // < 0: not checked
    };

    const Case cases[] = {
        {1000, 4, 1000, 0, -1.0f},     // shorter than the FFT size
        {3000, 1, 1000, 0, -1.0f},     // oversampling 1 needs two sizes
        {8 * 2048, 4, 1000, 31, 1.0f}, // normalised
        {8 * 2048, 4, -100, 31, 1.0f}, // as normalised
    };

    for (const auto& c : cases)
    {
        TestHolder holder;
        holder.parameters->set("FFTSize", 11, juce::dontSendNotification);
        holder.parameters->oversampling = c.oversampling;
        holder.parameters->gainFactor = c.gainFactor;

        const auto source = sine(c.numSamples, 0.05f);
        Spectrum2D s(&holder, source);
        s.parameters = holder.parameters;
        const auto spectrum = s.createSpectrumBuffer();

        EXPECT_EQ(spectrum.getNumChannels(), c.expectedFrames) << c.numSamples;

        if (c.expectedFrames > 0)
        {
            EXPECT_EQ(spectrum.getNumSamples(), 1024);

            if (c.expectedPeak >= 0.0f)
            {
                EXPECT_NEAR(spectrum.getMagnitude(0, spectrum.getNumSamples()), c.expectedPeak, 1e-5f);
            }

            const auto image = s.createSpectrumImage(spectrum);
            EXPECT_EQ(image.getWidth(), 1024);
            EXPECT_EQ(image.getHeight(), c.expectedFrames);
        }
    }
}

TEST(Spectrum2D, ParametersAndColours)
{
    Spectrum2D::Parameters p;
    const std::pair<int, int> orders[] = {{3, 7}, {20, 13}, {11, 11}};

    for (const auto& [given, stored] : orders)
    {
        p.set("FFTSize", given, juce::dontSendNotification);
        EXPECT_EQ(p.order, stored);
        EXPECT_EQ(p.fftSize, 1 << stored);
    }

    Spectrum2D::LookupTable lut;
    lut.setColourScheme(7);
    EXPECT_EQ(lut.getColour(1.0f), juce::Colour(0xffffffff));
    EXPECT_EQ(lut.getColour(0.0f), juce::Colour(0xff000000));

    TestHolder holder;
    EXPECT_FLOAT_EQ(holder.mapGainToDisplay(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(holder.mapGainToDisplay(0.0f), 0.0f);
    EXPECT_NEAR(holder.mapGainToDisplay(std::pow(10.0f, -110.0f / 40.0f)), 0.25f, 1e-5f);
}

} // namespace
} // namespace runa

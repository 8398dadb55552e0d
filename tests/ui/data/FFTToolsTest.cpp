/*
 * Checks the FFT helpers against JUCE's own window tables and against values worked out by hand.
 * The tests cover the path of a spectrum: windowing the input, splitting complex bins into
 * magnitude and phase and joining them again, scaling the result, and placing frequencies on the
 * axis. The functions change the caller's buffers in place or fill buffers the caller has sized,
 * so the tests also watch JUCE's cleared flag, which must not survive a write.
 */
#include "ui/data/FFTTools.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace runa
{
namespace
{

TEST(FFTTools, WindowTypesMapToTheirNamesAndJuceMethods)
{
    using WF = juce::dsp::WindowingFunction<float>;

    // Ties a window id to its display name and to the JUCE method that gives the reference table.
    // beta matters for Kaiser alone.
    struct Case
    {
        int id;
        const char* name;
        WF::WindowingMethod method;
        float beta;
    };

    const Case cases[] = {{1, "Triangle", WF::triangular, 0.0f}, {2, "Hamming", WF::hamming, 0.0f},
                          {3, "Hann", WF::hann, 0.0f},           {4, "Blackman Harris", WF::blackmanHarris, 0.0f},
                          {5, "Kaiser", WF::kaiser, 15.0f},      {6, "FlatTop", WF::flatTop, 0.0f}};

    EXPECT_EQ(FFTTools::getAvailableWindowTypes(), juce::Array<int>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FFTTools::getWindowTypeName(0), "Rectangle");

    for (const auto& c : cases)
    {
        EXPECT_EQ(FFTTools::getWindowTypeName(c.id), c.name);

        for (bool normalise : {false, true})
        {
            // The input is 0.5 instead of 1, which tells multiplying by the window apart from
            // overwriting the data with it.
            std::vector<float> data(64, 0.5f), expected(64);
            WF::fillWindowingTables(expected.data(), 64, c.method, normalise, c.beta);
            FFTTools::applyWindow(c.id, data.data(), 64, normalise);

            for (size_t i = 0; i < data.size(); ++i)
                ASSERT_FLOAT_EQ(data[i], 0.5f * expected[i]) << c.name << " " << i;
        }
    }

    // An unknown id has no name, and its window silences the data: the maximum falls from 0.5 to
    // 0.
    for (int invalid : {7, -1})
    {
        EXPECT_TRUE(FFTTools::getWindowTypeName(invalid).isEmpty());
        std::vector<float> data(16, 0.5f);
        FFTTools::applyWindow(invalid, data.data(), 16, true);
        EXPECT_EQ(juce::FloatVectorOperations::findMaximum(data.data(), 16), 0.0f);
    }

    // The rectangle leaves the samples as they are, even with normalising on.
    std::vector<float> data(16, 0.5f);
    FFTTools::applyWindow(0, data.data(), 16, true);
    EXPECT_EQ(juce::FloatVectorOperations::findMinimum(data.data(), 16), 0.5f);
}

TEST(FFTTools, TheBufferFormWindowsTheFirstHalfAndMarksItNotClear)
{
    juce::AudioBuffer<float> b(1, 32);
    b.clear();
    EXPECT_TRUE(b.hasBeenCleared());

    FFTTools::applyWindowToBuffer(3, b, false);
    // The flag has to be checked before the setSample calls below, since those reset it too. If it
    // stayed set after a write, JUCE could treat the buffer as silent and skip work on it.
    EXPECT_FALSE(b.hasBeenCleared());

    for (int i = 0; i < 32; ++i)
        b.setSample(0, i, 1.0f);

    FFTTools::applyWindowToBuffer(3, b, false);
    EXPECT_FLOAT_EQ(b.getSample(0, 0), 0.0f);  // Hann starts at 0
    EXPECT_FLOAT_EQ(b.getSample(0, 16), 1.0f); // the second half stays
}

TEST(FFTTools, PositionsFollowALogarithmicAxisFrom20HzTo20kHz)
{
    // A width of 205 leaves 2.5 px at each side and 200 px for the three decades. 200 Hz is one
    // decade up, so it lands at 2.5 + 200 / 3 = 69.1667.
    EXPECT_NEAR(FFTTools::getPositionForFrequency(20.0f, 205.0f), 2.5f, 1e-5f);
    EXPECT_NEAR(FFTTools::getPositionForFrequency(20000.0f, 205.0f), 202.5f, 1e-4f);
    EXPECT_NEAR(FFTTools::getPositionForFrequency(200.0f, 205.0f), 69.1667f, 1e-3f);

    // The tolerance grows with the frequency, because float error on a logarithmic axis is
    // relative.
    for (float f : {20.0f, 200.0f, 1234.0f, 20000.0f})
        EXPECT_NEAR(FFTTools::getFrequencyForPosition(FFTTools::getPositionForFrequency(f, 205.0f), 205.0f), f,
                    f * 1e-5f);
}

TEST(FFTTools, ComplexMagnitudeAndPhaseFormsConvertIntoEachOther)
{
    juce::AudioBuffer<float> complex(1, 8), magnitudes(1, 4), phases(1, 4), back(1, 8);
    // Four bins as real and imaginary pairs: (3, 4), (-1, 0), (0, -2) and (0, 0). The first has
    // magnitude 5, the second phase pi, the third minus half pi, and the empty bin gives 0 for
    // both.
    const float values[] = {3.0f, 4.0f, -1.0f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f};

    for (int i = 0; i < 8; ++i)
        complex.setSample(0, i, values[i]);

    magnitudes.clear();
    phases.clear();
    FFTTools::toMagnitudeSpectrum(complex, magnitudes);
    FFTTools::toPhaseSpectrum(complex, phases);
    EXPECT_FALSE(magnitudes.hasBeenCleared());

    const float expectedMagnitudes[] = {5.0f, 1.0f, 2.0f, 0.0f};
    const float expectedPhases[] = {std::atan2(4.0f, 3.0f), juce::MathConstants<float>::pi,
                                    -juce::MathConstants<float>::halfPi, 0.0f};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(magnitudes.getSample(0, i), expectedMagnitudes[i]);
        EXPECT_FLOAT_EQ(phases.getSample(0, i), expectedPhases[i]);
    }

    // Phases come before magnitudes in the argument list. The output needs two floats for each
    // bin, hence 8 for 4.
    FFTTools::toComplexArray(phases, magnitudes, back);

    // Not an exact comparison: the cosine of a float half pi is not quite zero.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(back.getSample(0, i), values[i], 1e-5f) << i;
}

// Scaling comes before the forward decibel conversion: 2 * 0.5 = 1, which is 0 dB. The floor is
// -100 dB, so 2e-6, which would scale to -120 dB, reads -100, and on the way back -100 and
// anything lower become 0 instead of a tiny gain.
TEST(FFTTools, ForwardScalingIsTwoOverNAndTheInverseNOverFour)
{
    struct Case
    {
        float value;
        bool decibels;
        bool inverse;
        float expected;
    };

    // n = 4: forward times 0.5, inverse times 1
    const Case cases[] = {
        {2.0f, false, false, 1.0f},    {2.0f, true, false, 0.0f},   {0.0f, true, false, -100.0f},
        {2e-6f, true, false, -100.0f}, {-100.0f, true, true, 0.0f}, {-120.0f, true, true, 0.0f},
        {0.0f, true, true, 1.0f},      {-20.0f, true, true, 0.1f},  {3.0f, false, true, 3.0f},
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> b(1, 4);
        b.clear();
        b.setSample(0, 0, c.value);
        FFTTools::scaleFrequencyOutput(b, c.decibels, c.inverse);
        EXPECT_NEAR(b.getSample(0, 0), c.expected, 1e-5f) << c.value << " " << c.decibels << " " << c.inverse;
    }

    // A buffer without channels or samples must be accepted; returning normally is the whole
    // check.
    juce::AudioBuffer<float> empty;
    FFTTools::scaleFrequencyOutput(empty, true, false);
}

} // namespace
} // namespace runa

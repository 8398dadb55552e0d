/*
 * Checks the filter designs through their coefficients and the sample step through its output.
 * Frequency responses are computed from the coefficients alone, without running audio, while the
 * step is compared with a separately kept difference equation.
 */
#include "product/dsp/Biquad.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;

// Evaluates the transfer function on the unit circle, with the leading denominator coefficient
// taken as 1. A probe of 0 Hz gives z = 1, and half the sample rate gives z = -1.
double gainDbAt(const Biquad& f, double frequency, double fs)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * pi * frequency / fs); // z^-1
    const auto num = f.b0 + f.b1 * z + f.b2 * z * z;
    const auto den = 1.0 + f.a1 * z + f.a2 * z * z;
    return 20.0 * std::log10(std::abs(num / den));
}

Biquad designed(int type, double fs, double f, double q, double gain)
{
    Biquad b;
    b.design(type, fs, f, q, gain);
    return b;
}

void expectSameCoefficients(const Biquad& a, const Biquad& b)
{
    EXPECT_DOUBLE_EQ(a.b0, b.b0);
    EXPECT_DOUBLE_EQ(a.b1, b.b1);
    EXPECT_DOUBLE_EQ(a.b2, b.b2);
    EXPECT_DOUBLE_EQ(a.a1, b.a1);
    EXPECT_DOUBLE_EQ(a.a2, b.a2);
}

} // namespace

TEST(Biquad, DefaultPassesThrough)
{
    // The comparison is exact, and the final 0.0 must come out as 0.0, so nothing of the earlier
    // samples may linger.
    Biquad b;
    for (double x : {1.0, -0.5, 0.25, 0.0})
        EXPECT_EQ(b.process(x), x);
}

TEST(Biquad, FrequencyIsLimited)
{
    // The upper limit is 0.45 of the sample rate: 0.45 x 48000 = 21600. The lower one, below, is
    // 10 Hz.
    expectSameCoefficients(designed(Biquad::Lowpass, 48000, 30000, 0.7, 0),
                           designed(Biquad::Lowpass, 48000, 21600, 0.7, 0));
    expectSameCoefficients(designed(Biquad::Peak, 48000, 5, 2, 6), designed(Biquad::Peak, 48000, 10, 2, 6));
}

TEST(Biquad, ResponsesOfEachDesign)
{
    const double fs = 48000;

    struct Case
    {
        int type;
        double f, q, gain;
        double probe;
        double expectedDb;
    };

    const Case cases[] = {
        {Biquad::Lowpass, 1000, 0.7071, 0, 0.0, 0.0},       // unity at DC
        {Biquad::Lowpass, 1000, 0.7071, 0, 1000, -3.0103},  // -3 dB at the corner for Butterworth Q
        {Biquad::Highpass, 1000, 0.7071, 0, 24000, 0.0},    // unity at Nyquist
        {Biquad::Highpass, 1000, 0.7071, 0, 1000, -3.0103}, //
        {Biquad::Bandpass, 2000, 3, 0, 2000, 0.0},          // 0 dB at the centre
        {Biquad::Peak, 1300, 1.2, -4.5, 1300, -4.5},        // gain at the centre
        {Biquad::Peak, 285, 3, 5, 285, 5},                  //
        {Biquad::LowShelf, 700, 0.6, -3, 0.0, -3},          // shelf gain at DC
        {Biquad::LowShelf, 700, 0.6, -3, 24000, 0.0},       //
        {Biquad::HighShelf, 1800, 0.6, 6, 24000, 6},        // shelf gain at Nyquist
        {Biquad::HighShelf, 1800, 0.6, 6, 0.0, 0.0},        //
    };

    for (const auto& c : cases)
        EXPECT_NEAR(gainDbAt(designed(c.type, fs, c.f, c.q, c.gain), c.probe, fs), c.expectedDb, 1e-3)
            << "type " << c.type << " at " << c.probe;
}

TEST(Biquad, UnknownTypeDesignsAHighShelf)
{
    // Values on both sides of the known types are tried, so the fallback must cover negative
    // numbers too.
    expectSameCoefficients(designed(9, 44100, 3000, 0.7, 4), designed(Biquad::HighShelf, 44100, 3000, 0.7, 4));
    expectSameCoefficients(designed(-1, 44100, 3000, 0.7, 4), designed(Biquad::HighShelf, 44100, 3000, 0.7, 4));
}

TEST(Biquad, RedesignKeepsStateAndStepIsTransposedDirectFormTwo)
{
    Biquad f;
    f.design(Biquad::Peak, 48000, 500, 2, 6);

    // against the direct form I difference equation
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < 64; ++i)
    {
        // An impulse, then a repeating ramp from -0.3 to 0.3, which keeps both delayed inputs and
        // outputs in use.
        const double x = i == 0 ? 1.0 : (i % 7) * 0.1 - 0.3;
        const double expected = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        // The two forms round differently, hence a tolerance instead of equality.
        EXPECT_NEAR(f.process(x), expected, 1e-12) << i;
        // The older value moves first, or x1 would be overwritten before x2 had taken it.
        x2 = x1;
        x1 = x;
        y2 = y1;
        // The reference feeds back its own result, not the filter's, so an error in the filter
        // can't hide by entering both sides.
        y1 = expected;
    }

    // A new design may replace only the coefficients. Clearing the state would make a filter that
    // is retuned while playing jump.
    const double z1 = f.z1, z2 = f.z2;
    f.design(Biquad::Lowpass, 48000, 900, 0.7, 0);
    EXPECT_EQ(f.z1, z1);
    EXPECT_EQ(f.z2, z2);
}

} // namespace quarnorvel

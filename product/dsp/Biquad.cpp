/*
 * Turns a filter type, frequency, Q and gain into the five coefficients of a second-order filter,
 * scaled so that a0 is 1. The state z1 and z2 is left alone, so a filter redesigned while running
 * carries on from where it was.
 */
#include "product/dsp/Biquad.h"

#include <cmath>

namespace quarnorvel
{

void Biquad::design(int type, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    constexpr double pi = 3.14159265358979323846;

    // Divided by 40, not 20, because peak and shelves reach a gain of A squared: +6 dB gives A =
    // 1.41 and a gain of 2.0. Lowpass, highpass and bandpass ignore it.
    const double A = std::pow(10.0, gainDb / 40.0);
    double f = frequency;

    // The upper limit keeps w0 below pi, where the sine is still positive: at 16000 Hz a request
    // for 11000 becomes 7200.
    if (f < 10.0)
        f = 10.0;
    else if (f > 0.45 * sampleRate)
        f = 0.45 * sampleRate;

    const double w0 = 2.0 * pi * f / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);

    double nb0, nb1, nb2, a0, na1, na2;

    switch (type)
    {
    case Lowpass:
        nb0 = (1.0 - c) / 2.0;
        nb1 = 1.0 - c;
        nb2 = nb0;
        a0 = 1.0 + alpha;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha;
        break;
    case Highpass:
        nb0 = (1.0 + c) / 2.0;
        nb1 = -(1.0 + c);
        nb2 = nb0;
        a0 = 1.0 + alpha;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha;
        break;
    case Bandpass:
        nb0 = alpha;
        nb1 = 0.0;
        nb2 = -alpha;
        a0 = 1.0 + alpha;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha;
        break;
    case Peak:
        // At 0 dB A is 1, numerator and denominator match, and the input passes unchanged.
        nb0 = 1.0 + alpha * A;
        nb1 = -2.0 * c;
        nb2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        na1 = -2.0 * c;
        na2 = 1.0 - alpha / A;
        break;
    case LowShelf:
    {
        const double s = 2.0 * std::sqrt(A) * alpha;
        nb0 = A * ((A + 1.0) - (A - 1.0) * c + s);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        nb2 = A * ((A + 1.0) - (A - 1.0) * c - s);
        a0 = (A + 1.0) + (A - 1.0) * c + s;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        na2 = (A + 1.0) + (A - 1.0) * c - s;
        break;
    }
    // The high shelf; a type without a case above lands here too.
    default:
    {
        const double s = 2.0 * std::sqrt(A) * alpha;
        nb0 = A * ((A + 1.0) + (A - 1.0) * c + s);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        nb2 = A * ((A + 1.0) + (A - 1.0) * c - s);
        a0 = (A + 1.0) - (A - 1.0) * c + s;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        na2 = (A + 1.0) - (A - 1.0) * c - s;
        break;
    }
    }

    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

} // namespace quarnorvel

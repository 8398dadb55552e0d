/*
 * Measures power at one frequency with a two-state recursion, and fills Hann weights.
 */
#include "product/dsp/Goertzel.h"

#include <cmath>

namespace quarnorvel
{

double Goertzel::magnitude(const double* buffer, int n, double frequency, double rate) noexcept
{
    if (n <= 0)
        return 0.0;

    const double k = 2.0 * std::cos(2.0 * 3.14159265358979323846 * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double s = buffer[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    const double count = static_cast<double>(n);
    // Power, with no root taken: a sine of amplitude A completing whole cycles gives A^2 / 4.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (count * count);
}

void hannWindow(double* weights, int n) noexcept
{
    // The half-step offset keeps the weights symmetric and above zero.
    for (int i = 0; i < n; ++i)
        weights[i] = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * (i + 0.5) / n);
}

} // namespace quarnorvel

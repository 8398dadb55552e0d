#include "product/bow/Oversampler.h"

#include <cmath>

namespace quarnorvel
{

void Oversampler::designHalfBand() noexcept
{
    constexpr double pi = 3.14159265358979323846;
    double sum = 0.0;

    for (int i = 0; i < numTaps; ++i)
    {
        const int b = i - 15;
        const double c = b == 0 ? 0.5 : std::sin(b * pi / 2.0) / (b * pi);
        h[i] = c * (0.42 - 0.5 * std::cos(2.0 * pi * i / 30.0) + 0.08 * std::cos(4.0 * pi * i / 30.0));
        sum += h[i];
    }

    for (int i = 0; i < numTaps; ++i)
    {
        h[i] /= sum;
        up[i] = 0.0;
        down[i] = 0.0;
    }
}

void Oversampler::push(double* history, double value) noexcept
{
    for (int k = numTaps - 1; k > 0; --k)
        history[k] = history[k - 1];

    history[0] = value;
}

double Oversampler::convolve(const double* history) const noexcept
{
    double e = 0.0;

    for (int k = 0; k < numTaps; ++k)
        e += h[k] * history[k];

    return e;
}

double Oversampler::processTanh(double x, double drive) noexcept
{
    const double offset = std::tanh(0.12);

    for (int sub = 0; sub < 2; ++sub)
    {
        push(up, sub == 0 ? 2.0 * x : 0.0);
        const double e = convolve(up);
        push(down, (std::tanh(drive * e + 0.12) - offset) / drive);
    }

    return convolve(down);
}

} // namespace quarnorvel

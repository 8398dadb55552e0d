#pragma once

namespace quarnorvel
{

/** 2x oversampled asymmetric tanh saturation through a 31-tap half-band
    filter (upsampling and downsampling histories, newest first). */
class Oversampler
{
public:
    static constexpr int numTaps = 31;

    Oversampler() noexcept { designHalfBand(); }

    /** Blackman-windowed half-band lowpass normalised to unity DC gain;
        clears both histories. */
    void designHalfBand() noexcept;

    /** One output sample of (tanh(D e + 0.12) - tanh(0.12)) / D run at twice
        the rate. */
    double processTanh(double x, double drive) noexcept;

    const double* getCoefficients() const noexcept { return h; }

private:
    static void push(double* history, double value) noexcept;
    double convolve(const double* history) const noexcept;

    double h[numTaps] = {};
    double up[numTaps] = {};
    double down[numTaps] = {};
};

} // namespace quarnorvel

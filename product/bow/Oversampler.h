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

    /** processTanh() on each of n samples in turn. */
    void processTanhBlock(const double* x, double* y, int n, double drive) noexcept;

    const double* getCoefficients() const noexcept { return h; }

    /** Selects the straightforward kernel (shifted histories, every tap, the
        library tanh) the fast one is checked against; tests and benchmarks. */
    void setReferenceKernels(bool useReference) noexcept { referenceKernels = useReference; }

private:
    static constexpr int numInputs = (numTaps + 1) / 2;

    static void push(double* history, double value) noexcept;
    double convolve(const double* history) const noexcept;
    /** Samples the fast form takes at a time. */
    static constexpr int maximumBlock = 32;

    void processTanhFast(const double* x, double* y, int n, double drive) noexcept;

    double h[numTaps] = {};
    double up[numTaps] = {};
    double down[numTaps] = {};

    // The fast form: the upsampled history is every other sample zero, so
    // each half only needs the taps that meet the inputs (kept newest first,
    // twice over so that every window is contiguous).
    double evenTaps[numInputs] = {}; ///< h[0], h[2], ...
    double oddTaps[numInputs] = {};  ///< h[1], h[3], ..., then 0
    double inputs[2 * numInputs] = {};
    double outputs[2 * numTaps] = {};
    double curveOffset = 0.0; ///< the fast curve's own value at 0, so that silence stays silent
    int inputPosition = 0;
    int outputPosition = 0;
    bool referenceKernels = false;
};

} // namespace quarnorvel

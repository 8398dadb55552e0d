#pragma once

#include <complex>
#include <vector>

namespace quarnorvel
{

/** Discrete Fourier transforms of 2^order points in single precision: the
    complex forward transform (no scaling) and the inverse of a real signal's
    spectrum (scaled by 1 / size). Every table and buffer is made in the
    constructor; the transforms allocate nothing. One instance serves one
    thread at a time. */
class FourierTransform
{
public:
    /** order from 1 to maxOrder (clamped). */
    explicit FourierTransform(int order);

    static constexpr int maxOrder = 16;

    int getSize() const noexcept { return size; }

    /** out[k] = sum over n of in[n] e^(-2 pi i k n / size), size values
        each; in and out may be the same buffer. */
    void forward(const std::complex<float>* in, std::complex<float>* out) noexcept;

    /** The real signal out[0..size-1] whose spectrum has bins 0 to size / 2
        in half (the bins above are their conjugates; the imaginary parts of
        bins 0 and size / 2 are ignored): out[n] = 1 / size * sum over all k of
        X[k] e^(2 pi i k n / size). half may lie in the same memory as out. */
    void inverseReal(const std::complex<float>* half, float* out) noexcept;

private:
    /** The forward transform of the first n values of re / im, which hold
        its input in bit-reversed order. */
    void transform(int n) noexcept;

    int size = 2;
    int bits = 1;
    std::vector<int> reversed;      ///< index with its bits reversed over the order
    std::vector<float> twiddleReal; ///< e^(-pi i j / h) for j < h at h - 1, h = 1, 2, 4, ...
    std::vector<float> twiddleImag;
    std::vector<float> re;
    std::vector<float> im;
};

} // namespace quarnorvel

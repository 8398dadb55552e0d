/*
 * Runs a biased tanh at twice the sample rate and filters the result back down, so that fewer of
 * the harmonics it creates fold back into the signal. The constructor designs the filter; after
 * that each input gives two upsampled values, both pass the curve, and one filtered output comes
 * back. The reference and fast paths keep separate histories, so switching between them does not
 * carry over recent samples.
 */
#include "product/bow/Oversampler.h"

#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace quarnorvel
{

namespace
{
typedef double OversamplerPair __attribute__((vector_size(16)));

inline OversamplerPair load(const double* p) noexcept
{
    OversamplerPair v;
    // The ring windows start at any index, so p may not be 16-byte aligned; memcpy allows that.
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

void Oversampler::designHalfBand() noexcept
{
    constexpr double pi = 3.14159265358979323846;
    double sum = 0.0;

    for (int i = 0; i < numTaps; ++i)
    {
        const int b = i - 15;
        // Tap 15 is the centre, where the sinc needs its limit, 0.5. At other even distances the
        // sine is zero but for rounding; at distance 1, c is about 0.318.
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

    for (int m = 0; m < numInputs; ++m)
    {
        evenTaps[m] = 2 * m < numTaps ? h[2 * m] : 0.0;
        oddTaps[m] = 2 * m + 1 < numTaps ? h[2 * m + 1] : 0.0;
    }

    for (auto& v : inputs)
        v = 0.0;

    for (auto& v : outputs)
        v = 0.0;

    inputPosition = 0;
    outputPosition = 0;
    curveOffset = FastMath::tanh(0.12);
}

void Oversampler::push(double* history, double value) noexcept
{
    // Runs from the old end so that each value is copied before it is overwritten.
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

// n must not exceed maximumBlock, the room in upsampled. All of x is read before y is written, so
// both may be the same buffer.
QUARNORVEL_WIDE_VECTORS void Oversampler::processTanhFast(const double* x, double* y, int n, double drive) noexcept
{
    // In three stages over the block, each the same steps as sample by
    // sample: the upsampling filter, then the curve on every upsampled
    // value (none waits on another), then the downsampling filter.
    double upsampled[2 * maximumBlock];

    for (int i = 0; i < n; ++i)
    {
        // Stepping backwards puts the newest sample first. At position 15 the window is entries 15
        // to 30, which the second copy fills without a wrap.
        inputPosition = inputPosition == 0 ? numInputs - 1 : inputPosition - 1;
        inputs[inputPosition] = inputs[inputPosition + numInputs] = 2.0 * x[i];
        const double* in = inputs + inputPosition;

        // the full convolution without its zero terms, two taps at a time
        // (two sums each, so that the additions need not wait on each other)
        OversamplerPair even[2] = {{0.0, 0.0}, {0.0, 0.0}};
        OversamplerPair odd[2] = {{0.0, 0.0}, {0.0, 0.0}};

        for (int m = 0; m < numInputs; m += 4)
            for (int j = 0; j < 2; ++j)
            {
                even[j] += load(evenTaps + m + 2 * j) * load(in + m + 2 * j);
                odd[j] += load(oddTaps + m + 2 * j) * load(in + m + 2 * j);
            }

        const OversamplerPair evenSum = even[0] + even[1];
        const OversamplerPair oddSum = odd[0] + odd[1];
        upsampled[2 * i] = evenSum[0] + evenSum[1];
        upsampled[2 * i + 1] = oddSum[0] + oddSum[1];
    }

    // The bias makes the sides unequal: with drive 3.1 the curve tends to about 0.284 for large
    // positive values and -0.361 for large negative ones.
    for (int j = 0; j < 2 * n; ++j)
        upsampled[j] = drive * upsampled[j] + 0.12;

    FastMath::tanhArray(upsampled, upsampled, 2 * n);

    for (int j = 0; j < 2 * n; ++j)
        upsampled[j] = (upsampled[j] - curveOffset) / drive;

    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < 2; ++j)
        {
            outputPosition = outputPosition == 0 ? numTaps - 1 : outputPosition - 1;
            outputs[outputPosition] = outputs[outputPosition + numTaps] = upsampled[2 * i + j];
        }

        const double* out = outputs + outputPosition;
        OversamplerPair sums[3] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};

        // Five rounds of six cover taps 0 to 29; the last tap is added alone below.
        for (int k = 0; k + 5 < numTaps; k += 6)
            for (int j = 0; j < 3; ++j)
                sums[j] += load(h + k + 2 * j) * load(out + k + 2 * j);

        const OversamplerPair sum = sums[0] + sums[1] + sums[2];
        y[i] = sum[0] + sum[1] + h[numTaps - 1] * out[numTaps - 1];
    }
}

void Oversampler::processTanhBlock(const double* x, double* y, int n, double drive) noexcept
{
    if (referenceKernels)
    {
        for (int i = 0; i < n; ++i)
            y[i] = processTanh(x[i], drive);

        return;
    }

    for (int start = 0; start < n; start += maximumBlock)
        processTanhFast(x + start, y + start, std::min(maximumBlock, n - start), drive);
}

double Oversampler::processTanh(double x, double drive) noexcept
{
    if (!referenceKernels)
    {
        double y;
        processTanhFast(&x, &y, 1, drive);
        return y;
    }

    const double offset = std::tanh(0.12);

    for (int sub = 0; sub < 2; ++sub)
    {
        // Every second upsampled value is zero, which halves the level; doubling the input makes
        // up for it.
        push(up, sub == 0 ? 2.0 * x : 0.0);
        const double e = convolve(up);
        push(down, (std::tanh(drive * e + 0.12) - offset) / drive);
    }

    // Two filters of 15 steps each delay the signal by 30 steps; reading after the second step of
    // a pair makes that 14.5 input samples.
    return convolve(down);
}

} // namespace quarnorvel

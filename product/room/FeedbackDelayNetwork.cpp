#include "product/room/FeedbackDelayNetwork.h"

#include "product/dsp/FastMath.h"
#include "product/dsp/Hadamard8.h"
#include "product/dsp/OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarnorvel
{

namespace
{
constexpr double fdnPi = 3.14159265358979323846;
constexpr double fdnLengthsMs[FeedbackDelayNetwork::numLines] = {31.1, 37.3, 41.9, 47.7, 53.1, 59.3, 67.1, 73.9};
constexpr double fdnLfoRates[FeedbackDelayNetwork::numLines] = {0.31, 0.43, 0.37, 0.53, 0.29, 0.47, 0.41, 0.59};
constexpr double fdnInputSigns[FeedbackDelayNetwork::numLines] = {0.5, 0.5, -0.5, -0.5, 0.5, 0.5, -0.5, -0.5};
} // namespace

void FeedbackDelayNetwork::prepare(double fs)
{
    sampleRate = fs;
    dcPole = std::exp(-2.0 * fdnPi * std::min(22.0, 0.45 * fs) / fs);

    for (int k = 0; k < numLines; ++k)
    {
        lines[k].setSize(static_cast<int>(0.42 * fs) + 8);
        phase[k] = k / 8.0;
        smoothedLength[k] = fdnLengthsMs[k] * fs / 1000.0;
        targetLength[k] = smoothedLength[k];
    }

    setLfoSteps();
}

void FeedbackDelayNetwork::setLfoSteps() noexcept
{
    for (int k = 0; k < numLines; ++k)
    {
        const double step = fdnLfoRates[k] * rateFactor / sampleRate;

        if (step != phaseStep[k])
        {
            phaseStep[k] = step;
            rotationCos[k] = std::cos(2.0 * fdnPi * step);
            rotationSin[k] = std::sin(2.0 * fdnPi * step);
            phasorCountdown = 0;
        }
    }
}

void FeedbackDelayNetwork::setDecay(double sizeScale, double decaySeconds, double dampingHz, double depth,
                                    double lfoRateFactor, bool freeze) noexcept
{
    const double fs = sampleRate;
    modulationDepth = depth;
    rateFactor = lfoRateFactor;
    frozen = freeze;
    setLfoSteps();

    const double t = std::max(0.05, decaySeconds);
    const double f = freeze ? 0.45 * fs : std::clamp(dampingHz, 5.0, 0.45 * fs);
    const double pole = std::exp(-2.0 * fdnPi * f / fs);

    for (int k = 0; k < numLines; ++k)
    {
        double length = fdnLengthsMs[k] / 1000.0 * fs * sizeScale;

        if (length < 32.0)
            length = 32.0;
        else
            length = std::min(length, 0.4 * fs - depth - 8.0);

        targetLength[k] = length;
        feedbackGain[k] = freeze ? 1.0 : std::pow(10.0, -3.0 * length / (t * fs));
        dampingPole[k] = pole;
    }
}

QUARNORVEL_WIDE_VECTORS void FeedbackDelayNetwork::process(double inLeft, double inRight, double& outLeft,
                                                           double& outRight) noexcept
{
    if (referenceKernels)
    {
        processReference(inLeft, inRight, outLeft, outRight);
        return;
    }

    // the eight lines side by side, each step a loop over the lines
    double delay[numLines];

    for (int k = 0; k < numLines; ++k)
        smoothedLength[k] += (targetLength[k] - smoothedLength[k]) * 0.00025;

    if (modulationDepth > 0.0)
    {
        // the same phases as phase -= floor(phase), which stays below 2
        for (int k = 0; k < numLines; ++k)
        {
            phase[k] += phaseStep[k];
            phase[k] -= phase[k] >= 1.0 ? 1.0 : 0.0;
        }

        if (--phasorCountdown <= 0)
        {
            phasorCountdown = phasorPeriod;

            for (int k = 0; k < numLines; ++k)
            {
                lfoSin[k] = FastMath::sinTurns(phase[k]);
                lfoCos[k] = FastMath::cosTurns(phase[k]);
            }
        }
        else
        {
            for (int k = 0; k < numLines; ++k)
            {
                const double c = lfoCos[k] * rotationCos[k] - lfoSin[k] * rotationSin[k];
                lfoSin[k] = lfoSin[k] * rotationCos[k] + lfoCos[k] * rotationSin[k];
                lfoCos[k] = c;
            }
        }

        for (int k = 0; k < numLines; ++k)
            delay[k] = smoothedLength[k] + (lfoSin[k] + 1.0) * modulationDepth;
    }
    else
    {
        for (int k = 0; k < numLines; ++k)
            delay[k] = smoothedLength[k];
    }

    // The lines have one size and are written together, so they share the
    // write index: the read positions are worked out side by side (kept
    // positive so that truncation floors them), then the four samples of
    // each read are fetched and interpolated side by side.
    const std::int32_t mask = lines[0].getMask();
    const double end = static_cast<double>(lines[0].getWriteIndex()) + static_cast<double>(mask + 1);
    const double limit = static_cast<double>(mask - 4);
    std::int32_t index[numLines];
    double fraction[numLines];

    for (int k = 0; k < numLines; ++k)
    {
        const double t = std::min(std::max(delay[k], 1.0), limit);
        const double position = end - t;
        index[k] = static_cast<std::int32_t>(position);
        fraction[k] = position - static_cast<double>(index[k]);
    }

    double taps[4][numLines];

    for (int k = 0; k < numLines; ++k)
    {
        const float* s = lines[k].getData();
        const std::int32_t i = index[k];
        taps[0][k] = s[(i - 1) & mask];
        taps[1][k] = s[i & mask];
        taps[2][k] = s[(i + 1) & mask];
        taps[3][k] = s[(i + 2) & mask];
    }

    double w[numLines];

    for (int k = 0; k < numLines; ++k)
        w[k] = cubicInterpolate(taps[0][k], taps[1][k], taps[2][k], taps[3][k], fraction[k]);

    for (int k = 0; k < numLines; ++k)
    {
        dampingState[k] = (dampingState[k] - w[k]) * dampingPole[k] + w[k];
        w[k] = dampingState[k];
    }

    outLeft = 0.75 * (w[0] - w[1] - w[2] + w[3] + w[4] - w[5] - w[6] + w[7]);
    outRight = 0.75 * (w[0] - w[1] + w[2] - w[3] - w[4] + w[5] - w[6] + w[7]);

    Hadamard8(w);

    const double left = frozen ? 0.0 : inLeft;
    const double right = frozen ? 0.0 : inRight;
    double u[numLines];

    for (int k = 0; k < numLines; k += 2)
    {
        u[k] = w[k] * feedbackGain[k] + fdnInputSigns[k] * left;
        u[k + 1] = w[k + 1] * feedbackGain[k + 1] + fdnInputSigns[k + 1] * right;
    }

    if (!frozen)
    {
        for (int k = 0; k < numLines; ++k)
        {
            dcState[k] = (dcState[k] - u[k]) * dcPole + u[k];
            u[k] = u[k] - dcState[k];
        }
    }

    for (int k = 0; k < numLines; ++k)
        lines[k].write(std::abs(u[k]) < 1e-18 ? 0.0 : u[k]);
}

void FeedbackDelayNetwork::processReference(double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    const double fs = sampleRate;
    double w[numLines];

    for (int k = 0; k < numLines; ++k)
    {
        smoothedLength[k] += (targetLength[k] - smoothedLength[k]) * 0.00025;
        double modulation = 0.0;

        if (modulationDepth > 0.0)
        {
            phase[k] += fdnLfoRates[k] * rateFactor / fs;
            phase[k] -= std::floor(phase[k]);
            modulation = (std::sin(2.0 * fdnPi * phase[k]) + 1.0) * modulationDepth;
        }

        // the read keeps the delay within 1..mask - 4
        const double v = lines[k].readCubic(smoothedLength[k] + modulation);
        dampingState[k] = (dampingState[k] - v) * dampingPole[k] + v;
        w[k] = dampingState[k];
    }

    outLeft = 0.75 * (w[0] - w[1] - w[2] + w[3] + w[4] - w[5] - w[6] + w[7]);
    outRight = 0.75 * (w[0] - w[1] + w[2] - w[3] - w[4] + w[5] - w[6] + w[7]);

    Hadamard8(w);

    const double input[2] = {frozen ? 0.0 : inLeft, frozen ? 0.0 : inRight};

    for (int k = 0; k < numLines; ++k)
    {
        double u = w[k] * feedbackGain[k] + fdnInputSigns[k] * input[k % 2];

        if (!frozen)
        {
            dcState[k] = (dcState[k] - u) * dcPole + u;
            u = u - dcState[k];
        }

        if (std::abs(u) < 1e-18)
            u = 0.0;

        lines[k].write(u);
    }
}

void FeedbackDelayNetwork::clear() noexcept
{
    for (int k = 0; k < numLines; ++k)
    {
        lines[k].clear();
        flushNonFinite(dampingState[k]);
        flushNonFinite(dcState[k]);
    }
}

} // namespace quarnorvel

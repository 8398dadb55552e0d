#include "product/room/FeedbackDelayNetwork.h"

#include "product/dsp/Hadamard8.h"
#include "product/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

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
}

void FeedbackDelayNetwork::setDecay(double sizeScale, double decaySeconds, double dampingHz, double depth,
                                    double lfoRateFactor, bool freeze) noexcept
{
    const double fs = sampleRate;
    modulationDepth = depth;
    rateFactor = lfoRateFactor;
    frozen = freeze;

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

void FeedbackDelayNetwork::process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept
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

/*
 * Runs eight delay lines in a feedback loop: each step reads every line at a gliding,
 * LFO-modulated delay, damps it, taps the stereo output, mixes the lines, applies the decay gains,
 * adds the input and writes back. setDecay only sets targets and coefficients, and the sample
 * loops glide the lengths towards them. The fast and the reference loop work on the same lines,
 * lengths, phases and filter states; the fast one also rotates a stored sine and cosine per LFO.
 * prepare comes before setDecay, because lengths, poles and LFO steps all depend on the sample
 * rate.
 */
#include "product/room/FeedbackDelayNetwork.h"

#include "product/dsp/FastMath.h"
#include "product/dsp/Hadamard8.h"
#include "product/dsp/OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarnorvel
{

namespace
{
constexpr double fdnPi = 3.14159265358979323846;
constexpr double fdnLengthsMs[FeedbackDelayNetwork::numLines] = {31.1, 37.3, 41.9, 47.7, 53.1, 59.3, 67.1, 73.9};
constexpr double fdnLfoRates[FeedbackDelayNetwork::numLines] = {0.31, 0.43, 0.37, 0.53, 0.29, 0.47, 0.41, 0.59};
// Even lines take the left input and odd lines the right. Each channel enters four lines at weight
// 0.5 or -0.5, whose squares add up to 1.
constexpr double fdnInputSigns[FeedbackDelayNetwork::numLines] = {0.5, 0.5, -0.5, -0.5, 0.5, 0.5, -0.5, -0.5};

typedef float FdnFloats __attribute__((vector_size(16)));
typedef double FdnQuad __attribute__((vector_size(32)));
typedef std::int32_t FdnIndices __attribute__((vector_size(16)));
} // namespace

void FeedbackDelayNetwork::prepare(double fs)
{
    sampleRate = fs;
    dcPole = frequencyCoefficient(std::min(22.0, 0.45 * fs), fs);

    for (int k = 0; k < numLines; ++k)
    {
        // Leaves room for the 0.4 fs limit in setDecay plus modulation on top: at 48000 Hz this
        // asks for 20168 samples against 19200.
        lines[k].setSize(static_cast<int>(0.42 * fs) + 8);
        // Starting an eighth of a turn apart keeps the LFOs from swinging together.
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

        // Steps are in turns per sample, 0.31 Hz at 48000 Hz being about 6.46e-6. An unchanged
        // step skips the cos and sin and leaves the countdown alone, so repeated setDecay calls at
        // one rate do not keep restarting the phasors.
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

    // The floor keeps the exponent of the gain below finite when the decay time is zero or
    // negative.
    const double t = std::max(0.05, decaySeconds);
    const double f = freeze ? 0.45 * fs : std::clamp(dampingHz, 5.0, 0.45 * fs);
    const double pole = frequencyCoefficient(f, fs);

    for (int k = 0; k < numLines; ++k)
    {
        double length = fdnLengthsMs[k] / 1000.0 * fs * sizeScale;

        // The upper limit holds back the depth and 8 samples more: at 48000 Hz with a depth of 20
        // it is 19172.
        if (length < 32.0)
            length = 32.0;
        else
            length = std::min(length, 0.4 * fs - depth - 8.0);

        targetLength[k] = length;
        // One pass through the line must lose its share of 60 dB, so longer lines get lower gains
        // and all decay at the same rate. For 1492.8 samples at 48000 Hz and 2 s this is
        // 10^-0.04665, about 0.898. The gain follows the target length, even while the smoothed
        // length is still gliding.
        feedbackGain[k] = freeze ? 1.0 : std::pow(10.0, -3.0 * length / (t * fs));
        dampingPole[k] = pole;
    }
}

QUARNORVEL_WIDE_VECTORS void FeedbackDelayNetwork::process(double inLeft, double inRight, double& outLeft,
                                                           double& outRight) noexcept
{
    if (referenceKernels)
        processReference(inLeft, inRight, outLeft, outRight);
    else
        processFast(&inLeft, &inRight, &outLeft, &outRight, 1);
}

QUARNORVEL_WIDE_VECTORS void FeedbackDelayNetwork::processBlock(const double* inLeft, const double* inRight,
                                                                double* outLeft, double* outRight, int n) noexcept
{
    // One call for the whole block loads and stores the states once, not once per sample.
    if (!referenceKernels)
    {
        processFast(inLeft, inRight, outLeft, outRight, n);
        return;
    }

    for (int i = 0; i < n; ++i)
        processReference(inLeft[i], inRight[i], outLeft[i], outRight[i]);
}

namespace
{
/** The lines 0-3 and 4-7 of a value kept per line. */
struct FdnLanes
{
    FdnQuad v[2];

    static FdnLanes load(const double* p) noexcept
    {
        // memcpy needs no 32-byte alignment, which plain arrays of double do not promise.
        FdnLanes l;
        std::memcpy(l.v, p, sizeof l.v);
        return l;
    }

    void store(double* p) const noexcept { std::memcpy(p, v, sizeof v); }
};

/** The normalised Walsh-Hadamard transform of Hadamard8 with its steps,
    four lines to a vector. */
inline void fdnHadamard(FdnQuad& low, FdnQuad& high) noexcept
{
    FdnQuad* const halves[2] = {&low, &high};

    for (FdnQuad* x : halves)
    {
        // x[i] = a + b, x[i + span] = a - b for span 1, then for span 2
        const FdnQuad pairs = __builtin_shufflevector(*x, *x, 1, 0, 3, 2);
        // Traced for {1, 2, 3, 4}: this step gives {3, -1, 7, -1} and the next {10, -2, -4, 0}.
        const FdnQuad once = __builtin_shufflevector(*x + pairs, *x - pairs, 0, 4, 2, 6);
        const FdnQuad halvesSwapped = __builtin_shufflevector(once, once, 2, 3, 0, 1);
        *x = __builtin_shufflevector(once + halvesSwapped, once - halvesSwapped, 0, 1, 4, 5);
    }

    // The last step, span 4, pairs line k with line k + 4, which is simply one vector against the
    // other. The factor is 1 / sqrt(8), so the mix keeps the total energy and the loop level is
    // left to the gains and filters; without it the loop would grow.
    const FdnQuad sum = low + high;
    const FdnQuad difference = low - high;
    low = sum * 0.35355339059327373;
    high = difference * 0.35355339059327373;
}
} // namespace

inline void FeedbackDelayNetwork::processFast(const double* inLeft, const double* inRight, double* outLeft,
                                              double* outRight, int n) noexcept
{
    // The eight lines side by side, four to a vector, the states held in
    // registers over the block; each step is the one of the reference.
    FdnLanes smoothed = FdnLanes::load(smoothedLength);
    const FdnLanes target = FdnLanes::load(targetLength);
    FdnLanes phases = FdnLanes::load(phase);
    const FdnLanes steps = FdnLanes::load(phaseStep);
    const FdnLanes turnCos = FdnLanes::load(rotationCos);
    const FdnLanes turnSin = FdnLanes::load(rotationSin);
    FdnLanes sine = FdnLanes::load(lfoSin);
    FdnLanes cosine = FdnLanes::load(lfoCos);
    FdnLanes damped = FdnLanes::load(dampingState);
    const FdnLanes poles = FdnLanes::load(dampingPole);
    FdnLanes blocked = FdnLanes::load(dcState);
    const FdnLanes gains = FdnLanes::load(feedbackGain);
    const FdnLanes signs = FdnLanes::load(fdnInputSigns);

    const double depth = modulationDepth;
    const bool modulated = depth > 0.0;
    const bool freeze = frozen;
    const double blocker = dcPole;

    // The lines have one size and are written together, so they share the
    // write index.
    const std::int32_t mask = lines[0].getMask();
    const double limit = static_cast<double>(mask - 4);
    float* data[numLines];

    for (int k = 0; k < numLines; ++k)
        data[k] = lines[k].getData();

    std::int32_t written = lines[0].getWriteIndex();

    for (int i = 0; i < n; ++i)
    {
        FdnQuad delay[2];

        // Each sample closes 0.00025 of the remaining gap, a time constant of about 4000 samples
        // or 83 ms at 48000 Hz. A sudden change of length would make the read position jump and
        // click.
        for (int h = 0; h < 2; ++h)
            smoothed.v[h] += (target.v[h] - smoothed.v[h]) * 0.00025;

        if (modulated)
        {
            // the same phases as phase -= floor(phase), which stays below 2
            for (int h = 0; h < 2; ++h)
            {
                phases.v[h] += steps.v[h];
                phases.v[h] -= phases.v[h] >= 1.0 ? FdnQuad{1.0, 1.0, 1.0, 1.0} : FdnQuad{0.0, 0.0, 0.0, 0.0};
            }

            // The countdown is a member, so the restarts keep their spacing however the samples
            // are split into blocks. Taking sine and cosine afresh from the phases stops the
            // rounding errors of the rotation from building up.
            if (--phasorCountdown <= 0)
            {
                phasorCountdown = phasorPeriod;

                for (int k = 0; k < numLines; ++k)
                {
                    sine.v[k / 4][k % 4] = FastMath::sinTurns(phases.v[k / 4][k % 4]);
                    cosine.v[k / 4][k % 4] = FastMath::cosTurns(phases.v[k / 4][k % 4]);
                }
            }
            else
            {
                for (int h = 0; h < 2; ++h)
                {
                    // Angle addition turns the phasor by one step. The new cosine waits in c
                    // because the sine still needs the old one.
                    const FdnQuad c = cosine.v[h] * turnCos.v[h] - sine.v[h] * turnSin.v[h];
                    sine.v[h] = sine.v[h] * turnCos.v[h] + cosine.v[h] * turnSin.v[h];
                    cosine.v[h] = c;
                }
            }

            // The modulation only lengthens the delay, by 0 to twice the depth: a depth of 8 adds
            // between 0 and 16 samples.
            for (int h = 0; h < 2; ++h)
                delay[h] = smoothed.v[h] + (sine.v[h] + 1.0) * depth;
        }
        else
        {
            delay[0] = smoothed.v[0];
            delay[1] = smoothed.v[1];
        }

        // read positions kept positive so that truncation floors them
        const double end = static_cast<double>(written) + static_cast<double>(mask + 1);
        std::int32_t index[numLines];
        FdnQuad fraction[2];

        for (int h = 0; h < 2; ++h)
        {
            FdnQuad t = delay[h] < 1.0 ? FdnQuad{1.0, 1.0, 1.0, 1.0} : delay[h];
            t = limit < t ? FdnQuad{limit, limit, limit, limit} : t;
            // With written = 10, mask = 1023 and a delay of 32.25, end is 1034 and position
            // 1001.75, giving index 1001 and fraction 0.75. Without the added ring length, -22.25
            // would truncate to -22 instead of -23.
            const FdnQuad position = end - t;
            const FdnIndices whole = __builtin_convertvector(position, FdnIndices);
            fraction[h] = position - __builtin_convertvector(whole, FdnQuad);
            std::memcpy(index + 4 * h, &whole, sizeof whole);
        }

        // The four samples of a read lie side by side unless the read
        // crosses the end of the ring: one load each, then four lines at a
        // time turned from a read per line into a tap per read.
        FdnQuad rows[numLines];

        for (int k = 0; k < numLines; ++k)
        {
            const float* s = data[k];
            const std::int32_t at = index[k];
            const std::int32_t first = (at - 1) & mask;
            FdnFloats q;

            // The load covers first to first + 3, which must not pass mask: with mask = 1023, 1020
            // is the last start that fits.
            if (first <= mask - 3)
                std::memcpy(&q, s + first, sizeof q);
            else
                q = FdnFloats{s[first], s[at & mask], s[(at + 1) & mask], s[(at + 2) & mask]};

            rows[k] = __builtin_convertvector(q, FdnQuad);
        }

        FdnQuad w[2];

        for (int h = 0; h < 2; ++h)
        {
            const FdnQuad* r = rows + 4 * h;
            // low01 holds samples 0 and 2 of two lines as {r0[0], r1[0], r0[2], r1[2]}. Joined
            // with low23, the lower halves make xm1 and the upper halves x1; the high pairs give
            // x0 and x2 in the same way.
            const FdnQuad low01 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
            const FdnQuad high01 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
            const FdnQuad low23 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
            const FdnQuad high23 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
            const FdnQuad xm1 = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
            const FdnQuad x0 = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
            const FdnQuad x1 = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
            const FdnQuad x2 = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
            FdnQuad v;
            cubicInterpolateEach(xm1, x0, x1, x2, fraction[h], v);

            // One-pole lowpass: a pole of 0 passes v unchanged, and a pole nearer 1 holds more of
            // the old state.
            damped.v[h] = (damped.v[h] - v) * poles.v[h] + v;
            w[h] = damped.v[h];
        }

        const FdnQuad a = w[0], b = w[1];
        outLeft[i] = 0.75 * (a[0] - a[1] - a[2] + a[3] + b[0] - b[1] - b[2] + b[3]);
        outRight[i] = 0.75 * (a[0] - a[1] + a[2] - a[3] - b[0] + b[1] - b[2] + b[3]);

        fdnHadamard(w[0], w[1]);

        const double left = freeze ? 0.0 : inLeft[i];
        const double right = freeze ? 0.0 : inRight[i];
        const FdnQuad input = {left, right, left, right};

        for (int h = 0; h < 2; ++h)
        {
            FdnQuad u = w[h] * gains.v[h] + signs.v[h] * input;

            // The blocker subtracts a slow lowpass of u to remove DC. Freeze bypasses it and holds
            // its state, as it would otherwise drain low frequencies from the held sound.
            if (!freeze)
            {
                blocked.v[h] = (blocked.v[h] - u) * blocker + u;
                u = u - blocked.v[h];
            }

            // Fading tails become exact zeros long before they reach the denormal range, where
            // arithmetic can be very slow.
            const FdnQuad magnitude = u < 0.0 ? -u : u;
            const FdnFloats value =
                __builtin_convertvector(magnitude < 1e-18 ? FdnQuad{0.0, 0.0, 0.0, 0.0} : u, FdnFloats);

            for (int k = 0; k < 4; ++k)
                data[4 * h + k][written] = value[k];
        }

        written = (written + 1) & mask;
    }

    // The loop wrote through raw pointers, so the lines still hold the old index. Without this the
    // next block would start again at the same slot.
    for (int k = 0; k < numLines; ++k)
        lines[k].setWriteIndex(written);

    smoothed.store(smoothedLength);
    phases.store(phase);
    sine.store(lfoSin);
    cosine.store(lfoCos);
    damped.store(dampingState);
    blocked.store(dcState);
}

void FeedbackDelayNetwork::processReference(double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    const double fs = sampleRate;
    double w[numLines];

    for (int k = 0; k < numLines; ++k)
    {
        // The order within a line matches the fast loop: glide, modulate, read, damp. The sine
        // comes straight from the phase, so the stored phasors are not used here.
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

    // Works in place, so the outputs above must be taken first.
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

void FeedbackDelayNetwork::jumpToTargetLengths() noexcept
{
    for (int k = 0; k < numLines; ++k)
        smoothedLength[k] = targetLength[k];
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

/*
 * The input is summed to mono, band-limited and smeared by four allpasses in series, then fed to
 * both halves of a tank. Each half runs a modulated allpass, a delay, damping, a second allpass
 * and a second delay; its end, times decay, is kept in leftTank or rightTank and enters the other
 * half on the next sample. The outputs are signed sums of taps inside the tank lines. prepare sets
 * the rate that setDecay needs, and read applies the resulting scale to the reference lengths.
 */
#include "product/room/PlateReverb.h"

#include "product/dsp/FastMath.h"
#include "product/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

namespace
{
constexpr double platePi = 3.14159265358979323846;
constexpr double plateReferenceRate = 29761.0;
// sizing lengths: the modulated allpasses leave room for their excursion
constexpr double plateSizingLengths[PlateReverb::numLines] = {142,  107,  379,  277,  700,  940,
                                                              4453, 4217, 1800, 2656, 3720, 3163};
} // namespace

void PlateReverb::prepare(double fs)
{
    sampleRate = fs;
    scale = fs / plateReferenceRate * sizeFactor;

    // The size factor reaches 1.3 at size 1, so 1.35 leaves a margin. ModLeft reads at most (672 +
    // 32) * 1.3 = 915.2 reference samples, against 700 * 1.35 = 945.
    const double x = fs / plateReferenceRate * 1.35;

    for (int i = 0; i < numLines; ++i)
        lines[i].setSize(static_cast<int>(x * plateSizingLengths[i]) + 72);
}

void PlateReverb::setDecay(double size, double decaySeconds, double dampingHz, double modulation, double shape,
                           bool freeze) noexcept
{
    const double fs = sampleRate;
    frozen = freeze;
    sizeFactor = 0.75 * size + 0.55;
    scale = fs / plateReferenceRate * sizeFactor;

    // The cap keeps an unfrozen tank losing level on every pass; only freeze reaches 1. A size
    // factor of 1 and 2 s give about 0.657.
    decay = freeze ? 1.0
                   : std::min(0.9995, std::pow(10.0, -3.0 * 0.179 * 0.68 * sizeFactor / std::max(0.05, decaySeconds)));

    // Damping from 1200 to 18000 Hz maps to an input bandwidth of 4000 to 18000 Hz. The second
    // clamp matters at low rates: at 32000 Hz it stops at 14400.
    double bandwidth = std::clamp((dampingHz - 1200.0) / 16800.0, 0.0, 1.0) * 14000.0 + 4000.0;
    bandwidth = std::clamp(bandwidth, 5.0, 0.45 * fs);
    bandwidthPole = frequencyCoefficient(bandwidth, fs);

    const double damping = freeze ? 0.45 * fs : std::clamp(dampingHz, 5.0, 0.45 * fs);
    dampingPole[0] = dampingPole[1] = frequencyCoefficient(damping, fs);

    inputDiffusion1 = 0.5 + 0.3 * shape;
    inputDiffusion2 = 0.4 + 0.3 * shape;
    // Modulation 0 still leaves an excursion of 4 reference samples; 1 gives 32.
    excursion = (1.75 * modulation + 0.25) * 16.0;
}

void PlateReverb::process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    double input = 0.0;

    // Frozen, the diffusers run on with zero input, so what they still hold drains into the tank.
    if (!frozen)
    {
        const double m = (inLeft + inRight) / 2.0;
        bandwidthState = (bandwidthState - m) * bandwidthPole + m;
        input = bandwidthState;
    }

    // input diffusion
    const Line diffusers[4] = {InputA, InputB, InputC, InputD};
    const double lengths[4] = {142, 107, 379, 277};

    for (int i = 0; i < 4; ++i)
    {
        const double g = i < 2 ? inputDiffusion1 : inputDiffusion2;
        const double v = read(diffusers[i], lengths[i]);
        // Allpass step: the line is read before it is written, and w feeds both the line and the
        // output.
        const double w = input + g * v;
        lines[diffusers[i]].write(w);
        input = v - g * w;
    }

    const double f = input;

    lfoPhase += 0.9 / sampleRate;
    lfoPhase -= std::floor(lfoPhase);

    // left half
    const double lfoSin = referenceKernels ? std::sin(2.0 * platePi * lfoPhase) : FastMath::sinTurns(lfoPhase);
    const double lfoCos =
        referenceKernels ? std::sin(2.0 * platePi * (lfoPhase + 0.25)) : FastMath::sinTurns(lfoPhase + 0.25);
    const double k = lines[ModLeft].readCubic((lfoSin * excursion + 672.0) * scale);
    double w = rightTank * decay + f - 0.7 * k;
    lines[ModLeft].write(w);
    lines[DelayLeftA].write(k + 0.7 * w);
    const double m = read(DelayLeftA, 4453);
    dampingState[0] = (dampingState[0] - m) * dampingPole[0] + m;
    const double p = read(DecayLeft, 1800);
    double w2 = dampingState[0] * decay + 0.5 * p;
    lines[DecayLeft].write(w2);
    lines[DelayLeftB].write(p - 0.5 * w2);
    const double newLeft = read(DelayLeftB, 3720) * decay;

    // right half, fed by the left half's previous output
    const double mw = lines[ModRight].readCubic((lfoCos * excursion + 908.0) * scale);
    w = leftTank * decay + f - 0.7 * mw;
    lines[ModRight].write(w);
    lines[DelayRightA].write(mw + 0.7 * w);
    const double y = read(DelayRightA, 4217);
    dampingState[1] = (dampingState[1] - y) * dampingPole[1] + y;
    const double q = read(DecayRight, 2656);
    w2 = dampingState[1] * decay + 0.5 * q;
    lines[DecayRight].write(w2);
    lines[DelayRightB].write(q - 0.5 * w2);
    const double newRight = read(DelayRightB, 3163) * decay;

    // Stored only after both halves have run, so each has used the other's previous output.
    leftTank = newLeft;
    rightTank = newRight;

    // Clearing before the taps are read keeps a non-finite tank out of this sample's output too.
    if (!std::isfinite(newLeft) || !std::isfinite(newRight))
        clear();

    // Each output takes four taps from the opposite half and three, all subtracted, from its own.
    outLeft = 0.6 * (read(DelayRightA, 266) + read(DelayRightA, 2974) - read(DecayRight, 1913) +
                     read(DelayRightB, 1996) - read(DelayLeftA, 1990) - read(DecayLeft, 187) - read(DelayLeftB, 1066));
    outRight = 0.6 * (read(DelayLeftA, 353) + read(DelayLeftA, 3627) - read(DecayLeft, 1228) + read(DelayLeftB, 2673) -
                      read(DelayRightA, 2111) - read(DecayRight, 335) - read(DelayRightB, 121));
}

void PlateReverb::clear() noexcept
{
    for (auto& line : lines)
        line.clear();

    // These values live outside the lines and would otherwise re-enter the emptied tank.
    leftTank = 0.0;
    rightTank = 0.0;
    flushNonFinite(bandwidthState);
    flushNonFinite(dampingState[0]);
    flushNonFinite(dampingState[1]);
}

} // namespace quarnorvel

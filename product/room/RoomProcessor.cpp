/*
 * Turns a stereo input into one of ten reverbs: setType() derives the parameters, process() and
 * processBlock() run the audio. In most types a sample is limited, written to the pre-delay, read
 * back for the early reflections, diffused, sent through the network and shaped by finish(); types
 * 1 and 4 branch off after the pre-delay. Fixed delays are turned into taps ahead of time, so the
 * taps must be rebuilt whenever rate, size or pre-delay changes. The sample, block and reference
 * paths compute the same room, so a change to one kernel has to be carried into its counterparts.
 * prepare() comes first, since it sizes the lines.
 */
#include "product/room/RoomProcessor.h"

#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

namespace
{
constexpr double roomEarlyLeftMs[10] = {4.3, 8.9, 13.7, 19.1, 23.3, 29.9, 35.1, 41.3, 47.9, 55.7};
constexpr double roomEarlyRightMs[10] = {5.1, 10.3, 14.9, 18.1, 25.7, 31.3, 33.9, 43.7, 49.1, 53.3};
constexpr double roomDiffuserMs[4] = {4.77, 3.59, 12.73, 9.3};
constexpr double roomExtraDiffuserMs[4] = {23.3, 31.7, 37.1, 43.9};

// w[i] is 0.8 to the power i with alternating sign: 1, -0.8, 0.64, -0.512 and so on, so later
// reflections are weaker and neighbours have opposite polarity.
struct RoomEarlyWeights
{
    RoomEarlyWeights()
    {
        for (int i = 0; i < 10; ++i)
            w[i] = std::pow(0.8, i) * (i % 2 == 0 ? 1.0 : -1.0);
    }

    double w[10];
};

const RoomEarlyWeights roomEarlyWeights;
} // namespace

RoomProcessor::RoomProcessor() = default;

void RoomProcessor::prepare(double fs)
{
    sampleRate = fs;

    // The early reflections read these lines too, at the pre-delay plus their scaled table time.
    // Type 3 at size 1 has a sizeScale of 2.5, so its last left reflection lies 55.7 * 2.5 =
    // 139.25 ms beyond the pre-delay, and the 450 ms must hold the sum.
    for (auto& line : preDelayLines)
        line.setSize(static_cast<int>(0.45 * fs) + 8);

    // finish() reads up to 2 * reversePeriod + 2 samples back. With f = 1 the period is 1.5 s, so
    // the read reaches 3 s; a longer period in setType() needs a longer line here.
    for (auto& line : reverseLines)
        line.setSize(static_cast<int>(3.4 * fs) + 8);

    for (int i = 0; i < 4; ++i)
    {
        // The longest read is table time * 1.2 (the cap of getDiffuserBase()) * 1.07, and 1.6
        // samples per table millisecond and kHz leaves room for it. For 12.73 ms at 48 kHz the
        // line gets 977 + 16 samples and the read reaches about 785.
        const int count = static_cast<int>(0.0016 * fs * roomDiffuserMs[i]) + 16;
        const int extraCount = static_cast<int>(0.0016 * fs * roomExtraDiffuserMs[i]) + 16;
        diffusers[i].setSize(count);
        diffusers[4 + i].setSize(count);
        diffusers[8 + i].setSize(extraCount);
        diffusers[12 + i].setSize(extraCount);
    }

    shimmer.prepare(static_cast<int>(2.0 * 0.05 * fs) + 24, 0.05 * fs);

    network.prepare(fs);
    plate.prepare(fs);
    springs[0].prepare(fs, 0.0331);
    springs[1].prepare(fs, 0.0397);

    shimmerHighpassPole = frequencyCoefficient(std::min(350.0, 0.45 * fs), fs);
    gateFollower.setTimes(0.001, 0.04, fs);
    gate.coefficient = timeCoefficient(0.004, fs);
    // With -1 the next setType() skips its reset(), and the cleared settingsKnown makes it run in
    // full, because its results depend on the sample rate even when the settings are unchanged.
    lastType = -1;
    settingsKnown = false;
    makeTaps();
}

void RoomProcessor::setReferenceKernels(bool useReference) noexcept
{
    referenceKernels = useReference;
    network.setReferenceKernels(useReference);
    plate.setReferenceKernels(useReference);
    // The reference path of setType() doesn't record its settings. Without this, settings A, then
    // B under the reference, then A again on the fast path would match the stored A and be skipped
    // while B is still in force.
    settingsKnown = false;
}

void RoomProcessor::makeTaps() noexcept
{
    const double fs = sampleRate;
    const double p = preDelay;

    for (int c = 0; c < 2; ++c)
        preDelayTaps[c] = preDelayLines[c].makeTap(p);

    for (int i = 0; i < 10; ++i)
    {
        // Scaling the four interpolation weights once here spares early() and earlyChunk() a
        // multiplication per reflection and sample.
        const double w = roomEarlyWeights.w[i];
        earlyTaps[0][i] = preDelayLines[0].makeTap(roomEarlyLeftMs[i] * fs / 1000.0 * sizeScale + p);
        earlyTaps[1][i] = preDelayLines[1].makeTap(roomEarlyRightMs[i] * fs / 1000.0 * sizeScale + p);

        for (auto& weight : earlyTaps[0][i].weights)
            weight *= w;

        for (auto& weight : earlyTaps[1][i].weights)
            weight *= w;
    }

    // processBlock() writes a whole chunk to the pre-delay before reading reflections. An offset
    // of at least 1 keeps the newest point a reflection reads at its own sample or older; with 0
    // it would see the following sample, which process() has not yet written.
    earlyReadsLater = true;

    for (const auto& taps : earlyTaps)
        for (const auto& tap : taps)
            earlyReadsLater = earlyReadsLater && tap.offset >= 1;

    const double base = getDiffuserBase();

    for (int i = 0; i < 4; ++i)
    {
        // The right chain runs 7 percent longer than the left, and 5 percent in the extra stages,
        // so the two channels smear differently. diffuse() repeats these factors for the reference
        // and must agree with them.
        diffuserTaps[i] = diffusers[i].makeTap(roomDiffuserMs[i] * base);
        diffuserTaps[4 + i] = diffusers[4 + i].makeTap(roomDiffuserMs[i] * base * 1.07);
        diffuserTaps[8 + i] = diffusers[8 + i].makeTap(roomExtraDiffuserMs[i] * base);
        diffuserTaps[12 + i] = diffusers[12 + i].makeTap(roomExtraDiffuserMs[i] * base * 1.05);
    }
}

void RoomProcessor::setType(int newType, double r0, double b, double c, double d, double e, double f, double g,
                            bool z) noexcept
{
    const double fs = sampleRate;

    if (!referenceKernels)
    {
        // the engine hands the same settings over every 32 samples
        const double settings[9] = {static_cast<double>(newType), r0, b, c, d, e, f, g, z ? 1.0 : 0.0};

        // The raw type is compared before clamping, which at worst costs a repeat. A NaN setting
        // is never equal to itself, so it is never skipped. Returning here is sound only because
        // everything below depends on these nine values and the rate, and prepare() clears
        // settingsKnown.
        if (settingsKnown && std::equal(settings, settings + 9, lastSettings))
            return;

        std::copy(settings, settings + 9, lastSettings);
        settingsKnown = true;
    }

    const int t = std::clamp(newType, 0, numTypes - 1);

    type = t;
    frozen = z;
    inputDrive = 2.0 * g + 1.0;
    // g acts on several things at once: at g = 1 the input drive is 3, the decay is 3.5 times r0
    // (at most 60 s) and o is raised by 0.5.
    const double o = std::min(1.0, 0.5 * g + e);
    const double r = std::min(60.0, (2.5 * g + 1.0) * r0);
    // Exponential in d: 1200 Hz at d = 0, about 4648 Hz at 0.5 and 18000 Hz at 1.
    double damping = 1200.0 * std::pow(15.0, d);

    // Defaults go in before the switch so that a type sets only what differs and nothing like
    // shimmer or extra diffusion carries over from the type before.
    earlyAmount = 0.0;
    diffusion = 0.62;
    extraDiffusion = 0.0;
    shimmerAmount = 0.0;
    lfoRateFactor = 1.0;
    double preMs = c;
    networkDecay = 1.2 * r;
    double k = 0.0;

    // Types 1 and 4 take the default branch and get their gain further down. They leave sizeScale,
    // gateHold and reversePeriod at their former values, which their paths in process() don't use.
    switch (t)
    {
    case 0:
        earlyAmount = 0.9 * f + 0.25;
        sizeScale = 0.45 * b + 0.22;
        k = 2.0;
        outputGain = 0.37;
        break;
    case 2:
        earlyAmount = 0.3;
        diffusion = 0.3 * f + 0.45;
        sizeScale = 0.9 * b + 0.7;
        k = 7.0;
        outputGain = 0.75;
        break;
    case 3:
        earlyAmount = 0.22;
        diffusion = 0.3 * f + 0.45;
        sizeScale = 1.2 * b + 1.3;
        k = 9.0;
        lfoRateFactor = 0.7;
        preMs = c + 30.0;
        outputGain = 0.7;
        break;
    case 5:
        diffusion = 0.7;
        shimmerAmount = 0.62 * std::min(1.0, 0.3 * g + f);
        sizeScale = 0.9 * b + 0.9;
        k = 10.0;
        outputGain = 0.69;
        break;
    // k stays 0 here because the modulation depth of type 6 has its own formula below. It is also
    // the type that switches on the second set of diffusers.
    case 6:
        diffusion = 0.72;
        extraDiffusion = 0.4 * f + 0.35;
        sizeScale = b + 1.0;
        lfoRateFactor = 0.45;
        outputGain = 0.73;
        break;
    case 7:
        earlyAmount = 0.3;
        diffusion = 0.7;
        sizeScale = 0.6 * b + 0.55;
        k = 3.0;
        networkDecay = std::max(2.5, r);
        outputGain = 0.52;
        gateHold = 0.9 * f + 0.08;
        break;
    case 8:
        diffusion = 0.7;
        sizeScale = 0.8 * b + 0.8;
        k = 6.0;
        outputGain = 0.85;
        reversePeriod = (1.25 * f + 0.25) * fs;
        break;
    case 9:
        diffusion = 0.7;
        shimmerAmount = 0.6 * std::min(1.0, 0.3 * g + f);
        sizeScale = 1.2 * b + 1.4;
        k = 14.0;
        lfoRateFactor = 0.5;
        preMs = c + 20.0;
        outputGain = 0.83;
        damping = std::min(damping, 3500.0);
        break;
    default:
        break;
    }

    dampingHz = damping;
    // Milliseconds to samples: 30 ms at 48 kHz gives 1440.
    preDelay = preMs * fs / 1000.0;

    if (t == 1)
    {
        outputGain = 0.46;
        plate.setDecay(b, r, damping, o, f, z);
    }
    else if (t == 4)
    {
        outputGain = 0.45;
        // A longer decay moves the gain towards 1: r = 2 gives 10^(-0.108 / 1.6), about 0.856. The
        // floor of 0.05 avoids a division by zero at r = 0, and the cap of 0.985 keeps the loop
        // decaying. Freeze uses 0.995, so a frozen spring still fades, only very slowly.
        const double feedback = z ? 0.995 : std::min(0.985, std::pow(10.0, -0.108 / std::max(0.05, 0.8 * r)));
        const double springDamping = z ? 0.45 * fs : std::min(9000.0, damping);
        const double pole = frequencyCoefficient(std::clamp(springDamping, 5.0, 0.45 * fs), fs);

        for (auto& s : springs)
        {
            s.setFeedbackGain(feedback);
            s.setCoefficient(0.3 * f + 0.45);
            s.setDampingPole(pole);
        }
    }
    else
    {
        // The depth is given in samples at 48 kHz and scaled, so it stays the same stretch of time
        // at other rates: k = 7 and o = 0.5 give 3.5 samples at 48 kHz and 7 at 96 kHz.
        modulationDepth = t == 6 ? (30.0 * o + 12.0) * fs / 48000.0 : k * o * fs / 48000.0;
        network.setDecay(sizeScale, networkDecay, damping, modulationDepth, lfoRateFactor, z);
    }

    shimmerLowpassPole = frequencyCoefficient(std::clamp(t == 9 ? 1800.0 : 7500.0, 5.0, 0.45 * fs), fs);

    // The types share lines, so the old tail would otherwise sound through the new type. Input
    // still waiting in the pre-delay survives and feeds the new type.
    if (t != lastType)
    {
        if (lastType >= 0)
            reset();

        lastType = t;
    }

    // Has to come last, as it reads the sizeScale and preDelay set above.
    makeTaps();
}

// Grows with size but stops at sizeScale 1.5: size 1 gives 48 samples per millisecond at 48 kHz,
// and the cap gives 57.6. The diffuser line lengths in prepare() rely on that cap.
double RoomProcessor::getDiffuserBase() const noexcept
{
    return (std::min(1.5, sizeScale) * 0.4 + 0.6) * sampleRate / 1000.0;
}

// Schroeder allpass: it smears a sound in time and leaves the level of each frequency alone,
// provided |g| < 1. With g = 0.7 an impulse of 1 comes out as -0.7 at once, then 0.51 after the
// delay. The read comes before the write, so the delay counts from the previous sample.
double RoomProcessor::allpass(DelayLine& line, double delay, double g, double input) noexcept
{
    const double v = line.readCubic(delay);
    const double w = g * v + input;
    line.write(w);
    return v - g * w;
}

QUARNORVEL_WIDE_VECTORS void RoomProcessor::allpassChunk(DelayLine& line, const DelayLine::Tap& tap, double g,
                                                         double* x, int count) noexcept
{
    // A read at least count samples back sees none of the chunk's writes:
    // unless the reads or the writes cross the end of the ring, all reads
    // go first, side by side, then all writes.
    const std::int32_t mask = line.getMask();
    const std::int32_t written = line.getWriteIndex();
    const std::int32_t first = written - tap.offset - 3;

    // The newest point the last sample reads is written - offset + count - 1. With count = 32 and
    // offset = 32 that is written - 1, still outside the chunk; with 31 it would be the chunk's
    // own first write, so the loop must go one sample at a time.
    if (tap.offset < count || first < 0 || written + count > mask + 1)
    {
        for (int i = 0; i < count; ++i)
            x[i] = allpass(line, tap, g, x[i]);

        return;
    }

    float* const s = line.getData();
    const float* const in = s + first;
    const double w0 = tap.weights[0], w1 = tap.weights[1], w2 = tap.weights[2], w3 = tap.weights[3];
    double v[chunk];

    for (int i = 0; i < count; ++i)
        v[i] = w0 * in[i] + w1 * in[i + 1] + w2 * in[i + 2] + w3 * in[i + 3];

    float* const out = s + written;

    for (int i = 0; i < count; ++i)
    {
        // The line stores w as float, while the output is formed from the unrounded double.
        const double w = g * v[i] + x[i];
        out[i] = static_cast<float>(w);
        x[i] = v[i] - g * w;
    }

    line.setWriteIndex(written + count);
}

// Dividing by the drive after tanh leaves quiet signals at their level and bounds loud ones by 1 /
// drive. With drive 3 an input of 0.5 becomes tanh(1.5) / 3, about 0.302.
QUARNORVEL_WIDE_VECTORS void RoomProcessor::limit(const double* inLeft, const double* inRight, double* a, double* b,
                                                  double* dL, double* dR, int count) noexcept
{
    // count is at most the chunk of processBlock()
    const double drive = inputDrive;

    for (int i = 0; i < count; ++i)
    {
        a[i] = drive * inLeft[i];
        b[i] = drive * inRight[i];
    }

    if (referenceKernels)
    {
        for (int i = 0; i < count; ++i)
        {
            a[i] = std::tanh(a[i]);
            b[i] = std::tanh(b[i]);
        }
    }
    else
    {
        FastMath::tanhArray(a, a, count);
        FastMath::tanhArray(b, b, count);
    }

    const double p = preDelay;

    for (int i = 0; i < count; ++i)
    {
        a[i] /= drive;
        b[i] /= drive;
        // Written even when no pre-delay is heard, because the reflections read from the same
        // lines. The write precedes the read, and the taps are placed with that order in mind.
        preDelayLines[0].write(a[i]);
        preDelayLines[1].write(b[i]);
        dL[i] = a[i];
        dR[i] = b[i];

        // At one sample or less the limited input passes straight through.
        if (p > 1.0)
        {
            dL[i] = referenceKernels ? preDelayLines[0].readCubic(p) : preDelayLines[0].read(preDelayTaps[0]);
            dR[i] = referenceKernels ? preDelayLines[1].readCubic(p) : preDelayLines[1].read(preDelayTaps[1]);
        }
    }
}

// Both branches give the same sum. The first uses taps that already hold the reflection weights,
// the second works out each position and weight again as the reference.
void RoomProcessor::early(double& erL, double& erR) const noexcept
{
    const double fs = sampleRate;
    const double p = preDelay;
    erL = 0.0;
    erR = 0.0;

    if (earlyAmount > 0.0 && !referenceKernels)
    {
        for (int i = 0; i < 10; ++i)
        {
            erL += preDelayLines[0].read(earlyTaps[0][i]);
            erR += preDelayLines[1].read(earlyTaps[1][i]);
        }

        erL *= earlyAmount * 0.32;
        erR *= earlyAmount * 0.32;
    }
    else if (earlyAmount > 0.0)
    {
        for (int i = 0; i < 10; ++i)
        {
            const double w = roomEarlyWeights.w[i];
            erL += w * preDelayLines[0].readCubic(roomEarlyLeftMs[i] * fs / 1000.0 * sizeScale + p);
            erR += w * preDelayLines[1].readCubic(roomEarlyRightMs[i] * fs / 1000.0 * sizeScale + p);
        }

        erL *= earlyAmount * 0.32;
        erR *= earlyAmount * 0.32;
    }
}

QUARNORVEL_WIDE_VECTORS void RoomProcessor::earlyChunk(int count, double* erL, double* erR) const noexcept
{
    for (int i = 0; i < count; ++i)
        erL[i] = erR[i] = 0.0;

    if (!(earlyAmount > 0.0))
        return;

    // the sums of early() taken tap by tap: the same steps for each sample
    double* const sums[2] = {erL, erR};

    for (int c = 0; c < 2; ++c)
    {
        const DelayLine& line = preDelayLines[c];
        const float* s = line.getData();
        const std::int32_t mask = line.getMask();
        // limit() has already moved the write index past the chunk. Near the start of the ring
        // this difference may be negative, which the masked branch below copes with.
        const std::int32_t written = line.getWriteIndex() - count; // before the chunk's first write
        double* const sum = sums[c];

        for (const auto& tap : earlyTaps[c])
        {
            // sample i reads from written + 1 + i - offset - 3 on
            const std::int32_t first = written + 1 - tap.offset - 3;
            const double w0 = tap.weights[0], w1 = tap.weights[1], w2 = tap.weights[2], w3 = tap.weights[3];

            // The highest index read is first + count + 2, which must not exceed mask, so the
            // direct loop never leaves the ring.
            if (first >= 0 && first + count + 3 <= mask + 1)
            {
                const float* x = s + first;

                for (int i = 0; i < count; ++i)
                    sum[i] += w0 * x[i] + w1 * x[i + 1] + w2 * x[i + 2] + w3 * x[i + 3];
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    // Masking also wraps negative indices: with a mask of 1023, -5 becomes 1019.
                    const std::int32_t j = first + i;
                    sum[i] +=
                        w0 * s[j & mask] + w1 * s[(j + 1) & mask] + w2 * s[(j + 2) & mask] + w3 * s[(j + 3) & mask];
                }
            }
        }

        for (int i = 0; i < count; ++i)
            sum[i] *= earlyAmount * 0.32;
    }
}

void RoomProcessor::diffuse(double& dL, double& dR) noexcept
{
    const double base = getDiffuserBase();

    if (!referenceKernels)
    {
        for (int i = 0; i < 4; ++i)
        {
            dL = allpass(diffusers[i], diffuserTaps[i], diffusion, dL);
            dR = allpass(diffusers[4 + i], diffuserTaps[4 + i], diffusion, dR);
        }

        // The extra lines receive nothing while this is skipped. They hold no old sound when it
        // starts again, because a type change clears all the diffusers.
        if (extraDiffusion > 0.0)
        {
            for (int i = 0; i < 4; ++i)
            {
                dL = allpass(diffusers[8 + i], diffuserTaps[8 + i], extraDiffusion, dL);
                dR = allpass(diffusers[12 + i], diffuserTaps[12 + i], extraDiffusion, dR);
            }
        }

        return;
    }

    for (int i = 0; i < 4; ++i)
    {
        dL = allpass(diffusers[i], roomDiffuserMs[i] * base, diffusion, dL);
        dR = allpass(diffusers[4 + i], roomDiffuserMs[i] * base * 1.07, diffusion, dR);
    }

    if (extraDiffusion > 0.0)
    {
        for (int i = 0; i < 4; ++i)
        {
            dL = allpass(diffusers[8 + i], roomExtraDiffuserMs[i] * base, extraDiffusion, dL);
            dR = allpass(diffusers[12 + i], roomExtraDiffuserMs[i] * base * 1.05, extraDiffusion, dR);
        }
    }
}

void RoomProcessor::finish(double a, double b, double nL, double nR, double erL, double erR, double& outLeft,
                           double& outRight) noexcept
{
    const double fs = sampleRate;
    // Kept for the shimmer, which reads it on the next sample. This one-sample loop is what keeps
    // shimmer types off the chunked path.
    shimmerFeedback = (nL + nR) * 0.25;

    double yL = 0.5 * nL + erL;
    double yR = 0.5 * nR + erR;

    if (type == 7)
    {
        // The gate listens to the limited input before the pre-delay, so it opens ahead of the
        // reverberation and the hold time has to span the pre-delay as well.
        gateFollower.process(std::abs(a + b) / 2.0);

        // Any level above the threshold reloads the full hold; below it the counter runs down by
        // one per sample. With f = 0 the hold is 0.08 s, or 3840 samples at 48 kHz.
        if (gateFollower.value > 0.004)
            gateCounter = gateHold * fs;
        else
            gateCounter = std::max(0.0, gateCounter - 1.0);

        const double open = frozen || gateCounter > 0.0 ? 1.0 : 0.0;
        // Smoothing the 0 or 1 target turns the switch into a short fade instead of a click.
        const double gain = gate.process(open);
        yL *= gain;
        yR *= gain;
    }
    else if (type == 8)
    {
        reverseLines[0].write(yL);
        reverseLines[1].write(yR);

        const double period = reversePeriod;
        // One phase cycle lasts one period; the floor of 64 samples keeps the step finite.
        reversePhase += 1.0 / std::max(64.0, period);
        reversePhase -= std::floor(reversePhase);

        double p2 = reversePhase + 0.5;

        if (p2 >= 1.0)
            p2 -= 1.0;

        // The two read heads sit half a cycle apart, and each fades to zero at the ends of its own
        // cycle, where its delay jumps. The p2 head is mixed in at no more than 0.3.
        const double wa = 0.3 * std::min(1.0, std::min(p2, 1.0 - p2) / 0.171);
        const double wb = std::min(1.0, std::min(reversePhase, 1.0 - reversePhase) / 0.171);
        // Scales down only when the weights exceed 1. At phase 0.25 they are 0.3 and 1, so the sum
        // is divided by 1.3; at phase 0 only the 0.3 head is heard, undivided.
        const double n = std::max(1.0, wa + wb);
        // The delay grows by two samples while the write position moves on by one, so the read
        // point travels backwards at normal speed. A period of 24000 sweeps the delay from 2 to
        // 48002 samples.
        const double da = 2.0 * p2 * period + 2.0;
        const double db = 2.0 * reversePhase * period + 2.0;

        yL = (reverseLines[0].readCubic(da) * wa + reverseLines[0].readCubic(db) * wb) / n;
        yR = (reverseLines[1].readCubic(da) * wa + reverseLines[1].readCubic(db) * wb) / n;
    }

    outLeft = yL * outputGain;
    outRight = yR * outputGain;
}

void RoomProcessor::process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    const bool reference = referenceKernels;
    double a, b, dL, dR;
    limit(&inLeft, &inRight, &a, &b, &dL, &dR, 1);

    if (type == 1)
    {
        double yL, yR;
        plate.process(dL, dR, yL, yR);
        outLeft = yL * outputGain;
        outRight = yR * outputGain;
        return;
    }

    if (type == 4)
    {
        // Both springs get the same mono signal; their different lengths from prepare() make the
        // output stereo. When frozen they get silence and only the loops go on sounding.
        const double u = frozen ? 0.0 : (dL + dR) / 2.0;
        double yL = springs[0].process(u);
        double yR = springs[1].process(u);

        // A NaN or infinity would circulate in the feedback loop for good, so both loops are
        // emptied and this sample is silent.
        if (!std::isfinite(yL) || !std::isfinite(yR))
        {
            springs[0].clearLine();
            springs[1].clearLine();
            yL = 0.0;
            yR = 0.0;
        }

        outLeft = yL * outputGain;
        outRight = yR * outputGain;
        return;
    }

    double erL, erR;
    early(erL, erR);

    if (shimmerAmount > 0.0)
    {
        double x = shimmer.process(shimmerFeedback, type == 9 ? 0.5 : 2.0);

        if (type != 9)
        {
            // The state is a one-pole lowpass of x, and subtracting it leaves the highs. Type 9,
            // which shifts by 0.5 instead of 2, keeps its lows.
            shimmerHighpassState = (shimmerHighpassState - x) * shimmerHighpassPole + x;
            x = x - shimmerHighpassState;
        }

        shimmerLowpassState = (shimmerLowpassState - x) * shimmerLowpassPole + x;
        // tanh(1.5 s) / 1.5 passes small values at their level and stays below 0.667 for large
        // ones, which bounds what the shimmer loop can add on each pass.
        const double add =
            (reference ? std::tanh(1.5 * shimmerLowpassState) : FastMath::tanh(1.5 * shimmerLowpassState)) / 1.5 *
            shimmerAmount;
        dL += add;
        dR += add;
    }

    diffuse(dL, dR);

    double nL, nR;
    // The reflections enter the network at half level and are added again at full level in
    // finish().
    network.process(dL + 0.5 * erL, dR + 0.5 * erR, nL, nR);
    finish(a, b, nL, nR, erL, erR, outLeft, outRight);
}

QUARNORVEL_WIDE_VECTORS void RoomProcessor::processBlock(const double* inLeft, const double* inRight, double* outLeft,
                                                         double* outRight, int n) noexcept
{
    // The plate, the spring and the shimmer (fed by the network's last
    // output) go sample by sample, as does the reference.
    if (referenceKernels || type == 1 || type == 4 || shimmerAmount > 0.0 || !earlyReadsLater)
    {
        for (int i = 0; i < n; ++i)
            process(inLeft[i], inRight[i], outLeft[i], outRight[i]);

        return;
    }

    // Otherwise every stage only feeds later ones: each runs over a chunk,
    // in the same order within the stage as sample by sample.
    for (int start = 0; start < n; start += chunk)
    {
        // For n = 70 the chunks are 32, 32 and 6. The outputs are written only after the chunk's
        // inputs have been copied into local arrays, so the block may be processed in place.
        const int count = std::min(chunk, n - start);
        double a[chunk], b[chunk], dL[chunk], dR[chunk], erL[chunk], erR[chunk];

        limit(inLeft + start, inRight + start, a, b, dL, dR, count);

        // every reflection reads at least a few samples back, so the chunk
        // written first leaves what each sample reads as it was
        earlyChunk(count, erL, erR);

        for (int k = 0; k < 4; ++k)
        {
            allpassChunk(diffusers[k], diffuserTaps[k], diffusion, dL, count);
            allpassChunk(diffusers[4 + k], diffuserTaps[4 + k], diffusion, dR, count);
        }

        if (extraDiffusion > 0.0)
            for (int k = 8; k < 12; ++k)
            {
                allpassChunk(diffusers[k], diffuserTaps[k], extraDiffusion, dL, count);
                allpassChunk(diffusers[4 + k], diffuserTaps[4 + k], extraDiffusion, dR, count);
            }

        double nL[chunk], nR[chunk];

        for (int i = 0; i < count; ++i)
        {
            dL[i] += 0.5 * erL[i];
            dR[i] += 0.5 * erR[i];
        }

        network.processBlock(dL, dR, nL, nR, count);

        // Stays sample by sample, since the gate and the reversed read-out carry state from one
        // sample to the next.
        for (int i = 0; i < count; ++i)
            finish(a[i], b[i], nL[i], nR[i], erL[i], erR[i], outLeft[start + i], outRight[start + i]);
    }
}

void RoomProcessor::reset() noexcept
{
    network.clear();
    plate.clear();
    springs[0].clearLine();
    springs[1].clearLine();
    shimmer.clear();

    for (auto& line : reverseLines)
        line.clear();

    for (auto& line : diffusers)
        line.clear();

    // Otherwise the last network output from before the reset would re-enter through the shimmer.
    shimmerFeedback = 0.0;
    flushNonFinite(shimmerLowpassState);
    flushNonFinite(shimmerHighpassState);
    flushNonFinite(gateFollower.value);
    flushNonFinite(gate.value);
}

} // namespace quarnorvel

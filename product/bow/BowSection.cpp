#include "product/bow/BowSection.h"

#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

namespace
{
constexpr double bowPi = 3.14159265358979323846;

/** Four doubles, one body filter in each lane. */
typedef double BodyLanes __attribute__((vector_size(32)));
typedef long long BodyMask __attribute__((vector_size(32)));
} // namespace

BowSection::BowSection()
{
    boost.value = 1.0;
}

void BowSection::prepare(double fs)
{
    sampleRate = fs;
    preDelay = 0.009 * fs;

    preDelayLine.setSize(static_cast<int>(0.01 * fs) + 8);
    preDelayTap = preDelayLine.makeTap(preDelay);
    vibratoLine.setSize(static_cast<int>(0.03 * fs) + 8);

    for (auto& r : resonators)
        r.setSize(static_cast<int>(fs / 60.0) + 16);

    onsets.setup(fs, 0.0008, 0.03, 0.03, 0.12);
    combFollower.setTimes(0.02, 0.25, fs);

    swell.value = 0.0;
    swell.coefficient = timeCoefficient(0.0008, fs);
    boost.value = 1.0;
    boost.coefficient = timeCoefficient(0.03, fs);

    noiseHighpass.design(Biquad::Highpass, fs, 2500.0, 0.7, 0.0);
    noiseLowpass.design(Biquad::Lowpass, fs, 9000.0, 0.7, 0.0);
    lowCut.design(Biquad::Highpass, fs, 90.0, 0.7, 0.0);

    rosinPole = frequencyCoefficient(std::min(0.45 * fs, 9500.0), fs);
    lastBody = -1.0;
    delayDepth = -1.0;
    attackCounter = 1e9;
    vibratoCounter = 1e9;
}

void BowSection::setReferenceKernels(bool useReference) noexcept
{
    referenceKernels = useReference;
    onsets.setReferenceKernels(useReference);
    oversampler.setReferenceKernels(useReference);
}

void BowSection::setBody(double b) noexcept
{
    if (std::abs(b - lastBody) < 0.0001)
        return;

    lastBody = b;

    const double fs = sampleRate;
    bodyBank[0].design(Biquad::Highpass, fs, 80.0 + 120.0 * b, 0.75, 0.0);
    bodyBank[1].design(Biquad::Peak, fs, 285.0, 3.0, 5.0 * b);
    bodyBank[2].design(Biquad::Peak, fs, 460.0, 3.5, 3.5 * b);
    bodyBank[3].design(Biquad::Peak, fs, 560.0, 4.0, 3.0 * b);
    bodyBank[4].design(Biquad::Peak, fs, 1300.0, 1.2, -4.5 * b);
    bodyBank[5].design(Biquad::Peak, fs, 2800.0, 1.1, 6.5 * b);
    bodyBank[6].design(Biquad::Peak, fs, 4500.0, 2.0, 2.5 * b);
    bodyBank[7].design(Biquad::Lowpass, fs, 11000.0 - 3500.0 * b, 0.7, 0.0);
}

double BowSection::processSample(double x, double frequency) noexcept
{
    double fade;
    double s;
    shape(&x, &frequency, &s, &fade, 1);
    saturate(&s, 1);
    setBody(body);

    for (auto& f : bodyBank)
        s = f.process(s);

    return vibrato(s, fade);
}

QUARNORVEL_WIDE_VECTORS void BowSection::processBlock(const double* x, const double* frequency, double* out,
                                                      int n) noexcept
{
    if (referenceKernels)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(x[i], frequency[i]);

        return;
    }

    // The same steps stage by stage: no stage feeds an earlier one, so the
    // order of the samples within each stage is all that counts, and the
    // short stages overlap from one sample to the next.
    for (int start = 0; start < n; start += chunkSize)
    {
        const int count = std::min(chunkSize, n - start);
        double* const y = out + start;
        double fades[chunkSize];

        shape(x + start, frequency + start, y, fades, count);

        saturate(y, count);

        setBody(body);
        runBodyBank(y, count);

        for (int i = 0; i < count; ++i)
            y[i] = vibrato(y[i], fades[i]);
    }
}

QUARNORVEL_WIDE_VECTORS void BowSection::runBodyBank(double* y, int count) noexcept
{
    static_assert(numBodyFilters == 8, "two vectors of four filters");

    // A wavefront: at step t filter k takes sample t - k from filter k - 1,
    // so the eight recursions run side by side instead of one after the
    // other. Each filter sees its samples in order with the steps of
    // Biquad::process, so the output is the same to the last bit. A filter
    // outside its samples keeps its state.
    BodyLanes b0[2], b1[2], b2[2], a1[2], a2[2], z1[2], z2[2];

    for (int k = 0; k < numBodyFilters; ++k)
    {
        const Biquad& f = bodyBank[k];
        b0[k / 4][k % 4] = f.b0;
        b1[k / 4][k % 4] = f.b1;
        b2[k / 4][k % 4] = f.b2;
        a1[k / 4][k % 4] = f.a1;
        a2[k / 4][k % 4] = f.a2;
        z1[k / 4][k % 4] = f.z1;
        z2[k / 4][k % 4] = f.z2;
    }

    // the sample index each filter is at, lane by lane
    BodyLanes at[2] = {{0.0, -1.0, -2.0, -3.0}, {-4.0, -5.0, -6.0, -7.0}};
    const BodyLanes zero = {0.0, 0.0, 0.0, 0.0};
    const BodyLanes one = {1.0, 1.0, 1.0, 1.0};
    const double last = count;
    BodyLanes x[2] = {zero, zero};

    for (int t = 0; t < count + numBodyFilters - 1; ++t)
    {
        x[0][0] = t < count ? y[t] : 0.0;
        BodyLanes out[2];

        for (int h = 0; h < 2; ++h)
        {
            const BodyMask active = (at[h] >= zero) & (at[h] < last);
            const BodyLanes v = active ? x[h] : zero;
            const BodyLanes r = b0[h] * v + z1[h];
            const BodyLanes n1 = b1[h] * v - a1[h] * r + z2[h];
            const BodyLanes n2 = b2[h] * v - a2[h] * r;
            z1[h] = active ? n1 : z1[h];
            z2[h] = active ? n2 : z2[h];
            out[h] = r;
            at[h] += one;
        }

        if (t >= numBodyFilters - 1)
            y[t - (numBodyFilters - 1)] = out[1][3];

        // each filter's output is the next one's input at the next step
        x[1] = BodyLanes{out[0][3], out[1][0], out[1][1], out[1][2]};
        x[0] = BodyLanes{0.0, out[0][0], out[0][1], out[0][2]};
    }

    for (int k = 0; k < numBodyFilters; ++k)
    {
        bodyBank[k].z1 = z1[k / 4][k % 4];
        bodyBank[k].z2 = z2[k / 4][k % 4];
    }
}

QUARNORVEL_WIDE_VECTORS void BowSection::shape(const double* x, const double* frequency, double* y, double* fade,
                                               int count) noexcept
{
    const double fs = sampleRate;
    const bool reference = referenceKernels;

    onsets.setThreshold(10.0 - 7.0 * sensitivity);

    // The steps of each sample in stages: the recursions go sample by
    // sample, the logarithm, cosine and power of each sample (which no
    // recursion waits on) go as a stage of their own, so that the samples'
    // evaluations overlap.
    double c[chunkSize];
    double attack[chunkSize]; ///< the swell's ramp position, below 0 while it ducks
    double level[chunkSize];

    // swell: 6 ms duck, then a raised-cosine fade-in over the attack time
    const double declick = 0.006 * fs;
    const double attackLength = std::max(1.0, attackMs / 1000.0 * fs);
    double ducked[chunkSize]; ///< the duck's fraction of the swell at the onset
    bool picked[chunkSize];

    for (int i = 0; i < count; ++i)
    {
        preDelayLine.write(x[i]);
        const double d = reference ? preDelayLine.readCubic(preDelay) : preDelayLine.read(preDelayTap);

        // two combs in series, tuned to the tracked period
        const double period = fs / std::clamp(frequency[i], 60.0, 1600.0);
        double u = d;

        for (auto& line : resonators)
        {
            const double t = period < 1.0 ? 1.0 : std::min(period, static_cast<double>(line.getMask() - 4));
            const double v = 0.9 * line.readCubic(t) + 0.1 * u;
            line.write(v);
            u = v;
        }

        c[i] = u;

        picked[i] = onsets.process(std::abs(x[i]), onsetGateDb);

        if (picked[i])
        {
            attackCounter = 0.0;
            vibratoCounter = 0.0;
        }

        if (attackCounter < declick)
        {
            attack[i] = -1.0;
            ducked[i] = 1.0 - attackCounter / declick;
        }
        else
        {
            attack[i] = (attackCounter - declick) / attackLength;
        }

        attackCounter += 1.0;
        vibratoCounter += 1.0;

        // the vibrato fades in from 0.25 s to 0.75 s after the onset
        fade[i] = std::clamp(2.0 * (vibratoCounter / fs - 0.25), 0.0, 1.0);
        combFollower.process(std::abs(c[i]));
        level[i] = combFollower.value + 1e-9;
    }

    double m[chunkSize];
    double r[chunkSize];

    if (reference)
    {
        for (int i = 0; i < count; ++i)
        {
            m[i] = std::cos(bowPi * attack[i]);
            r[i] = std::log10(level[i]);
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            m[i] = 0.5 * attack[i];

        FastMath::cosTurnsArray(m, m, count);
        FastMath::log10Array(level, r, count);
    }

    for (int i = 0; i < count; ++i)
    {
        m[i] = attack[i] >= 1.0 ? 1.0 : 0.5 - 0.5 * m[i];
        r[i] *= 20.0;
    }

    // sustain: boost the decaying string back toward its held peak
    double exponent[chunkSize];

    for (int i = 0; i < count; ++i)
    {
        // the swell starts from where it was at the pick
        if (picked[i])
            swellStart = swell.value;

        swellDisplay = swell.process(attack[i] < 0.0 ? ducked[i] * swellStart : m[i]);
        y[i] = swell.value * c[i];
        peakDb = std::max(r[i], peakDb - 1.0 / fs);
        const double need = std::clamp((peakDb - r[i]) * sustain, 0.0, 36.0);
        boostDb = std::min(need, boostDb + 15.0 / fs);
        const double z = std::clamp((r[i] - (onsetGateDb - 12.0)) / 12.0, 0.0, 1.0);
        exponent[i] = z * boostDb / 20.0;
    }

    double gain[chunkSize];

    if (reference)
    {
        for (int i = 0; i < count; ++i)
            gain[i] = std::pow(10.0, exponent[i]);
    }
    else
    {
        FastMath::pow10Array(exponent, gain, count);
    }

    for (int i = 0; i < count; ++i)
    {
        boost.process(gain[i]);
        y[i] = lowCut.process(y[i] * boost.value);
    }
}

QUARNORVEL_WIDE_VECTORS void BowSection::saturate(double* y, int count) noexcept
{
    if (!(rosin > 0.001))
        return;

    const double drive = 1.0 + 6.0 * rosin;
    const double gain = std::sqrt(drive);
    const double mix = std::min(1.0, 1.6 * rosin);
    double curve[chunkSize];
    oversampler.processTanhBlock(y, curve, count, drive);

    for (int i = 0; i < count; ++i)
    {
        const double s = y[i];
        double level = s + (gain * curve[i] - s) * mix;

        noiseSeed = noiseSeed * 1664525u + 1013904223u;
        double n = static_cast<double>(noiseSeed >> 8) * (1.0 / 8388608.0) - 1.0;
        n = noiseLowpass.process(noiseHighpass.process(n));

        level = level + std::abs(level) * n * 0.35 * rosin;
        rosinState = (rosinState - level) * rosinPole + level;
        y[i] = rosinState;
    }
}

double BowSection::vibrato(double s, double fade) noexcept
{
    // vibrato through a modulated delay
    const double fs = sampleRate;
    const bool reference = referenceKernels;
    vibratoPhase += vibratoRate / fs;

    if (vibratoPhase >= 1.0)
        vibratoPhase -= 1.0;

    vibratoLine.write(s);

    if (reference)
    {
        const double k = std::pow(2.0, 28.0 * vibratoDepth / 1200.0);
        const double h = (k - 1.0) * fs / (2.0 * bowPi * vibratoRate);
        return vibratoLine.readCubic(h + 4.0 + h * fade * std::sin(2.0 * bowPi * vibratoPhase));
    }

    if (vibratoDepth != delayDepth || vibratoRate != delayRate)
    {
        delayDepth = vibratoDepth;
        delayRate = vibratoRate;
        const double k = std::pow(2.0, 28.0 * vibratoDepth / 1200.0);
        delayCentre = (k - 1.0) * fs / (2.0 * bowPi * vibratoRate);
    }

    const double h = delayCentre;
    return vibratoLine.readCubic(h + 4.0 + h * fade * FastMath::sinTurns(vibratoPhase));
}

} // namespace quarnorvel

/*
 * Checks MultiChannelFilter and its sub-types against closed-form responses, hand-worked limits
 * and a log of calls. The sound tests send an impulse through a filter, evaluate the result at
 * single frequencies and compare it in dB with formulas written out here. The control tests plug
 * in a recording sub-type, so ramps, restarts, modulation and channel counts can be read from its
 * list of coefficient updates. A change made between a restart and the next block jumps, while one
 * made after a block ramps, so many tests render a block and clear the log before they act.
 */
#include "modules/dsp/LadderSubType.h"
#include "modules/dsp/LinkwitzRiley.h"
#include "modules/dsp/MoogFilterSubType.h"
#include "modules/dsp/PhaseAllpassSubType.h"
#include "modules/dsp/RingmodFilterSubType.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "modules/dsp/StateVariableEqSubType.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <complex>
#include <functional>
#include <tuple>
#include <vector>

namespace runa
{
namespace
{

using Complex = std::complex<double>;
// The sound tests and the formulas for their expected values share this rate. The ramp tests
// mostly run at 44100 Hz, for which their step counts are worked out.
constexpr double Rate = 48000.0;
constexpr double Pi = juce::MathConstants<double>::pi;

struct Settings
{
    // Index into the sub-type's own mode list, so one number means different things: 1 is "HP" for
    // the one-pole but "Two Poles" for the Moog.
    int mode;
    // The gain is a linear factor, not decibels: the 6 dB shelf cases pass about 1.995. The cases
    // fill this struct by position, so the order of the fields matters.
    double frequency, q, gain;
};

/** The impulse response of a fresh filter with the settings, after a warm-up
    of silence that lets gliding coefficients settle. */
template <class SubType>
std::vector<double> impulseResponse(const Settings& s, int length = 1 << 15)
{
    MultiChannelFilter<SubType> filter;
    // With no smoothing the setters below take effect at once, so the response belongs to one
    // fixed set of coefficients and not to a ramp.
    filter.setSmoothingTime(0.0);
    filter.setSampleRate(Rate);
    filter.setType(s.mode);
    filter.setFrequency(s.frequency);
    filter.setQ(s.q);
    filter.setGain(s.gain);

    // The warm-up has to be silent: it uses up the fade-in of sub-types such as the equaliser, yet
    // leaves no signal in the filter state that would add to the impulse response.
    juce::AudioBuffer<float> warmUp(1, 4096);
    warmUp.clear();
    filter.render(FilterRenderSpec(warmUp, -1, 0, 4096));

    juce::AudioBuffer<float> b(1, length);
    b.clear();
    // A single sample of 1 has a flat spectrum, so the output that follows is the filter's
    // response itself, with no scaling to undo.
    b.setSample(0, 0, 1.0f);
    filter.render(FilterRenderSpec(b, -1, 0, length));

    // Widened to double so that the long sums in magnitudeAt add no noticeable rounding of their
    // own to the filter's float output.
    std::vector<double> r(static_cast<size_t>(length));

    for (int i = 0; i < length; ++i)
        r[static_cast<size_t>(i)] = b.getSample(0, i);

    return r;
}

double magnitudeAt(const std::vector<double>& ir, double f)
{
    // One bin of a Fourier transform, summed directly so that f need not fall on an FFT grid. The
    // sum ends with the vector, so the response must have decayed by then; at the default 32768
    // samples that is about 0.68 s.
    Complex sum;
    const double w = 2.0 * Pi * f / Rate;

    for (size_t n = 0; n < ir.size(); ++n)
        sum += ir[n] * std::polar(1.0, -w * static_cast<double>(n));

    return std::abs(sum);
}

Complex zInverse(double f)
{
    // A delay of one sample as a point on the unit circle. At 12000 Hz, a quarter of the rate, it
    // is a turn of -90 degrees, i.e. -j.
    return std::polar(1.0, -2.0 * Pi * f / Rate);
}

/** The analogue frequency ratio of the bilinear transform prewarped at fc. */
double warped(double f, double fc)
{
    // The result is 1 at f == fc whatever the rate, so formulas in this ratio meet the digital
    // filter exactly at the cutoff. It grows faster than f / fc near half the rate: 18000 Hz over
    // 1000 Hz gives about 36.8, not 18.
    return std::tan(Pi * f / Rate) / std::tan(Pi * fc / Rate);
}

double db(double x)
{
    // Takes a magnitude above 0; a 0 would give minus infinity, which is why the comparison of
    // responses puts a floor under both sides first.
    return 20.0 * std::log10(x);
}

struct MagnitudeCase
{
    // Shown by SCOPED_TRACE, so a failure names the filter and mode it came from.
    const char* name;
    // Deferred in a function so that each filter is built and run inside the loop, under the trace
    // of its own case.
    std::function<std::vector<double>()> response;
    // Maps a frequency in Hz to a linear magnitude. A negative value means that no claim is made
    // there, which works because a real magnitude is at least 0.
    std::function<double(double)> expected;
};

//==============================================================================
TEST(MultiChannelFilterTest, ImpulseResponsesMatchTheTransferFunctions)
{
    // Static, so the lambdas with an empty capture list below can still use it.
    static constexpr double fc = 1000.0;

    const auto moog = [](double f, double q)
    {
        // The cutoff as a fraction of half the rate, scaled by 1.16: 1.16 * 1000 / 24000 = 0.0483.
        const double g = 1.16 * fc / (Rate * 0.5);
        // Half of Q, stopping at 4, drives the feedback, so Q values from 8 upwards give the same
        // filter. Q 2 gives a factor of 1, reduced very slightly by the term in g.
        const double fb = juce::jmin(q * 0.5, 4.0) * (1.0 - 0.15 * g * g);
        const double g4 = 0.35013 * std::pow(g, 4.0);
        const Complex zi = zInverse(f);
        // Four equal stages, each with one pole and a zero, are one stage raised to the fourth
        // power.
        const Complex stage4 = std::pow((1.0 + 0.3 * zi) / (1.0 - (1.0 - g) * zi), 4.0);
        // The zi in the denominator is the one-sample delay of the feedback path: the loop feeds
        // back the previous output. Leaving it out would shift the resonance away from what the
        // filter does.
        return std::abs(2.0 * g4 * stage4 / (1.0 + g4 * fb * zi * stage4));
    };

    const auto ladder = [](double f)
    {
        const double g = 2.0 * Pi * fc / Rate;
        // Feedback for Q 1, the value that the ladder case passes. It is fixed here, so a case
        // with another Q would need its own k.
        const double k = 0.5;
        const Complex zi = zInverse(f);
        const Complex stage4 = std::pow(g / (1.0 - (1.0 - g) * zi), 4.0);
        // At 0 Hz each stage has a gain of 1, so the expected value there is 2 / 1.5 = 1.33 and
        // not 1.
        return std::abs(2.0 * stage4 / (1.0 + k * zi * stage4));
    };

    const auto onePole = [](double f, bool highPass)
    {
        const double c = std::exp(-2.0 * Pi * fc / Rate);
        const Complex low = (1.0 - c) / (1.0 - c * zInverse(f));
        // The high-pass is the input minus the low-pass. The subtraction is done on complex
        // values, since the phase of the low-pass counts; 1 minus its magnitude would be a
        // different curve.
        return std::abs(highPass ? 1.0 - low : low);
    };

    const auto phaser = [](double f, double q)
    {
        const double d = fc / (Rate * 0.5);
        // The allpass coefficient from the cutoff relative to half the rate: d = 1000 / 24000 =
        // 0.0417 gives a = 0.92.
        const double a = (1.0 - d) / (1.0 + d);
        // Maps Q 0.3 to no feedback and Q 9.9 to 0.99, which stays below 1 so that the loop
        // decays. Q 3 gives 2.7 * 0.99 / 9.6 = 0.278.
        const double fb = (q - 0.3) * 0.99 / 9.6;
        const Complex zi = zInverse(f);
        const Complex chain = std::pow((zi - a) / (1.0 - a * zi), 6.0);
        // Six allpass stages alone have a flat magnitude; adding the dry input, the 1.0 here,
        // turns their phase shift into notches and peaks.
        return std::abs(1.0 + chain / (1.0 - fb * zi * chain));
    };

    const auto butterworth = [](double f, bool highPass)
    {
        const double w = warped(f, fc);
        // Both modes give 1 / sqrt(2), about -3 dB, at the cutoff, where w is 1. There is no Q in
        // the formula, although the cases pass Q 5, so a filter that used Q in these modes would
        // fail.
        return (highPass ? w * w : 1.0) / std::sqrt(1.0 + std::pow(w, 4.0));
    };

    const auto secondOrder = [](double f, double q)
    {
        const double w = warped(f, fc);
        // At the cutoff the first term vanishes and the result is Q itself: Q 4 gives 4, about +12
        // dB.
        return 1.0 / std::sqrt(std::pow(1.0 - w * w, 2.0) + std::pow(w / q, 2.0));
    };

    const auto linkwitzRiley = [](double f, bool highPass)
    {
        const double w4 = std::pow(warped(f, fc), 4.0);
        // This is a squared Butterworth response, so each side is at 0.5, about -6 dB, at the
        // crossover, and the two sides add up to 1 at each frequency.
        return (highPass ? w4 : 1.0) / (1.0 + w4);
    };

    // the state-variable filter's update equations solved per frequency
    const auto svf = [](double f, double q, int mode)
    {
        const double g = std::tan(Pi * fc / Rate);
        // Damping that falls as Q rises: Q 2 gives 1 - 0.99 * 0.2 = 0.802. The limit on the scaled
        // Q is wide, so Q itself has to be in range.
        const double h = 1.0 - 0.99 * juce::jlimit(0.0, 9.999, q * 0.1);
        const double A = g / ((h + g) * g + 1.0), B = 2.0 * (h + g) * A, C1 = A * g, C2 = 2.0 * A;
        const Complex zi = zInverse(f);
        // S1 (1 - (1 - B) zi) = A V, S2 (1 - zi) = C2 zi S1 + C1 V, V = (1 + zi) - 2 zi S2
        const Complex p = A / (1.0 - (1.0 - B) * zi);
        // The division by 1 - zi is the integrator's pole at 0 Hz, so f has to be above 0; the
        // test frequencies start at 30 Hz.
        const Complex s2PerV = (C2 * zi * p + C1) / (1.0 - zi);
        const Complex v = (1.0 + zi) / (1.0 + 2.0 * zi * s2PerV);
        const Complex s1 = p * v, s2 = s2PerV * v;
        // The order follows the mode numbers: low-pass, high-pass, band-pass, notch. Mode 4, the
        // allpass, has no entry, so its case expects a constant 1 and must not call this function.
        const Complex out[] = {s2, 1.0 - h * s1 - s2, s1, 1.0 - h * s1};
        return std::abs(out[mode]);
    };

    const double gain = juce::Decibels::decibelsToGain(6.0);

    // The functions that capture by reference refer to the lambdas and the gain above, so the
    // table has to be used within this scope.
    const MagnitudeCase cases[] = {
        {"moog",
         [] {
             return impulseResponse<MoogFilterSubType>({2, fc, 2.0, 1.0});
         },
         [&](double f) { return moog(f, 2.0); }},
        {"ladder",
         [] {
             return impulseResponse<LadderSubType>({0, fc, 1.0, 1.0});
         },
         ladder},
        {"one_pole LP",
         [] {
             return impulseResponse<SimpleOnePoleSubType>({0, fc, 1.0, 1.0});
         },
         [&](double f) { return onePole(f, false); }},
        {"one_pole HP",
         [] {
             return impulseResponse<SimpleOnePoleSubType>({1, fc, 1.0, 1.0});
         },
         [&](double f) { return onePole(f, true); }},
        {"allpass",
         [] {
             return impulseResponse<PhaseAllpassSubType>({0, fc, 3.0, 1.0});
         },
         [&](double f) { return phaser(f, 3.0); }},
        {"linkwitzriley LP",
         [] {
             return impulseResponse<LinkwitzRiley>({0, fc, 1.0, 1.0});
         },
         [&](double f) { return linkwitzRiley(f, false); }},
        {"linkwitzriley HP",
         [] {
             return impulseResponse<LinkwitzRiley>({1, fc, 1.0, 1.0});
         },
         [&](double f) { return linkwitzRiley(f, true); }},
        {"biquad LowPass",
         [] {
             return impulseResponse<StaticBiquadSubType>({0, fc, 5.0, 1.0});
         },
         [&](double f) { return butterworth(f, false); }},
        {"biquad High Pass ignores Q",
         [] {
             return impulseResponse<StaticBiquadSubType>({1, fc, 5.0, 1.0});
         },
         [&](double f) { return butterworth(f, true); }},
        {"biquad Reso Low",
         [] {
             return impulseResponse<StaticBiquadSubType>({5, fc, 4.0, 1.0});
         },
         [&](double f) { return secondOrder(f, 4.0); }},
        {"svf LP",
         [] {
             return impulseResponse<StateVariableFilterSubType>({0, fc, 2.0, 1.0});
         },
         [&](double f) { return svf(f, 2.0, 0); }},
        {"svf HP",
         [] {
             return impulseResponse<StateVariableFilterSubType>({1, fc, 2.0, 1.0});
         },
         [&](double f) { return svf(f, 2.0, 1); }},
        {"svf BP",
         [] {
             return impulseResponse<StateVariableFilterSubType>({2, fc, 2.0, 1.0});
         },
         [&](double f) { return svf(f, 2.0, 2); }},
        {"svf Notch",
         [] {
             return impulseResponse<StateVariableFilterSubType>({3, fc, 2.0, 1.0});
         },
         [&](double f) { return svf(f, 2.0, 3); }},
        {"svf Allpass",
         [] {
             return impulseResponse<StateVariableFilterSubType>({4, fc, 2.0, 1.0});
         },
         [](double) { return 1.0; }},
        {"svf_eq LowPass",
         [] {
             return impulseResponse<StateVariableEqSubType>({0, fc, 2.0, 1.0});
         },
         [&](double f) { return secondOrder(f, 2.0); }},
        {"svf_eq Peak",
         [&] {
             return impulseResponse<StateVariableEqSubType>({4, fc, 1.0, gain});
         },
         [&](double f) { return f == fc ? gain : -1.0; }},
        {"svf_eq LowShelf",
         [&] {
             return impulseResponse<StateVariableEqSubType>({2, fc, 0.707, gain});
         },
         [&](double f) { return f < 100.0 ? gain : (f > 15000.0 ? 1.0 : -1.0); }},
        {"svf_eq HighShelf",
         [&] {
             return impulseResponse<StateVariableEqSubType>({3, fc, 0.707, gain});
         },
         [&](double f) { return f < 100.0 ? 1.0 : (f > 15000.0 ? gain : -1.0); }},
    };

    // 1000 Hz has to stay in the list as the exact cutoff, since the peak case states a value only
    // where f == fc. Likewise 30 and 18000 Hz are the two points at which the shelf cases state
    // one.
    const double frequencies[] = {30.0, 200.0, 700.0, 1000.0, 1400.0, 5000.0, 18000.0};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Computed once per case and reused for each frequency, since running the filter over
        // 32768 samples does not depend on f.
        const auto ir = c.response();

        for (const double f : frequencies)
        {
            const double expected = c.expected(f);

            // -1: the case states no value at this frequency
            if (expected < 0.0)
                continue;

            // tiny magnitudes far in a stop band are compared in absolute terms
            const double actual = magnitudeAt(ir, f);
            // The floor of 1e-6 is -120 dB. The Linkwitz-Riley low-pass at 18000 Hz is expected at
            // about 5.4e-7, so both sides become -120 dB there instead of comparing rounding
            // noise.
            EXPECT_NEAR(db(juce::jmax(actual, 1e-6)), db(juce::jmax(expected, 1e-6)), 0.05) << "at " << f << " Hz";
        }
    }
}

TEST(MultiChannelFilterTest, LinkwitzRileyLowPlusHighIsFlat)
{
    // Low, middle and high crossovers, as the low one has the longest decay and the high one the
    // strongest warping of the frequency axis.
    for (const double fc : {80.0, 1000.0, 8000.0})
    {
        const auto ir = impulseResponse<LinkwitzRiley>({LinkwitzRiley::AP, fc, 1.0, 1.0});

        // Steps of a constant ratio, about three semitones, give 40 points evenly spread on a
        // logarithmic axis from 20 Hz to just under 20000 Hz.
        for (double f = 20.0; f < 20000.0; f *= 1.19)
            EXPECT_NEAR(db(magnitudeAt(ir, f)), 0.0, 0.01) << fc << " Hz crossover at " << f << " Hz";
    }

    // a mode outside the three gives silence
    const auto silent = impulseResponse<LinkwitzRiley>({3, 1000.0, 1.0, 1.0});
    // An exact 0 is asked for: it holds only if the output samples are 0 or cancel completely, not
    // if they are merely small.
    EXPECT_EQ(magnitudeAt(silent, 500.0), 0.0);
}

//==============================================================================
TEST(MultiChannelFilterTest, SubTypesCarryTheirNumbersIdsAndModes)
{
    // The first four fields hold what the sub-type reports, the last four what it should report.
    // The expected codes come before the expected modes, the reverse of the reported pair, so keep
    // that order when adding a row.
    struct Case
    {
        int type;
        juce::Identifier id;
        juce::StringArray modes;
        // Parallel to the modes, one code for each. Codes may repeat: "BP" and "Notch" of the
        // state-variable filter both have 3. The display test expects the same numbers as shapes
        // to draw.
        juce::Array<int> codes;
        juce::Array<int> expectedCodes;
        juce::StringArray expectedModes;
        int expectedType;
        const char* expectedId;
    };

    const Case cases[] = {
        {MoogFilterSubType::getFilterType(),
         MoogFilterSubType::getStaticId(),
         MoogFilterSubType().getModes(),
         MoogFilterSubType().getModeCodes(),
         {0, 1, 8},
         {"One Pole", "Two Poles", "Four Poles"},
         0,
         "moog"},
        {LadderSubType::getFilterType(),
         LadderSubType::getStaticId(),
         LadderSubType().getModes(),
         LadderSubType().getModeCodes(),
         {8},
         {"LP24"},
         1,
         "ladder"},
        {StateVariableFilterSubType::getFilterType(),
         StateVariableFilterSubType::getStaticId(),
         StateVariableFilterSubType().getModes(),
         StateVariableFilterSubType().getModeCodes(),
         {1, 2, 3, 3, 7},
         {"LP", "HP", "BP", "Notch", "Allpass"},
         2,
         "svf"},
        {StateVariableEqSubType::getFilterType(),
         StateVariableEqSubType::getStaticId(),
         StateVariableEqSubType().getModes(),
         StateVariableEqSubType().getModeCodes(),
         {1, 2, 5, 6, 4},
         {"LowPass", "HighPass", "LowShelf", "HighShelf", "Peak"},
         3,
         "svf_eq"},
        {StaticBiquadSubType::getFilterType(),
         StaticBiquadSubType::getStaticId(),
         StaticBiquadSubType().getModes(),
         StaticBiquadSubType().getModeCodes(),
         {0, 2, 5, 6, 4, 1},
         {"LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"},
         4,
         "biquad"},
        {SimpleOnePoleSubType::getFilterType(),
         SimpleOnePoleSubType::getStaticId(),
         SimpleOnePoleSubType().getModes(),
         SimpleOnePoleSubType().getModeCodes(),
         {0, 2},
         {"LP", "HP"},
         5,
         "one_pole"},
        {PhaseAllpassSubType::getFilterType(),
         PhaseAllpassSubType::getStaticId(),
         PhaseAllpassSubType().getModes(),
         PhaseAllpassSubType().getModeCodes(),
         {7},
         {"All Pass"},
         6,
         "allpass"},
        {RingmodFilterSubType::getFilterType(),
         RingmodFilterSubType::getStaticId(),
         RingmodFilterSubType().getModes(),
         RingmodFilterSubType().getModeCodes(),
         {7},
         {"RingMod"},
         7,
         "ring_mod"},
        {LinkwitzRiley::getFilterType(),
         LinkwitzRiley::getStaticId(),
         LinkwitzRiley().getModes(),
         LinkwitzRiley().getModeCodes(),
         {0, 2, 7},
         {"LP", "HP", "AP"},
         8,
         "linkwitzriley"},
    };

    // Both the numbers and the order of the lists are compared, since a mode is selected by its
    // position.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedId);
        EXPECT_EQ(c.type, c.expectedType);
        EXPECT_EQ(c.id.toString(), c.expectedId);
        EXPECT_EQ(c.modes, c.expectedModes);
        EXPECT_EQ(c.codes, c.expectedCodes);
    }
}

//==============================================================================
TEST(MultiChannelFilterTest, LimitsAndEdgeCases)
{
    // the modulated frequency over the audible range, limited
    EXPECT_DOUBLE_EQ(FilterLimits::applyModulation(1000.0, 0.0, 1.0), 1000.0);
    // 0.5 is an offset on a scale where 0 is 20 Hz and 1 is 20000 Hz, so it adds half of the 19980
    // Hz span: 20 + 9990 = 10010 Hz.
    EXPECT_DOUBLE_EQ(FilterLimits::applyModulation(20.0, 0.5, 1.0), 20.0 + 0.5 * 19980.0);
    EXPECT_DOUBLE_EQ(FilterLimits::applyModulation(10000.0, 1.0, 1.0), 20000.0);
    // The sum would be -9980 Hz, so this checks the lower end of the range, as the line above
    // checks the upper end.
    EXPECT_DOUBLE_EQ(FilterLimits::applyModulation(10000.0, -1.0, 1.0), 20.0);
    EXPECT_DOUBLE_EQ(FilterLimits::limitQ(20.0), 9.999);
    EXPECT_DOUBLE_EQ(FilterLimits::limitGainDb(-40.0), -18.0);

    // the ladder's cutoff coefficient never passes 0.8
    LadderSubType ladder;
    // The formula of the ladder's response, 2 pi * 20000 / 8000, would give about 15.7, far past
    // the limit. The low rate is there to force it.
    ladder.updateCoefficients(8000.0, 20000.0, 1.0, 1.0);
    EXPECT_FLOAT_EQ(ladder.getCutoffCoefficient(), 0.8f);

    // a rate of 0 keeps the one-pole's coefficients
    const auto reference = impulseResponse<SimpleOnePoleSubType>({0, 500.0, 1.0, 1.0}, 64);
    SimpleOnePoleSubType onePole;
    onePole.updateCoefficients(Rate, 500.0, 1.0, 1.0);
    // The frequency differs from the first call on purpose: had the call with rate 0 been taken in
    // any part, the cutoff below would read 5000.
    onePole.updateCoefficients(0.0, 5000.0, 1.0, 1.0);
    EXPECT_EQ(onePole.getCutoff(), 500.0);
    float frame[1] = {1.0f};
    onePole.processFrame(frame, 1);
    // The first output for an input of 1 is the one-pole's input gain, 1 - exp(-2 pi * 500 /
    // 48000), about 0.063, so this single sample shows which coefficients are in use.
    EXPECT_FLOAT_EQ(frame[0], static_cast<float>(reference[0]));

    // Moog resonance stops at Q 8
    EXPECT_EQ(impulseResponse<MoogFilterSubType>({2, 800.0, 9.5, 1.0}, 512),
              impulseResponse<MoogFilterSubType>({2, 800.0, 8.0, 1.0}, 512));

    // a gain factor of 0 or below is -100 dB
    StateVariableEqSubType eq;
    eq.updateCoefficients(Rate, 1000.0, 1.0, 0.0);
    // -100 dB is a factor of 1e-5. Staying above 0 keeps the logarithm here finite.
    EXPECT_NEAR(db(eq.getGainFactor()), -100.0, 1e-9);
    eq.updateCoefficients(Rate, 1000.0, 1.0, -2.0);
    EXPECT_NEAR(db(eq.getGainFactor()), -100.0, 1e-9);

    // a new equaliser starts silent and fades in
    StateVariableEqSubType fresh;
    fresh.setType(StateVariableEqSubType::HighPass);
    fresh.updateCoefficients(Rate, 100.0, 1.0, 1.0);
    float first[1] = {1.0f};
    fresh.processFrame(first, 1);
    // A settled 100 Hz high-pass would let the first sample of an impulse through almost whole, so
    // a value under 0.02 can come only from the fade-in. This is what the warm-up in
    // impulseResponse waits out.
    EXPECT_LT(std::abs(first[0]), 0.02f);
}

TEST(MultiChannelFilterTest, RingModulatorMixFollowsQ)
{
    juce::AudioBuffer<float> b(2, 256);

    // The first Q is expected to give the dry input, the other two the full product with the sine;
    // the mixtures in between are not tested.
    for (const double q : {0.3, 9.899999, 9.999})
    {
        // The filter works in place, so the input has to be written again for each Q. It starts at
        // 0.5 and rises, so a lost or delayed sample would show.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                b.setSample(c, i, 0.5f + 0.001f * static_cast<float>(i));

        RingmodFilterSubType ring;
        ring.updateCoefficients(Rate, 1000.0, q, 1.0);
        ring.reset(2);
        ring.processSamples(b, 0, 256);

        for (int i = 0; i < 256; ++i)
        {
            const float x = 0.5f + 0.001f * static_cast<float>(i);
            // The sine starts at phase 0 with the block, so the first modulated sample is 0.
            const float s = static_cast<float>(std::sin(2.0 * Pi * 1000.0 / Rate * i));
            const float expected = q < 1.0 ? x : x * s;
            EXPECT_NEAR(b.getSample(0, i), expected, 1e-5f) << "Q " << q;
            // Exact equality: both channels must be multiplied by the same oscillator value in
            // each frame. An oscillator that advanced per channel would fail here.
            EXPECT_EQ(b.getSample(1, i), b.getSample(0, i));
        }
    }
}

//==============================================================================
/** A sub-type that records what the filter asks of it. */
struct RecordingSubType
{
    // One call of updateCoefficients. The values are those after ramp, modulation and limits, so
    // they show what the filter really asks for.
    struct Update
    {
        double sampleRate, frequency, q, gain;
    };

    juce::StringArray getModes() const { return {"A", "B", "C"}; }
    juce::Array<int> getModeCodes() const { return {4, 8, 3}; }

    // Logged instead of stored as a single value, so a repeated call with the same mode would be
    // visible.
    void setType(int m) { modes.push_back(m); }
    void reset(int n) { resets.push_back(n); }
    void updateCoefficients(double r, double f, double q, double g) { updates.push_back({r, f, q, g}); }
    // Leaves the samples as they are, so tests with this sub-type can render buffers that were not
    // filled.
    void processSamples(juce::AudioBuffer<float>& b, int, int) { blockChannels.push_back(b.getNumChannels()); }
    void processFrame(float*, int) { ++numFrames; }

    std::vector<Update> updates;
    std::vector<int> resets, modes, blockChannels;
    int numFrames = 0;
};

using RecordingFilter = MultiChannelFilter<RecordingSubType>;

/** A filter at 44.1 kHz with 6 ramp steps (0.01 s), after one block. */
struct RampFixture
{
    // 44100 * 0.01 / 64 = 6.89 is cut down to 6 steps. The block rendered here uses up the restart
    // caused by the two setters; without it the first change of a test would jump. Clearing the
    // updates then drops the one of that block.
    RampFixture()
    {
        filter.setSmoothingTime(0.01);
        filter.setSampleRate(44100.0);
        renderBlocks(1);
        sub().updates.clear();
    }

    RecordingSubType& sub() { return filter.getSubType(); }

    void renderBlocks(int n, int numChannels = 2)
    {
        // The 16 samples are far fewer than the 64 frames behind a ramp step, yet each block moves
        // the ramps by one step: blocks count, not their length.
        juce::AudioBuffer<float> b(numChannels, 16);

        for (int i = 0; i < n; ++i)
            filter.render(FilterRenderSpec(b, -1, 0, 16));
    }

    /** The frequencies of the coefficient updates so far. */
    std::vector<double> updatedFrequencies() const
    {
        // Reading the log does not clear it. Tests that want the updates of one phase clear the
        // list themselves beforehand.
        std::vector<double> f;

        for (const auto& u : filter.getSubType().updates)
            f.push_back(u.frequency);

        return f;
    }

    RecordingFilter filter;
};

void expectFrequencies(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // On unequal sizes this leaves the helper before the loop could read past the shorter list. It
    // does not end the calling test, which goes on with its next line.
    ASSERT_EQ(actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.01) << "update " << i;
}

TEST(MultiChannelFilterTest, RampsTakeOneStepPerBlock)
{
    RampFixture r;
    // The ramp starts from the default of 1000 Hz: six steps of 1000 / 6 = 166.67 Hz. Four of the
    // ten blocks follow its end and must add no update.
    r.filter.setFrequency(2000.0);
    r.renderBlocks(10);

    // six steps, then nothing more to compute
    expectFrequencies(r.updatedFrequencies(), {1166.67, 1333.33, 1500.0, 1666.67, 1833.33, 2000.0});
    // getFrequency is the target and getLastFrequency the value reached by the ramp. They must be
    // exactly equal at the end, so the last step has to land on the target without leftover
    // rounding.
    EXPECT_EQ(r.filter.getFrequency(), 2000.0);
    EXPECT_EQ(r.filter.getLastFrequency(), 2000.0);

    // the same value again changes nothing; another one mid-ramp starts a
    // new six-step ramp from where the ramp stands
    r.sub().updates.clear();
    // 2000 to 1400 Hz is six steps of 100 Hz. Setting 1400 again after two of them must not start
    // over: the third step goes to 1700, where a new ramp would take a smaller one to 1733.
    r.filter.setFrequency(1400.0);
    r.renderBlocks(2);
    r.filter.setFrequency(1400.0);
    r.renderBlocks(1);
    r.filter.setFrequency(800.0);
    r.renderBlocks(7);
    // 1700 Hz, where the ramp stands after three steps. From there to 800 Hz the steps are 150 Hz:
    // 1550, 1400, 1250, 1100, 950, 800. The seventh block adds nothing.
    const double at = 2000.0 - 3.0 * 100.0;
    expectFrequencies(r.updatedFrequencies(), {1900.0, 1800.0, 1700.0, at - (at - 800.0) / 6.0,
                                               at - 2.0 * (at - 800.0) / 6.0, at - 3.0 * (at - 800.0) / 6.0,
                                               at - 4.0 * (at - 800.0) / 6.0, at - 5.0 * (at - 800.0) / 6.0, 800.0});
}

TEST(MultiChannelFilterTest, ARestartMakesTheNextChangeJump)
{
    using Restart = std::function<void(RecordingFilter&)>;

    // None of these changes a value that the fixture had set, so it is the call itself that
    // restarts the filter and not a difference in its argument.
    const std::pair<const char*, Restart> restarts[] = {
        {"sample rate", [](RecordingFilter& f) { f.setSampleRate(44100.0); }},
        {"same channel count", [](RecordingFilter& f) { f.setNumChannels(2); }},
        {"reset", [](RecordingFilter& f) { f.reset(); }},
        {"smoothing time", [](RecordingFilter& f) { f.setSmoothingTime(0.01); }},
    };

    for (const auto& [name, restart] : restarts)
    {
        SCOPED_TRACE(name);
        RampFixture r;

        // a running ramp ends at its target, the state is cleared
        r.filter.setFrequency(4000.0);
        // Two of six steps, so the ramp is still under way when the restart comes.
        r.renderBlocks(2);
        r.sub().resets.clear();
        restart(r.filter);
        // One reset for the two channels of the fixture: the state is cleared once, not once per
        // setting or per block.
        EXPECT_EQ(r.sub().resets, std::vector<int>{2});

        r.sub().updates.clear();
        r.filter.setFrequency(3000.0);
        // The second block shows that the jump is complete: a ramp in progress would add another
        // update.
        r.renderBlocks(2);
        expectFrequencies(r.updatedFrequencies(), {3000.0});
    }

    // a reset leaves the coefficients alone; the other restarts recompute them
    RampFixture r;
    // Nothing has changed since the fixture's block, so an update after this reset could come only
    // from the reset.
    r.filter.reset();
    r.renderBlocks(1);
    EXPECT_TRUE(r.sub().updates.empty());
    r.filter.setNumChannels(2);
    r.renderBlocks(1);
    EXPECT_EQ(r.sub().updates.size(), 1u);

    // no smoothing: every change jumps
    r.filter.setSmoothingTime(0.0);
    // Uses up the restart made by the new smoothing time, so the jumps that follow come from the
    // time of 0 and not from the restart.
    r.renderBlocks(1);
    r.sub().updates.clear();
    r.filter.setFrequency(500.0);
    r.renderBlocks(1);
    r.filter.setFrequency(700.0);
    r.renderBlocks(1);
    expectFrequencies(r.updatedFrequencies(), {500.0, 700.0});

    // ramp lengths: floor, not the nearest step count
    for (const auto& [rate, time, steps] : {std::tuple{44100.0, 0.01, 6}, std::tuple{44100.0, 0.03, 20},
                                            std::tuple{44100.0, 1.0, 689}, std::tuple{48000.0, 0.01, 7}})
    {
        RecordingFilter f;
        f.setSmoothingTime(time);
        f.setSampleRate(rate);
        // One sample is enough, as each block takes one step, and it keeps the run of 689 blocks
        // short.
        juce::AudioBuffer<float> b(2, 1);
        f.render(FilterRenderSpec(b, -1, 0, 1));
        f.setQ(2.0);
        int n = 0;

        // Counts blocks until Q has reached its target. The loop ends only if the last step hits
        // 2.0 exactly. 48000 * 0.01 / 64 = 7.5 must give 7, and 44100 * 0.03 / 64 = 20.67 must
        // give 20, which rounding to nearest would make 21.
        for (f.getSubType().updates.clear(); f.getLastQ() != 2.0; ++n)
            f.render(FilterRenderSpec(b, -1, 0, 1));

        EXPECT_EQ(n, steps) << rate << " Hz, " << time << " s";
    }
}

// Smoothing times beyond any ramp length make the longest ramp; times that
// are not numbers, or negative, make none.
TEST(MultiChannelFilterTest, SmoothingTimesOutOfRange)
{
    // A NaN fails each ordered comparison, so a limit built from comparisons can let it through;
    // hence it has a case of its own.
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    for (const auto& [time, ramps] :
         {std::pair{1.0e12, true}, std::pair{1.0e300, true}, std::pair{nan, false}, std::pair{-5.0, false}})
    {
        SCOPED_TRACE(time);
        RampFixture r;
        r.filter.setSmoothingTime(time);
        // Without this block the change below would jump after the restart in all four cases, and
        // the long ramps could not be told from the missing ones.
        r.renderBlocks(1);
        r.sub().updates.clear();
        r.filter.setFrequency(2000.0);
        r.renderBlocks(1);

        ASSERT_EQ(r.updatedFrequencies().size(), 1u);
        // One step of a 1000 Hz change must stay within 0.01 Hz of the start, so the ramp has at
        // least about 100000 steps. Without a ramp the first update is at the target.
        EXPECT_NEAR(r.updatedFrequencies()[0], ramps ? 1000.0 : 2000.0, 0.01);
    }
}

TEST(MultiChannelFilterTest, FramesUpdateEvery64Frames)
{
    RecordingFilter f;
    f.setSmoothingTime(0.01);
    f.setSampleRate(44100.0);
    float frame[2] = {};

    // the first frame after construction updates
    f.processFrame(frame, 2);
    // This frame also starts the count of 64, so the frame with i == 64 in the loop below takes
    // the first ramp step.
    EXPECT_EQ(f.getSubType().updates.size(), 1u);
    f.getSubType().updates.clear();

    // a six-step ramp spans 384 frames
    f.setFrequency(2000.0);
    int lastUpdate = 0;

    // 1000 frames run well past the end of the ramp, to show that no update follows once the
    // target is reached.
    for (int i = 1; i <= 1000; ++i)
    {
        const auto before = f.getSubType().updates.size();
        f.processFrame(frame, 2);

        if (f.getSubType().updates.size() != before)
            lastUpdate = i;
    }

    EXPECT_EQ(f.getSubType().updates.size(), 6u);
    // Steps fall on frames 64, 128 and so on to 384. This is the unit behind the step count of a
    // ramp, 44100 * 0.01 / 64.
    EXPECT_EQ(lastUpdate, 6 * 64);
    EXPECT_EQ(f.getLastFrequency(), 2000.0);
    // The first frame and the 1000 of the loop: each frame reaches the sub-type, whether or not it
    // brings an update.
    EXPECT_EQ(f.getSubType().numFrames, 1001);

    // frames hand their channel count through and change nothing of the filter's
    EXPECT_EQ(f.getNumChannels(), 2);
}

TEST(MultiChannelFilterTest, ModulationAndLimits)
{
    // The fields are in three groups: the values set, the modulation of the block and what the
    // sub-type should receive.
    struct Case
    {
        const char* name;
        double frequency, q, gain;
        double frequencyFactor, frequencyOffset, gainFactor, qFactor;
        double expectedFrequency, expectedQ, expectedGain;
    };

    // The frequency factor scales the distance above 20 Hz: 20 + 980 * 0.5 = 510. The offset adds
    // a share of the 19980 Hz span: 1000 + 9990 = 10990. Modulated Q and frequency are limited
    // again, so Q 9 * 2 becomes 9.999, while the gain is limited when set and may leave the block
    // as 4 * 10 = 40.
    const Case cases[] = {
        {"half the normalised frequency", 1000.0, 1.0, 1.0, 0.5, 0.0, 1.0, 1.0, 510.0, 1.0, 1.0},
        {"offset by half the range", 1000.0, 1.0, 1.0, 1.0, 0.5, 1.0, 1.0, 10990.0, 1.0, 1.0},
        {"Q limited after modulation", 1000.0, 9.0, 1.0, 1.0, 0.0, 1.0, 2.0, 1000.0, 9.999, 1.0},
        {"gain not limited after modulation", 1000.0, 1.0, 4.0, 1.0, 0.0, 10.0, 1.0, 1000.0, 1.0, 40.0},
        {"limits when set", 10.0, 12.0, 20.0, 1.0, 0.0, 1.0, 1.0, 20.0, 9.999, 18.0},
        {"a gain factor of about -6 dB passes", 30000.0, 0.1, 0.5, 1.0, 0.0, 1.0, 1.0, 20000.0, 0.3, 0.5},
        {"frequency limited after modulation", 1000.0, 1.0, 1.0, 1.0, -1.0, 1.0, 1.0, 20.0, 1.0, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingFilter f;
        // No smoothing time is set and no block rendered before the change, so the one block below
        // goes straight to the targets and logs a single update.
        f.setSampleRate(44100.0);
        f.setFrequency(c.frequency);
        f.setQ(c.q);
        f.setGain(c.gain);

        juce::AudioBuffer<float> b(2, 8);
        FilterRenderSpec spec(b, 3, 0, 8);
        spec.frequencyModFactor = c.frequencyFactor;
        spec.frequencyModOffset = c.frequencyOffset;
        spec.gainModFactor = c.gainFactor;
        spec.qModFactor = c.qFactor;
        f.render(spec);

        ASSERT_EQ(f.getSubType().updates.size(), 1u);
        const auto& u = f.getSubType().updates[0];
        EXPECT_NEAR(u.frequency, c.expectedFrequency, 1e-9);
        EXPECT_NEAR(u.q, c.expectedQ, 1e-12);
        EXPECT_NEAR(u.gain, c.expectedGain, 1e-12);
        EXPECT_EQ(u.sampleRate, 44100.0);

        // the targets keep the limited values, not the modulated ones
        EXPECT_EQ(f.getFrequency(), FilterLimits::limitFrequency(c.frequency));
        EXPECT_EQ(f.getGain(), juce::jlimit(-18.0, 18.0, c.gain));
    }

    // without a sample rate nothing is computed until one comes
    RecordingFilter f;
    // The settings and blocks are accepted without a rate, but the coefficients stay pending, so
    // the first block with a valid rate computes them once.
    f.setSampleRate(0.0);
    juce::AudioBuffer<float> b(2, 8);
    f.render(FilterRenderSpec(b, -1, 0, 8));
    EXPECT_TRUE(f.getSubType().updates.empty());
    f.setSampleRate(48000.0);
    f.render(FilterRenderSpec(b, -1, 0, 8));
    EXPECT_EQ(f.getSubType().updates.size(), 1u);
}

TEST(MultiChannelFilterTest, ChannelCountsOfBlocks)
{
    RampFixture r;
    r.filter.setFrequency(5000.0);
    // Two steps of 4000 / 6 Hz, so the ramp from 1000 Hz is at 2333 Hz when the channel count
    // changes.
    r.renderBlocks(2);
    r.sub().resets.clear();
    r.sub().updates.clear();

    // three channels after stereo: the block is filtered with the
    // coefficients of its start, the ramps jump, three channels are cleared
    r.renderBlocks(1, 3);
    EXPECT_EQ(r.sub().resets, std::vector<int>{3});
    EXPECT_EQ(r.filter.getNumChannels(), 3);
    ASSERT_EQ(r.sub().updates.size(), 1u);
    // The third step, 3000 Hz: the step of the block is taken before the new channel count is
    // dealt with, so the jump shows in the block after it.
    EXPECT_NEAR(r.sub().updates[0].frequency, 1000.0 + 3.0 * 4000.0 / 6.0, 1e-9);

    // the next block recomputes at the target
    r.renderBlocks(2, 3);
    // Of the two further blocks the first goes to 5000 and the second has nothing to do, so the
    // log holds two updates in all.
    expectFrequencies(r.updatedFrequencies(), {3000.0, 5000.0});
    EXPECT_EQ(r.sub().resets.size(), 1u);

    // more than 16 channels keep the state of 16 and do not restart each block
    r.renderBlocks(3, 18);
    // The count is limited to 16 before it is compared with the current one. Comparing 18 with 16
    // would find a change in each of the three blocks and clear the state each time.
    EXPECT_EQ(r.sub().resets, (std::vector<int>{3, 16}));
    EXPECT_EQ(r.filter.getNumChannels(), 16);

    // channels past the sixteenth pass untouched, on both paths
    MultiChannelFilter<StaticBiquadSubType> biquad;
    biquad.setSampleRate(Rate);
    biquad.setType(0);
    biquad.setFrequency(200.0);
    juce::AudioBuffer<float> b(18, 64);
    float frame[18];

    // A constant 1 tells the channels apart: a 200 Hz low-pass starting from silence has not
    // settled at 1 after 64 samples, so a value of exactly 1 marks a channel that was not
    // filtered.
    for (int c = 0; c < 18; ++c)
    {
        juce::FloatVectorOperations::fill(b.getWritePointer(c), 1.0f, 64);
        frame[c] = 1.0f;
    }

    biquad.render(FilterRenderSpec(b, -1, 0, 64));
    // The frame continues from the state left by the block, so on the first sixteen channels it is
    // the 65th sample of the same step.
    biquad.processFrame(frame, 18);

    for (int c = 0; c < 18; ++c)
    {
        EXPECT_EQ(b.getSample(c, 63) == 1.0f, c >= 16) << c;
        EXPECT_EQ(frame[c] == 1.0f, c >= 16) << c;
    }
}

TEST(MultiChannelFilterTest, ModeChanges)
{
    RampFixture r;

    // a new mode goes to the sub-type and recomputes; the same mode does nothing
    r.filter.setType(1);
    r.filter.setType(1);
    // A single entry for two calls: the second one is stopped in the filter and does not reach the
    // sub-type.
    EXPECT_EQ(r.sub().modes, std::vector<int>{1});
    EXPECT_EQ(r.filter.getType(), 1);
    r.renderBlocks(2);
    EXPECT_EQ(r.sub().updates.size(), 1u);

    // the biquad clears every channel on a new mode only
    MultiChannelFilter<StaticBiquadSubType> biquad;
    biquad.setSampleRate(Rate);
    biquad.setType(0);
    biquad.setFrequency(300.0);
    juce::AudioBuffer<float> b(2, 32);

    // Renders silence and returns its first sample, so a value other than 0 can come only from the
    // state left by earlier blocks. Each call moves that state on by 32 samples.
    const auto impulseTail = [&]
    {
        b.clear();
        biquad.render(FilterRenderSpec(b, -1, 0, 32));
        return b.getSample(0, 0);
    };

    b.clear();
    b.setSample(0, 0, 1.0f);
    biquad.render(FilterRenderSpec(b, -1, 0, 32));
    biquad.setType(0);
    // Setting the mode that is already active must not cut off the sound that still rings.
    EXPECT_NE(impulseTail(), 0.0f);
    biquad.setType(1);
    // Exactly 0, not merely small: one leftover value in the state would show in the first sample.
    EXPECT_EQ(impulseTail(), 0.0f);

    // the Moog's modes change only the drawing
    juce::AudioBuffer<float> noise(1, 512);
    juce::Random random(7);

    const auto moogOutput = [&](int mode)
    {
        // The filter overwrites the noise in place, so it is filled anew for each mode.
        for (int i = 0; i < 512; ++i)
            noise.setSample(0, i, random.nextFloat() - 0.5f);

        // Comes after the noise is drawn: the first call uses the seed from the constructor, and
        // this one prepares the same sequence for the next call. Without it the two modes would be
        // compared on different input.
        random.setSeed(7);
        MultiChannelFilter<MoogFilterSubType> moog;
        moog.setSampleRate(Rate);
        moog.setType(mode);
        moog.setFrequency(800.0);
        moog.setQ(4.0);
        moog.render(FilterRenderSpec(noise, -1, 0, 512));
        return std::vector<float>(noise.getReadPointer(0), noise.getReadPointer(0) + 512);
    };

    // Compared sample by sample without tolerance, so the mode must not enter the signal path at
    // all.
    EXPECT_EQ(moogOutput(0), moogOutput(2));
}

/** The record of a shape, built with JUCE's factories directly. */
FilterDisplayCoefficients expectedShape(int shape, double sr, double f, double q, double g)
{
    // The values go through float first because the records are compared exactly. For settings
    // that float cannot hold, such as most fractions, doubles kept in full would differ in the
    // last digits.
    const auto fsr = static_cast<double>(static_cast<float>(sr));
    const auto ff = static_cast<double>(static_cast<float>(f));
    const auto fq = static_cast<double>(static_cast<float>(q));
    const auto fg = static_cast<float>(g);
    FilterDisplayCoefficients c;
    // Shape 8 has the coefficients of shape 1 but counts as two stages in series, which makes a
    // four-pole curve from one set of coefficients.
    c.numStages = shape == 8 ? 2 : 1;

    switch (shape)
    {
    case 1:
    case 8:
        c.obj = juce::IIRCoefficients::makeLowPass(fsr, ff, fq);
        break;
    case 2:
        c.obj = juce::IIRCoefficients::makeHighPass(fsr, ff, fq);
        break;
    case 3:
        c.obj = juce::IIRCoefficients::makeBandPass(fsr, ff);
        break;
    case 4:
        c.obj = juce::IIRCoefficients::makePeakFilter(fsr, ff, fq, fg);
        break;
    case 5:
        c.obj = juce::IIRCoefficients::makeLowShelf(fsr, ff, fq, fg);
        break;
    case 6:
        c.obj = juce::IIRCoefficients::makeHighShelf(fsr, ff, fq, fg);
        break;
    case 7:
        c.obj = juce::IIRCoefficients::makeAllPass(fsr, ff, fq);
        break;
    default:
        // Shape 0 and unknown numbers take the factory without a Q argument, so Q has no effect on
        // what is drawn.
        c.obj = juce::IIRCoefficients::makeLowPass(fsr, ff);
        break;
    }

    return c;
}

void expectRecord(const FilterDisplayCoefficients& actual, const FilterDisplayCoefficients& expected)
{
    // Exact equality works because both sides should come from the same JUCE factory with the same
    // arguments; a tolerance could hide a swapped or unrounded argument.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(actual.obj.coefficients[i], expected.obj.coefficients[i]) << "coefficient " << i;

    EXPECT_EQ(actual.numStages, expected.numStages);
    // A record with a function of its own would not be drawn from the coefficients, so the
    // one-pole cannot be checked through this helper.
    EXPECT_EQ(actual.customFunction, nullptr);
    EXPECT_EQ(actual.customObject, nullptr);
}

template <class SubType>
void checkDisplayTable(const std::vector<int>& shapes)
{
    SCOPED_TRACE(SubType::getStaticId().toString());
    MultiChannelFilter<SubType> f;

    // a fresh filter draws the low-pass of fixed Q at 1000 Hz and 44.1 kHz
    expectRecord(f.getDisplayCoefficients(), expectedShape(0, 44100.0, 1000.0, 1.0, 1.0));

    f.setSampleRate(48000.0);
    f.setSmoothingTime(0.5);
    juce::AudioBuffer<float> b(2, 8);
    // Uses up the restart of the two setters, so the new values below ramp. At 48000 Hz and 0.5 s
    // a ramp has 375 steps, so it is far from done after the next block.
    f.render(FilterRenderSpec(b, -1, 0, 8));

    // the targets are drawn, not the ramp that still runs
    f.setFrequency(3000.0);
    f.setQ(2.5);
    f.setGain(2.0);
    f.render(FilterRenderSpec(b, -1, 0, 8));
    // Guards the purpose of the test: if the ramp had already ended, the records could not tell
    // the target from the current value.
    ASSERT_NE(f.getLastFrequency(), 3000.0);

    // Runs one past the end of the list on purpose: a mode that the sub-type does not have is
    // drawn as shape 0.
    for (int mode = 0; mode <= static_cast<int>(shapes.size()); ++mode)
    {
        SCOPED_TRACE(mode);
        f.setType(mode);
        const int shape = mode < static_cast<int>(shapes.size()) ? shapes[static_cast<size_t>(mode)] : 0;
        // No block is rendered between setType and this call, so the record has to follow the mode
        // at once and not wait for the next render.
        expectRecord(f.getDisplayCoefficients(), expectedShape(shape, 48000.0, 3000.0, 2.5, 2.0));
    }
}

TEST(MultiChannelFilterTest, DisplayRecordsFollowTheTables)
{
    // The numbers are the mode codes of each sub-type in the same order, so a new mode needs an
    // entry here as well as in the test of ids and modes. The one-pole is left to its own check
    // below.
    checkDisplayTable<LadderSubType>({8});
    checkDisplayTable<LinkwitzRiley>({0, 2, 7});
    checkDisplayTable<MoogFilterSubType>({0, 1, 8});
    checkDisplayTable<PhaseAllpassSubType>({7});
    checkDisplayTable<RingmodFilterSubType>({7});
    checkDisplayTable<StateVariableEqSubType>({1, 2, 5, 6, 4});
    checkDisplayTable<StateVariableFilterSubType>({1, 2, 3, 3, 7});
    checkDisplayTable<StaticBiquadSubType>({0, 2, 5, 6, 4, 1});

    // a silent peak or shelf still draws finite coefficients
    for (const int shape : {4, 5, 6})
    {
        // A gain of 0 is the critical value: JUCE's peak formula divides by the square root of the
        // gain, so passing 0 on unchanged would not give finite numbers.
        const auto c = FilterDisplayShapes::makeRecord(shape, 44100.0, 1000.0, 1.0, 0.0);

        for (const float x : c.obj.coefficients)
            EXPECT_TRUE(std::isfinite(x)) << shape;
    }

    // the one-pole draws through its own response
    MultiChannelFilter<SimpleOnePoleSubType> onePole;
    onePole.setSampleRate(40000.0);
    onePole.setFrequency(4000.0);
    auto c = onePole.getDisplayCoefficients();
    // The first coefficient holds the cutoff divided by the rate, 4000 / 40000, and the second one
    // the mode: 0 for low-pass, 1 for high-pass.
    EXPECT_FLOAT_EQ(c.obj.coefficients[0], 0.1f);
    EXPECT_EQ(c.obj.coefficients[1], 0.0f);
    EXPECT_EQ(c.customObject, nullptr);
    // Stops the test here, since the pointer is called below.
    ASSERT_NE(c.customFunction, nullptr);

    // 0.2 is a frequency divided by the rate, here 8000 Hz. The magnitude c / sqrt(c * c + f * f)
    // gives 0.1 / 0.2236 = 0.447.
    const double lowPass = 0.1 / std::sqrt(0.01 + 0.2 * 0.2);
    EXPECT_NEAR(c.customFunction(&c, true, 0.2), lowPass, 1e-7);

    onePole.setType(1);
    c = onePole.getDisplayCoefficients();
    EXPECT_EQ(c.obj.coefficients[1], 1.0f);
    // The drawn high-pass is 1 minus the magnitude of the low-pass, 0.553 here. This is simpler
    // than the response of the sound itself, where the subtraction includes the phase.
    EXPECT_NEAR(c.customFunction(&c, true, 0.2), 1.0 - lowPass, 1e-7);
    EXPECT_EQ(onePole.getModes(), juce::StringArray({"LP", "HP"}));
}

//==============================================================================
template <class SubType>
long allocationsOfProcessing()
{
    MultiChannelFilter<SubType> filter;
    // 16 channels are the most that the filter keeps state for, so the render and the frame both
    // work at full width.
    juce::AudioBuffer<float> b(16, 512);
    b.clear();
    float frame[16] = {};

    filter.setSampleRate(Rate);
    // The first block runs before counting starts, so memory taken while setting up is not
    // counted, only what processing itself asks for.
    filter.render(FilterRenderSpec(b, -1, 0, 512));

    test::ScopedAllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        // Each block gets new settings and a new offset, so the ramps and the calculation of
        // coefficients are part of what is counted, not just the filtering.
        filter.setFrequency(200.0 + 300.0 * block);
        filter.setQ(0.5 + block);
        filter.setGain(1.0 + 0.1 * block);
        FilterRenderSpec spec(b, -1, 0, 512);
        spec.frequencyModOffset = 0.01 * block;
        filter.render(spec);
        filter.processFrame(frame, 16);
    }

    // Read while the counter is still alive. The filter and the buffers are destroyed after it, so
    // their release plays no part.
    return counter.getNumAllocations();
}

TEST(MultiChannelFilterTest, ProcessingAllocatesNothing)
{
    // A failure reports the position in this list, counted from 0; the order matches the type
    // numbers except for the equaliser, biquad and so on only as long as new entries go at the
    // end.
    const long counts[] = {allocationsOfProcessing<MoogFilterSubType>(),
                           allocationsOfProcessing<LadderSubType>(),
                           allocationsOfProcessing<StateVariableFilterSubType>(),
                           allocationsOfProcessing<StateVariableEqSubType>(),
                           allocationsOfProcessing<StaticBiquadSubType>(),
                           allocationsOfProcessing<SimpleOnePoleSubType>(),
                           allocationsOfProcessing<PhaseAllpassSubType>(),
                           allocationsOfProcessing<RingmodFilterSubType>(),
                           allocationsOfProcessing<LinkwitzRiley>()};

    for (size_t i = 0; i < std::size(counts); ++i)
        EXPECT_EQ(counts[i], 0) << "sub-type " << i;
}

} // namespace
} // namespace runa

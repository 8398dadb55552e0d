/*
 * Derives one gain per sample frame from the frame's peak and multiplies the channels by it. The
 * peak passes through an optional RMS window and an attack/release envelope, then through a level
 * curve with one ratio below the low threshold, another above the high one and a soft knee at
 * each. Dividing the curve's output by the level gives the gain. Thresholds, ratios and knee are
 * ramped: setters only set targets, and each getGain() call advances the ramps one step. prepare()
 * supplies the ramp lengths, window size and sample rate.
 */
#include "weavenet/dynamics/UpdownComp.h"

#include "weavenet/templates/NodeParameters.h"

#include <cmath>

namespace weavenet
{
namespace dynamics
{

namespace updown_detail
{
// single precision: 10^(dB * 0.05); silence at -100 dB and below
float decibelsToGain(double dB) noexcept
{
    const auto d = static_cast<float>(dB);
    // -6 dB gives about 0.501. A NaN fails the comparison and so gives 0 as well.
    return d > -100.0f ? std::pow(10.0f, d * 0.05f) : 0.0f;
}
} // namespace updown_detail

void updown_comp::EnvelopeFollower::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void updown_comp::EnvelopeFollower::setAttack(double ms)
{
    attack = ms;
    updateCoefficients();
}

void updown_comp::EnvelopeFollower::setRelease(double ms)
{
    release = ms;
    updateCoefficients();
}

void updown_comp::EnvelopeFollower::updateCoefficients()
{
    // Written as a negation so that a NaN rate is refused too. Times set before a valid rate is
    // known are kept and take effect once setSampleRate() runs.
    if (!(sampleRate > 0.0))
        return;

    const double rate = sampleRate;
    // The coefficient shrinks the distance to the input to 1 % within the set time: 50 ms at 44100
    // Hz is 2205 samples, giving about 0.9979. A time of 0 ms gives exp(-infinity) = 0, so the
    // state jumps to the input.
    attackCoef = std::exp(std::log(0.01) / (rate * attack * 0.001));
    releaseCoef = std::exp(std::log(0.01) / (rate * release * 0.001));
}

float updown_comp::EnvelopeFollower::tick(float x) noexcept
{
    const auto in = static_cast<double>(x);
    const bool rising = in > state;

    // A rise that stays below the low threshold skips the attack. With a threshold of 0.1, an
    // input of 0.05 is taken over at once, while 0.5 approaches with the attack coefficient. A
    // threshold of 0 turns the shortcut off.
    if (rising && instantLevel > in)
        state = in;
    else
        state = (state - in) * (rising ? attackCoef.get() : releaseCoef.get()) + in;

    return static_cast<float>(state);
}

void updown_comp::RmsDetector::setLength(int newLength)
{
    newLength = juce::jmax(0, newLength);

    // The buffer only grows; a shorter window uses its first part.
    if (newLength > capacity)
    {
        squares.allocate(static_cast<size_t>(newLength), true);
        capacity = newLength;
    }

    // The old squares and their sum belong to a window of another size, so a new length starts
    // empty. An unchanged length keeps its history.
    if (newLength != length)
    {
        length = newLength;
        reciprocal = length > 0 ? static_cast<double>(1.0f / static_cast<float>(length)) : 0.0;
        reset();
    }
}

float updown_comp::RmsDetector::tick(float x) noexcept
{
    if (length <= 0)
        return x;

    const double square = static_cast<double>(x) * static_cast<double>(x);
    const double old = squares[writePosition];
    squares[writePosition] = square;

    if (++writePosition >= length)
        writePosition = 0;

    // A running sum avoids adding up the window for each sample: with four squares of 1, an input
    // of 0 gives 4 - 1 + 0 = 3 and a level of sqrt(0.75), about 0.866. The lower limit stops
    // rounding errors from making the sum negative, which would turn the root into NaN.
    sum = juce::jmax(0.0, sum - old + square);
    return static_cast<float>(std::sqrt(sum * reciprocal));
}

void updown_comp::RmsDetector::reset() noexcept
{
    if (capacity > 0)
        squares.clear(static_cast<size_t>(capacity));

    writePosition = 0;
    sum = 0.0;
}

//==============================================================================
float updown_comp::getFadeLevel() noexcept
{
    static const float level = std::pow(10.0f, -4.1f);
    return level;
}

void updown_comp::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using U = updown_comp;
    P::add(list, "LowThreshold", {-100.0, 0.0}, -18.0, -100.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setLowThreshold(v); });
    P::add(list, "LowRatio", {0.2, 100.0}, 1.0, 1.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setLowRatio(v); });
    P::add(list, "HighThreshold", {-100.0, 0.0}, -6.0, 0.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setHighThreshold(v); });
    P::add(list, "HighRatio", {0.2, 100.0}, 1.0, 1.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setHighRatio(v); });
    P::add(list, "Knee", {0.0, 0.3}, 0.15, 0.15, this, [](void* o, double v) { static_cast<U*>(o)->setKnee(v); });
    P::add(list, "Attack", {0.0, 1000.0}, 50.0, 50.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setAttack(v); });
    P::add(list, "Release", {0.0, 1000.0}, 50.0, 50.0, this,
           [](void* o, double v) { static_cast<U*>(o)->setRelease(v); });
    P::addNamed(list, "RMS", {"Off", "On"}, 1.0, this, [](void* o, double v) { static_cast<U*>(o)->setRMS(v); });
}

void updown_comp::prepare(PrepareSpecs ps)
{
    display_buffer_base::prepare(ps);

    const int numSteps = juce::roundToInt(ps.sampleRate * RampSeconds);

    for (auto* r : {&lowThreshold, &lowRatio, &highThreshold, &highRatio, &knee})
        r->setNumSteps(numSteps);

    rms.setLength(juce::roundToInt(ps.sampleRate * RmsSeconds));
    envelope.setSampleRate(ps.sampleRate);
}

void updown_comp::reset()
{
    rms.reset();
    envelope.state = 0.0;

    for (auto* r : {&lowThreshold, &lowRatio, &highThreshold, &highRatio, &knee})
        r->reset();
}

// Returns the output level for the input level x, not a factor; applyDetector() does the division.
// All five ramps advance before the first return, so they stay in step whichever branch is taken.
float updown_comp::getGain(float x) noexcept
{
    const auto L = lowThreshold.advance();
    const auto Rl = lowRatio.advance();
    const auto H = highThreshold.advance();
    const auto Rh = highRatio.advance();
    // Each knee spans h to either side of its threshold. Limiting k to half the threshold distance
    // keeps them apart: thresholds 0.25 and 0.75 allow k = 0.25, so the knees cover 0.125 to 0.375
    // and 0.625 to 0.875.
    const auto k = juce::jmin(knee.advance(), (H - L) * 0.5f);
    const auto h = k * 0.5f;

    // With k at zero or below this test cannot be true, so the division by k is not reached.
    if (std::abs(x - L) < h)
    {
        // A parabola that meets both neighbours: for L = 0.5, Rl = 2 and k = 0.2, x = 0.6 stays
        // 0.6 and x = 0.4 gives 0.45, as the straight line below does.
        const auto d = x - L - h;
        return x - d * d * (1.0f / Rl - 1.0f) / (2.0f * k);
    }

    if (x < L - h)
    {
        // With L = 0.5 a ratio of 2 lifts 0.1 to 0.3, while a ratio of 0.5 would give -0.3 and is
        // held at 0.
        auto y = juce::jmax(0.0f, (x - L) / Rl + L);
        const auto t = getFadeLevel();

        // the boost fades out towards silence
        if (x < t)
        {
            const auto f = x / t;
            y = (1.0f - f) * x + f * y;
        }

        return y;
    }

    if (std::abs(x - H) < h)
    {
        const auto d = x - H + h;
        return x + d * d * (1.0f / Rh - 1.0f) / (2.0f * k);
    }

    // The ceiling of 1 holds even at ratio 1: with H = 1, a level of 1.5 comes out as 1.
    if (x > H + h)
        return juce::jmin(1.0f, (x - H) / Rh + H);

    return x;
}

void updown_comp::getGainCurve(float* levels, int numLevels) noexcept
{
    for (int i = 0; i < numLevels; ++i)
        levels[i] = getGain(levels[i]);
}

float updown_comp::applyDetector(float peak) noexcept
{
    auto level = rms.enabled ? rms.tick(peak) : peak;
    level = envelope.tick(level);

    const auto y = getGain(level);
    // The limits are linear factors, not decibels: level 0.01 with output 0.5 asks for 50 and gets
    // 24. A level of 0 gives gain 0 and avoids the division. The modulation value stops at 1, so a
    // boost reads the same as unity gain.
    const auto gain = level > 0.0f ? juce::jlimit(-24.0f, 24.0f, y / level) : 0.0f;
    modulation.setModValue(juce::jlimit(0.0f, 1.0f, gain));
    return gain;
}

// Unlike process(), this includes all channels passed in and leaves the display buffer alone.
void updown_comp::processFrame(float* frame, int numChannels)
{
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        peak = juce::jmax(peak, std::abs(frame[c]));

    const auto gain = applyDetector(peak);

    for (int c = 0; c < numChannels; ++c)
        frame[c] *= gain;
}

void updown_comp::process(ProcessData& d)
{
    // a stereo pair: a mono block is one channel, further channels pass
    const int numChannels = juce::jmin(2, d.numChannels);

    for (int i = 0; i < d.numSamples; ++i)
    {
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax(peak, std::abs(d.data[c][i]));

        const auto gain = applyDetector(peak);

        for (int c = 0; c < numChannels; ++c)
            d.data[c][i] *= gain;
    }

    // The whole block is shown with the modulation value of its last sample.
    if (d.numSamples > 0)
        updateBuffer(modulation.value.load(std::memory_order_relaxed), d.numSamples);
}

void updown_comp::setLowThreshold(double dB)
{
    const auto g = updown_detail::decibelsToGain(dB);
    lowThreshold.setTarget(g);
    // The envelope takes the new threshold at once, while the curve ramps towards it.
    envelope.instantLevel = g;
}

void updown_comp::setLowRatio(double ratio)
{
    // The lower limit keeps the divisions by the ratio in getGain() finite.
    lowRatio.setTarget(static_cast<float>(juce::jlimit(0.2, 100.0, ratio)));
}

void updown_comp::setHighThreshold(double dB)
{
    highThreshold.setTarget(updown_detail::decibelsToGain(dB));
}

void updown_comp::setHighRatio(double ratio)
{
    highRatio.setTarget(static_cast<float>(juce::jlimit(0.2, 100.0, ratio)));
}

void updown_comp::setKnee(double k)
{
    knee.setTarget(static_cast<float>(juce::jlimit(0.0, 0.5, k)));
}

void updown_comp::setAttack(double ms)
{
    envelope.setAttack(ms);
}

void updown_comp::setRelease(double ms)
{
    envelope.setRelease(ms);
}

void updown_comp::setRMS(double onOff)
{
    rms.enabled = onOff > 0.5;
}

} // namespace dynamics
} // namespace weavenet

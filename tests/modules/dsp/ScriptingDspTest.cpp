/*
 * Checks the script-controlled DSP modules through their common interface: parameters are set by
 * index, a buffer is processed in place, and the samples are compared with values worked out by
 * hand. Tables of cases create a new module for each row, because filters, ramps and smoothers
 * carry state from one block to the next. For the same reason the order of preparing, setting and
 * processing within a test is part of what it checks. The last tests cover unsupported channel
 * counts, parameter changes from a second thread and memory allocation while processing.
 */
#include "modules/dsp/AdditiveSynthesiser.h"
#include "modules/dsp/Allpass.h"
#include "modules/dsp/Biquad.h"
#include "modules/dsp/Delay.h"
#include "modules/dsp/GlitchCreator.h"
#include "modules/dsp/MidSideEncoder.h"
#include "modules/dsp/NoiseGenerator.h"
#include "modules/dsp/PeakMeter.h"
#include "modules/dsp/SignalSmoother.h"
#include "modules/dsp/SineGenerator.h"
#include "modules/dsp/SmoothedGainer.h"
#include "modules/dsp/StereoWidener.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Processes a buffer in place through the module's channel interface. */
void process(DspBaseObject& m, juce::AudioBuffer<float>& b)
{
    // Room for eight channels, so a buffer passed here must not have more. Unused entries stay
    // null.
    float* channels[8] = {};

    for (int c = 0; c < b.getNumChannels(); ++c)
        channels[c] = b.getWritePointer(c);

    m.processBlock(channels, b.getNumChannels(), b.getNumSamples());
}

// A new JUCE buffer is uninitialised, so each channel is filled before the buffer is returned.
juce::AudioBuffer<float> filled(int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), value, numSamples);

    return b;
}

using NameFunction = void (DspBaseObject::*)(int, char*, int&) const;

/** The name a module writes for the index, "<none>" when it writes nothing
    (neither the buffer, filled with '#', nor the length). */
juce::String nameOf(const DspBaseObject& m, int index, NameFunction f = &DspBaseObject::getIdForConstant)
{
    char name[64];
    std::fill(std::begin(name), std::end(name), '#');
    // A length of -1 cannot come from a real name, so it shows whether the module reported one at
    // all.
    int length = -1;
    (m.*f)(index, name, length);

    // Without a length, the buffer decides: untouched filler means nothing was written, while
    // "<written>" exposes a module that changed the text but not the length.
    if (length < 0)
        return std::all_of(std::begin(name), std::end(name), [](char c) { return c == '#'; }) ? "<none>" : "<written>";

    // The length excludes the terminator, which must sit directly after the last character.
    EXPECT_EQ(name[length], '\0');
    return juce::String(name, static_cast<size_t>(length));
}

//==============================================================================
TEST(ScriptingDspTest, ConstantsNameTheParametersByIndex)
{
    struct Case
    {
        // A factory instead of an instance, so the module is created inside the loop and the table
        // can mix module types.
        std::function<std::unique_ptr<DspBaseObject>()> create;
        juce::StringArray names;
    };

    // The position of a name in its list is the parameter index that scripts use, so reordering a
    // module's parameters fails here.
    const Case cases[] = {
        {[] { return std::make_unique<ScriptingDsp::NoiseGenerator>(); }, {"Gain"}},
        {[] { return std::make_unique<ScriptingDsp::SineGenerator>(); },
         {"ResetPhase", "Frequency", "Phase", "Amplitude", "GlideTime"}},
        {[] { return std::make_unique<ScriptingDsp::Allpass>(); }, {"DelayLeft", "DelayRight", "SmoothingTime"}},
        {[] { return std::make_unique<ScriptingDsp::SmoothedGainer>(); },
         {"Gain", "SmoothingTime", "FastMode", "TargetValue"}},
        {[] { return std::make_unique<ScriptingDsp::StereoWidener>(); }, {"Width", "PseudoStereoAmount"}},
        {[] { return std::make_unique<ScriptingDsp::MidSideEncoder>(); }, {"Width"}},
        {[] { return std::make_unique<ScriptingDsp::PeakMeter>(); },
         {"EnablePeak", "EnableRMS", "StereoMode", "PeakDecayFactor", "RMSDecayFactor", "PeakLevelLeft",
          "PeakLevelRight", "RMSLevelLeft", "RMSLevelRight"}},
        {[] { return std::make_unique<ScriptingDsp::GlitchCreator>(); }, {"EnableGlitches", "SlowParameter"}},
        {[] { return std::make_unique<ScriptingDsp::Biquad>(); }, {"Frequency", "Q", "Gain", "Mode"}},
    };

    for (const auto& c : cases)
    {
        auto m = c.create();
        SCOPED_TRACE(c.names[0]);

        // These stop the test on a mismatch, because the loop below indexes the modules by the
        // size of the name list.
        ASSERT_EQ(m->getNumParameters(), c.names.size());
        ASSERT_EQ(m->getNumConstants(), c.names.size());

        for (int i = 0; i < c.names.size(); ++i)
        {
            EXPECT_EQ(nameOf(*m, i), c.names[i]);
            EXPECT_EQ(nameOf(*m, i, &DspBaseObject::getParameterName), c.names[i]);

            // Starting from -1 makes sure that index 0 is really written and not just left over.
            int value = -1;
            EXPECT_TRUE(m->getConstant(i, value));
            EXPECT_EQ(value, i);

            // integer constants come first: no other kind answers
            float f = 0.0f;
            EXPECT_FALSE(m->getConstant(i, f));
        }

        // An index outside the range must return false and also leave the caller's variable alone,
        // which the 17 shows.
        int value = 17;
        EXPECT_FALSE(m->getConstant(c.names.size(), value));
        EXPECT_FALSE(m->getConstant(-1, value));
        EXPECT_EQ(value, 17);
        EXPECT_EQ(nameOf(*m, c.names.size()), "<none>");
        EXPECT_EQ(nameOf(*m, c.names.size(), &DspBaseObject::getParameterName), "<none>");
        EXPECT_EQ(nameOf(*m, -1, &DspBaseObject::getParameterName), "<none>");

        // No module in the table has a string parameter: the result is null and the length keeps
        // its old value.
        size_t length = 99;
        EXPECT_EQ(m->getStringParameter(0, length), nullptr);
        EXPECT_EQ(length, 99u);
    }
}

//==============================================================================
TEST(ScriptingDspTest, NoiseStaysWithinItsGain)
{
    ScriptingDsp::NoiseGenerator noise;
    noise.prepareToPlay(44100.0, 512);
    noise.setParameter(0, 0.5f);
    // The gain was set at index 0 and is read at index 3: this module returns its only parameter
    // whatever the index.
    EXPECT_FLOAT_EQ(noise.getParameter(3), 0.5f);

    // the new target ramps in; after the ramp every sample lies in [-0.5, 0.5)
    auto warmUp = filled(1, 8820, 0.0f);
    // 8820 samples are 0.2 s at 44.1 kHz, the whole ramp. Measured earlier, the gain could still
    // lie above the new 0.5.
    process(noise, warmUp);

    auto stereo = filled(2, 2048, 0.25f);
    process(noise, stereo);

    float maxAbs = 0.0f;

    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        // On stereo the noise is added to the input, so the constant 0.25 has to be subtracted to
        // get the noise alone.
        const float n = stereo.getSample(0, i) - 0.25f;
        EXPECT_GE(n, -0.5f);
        EXPECT_LT(n, 0.5f);
        maxAbs = juce::jmax(maxAbs, std::abs(n));

        // the same noise is added to both channels
        EXPECT_EQ(stereo.getSample(0, i), stereo.getSample(1, i));
    }

    // Silence would pass the range checks as well, so the noise must also come reasonably close to
    // its limit.
    EXPECT_GT(maxAbs, 0.3f);

    // on one channel the input is replaced
    auto mono = filled(1, 512, 10.0f);
    // Noise added to an input of 10 would stay above 9, so a magnitude of 0.5 or less proves that
    // the input was overwritten.
    process(noise, mono);
    EXPECT_LE(mono.getMagnitude(0, 512), 0.5f);
}

TEST(ScriptingDspTest, NoiseFadesOutOverAFifthOfASecond)
{
    ScriptingDsp::NoiseGenerator noise;
    noise.prepareToPlay(44100.0, 512);

    auto first = filled(1, 4410, 0.0f);
    process(noise, first);
    // A gain still climbing from 0 over 8820 samples would reach only 0.5 by the end of this
    // block. A larger peak shows that it is further along after preparing.
    EXPECT_GT(first.getMagnitude(0, 4410), 0.5f);

    noise.setParameter(0, 0.0f);

    // half-way through the 8820-sample ramp the gain is about 0.5
    auto firstHalf = filled(1, 4410, 0.0f);
    process(noise, firstHalf);
    // Only the last 410 samples are measured. At sample 4000 the gain is 1 - 4000 / 8820, about
    // 0.546, which is just below the limit.
    EXPECT_LE(firstHalf.getMagnitude(4000, 410), 0.55f);

    auto secondHalf = filled(1, 4410, 0.0f);
    // This block completes the 8820 samples of the ramp, so the next one must be exactly silent,
    // with no remainder from rounding.
    process(noise, secondHalf);

    auto silent = filled(1, 1024, 0.0f);
    process(noise, silent);
    EXPECT_EQ(silent.getMagnitude(0, 1024), 0.0f);
}

TEST(ScriptingDspTest, NoiseRampsInFromSilenceBeforeItIsPrepared)
{
    ScriptingDsp::NoiseGenerator noise;

    // construction starts an 881-sample ramp from 0 to 1
    auto b = filled(1, 881, 0.0f);
    process(noise, b);
    // The ramp takes its first step before the first sample, so that sample has a gain of 1 / 881.
    // After ten samples the gain is 10 / 881, about 0.011.
    EXPECT_LT(std::abs(b.getSample(0, 0)), 1.0f / 881.0f + 1.0e-6f);
    EXPECT_LE(b.getMagnitude(0, 10), 10.0f / 881.0f + 1.0e-6f);
    EXPECT_FLOAT_EQ(noise.getParameter(0), 1.0f);
}

//==============================================================================
TEST(ScriptingDspTest, SineAdvancesByTheFrequencysIncrement)
{
    ScriptingDsp::SineGenerator sine;
    sine.prepareToPlay(48000.0, 512);
    sine.setParameter(ScriptingDsp::SineGenerator::Frequency, 1000.0f);

    // 48000 / 1000 gives 48 samples per period, so the 96 samples below cover two periods.
    const double increment = juce::MathConstants<double>::twoPi / 48.0;
    // No glide time has been set, so the new increment applies at once.
    EXPECT_DOUBLE_EQ(sine.getCurrentPhaseIncrement(), increment);

    auto b = filled(1, 96, 0.0f);
    process(sine, b);

    // Sample i has the phase i * increment: the phase moves on after a sample is written, and the
    // first sample is sin(0).
    for (int i = 0; i < 96; ++i)
        EXPECT_NEAR(b.getSample(0, i), std::sin(i * increment), 1.0e-4) << i;

    // The generator does not report its parameters. Even index 1, the frequency set above, reads
    // as -1, just like an unknown index.
    EXPECT_FLOAT_EQ(sine.getParameter(0), -1.0f);
    EXPECT_FLOAT_EQ(sine.getParameter(1), -1.0f);
    EXPECT_FLOAT_EQ(sine.getParameter(99), -1.0f);
}

TEST(ScriptingDspTest, SineGlidesToANewFrequency)
{
    ScriptingDsp::SineGenerator sine;
    sine.prepareToPlay(48000.0, 512);
    // The first frequency is set before the glide time, so it is already in place when the glide
    // to 2000 Hz starts.
    sine.setParameter(ScriptingDsp::SineGenerator::Frequency, 1000.0f);
    sine.setParameter(ScriptingDsp::SineGenerator::GlideTime, 0.5f);
    sine.setParameter(ScriptingDsp::SineGenerator::Frequency, 2000.0f);

    const double target = juce::MathConstants<double>::twoPi / 24.0;
    EXPECT_DOUBLE_EQ(sine.getTargetPhaseIncrement(), target);

    // The glide takes 0.5 * 48000 = 24000 samples. This block stops one short of that, so the
    // increment must still be below its target.
    auto b = filled(1, 23999, 0.0f);
    process(sine, b);
    EXPECT_LT(sine.getCurrentPhaseIncrement(), target);

    auto last = filled(1, 1, 0.0f);
    process(sine, last);
    // The increment is reached in many small steps, so a tiny rounding error is allowed.
    EXPECT_NEAR(sine.getCurrentPhaseIncrement(), target, 1.0e-12);
}

TEST(ScriptingDspTest, SineOnStereoCopiesTheFirstChannel)
{
    ScriptingDsp::SineGenerator sine;
    sine.prepareToPlay(44100.0, 256);
    sine.setParameter(ScriptingDsp::SineGenerator::Phase, 0.5f);

    auto b = filled(2, 256, 0.0f);
    // The two channels start with different values, so it shows which of them survives: the sine
    // is added to the first, and the 7 in the second is overwritten by the result.
    juce::FloatVectorOperations::fill(b.getWritePointer(0), 0.1f, 256);
    juce::FloatVectorOperations::fill(b.getWritePointer(1), 7.0f, 256);
    process(sine, b);

    EXPECT_NEAR(b.getSample(0, 0), 0.1f + std::sin(0.5f), 1.0e-5);

    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(b.getSample(1, i), b.getSample(0, i));

    // resetting the phase starts the sine again
    sine.setParameter(ScriptingDsp::SineGenerator::ResetPhase, 1.0f);
    // The first sample is sin(0.5) again, not sin(0): the reset restarts the running phase but
    // keeps the phase offset.
    auto again = filled(1, 1, 0.0f);
    process(sine, again);
    EXPECT_NEAR(again.getSample(0, 0), std::sin(0.5f), 1.0e-5);
}

TEST(ScriptingDspTest, SineAmplitudeRampsOverTwoHundredthsOfASecond)
{
    ScriptingDsp::SineGenerator sine;
    sine.prepareToPlay(44100.0, 512);

    // a quarter period offset: the output is the amplitude itself at first
    sine.setParameter(ScriptingDsp::SineGenerator::Frequency, 0.0f);
    sine.setParameter(ScriptingDsp::SineGenerator::Phase, juce::MathConstants<float>::halfPi);
    sine.setParameter(ScriptingDsp::SineGenerator::Amplitude, 0.0f);

    // One sample more than the 881 steps of the ramp, so the block contains its end.
    auto b = filled(1, 882, 0.0f);
    process(sine, b);

    // floor(44100 * 0.02f) = 881 steps
    EXPECT_NEAR(b.getSample(0, 0), 1.0f - 1.0f / 881.0f, 1.0e-5);
    // Sample 879 has taken 880 steps, which leaves 1 / 881. The next step must land on exactly 0,
    // not on a rounding remainder.
    EXPECT_NEAR(b.getSample(0, 879), 1.0f / 881.0f, 1.0e-5);
    EXPECT_EQ(b.getSample(0, 880), 0.0f);
}

//==============================================================================
TEST(ScriptingDspTest, AllpassWithZeroCoefficientsDelaysByOneSample)
{
    ScriptingDsp::Allpass allpass;
    allpass.prepareToPlay(44100.0, 4);

    for (int numChannels : {1, 2})
    {
        SCOPED_TRACE(numChannels);
        // Each channel count gets its own filter. A reused one would start with the last sample of
        // the mono run instead of 0.
        ScriptingDsp::Allpass fresh;
        fresh.prepareToPlay(44100.0, 4);

        juce::AudioBuffer<float> b(numChannels, 4);

        // The channels hold 1 to 4 and 11 to 14, so a mix-up of their filter states would show in
        // the output.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < 4; ++i)
                b.setSample(c, i, static_cast<float>(i + 1 + 10 * c));

        process(fresh, b);

        for (int c = 0; c < numChannels; ++c)
        {
            // The first output is the empty state. After it the inputs follow one sample late: 1,
            // 2, 3 on the left and 11, 12, 13 on the right.
            EXPECT_EQ(b.getSample(c, 0), 0.0f);

            for (int i = 1; i < 4; ++i)
                EXPECT_EQ(b.getSample(c, i), static_cast<float>(i + 10 * c));
        }
    }

    // three channels are left alone
    auto three = filled(3, 4, 1.0f);
    process(allpass, three);
    EXPECT_EQ(three.getSample(0, 0), 1.0f);
}

TEST(ScriptingDspTest, AllpassLimitsItsCoefficientFromAbove)
{
    // one channel reads the raw coefficient at once
    ScriptingDsp::Allpass limited, reference;
    // The filter has its pole at the coefficient, so values of 1 and above would make it unstable.
    // The limit has to act before the value is used.
    limited.setParameter(ScriptingDsp::Allpass::DelayLeft, 2.0f);
    reference.setParameter(ScriptingDsp::Allpass::DelayLeft, ScriptingDsp::Allpass::MaxCoefficient);

    // Reading gives back the value as it was set. The limit applies only to processing, and the
    // smoothing time cannot be read, hence the -1.
    EXPECT_FLOAT_EQ(limited.getParameter(0), 2.0f);
    EXPECT_FLOAT_EQ(limited.getParameter(1), 0.0f);
    EXPECT_FLOAT_EQ(limited.getParameter(2), -1.0f);

    auto a = filled(1, 64, 0.0f);
    auto b = filled(1, 64, 0.0f);
    a.setSample(0, 0, 1.0f);
    b.setSample(0, 0, 1.0f);
    process(limited, a);
    process(reference, b);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a.getSample(0, i), b.getSample(0, i));

    // the impulse response of (z^-1 - a) / (1 - a z^-1) starts -a, 1 - a^2
    EXPECT_FLOAT_EQ(a.getSample(0, 0), -0.999f);
    // The second sample is 1 - 0.998001 = 0.001999. It is small because a coefficient near 1
    // spreads the impulse over a long time.
    EXPECT_NEAR(a.getSample(0, 1), 1.0f - 0.999f * 0.999f, 1.0e-6);
}

TEST(ScriptingDspTest, StereoAllpassSmoothsItsCoefficientsPerBlock)
{
    ScriptingDsp::Allpass allpass;

    // 100 blocks per second: floor(100 * 0.3) = 30 steps
    allpass.prepareToPlay(44100.0, 441);
    allpass.setParameter(ScriptingDsp::Allpass::DelayRight, 0.6f);

    // the first block uses 0.6 / 30 on the right and 0 on the left
    auto b = filled(2, 441, 0.0f);
    b.setSample(0, 0, 1.0f);
    b.setSample(1, 0, 1.0f);
    process(allpass, b);

    // The left coefficient is still 0, so that channel is a pure delay of one sample: 0, then the
    // impulse. On the right the first output is minus the coefficient, 0.6 / 30 = 0.02.
    EXPECT_EQ(b.getSample(0, 0), 0.0f);
    EXPECT_EQ(b.getSample(0, 1), 1.0f);
    EXPECT_NEAR(b.getSample(1, 0), -0.02f, 1.0e-6);
}

TEST(ScriptingDspTest, ModulesIgnoreMissingChannels)
{
    ScriptingDsp::NoiseGenerator noise;
    ScriptingDsp::SineGenerator sine;
    ScriptingDsp::Allpass allpass;

    for (DspBaseObject* m : {static_cast<DspBaseObject*>(&noise), static_cast<DspBaseObject*>(&sine),
                             static_cast<DspBaseObject*>(&allpass)})
    {
        // A rate and block size of 0 must be accepted as well, before the calls without usable
        // channels.
        m->prepareToPlay(0.0, 0);
        m->processBlock(nullptr, 2, 64);

        // A valid array whose only entry is null, passed once with a count of 0 and once with a
        // count of 1.
        float* none[1] = {nullptr};
        m->processBlock(none, 0, 64);
        m->processBlock(none, 1, 64);
    }

    // Nothing is compared here: the test passes when these calls return without a crash.
    SUCCEED();
}

//==============================================================================
TEST(ScriptingDspTest, DelayLineFadesAndPendingChanges)
{
    auto line = std::make_unique<DelayLine<4096>>();

    // settle the first fade to 10 samples over silence
    line->setDelayTimeSamples(10);
    // A change crossfades over 1024 samples, and requests made during that time are treated
    // differently. 1100 samples make sure the first fade is over.
    for (int i = 0; i < 1100; ++i)
        line->getDelayedValue(0.0f);

    // a change to 30, then during its fade to 50 (pending) and to 0 (dropped)
    line->setDelayTimeSamples(30);
    // One sample gets the fade to 30 under way, so the next two requests arrive in the middle of
    // it.
    line->getDelayedValue(0.0f);
    line->setDelayTimeSamples(50);
    EXPECT_EQ(line->getDelayTimeSamples(), 30);
    line->setDelayTimeSamples(0);

    // With the sample above, this completes the 1024-sample fade. A 50 still pending would take
    // over at this point.
    for (int i = 0; i < 1023; ++i)
        line->getDelayedValue(0.0f);

    // the zero was dropped: the pending 50 would have been replaced by it
    EXPECT_EQ(line->getDelayTimeSamples(), 30);

    // a pending 50 that is not overwritten takes over when the fade ends
    line->setDelayTimeSamples(40);
    line->getDelayedValue(0.0f);
    line->setDelayTimeSamples(50);

    // Again 1 + 1023 samples, but this time no 0 came after the 50, so it becomes the delay time.
    for (int i = 0; i < 1023; ++i)
        line->getDelayedValue(0.0f);

    EXPECT_EQ(line->getDelayTimeSamples(), 50);

    // the longest delay is the capacity minus one
    line = std::make_unique<DelayLine<4096>>();
    // The request is limited rather than refused: 100000 becomes 4096 - 1 = 4095.
    line->setDelayTimeSamples(100000);
    EXPECT_EQ(line->getDelayTimeSamples(), 4095);

    ScriptingDsp::Delay delay;
    // Written at index 3 and read at index 0: the module has one parameter and ignores the index.
    // Reading returns the requested time.
    delay.setParameter(3, 70000.0f);
    EXPECT_EQ(delay.getParameter(0), 70000.0f);
}

TEST(ScriptingDspTest, DelayWritesEachChannelsDelayedSignalIntoItAndItsOutputBuffer)
{
    for (const int numChannels : {1, 2})
    {
        SCOPED_TRACE(numChannels);
        ScriptingDsp::Delay delay;
        delay.prepareToPlay(44100.0, 16);
        delay.setParameter(0, 3.0f);

        // the change to 3 samples crossfades over 1024 samples first
        std::vector<float> silence[2] = {std::vector<float>(16), std::vector<float>(16)};
        float* quiet[2] = {silence[0].data(), silence[1].data()};

        // 64 blocks of 16 are exactly the 1024 samples of the fade. The buffers can be reused
        // because delayed silence is still silence.
        for (int i = 0; i < 64; ++i)
            delay.processBlock(quiet, numChannels, 16);

        // channel c holds impulse at sample 2 + c
        std::vector<float> channels[2] = {std::vector<float>(16), std::vector<float>(16)};
        float* data[2] = {channels[0].data(), channels[1].data()};

        // The impulses sit at different positions, sample 2 on the left and 3 on the right, so
        // swapped channels would be noticed.
        for (int c = 0; c < numChannels; ++c)
            channels[c][static_cast<size_t>(2 + c)] = 1.0f;

        delay.processBlock(data, numChannels, 16);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* out = delay.getOutputBuffer(c)->getReadPointer();

            for (int i = 0; i < 16; ++i)
            {
                // An impulse at 2 + c delayed by 3 arrives at 5 + c. The processed channel and the
                // module's own output buffer must both show it.
                const float expected = i == 5 + c ? 1.0f : 0.0f;
                EXPECT_EQ(channels[c][static_cast<size_t>(i)], expected) << c << " " << i;
                EXPECT_EQ(out[i], expected) << c << " " << i;
            }
        }
    }
}

TEST(ScriptingDspTest, GainerAndSmootherFollowTheirTargets)
{
    ScriptingDsp::SmoothedGainer gainer;
    gainer.prepareToPlay(44100.0, 64);
    gainer.setParameter(ScriptingDsp::SmoothedGainer::Gain, 0.5f);

    // fast mode: g = 0.99 g + 0.01 target from 0
    auto ones = filled(1, 2, 1.0f);
    // The long constant is 1 - 0.99 in float arithmetic, slightly less than 0.01. The two gains
    // are about 0.005 and 0.00995.
    process(gainer, ones);
    EXPECT_FLOAT_EQ(ones.getSample(0, 0), 0.009999990463256836f * 0.5f);
    EXPECT_FLOAT_EQ(ones.getSample(0, 1), (0.99f * 0.009999990463256836f + 0.009999990463256836f) * 0.5f);

    // the target value jumps the one-pole smoother's output; -1 for an unknown index
    gainer.setParameter(ScriptingDsp::SmoothedGainer::TargetValue, 0.5f);
    EXPECT_FLOAT_EQ(gainer.getParameter(3), 0.5f);
    EXPECT_EQ(gainer.getParameter(9), -1.0f);

    // three channels are left alone
    auto three = filled(3, 4, 1.0f);
    process(gainer, three);
    EXPECT_EQ(three.getSample(0, 3), 1.0f);

    // the one-pole smoother: b = exp(-2 pi (1000 / ms) / rate)
    ScriptingDsp::SignalSmoother smoother;
    // The index is ignored here too. The time is set before the rate is known, so preparing has to
    // work out the coefficient from the stored time.
    smoother.setParameter(5, 10.0f);
    smoother.prepareToPlay(1000.0, 8);
    EXPECT_EQ(smoother.getParameter(0), 10.0f);
    auto step = filled(2, 3, 1.0f);
    process(smoother, step);
    // 10 ms gives 100 Hz and b is about 0.533. The first output is then about 0.467 and the third
    // about 0.848.
    const float b = std::exp(-juce::MathConstants<float>::twoPi * 100.0f / 1000.0f);
    EXPECT_NEAR(step.getSample(0, 0), 1.0f - b, 1e-6f);
    EXPECT_NEAR(step.getSample(1, 2), 1.0f - b * b * b, 1e-6f);
}

// A negative or non-finite smoothing time switches the smoothing off (as 0
// does) instead of making the output grow or turn NaN.
TEST(ScriptingDspTest, GainerAndSmootherTakeABadTimeAsNoSmoothing)
{
    struct Case
    {
        const char* name;
        float time;
        // Whether the time is usable. If not, the output must equal its target from the first
        // sample on.
        bool smooths;
    };

    const float inf = std::numeric_limits<float>::infinity();
    // Infinity counts as no smoothing, not as an endlessly slow one that would never reach its
    // target.
    const Case cases[] = {{"positive", 100.0f, true},  {"zero", 0.0f, false},
                          {"negative", -5.0f, false}, {"minus infinity", -inf, false},
                          {"infinity", inf, false},   {"NaN", std::numeric_limits<float>::quiet_NaN(), false}};

    for (const auto& c : cases)
    {
        // the gain from 1 towards 0.5 on a block of ones
        ScriptingDsp::SmoothedGainer gainer;
        // Fast mode uses a fixed step and no time, so it is switched off to make the smoothing
        // time matter.
        gainer.setParameter(ScriptingDsp::SmoothedGainer::FastMode, 0.0f);
        gainer.setParameter(ScriptingDsp::SmoothedGainer::Gain, 0.5f);
        gainer.setParameter(ScriptingDsp::SmoothedGainer::SmoothingTime, c.time);
        gainer.prepareToPlay(1000.0, 64);
        // An unusable time reads back as 0, not as the value that was passed. A stored NaN would
        // fail here, since it equals nothing.
        EXPECT_EQ(gainer.getParameter(ScriptingDsp::SmoothedGainer::SmoothingTime), c.smooths ? c.time : 0.0f)
            << c.name;

        // the smoother from 0 towards a step of ones
        ScriptingDsp::SignalSmoother smoother;
        smoother.prepareToPlay(1000.0, 64);
        // Here the time is set after preparing, while the gainer gets it before, so both orders
        // are covered.
        smoother.setParameter(0, c.time);

        auto gained = filled(1, 64, 1.0f);
        auto smoothed = filled(2, 64, 1.0f);
        process(gainer, gained);
        process(smoother, smoothed);

        for (int i = 0; i < 64; ++i)
        {
            const auto g = gained.getSample(0, i);
            const auto s = smoothed.getSample(1, i);

            if (c.smooths)
            {
                // With 100 ms at 1000 Hz about 1.8 percent of the way remains after 64 samples:
                // the gain is near 0.509 and the smoother near 0.982. Both are still strictly
                // between start and target.
                EXPECT_TRUE(g > 0.5f && g < 1.0f) << c.name << " " << i << ": " << g;
                EXPECT_TRUE(s > 0.0f && s < 1.0f) << c.name << " " << i << ": " << s;
            }
            else
            {
                // Compared exactly: without smoothing, the first sample already has the final
                // value.
                EXPECT_EQ(g, 0.5f) << c.name << " " << i;
                EXPECT_EQ(s, 1.0f) << c.name << " " << i;
            }
        }
    }
}

TEST(ScriptingDspTest, AdditiveHarmonicsAndPeakRms)
{
    ScriptingDsp::AdditiveSynthesiser additive;
    additive.setParameter(1, 1.0f);
    // Index 6 lies beyond the harmonics, so setting it has no effect and it reads as 0.
    additive.setParameter(6, 1.0f);
    EXPECT_EQ(additive.getParameter(1), 1.0f);
    EXPECT_EQ(additive.getParameter(6), 0.0f);

    auto out = filled(2, 3, 0.5f);
    process(additive, out);
    // the second harmonic with gain 0.001 after one step, then 0.001999
    EXPECT_EQ(out.getSample(0, 0), 0.0f);
    // Each step keeps 0.999 of the gain and adds 0.001, so the second gives 0.000999 + 0.001. The
    // second harmonic runs at twice the base phase of 0.03. The input of 0.5 does not appear,
    // because the output replaces it.
    EXPECT_NEAR(out.getSample(0, 1), std::sin(2.0f * 0.03f) * 0.001999f, 1e-7f);
    EXPECT_EQ(out.getSample(1, 2), out.getSample(0, 2));

    ScriptingDsp::PeakMeter meter;
    // The RMS level is switched on explicitly, while the peak level below is read without that.
    meter.setParameter(ScriptingDsp::PeakMeter::EnableRMS, 1.0f);
    meter.prepareToPlay(44100.0, 1024);
    auto level = filled(1, 1024, 0.5f);
    process(meter, level);
    EXPECT_FLOAT_EQ(meter.getParameter(ScriptingDsp::PeakMeter::RMSLevelLeft), 0.5f);

    // a block twice the reference length decays by the factor squared
    auto silence = filled(1, 1024, 0.0f);
    // The reference block is 512 samples, so 1024 apply each default factor twice: 0.5 * 0.5 for
    // the RMS level and 0.3 * 0.3 for the peak.
    process(meter, silence);
    EXPECT_NEAR(meter.getParameter(ScriptingDsp::PeakMeter::RMSLevelLeft), 0.5f * 0.25f, 1e-6f);
    EXPECT_NEAR(meter.getParameter(ScriptingDsp::PeakMeter::PeakLevelLeft), 0.5f * 0.09f, 1e-6f);
}

TEST(ScriptingDspTest, BiquadRetunesOnlyWhenAParameterIsSet)
{
    // The response to a single impulse depends only on the coefficients when the filter starts
    // empty, so equal responses mean equal coefficients.
    const auto responseOf = [](ScriptingDsp::Biquad& f)
    {
        auto b = filled(1, 16, 0.0f);
        b.setSample(0, 0, 1.0f);
        process(f, b);
        return std::vector<float>(b.getReadPointer(0), b.getReadPointer(0) + 16);
    };

    ScriptingDsp::Biquad a, b;
    a.setParameter(ScriptingDsp::Biquad::Frequency, 2000.0f);
    b.setParameter(ScriptingDsp::Biquad::Frequency, 2000.0f);

    // a new rate alone keeps the coefficients made for 44.1 kHz
    a.prepareToPlay(96000.0, 16);
    b.prepareToPlay(44100.0, 16);
    EXPECT_EQ(responseOf(a), responseOf(b));

    // a peak with a gain factor of 0 stays finite
    ScriptingDsp::Biquad peak;
    // The gain is left at its default of 0. The mode is set first, so the frequency change that
    // follows calculates the peak filter once more.
    peak.setParameter(ScriptingDsp::Biquad::Mode, 4.0f);
    peak.setParameter(ScriptingDsp::Biquad::Frequency, 1000.0f);
    for (const float v : responseOf(peak))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ScriptingDspTest, BiquadCoefficientsFollowTheirMode)
{
    using Biquad = ScriptingDsp::Biquad;
    using Calls = std::vector<std::pair<int, float>>;

    struct Case
    {
        const char* name;
        // Index and value of each setParameter call, made in this order. The order matters,
        // because each call may recalculate the coefficients or leave them as they are.
        Calls calls;
        float expectedMode;
        // null: the input passes unchanged
        std::function<juce::IIRCoefficients()> expected;
    };

    // 20 kHz at 44.1 kHz matches a new filter's starting values. The filters in this test are
    // never prepared, so 44.1 kHz is the rate they use.
    const auto lowPass20k = [] { return juce::IIRCoefficients::makeLowPass(44100.0, 20000.0); };
    const auto highPass1k = [] { return juce::IIRCoefficients::makeHighPass(44100.0, 1000.0); };

    // Unknown modes leave the coefficients as they were. In the case with -3.5 the mode reads as
    // -3, and the later 5000 Hz has no effect on the sound: the 1 kHz high pass remains.
    const Case cases[] = {
        {"a new filter", {}, 0.0f, nullptr},
        {"an unknown index", {{4, 100.0f}, {-1, 100.0f}}, 0.0f, nullptr},
        {"an unknown first mode hands over the starting low pass", {{Biquad::Mode, 7.0f}}, 7.0f, lowPass20k},
        {"the mode is truncated toward zero", {{Biquad::Frequency, 1000.0f}, {Biquad::Mode, 1.9f}}, 1.0f, highPass1k},
        {"the high pass ignores Q",
         {{Biquad::Frequency, 1000.0f}, {Biquad::Q, 10.0f}, {Biquad::Mode, 1.0f}},
         1.0f,
         highPass1k},
        {"a later unknown mode keeps the high pass",
         {{Biquad::Frequency, 1000.0f}, {Biquad::Mode, 1.0f}, {Biquad::Mode, -3.5f}, {Biquad::Frequency, 5000.0f}},
         -3.0f,
         highPass1k},
        {"NaN is mode 0",
         {{Biquad::Mode, 1.0f}, {Biquad::Frequency, 20000.0f}, {Biquad::Mode, std::nanf("")}},
         0.0f,
         lowPass20k},
    };

    const auto impulseThrough = [](const std::function<void(float*, int)>& f)
    {
        std::vector<float> v(32, 0.0f);
        v[0] = 1.0f;
        f(v.data(), static_cast<int>(v.size()));
        return v;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Biquad filter;

        for (const auto& [index, value] : c.calls)
            filter.setParameter(index, value);

        // The mode reads back as the truncated number, even if it is unknown: 1.9 gives 1 and -3.5
        // gives -3.
        EXPECT_EQ(filter.getParameter(Biquad::Mode), c.expectedMode);

        const auto actual = impulseThrough(
            [&filter](float* d, int n)
            {
                float* channels[1] = {d};
                filter.processBlock(channels, 1, n);
            });

        const auto expected = impulseThrough(
            [&c](float* d, int n)
            {
                // Returning early keeps the plain impulse, which is what a filter that passes its
                // input unchanged must give.
                if (c.expected == nullptr)
                    return;

                juce::IIRFilter reference;
                reference.setCoefficients(c.expected());
                reference.processSamples(d, n);
            });

        // The comparison is exact, so the module has to produce the same floats as a JUCE filter
        // with these coefficients, not just a similar curve.
        EXPECT_EQ(actual, expected);
    }
}

TEST(ScriptingDspTest, GainerStartsEachModeFromItsOwnState)
{
    using Gainer = ScriptingDsp::SmoothedGainer;
    using Calls = std::vector<std::pair<int, float>>;

    struct Case
    {
        const char* name;
        Calls calls;
        float parameters[4]; // Gain, SmoothingTime, FastMode, TargetValue
        // The block consists of ones, so its first output sample is the gain itself.
        float firstGain;
    };

    constexpr float fastStep = 0.009999990463256836f;
    // The default time of 200 ms gives 5 Hz, and b is about 0.99929. One step of the smoother
    // therefore covers only about 0.07 percent of the way.
    const float b = std::exp(-juce::MathConstants<float>::twoPi * (1000.0f / 200.0f) / 44100.0f);

    // The two modes keep separate states: the fast one starts at 0, the smoother at 1. Setting the
    // target value moves only the smoother, so from 0.25 towards 1 its first gain is about 0.2505.
    const Case cases[] = {
        {"a new module fades in from 0", {}, {1.0f, 200.0f, 1.0f, 1.0f}, fastStep},
        {"the smoother starts at 1", {{Gainer::FastMode, 0.0f}}, {1.0f, 200.0f, 0.0f, 1.0f}, 1.0f},
        {"the target value leaves the fast state alone",
         {{Gainer::TargetValue, 0.5f}},
         {1.0f, 200.0f, 1.0f, 0.5f},
         fastStep},
        {"the smoother continues from the target value",
         {{Gainer::FastMode, 0.0f}, {Gainer::TargetValue, 0.25f}},
         {1.0f, 200.0f, 0.0f, 0.25f},
         (1.0f - b) + b * 0.25f},
        {"a fast mode of 0.5 is off", {{Gainer::FastMode, 0.5f}, {Gainer::Gain, 0.0f}}, {0.0f, 200.0f, 0.0f, 1.0f}, b},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gainer gainer;
        gainer.prepareToPlay(44100.0, 16);

        for (const auto& [index, value] : c.calls)
            gainer.setParameter(index, value);

        // The parameters are read before processing, because the target value reports the
        // smoother's current output and would move with the block.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(gainer.getParameter(i), c.parameters[i]) << "parameter " << i;

        auto ones = filled(2, 4, 1.0f);
        process(gainer, ones);
        EXPECT_NEAR(ones.getSample(0, 0), c.firstGain, 1.0e-6f);
        // The gain advances once per sample and not once per channel. Otherwise the two channels
        // would drift apart by the fourth sample.
        EXPECT_EQ(ones.getSample(1, 3), ones.getSample(0, 3));
    }
}

TEST(ScriptingDspTest, PeakMeterDecaysByItsBlockDuration)
{
    using Meter = ScriptingDsp::PeakMeter;

    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize; // 0: not prepared
        float decayFactor;
        float expectedAfterSilence;
    };

    // The factor applies to a block of 512 samples at 44.1 kHz, about 11.6 ms, and is raised to
    // the ratio of the durations. 1024 samples at 48 kHz last 1.84 times as long: 0.8 * 0.5^1.84
    // is about 0.224. Without a valid block size the coefficient is still 0, and the level drops
    // at once.
    const Case cases[] = {
        {"unprepared: no decay coefficient yet", 0.0, 0, 0.3f, 0.0f},
        {"the reference block keeps the factor", 44100.0, 512, 0.3f, 0.8f * 0.3f},
        {"half the block keeps its square root", 44100.0, 256, 0.3f, 0.8f * std::sqrt(0.3f)},
        {"a factor set after preparing", 48000.0, 1024, 0.5f, 0.8f * std::pow(0.5f, 1024.0f / 48000.0f / 0.011609977f)},
        {"a negative block size leaves the coefficient", 44100.0, -512, 0.3f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Meter meter;

        if (c.blockSize != 0)
            meter.prepareToPlay(c.sampleRate, c.blockSize);

        // Set after preparing, so the module has to recalculate its decay for the block size it
        // already knows.
        meter.setParameter(Meter::PeakDecayFactor, c.decayFactor);

        auto peak = filled(1, 64, 0.0f);
        // The peak is negative and has to be measured by its absolute value. It is reached within
        // one block, without a slow rise.
        peak.setSample(0, 10, -0.8f);
        process(meter, peak);
        EXPECT_FLOAT_EQ(meter.getParameter(Meter::PeakLevelLeft), 0.8f);

        // Only 64 samples are processed, yet the decay follows the block size given to
        // prepareToPlay. The number of samples in the call does not enter into it.
        auto silence = filled(1, 64, 0.0f);
        process(meter, silence);
        EXPECT_NEAR(meter.getParameter(Meter::PeakLevelLeft), c.expectedAfterSilence, 1.0e-5f);

        // the levels are read only; unknown indices give 0
        meter.setParameter(Meter::PeakLevelLeft, 1.0f);
        EXPECT_NEAR(meter.getParameter(Meter::PeakLevelLeft), c.expectedAfterSilence, 1.0e-5f);
        EXPECT_EQ(meter.getParameter(9), 0.0f);
    }
}

TEST(ScriptingDspTest, ModulesOutsideTheirChannelCountsLeaveTheBuffersAlone)
{
    using Make = std::function<std::unique_ptr<DspBaseObject>()>;

    struct Case
    {
        const char* name;
        Make create;
        int numChannels;
    };

    // a module with one parameter set away from its default
    const auto with = [](auto make, int index, float value) -> Make
    {
        // The values are captured by copy, because the returned function is called later, when the
        // arguments no longer exist.
        return [make, index, value]
        {
            // Converting to the base pointer gives the factories one common type, whichever module
            // they create.
            std::unique_ptr<DspBaseObject> m = make();
            m->setParameter(index, value);
            return m;
        };
    };

    using namespace ScriptingDsp;
    // Settings away from the defaults make the check meaningful: a gain of 0.5, for example, would
    // visibly change the 0.25 in the buffer if the module processed it.
    const Case cases[] = {
        {"glitch creator on three channels",
         with([] { return std::make_unique<GlitchCreator>(); }, GlitchCreator::EnableGlitches, 1.0f), 3},
        {"smoothed gainer on three channels",
         with([] { return std::make_unique<SmoothedGainer>(); }, SmoothedGainer::Gain, 0.5f), 3},
        {"allpass on three channels", with([] { return std::make_unique<Allpass>(); }, Allpass::DelayLeft, 0.5f), 3},
        {"mid-side encoder on one channel",
         with([] { return std::make_unique<MidSideEncoder>(); }, MidSideEncoder::Width, 0.0f), 1},
        {"stereo widener on one channel",
         with([] { return std::make_unique<StereoWidener>(); }, StereoWidener::PseudoStereoAmount, 1.0f), 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto m = c.create();
        m->prepareToPlay(44100.0, 16);

        // the glitches come in about one block of thirty
        for (int block = 0; block < 2000; ++block)
        {
            auto b = filled(c.numChannels, 16, 0.25f);
            process(*m, b);

            // The first changed sample ends the test. Otherwise a single fault could report up to
            // 2000 * 3 * 16 = 96000 failures.
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ(b.getSample(ch, i), 0.25f) << "block " << block << ", channel " << ch;
        }
    }
}

TEST(ScriptingDspTest, SmoothersChangeFromAnotherThreadWhileTheyProcess)
{
    ScriptingDsp::SmoothedGainer gainer;
    ScriptingDsp::SignalSmoother smoother;
    gainer.prepareToPlay(44100.0, 64);
    smoother.prepareToPlay(44100.0, 64);
    // With fast mode off the gain comes from the one-pole smoother, whose time and value the other
    // thread changes.
    gainer.setParameter(ScriptingDsp::SmoothedGainer::FastMode, 0.0f);

    // Both threads use these two, so they are atomic. A plain bool could let the loop below run
    // forever.
    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};

    std::thread audio(
        [&]
        {
            for (int block = 0; block < 3000; ++block)
            {
                auto b = filled(2, 64, 0.5f);
                process(gainer, b);
                // The smoother works on the gainer's output, so a NaN from either module ends up
                // in the samples counted below.
                process(smoother, b);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        nonFinite += std::isfinite(b.getSample(c, i)) ? 0 : 1;
            }

            // Set after the last block, so the other thread keeps changing parameters for as long
            // as audio is processed.
            done = true;
        });

    // the script thread: times, targets and the gainer's output
    float read = 0.0f;

    for (int i = 0; !done; ++i)
    {
        // Times run from 1 to 50 ms and the target values through 0, 0.5 and 1. As 50 and 3 share
        // no factor, 150 different pairs occur.
        const float t = static_cast<float>(1 + i % 50);
        gainer.setParameter(ScriptingDsp::SmoothedGainer::SmoothingTime, t);
        gainer.setParameter(ScriptingDsp::SmoothedGainer::TargetValue, static_cast<float>(i % 3) * 0.5f);
        smoother.setParameter(0, t);
        // One NaN or infinite reading would stay in the sum, so a single check at the end covers
        // all of them.
        read += gainer.getParameter(ScriptingDsp::SmoothedGainer::TargetValue);
    }

    // Joining comes first: after it the count is final, and the thread no longer uses the modules
    // when they are destroyed.
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_TRUE(std::isfinite(read));
}

TEST(ScriptingDspTest, NoModuleAllocatesWhileItProcesses)
{
    using Make = std::function<std::unique_ptr<DspBaseObject>()>;

    const std::pair<const char*, Make> modules[] = {
        {"delay", [] { return std::make_unique<ScriptingDsp::Delay>(); }},
        {"smoother", [] { return std::make_unique<ScriptingDsp::SignalSmoother>(); }},
        {"smoothed_gainer", [] { return std::make_unique<ScriptingDsp::SmoothedGainer>(); }},
        {"stereo", [] { return std::make_unique<ScriptingDsp::StereoWidener>(); }},
        {"sine", [] { return std::make_unique<ScriptingDsp::SineGenerator>(); }},
        {"noise", [] { return std::make_unique<ScriptingDsp::NoiseGenerator>(); }},
        {"allpass", [] { return std::make_unique<ScriptingDsp::Allpass>(); }},
        {"ms_encoder", [] { return std::make_unique<ScriptingDsp::MidSideEncoder>(); }},
        {"peak_meter", [] { return std::make_unique<ScriptingDsp::PeakMeter>(); }},
        {"additive_synth", [] { return std::make_unique<ScriptingDsp::AdditiveSynthesiser>(); }},
        {"glitch_creator", [] { return std::make_unique<ScriptingDsp::GlitchCreator>(); }},
        {"biquad", [] { return std::make_unique<ScriptingDsp::Biquad>(); }},
    };

    for (const auto& [name, make] : modules)
    {
        SCOPED_TRACE(name);
        auto m = make();
        // Preparing and setting parameters may allocate. They come before the counter starts, so
        // only processing is measured.
        m->prepareToPlay(44100.0, 512);

        for (int i = 0; i < m->getNumParameters(); ++i)
            m->setParameter(i, 0.5f);

        // The buffers allocate their own memory, so they too are created outside the counted
        // scope.
        auto mono = filled(1, 512, 0.25f);
        auto stereo = filled(2, 512, 0.25f);
        long allocations = 0;

        {
            // The inner scope ends the counting before the expectation, whose failure messages may
            // allocate.
            test::ScopedAllocationCounter counter;

            // Mono and stereo alternate, so a module that resized its memory on a change of
            // channel count would be caught, as would one that allocates only in its first block.
            for (int block = 0; block < 20; ++block)
            {
                process(*m, mono);
                process(*m, stereo);
            }

            allocations = counter.getNumAllocations();
        }

        EXPECT_EQ(allocations, 0);
    }
}

} // namespace
} // namespace runa

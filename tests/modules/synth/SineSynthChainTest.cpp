// A master chain built by type id, as a preset restores it: a sine generator
// with velocity, AHDSR and LFO modulation, and the gain effect's delay.

#include "modules/core/Builder.h"
#include "modules/effects/GainEffect.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/synth/SineSynth.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

constexpr double Rate = 44100.0;
constexpr int BlockSize = 512;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class SineSynthChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        raw::Builder builder(&mc);
        synth = dynamic_cast<SineSynth*>(builder.create(&mc.getChain(), "SineSynth"));
        ASSERT_NE(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, None); // a new generator starts at -12 dB

        // the generator's own default envelope goes: the chain is what the preset says
        auto* gain = synth->getGainChain();

        while (gain->getHandler()->getNumProcessors() > 0)
            gain->getHandler()->remove(gain->getHandler()->getProcessor(0));

        ASSERT_NE(builder.create(synth, "Velocity", ModulatorSynth::GainChain), nullptr);
        envelope = dynamic_cast<AhdsrEnvelope*>(builder.create(synth, "AHDSR", ModulatorSynth::GainChain));
        ASSERT_NE(envelope, nullptr);
    }

    void prepare() { mc.prepareToPlay(Rate, BlockSize); }

    void addNote(bool on, int timeStamp = 0)
    {
        RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, 69, on ? 127 : 0, 1);
        e.setEventId(1);
        e.setTimeStamp(timeStamp);
        mc.getMasterEventBuffer().addEvent(e);
    }

    /** numBlocks blocks of the left channel (the master chain leaves its
        generators to the caller, as the plug-in's block does). */
    std::vector<float> render(int numBlocks)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, BlockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();

            {
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());
                synth->renderBlock(buffer, mc.getChain().getEventBuffer());
            }

            mc.getMasterEventBuffer().clear();
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + BlockSize);
        }

        return out;
    }

    /** The interpolated peak of the magnitude spectrum, in Hz. */
    static double peakFrequency(const std::vector<float>& signal, size_t start)
    {
        constexpr int Order = 16;
        constexpr int Size = 1 << Order;
        std::vector<float> data(2 * Size, 0.0f);

        for (int i = 0; i < Size; ++i)
        {
            const float window = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::twoPi * i / Size);
            data[static_cast<size_t>(i)] = signal[start + static_cast<size_t>(i)] * window;
        }

        juce::dsp::FFT(Order).performFrequencyOnlyForwardTransform(data.data());

        int peak = 1;

        for (int i = 2; i < Size / 2 - 1; ++i)
            if (data[static_cast<size_t>(i)] > data[static_cast<size_t>(peak)])
                peak = i;

        const auto at = [&](int i) { return std::log(static_cast<double>(data[static_cast<size_t>(i)])); };
        const double offset = 0.5 * (at(peak - 1) - at(peak + 1)) / (at(peak - 1) - 2.0 * at(peak) + at(peak + 1));
        return (peak + offset) * Rate / Size;
    }

    MasterChainController mc{64};
    SineSynth* synth = nullptr;
    AhdsrEnvelope* envelope = nullptr;
};

TEST_F(SineSynthChainTest, AFullVelocityNoteIsA440HertzSineThatEndsAfterItsRelease)
{
    prepare();
    addNote(true);
    const auto out = render(140);

    EXPECT_NEAR(peakFrequency(out, 4096), 440.0, 0.5);

    // 20 ms of attack: full level from sample 882 on
    float peak = 0.0f;

    for (size_t i = 900; i < 900 + 200; ++i)
        peak = juce::jmax(peak, std::abs(out[i]));

    EXPECT_NEAR(peak, 1.0f, 1e-3f);
    EXPECT_LT(std::abs(out[800]), 0.95f) << "still rising";

    addNote(false);
    const auto released = render(20);
    float tail = 0.0f;

    for (size_t i = released.size() - BlockSize; i < released.size(); ++i)
        tail = juce::jmax(tail, std::abs(released[i]));

    EXPECT_LT(tail, 0.001f);
    EXPECT_EQ(synth->getNumActiveVoices(), 0) << "the voice ended";
}

TEST_F(SineSynthChainTest, ATempoSyncedLfoInThePitchChainMovesThePitchAtFourHertz)
{
    raw::Builder builder(&mc);
    auto* lfo = dynamic_cast<LfoModulator*>(builder.create(synth, "LFO", ModulatorSynth::PitchChain));
    ASSERT_NE(lfo, nullptr);
    lfo->setIntensity(2.0f); // semitones
    lfo->setAttribute(LfoModulator::FadeIn, 0.0f, None);
    lfo->setAttribute(LfoModulator::TempoSync, 1.0f, None);
    lfo->setAttribute(LfoModulator::Frequency, 8.0f, None); // "1/8"
    mc.setBpm(120.0);

    prepare();
    addNote(true);
    const auto out = render(130); // about 1.5 s

    // the length of each cycle of the sine, from its rising zero crossings
    std::vector<std::pair<double, double>> periods; // (time, samples per cycle)
    double last = -1.0;

    for (size_t i = 2000; i + 1 < out.size(); ++i)
    {
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
        {
            const double t = static_cast<double>(i) + out[i] / (out[i] - out[i + 1]);

            if (last >= 0.0)
                periods.emplace_back(t, t - last);

            last = t;
        }
    }

    ASSERT_GT(periods.size(), 100u);

    double mean = 0.0;

    for (const auto& p : periods)
        mean += p.second;

    mean /= static_cast<double>(periods.size());

    // the times at which the cycles get longer than the mean: one per LFO cycle
    std::vector<double> rises;

    for (size_t i = 1; i < periods.size(); ++i)
        if (periods[i - 1].second <= mean && periods[i].second > mean)
            rises.push_back(periods[i].first);

    ASSERT_GE(rises.size(), 4u);
    const double lfoPeriod = (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
    EXPECT_NEAR(Rate / lfoPeriod, 4.0, 0.05);
}

TEST_F(SineSynthChainTest, ASimpleGainWithTenMillisecondsDelaysAnImpulseBy440Samples)
{
    raw::Builder builder(&mc);
    auto* fx = dynamic_cast<GainEffect*>(builder.create(&mc.getChain(), "SimpleGain", ModulatorSynth::FxChain));
    ASSERT_NE(fx, nullptr);
    fx->setAttribute(GainEffect::Delay, 10.0f, None);
    prepare();

    // the first block runs the crossfade to the new time
    juce::AudioBuffer<float> buffer(2, BlockSize);
    int found = -1;

    for (int b = 0; b < 4 && found < 0; ++b)
    {
        buffer.clear();

        if (b == 2)
            buffer.setSample(0, 0, 1.0f);

        mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());

        for (int i = 0; i < BlockSize && b >= 2; ++i)
            if (buffer.getSample(0, i) > 0.5f)
                found = (b - 2) * BlockSize + i;
    }

    EXPECT_EQ(found, 440);
}

} // namespace
} // namespace test
} // namespace runa

#include "weavenet/core/FmOscillator.h"

#include "core/events/RunaEvent.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace weavenet
{
namespace core
{
namespace
{

PrepareSpecs fmSpecs(double sampleRate, int numChannels = 1)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 512;
    ps.numChannels = numChannels;
    return ps;
}

std::vector<float> runBlock(fm& node, std::vector<float> input)
{
    float* channels[1] = {input.data()};
    ProcessData d;
    d.data = channels;
    d.numChannels = 1;
    d.numSamples = static_cast<int>(input.size());
    node.process(d);
    return input;
}

/** The amplitude of the component at exactly hz in a signal of whole seconds. */
double amplitudeAt(const std::vector<float>& x, double hz, double sampleRate)
{
    std::complex<double> sum;

    for (size_t i = 0; i < x.size(); ++i)
        sum +=
            static_cast<double>(x[i]) * std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);

    return 2.0 * std::abs(sum) / static_cast<double>(x.size());
}

TEST(FmOscillator, ParametersSetTheAdvanceOfTheVoices)
{
    fm node;
    ParameterDescriptionList list;
    node.createParameters(list);
    ASSERT_EQ(list.size(), 4);

    const char* names[] = {"Frequency", "Modulator", "FreqMultiplier", "Gate"};
    const double defaults[] = {20.0, 0.0, 1.0, 1.0};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(list[i].getId(), juce::String(names[i]));
        EXPECT_EQ(list[i].defaultValue, static_cast<float>(defaults[i])) << names[i];
    }

    EXPECT_NEAR(list[0].toRange().convertFrom0to1(0.5, false), 1000.0, 0.5) << "the middle of the control";

    // without a sample rate the advance stays 0
    node.setFrequency(441.0);
    EXPECT_EQ(node.oscData.getVoice(0).uptimeDelta, 0.0);

    node.prepare(fmSpecs(44100.0));
    node.setFrequency(441.0);
    EXPECT_DOUBLE_EQ(node.oscData.getVoice(200).uptimeDelta, 20.48);

    // one cycle per 100 samples; the multiplier triples the advance only
    auto out = runBlock(node, std::vector<float>(200, 0.0f));

    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], std::sin(i * juce::MathConstants<double>::twoPi / 100.0), 1e-5) << i;

    node.setFreqMultiplier(3.0);
    const auto before = node.oscData.getVoice(0).uptime;
    runBlock(node, std::vector<float>(10, 0.0f));
    EXPECT_NEAR(node.oscData.getVoice(0).uptime - before, 10 * 3 * 20.48, 1e-9);
    EXPECT_DOUBLE_EQ(node.oscData.getVoice(0).uptimeDelta, 20.48);

    node.setModulatorGain(1.0);
    EXPECT_DOUBLE_EQ(node.modGain.getVoice(17), 102.4);

    // a note-on tunes to the note: A4 at 440 Hz
    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 69, 100, 1);
    node.handleRunaEvent(on);
    EXPECT_DOUBLE_EQ(node.oscData.getVoice(3).uptimeDelta, 440.0 / 44100.0 * 2048.0);

    // other events leave it
    runa::RunaEvent off(runa::RunaEvent::Type::NoteOff, 40, 0, 1);
    node.handleRunaEvent(off);
    EXPECT_DOUBLE_EQ(node.oscData.getVoice(3).uptimeDelta, 440.0 / 44100.0 * 2048.0);
}

TEST(FmOscillator, GateAndModulatorRules)
{
    fm node;
    node.prepare(fmSpecs(44100.0));
    node.setFrequency(441.0);

    // Modulator 0: a plain sine whatever comes in
    const std::vector<float> noiseIn{0.3f, -0.9f, 0.5f, 1.0f, -0.2f};
    auto plain = runBlock(node, noiseIn);

    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(plain[i], std::sin(i * juce::MathConstants<double>::twoPi / 100.0), 1e-5) << i;

    // a closed gate passes the input and rewinds; reopening starts at phase 0
    node.setGate(0.0);
    EXPECT_EQ(runBlock(node, noiseIn), noiseIn);
    EXPECT_EQ(node.oscData.getVoice(0).uptime, 0.0);

    std::array<float, 2> frame{0.7f, 0.25f};
    node.processFrame(frame);
    EXPECT_EQ(frame[0], 0.7f);

    node.setGate(1.0);
    node.processFrame(frame);
    EXPECT_EQ(frame[0], 0.0f) << "sin(0)";
    EXPECT_EQ(frame[1], 0.25f) << "further channels pass";

    // the input is added to the phase after the read: it moves the next sample
    node.reset();
    node.setModulatorGain(0.5);
    std::array<float, 1> f{1.0f};
    node.processFrame(f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_NEAR(node.oscData.getVoice(0).uptime, 20.48 + 51.2, 1e-9);

    // negative positions wrap through the mask
    node.reset();
    node.oscData.getVoice(0).uptime = -512.0;
    node.setModulatorGain(0.0);
    f[0] = 0.0f;
    node.processFrame(f);
    EXPECT_NEAR(f[0], -1.0f, 1e-6f);
}

TEST(FmOscillator, SineModulatorGivesBesselSidebands)
{
    // carrier 4410 Hz, modulator 441 Hz: the input adds to the phase every
    // sample, so a deviation of 661.5 Hz gives a modulation index of 1.5
    constexpr double rate = 44100.0, carrier = 4410.0, modulator = 441.0, beta = 1.5;
    const double deviation = beta * modulator;
    const double gainPerUnit = deviation / rate * 2048.0;

    fm node;
    node.prepare(fmSpecs(rate));
    node.setFrequency(carrier);
    node.setModulatorGain(gainPerUnit / fm::ModulationScale);

    std::vector<float> x(44100);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * modulator * i / rate));

    const auto y = runBlock(node, x);

    for (int k = -3; k <= 3; ++k)
    {
        const auto expected = std::abs(std::cyl_bessel_j(std::abs(k), beta));
        const auto measured = amplitudeAt(y, carrier + k * modulator, rate);
        EXPECT_NEAR(20.0 * std::log10(measured / expected), 0.0, 0.5) << k;
    }
}

TEST(FmOscillator, SineTableIsHeldPerNode)
{
    const auto before = runa::SharedSineTable::getUseCount();
    {
        fm a, b;
        EXPECT_EQ(runa::SharedSineTable::getUseCount(), before + 2);
        EXPECT_EQ(a.sinTable, b.sinTable);
    }
    EXPECT_EQ(runa::SharedSineTable::getUseCount(), before);
}

} // namespace
} // namespace core
} // namespace weavenet

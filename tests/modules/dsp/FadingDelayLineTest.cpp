// The crossfading delay line, the one-pole smoother and the shared sine
// table: the building blocks the modules share.

#include "modules/dsp/DelayLine.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "modules/dsp/SharedSineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

using Line = FadingDelayLine<16384>;

/** The index of the first sample whose magnitude is above 0.5. */
int firstLoudSample(const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::abs(v[i]) > 0.5f)
            return static_cast<int>(i);

    return -1;
}

/** An impulse through the line after the fade to its time has run out. */
int impulseDelay(Line& line, int settle = 2048)
{
    std::vector<float> silence(static_cast<size_t>(settle), 0.0f);
    line.processBlock(silence.data(), settle);

    std::vector<float> v(20000, 0.0f);
    v[0] = 1.0f;
    line.processBlock(v.data(), static_cast<int>(v.size()));
    return firstLoudSample(v);
}

TEST(FadingDelayLine, TimesInSecondsTruncateAtTheLinesRate)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float seconds;
        int expected;
    };

    // 10 / 1000 in single precision is 0.0099999998: 440.99... samples
    for (const auto& c : {Case{"10 ms at 44.1 kHz", 44100.0, 10.0f / 1000.0f, 440},
                          Case{"100 ms at 48 kHz", 48000.0, 100.0f / 1000.0f, 4800},
                          Case{"beyond the ring", 44100.0, 1.0f, 16383}, Case{"negative", 44100.0, -1.0f, 0}})
    {
        auto line = std::make_unique<Line>();
        line->setSampleRate(c.sampleRate);
        line->setDelayTimeSeconds(c.seconds);
        EXPECT_EQ(line->getDelayTimeSamples(), c.expected) << c.name;

        if (c.expected > 0 && c.expected < 16383)
        {
            EXPECT_EQ(impulseDelay(*line), c.expected) << c.name;
        }
    }

    auto line = std::make_unique<Line>();
    EXPECT_EQ(line->getSampleRate(), 44100.0) << "until set";
    EXPECT_EQ(line->getFadeTimeSamples(), 1024);

    // the sample count is fixed when the time is set
    line->setDelayTimeSeconds(0.01f);
    line->setSampleRate(96000.0);
    EXPECT_EQ(line->getDelayTimeSamples(), 440);
}

TEST(FadingDelayLine, AChangeCrossfadesOverTheFadeLength)
{
    auto line = std::make_unique<Line>();
    line->setFadeTimeSamples(100);
    line->setDelayTimeSamples(200);
    std::vector<float> w(100, 1.0f);
    line->processBlock(w.data(), 100);

    // the new position reads the zeroed ring: the old one fades out linearly
    for (int i : {0, 25, 50, 99})
        EXPECT_NEAR(w[static_cast<size_t>(i)], 1.0f - i / 100.0f, 1e-6f) << i;

    // without a fade a change applies at once
    auto sharp = std::make_unique<Line>();
    sharp->setFadeTimeSamples(0);
    sharp->setDelayTimeSamples(7);
    EXPECT_EQ(impulseDelay(*sharp, 0), 7);
}

TEST(FadingDelayLine, AChangeDuringACrossfadeWaitsForItsEnd)
{
    auto line = std::make_unique<Line>();
    line->setFadeTimeSamples(64);
    line->setDelayTimeSamples(100);
    line->setDelayTimeSamples(150);
    EXPECT_EQ(line->getDelayTimeSamples(), 150) << "a fade that has not advanced is replaced";

    std::vector<float> block(64, 0.0f);
    line->processBlock(block.data(), 10);

    line->setDelayTimeSamples(300);
    EXPECT_EQ(line->getDelayTimeSamples(), 150) << "pending";
    line->setDelayTimeSamples(200);

    line->processBlock(block.data(), 53);
    EXPECT_EQ(line->getDelayTimeSamples(), 150);

    line->processBlock(block.data(), 1);
    EXPECT_EQ(line->getDelayTimeSamples(), 200) << "the last pending time starts when the fade ends";
    EXPECT_EQ(impulseDelay(*line), 200);

    // a pending change to 0 is dropped
    line->setDelayTimeSamples(50);
    line->processBlock(block.data(), 1);
    line->setDelayTimeSamples(0);
    line->processBlock(block.data(), 64);
    EXPECT_EQ(line->getDelayTimeSamples(), 50);
}

TEST(FadingDelayLine, TheRingSizeCapsTheDelay)
{
    // 1000 ms at 96 kHz asks for 96000 samples
    auto big = std::make_unique<FixedDelayLine<65536>>();
    auto small = std::make_unique<FixedDelayLine<4096>>();

    big->setSampleRate(96000.0);
    small->setSampleRate(96000.0);
    big->setDelayTimeSeconds(1.0);
    small->setDelayTimeSeconds(1.0);
    EXPECT_EQ(big->getDelayTimeSamples(), 65535);
    EXPECT_EQ(small->getDelayTimeSamples(), 4095);

    small->setFadeTimeSamples(0);
    small->setDelayTimeSeconds(std::nan(""));
    EXPECT_EQ(small->getDelayTimeSamples(), 0) << "NaN is no delay";
}

TEST(FadingDelayLine, HalfwayThroughTheFadeBothPositionsMixEvenly)
{
    // old delay 0 reads the input, the new one (1000) the zeroed ring
    auto line = std::make_unique<Line>();
    line->setFadeTimeSamples(0);
    line->setDelayTimeSamples(0);
    line->setFadeTimeSamples(512);

    std::vector<float> ones(2000, 1.0f);
    line->processBlock(ones.data(), 1500);
    line->setDelayTimeSamples(1000);

    std::vector<float> out(600, 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = line->processSample(i < 256 ? 1.0f : 0.5f);

    // at 256 the old position reads the input (0.5), the new one an old 1
    EXPECT_FLOAT_EQ(out[256], 0.5f * 0.5f + 0.5f * 1.0f);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[599], 1.0f) << "after the fade the new position reads the ring of ones";
}

TEST(FadingDelayLine, ResetSilencesTheCurrentDelay)
{
    auto line = std::make_unique<Line>();
    line->setFadeTimeSamples(0);
    line->setDelayTimeSamples(300);

    std::vector<float> ones(1000, 1.0f);
    line->processBlock(ones.data(), 1000);
    ASSERT_EQ(ones[999], 1.0f);

    line->reset();
    std::vector<float> after(400, 1.0f);

    // frames and blocks read the same
    for (size_t i = 0; i < 200; ++i)
        after[i] = line->processSample(after[i]);

    line->processBlock(after.data() + 200, 200);

    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(after[i], 0.0f) << i;

    EXPECT_EQ(after[300], 1.0f);
    EXPECT_EQ(line->getDelayTimeSamples(), 300);
}

TEST(FadingDelayLine, TimeChangesFromAnotherThreadNeverTearTheLine)
{
    auto line = std::make_unique<Line>();
    line->setFadeTimeSamples(32);
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
                line->setDelayTimeSeconds(static_cast<float>(i % 100) / 1000.0f);
        });

    std::vector<float> v(256, 1.0f);

    for (int block = 0; block < 2000; ++block)
    {
        std::fill(v.begin(), v.end(), 1.0f);
        line->processBlock(v.data(), 256);

        for (float x : v)
            ASSERT_TRUE(x >= 0.0f && x <= 1.0f);
    }

    done = true;
    writer.join();
}

TEST(OnePoleSmoother, CoefficientsNeedATimeAndARate)
{
    struct Case
    {
        const char* name;
        float rate;
        float time;
        float expectedFirstStep; // from 0 towards 1
    };

    const float b = std::exp(-juce::MathConstants<float>::twoPi * 1000.0f / (100.0f * 44100.0f));

    for (const auto& c : {Case{"no rate: passes", -1.0f, 100.0f, 1.0f}, Case{"no time: passes", 44100.0f, 0.0f, 1.0f},
                          Case{"both", 44100.0f, 100.0f, 1.0f - b}})
    {
        OnePoleSmoother s;

        if (c.rate > 0.0f)
            s.prepareToPlay(c.rate);

        s.setSmoothingTime(c.time);
        EXPECT_NEAR(s.smooth(1.0f), c.expectedFirstStep, 1e-6f) << c.name;
    }

    // a time set before the rate is applied when the rate comes
    OnePoleSmoother s;
    EXPECT_EQ(s.getUpdateRate(), -1.0f);
    s.setSmoothingTime(100.0f);
    s.prepareToPlay(44100.0);
    EXPECT_NEAR(s.smooth(1.0f), 1.0f - b, 1e-6f);
    EXPECT_NEAR(s.smooth(1.0f), (1.0f - b) * (1.0f + b), 1e-6f) << "a0 x - b0 y with b0 = -b";

    // a block under one lock is the same as one step per value
    OnePoleSmoother single, block;

    for (auto* x : {&single, &block})
    {
        x->prepareToPlay(1000.0);
        x->setSmoothingTime(20.0f);
    }

    std::vector<float> v{1.0f, 0.5f, 0.25f, 2.0f};
    std::vector<float> expected;

    for (float x : v)
        expected.push_back(single.smooth(x));

    block.smoothBlockLocked(v.data(), 4);

    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
}

TEST(SharedSineTable, OneTableWhileAnyoneUsesIt)
{
    const auto before = SharedSineTable::getUseCount();
    std::vector<const float*> tables(2, nullptr);

    // two threads taking the first reference at once get one table
    std::thread a([&] { tables[0] = SharedSineTable::acquire(); });
    std::thread b([&] { tables[1] = SharedSineTable::acquire(); });
    a.join();
    b.join();

    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(SharedSineTable::getUseCount(), before + 2);
    EXPECT_FLOAT_EQ(tables[0][512], 1.0f);
    EXPECT_NEAR(tables[0][1024], 0.0f, 1e-6f);

    SharedSineTable::release();
    SharedSineTable::release();
    EXPECT_EQ(SharedSineTable::getUseCount(), before);
}

} // namespace
} // namespace test
} // namespace runa

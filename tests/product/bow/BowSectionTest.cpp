#include "product/bow/BowSection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;

// A decaying 220 Hz pluck starting at sample 0.
double pluck(int i)
{
    return 0.5 * std::exp(-i / (0.4 * fs)) * std::sin(2 * pi * 220 * i / fs);
}

class BowSectionTest : public ::testing::Test
{
protected:
    void SetUp() override { bow.prepare(fs); }

    // the swell display from the onset on (the sample before it starts to fall)
    std::vector<double> swellAfterPluck(int silence, int length)
    {
        for (int i = 0; i < silence; ++i)
            bow.processSample(0.0, 220);

        std::vector<double> swell;
        size_t onset = 0;
        for (int i = 0; i < length + 480; ++i)
        {
            bow.processSample(pluck(i), 220);
            swell.push_back(bow.getSwellDisplay());
            if (onset == 0 && i > 0 && swell[static_cast<size_t>(i)] < swell[static_cast<size_t>(i) - 1])
                onset = static_cast<size_t>(i) - 1;
        }
        EXPECT_GT(onset, 0u);
        EXPECT_LT(onset, 96u); // the pick is found within 2 ms
        return std::vector<double>(swell.begin() + static_cast<long>(onset), swell.end());
    }

    BowSection bow;
};

double atMs(const std::vector<double>& v, double ms)
{
    return v[static_cast<size_t>(ms / 1000.0 * fs)];
}

} // namespace

TEST_F(BowSectionTest, PrepareSizesTheLines)
{
    EXPECT_EQ(bow.getPreDelayLine().getSize(), 512);
    EXPECT_EQ(bow.getVibratoLine().getSize(), 2048);
    EXPECT_EQ(bow.getResonatorLine(0).getSize(), 1024);
    EXPECT_EQ(bow.getResonatorLine(1).getSize(), 1024);
    EXPECT_DOUBLE_EQ(bow.getPreDelay(), 432.0);

    BowSection b44;
    b44.prepare(44100);
    EXPECT_EQ(b44.getPreDelayLine().getSize(), 512);    // 449
    EXPECT_EQ(b44.getResonatorLine(0).getSize(), 1024); // 751
}

TEST_F(BowSectionTest, OpenUntilTheFirstOnset)
{
    for (int i = 0; i < 4800; ++i)
        bow.processSample(0.0, 220);
    EXPECT_NEAR(bow.getSwellDisplay(), 1.0, 1e-12);
}

TEST_F(BowSectionTest, ShortAttackDucksAndReturns)
{
    bow.setAttackMs(5);
    const auto swell = swellAfterPluck(4800, 4800);

    // the 6 ms ramp to zero and the 5 ms fade-in, both seen through the 0.8 ms smoother
    size_t lowest = 0;
    for (size_t i = 0; i < swell.size(); ++i)
        if (swell[i] < swell[lowest])
            lowest = i;
    EXPECT_NEAR(static_cast<double>(lowest) / fs * 1000.0, 6.5, 0.5);
    EXPECT_LT(swell[lowest], 0.15);
    EXPECT_NEAR(atMs(swell, 3.8), 0.5, 0.05);
    EXPECT_NEAR(atMs(swell, 9.3), 0.5, 0.05);
    EXPECT_GT(atMs(swell, 12.5), 0.98);
    EXPECT_GT(atMs(swell, 15.0), 0.999);
}

TEST_F(BowSectionTest, LongAttackTakesItsTime)
{
    bow.setAttackMs(1500);
    const auto swell = swellAfterPluck(4800, static_cast<int>(1.6 * fs));

    EXPECT_LT(atMs(swell, 6.5), 0.15);
    EXPECT_NEAR(atMs(swell, 756), 0.5, 0.01);
    EXPECT_LT(atMs(swell, 1400), 0.99);
    EXPECT_GT(atMs(swell, 1520), 0.999);
}

TEST_F(BowSectionTest, SwellsAfterEveryOnset)
{
    bow.setAttackMs(200);

    // three plucks half a second apart; the output must be quiet just after each pick and full later
    const int gap = static_cast<int>(0.5 * fs);
    std::vector<double> out;
    for (int n = 0; n < 3; ++n)
        for (int i = 0; i < gap; ++i)
            out.push_back(bow.processSample(i < static_cast<int>(0.45 * fs) ? pluck(i) : 0.0, 220));

    auto rms = [&](int from, int count)
    {
        double sum = 0;
        for (int i = from; i < from + count; ++i)
            sum += out[static_cast<size_t>(i)] * out[static_cast<size_t>(i)];
        return std::sqrt(sum / count);
    };

    const int ms = static_cast<int>(fs / 1000);
    for (int n = 0; n < 3; ++n)
    {
        const int start = n * gap;
        const double early = rms(start + 15 * ms, 20 * ms); // inside the fade-in
        const double late = rms(start + 220 * ms, 20 * ms); // after it
        EXPECT_LT(early, 0.25 * late) << "pluck " << n;
    }
}

TEST_F(BowSectionTest, TrackedFrequencyIsClampedTo60To1600Hz)
{
    struct Case
    {
        double a, b;
        bool same;
    };

    for (const auto& c : {Case{30, 60, true}, Case{5000, 1600, true}, Case{59.9, 20, true}, Case{100, 110, false}})
    {
        BowSection x, y;
        x.prepare(fs);
        y.prepare(fs);
        bool identical = true;
        for (int i = 0; i < 9600; ++i)
            identical = identical && x.processSample(pluck(i), c.a) == y.processSample(pluck(i), c.b);
        EXPECT_EQ(identical, c.same) << c.a << " vs " << c.b;
    }
}

TEST_F(BowSectionTest, TinyRosinBypassesTheSaturationAndNoise)
{
    struct Case
    {
        double a, b;
        bool same;
    };

    for (const auto& c : {Case{0.001, 0.0, true}, Case{0.0005, 0.0, true}, Case{0.0011, 0.0, false}})
    {
        BowSection x, y;
        x.prepare(fs);
        y.prepare(fs);
        x.setRosin(c.a);
        y.setRosin(c.b);
        bool identical = true;
        for (int i = 0; i < 4800; ++i)
            identical = identical && x.processSample(pluck(i), 220) == y.processSample(pluck(i), 220);
        EXPECT_EQ(identical, c.same) << c.a;
    }
}

TEST_F(BowSectionTest, NoVibratoMeansAFixedShortDelay)
{
    // with depth 0 the rate has no effect, and the output is the input to the vibrato line
    // three samples late: a second section run with depth 0 gives the same output whatever its rate
    BowSection x, y;
    x.prepare(fs);
    y.prepare(fs);
    x.setVibratoDepth(0);
    y.setVibratoDepth(0);
    y.setVibratoRate(9);
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ(x.processSample(pluck(i), 220), y.processSample(pluck(i), 220)) << i;

    // an impulse leaves the pre-delay 431 samples later (t = 432 read right after the write) and the
    // vibrato line three samples after that; combs, body and low cut respond at once (rosin off)
    BowSection z;
    z.prepare(fs);
    z.setVibratoDepth(0);
    z.setRosin(0);
    z.setAttackMs(5); // the impulse is itself an onset; let the swell be open again when it arrives
    std::vector<double> outs;
    for (int i = 0; i < 600; ++i)
        outs.push_back(z.processSample(i == 0 ? 1.0 : 0.0, 220));
    // (0.009 x 48000 is not exactly 432 in binary, so the cubic leaks a trace one sample early)
    for (int i = 0; i < 434; ++i)
        ASSERT_LT(std::abs(outs[static_cast<size_t>(i)]), 1e-12) << i;
    EXPECT_GT(std::abs(outs[434]), 1e-4);
}

TEST_F(BowSectionTest, BodyBankFollowsTheBodyAmount)
{
    struct Case
    {
        double body, highpass, lowpass;
    };

    for (const auto& c : {Case{0.0, 80, 11000}, Case{1.0, 200, 7500}, Case{0.7, 164, 8550}})
    {
        BowSection b;
        b.prepare(fs);
        b.setBody(c.body);

        Biquad hp, lp;
        hp.design(Biquad::Highpass, fs, c.highpass, 0.75, 0);
        lp.design(Biquad::Lowpass, fs, c.lowpass, 0.7, 0);
        EXPECT_DOUBLE_EQ(b.getBodyFilter(0).b0, hp.b0) << c.body;
        EXPECT_DOUBLE_EQ(b.getBodyFilter(0).a1, hp.a1) << c.body;
        EXPECT_DOUBLE_EQ(b.getBodyFilter(7).b0, lp.b0) << c.body;
        EXPECT_DOUBLE_EQ(b.getBodyFilter(7).a2, lp.a2) << c.body;

        if (c.body == 0.0)
        {
            for (int i = 1; i <= 6; ++i)
            {
                // a 0 dB peak is flat: numerator equals denominator
                EXPECT_NEAR(b.getBodyFilter(i).b0, 1.0, 1e-15);
                EXPECT_NEAR(b.getBodyFilter(i).b1, b.getBodyFilter(i).a1, 1e-15);
                EXPECT_NEAR(b.getBodyFilter(i).b2, b.getBodyFilter(i).a2, 1e-15);
            }
        }
    }
}

TEST_F(BowSectionTest, BodyRedesignNeedsAStepOfAtLeastATenThousandth)
{
    bow.setBody(0.5);
    const double a1 = bow.getBodyFilter(1).b0;
    bow.setBody(0.50009);
    EXPECT_EQ(bow.getBodyFilter(1).b0, a1);
    bow.setBody(0.5002);
    EXPECT_NE(bow.getBodyFilter(1).b0, a1);
}

TEST_F(BowSectionTest, SustainBoostRisesAtMost15DbPerSecond)
{
    bow.setSustain(0.8);

    // a steady 220 Hz tone, then the same tone 20 dB lower
    auto tone = [](int i, double a) { return a * std::sin(2 * pi * 220 * i / fs); };
    int i = 0;
    for (; i < static_cast<int>(0.6 * fs); ++i)
        bow.processSample(tone(i, 0.5), 220);
    const double heldPeak = bow.getPeakDb();
    EXPECT_LT(bow.getBoostDb(), 0.1);

    double previous = bow.getBoostDb();
    double maxStep = 0;
    const int end = i + static_cast<int>(2.0 * fs);
    double atHalfSecond = 0, atOneAndAHalf = 0;
    for (int k = 0; i < end; ++i, ++k)
    {
        bow.processSample(tone(i, 0.05), 220);
        maxStep = std::max(maxStep, bow.getBoostDb() - previous);
        previous = bow.getBoostDb();
        if (k == static_cast<int>(0.5 * fs))
            atHalfSecond = bow.getBoostDb();
        if (k == static_cast<int>(1.5 * fs))
            atOneAndAHalf = bow.getBoostDb();
    }

    EXPECT_LE(maxStep, 15.0 / fs + 1e-12);
    // still climbing at 15 dB per second half a second in (the follower needs a few ms to fall)
    EXPECT_NEAR(atHalfSecond, 7.5, 0.6);
    // later it sits at the need: (held peak - level) x 0.8, the peak falling 1 dB per second
    const double expectedNeed = (heldPeak - 1.5 - (heldPeak - 20.0)) * 0.8;
    EXPECT_NEAR(atOneAndAHalf, expectedNeed, 0.5);
    EXPECT_GT(bow.getBoost(), std::pow(10.0, 10.0 / 20.0));
}

TEST_F(BowSectionTest, SensitivitySetsTheOnsetThreshold)
{
    bow.setSensitivity(1.0);
    bow.processSample(0.0, 220);
    EXPECT_DOUBLE_EQ(bow.getOnsetThreshold(), 3.0);
    bow.setSensitivity(0.0);
    bow.processSample(0.0, 220);
    EXPECT_DOUBLE_EQ(bow.getOnsetThreshold(), 10.0);
}

TEST_F(BowSectionTest, BlocksGiveTheSamplesOfOneByOne)
{
    // Plucks under a moving frequency with every stage busy: vibrato, rosin
    // and a body amount changed between blocks. Block sizes cover the short
    // ones the engine's refresh points cut and ones past the 32-sample chunk.
    constexpr int sizes[] = {1, 32, 7, 33, 2, 64, 31, 8, 9, 100, 3};
    BowSection single, blocked;
    single.prepare(fs);
    blocked.prepare(fs);

    for (auto* b : {&single, &blocked})
    {
        b->setVibratoDepth(0.6);
        b->setRosin(0.8);
    }

    const int total = static_cast<int>(1.2 * fs);
    std::vector<double> x(static_cast<size_t>(total)), f(x.size()), out(x.size());

    for (int i = 0; i < total; ++i)
    {
        x[static_cast<size_t>(i)] = pluck(i % 19000) + 1e-3 * std::sin(i * 0.37);
        f[static_cast<size_t>(i)] = 220.0 * std::pow(2.0, std::sin(i / 3000.0) / 6.0);
    }

    int position = 0;

    for (int k = 0; position < total; ++k)
    {
        const int n = std::min(sizes[k % std::size(sizes)], total - position);
        const double body = 0.2 + 0.6 * ((k / 5) % 2);
        single.setBodyAmount(body);
        blocked.setBodyAmount(body);
        const auto p = static_cast<size_t>(position);
        blocked.processBlock(x.data() + p, f.data() + p, out.data() + p, n);

        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[p + static_cast<size_t>(i)],
                      single.processSample(x[p + static_cast<size_t>(i)], f[p + static_cast<size_t>(i)]))
                << "sample " << position + i;

        position += n;
    }
}

} // namespace quarnorvel

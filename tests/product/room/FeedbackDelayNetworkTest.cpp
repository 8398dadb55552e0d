/*
 * Drives an eight-line feedback delay network through its parameter limits and its sample loop.
 * Each test prepares the network for 48 kHz, which puts the lines at their unscaled lengths;
 * setDecay then derives target lengths, feedback gains and damping poles from size, decay and
 * damping. Targets change at once, while the smoothed lengths follow only as process runs.
 */
#include "product/room/FeedbackDelayNetwork.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;
} // namespace

TEST(FeedbackDelayNetwork, PrepareSizesAndSnapsTheLengths)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    // 20168 samples round up to the next power of two.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(n.getLine(k).getSize(), 32768); // 0.42 x 48000 + 8 = 20168
    EXPECT_DOUBLE_EQ(n.getTargetLength(0), 31.1 * 48.0);
    EXPECT_DOUBLE_EQ(n.getSmoothedLength(7), 73.9 * 48.0);
}

TEST(FeedbackDelayNetwork, LengthsAndGainsOfTheProductRoom)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    n.setDecay(1.24, 2.88, 4647.6, 1.75, 1.0, false);

    const double expected[8] = {1851.1, 2220.1, 2493.9, 2839.1, 3160.5, 3529.5, 3993.8, 4398.5};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR(n.getTargetLength(k), expected[k], 0.06) << k;
        EXPECT_DOUBLE_EQ(n.getFeedbackGain(k), std::pow(10.0, -3.0 * n.getTargetLength(k) / (2.88 * fs))) << k;
        EXPECT_DOUBLE_EQ(n.getDampingPole(k), std::exp(-2 * pi * 4647.6 / fs));
    }
    // 10^(-3 x 1851.1 / 138240). A longer line loses more per pass, so that all lines fall 60 dB
    // in the same time.
    EXPECT_NEAR(n.getFeedbackGain(0), 0.9117, 1e-4);
}

TEST(FeedbackDelayNetwork, LimitsOfDecayAndSize)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);

    n.setDecay(1.0, 0.01, 4000, 0, 1, false); // a decay below 0.05 s counts as 0.05 s
    EXPECT_DOUBLE_EQ(n.getFeedbackGain(0), std::pow(10.0, -3.0 * n.getTargetLength(0) / (0.05 * fs)));

    n.setDecay(0.001, 2.0, 4000, 0, 1, false);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(n.getTargetLength(k), 32.0);

    // The upper limit is 19200 samples less the modulation depth of 5 and a margin of 8, so 19187.
    // A deeper modulation lowers the limit by as much.
    n.setDecay(100.0, 2.0, 4000, 5.0, 1, false);
    for (int k = 0; k < 8; ++k)
        EXPECT_DOUBLE_EQ(n.getTargetLength(k), 0.4 * fs - 5.0 - 8.0);

    n.setDecay(1.0, 2.0, 1.0, 0, 1, false); // damping kept at 5 Hz or more
    EXPECT_DOUBLE_EQ(n.getDampingPole(0), std::exp(-2 * pi * 5 / fs));
}

TEST(FeedbackDelayNetwork, LengthsGlideTowardTheirTargets)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    n.setDecay(1.24, 2.88, 4647.6, 0, 1, false);
    const double start = n.getSmoothedLength(0);
    double l, r;
    n.process(0, 0, l, r);
    EXPECT_DOUBLE_EQ(n.getSmoothedLength(0), start + (n.getTargetLength(0) - start) * 0.00025);
    // Each sample closes 0.025 % of the gap, so after 100000 samples about e^-25 of it is left.
    for (int i = 0; i < 100000; ++i)
        n.process(0, 0, l, r);
    EXPECT_NEAR(n.getSmoothedLength(0), n.getTargetLength(0), 1e-6);
}

TEST(FeedbackDelayNetwork, FreezeHoldsTheTailAndBlocksTheInput)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    n.setDecay(1.0, 2.0, 3000, 0, 1, false);

    double l, r;
    for (int i = 0; i < 4800; ++i)
        n.process(i < 480 ? std::sin(i * 0.1) : 0.0, 0.0, l, r);

    n.setDecay(1.0, 2.0, 3000, 0, 1, true);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(n.getFeedbackGain(k), 1.0);
        EXPECT_DOUBLE_EQ(n.getDampingPole(k), std::exp(-2 * pi * 0.45));
    }

    // energy over one second at the start and at the end of 4 frozen seconds stays close (no decay, no input)
    auto energy = [&](double input)
    {
        double e = 0;
        for (int i = 0; i < 48000; ++i)
        {
            n.process(input, -input, l, r);
            e += l * l + r * r;
        }
        return e;
    };
    // A constant input goes in during all four frozen seconds: if the freeze let it through, the
    // energy would change and the ratio would leave 1.
    const double first = energy(1.0);
    energy(1.0);
    energy(1.0);
    const double last = energy(1.0);
    EXPECT_GT(first, 0.0);
    EXPECT_NEAR(last / first, 1.0, 0.1);
}

TEST(FeedbackDelayNetwork, ClearRestartsStatesThatTurnedNonFinite)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    n.setDecay(1.0, 2.0, 3000, 0, 1, false);

    double l, r;
    n.process(std::nan(""), 0.0, l, r); // the DC blockers of the even lines take the NaN at once
    n.clear();

    bool finite = true;
    double energy = 0;
    for (int i = 0; i < 9600; ++i)
    {
        n.process(i == 0 ? 1.0 : 0.0, 0.0, l, r);
        finite = finite && std::isfinite(l) && std::isfinite(r);
        energy += l * l + r * r;
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(energy, 1e-3);
}

TEST(FeedbackDelayNetwork, TinyValuesAreFlushed)
{
    FeedbackDelayNetwork n;
    n.prepare(fs);
    n.setDecay(1.0, 2.0, 3000, 0, 1, false);
    double l, r;
    n.process(1e-19, 1e-19, l, r);
    // The longest line holds 3547.2 samples at size 1, so 4000 samples carry the tiny input
    // through each line before exact zero is asked for.
    for (int i = 0; i < 4000; ++i)
        n.process(0, 0, l, r);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r, 0.0);
}

} // namespace quarnorvel

/*
 * Tests a plate reverb whose setDecay turns size, decay, damping and modulation into a size
 * factor, a loop gain, filter poles and a read excursion. The first tests compare these derived
 * values with formulas and limits, and check that the lines allocated by prepare are long enough
 * for the largest of them. The last two run audio: one measures the decay, the other sends a NaN
 * through the tank and expects sound again without any call to clear.
 */
#include "product/room/PlateReverb.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;
} // namespace

TEST(PlateReverb, SizeFactorAndDecay)
{
    PlateReverb plate;
    plate.prepare(fs);

    struct Case
    {
        double size, decay;
        double factor, gain;
    };

    // The factor runs linearly from 0.55 at size 0 to 1.3 at size 1, so size 0.6 gives 0.55 + 0.45
    // = 1. The fourth case shows the decay floor of 0.05 s. The last would reach a gain of about
    // 0.99977 and is capped at 0.9995.
    for (const auto& c : {Case{0.0, 2.0, 0.55, std::pow(10.0, -3 * 0.12172 * 0.55 / 2.0)},
                          Case{1.0, 2.0, 1.3, std::pow(10.0, -3 * 0.12172 * 1.3 / 2.0)},
                          Case{0.6, 8.0, 1.0, std::pow(10.0, -3 * 0.12172 / 8.0)},
                          Case{0.6, 0.001, 1.0, std::pow(10.0, -3 * 0.12172 / 0.05)}, Case{0.0, 2000.0, 0.55, 0.9995}})
    {
        plate.setDecay(c.size, c.decay, 4000, 0, 0.5, false);
        EXPECT_NEAR(plate.getSizeFactor(), c.factor, 1e-12) << c.size << " " << c.decay;
        EXPECT_NEAR(plate.getDecay(), c.gain, 1e-12) << c.size << " " << c.decay;
        EXPECT_NEAR(plate.getScale(), fs / 29761.0 * c.factor, 1e-12);
    }

    plate.setDecay(0.6, 8.0, 4000, 0, 0.5, true);
    EXPECT_EQ(plate.getDecay(), 1.0);
    EXPECT_DOUBLE_EQ(plate.getDampingPole(), std::exp(-2 * pi * 0.45));
}

TEST(PlateReverb, BandwidthFollowsTheDamping)
{
    PlateReverb plate;
    plate.prepare(fs);

    struct Case
    {
        double damping, bandwidth;
    };

    // The bandwidth stays between 4000 and 18000 Hz: dampings of 500 and 1200 both end at the
    // lower limit, 30000 at the upper one.
    for (const auto& c : {Case{500, 4000}, Case{1200, 4000}, Case{9600, 11000}, Case{18000, 18000}, Case{30000, 18000}})
    {
        plate.setDecay(0.5, 2.0, c.damping, 0, 0.5, false);
        EXPECT_DOUBLE_EQ(plate.getBandwidthPole(), std::exp(-2 * pi * c.bandwidth / fs)) << c.damping;
    }

    PlateReverb slow;
    // At this rate 0.45 fs is 9922.5 Hz, below the 18000 Hz the damping asks for.
    slow.prepare(22050);
    slow.setDecay(0.5, 2.0, 18000, 0, 0.5, false); // limited to 0.45 fs
    EXPECT_DOUBLE_EQ(slow.getBandwidthPole(), std::exp(-2 * pi * 0.45));
}

TEST(PlateReverb, LinesFitTheLargestSizeAndExcursion)
{
    PlateReverb plate;
    plate.prepare(fs);
    // 1.35 lies a little above the largest size factor of 1.3, so the lines must have some room to
    // spare.
    const double x = fs / 29761.0 * 1.35;
    EXPECT_GE(plate.getLine(PlateReverb::DelayLeftA).getSize(), static_cast<int>(x * 4453) + 72);
    EXPECT_GE(plate.getLine(PlateReverb::ModLeft).getSize(), static_cast<int>(x * 700) + 72);

    plate.setDecay(1.0, 2.0, 4000, 1.0, 0.5, false);
    EXPECT_DOUBLE_EQ(plate.getExcursion(), 32.0);
    // the longest modulated read stays inside its line
    EXPECT_LT((908.0 + 32.0) * plate.getScale(), plate.getLine(PlateReverb::ModRight).getMask() - 4);
}

TEST(PlateReverb, RingsAndDecays)
{
    PlateReverb plate;
    plate.prepare(fs);
    plate.setDecay(0.6, 1.0, 6000, 0.2, 0.5, false);

    double first = 0, last = 0;
    for (int i = 0; i < 5 * 48000; ++i)
    {
        double l, r;
        plate.process(i < 100 ? 1.0 : 0.0, 0.0, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        if (i < 24000)
            first += l * l + r * r;
        else if (i >= 4 * 48000)
            last += l * l + r * r;
    }
    // The first half second is set against the fifth second; with a decay of 1 s the tail has had
    // ample time to fall by 60 dB.
    EXPECT_GT(first, 1e-4);
    EXPECT_LT(last, first * 1e-6);
}

TEST(PlateReverb, ClearsItselfWhenTheTankTurnsNonFiniteAndRecovers)
{
    PlateReverb plate;
    plate.prepare(fs);
    plate.setDecay(0.6, 1.0, 6000, 0.2, 0.5, false);

    double l, r;
    plate.process(std::nan(""), 0.0, l, r); // poisons the input bandwidth filter

    // the NaN runs round the tank until the tank outputs turn non-finite and the plate clears
    double lastEnergy = 0;
    // Only the third second is judged, since the output may be non-finite until the plate has
    // cleared itself.
    bool lastFinite = true;
    for (int i = 0; i < 3 * 48000; ++i)
    {
        plate.process(0.1 * std::sin(2 * pi * 330 * i / fs), 0.0, l, r);
        if (i >= 2 * 48000)
        {
            lastFinite = lastFinite && std::isfinite(l) && std::isfinite(r);
            lastEnergy += l * l + r * r;
        }
    }
    EXPECT_TRUE(lastFinite);
    EXPECT_GT(lastEnergy, 1e-3);
}

} // namespace quarnorvel

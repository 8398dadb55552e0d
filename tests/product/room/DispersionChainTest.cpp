/*
 * Checks the allpass chain on its own for unit energy and for its first output sample, then runs a
 * whole dispersion loop for two seconds and compares the energy at its start and its end. The loop
 * is prepared for a sample rate and a loop time first; gain, coefficient and damping pole are set
 * after that.
 */
#include "product/room/DispersionChain.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quarnorvel
{

TEST(AllpassChain, KeepsEnergy)
{
    // an allpass passes the energy of an impulse unchanged
    AllpassChain chain;
    chain.coefficient = 0.6;
    double energy = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const double y = AllpassChain::process(chain, i == 0 ? 1.0 : 0.0);
        energy += y * y;
    }
    EXPECT_NEAR(energy, 1.0, 1e-6);
}

TEST(AllpassChain, FirstStageFormula)
{
    AllpassChain chain;
    chain.coefficient = 0.5;
    // with one stage's worth of history: first output of an impulse is a^48
    EXPECT_NEAR(AllpassChain::process(chain, 1.0), std::pow(0.5, 48), 1e-20);
}

TEST(DispersionChain, PrepareAndLoop)
{
    DispersionChain chain;
    chain.prepare(48000, 0.0331);
    // The 9608 samples needed round up to the next power of two.
    EXPECT_EQ(chain.getLine().getSize(), 16384); // 0.2 x 48000 + 8
    EXPECT_DOUBLE_EQ(chain.getLoopLength(), 0.0331 * 48000);

    chain.setFeedbackGain(0.8786);
    chain.setCoefficient(0.615);
    chain.setDampingPole(std::exp(-2 * 3.14159265358979323846 * 4647.6 / 48000));

    double energyEarly = 0, energyLate = 0;
    for (int i = 0; i < 96000; ++i)
    {
        const double y = chain.process(i < 48 ? 1.0 : 0.0);
        ASSERT_TRUE(std::isfinite(y));
        if (i < 9600)
            energyEarly += y * y;
        else if (i >= 86400)
            energyLate += y * y;
    }
    EXPECT_GT(energyEarly, 1e-3);
    // 1e-6 in energy is 60 dB, here between the first and the last 0.2 s.
    EXPECT_LT(energyLate, energyEarly * 1e-6);
}

} // namespace quarnorvel

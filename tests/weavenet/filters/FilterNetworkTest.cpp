/*
 * These tests run filter and effect nodes inside a small network and judge them by the level of a
 * sine or by the error they report. makeChain() builds the network, set() changes parameters by
 * index, and sineGain() measures the gain once the start-up has died away. One test compares the
 * svf with its formula, one looks for unstable output at extreme settings, and the last checks
 * that nodes refuse containers or polyphony they don't support.
 */
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/core/Error.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/Parameter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace test
{
namespace
{

class FilterNetworkTest : public NetworkTest
{
protected:
    DspNetwork* makeChain(std::initializer_list<juce::ValueTree> nodes, bool poly = false)
    {
        return make(network("net", node("container.chain", "root", nodes)), poly);
    }

    // Calls the parameter directly instead of writing to the value tree. The id and index must
    // exist, as nothing is checked on the way.
    static void set(DspNetwork* n, const char* id, int index, double value)
    {
        n->getNodeWithId(id)->getParameterFromIndex(index)->getDynamicParameter()->call(value);
    }

    /** The level of a sine after the network, once it has settled. */
    static float sineGain(DspNetwork* n, double rate, double hz)
    {
        constexpr int block = 512;
        juce::AudioBuffer<float> b(2, block);
        float peak = 0.0f;

        for (int k = 0; k < 40; ++k)
        {
            // The block is refilled each time because process() overwrites it. The phase runs on
            // through k * block + i, so there is no jump between blocks.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    b.setSample(
                        c, i,
                        static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * (k * block + i) / rate)));

            n->process(b, nullptr);

            // The first 20 blocks, 10240 samples, are left out as settling time.
            if (k >= 20)
                peak = juce::jmax(peak, b.getMagnitude(0, 0, block));
        }

        return peak;
    }
};

TEST_F(FilterNetworkTest, SvfLowPassFollowsItsAnalyticResponse)
{
    constexpr double rate = 44100.0;
    auto* n = makeChain({node("filters.svf", "f")});
    set(n, "f", 0, 1000.0);
    n->setNumChannels(2);
    n->prepareToPlay(rate, 512);

    // the prewarped second-order low-pass of Q 1
    auto analytic = [&](double hz)
    {
        // w is the frequency relative to the cutoff after the bilinear transform's tan() warping.
        // At 1000 Hz w is 1, and the formula gives a gain of exactly 1.
        const double w = std::tan(juce::MathConstants<double>::pi * hz / rate) /
                         std::tan(juce::MathConstants<double>::pi * 1000.0 / rate);
        return 1.0 / std::sqrt(std::pow(1.0 - w * w, 2.0) + w * w);
    };

    for (double hz : {10000.0, 3000.0, 200.0})
    {
        const auto measured = juce::Decibels::gainToDecibels(sineGain(n, rate, hz));
        EXPECT_NEAR(measured, juce::Decibels::gainToDecibels(analytic(hz)), 0.5) << hz;
    }
}

TEST_F(FilterNetworkTest, EveryFilterAndModeStaysFiniteAt32kHzWith20kHz)
{
    for (const char* type :
         {"one_pole", "svf", "svf_eq", "biquad", "ladder", "ring_mod", "moog", "allpass", "linkwitzriley"})
    {
        for (bool poly : {false, true})
        {
            // At a rate of 32 kHz the Nyquist limit is 16 kHz, so both cutoffs lie above it, where
            // an unlimited tan() prewarp would turn negative.
            auto* n = makeChain({node(juce::String("filters.") + type, "f"), node("jdsp.jlinkwitzriley", "x")}, poly);
            set(n, "f", 0, 20000.0);
            set(n, "f", 1, 9.9);
            set(n, "x", 0, 19999.0);
            n->setNumChannels(2);
            n->prepareToPlay(32000.0, 512);

            // Each type gets the same six mode values, whatever number of modes it has.
            for (int mode = 0; mode < 6; ++mode)
            {
                set(n, "f", 4, mode);
                const auto level = sineGain(n, 32000.0, 15000.0);
                EXPECT_TRUE(std::isfinite(level)) << type << " " << mode;
                // A gain of 100 is 40 dB: room for resonance, while a filter that runs away fails.
                EXPECT_LT(level, 100.0f) << type << " " << mode;
            }
        }
    }
}

TEST_F(FilterNetworkTest, RefusingNodesAndFrameCallsReportTheirErrors)
{
    struct Case
    {
        const char* path;
        const char* container;
        bool poly;
        Error::ErrorCode code;
    };

    for (const auto& c : {Case{"filters.convolution", "container.frame2_block", false, Error::IllegalFrameCall},
                          Case{"jdsp.jchorus", "container.chain", true, Error::IllegalPolyphony},
                          Case{"jdsp.jcompressor", "container.chain", true, Error::IllegalPolyphony},
                          Case{"fx.reverb", "container.chain", true, Error::IllegalPolyphony}})
    {
        SCOPED_TRACE(c.path);
        // The tested node sits in an inner container, so the container's path alone decides
        // whether it is called per frame.
        auto* n = make(network("net", node("container.chain", "root", {node(c.container, "c", {node(c.path, "x")})})),
                       c.poly);
        auto* x = n->getNodeWithId("x");
        ASSERT_NE(x, nullptr);
        n->setNumChannels(2);
        n->prepareToPlay(44100.0, 512);
        // Preparing does not throw here; the error is stored for the node and looked up by its
        // code.
        EXPECT_TRUE(n->getErrorHandler().hasError(x, c.code)) << n->getErrorHandler().getErrorMessageForNode(x);

        if (c.code == Error::IllegalPolyphony)
        {
            EXPECT_TRUE(
                n->getErrorHandler().getErrorMessageForNode(x).contains("Can't use this node in a polyphonic network"));
        }
    }
}

} // namespace
} // namespace test
} // namespace weavenet

/*
 * Measures the static curves, look-ahead, parameters and key modes of the comp, gate and limiter
 * nodes by feeding them one frame at a time. The curve tests send a sine through a node until its
 * gain is steady and compare input and output energy in dB, with a formula and with JUCE's own
 * compressor as references. Other tests read the processor's stored values directly to pin unit
 * conversions and limits. Nodes keep their envelope between calls, so a second measurement on the
 * same node starts from the state the first one left.
 */
#include "weavenet/dynamics/DynamicsWrapper.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace weavenet
{
namespace dynamics
{
namespace
{

constexpr double Rate = 48000.0;

template <class Node>
void setParameters(Node& node, std::initializer_list<std::pair<int, double>> values)
{
    // The list is needed only for the calls below; the values end up in the node. Entries are
    // addressed by the node's parameter enum, so the list has to be in enum order.
    ParameterDescriptionList list;
    node.createParameters(list);

    for (const auto& [index, value] : values)
        list[index].call(value);
}

/** The steady gain in dB of a 1 kHz sine of the level through a frame loop. */
template <class Node>
double steadyGainDb(Node& node, double levelDb, int numChannels = 2)
{
    // The level is that of the sine's peak, not its RMS: -6 dB gives an amplitude of about 0.5.
    const double amplitude = std::pow(10.0, levelDb / 20.0);
    double inSquares = 0.0, outSquares = 0.0;
    // One second is played and only its last quarter measured. These 12000 samples hold 250 whole
    // periods of 48 samples, so the energies do not depend on the phase.
    const int total = static_cast<int>(Rate), measured = static_cast<int>(Rate / 4);

    for (int i = 0; i < total; ++i)
    {
        const auto x = static_cast<float>(amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / Rate));
        // The frame holds two samples, so numChannels must not exceed 2.
        float frame[2] = {x, x};
        node.processFrame(frame, numChannels);

        if (i >= total - measured)
        {
            inSquares += static_cast<double>(x) * x;
            outSquares += static_cast<double>(frame[0]) * frame[0];
        }
    }

    // If the output is fully silent this is minus infinity, which still passes a test for less
    // than -60 dB.
    return 10.0 * std::log10(outSquares / inSquares);
}

double juceCompressorGainDb(double thresholdDb, double ratio, double levelDb)
{
    juce::dsp::Compressor<float> c;
    c.prepare({Rate, 512, 1});
    c.setThreshold(static_cast<float>(thresholdDb));
    c.setRatio(static_cast<float>(ratio));
    // These times must equal the ones set on the node under test, or the ripple of the two
    // envelopes differs and the comparison loses its meaning.
    c.setAttack(1.0f);
    c.setRelease(100.0f);

    const double amplitude = std::pow(10.0, levelDb / 20.0);
    double inSquares = 0.0, outSquares = 0.0;
    const int total = static_cast<int>(Rate), measured = static_cast<int>(Rate / 4);

    for (int i = 0; i < total; ++i)
    {
        const auto x = static_cast<float>(amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / Rate));
        const float y = c.processSample(0, x);

        if (i >= total - measured)
        {
            inSquares += static_cast<double>(x) * x;
            outSquares += static_cast<double>(y) * y;
        }
    }

    return 10.0 * std::log10(outSquares / inSquares);
}

TEST(DynamicsWrapperTest, CompressorCurveFollowsThresholdAndRatio)
{
    struct Case
    {
        // The rows include a level below the threshold and a ratio of 1, both of which must give 0
        // dB.
        double threshold, ratio, level;
    };

    const Case cases[] = {
        {-20.0, 4.0, -6.0}, {-20.0, 4.0, -30.0}, {-30.0, 2.0, -10.0}, {-12.0, 8.0, 0.0}, {-40.0, 1.0, -10.0}};

    for (const auto& c : cases)
    {
        comp node;
        node.prepare({Rate, 512, 2, nullptr});
        setParameters(
            node,
            {{comp::Threshhold, c.threshold}, {comp::Attack, 1.0}, {comp::Release, 100.0}, {comp::Ratio, c.ratio}});

        // the curve of the sine's peak level
        const double over = juce::jmax(0.0, c.level - c.threshold);
        // For -20 dB, ratio 4 and a level of -6 dB, 14 dB lie over the threshold and three
        // quarters of them go: -10.5 dB.
        const double expected = -over * (1.0 - 1.0 / c.ratio);
        const double actual = steadyGainDb(node, c.level);

        EXPECT_NEAR(actual, expected, 0.5) << c.threshold << " " << c.ratio << " " << c.level;
        EXPECT_NEAR(actual, juceCompressorGainDb(c.threshold, c.ratio, c.level), 0.5)
            << c.threshold << " " << c.ratio << " " << c.level;
    }
}

TEST(DynamicsWrapperTest, GateAndLimiterCurves)
{
    gate g;
    g.prepare({Rate, 512, 2, nullptr});
    setParameters(g, {{gate::Threshhold, -30.0}, {gate::Attack, 1.0}, {gate::Release, 20.0}, {gate::Ratio, 20.0}});
    // A level above the gate's threshold passes unchanged, and one 10 dB below it is practically
    // shut off.
    EXPECT_NEAR(steadyGainDb(g, -10.0), 0.0, 0.1);
    EXPECT_LT(steadyGainDb(g, -40.0), -60.0);

    limiter l;
    l.prepare({Rate, 512, 2, nullptr});
    setParameters(l, {{limiter::Threshhold, -12.0}, {limiter::Attack, 1.0}, {limiter::Release, 100.0}});
    // The limiter holds the peak at its threshold, so a sine at -6 dB loses the 6 dB it has over
    // -12 dB.
    EXPECT_NEAR(steadyGainDb(l, -6.0), -6.0, 0.5);
    EXPECT_NEAR(steadyGainDb(l, -20.0), 0.0, 0.1);
}

TEST(DynamicsWrapperTest, LimiterLooksAheadAtABurst)
{
    for (double attack : {0.0, 1.0, 20.0})
    {
        limiter l;
        l.prepare({Rate, 512, 2, nullptr});
        setParameters(l, {{limiter::Threshhold, -6.0}, {limiter::Attack, attack}, {limiter::Release, 50.0}});

        const int latency = l.processor.getLatency();
        // The delay is the attack time in whole samples, with a floor of 0.02 ms and a cap of
        // 4095. At 48 kHz an attack of 0 gives 0.96, cut to 0; 1 ms gives 48 and 20 ms gives 960.
        EXPECT_EQ(latency, juce::jmin(4095, static_cast<int>(Rate * juce::jmax(0.02, attack) / 1000.0)));

        float peak = 0.0f;
        int firstSound = -1;

        for (int i = 0; i < 8192; ++i)
        {
            // The burst jumps from silence to full scale, with the right channel inverted. The
            // loop runs long enough for all of it to leave the longest delay used here.
            const float x = i >= 100 && i < 4000 ? 1.0f : 0.0f;
            float frame[2] = {x, -x};
            l.processFrame(frame, 2);
            peak = juce::jmax(peak, std::abs(frame[0]), std::abs(frame[1]));

            if (firstSound < 0 && frame[0] != 0.0f)
                firstSound = i;
        }

        // The gain has to be down before the burst leaves the delay; a late reduction would show
        // as a peak near 0 dB. 0.1 dB is allowed over the threshold.
        EXPECT_LT(juce::Decibels::gainToDecibels(peak), -5.9f) << attack;
        EXPECT_EQ(firstSound, 100 + latency) << attack;
    }
}

TEST(DynamicsWrapperTest, ParametersAndTheirLimits)
{
    comp c;
    ParameterDescriptionList list;
    c.createParameters(list);

    ASSERT_EQ(list.size(), 5);
    const char* names[] = {"Threshhold", "Attack", "Release", "Ratio", "Sidechain"};
    const float defaults[] = {0.0f, 50.0f, 50.0f, 1.0f, 0.0f};

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i].getId(), names[i]);
        EXPECT_EQ(list[i].defaultValue, defaults[i]);
        EXPECT_EQ(list[i].index, i);
    }

    EXPECT_EQ(list[0].min, -100.0f);
    EXPECT_EQ(list[3].max, 32.0f);
    EXPECT_EQ(list[4].valueNames, juce::StringArray({"Disabled", "Original", "Sidechain"}));
    // The range is skewed so that -12 dB sits at the middle of the control.
    EXPECT_NEAR(list[0].toRange().convertTo0to1(-12.0, false), 0.5, 1e-6);

    list[comp::Ratio].call(4.0);
    // The processor holds the reciprocal of the ratio, so 4 is stored as 0.25. An input of 0 has
    // no reciprocal and must end up as 1, no compression.
    EXPECT_DOUBLE_EQ(c.processor.getRatio(), 0.25);
    list[comp::Ratio].call(0.0);
    EXPECT_DOUBLE_EQ(c.processor.getRatio(), 1.0);
    list[comp::Sidechain].call(1.7);
    EXPECT_EQ(c.sidechainMode.get(), 1);

    limiter l;
    l.prepare({Rate, 512, 2, nullptr});
    setParameters(l, {{limiter::Threshhold, -100.0}, {limiter::Attack, 0.0}});
    // The lowest setting, -100 dB, counts as silence and gives exactly 0, not 0.00001.
    EXPECT_EQ(l.processor.getLinearThreshold(), 0.0);
    EXPECT_DOUBLE_EQ(l.processor.getAttack(), 0.02);
    setParameters(l, {{limiter::Attack, 250.0}});
    // 250 ms would be 12000 samples, so the cap applies.
    EXPECT_EQ(l.processor.getLatency(), 4095);

    // the ratio moves nothing of a gate or a limiter
    gate g1, g2;
    g1.prepare({Rate, 512, 2, nullptr});
    g2.prepare({Rate, 512, 2, nullptr});
    setParameters(g1, {{gate::Threshhold, -20.0}, {gate::Ratio, 16.0}});
    setParameters(g2, {{gate::Threshhold, -20.0}});
    // The level is 5 dB under the threshold, where the gate acts. Both nodes run the same
    // arithmetic, so even exact equality holds.
    EXPECT_EQ(steadyGainDb(g1, -25.0), steadyGainDb(g2, -25.0));
}

TEST(DynamicsWrapperTest, SidechainModes)
{
    struct Case
    {
        int mode;
        float left, right;
        // leftReduced asks for a drop of more than 10 %, rightTouched for any change at all. In
        // mode 0 the loud right channel pulls both down; in mode 1 the left keys itself at -26 dB,
        // under the threshold, and nothing moves.
        bool leftReduced, rightTouched;
    };

    // a loud right channel as key squashes the quiet left one in mode 2 only
    const Case cases[] = {
        {0, 0.05f, 0.9f, true, true},
        {1, 0.05f, 0.9f, false, false},
        {2, 0.05f, 0.9f, true, false},
    };

    for (const auto& c : cases)
    {
        comp node;
        node.prepare({Rate, 512, 2, nullptr});
        setParameters(node, {{comp::Threshhold, -20.0},
                             {comp::Attack, 0.0},
                             {comp::Ratio, 32.0},
                             {comp::Sidechain, static_cast<double>(c.mode)}});

        float frame[2] = {};

        for (int i = 0; i < 100; ++i)
        {
            // processFrame overwrites the frame, so it is refilled each time; otherwise the
            // reduced output would be fed back as input.
            frame[0] = c.left;
            frame[1] = c.right;
            node.processFrame(frame, 2);
        }

        EXPECT_EQ(frame[0] < c.left * 0.9f, c.leftReduced) << c.mode;
        EXPECT_EQ(frame[1] != c.right, c.rightTouched) << c.mode;
        // the ducking amount 1 - g changed only where the key reduced the gain
        EXPECT_EQ(node.modulation.changed.load(), c.leftReduced) << c.mode;
        EXPECT_LE(node.modulation.value.load(), 1.0f);
    }

    // a mono frame has no key channel in mode 2: it keys on its own level
    comp mono;
    mono.prepare({Rate, 512, 1, nullptr});
    setParameters(mono, {{comp::Threshhold, -20.0}, {comp::Attack, 0.0}, {comp::Ratio, 32.0}, {comp::Sidechain, 2.0}});
    float one[1] = {0.9f};

    for (int i = 0; i < 100; ++i)
    {
        one[0] = 0.9f;
        mono.processFrame(one, 1);
    }

    // 0.9 keyed on itself falls by about 18.5 dB to roughly 0.11.
    EXPECT_LT(one[0], 0.9f * 0.5f);
}

} // namespace
} // namespace dynamics
} // namespace weavenet

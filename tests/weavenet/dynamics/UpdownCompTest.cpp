/*
 * Checks updown_comp from its parameter ranges through its gain computer to the detector, the
 * parameter ramps and its allocations. The Compressor helper builds a prepared node whose settings
 * already apply in full, and expectedLevel restates the transfer curve so that getGain and
 * getGainCurve can be compared with it. The curve maps linear level to linear level, not dB to dB.
 * Tests on the detector and ramps read the node's members directly, since their intermediate
 * states do not show in the output.
 */
#include "weavenet/dynamics/UpdownComp.h"

#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace weavenet
{
namespace dynamics
{
namespace
{

constexpr double Rate = 44100.0;

/** A prepared compressor with settled ramps and the given settings. */
struct Compressor
{
    explicit Compressor(std::initializer_list<std::pair<int, double>> values)
        : node(test::createNode<updown_comp>(opaque, false))
    {
        PrepareSpecs ps{Rate, 512, 2, nullptr};
        opaque.prepare(&ps);

        for (const auto& [index, value] : values)
            test::setParameter(opaque, index, value);

        // The values set after prepare would otherwise ramp in over 50 ms, and the curve would be
        // read with the defaults still in force.
        node.reset();
    }

    // Has to stay declared before node: members are initialised in this order, and node refers to
    // the object that createNode builds inside opaque.
    OpaqueNode opaque;
    updown_comp& node;
};

float dBToGain(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

/** The three segments and the knees of the transfer curve. */
float expectedLevel(float x, float L, float Rl, float H, float Rh, float kneeWidth)
{
    // A knee reaches h to each side of its threshold. Limiting k to half the gap keeps the two
    // apart: for -20 and -18 dB (0.1 and 0.126) a knee of 0.3 shrinks to about 0.013.
    const float k = std::min(kneeWidth, (H - L) * 0.5f), h = k * 0.5f;

    // This parabola meets both neighbours: at L + h the correction is 0 and the result is x, at L
    // - h it is L - h / Rl, the value of the lower line. With a knee of 0 the condition is never
    // true, so k is not divided by.
    if (std::abs(x - L) < h)
        return x - (x - L - h) * (x - L - h) * (1.0f / Rl - 1.0f) / (2.0f * k);

    if (x < L - h)
    {
        // Below t, about 0.00008, the line is blended with the plain input, with weight x / t. At
        // half of t each counts half, and at 0 the result is 0. The line itself is held at 0
        // because a ratio below 1 would take it negative.
        const float y = std::max(0.0f, (x - L) / Rl + L), t = std::pow(10.0f, -4.1f);
        return x < t ? (1.0f - x / t) * x + x / t * y : y;
    }

    // The mirrored knee: no correction at H - h, and H + h / Rh at H + h, where the upper line
    // begins.
    if (std::abs(x - H) < h)
        return x + (x - H + h) * (x - H + h) * (1.0f / Rh - 1.0f) / (2.0f * k);

    // A ratio below 1 expands, so the output is limited to 1: with H = 0.1 and Rh = 0.4 an input
    // of 1 would give 2.35.
    return x > H + h ? std::min(1.0f, (x - H) / Rh + H) : x;
}

TEST(UpdownComp, Parameters)
{
    OpaqueNode n;
    test::createNode<updown_comp>(n, false);
    const auto& list = n.getParameterList();
    ASSERT_EQ(list.size(), 8);

    struct Row
    {
        const char* name;
        // centre is the value that must sit at the middle of the control, which fixes the skew of
        // the range.
        float min, max, centre, defaultValue;
    };

    const Row rows[] = {{"LowThreshold", -100.0f, 0.0f, -18.0f, -100.0f},
                        {"LowRatio", 0.2f, 100.0f, 1.0f, 1.0f},
                        {"HighThreshold", -100.0f, 0.0f, -6.0f, 0.0f},
                        {"HighRatio", 0.2f, 100.0f, 1.0f, 1.0f},
                        {"Knee", 0.0f, 0.3f, 0.15f, 0.15f},
                        {"Attack", 0.0f, 1000.0f, 50.0f, 50.0f},
                        {"Release", 0.0f, 1000.0f, 50.0f, 50.0f}};

    // The eighth parameter, RMS, is a switch with value names and is checked separately below.
    for (int i = 0; i < 7; ++i)
    {
        const auto& r = rows[i];
        EXPECT_EQ(list[i].getId(), r.name);
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].min, r.min);
        EXPECT_EQ(list[i].max, r.max);
        EXPECT_EQ(list[i].defaultValue, r.defaultValue);
        EXPECT_NEAR(list[i].toRange().convertTo0to1(r.centre, false), 0.5, 1e-5) << r.name;
    }

    EXPECT_EQ(list[7].getId(), "RMS");
    EXPECT_EQ(list[7].valueNames, juce::StringArray({"Off", "On"}));
    EXPECT_EQ(list[7].interval, 1.0f);
    EXPECT_EQ(list[7].defaultValue, 1.0f);

    // the knee ranges to 0.3 but takes up to 0.5; ratios stay within 0.2..100
    auto& node = *static_cast<updown_comp*>(n.getObjectPtr());
    test::setParameter(n, updown_comp::Knee, 0.8);
    EXPECT_EQ(node.knee.target, 0.5f);
    test::setParameter(n, updown_comp::LowRatio, 0.0);
    EXPECT_EQ(node.lowRatio.target, 0.2f);
    test::setParameter(n, updown_comp::LowThreshold, -40.0);
    // Exact equality requires the dB conversion to be done in single precision and widened
    // afterwards.
    EXPECT_EQ(node.envelope.instantLevel, static_cast<double>(dBToGain(-40.0f)));
    test::setParameter(n, updown_comp::LowThreshold, -100.0);
    // The bottom of the range means silence: the target is 0, although the formula would give
    // 0.00001.
    EXPECT_EQ(node.lowThreshold.target, 0.0f);
}

TEST(UpdownComp, TheGainComputer)
{
    // upwards below the low threshold: 0.01 + (0.001 - 0.01) / 4
    Compressor up({{updown_comp::Knee, 0.0}, {updown_comp::LowThreshold, -40.0}, {updown_comp::LowRatio, 4.0}});
    // getGain returns the output level and not a factor; dividing by the input, as in the next
    // check, gives the boost of 7.75.
    EXPECT_NEAR(up.node.getGain(0.001f), 0.00775f, 1e-6f);
    EXPECT_NEAR(up.node.getGain(0.001f) / 0.001f, 7.75f, 1e-3f);

    // downwards above the high threshold
    Compressor down({{updown_comp::Knee, 0.0}, {updown_comp::HighThreshold, -6.0}, {updown_comp::HighRatio, 4.0}});
    const float H = dBToGain(-6.0f);
    EXPECT_FLOAT_EQ(down.node.getGain(1.0f), H + (1.0f - H) / 4.0f);
    EXPECT_NEAR(down.node.getGain(1.0f), 0.626f, 1e-3f);

    // a sweep of both segments with knees, and a knee wider than the gap
    struct Case
    {
        float lowDb, lowRatio, highDb, highRatio, knee;
    };

    for (const auto& c : {Case{-30.0f, 3.0f, -10.0f, 5.0f, 0.1f}, Case{-50.0f, 0.5f, -20.0f, 0.4f, 0.05f},
                          Case{-20.0f, 2.0f, -18.0f, 8.0f, 0.3f}})
    {
        Compressor comp({{updown_comp::LowThreshold, c.lowDb},
                         {updown_comp::LowRatio, c.lowRatio},
                         {updown_comp::HighThreshold, c.highDb},
                         {updown_comp::HighRatio, c.highRatio},
                         {updown_comp::Knee, c.knee}});

        std::vector<float> levels;

        // Steps of 1 % cover the fade, both knees and all segments evenly on a logarithmic scale,
        // about 1400 points.
        for (float x = 1.0e-6f; x <= 1.0f; x *= 1.01f)
            levels.push_back(x);

        auto curve = levels;
        // The curve is computed in place, input levels in and output levels out, hence the copy.
        comp.node.getGainCurve(curve.data(), static_cast<int>(curve.size()));

        for (size_t i = 0; i < levels.size(); ++i)
        {
            const auto expected =
                expectedLevel(levels[i], dBToGain(c.lowDb), c.lowRatio, dBToGain(c.highDb), c.highRatio, c.knee);
            ASSERT_NEAR(curve[i], expected, 1e-6f) << c.lowDb << " at " << levels[i];

            // the knees join the segments without a step
            if (i > 0)
            {
                // The input grows by 1 % per point, so a change above 5 % of input plus output
                // means a break between segments. The small constant covers the lowest levels.
                ASSERT_LT(std::abs(curve[i] - curve[i - 1]), 0.05f * (levels[i] + std::abs(curve[i])) + 1e-6f)
                    << levels[i];
            }
        }
    }

    // below 10^-4.1 the boost fades out: less and less, and silence stays silent
    const float L = dBToGain(-40.0f);
    float last = up.node.getGain(updown_comp::getFadeLevel());

    for (const float x : {6.0e-5f, 3.0e-5f, 1.0e-5f, 1.0e-6f})
    {
        const float y = up.node.getGain(x);
        EXPECT_LT(y, last) << x;
        // Without the fade, 0.00006 would be lifted to about 0.0075; the blend has to stay below
        // that.
        EXPECT_LT(y, (x - L) / 4.0f + L) << x;
        last = y;
    }

    EXPECT_EQ(up.node.getGain(0.0f), 0.0f);
}

TEST(UpdownComp, DetectorAndRamps)
{
    // defaults: the output equals the input
    {
        Compressor comp({});
        juce::Random r(3);

        for (int i = 0; i < 5000; ++i)
        {
            const float x = r.nextFloat() * 2.0f - 1.0f;
            std::array<float, 2> frame{x, -0.5f * x};
            comp.node.processFrame(frame);
            // Neutral settings must give a gain of exactly 1, so the samples are compared without
            // a tolerance.
            ASSERT_EQ(frame[0], x) << i;
            ASSERT_EQ(frame[1], -0.5f * x) << i;
        }
    }

    // "RMS" off with instant times: the peak of the channels is the level
    Compressor peak({{updown_comp::RMS, 0.0},
                     {updown_comp::Attack, 0.0},
                     {updown_comp::Release, 0.0},
                     {updown_comp::Knee, 0.0},
                     {updown_comp::HighThreshold, -12.0},
                     {updown_comp::HighRatio, 10.0}});
    Compressor reference(
        {{updown_comp::Knee, 0.0}, {updown_comp::HighThreshold, -12.0}, {updown_comp::HighRatio, 10.0}});
    std::array<float, 2> frame{0.2f, -0.9f};
    peak.node.processFrame(frame);
    // The reference needs no detector settings because getGain works on a level given directly.
    // The louder channel, 0.9, sets one gain of about 0.35 for both channels.
    const float gain = reference.node.getGain(0.9f) / 0.9f;
    EXPECT_FLOAT_EQ(frame[0], 0.2f * gain);
    EXPECT_FLOAT_EQ(frame[1], -0.9f * gain);

    // with RMS on, a constant level is followed through the 30 ms window
    Compressor rms({{updown_comp::Attack, 0.0}, {updown_comp::Release, 0.0}});
    EXPECT_EQ(rms.node.rms.length, juce::roundToInt(Rate * 0.03));

    // The loop fills the whole window, 1323 samples at this rate; before that, the zeros from the
    // start would still pull the level down.
    for (int i = 0; i < rms.node.rms.length; ++i)
    {
        std::array<float, 1> f{0.5f};
        rms.node.processFrame(f);
    }

    EXPECT_NEAR(rms.node.envelope.state, 0.5, 1e-5);

    // a shorter window reuses the block
    const auto capacity = rms.node.rms.capacity;
    rms.node.rms.setLength(100);
    EXPECT_EQ(rms.node.rms.capacity, capacity);
    // Changing the length also clears the running sum, so the old window does not leak into the
    // new one.
    EXPECT_EQ(rms.node.rms.sum, 0.0);

    // after prepare a change ramps over 50 ms
    auto& ramp = rms.node.highRatio;
    test::setParameter(rms.opaque, updown_comp::HighRatio, 3.0);
    const int steps = juce::roundToInt(Rate * 0.05);
    EXPECT_EQ(ramp.stepsToDo, 0) << "the processing side takes the target over";
    // Setting a parameter only stores the target; the ramp starts when takeTarget is called, here
    // by hand in place of the processing.
    ramp.takeTarget();
    EXPECT_EQ(ramp.stepsToDo, steps);

    for (int i = 0; i < steps - 1; ++i)
        ramp.advance();

    // From 1 to 3 in 2205 steps, one step is 2 / 2205, and the ramp is one step short here.
    EXPECT_NEAR(ramp.value, 3.0f - 2.0f / static_cast<float>(steps), 1e-4f);
    ramp.advance();
    EXPECT_NEAR(ramp.value, 3.0f, 1e-4f);
    EXPECT_EQ(ramp.stepsToDo, 0);
}

TEST(UpdownComp, ProcessingAllocatesNothing)
{
    Compressor comp({{updown_comp::LowThreshold, -30.0}, {updown_comp::LowRatio, 3.0}});
    juce::AudioBuffer<float> b(2, 512);
    juce::Random r(5);

    for (int i = 0; i < 512; ++i)
        b.setSample(0, i, r.nextFloat() * 0.1f);

    auto d = test::processDataOf(b);

    // Counting starts after the node, buffer and process data exist, so their allocations are left
    // out.
    runa::test::ScopedAllocationCounter counter;

    for (int block = 0; block < 4; ++block)
    {
        // The threshold moves before each block (0, -3, -6, -9 dB), so parameter changes and
        // running ramps are counted too.
        test::setParameter(comp.opaque, updown_comp::HighThreshold, -3.0 * block);
        comp.opaque.process(d);
        std::array<float, 2> frame{0.3f, 0.1f};
        comp.node.processFrame(frame);
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace dynamics
} // namespace weavenet

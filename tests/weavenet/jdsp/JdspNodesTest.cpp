/*
 * Holds the JUCE-backed nodes to the bare JUCE processors they stand for: both sides get the same
 * settings and copies of the same seeded noise, and their outputs are compared. A node is created
 * inside an OpaqueNode, prepared, set through its parameter indices, and run as a whole block or
 * frame by frame, while the bare processor handles the copy. Envelopes, filters and delay lines
 * carry state between blocks, so both sides must start alike and see the same blocks in the same
 * order. Further tests cover out-of-range settings, rate changes, unprepared channels, filter
 * drawing data and memory allocation during processing.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "weavenet/jdsp/JChorus.h"
#include "weavenet/jdsp/JCompressor.h"
#include "weavenet/jdsp/JDelayBase.h"
#include "weavenet/jdsp/JLinkwitzRiley.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace weavenet
{
namespace jdsp
{
namespace
{

constexpr double Rate = 48000.0;
constexpr int BlockSize = 256;

// Fills two channels with random samples between -gain and gain. The seed fixes the contents, so a
// test can call this again to get back the dry input after a buffer was processed in place. A gain
// of 0 gives a silent block.
juce::AudioBuffer<float> noise(int seed, float gain = 1.0f)
{
    juce::AudioBuffer<float> b(2, BlockSize);
    juce::Random r(seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, (r.nextFloat() * 2.0f - 1.0f) * gain);

    return b;
}

/** A node of class T in an opaque node, prepared for stereo at 48 kHz. */
template <class T>
struct Hosted
{
    explicit Hosted(double rate = Rate) : node(test::createNode<T>(opaque, false))
    {
        PrepareSpecs ps{rate, BlockSize, 2, nullptr};
        opaque.prepare(&ps);
    }

    // Both routes run the same node. Tests alternate them from block to block, so a state that one
    // route failed to hand on to the other would show up as a difference.
    void process(juce::AudioBuffer<float>& b) { test::processBlock(opaque, b); }
    void processFrames(juce::AudioBuffer<float>& b) { test::processStereoFrames(opaque, b); }

    // Must stay declared before node: members are initialised in declaration order, and the
    // constructor creates node inside opaque.
    OpaqueNode opaque;
    T& node;
};

// Uses the rate, block size and channel count that Hosted uses by default. Time constants and
// filter coefficients depend on the rate, so a different spec here would make the comparisons
// fail.
template <class Processor>
void prepareBare(Processor& p)
{
    p.prepare({Rate, static_cast<juce::uint32>(BlockSize), 2});
}

// Replaces the samples of b with the processor's output, so a caller that still needs the dry
// signal must copy it first.
template <class Processor>
void processBare(Processor& p, juce::AudioBuffer<float>& b)
{
    juce::dsp::AudioBlock<float> block(b);
    p.process(juce::dsp::ProcessContextReplacing<float>(block));
}

using test::equal;

// The expected description of one parameter. The centre is the value that should sit in the middle
// of the normalised range, or NaN when the range is linear.
struct Row
{
    const char* name;
    float min, max, centre, defaultValue;
};

// Checks the rows against the node's list in order, so a row's position is the parameter index
// that setParameter takes. The skew is tested by its effect: a centre of -12 in the range -100 to
// 0 lies at 0.88 on a linear scale and has to land at 0.5.
void expectParameters(const OpaqueNode& n, std::initializer_list<Row> rows)
{
    const auto& list = n.getParameterList();
    // A wrong count leaves this helper here, before list[i] could run past the end. The calling
    // test still goes on.
    ASSERT_EQ(list.size(), static_cast<int>(rows.size()));
    int i = 0;

    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(list[i].getId(), r.name);
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].min, r.min);
        EXPECT_EQ(list[i].max, r.max);
        EXPECT_EQ(list[i].defaultValue, r.defaultValue);

        // a linear range (no centre given) keeps the skew 1
        if (std::isnan(r.centre))
            EXPECT_EQ(list[i].skew, 1.0f);
        else
            EXPECT_NEAR(list[i].toRange().convertTo0to1(r.centre, false), 0.5, 1e-5);

        ++i;
    }
}

// Marks a Row without a centre. NaN compares unequal even to itself, which is why expectParameters
// asks std::isnan rather than using ==.
constexpr float linear = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
TEST(JdspNodes, CompressorMatchesABareJuceCompressor)
{
    Hosted<jcompressor> h;
    expectParameters(h.opaque, {{"Treshold", -100.0f, 0.0f, -12.0f, 0.0f},
                                {"Ratio", 1.0f, 32.0f, 8.0f, 1.0f},
                                {"Attack", 0.0f, 300.0f, 50.0f, 1.0f},
                                {"Release", 0.0f, 300.0f, 10.0f, 100.0f}});

    // a ratio below 1 reaches the compressor as 1
    test::setParameter(h.opaque, jcompressor::Treshold, -24.0);
    test::setParameter(h.opaque, jcompressor::Ratio, 0.5);
    test::setParameter(h.opaque, jcompressor::Attack, 3.0);
    test::setParameter(h.opaque, jcompressor::Release, 40.0);

    juce::dsp::Compressor<float> bare;
    prepareBare(bare);
    bare.setThreshold(-24.0f);
    bare.setRatio(1.0f);
    bare.setAttack(3.0f);
    bare.setRelease(40.0f);

    // With a ratio of 1 the gain stays at 1 whatever the level, but the envelope followers still
    // run. Feeding both sides in step here leaves them with matching envelopes for the compressing
    // block further down.
    for (int block = 0; block < 4; ++block)
    {
        // The buffer copy is deep, so b keeps the dry samples while a is processed in place.
        auto a = noise(block), b = a;
        block % 2 == 0 ? h.process(a) : h.processFrames(a);
        processBare(bare, b);
        EXPECT_TRUE(equal(a, b)) << block;
    }

    // now compressing: the same samples, and the reduction as modulation
    test::setParameter(h.opaque, jcompressor::Ratio, 6.0);
    bare.setRatio(6.0f);
    auto a = noise(9), b = a;
    h.process(a);
    processBare(bare, b);
    EXPECT_TRUE(equal(a, b));

    // The input was overwritten, so the dry sample is made again from seed 9. Output divided by
    // input at the last sample of the second channel gives the gain that getLastGain has to
    // report.
    const float x = noise(9).getSample(1, BlockSize - 1);
    EXPECT_FLOAT_EQ(h.node.getLastGain(), a.getSample(1, BlockSize - 1) / x);

    // Starts outside the possible result range, so a call that returned true without writing a
    // value would fail below.
    double value = -1.0;
    EXPECT_TRUE(h.node.handleModulation(value));
    // Modulation is the amount of reduction: a gain of 0.75 gives 0.25, and a gain of 1 gives 0.
    // The check for a value above 0 then proves that the block really was compressed.
    EXPECT_DOUBLE_EQ(value, 1.0 - juce::jlimit(0.0, 1.0, static_cast<double>(h.node.getLastGain())));
    EXPECT_GT(value, 0.0);
}

TEST(JdspNodes, ChorusMatchesABareJuceChorus)
{
    Hosted<jchorus> h;
    expectParameters(h.opaque, {{"CentreDelay", 0.0f, 100.0f, linear, 7.0f},
                                {"Depth", 0.0f, 1.0f, linear, 0.25f},
                                {"Feedback", -1.0f, 1.0f, linear, 0.0f},
                                {"Rate", 0.0f, 100.0f, 10.0f, 1.0f},
                                {"Mix", 0.0f, 1.0f, linear, 0.5f}});

    // a centre delay of 100 ms reaches the chorus as 99.9
    test::setParameter(h.opaque, jchorus::CentreDelay, 100.0);
    test::setParameter(h.opaque, jchorus::Depth, 0.6);
    test::setParameter(h.opaque, jchorus::Feedback, -0.3);
    test::setParameter(h.opaque, jchorus::Rate, 2.5);
    test::setParameter(h.opaque, jchorus::Mix, 0.7);

    juce::dsp::Chorus<float> bare;
    prepareBare(bare);
    bare.setCentreDelay(99.9f);
    bare.setDepth(0.6f);
    bare.setFeedback(-0.3f);
    bare.setRate(2.5f);
    bare.setMix(0.7f);

    // The delay line, oscillator and feedback run on across the blocks. A mismatch ends the test
    // at the first differing block, because later blocks would start from states that have already
    // parted.
    for (int block = 0; block < 8; ++block)
    {
        auto a = noise(20 + block), b = a;
        h.process(a);
        processBare(bare, b);
        ASSERT_TRUE(equal(a, b)) << block;
    }
}

TEST(JdspNodes, CrossoverTakesOnlyCutoffsInsideTheRange)
{
    Hosted<jlinkwitzriley> h;
    expectParameters(h.opaque, {{"Frequency", 20.0f, 20000.0f, 1000.0f, 2000.0f}, {"Type", 0.0f, 2.0f, linear, 0.0f}});
    EXPECT_EQ(h.opaque.getParameterList()[1].valueNames, juce::StringArray({"LP", "HP", "AP"}));

    // Refers to the filter inside the node, not to a copy, so the later checks see what the node
    // has handed to it.
    auto& f = h.node.processors.getVoice(0);
    EXPECT_EQ(f.getCutoffFrequency(), 2000.0f);

    // Both ends of the parameter range are excluded themselves: 20 and 20000 are ignored just like
    // 5, infinity and NaN, and the cutoff of 2000 from before stays in force.
    for (const double ignored : {20.0, 20000.0, std::numeric_limits<double>::infinity(), std::nan(""), 5.0})
    {
        test::setParameter(h.opaque, jlinkwitzriley::Frequency, ignored);
        EXPECT_EQ(h.node.getEffectiveCutoff(Rate), 2000.0f) << ignored;
    }

    // the filter takes settings at the next block
    test::setParameter(h.opaque, jlinkwitzriley::Frequency, 20.5);
    // getEffectiveCutoff answers at once, while the filter's own cutoff changes with the next
    // processed block. The silent block brings that change about without putting a signal into the
    // filter.
    EXPECT_EQ(h.node.getEffectiveCutoff(Rate), 20.5f);
    auto silence = noise(1, 0.0f);
    h.process(silence);
    EXPECT_EQ(f.getCutoffFrequency(), 20.5f);

    // below half the rate: 19 kHz at 32 kHz runs at 0.49 x 32 kHz and stays finite
    test::setParameter(h.opaque, jlinkwitzriley::Frequency, 19000.0);
    // The cap depends on the rate passed in. At 48 kHz it would be 23520 Hz, above the largest
    // accepted cutoff, so it takes effect at lower rates.
    EXPECT_FLOAT_EQ(h.node.getEffectiveCutoff(32000.0), 15680.0f);
    {
        Hosted<jlinkwitzriley> low(32000.0);
        test::setParameter(low.opaque, jlinkwitzriley::Frequency, 19999.0);
        auto b = noise(3);
        // The output goes back in as input twenty times, so a filter that had become unstable
        // would grow far past the bound of 10.
        for (int i = 0; i < 20; ++i)
            low.process(b);
        EXPECT_TRUE(std::isfinite(b.getMagnitude(0, BlockSize)));
        EXPECT_LT(b.getMagnitude(0, BlockSize), 10.0f);
        EXPECT_LT(low.node.processors.getVoice(0).getCutoffFrequency(), 16000.0f);
    }

    test::setParameter(h.opaque, jlinkwitzriley::Frequency, 1500.0);

    // 1.7 is the high-pass
    test::setParameter(h.opaque, jlinkwitzriley::Type, 1.7);
    // The new type and cutoff reach the filter with this block. The reset that follows clears the
    // filter's state, so it starts level with the fresh bare filter.
    h.process(silence);
    EXPECT_EQ(f.getType(), juce::dsp::LinkwitzRileyFilterType::highpass);
    h.node.reset();

    juce::dsp::LinkwitzRileyFilter<float> bare;
    prepareBare(bare);
    bare.setCutoffFrequency(1500.0f);
    bare.setType(juce::dsp::LinkwitzRileyFilterType::highpass);

    for (int block = 0; block < 4; ++block)
    {
        auto a = noise(40 + block), b = a;
        block % 2 == 0 ? h.process(a) : h.processFrames(a);

        // The bare filter goes sample by sample, one channel after the other. That matches the
        // node's block and frame order because the filter keeps separate state for each channel.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                b.setSample(c, i, bare.processSample(c, b.getSample(c, i)));

        ASSERT_TRUE(equal(a, b)) << block;
    }
}

TEST(JdspNodes, CrossoverDrawsInItsFilterData)
{
    // Built by hand instead of through Hosted, because the first checks need a node that has not
    // been prepared.
    OpaqueNode n;
    auto& node = test::createNode<jlinkwitzriley>(n, false);

    // not prepared: nothing to draw
    EXPECT_EQ(node.getApproximateCoefficients().numStages, 0);

    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
    n.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
    // Attaching the data does not give it a rate yet. The rate arrives with prepare, which also
    // sends it as a display value.
    EXPECT_EQ(fd->getSampleRate(), -1.0);

    PrepareSpecs ps{Rate, BlockSize, 2, nullptr};
    n.prepare(&ps);
    EXPECT_EQ(fd->getSampleRate(), Rate);
    EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), static_cast<float>(Rate));

    // The expected curves use the default cutoff of 2000 Hz and a Q of 1. Type 5 selects none of
    // the three shapes and has to give default-constructed coefficients.
    const std::pair<int, juce::IIRCoefficients> shapes[] = {
        {0, juce::IIRCoefficients::makeLowPass(Rate, 2000.0, 1.0)},
        {1, juce::IIRCoefficients::makeHighPass(Rate, 2000.0, 1.0)},
        {2, juce::IIRCoefficients::makeAllPass(Rate, 2000.0, 1.0)},
        {5, juce::IIRCoefficients()},
    };

    for (const auto& [type, expected] : shapes)
    {
        // Overwrites the last display value with -1, so that the 0 expected below can only come
        // from this parameter change and not from an earlier pass.
        fd->getUpdater().sendDisplayValueMessage(-1.0f, juce::sendNotificationAsync);
        test::setParameter(n, jlinkwitzriley::Type, type);
        EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f) << "the node's position";

        const auto c = node.getApproximateCoefficients();
        EXPECT_EQ(c.numStages, 1);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.obj.coefficients[i], expected.coefficients[i]) << type << " " << i;
    }

    fd->getUpdater().sendDisplayValueMessage(-1.0f, juce::sendNotificationAsync);
    // 20 Hz is the excluded lower end, so the cutoff itself does not move, yet the display still
    // has to get its message.
    test::setParameter(n, jlinkwitzriley::Frequency, 20.0);
    EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f) << "an ignored cutoff still tells";
}

namespace I = juce::dsp::DelayLineInterpolationTypes;

// NV is the number of voices, one unless a test asks for more.
template <class Interpolation, int NV = 1>
using Delay = jdelay_base<juce::dsp::DelayLine<float, Interpolation>, NV>;

// Parameter 0 is the longest usable delay and parameter 1 the delay itself, both in milliseconds.
// At 48 kHz a millisecond is 48 samples, so 20 ms becomes 960 samples and 3.3 ms becomes 158.4.
// The fraction makes the interpolation matter.
template <class Interpolation>
void expectDelayMatchesJuce()
{
    Hosted<Delay<Interpolation>> h;
    test::setParameter(h.opaque, 0, 20.0);
    test::setParameter(h.opaque, 1, 3.3);

    juce::dsp::DelayLine<float, Interpolation> bare;
    prepareBare(bare);
    // Has to come before setDelay, because JUCE limits a delay to the maximum that is set at that
    // moment.
    bare.setMaximumDelayInSamples(960);
    bare.setDelay(158.4f);

    for (int block = 0; block < 6; ++block)
    {
        // a time past the limit stops at the limit, as JUCE's line does
        if (block == 3)
        {
            // 50 ms would be 2400 samples, so both sides have to continue at 960.
            test::setParameter(h.opaque, 1, 50.0);
            bare.setDelay(960.0f);
        }

        auto a = noise(70 + block), b = a;
        block % 2 == 0 ? h.process(a) : h.processFrames(a);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
            {
                // Pushes and pops go in pairs: each moves its own position in the line, so an
                // extra call of either would change the delay.
                bare.pushSample(c, b.getSample(c, i));
                b.setSample(c, i, bare.popSample(c));
            }

        ASSERT_TRUE(equal(a, b)) << block;
    }
}

TEST(JdspNodes, DelaysMatchBareJuceDelayLines)
{
    expectDelayMatchesJuce<I::Linear>();
    expectDelayMatchesJuce<I::Thiran>();
    expectDelayMatchesJuce<I::Lagrange3rd>();
}

// A time is kept as milliseconds and turned into samples for the current rate, whichever of
// setting and preparing comes first.
TEST(JdspNodes, DelayTimesAreMillisecondsAtEveryRate)
{
    struct Case
    {
        const char* what;
        bool setBeforePrepare;
        // Used when the time is set after a first prepare. The set before prepare case skips that
        // prepare.
        double firstRate;
    };

    for (const auto& c : {Case{"set after prepare", false, 48000.0}, Case{"set before prepare", true, 48000.0},
                          Case{"set at another rate", false, 22050.0}})
    {
        SCOPED_TRACE(c.what);
        OpaqueNode n;
        auto& node = test::createNode<Delay<I::Linear>>(n, false);

        auto prepare = [&](double rate)
        {
            PrepareSpecs ps{rate, BlockSize, 2, nullptr};
            n.prepare(&ps);
        };

        if (!c.setBeforePrepare)
            prepare(c.firstRate);

        test::setParameter(n, 1, 7.0);
        // Replaces the 7 ms. At 48 kHz, 10.5 ms is 504 samples, where 7 ms would be 336 and the
        // value worked out at 22050 Hz would be about 231.5.
        test::setParameter(n, 1, 10.5);

        if (c.setBeforePrepare)
        {
            // Without a rate the time cannot be turned into samples yet, so the node has to
            // remember it until prepare.
            EXPECT_EQ(node.getSampleRate(), 0.0);
        }

        prepare(48000.0);
        // The limit was not set here, so this is the default: one second.
        EXPECT_EQ(node.getLimitInSamples(), 48000);
        EXPECT_FLOAT_EQ(node.getDelayInSamples(), 504.0f);

        auto b = noise(5);
        // The earlier checks ask the node. After a block, the JUCE line inside it must hold the
        // same delay.
        test::processBlock(n, b);
        EXPECT_FLOAT_EQ(node.processors.getVoice(0).getDelay(), 504.0f);
    }

    // invalid times are no delay; the poly lines end at 30 ms
    OpaqueNode n;
    auto& poly = test::createNode<Delay<I::Linear, 256>>(n, true);
    PrepareSpecs ps{48000.0, BlockSize, 2, nullptr};
    n.prepare(&ps);
    EXPECT_EQ(poly.getLimitInSamples(), 1440);
    // Looks at the last of the 256 voices: 30 ms at 48 kHz is 1440 samples, and the lines behind
    // the first one need that room too.
    EXPECT_EQ(poly.processors.getVoice(255).getMaximumDelayInSamples(), 1440);

    // 1e-300 is a valid double but too small for a float, where it becomes 0.
    for (const double invalid : {-3.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-300})
    {
        test::setParameter(n, 1, invalid);
        EXPECT_EQ(poly.getDelayInSamples(7), 0.0f) << invalid;
    }

    // a limit of 0 keeps JUCE's smallest line of three samples of delay
    test::setParameter(n, 0, 0.0);
    // 20 ms would be 960 samples, so the result of 3 comes from the limit and not from the time.
    test::setParameter(n, 1, 20.0);
    EXPECT_EQ(poly.getDelayInSamples(), 3.0f);
}

TEST(JdspNodes, PannerMatchesABareJucePannerOnStereoOnly)
{
    Hosted<jpanner<1>> h;
    test::setParameter(h.opaque, jpanner<1>::Pan, 0.6);
    // The fraction is dropped, not rounded: 3.8 selects rule 3, which is sin4p5dB in JUCE's enum.
    test::setParameter(h.opaque, jpanner<1>::Rule, 3.8);

    juce::dsp::Panner<float> bare;
    prepareBare(bare);
    bare.setPan(0.6f);
    bare.setRule(juce::dsp::PannerRule::sin4p5dB);

    auto a = noise(80), b = a;
    h.process(a);
    processBare(bare, b);
    EXPECT_TRUE(equal(a, b));

    juce::AudioBuffer<float> mono(1, BlockSize);
    mono.copyFrom(0, 0, b, 0, 0, BlockSize);
    const auto before = mono;
    test::processBlock(h.opaque, mono);
    EXPECT_TRUE(equal(mono, before)) << "a mono block passes unchanged";
}

TEST(JdspNodes, ChannelsBeyondThePreparedOnesPassAndRatesStayInRange)
{
    // prepared for one channel, given two; unprepared, given two
    OpaqueNode delay, unprepared;
    test::createNode<Delay<I::Linear>>(delay, false);
    test::createNode<jchorus>(unprepared, false);
    PrepareSpecs ps{Rate, BlockSize, 1, nullptr};
    delay.prepare(&ps);
    // 1 ms is 48 samples. The two delay passes below add up to 96, so the dry sample 4 arrives at
    // position 100, the one compared at the end.
    test::setParameter(delay, 1, 1.0);

    auto b = noise(90);
    const auto dry = b;
    test::processBlock(delay, b);
    test::processStereoFrames(delay, b);
    test::processBlock(unprepared, b);

    for (int i = 0; i < BlockSize; ++i)
        ASSERT_EQ(b.getSample(1, i), dry.getSample(1, i)) << i;

    EXPECT_NE(b.getSample(0, 100), dry.getSample(0, 100)) << "the prepared channel is delayed";

    // an endless rate kept the chorus's oscillator wrapping for ever
    Hosted<jchorus> h;
    // Goes through the parameters once for each bad value, so the chorus meets infinity and 1e30
    // as well as the NaN that is set last.
    for (const double v : {std::numeric_limits<double>::infinity(), 1e30, std::nan("")})
        for (int p = 0; p < jchorus::numParameters; ++p)
            test::setParameter(h.opaque, p, v);

    h.process(b);
    EXPECT_TRUE(std::isfinite(b.getMagnitude(0, BlockSize)));
}

TEST(JdspNodes, ProcessingAllocatesNothing)
{
    Hosted<jcompressor> comp;
    Hosted<jchorus> chorus;
    Hosted<jlinkwitzriley> crossover;
    Hosted<Delay<I::Thiran>> delay;
    Hosted<Delay<I::Lagrange3rd, 256>> polyDelay;
    Hosted<jpanner<256>> panner;
    auto b = noise(60, 0.5f);

    // Counts from here on. The nodes and the noise buffer allocate while they are built, so they
    // must be created above this line.
    runa::test::ScopedAllocationCounter counter;

    for (int block = 0; block < 4; ++block)
    {
        comp.process(b);
        comp.processFrames(b);
        chorus.process(b);
        chorus.processFrames(b);
        crossover.process(b);
        crossover.processFrames(b);
        // Parameters move between blocks, so applying a new cutoff, rate, limit or delay is held
        // to the same rule as processing.
        test::setParameter(crossover.opaque, jlinkwitzriley::Frequency, 500.0 + 100.0 * block);
        test::setParameter(chorus.opaque, jchorus::Rate, 1.0 + block);
        delay.process(b);
        delay.processFrames(b);
        polyDelay.process(b);
        panner.process(b);
        panner.processFrames(b);

        // a new limit moves the usable maximum only
        test::setParameter(delay.opaque, 0, 900.0 - 100.0 * block);
        test::setParameter(delay.opaque, 1, 10.0 * block);
        test::setParameter(polyDelay.opaque, 0, 29.0 - block);
        double v = 0.0;
        comp.node.handleModulation(v);
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace jdsp
} // namespace weavenet

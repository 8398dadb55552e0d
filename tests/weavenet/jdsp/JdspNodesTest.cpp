#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "weavenet/jdsp/JChorus.h"
#include "weavenet/jdsp/JCompressor.h"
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
    Hosted() : node(test::createNode<T>(opaque, false))
    {
        PrepareSpecs ps{Rate, BlockSize, 2, nullptr};
        opaque.prepare(&ps);
    }

    void process(juce::AudioBuffer<float>& b) { test::processBlock(opaque, b); }
    void processFrames(juce::AudioBuffer<float>& b) { test::processStereoFrames(opaque, b); }

    OpaqueNode opaque;
    T& node;
};

template <class Processor>
void prepareBare(Processor& p)
{
    p.prepare({Rate, static_cast<juce::uint32>(BlockSize), 2});
}

template <class Processor>
void processBare(Processor& p, juce::AudioBuffer<float>& b)
{
    juce::dsp::AudioBlock<float> block(b);
    p.process(juce::dsp::ProcessContextReplacing<float>(block));
}

using test::equal;

struct Row
{
    const char* name;
    float min, max, centre, defaultValue;
};

void expectParameters(const OpaqueNode& n, std::initializer_list<Row> rows)
{
    const auto& list = n.getParameterList();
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

    for (int block = 0; block < 4; ++block)
    {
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

    const float x = noise(9).getSample(1, BlockSize - 1);
    EXPECT_FLOAT_EQ(h.node.getLastGain(), a.getSample(1, BlockSize - 1) / x);

    double value = -1.0;
    EXPECT_TRUE(h.node.handleModulation(value));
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

    auto& f = h.node.processors.getVoice(0);
    EXPECT_EQ(f.getCutoffFrequency(), 2000.0f);

    for (const double ignored : {20.0, 20000.0, std::numeric_limits<double>::infinity(), std::nan(""), 5.0})
    {
        test::setParameter(h.opaque, jlinkwitzriley::Frequency, ignored);
        EXPECT_EQ(f.getCutoffFrequency(), 2000.0f) << ignored;
    }

    test::setParameter(h.opaque, jlinkwitzriley::Frequency, 20.5);
    EXPECT_EQ(f.getCutoffFrequency(), 20.5f);
    test::setParameter(h.opaque, jlinkwitzriley::Frequency, 1500.0);

    // 1.7 is the high-pass
    test::setParameter(h.opaque, jlinkwitzriley::Type, 1.7);
    EXPECT_EQ(f.getType(), juce::dsp::LinkwitzRileyFilterType::highpass);

    juce::dsp::LinkwitzRileyFilter<float> bare;
    prepareBare(bare);
    bare.setCutoffFrequency(1500.0f);
    bare.setType(juce::dsp::LinkwitzRileyFilterType::highpass);

    for (int block = 0; block < 4; ++block)
    {
        auto a = noise(40 + block), b = a;
        block % 2 == 0 ? h.process(a) : h.processFrames(a);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                b.setSample(c, i, bare.processSample(c, b.getSample(c, i)));

        ASSERT_TRUE(equal(a, b)) << block;
    }
}

TEST(JdspNodes, CrossoverDrawsInItsFilterData)
{
    OpaqueNode n;
    auto& node = test::createNode<jlinkwitzriley>(n, false);

    // not prepared: nothing to draw
    EXPECT_EQ(node.getApproximateCoefficients().numStages, 0);

    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
    n.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
    EXPECT_EQ(fd->getSampleRate(), -1.0);

    PrepareSpecs ps{Rate, BlockSize, 2, nullptr};
    n.prepare(&ps);
    EXPECT_EQ(fd->getSampleRate(), Rate);
    EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), static_cast<float>(Rate));

    const std::pair<int, juce::IIRCoefficients> shapes[] = {
        {0, juce::IIRCoefficients::makeLowPass(Rate, 2000.0, 1.0)},
        {1, juce::IIRCoefficients::makeHighPass(Rate, 2000.0, 1.0)},
        {2, juce::IIRCoefficients::makeAllPass(Rate, 2000.0, 1.0)},
        {5, juce::IIRCoefficients()},
    };

    for (const auto& [type, expected] : shapes)
    {
        fd->getUpdater().sendDisplayValueMessage(-1.0f, juce::sendNotificationAsync);
        test::setParameter(n, jlinkwitzriley::Type, type);
        EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f) << "the node's position";

        const auto c = node.getApproximateCoefficients();
        EXPECT_EQ(c.numStages, 1);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.obj.coefficients[i], expected.coefficients[i]) << type << " " << i;
    }

    fd->getUpdater().sendDisplayValueMessage(-1.0f, juce::sendNotificationAsync);
    test::setParameter(n, jlinkwitzriley::Frequency, 20.0);
    EXPECT_EQ(fd->getUpdater().getLastDisplayValue(), 0.0f) << "an ignored cutoff still tells";
}

TEST(JdspNodes, ProcessingAllocatesNothing)
{
    Hosted<jcompressor> comp;
    Hosted<jchorus> chorus;
    Hosted<jlinkwitzriley> crossover;
    auto b = noise(60, 0.5f);

    runa::test::ScopedAllocationCounter counter;

    for (int block = 0; block < 4; ++block)
    {
        comp.process(b);
        comp.processFrames(b);
        chorus.process(b);
        chorus.processFrames(b);
        crossover.process(b);
        crossover.processFrames(b);
        test::setParameter(crossover.opaque, jlinkwitzriley::Frequency, 500.0 + 100.0 * block);
        test::setParameter(chorus.opaque, jchorus::Rate, 1.0 + block);
        double v = 0.0;
        comp.node.handleModulation(v);
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace jdsp
} // namespace weavenet

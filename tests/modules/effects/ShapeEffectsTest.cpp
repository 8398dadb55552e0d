// The shape effect, the polyphonic shaper and their shape functions.

#include "modules/effects/HarmonicFilter.h"
#include "modules/effects/PolyshapeFX.h"
#include "modules/effects/ShapeFX.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

// Checks two waveshaping effects by feeding them known signals and comparing the output with
// worked-out values, and by reading parameters and saved state back. ShapeFX runs inside a
// prepared effect chain that processes a buffer in place; the polyphonic shaper is mostly driven
// directly, with a voice started by a note-on and then rendered into a buffer. Ramps, filters and
// oversampling need time to settle, so several tests render many blocks before they measure. The
// last test changes settings on one thread while a second one renders, and joins that thread
// before it reads the verdict.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// Both make functions build a new chain, so a test that calls one inside a loop starts each case
// from default settings.
class ShapeEffectsTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 256;

    // The chain is prepared after the effect has been added, so that the sample rate and block
    // size reach the effect. Tests keep the pointer for settings and send audio through the chain.
    ShapeFX* makeShape()
    {
        auto& c = makeChain();
        auto* fx = addEffect<ShapeFX>(c, "Shape");
        c.prepareToPlay(Rate, BlockSize);
        return fx;
    }

    /** Filters, limiter and autogain out of the way. */
    static void makeTransparent(ShapeFX& fx)
    {
        // With these two settings just the shape is left in the path. The autogain setting stays
        // as it is: at the default gain its factor is 1, so it does not scale the signal.
        fx.setAttribute(ShapeFX::BypassFilters, 1.0f, None);
        fx.setAttribute(ShapeFX::LimitInput, 0.0f, None);
    }

    // The voice count is an argument so that a test can ask for more voices than the effect will
    // process. The new effect is handed to the chain's handler, and the tests do not delete it.
    PolyshapeFX* makePolyshape(int numVoices = NumVoices)
    {
        auto& c = makeChain();
        auto* fx = new PolyshapeFX(mc.get(), "Poly", numVoices);
        c.getHandler()->add(fx, nullptr);
        c.prepareToPlay(Rate, BlockSize);
        return fx;
    }

    /** One voice of the shaper over a constant input. */
    static juce::AudioSampleBuffer renderVoice(PolyshapeFX& fx, float value, int voice = 0, int numSamples = 64)
    {
        auto b = makeBuffer(value, numSamples);
        // The voice has to be started before it is rendered. Both calls go straight to the effect,
        // bypassing the chain, and the shaped signal replaces the constant in b.
        fx.startVoice(voice, makeNoteOn(60, 100));
        fx.renderVoice(voice, b, 0, numSamples);
        return b;
    }

    // The same seed gives the same samples, spread between -0.8 and 0.8. The left channel is
    // filled before the right one, so the two differ and swapped channels would show. The
    // generator is local, so the audio thread of the last test can call this as well.
    static juce::AudioSampleBuffer noise(int numSamples, int seed = 3)
    {
        juce::Random r(seed);
        auto b = makeBuffer(0.0f, numSamples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample(c, i, r.nextFloat() * 1.6f - 0.8f);

        return b;
    }
};

TEST_F(ShapeEffectsTest, ShapeDefaultsAndTable)
{
    auto* fx = makeShape();
    // The entries stand in the order of the parameter indices. The loop runs to numParameters, so
    // a new parameter needs an entry here, or the read goes past the end of the array.
    const float defaults[] = {0, 0, 20, 20000, 1, 1, 0, 0, 1, 1, 0, 1, 0};

    for (int i = 0; i < ShapeFX::numParameters; ++i)
    {
        EXPECT_EQ(fx->getAttribute(i), defaults[i]) << fx->getParameterId(i).toString();
        EXPECT_EQ(fx->getDefaultAttribute(i), defaults[i]) << i;
    }

    EXPECT_EQ(fx->getParameterId(ShapeFX::BypassFilters).toString(), "BypassFilters");
    EXPECT_EQ(fx->getAutogainFactor(), 1.0f);
    EXPECT_EQ(fx->getDescription(), "A general purpose waveshaper effect. ");

    const auto& names = fx->getShapeNames();
    // The 34 names cover modes 0 to 33. Mode 33 has a placeholder name here, while the polyphonic
    // shaper has a real shape in that place.
    ASSERT_EQ(names.size(), 34);
    EXPECT_EQ(names[6], "Saturate");
    EXPECT_EQ(names[32], "Curve");
    EXPECT_EQ(names[33], "unused");

    struct Case
    {
        int mode;
        float input, expected;
    };

    // Mode 7 squares but keeps the sign, so -0.5 gives -0.25, and 2.0, whose square is 4, is held
    // at 1. Mode 8 takes the root the same way: -0.25 gives -0.5. Mode 32 reads the curve, which
    // starts as a straight line and is held at -1 and 1 outside that range. Mode 20 hands its
    // input back.
    for (const auto& c : {Case{2, 0.5f, std::atan(0.5f)}, Case{3, 0.5f, std::tanh(0.5f)}, Case{7, -0.5f, -0.25f},
                          Case{7, 2.0f, 1.0f}, Case{8, -0.25f, -0.5f}, Case{32, 0.25f, 0.25f}, Case{32, 1.5f, 1.0f},
                          Case{32, -3.0f, -1.0f}, Case{20, 0.7f, 0.7f}})
        EXPECT_NEAR(fx->getShaper(c.mode)->getSingleValue(c.input), c.expected, 1.0e-5) << c.mode << " " << c.input;
}

TEST_F(ShapeEffectsTest, LinearShapeWithoutFiltersAndLimiterIsBitTransparent)
{
    auto* fx = makeShape();
    makeTransparent(*fx);

    for (int block = 0; block < 4; ++block)
    {
        auto b = noise(BlockSize, block);
        // Rendering overwrites b, so the input is copied first. The comparison is exact: a gain of
        // almost 1 would already fail.
        const auto input = b;
        renderChainBlock(*chain, b);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                ASSERT_EQ(b.getSample(c, i), input.getSample(c, i)) << block << " " << c << " " << i;
    }
}

TEST_F(ShapeEffectsTest, DefaultsOnlyFilterAndLimit)
{
    auto* fx = makeShape();
    juce::ignoreUnused(fx);

    // a 1 kHz sine at -6 dB passes the 20 Hz to 20 kHz band and the limiter
    double error = 0.0;

    for (int block = 0; block < 20; ++block)
    {
        auto b = makeBuffer(0.0f, BlockSize);

        for (int i = 0; i < BlockSize; ++i)
        {
            // The phase counts samples over all blocks, so the sine runs on without a jump: block
            // 1 starts at sample 256. A jump would click and raise the measured peak.
            const auto s = static_cast<float>(
                0.5 * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * (block * BlockSize + i) / Rate));
            b.setSample(0, i, s);
            b.setSample(1, i, s);
        }

        renderChainBlock(*chain, b);

        // The first 11 blocks, about 64 ms, are left out while the filters settle. A period is
        // 44.1 samples, so each 256-sample block holds several peaks to measure.
        if (block > 10)
            error = std::max(error, static_cast<double>(b.getMagnitude(0, 0, BlockSize)) - 0.5);
    }

    EXPECT_LT(std::abs(error), 0.01);
}

TEST_F(ShapeEffectsTest, SaturatorAmountFollowsTheGain)
{
    struct Case
    {
        float gainDb, amount, factor;
    };

    // below 0 dB the amount would turn negative and divide by zero
    for (const auto& c : {Case{0.0f, 0.0f, 0.0f}, Case{60.0f, 0.99f, 198.0f}, Case{61.0f, 0.999f, 1998.0f},
                          Case{-20.0f, 0.0f, 0.0f}, Case{-120.0f, 0.0f, 0.0f}})
    {
        auto* fx = makeShape();
        fx->setAttribute(ShapeFX::Mode, 6.0f, None);
        fx->setAttribute(ShapeFX::Gain, c.gainDb, None);
        EXPECT_NEAR(fx->getSaturator().getAmount(), c.amount, 1.0e-4) << c.gainDb;
        // The factor is 2a / (1 - a) for the amount a: 0.99 gives 1.98 / 0.01 = 198, and 0.999
        // gives 1998. Close to 1 a tiny rounding error in a moves the factor a lot, so the
        // tolerance grows with the factor; the constant part serves the cases where it is 0.
        EXPECT_NEAR(fx->getSaturator().getFactor(), c.factor, c.factor * 1.0e-3 + 1.0e-4) << c.gainDb;
        EXPECT_TRUE(std::isfinite(fx->getAutogainFactor()));
    }
}

TEST_F(ShapeEffectsTest, AttributeEdges)
{
    auto* fx = makeShape();

    struct Case
    {
        int index;
        float value, expected;
    };

    // The cases share one effect and depend on their order. The first sets mode 5, and the
    // rejected modes 34, -1 and 1.0e9 must then leave that 5 in place, whereas 33 is still
    // accepted. Other parameters are clamped instead of rejected: a high pass of 5 becomes 20, and
    // a gain of -140 becomes -100.
    for (const auto& c :
         {Case{ShapeFX::Mode, 5.0f, 5.0f}, Case{ShapeFX::Mode, 34.0f, 5.0f}, Case{ShapeFX::Mode, -1.0f, 5.0f},
          Case{ShapeFX::Mode, 1.0e9f, 5.0f}, Case{ShapeFX::Mode, 33.0f, 33.0f}, Case{ShapeFX::Oversampling, 0.0f, 1.0f},
          Case{ShapeFX::Oversampling, -4.0f, 1.0f}, Case{ShapeFX::Oversampling, 4.0f, 4.0f},
          Case{ShapeFX::HighPass, 5.0f, 20.0f}, Case{ShapeFX::LowPass, 0.0f, 20.0f},
          Case{ShapeFX::Gain, -140.0f, -100.0f}, Case{ShapeFX::Gain, 6.0f, 6.0f}, Case{ShapeFX::Autogain, 0.4f, 0.0f},
          Case{ShapeFX::Drive, 12.0f, 12.0f}})
    {
        fx->setAttribute(c.index, c.value, None);
        EXPECT_NEAR(fx->getAttribute(c.index), c.expected, 1.0e-4) << c.index << " " << c.value;
    }

    // A stage doubles the rate, so the result is a power of two: factor 1 needs no stage and 16
    // needs 4. Factor 3 lies between one and two stages and gets 2. NaN must end up as 0 stages.
    EXPECT_EQ(ShapeFX::getStagesForFactor(1.0f), 0);
    EXPECT_EQ(ShapeFX::getStagesForFactor(3.0f), 2);
    EXPECT_EQ(ShapeFX::getStagesForFactor(16.0f), 4);
    EXPECT_EQ(ShapeFX::getStagesForFactor(1024.0f), 4) << "the oversampler has at most four stages";
    EXPECT_EQ(ShapeFX::getStagesForFactor(std::nanf("")), 0);
}

TEST_F(ShapeEffectsTest, BitReductionAndMutedGain)
{
    auto* fx = makeShape();
    makeTransparent(*fx);
    fx->setAttribute(ShapeFX::Reduce, 16.0f, None);
    auto b = makeBuffer(0.3f, BlockSize);
    renderChainBlock(*chain, b);
    // The reduction leaves such coarse steps that 0.3 lands on 0.5.
    EXPECT_FLOAT_EQ(b.getSample(0, 10), 0.5f);
    EXPECT_FLOAT_EQ(b.getSample(1, 10), 0.5f);

    // no gain: the autogain factor is 0 and the quantiser divides by nothing
    fx->setAttribute(ShapeFX::Gain, -100.0f, None);
    EXPECT_EQ(fx->getAutogainFactor(), 0.0f);

    // The gain change needs time to take effect, so 30 blocks, about 174 ms, pass before the
    // output is judged. The buffer is refilled each time because rendering overwrites it.
    for (int i = 0; i < 30; ++i)
    {
        b = makeBuffer(0.3f, BlockSize);
        renderChainBlock(*chain, b);
    }

    EXPECT_TRUE(std::isfinite(b.getSample(0, 0)));
    EXPECT_NEAR(b.getMagnitude(0, BlockSize), 0.0f, 1.0e-6f);
}

TEST_F(ShapeEffectsTest, OversamplingDelaysTheDryPath)
{
    auto* fx = makeShape();
    makeTransparent(*fx);
    fx->setAttribute(ShapeFX::Oversampling, 4.0f, None);
    EXPECT_EQ(fx->getNumOversamplingStages(), 2);
    const int latency = fx->getOversamplingLatency();
    // The latency serves as a sample index further down, so the test stops here unless it is
    // positive and well inside one block.
    ASSERT_GT(latency, 0);
    ASSERT_LT(latency, BlockSize / 2);

    // the same factor again changes nothing else
    fx->setAttribute(ShapeFX::Mix, 0.5f, None);
    fx->setAttribute(ShapeFX::Oversampling, 4.0f, None);
    EXPECT_EQ(fx->getAttribute(ShapeFX::Mix), 0.5f);
    EXPECT_EQ(fx->getOversamplingLatency(), latency);

    // the mix ramp settles, then only the dry half is fed (wet muted by gain)
    fx->setAttribute(ShapeFX::Gain, -100.0f, None);

    for (int i = 0; i < 30; ++i)
    {
        auto b = makeBuffer(0.0f, BlockSize);
        renderChainBlock(*chain, b);
    }

    auto b = makeBuffer(0.0f, BlockSize);
    // With the wet half muted, a single 1.0 at sample 0 shows where the dry half comes out. At a
    // mix of 0.5 it must appear as 0.5 at the latency position and not at sample 0; an undelayed
    // dry signal would no longer line up with the oversampled one.
    b.setSample(0, 0, 1.0f);
    renderChainBlock(*chain, b);
    EXPECT_NEAR(b.getSample(0, latency), 0.5f, 1.0e-5f);
    EXPECT_NEAR(b.getSample(0, 0), 0.0f, 1.0e-5f);
}

TEST_F(ShapeEffectsTest, StateRoundTripAndMissingProperties)
{
    auto* fx = makeShape();
    fx->setAttribute(ShapeFX::Mode, 3.0f, None);
    fx->setAttribute(ShapeFX::Gain, 12.0f, None);
    fx->setAttribute(ShapeFX::Mix, 0.25f, None);
    fx->setAttribute(ShapeFX::Oversampling, 2.0f, None);
    // The curve is moved off its initial line, so that a load which dropped the table would be
    // noticed in the comparison below.
    fx->getTableUnchecked(0)->addTablePoint(0.5f, 0.8f);
    fx->getTableUnchecked(0)->fillLookUpTable();
    const auto v = fx->saveToValueTree();
    EXPECT_TRUE(v.hasProperty("Curve"));
    EXPECT_FLOAT_EQ(static_cast<float>(v.getProperty("Gain")), 12.0f);
    // The values and the curve are copied out here because the next makeShape() builds another
    // chain; nothing after it reads fx.
    float expected[ShapeFX::numParameters];

    for (int i = 0; i < ShapeFX::numParameters; ++i)
        expected[i] = fx->getAttribute(i);

    const auto curve = fx->getTableUnchecked(0)->exportData();

    auto* other = makeShape();
    other->loadFromValueTree(v);

    for (int i = 0; i < ShapeFX::numParameters; ++i)
        EXPECT_NEAR(other->getAttribute(i), expected[i], 1.0e-4) << i;

    EXPECT_EQ(other->getTableUnchecked(0)->exportData(), curve);

    auto stripped = v.createCopy();

    for (const char* p : {"HighPass", "Mix", "Mode", "Oversampling"})
        stripped.removeProperty(p, nullptr);

    // The receiving effect already holds mode 3, mix 0.25 and oversampling 2 from the first load.
    // A missing property must therefore reset its parameter, not leave the old value standing.
    other->loadFromValueTree(stripped);
    EXPECT_EQ(other->getAttribute(ShapeFX::HighPass), 20.0f);
    EXPECT_EQ(other->getAttribute(ShapeFX::Mix), 0.0f) << "a missing mix is fully dry";
    EXPECT_EQ(other->getAttribute(ShapeFX::Mode), 0.0f);
    EXPECT_EQ(other->getAttribute(ShapeFX::Oversampling), 1.0f);
}

TEST_F(ShapeEffectsTest, DisplayCurveFollowsTheTable)
{
    auto* fx = makeShape();
    fx->setAttribute(ShapeFX::Mode, 2.0f, None);
    fx->updateDisplayCurve();
    const float* values = nullptr;
    int n = 0;
    float normalise = 0.0f;
    fx->getWaveformTableValues(0, values, n, normalise);
    ASSERT_EQ(n, 512);
    // The 512 points run upwards from -1, and point i stands for the input i / 256 - 1. Point 0 is
    // thus atan(-1), and point 256 is the shape at 0.
    EXPECT_NEAR(values[0], std::atan(-1.0f), 1.0e-6);
    EXPECT_NEAR(values[256], 0.0f, 1.0e-6);
    EXPECT_EQ(normalise, fx->getAutogainFactor());
}

//==============================================================================
TEST_F(ShapeEffectsTest, PolyshapeVoiceShaping)
{
    const float x = 0.3f;

    struct Case
    {
        const char* name;
        float drive, mode, bias, expected;
    };

    const float d6 = std::pow(10.0f, 6.0f / 20.0f);

    // The linear shape is expected to give x * (g + 1) / (1 + 0.03162 * g), with g the drive as a
    // gain factor. At 0 dB g is 1, and 0.3 becomes 0.6 / 1.03162 = 0.5816. At 6 dB g is 1.9953,
    // which gives 0.8986 / 1.0631 = 0.8453. At -100 dB g counts as 0 and x comes back unchanged.
    // The sine and tancos cases use the same divisor without adding the input.
    for (const auto& c :
         {Case{"linear, g = 1", 0.0f, 1.0f, 0.0f, 2.0f * x / 1.03162f},
          Case{"sin", 0.0f, 4.0f, 0.0f, std::sin(x) / 1.03162f}, Case{"no drive: g = 1 - m", -100.0f, 1.0f, 0.0f, x},
          Case{"6 dB", 6.0f, 1.0f, 0.0f, x * (d6 + 1.0f) / (1.0f + 0.03162f * d6)},
          Case{"tancos", 0.0f, 9.0f, 0.0f, std::atan(2.0f * x) * std::cos(x * 0.5f) / 1.03162f},
          Case{"out of range keeps linear", 0.0f, 40.0f, 0.0f, 2.0f * x / 1.03162f}})
    {
        // The case with mode 40 relies on a new effect: the rejected mode leaves the initial
        // linear one in force.
        auto* fx = makePolyshape();
        fx->setAttribute(PolyshapeFX::Drive, c.drive, None);
        fx->setAttribute(PolyshapeFX::Mode, c.mode, None);
        const auto b = renderVoice(*fx, x);
        EXPECT_NEAR(b.getSample(0, 10), c.expected, 1.0e-5) << c.name;
        EXPECT_NEAR(b.getSample(1, 63), c.expected, 1.0e-5) << c.name;
    }
}

TEST_F(ShapeEffectsTest, PolyshapeVoicesTablesAndState)
{
    auto* big = makePolyshape(300);
    EXPECT_EQ(big->getNumProcessedVoices(), 256);
    EXPECT_EQ(big->getShapeNames()[33], "Asymetrical Curve");

    // a voice beyond the cap passes untouched
    auto untouched = renderVoice(*big, 0.3f, 280);
    EXPECT_EQ(untouched.getSample(0, 5), 0.3f);

    auto* fx = makePolyshape();
    // These shapes are read from tables, hence the wider tolerance than for the computed ones.
    EXPECT_NEAR(fx->getShaper(32)->getSingleValue(-0.5f), -0.5f, 2.0e-3);
    EXPECT_NEAR(fx->getShaper(33)->getSingleValue(0.0f), 0.0f, 2.0e-3);
    EXPECT_NEAR(fx->getShaper(33)->getSingleValue(-1.0f), -1.0f, 2.0e-3);

    // the asymmetrical curve runs the DC filter: a constant dies away
    fx->setAttribute(PolyshapeFX::Mode, 33.0f, None);
    // The voice is started once, outside the loop, so the 400 blocks run as one note of 25600
    // samples, a bit over half a second. The renderVoice() helper would start it again for each
    // block.
    fx->startVoice(1, makeNoteOn(60, 100));
    float last = 1.0f;

    for (int i = 0; i < 400; ++i)
    {
        auto b = makeBuffer(0.2f, 64);
        fx->renderVoice(1, b, 0, 64);
        last = b.getSample(0, 63);
    }

    EXPECT_LT(std::abs(last), 0.05f);

    fx->setAttribute(PolyshapeFX::Bias, 0.1f, None);
    // Here 1 switches oversampling on and brings latency, unlike in ShapeFX, where the value is
    // the factor and 1 means no stages.
    fx->setAttribute(PolyshapeFX::Oversampling, 1.0f, None);
    fx->setAttribute(PolyshapeFX::Drive, 3.0f, None);
    EXPECT_GT(fx->getOversamplingLatency(), 0);
    auto v = fx->saveToValueTree();
    // The spelling of this property belongs to the saved format; changing it would cut off the
    // curves in existing states.
    EXPECT_TRUE(v.hasProperty("AsymetricalCurve"));
    v.removeProperty("Bias", nullptr);

    auto* other = makePolyshape();
    other->loadFromValueTree(v);
    EXPECT_EQ(other->getAttribute(PolyshapeFX::Bias), 0.0f);
    EXPECT_EQ(other->getAttribute(PolyshapeFX::Mode), 33.0f);
    EXPECT_EQ(other->getAttribute(PolyshapeFX::Oversampling), 1.0f);
    EXPECT_NEAR(other->getAttribute(PolyshapeFX::Drive), 3.0f, 1.0e-4);
}

TEST_F(ShapeEffectsTest, PolyshapeOversamplingStaysClose)
{
    auto* fx = makePolyshape();
    fx->setAttribute(PolyshapeFX::Oversampling, 1.0f, None);
    fx->startVoice(0, makeNoteOn(60, 100));
    const int latency = fx->getOversamplingLatency();
    float out = 0.0f;

    // a settled constant through the oversampled linear shape keeps its gain
    for (int i = 0; i < 20; ++i)
    {
        // The same constant goes in for 20 blocks and the last sample is kept, by which time the
        // start-up of the oversampling filters has passed. The drive factor is 1, so 0.1 must come
        // out as 0.2 / 1.03162 = 0.1939.
        auto b = makeBuffer(0.1f, 64);
        fx->renderVoice(0, b, 0, 64);
        out = b.getSample(0, 63);
    }

    EXPECT_GT(latency, 0);
    EXPECT_NEAR(out, 0.2f / 1.03162f, 1.0e-3);
}

TEST_F(ShapeEffectsTest, SettingsChangeWhileTheAudioThreadRenders)
{
    auto& c = makeChain();
    auto* shape = addEffect<ShapeFX>(c, "Shape");
    auto* poly = addEffect<PolyshapeFX>(c, "Poly", NumVoices);
    auto* harmonic = addEffect<HarmonicFilter>(c, "Harmonic", NumVoices);
    c.prepareToPlay(Rate, BlockSize);

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};

    // The thread works on the locals of this test by reference, so it has to be joined before they
    // go out of scope.
    std::thread audio(
        [&]
        {
            for (int block = 0; running.load(); ++block)
            {
                auto b = noise(BlockSize, block);

                // Every fourth block starts a note on the very voice that is rendered below; the
                // blocks between render their voice without a new start.
                if (block % 4 == 0)
                {
                    poly->startVoice(block % NumVoices, makeNoteOn(40 + block % 30, 100));
                    harmonic->startVoice(block % NumVoices, makeNoteOn(40 + block % 30, 100));
                }

                renderChainBlock(c, b);
                poly->renderVoice(block % NumVoices, b, 0, BlockSize);
                harmonic->renderVoice(block % NumVoices, b, 0, BlockSize);

                for (int ch = 0; ch < 2; ++ch)
                    if (!std::isfinite(b.getSample(ch, BlockSize - 1)))
                        finite = false;
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        // The settings repeat with different periods (5, 34, 9, 13, 3 and so on), so the 300
        // passes meet many combinations. The factor steps through 1, 2, 4, 8 and 16, and the mode
        // through 0 to 33.
        shape->setAttribute(ShapeFX::Oversampling, static_cast<float>(1 << (i % 5)), None);
        shape->setAttribute(ShapeFX::Mode, static_cast<float>(i % 34), None);
        shape->setAttribute(ShapeFX::HighPass, 20.0f + static_cast<float>(i % 9) * 100.0f, None);
        shape->setAttribute(ShapeFX::Gain, static_cast<float>(i % 13), None);
        shape->setAttribute(ShapeFX::Mix, static_cast<float>(i % 3) * 0.5f, None);
        poly->setAttribute(PolyshapeFX::Mode, static_cast<float>(i % 34), None);
        poly->setAttribute(PolyshapeFX::Oversampling, static_cast<float>(i % 2), None);
        poly->setAttribute(PolyshapeFX::Drive, static_cast<float>(i % 20), None);
        harmonic->setAttribute(BaseHarmonicFilter::NumFilterBands, 1.0f + static_cast<float>(i % 5), None);
        harmonic->setAttribute(BaseHarmonicFilter::QFactor, 4.0f + static_cast<float>(i % 20), None);
        harmonic->setAttribute(BaseHarmonicFilter::Crossfade, static_cast<float>(i % 11) / 10.0f, None);
        std::this_thread::yield();
    }

    // This must come before join(), since the render loop has no other way to end.
    running = false;
    audio.join();
    EXPECT_TRUE(finite.load());
}

} // namespace
} // namespace test
} // namespace runa

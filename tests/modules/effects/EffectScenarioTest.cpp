// Effects of a sine generator in a master chain, playing notes: the
// output with the effect against the same scene without it, the filter's
// switch to one filter per voice, and the equaliser's impulse response
// against JUCE's biquad formulas.

#include "modules/core/Builder.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/ShapeFX.h"
#include "modules/synth/SineSynth.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// Scene::render and the tests below pass this same length to prepareToPlay and to the render
// calls, so a change here moves the sample counts worked out further down.
constexpr int BlockSize = 512;
constexpr double Rate = 44100.0;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** A sine generator in a master chain with an optional effect of its own,
    set up by a function; three notes in the first block. */
struct Scene
{
    // Builds the scene in a fixed order: generator, effect, prepareToPlay, then setUp. The effect
    // is therefore already prepared when setUp changes its attributes or loads an impulse into it.
    // An empty setUp is skipped, and without an effect type the same scene serves as the dry
    // reference.
    explicit Scene(const char* effectType = nullptr, std::function<void(Processor&)> setUp = {}) : builder(&mc)
    {
        synth = dynamic_cast<SineSynth*>(builder.create(&mc.getChain(), "SineSynth"));

        if (effectType != nullptr)
            effect = builder.create(synth, effectType, ModulatorSynth::FxChain);

        mc.prepareToPlay(Rate, BlockSize);

        if (effect != nullptr && setUp)
            setUp(*effect);
    }

    /** The left channel of the rendered blocks. */
    std::vector<float> render(int numBlocks)
    {
        std::vector<float> out;
        juce::AudioSampleBuffer b(2, BlockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            auto& events = mc.getMasterEventBuffer();

            if (block == 0)
            {
                // Each note number doubles as event id and time stamp. The notes therefore start
                // at samples 57, 64 and 69 of the first block, in ascending order and with
                // distinct ids.
                for (int n : {57, 64, 69})
                {
                    RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(n), 100, 1);
                    e.setEventId(static_cast<std::uint16_t>(n));
                    e.setTimeStamp(n);
                    events.addEvent(e);
                }
            }

            b.clear();
            // The chain is rendered before the generator, because the generator is handed the
            // chain's own event buffer and not the master buffer filled above.
            mc.getChain().renderBlock(b, events);
            synth->renderBlock(b, mc.getChain().getEventBuffer());
            // The same buffer is used again in the next block, so without this the three notes
            // would start anew every 512 samples.
            events.clear();
            out.insert(out.end(), b.getReadPointer(0), b.getReadPointer(0) + BlockSize);
        }

        return out;
    }

    // Must stay declared above builder: members are initialised in the order of declaration, and
    // builder is constructed with the address of mc.
    MasterChainController mc{16};
    raw::Builder builder;
    SineSynth* synth = nullptr;
    Processor* effect = nullptr;
};

TEST(EffectScenario, EffectsAgainstTheDrySceneFedByTheGenerator)
{
    // The reference is rendered once, 12 blocks or 6144 samples, by a temporary Scene. Each case
    // below plays the same notes, so equal indices mean equal times.
    const auto dry = Scene().render(12);
    double level = 0.0;

    for (float v : dry)
        level = std::max(level, static_cast<double>(std::abs(v)));

    // Guards the comparison: two silent renders would match at any factor.
    ASSERT_GT(level, 0.05) << "the generator sounds";

    struct Case
    {
        const char* name;
        const char* type;
        std::function<void(Processor&)> setUp;
        // A wet sample has to equal factor times the dry sample, within the tolerance. A tolerance
        // of 0 asks for exactly the same value.
        float factor;
        float tolerance;
    };

    // Mutes the dry path and sets the wet gain to a half, as 10^(-6.0206 / 20) = 0.5. The impulse
    // is 1 in the first of its 64 samples on both channels and 0 after that, so the output is a
    // scaled copy of the input without delay. With the other half from the convolution the case
    // expects 0.25.
    const auto unitImpulse = [](Processor& p)
    {
        auto& fx = dynamic_cast<ConvolutionEffect&>(p);
        fx.setAttribute(ConvolutionEffect::DryGain, -100.0f, None);
        fx.setAttribute(ConvolutionEffect::WetGain, -6.0206f, None);
        juce::AudioSampleBuffer unit(2, 64);
        unit.clear();
        unit.setSample(0, 0, 1.0f);
        unit.setSample(1, 0, 1.0f);
        fx.getBuffer().loadBuffer(unit, Rate);
    };

    // With these three settings the shaper must hand its input through unchanged, which its case
    // checks with a tolerance of 0.
    const auto transparentShape = [](Processor& p)
    {
        p.setAttribute(ShapeFX::BypassFilters, 1.0f, None);
        p.setAttribute(ShapeFX::LimitInput, 0.0f, None);
        p.setAttribute(ShapeFX::Mode, 1.0f, None);
    };

    const Case cases[] = {
        // a unit impulse gives half the input times the wet gain
        {"convolution", "Convolution", unitImpulse, 0.5f * 0.5f, 1.0e-3f},
        {"shape", "ShapeFX", transparentShape, 1.0f, 0.0f},
        {"eq without bands", "CurveEq", {}, 1.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no voice or filter state carries over from the one before.
        Scene s(c.type, c.setUp);
        ASSERT_NE(s.effect, nullptr);
        // The comparison leaves out the first 4 x 512 = 2048 samples and covers the remaining
        // 4096.
        const auto wet = s.render(12);

        // the convolution's gain ramp settles within the first blocks
        for (size_t i = 4 * BlockSize; i < wet.size(); ++i)
            ASSERT_NEAR(wet[i], c.factor * dry[i], c.tolerance) << i;
    }
}

// The expected result depends on the modulator in the frequency chain: AHDSR and Velocity turn the
// filter polyphonic, while an LFO or an empty chain leaves it with one filter for all voices.
TEST(EffectScenario, FilterTurnsPolyphonicWithAnEnvelopeOnTheFrequency)
{
    struct Case
    {
        // Null stands for an empty frequency chain; the trace then reads "none", as a string can't
        // be built from a null pointer.
        const char* modulator;
        bool polyphonic;
    };

    for (const auto& c : {Case{nullptr, false}, Case{"AHDSR", true}, Case{"LFO", false}, Case{"Velocity", true}})
    {
        SCOPED_TRACE(c.modulator != nullptr ? c.modulator : "none");
        MasterChainController mc(16);
        raw::Builder builder(&mc);
        auto* synth = dynamic_cast<SineSynth*>(builder.create(&mc.getChain(), "SineSynth"));
        auto* filter =
            dynamic_cast<PolyFilterEffect*>(builder.create(synth, "PolyphonicFilter", ModulatorSynth::FxChain));
        ASSERT_NE(filter, nullptr);

        if (c.modulator != nullptr)
        {
            ASSERT_NE(builder.create(filter, c.modulator, PolyFilterEffect::FrequencyChain), nullptr);
        }

        // Checked ahead of prepareToPlay: adding the modulator alone has to make the switch.
        EXPECT_EQ(filter->isPolyphonic(), c.polyphonic);
        filter->setAttribute(PolyFilterEffect::Frequency, 800.0f, None);
        mc.prepareToPlay(Rate, BlockSize);

        juce::AudioSampleBuffer b(2, BlockSize);
        RunaEvent e(RunaEvent::Type::NoteOn, 60, 100, 1);
        e.setEventId(1);
        mc.getMasterEventBuffer().addEvent(e);
        float peak = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
            b.clear();
            mc.getChain().renderBlock(b, mc.getMasterEventBuffer());
            synth->renderBlock(b, mc.getChain().getEventBuffer());
            // Keeps the one note-on from being played again in the next seven blocks.
            mc.getMasterEventBuffer().clear();
            peak = std::max(peak, b.getMagnitude(0, 0, BlockSize));
        }

        // An output that grows to infinity fails here, and a filter that lets nothing through
        // fails the next check.
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.01f);
    }
}

/** |H(f)| of a normalised biquad (b0 b1 b2 a1 a2). */
double biquadMagnitude(const juce::IIRCoefficients& c, double f)
{
    // This is z to the power of -1, so each factor of it stands for one sample of delay. At f = 0
    // it is 1 and the result becomes |(b0 + b1 + b2) / (1 + a1 + a2)|.
    const std::complex<double> z = std::polar(1.0, -juce::MathConstants<double>::twoPi * f / Rate);
    const auto num = static_cast<double>(c.coefficients[0]) + static_cast<double>(c.coefficients[1]) * z +
                     static_cast<double>(c.coefficients[2]) * z * z;
    // The leading 1.0 is a0, which JUCE has divided out of the five stored coefficients.
    const auto den = 1.0 + static_cast<double>(c.coefficients[3]) * z + static_cast<double>(c.coefficients[4]) * z * z;
    return std::abs(num / den);
}

TEST(EffectScenario, ThreeBandsGiveTheProductOfTheirBiquads)
{
    MasterChainController mc(16);
    auto* eq = new CurveEq(&mc, "EQ");
    mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
    eq->prepareToPlay(Rate, BlockSize);

    struct Band
    {
        int type;
        float frequency, q, gainDb;
    };

    const Band bands[] = {{CurveEq::LowShelf, 150.0f, 0.7f, 6.0f},
                          {CurveEq::Peak, 1000.0f, 2.0f, -8.0f},
                          {CurveEq::HighShelf, 6000.0f, 0.8f, 3.5f}};

    for (int i = 0; i < 3; ++i)
    {
        eq->addFilterBand(bands[i].frequency, 1.0);
        // The attributes of all bands share one index range. Band i starts at i * BandOffset, and
        // the band has to be added before its attributes can be addressed.
        const int o = i * CurveEq::BandOffset;
        eq->setAttribute(o + CurveEq::Type, static_cast<float>(bands[i].type), None);
        eq->setAttribute(o + CurveEq::Freq, bands[i].frequency, None);
        eq->setAttribute(o + CurveEq::Q, bands[i].q, None);
        eq->setAttribute(o + CurveEq::Gain, bands[i].gainDb, None);
    }

    // the bands glide to their settings over silence first
    juce::AudioSampleBuffer b(2, BlockSize);

    for (int i = 0; i < 40; ++i)
    {
        // applyEffect works in place, so the buffer is emptied before each pass. The 40 blocks are
        // 20480 samples, about 0.46 seconds, for the glide.
        b.clear();
        eq->applyEffect(b, 0, BlockSize);
    }

    // 8192 samples, about 186 ms. The sum over the response is cut off here, so the filters'
    // ringing has to have died away by then.
    constexpr int Length = 16 * BlockSize;
    std::vector<float> response;

    for (int block = 0; block < Length / BlockSize; ++block)
    {
        b.clear();

        // Only the first block carries the impulse. The later ones are fed silence and collect the
        // rest of the response from the filter state.
        if (block == 0)
            b.setSample(0, 0, 1.0f);

        eq->applyEffect(b, 0, BlockSize);
        response.insert(response.end(), b.getReadPointer(0), b.getReadPointer(0) + BlockSize);
    }

    for (double f : {40.0, 100.0, 150.0, 300.0, 700.0, 1000.0, 1500.0, 3000.0, 6000.0, 10000.0, 16000.0})
    {
        // The Fourier sum of the response at one frequency, computed directly so that f need not
        // fall on an FFT bin.
        std::complex<double> h = 0.0;

        for (int n = 0; n < Length; ++n)
            h += static_cast<double>(response[static_cast<size_t>(n)]) *
                 std::polar(1.0, -juce::MathConstants<double>::twoPi * f * n / Rate);

        // Filters in series multiply their magnitudes, so the three bands' responses are gathered
        // as a product.
        double expected = 1.0;

        for (const auto& band : bands)
        {
            // JUCE's shelf and peak formulas take a linear factor: 6 dB becomes 1.995 and -8 dB
            // becomes 0.398.
            const double g = std::pow(10.0, band.gainDb / 20.0);
            juce::IIRCoefficients c;

            if (band.type == CurveEq::LowShelf)
                c = juce::IIRCoefficients::makeLowShelf(Rate, band.frequency, band.q, static_cast<float>(g));
            else if (band.type == CurveEq::HighShelf)
                c = juce::IIRCoefficients::makeHighShelf(Rate, band.frequency, band.q, static_cast<float>(g));
            else
                c = juce::IIRCoefficients::makePeakFilter(Rate, band.frequency, band.q, static_cast<float>(g));

            expected *= biquadMagnitude(c, f);
        }

        // In decibels the tolerance is relative: 0.01 dB is about 0.12 % at every frequency,
        // whether the bands boost or cut there.
        EXPECT_NEAR(20.0 * std::log10(std::abs(h)), 20.0 * std::log10(expected), 0.01) << f << " Hz";
    }
}

} // namespace
} // namespace test
} // namespace runa

// The harmonic filters: band counts, tuning, the two spectra and the state.

#include "modules/effects/HarmonicFilter.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

// The tests build a module through make, drive it with attributes, slider packs and notes, and
// read the result from its banks or the rendered buffer. Packs 0 and 1 hold the two spectra, and
// pack 2 holds their mix.
class HarmonicFilterTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;

    // The effect is handed to the chain's handler as a raw pointer, so callers must not delete it.
    // prepareToPlay comes after the add so that the new effect receives Rate too.
    template <class T, typename... Args>
    T* make(Args... args)
    {
        auto& c = makeChain();
        auto* fx = new T(mc.get(), "Harmonic", args...);
        c.getHandler()->add(fx, nullptr);
        c.prepareToPlay(Rate, 256);
        return fx;
    }

    // A fixed seed gives the same samples on each run. The values lie in -0.5 up to 0.5, and the
    // two channels differ, which lets a test tell left from right.
    static juce::AudioSampleBuffer noise(int numSamples, int seed)
    {
        juce::Random r(seed);
        juce::AudioSampleBuffer b(2, numSamples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample(c, i, r.nextFloat() - 0.5f);

        return b;
    }

    // Sets the sliders of both source spectra to 0 dB. It covers just the sliders that exist at
    // the time of the call, so the tests choose the band count first.
    static void flatten(BaseHarmonicFilter& fx)
    {
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < fx.getSliderPackUnchecked(p)->getNumSliders(); ++i)
                fx.getSliderPackUnchecked(p)->setValue(i, 0.0f, juce::dontSendNotification);
    }
};

TEST_F(HarmonicFilterTest, BandCountChoices)
{
    auto* fx = make<HarmonicFilter>(NumVoices);
    EXPECT_EQ(fx->getAttribute(BaseHarmonicFilter::NumFilterBands), 1.0f);
    EXPECT_EQ(fx->getAttribute(BaseHarmonicFilter::QFactor), 12.0f);
    EXPECT_EQ(fx->getAttribute(BaseHarmonicFilter::Crossfade), 0.5f);
    EXPECT_EQ(fx->getDefaultAttribute(2), 1.0f);
    EXPECT_EQ(fx->getNumChildren(), 1);
    EXPECT_EQ(fx->getChild(0)->getId(), "X-Fade Modulation");

    struct Case
    {
        float choice, readBack;
        // In range, a choice n gives 2^(n-1) sliders: 3 gives 4 and 5 gives 16. For an invalid
        // choice packSize is whatever the row before left behind, so the order of the rows
        // matters: 0 follows 5 and still sees 16, 9 follows 2.7 and still sees 2.
        int packSize, bankBands;
    };

    // a choice outside 1..5 leaves the packs and runs one band
    for (const auto& c : {Case{3.0f, 3.0f, 4, 4}, Case{5.0f, 5.0f, 16, 16}, Case{0.0f, 0.0f, 16, 1},
                          Case{2.7f, 2.0f, 2, 2}, Case{9.0f, 9.0f, 2, 1}, Case{1.0f, 1.0f, 1, 1}})
    {
        fx->setAttribute(BaseHarmonicFilter::NumFilterBands, c.choice, None);
        // The choice is cut to a whole number, so 2.7 reads back as 2, while an invalid 9 is still
        // reported as 9.
        EXPECT_EQ(fx->getAttribute(BaseHarmonicFilter::NumFilterBands), c.readBack) << c.choice;
        EXPECT_EQ(fx->getSliderPackUnchecked(0)->getNumSliders(), c.packSize) << c.choice;
        EXPECT_EQ(fx->getSliderPackUnchecked(2)->getNumSliders(), c.packSize) << c.choice;
        EXPECT_EQ(fx->getBankForVoice(3).getNumBands(), c.bankBands) << c.choice;
    }
}

TEST_F(HarmonicFilterTest, TuningDropsHarmonicsAboveTheLimit)
{
    struct Case
    {
        double f0;
        // Band k is tuned to k times f0. At 3000 Hz the sixth harmonic, 18000 Hz, stays and the
        // seventh, 21000 Hz, is dropped, which leaves 6 of 16. At 30000 Hz the first band still
        // counts as active, so the result does not fall to 0.
        int bands, active;
    };

    for (const auto& c :
         {Case{3000.0, 16, 6}, Case{30000.0, 16, 1}, Case{440.0, 16, 16}, Case{1000.0, 4, 4}, Case{-5.0, 16, 16}})
    {
        HarmonicFilterBank bank;
        bank.setSampleRate(44100.0);
        bank.setNumBands(c.bands);
        bank.retune(c.f0);
        EXPECT_EQ(bank.getNumActiveBands(), c.active) << c.f0;

        // The negative fundamental is checked for its band count alone, as the formula below
        // describes positive frequencies. For 3000 Hz it gives tan(0.2137), about 0.217.
        if (c.f0 > 0.0)
        {
            EXPECT_NEAR(bank.getBand(0).getFrequencyTerm(), std::tan(juce::MathConstants<double>::pi * c.f0 / 44100.0),
                        1.0e-4);
        }
    }
}

TEST_F(HarmonicFilterTest, FlatSpectraPassTheLeftChannel)
{
    auto* fx = make<HarmonicFilter>(NumVoices);
    fx->setAttribute(BaseHarmonicFilter::NumFilterBands, 5.0f, None);
    flatten(*fx);
    fx->startVoice(0, makeNoteOn(48, 100));
    auto b = noise(256, 1);
    // renderVoice works in place, so the dry signal has to be copied first.
    const auto input = b;
    fx->renderVoice(0, b, 0, 256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_NEAR(b.getSample(0, i), input.getSample(0, i), 1.0e-5) << i;
        // The right input was different noise, so exact equality shows that the left result is
        // written to both channels. The comparison with the input needs a tolerance because the
        // samples pass through 16 filters.
        ASSERT_EQ(b.getSample(1, i), b.getSample(0, i)) << i;
    }
}

TEST_F(HarmonicFilterTest, CrossfadeMovesBetweenTheSpectra)
{
    auto* fx = make<HarmonicFilter>(NumVoices);
    fx->getSliderPackUnchecked(0)->setValue(0, 12.0f, juce::dontSendNotification);
    fx->getSliderPackUnchecked(1)->setValue(0, -6.0f, juce::dontSendNotification);

    struct Case
    {
        float crossfade, expectedDb;
    };

    // The mix is linear in dB, not in gain: halfway between 12 and -6 dB is 0.5 * 12 + 0.5 * -6 =
    // 3 dB. The module still has its default single band, so slider 0 is the whole spectrum.
    for (const auto& c : {Case{0.0f, 12.0f}, Case{1.0f, -6.0f}, Case{0.5f, 3.0f}})
    {
        fx->setAttribute(BaseHarmonicFilter::Crossfade, c.crossfade, None);
        EXPECT_NEAR(fx->getSliderPackUnchecked(2)->getValue(0), c.expectedDb, 1.0e-4);
        fx->startVoice(0, makeNoteOn(60, 100));
        auto b = noise(64, 2);
        fx->renderVoice(0, b, 0, 64);
        // The bank's gain is read after a started voice has rendered a block, so this checks that
        // the mix reaches the filter and not just the displayed pack.
        EXPECT_NEAR(fx->getBankForVoice(0).getBand(0).getGainDb(), c.expectedDb, 1.0e-4) << c.crossfade;
        EXPECT_NEAR(fx->getOutputValue(), c.expectedDb, 1.0e-4);
    }

    // a peak at the fundamental: a sine there gains the band's 12 dB
    fx->setAttribute(BaseHarmonicFilter::Crossfade, 0.0f, None);
    fx->setAttribute(BaseHarmonicFilter::SemiToneTranspose, 12.0f, None);
    // Note 57 is 220 Hz, and the transposition of 12 semitones doubles it to 440 Hz.
    fx->startVoice(1, makeNoteOn(57, 100));
    EXPECT_NEAR(fx->getBankForVoice(1).getFundamental(), 440.0, 1.0e-6) << "one octave above the note";
    double peak = 0.0;

    for (int block = 0; block < 100; ++block)
    {
        juce::AudioSampleBuffer b(2, 64);

        // The phase counts samples across blocks, so the sine has no jump at a block border that
        // would excite the filter again.
        for (int i = 0; i < 64; ++i)
            b.setSample(0, i,
                        0.1f * std::sin(static_cast<float>(juce::MathConstants<double>::twoPi * 440.0 *
                                                           (block * 64 + i) / Rate)));

        fx->renderVoice(1, b, 0, 64);

        // The first 81 blocks, about 118 ms, are left out while the filter settles. Half a period
        // at 440 Hz is about 50 samples, so a block of 64 always contains a crest.
        if (block > 80)
            peak = std::max(peak, static_cast<double>(b.getMagnitude(0, 0, 64)));
    }

    EXPECT_NEAR(juce::Decibels::gainToDecibels(peak / 0.1), 12.0, 0.2);
}

TEST_F(HarmonicFilterTest, SpareBankCarriesTheModuleSettings)
{
    auto* fx = make<HarmonicFilter>(NumVoices);
    fx->setAttribute(BaseHarmonicFilter::NumFilterBands, 4.0f, None);
    fx->setAttribute(BaseHarmonicFilter::QFactor, 30.0f, None);
    EXPECT_EQ(fx->getNumBanksInUse(), NumVoices);

    // Voice indices past the last voice share one extra bank, stored at index NumVoices and not
    // counted by getNumBanksInUse. It must follow the module's settings like the others, or a
    // voice sent there would sound different. Choice 4 means 8 bands.
    auto& spare = fx->getBankForVoice(NumVoices + 3);
    EXPECT_EQ(&spare, &fx->getBank(NumVoices));
    EXPECT_EQ(spare.getSampleRate(), Rate);
    EXPECT_EQ(spare.getQ(), 30.0);
    EXPECT_EQ(spare.getNumBands(), 8);

    fx->startVoice(NumVoices + 3, makeNoteOn(69, 100));
    EXPECT_NEAR(spare.getFundamental(), 440.0, 1.0e-6);
}

TEST_F(HarmonicFilterTest, MonophonicFilterFollowsTheLastNote)
{
    auto* fx = make<HarmonicMonophonicFilter>();
    EXPECT_EQ(fx->getType().toString(), "HarmonicFilterMono");
    fx->setAttribute(BaseHarmonicFilter::NumFilterBands, 2.0f, None);
    flatten(*fx);

    // The expected fundamentals are 110, 440 and 220 Hz. The last note is neither the highest nor
    // the lowest, so a rule that picks by pitch would fail.
    for (int note : {45, 69, 57})
    {
        fx->startMonophonicVoice(makeNoteOn(note, 100));
        EXPECT_NEAR(fx->getBank(0).getFundamental(), 440.0 * std::pow(2.0, (note - 69) / 12.0), 1.0e-6);
    }

    auto b = noise(128, 4);
    const auto input = b;
    fx->renderBlock(b, 0, 128);
    // With flat spectra the right output equals the left input, as in the polyphonic filter.
    EXPECT_NEAR(b.getSample(1, 100), input.getSample(0, 100), 1.0e-5);
}

TEST_F(HarmonicFilterTest, StateRoundTripAndMissingCrossfade)
{
    auto* fx = make<HarmonicFilter>(NumVoices);
    fx->setAttribute(BaseHarmonicFilter::NumFilterBands, 3.0f, None);
    fx->setAttribute(BaseHarmonicFilter::QFactor, 20.0f, None);
    fx->setAttribute(BaseHarmonicFilter::SemiToneTranspose, -5.0f, None);
    fx->setAttribute(BaseHarmonicFilter::Crossfade, 0.25f, None);
    // Slider 2 exists because choice 3 gives four sliders. The loading module starts with one
    // band, so it has to end up with a larger pack for this value to survive.
    fx->getSliderPackUnchecked(1)->setValue(2, 7.5f, juce::dontSendNotification);

    const auto v = fx->saveToValueTree();
    // The stored key is spelled with a small t, unlike the attribute's name. Saved states depend
    // on that spelling, so renaming the key would lose the value.
    EXPECT_EQ(static_cast<int>(v.getProperty("SemitoneTranspose")), -5);
    EXPECT_FALSE(v.hasProperty("SemiToneTranspose"));
    EXPECT_TRUE(v.hasProperty("RightSliderPackData"));

    auto* other = make<HarmonicFilter>(NumVoices);
    other->loadFromValueTree(v);
    EXPECT_EQ(other->getAttribute(BaseHarmonicFilter::NumFilterBands), 3.0f);
    EXPECT_EQ(other->getAttribute(BaseHarmonicFilter::QFactor), 20.0f);
    EXPECT_EQ(other->getAttribute(BaseHarmonicFilter::SemiToneTranspose), -5.0f);
    EXPECT_EQ(other->getAttribute(BaseHarmonicFilter::Crossfade), 0.25f);
    EXPECT_NEAR(other->getSliderPackUnchecked(1)->getValue(2), 7.5f, 1.0e-4);

    auto stripped = v.createCopy();
    stripped.removeProperty("CrossfadeValue", nullptr);
    other->loadFromValueTree(stripped);
    // A missing value loads as 0. It is neither the constructor's 0.5 nor the 0.25 loaded just
    // before.
    EXPECT_EQ(other->getAttribute(BaseHarmonicFilter::Crossfade), 0.0f);
}

} // namespace
} // namespace test
} // namespace runa

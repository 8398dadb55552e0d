// The sound generator base: attributes, voice limit, balance, kill fade,
// children, state and the small services around them.

#include "frontend/LockHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestSynths.h"

#include <cmath>
#include <limits>

namespace runa
{
namespace test
{

namespace
{

// The synths made here keep their constructed attribute values and are not prepared by the helper.
// Tests that depend on a sample rate call prepareToPlay themselves.
class ModulatorSynthBaseTest : public ModuleTest
{
protected:
    TestSynth* makeSynth(bool withEnvelope = true, int numVoices = 8, const juce::String& id = "Synth")
    {
        return make<TestSynth>(id, numVoices, withEnvelope);
    }
};

// Default and current values are separate things. Gain starts at 0.25 although its default is 1.0,
// and the voice limit starts at the 8 voices the synth was made with although its default is 64.
TEST_F(ModulatorSynthBaseTest, ConstructionGivesQuarterGainAlthoughTheDefaultIsUnity)
{
    auto* s = makeSynth();

    const float expectedDefaults[] = {1.0f, 0.0f, 64.0f, 20.0f};
    const float expectedValues[] = {0.25f, 0.0f, 8.0f, 20.0f};

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->getDefaultAttribute(i), expectedDefaults[i]);
        EXPECT_EQ(s->getAttribute(i), expectedValues[i]);
    }

    // Reading an unknown index gives 0 instead of failing, for indexes past the end as well as
    // negative ones.
    EXPECT_EQ(s->getAttribute(4), 0.0f);
    EXPECT_EQ(s->getAttribute(-1), 0.0f);

    // attribute indexes outside 0..3 change nothing
    s->setAttribute(7, 3.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(s->getGain(), 0.25f);

    EXPECT_EQ(s->getParameterId(0), juce::Identifier("Gain"));
    EXPECT_EQ(s->getParameterId(3), juce::Identifier("KillFadeTime"));
    EXPECT_EQ(s->getNumParameters(), 4);

    EXPECT_EQ(s->getEditorStateId(ModulatorSynth::OverviewFolded), juce::Identifier("OverviewFolded"));
    EXPECT_EQ(s->getEditorStateId(ModulatorSynth::EffectChainShown), juce::Identifier("EffectChainShown"));
}

// The request is clamped to 2..256 and cut to a whole number, so 9.9 is stored as 9. The
// multiplier affects only the effective limit: 100 * 0.125 = 12.5 becomes 12. With a reduced
// multiplier 16 * 0.25 = 4 is raised to 8, while at multiplier 1.0 a limit of 2 stands.
TEST_F(ModulatorSynthBaseTest, VoiceLimitIsClampedAndScaledByTheVoiceAmountMultiplier)
{
    struct Case
    {
        int voiceAmountSetting; // 1 -> multiplier 1.0, 4 -> 0.25, 8 -> 0.125
        float requested;
        float expectedLimit;
        int expectedEffective;
    };

    const Case cases[] = {
        {1, 1.0f, 2.0f, 2},      {1, -5.0f, 2.0f, 2},   {1, 300.0f, 256.0f, 256}, {1, 64.0f, 64.0f, 64},
        {4, 16.0f, 16.0f, 8},    {4, 64.0f, 64.0f, 16}, {4, 8.0f, 8.0f, 8},       {8, 8.0f, 8.0f, 8},
        {8, 100.0f, 100.0f, 12}, {4, 9.9f, 9.0f, 8},    {2, 256.0f, 256.0f, 128},
    };

    auto* s = makeSynth();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.voiceAmountSetting) + " / " + juce::String(c.requested));
        mc->setVoiceAmountSetting(c.voiceAmountSetting);
        s->setAttribute(ModulatorSynth::VoiceLimit, c.requested, dispatch::DispatchType::dontSendNotification);
        // The stored attribute is the clamped request and must not take in the multiplier, or
        // saving the state would write a value that depends on a setting outside the synth.
        EXPECT_EQ(s->getAttribute(ModulatorSynth::VoiceLimit), c.expectedLimit);
        EXPECT_EQ(s->getEffectiveVoiceLimit(), c.expectedEffective);
    }

    // the voice list itself never changes
    EXPECT_EQ(s->getNumVoices(), 8);
}

// The angle is a = (balance + 1) * pi / 4, with sqrt(2) * cos(a) on the left and sqrt(2) * sin(a)
// on the right. The centre gives 1.0 on both sides, and the sum of the squares is 2 in each row.
TEST_F(ModulatorSynthBaseTest, BalanceIsEqualPowerAndSaturatesOutsideTheRange)
{
    struct Case
    {
        float balance;
        float left;
        float right;
    };

    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},        {1.0f, 0.0f, 1.4142135f},       {-1.0f, 1.4142135f, 0.0f},
        {50.0f, 0.0f, 1.4142135f}, {0.5f, 0.5411961f, 1.3065630f}, // a = 3 pi / 8
    };

    auto* s = makeSynth();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.balance);
        s->setAttribute(ModulatorSynth::Balance, c.balance, dispatch::DispatchType::dontSendNotification);
        // The attribute is kept as given, even 50; only the gains derived from it are bounded, to
        // those of balance 1.0.
        EXPECT_EQ(s->getAttribute(ModulatorSynth::Balance), c.balance);
        EXPECT_NEAR(s->getBalance(0), c.left, 1e-5f);
        EXPECT_NEAR(s->getBalance(1), c.right, 1e-5f);
    }
}

// The factor is applied once per sample, so it is 0.001^(1 / n) for a fade of n samples. 20 ms at
// 44.1 kHz make n = 882. At 48 kHz 0.01 ms is 0.48 samples, which counts as no fade, just like a
// negative time.
TEST_F(ModulatorSynthBaseTest, KillFadeFactorReachesMinusSixtyDecibelsAfterTheFadeTime)
{
    struct Case
    {
        double sampleRate;
        float fadeTimeMs;
        int expectedSamples; // 0: no fade, the factor is 0
    };

    const Case cases[] = {
        {44100.0, 20.0f, 882}, {48000.0, 20.0f, 960}, {48000.0, 0.0f, 0}, {48000.0, 0.01f, 0}, {48000.0, -5.0f, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.sampleRate) + " Hz, " + juce::String(c.fadeTimeMs) + " ms");
        // The number of modules made so far gives each synth a different id.
        auto* s = makeSynth(true, 2, "Synth" + juce::String(static_cast<int>(modules.size())));
        s->setAttribute(ModulatorSynth::KillFadeTime, c.fadeTimeMs, dispatch::DispatchType::dontSendNotification);
        // The fade length in samples depends on the sample rate, so the factor is read only after
        // preparing.
        s->prepareToPlay(c.sampleRate, 512);

        const float factor = s->getTestVoice(1)->getKillFadeFactor();

        if (c.expectedSamples == 0)
        {
            EXPECT_EQ(factor, 0.0f);
        }
        else
        {
            // Raising the factor to the number of samples undoes the root: 0.001 is -60 dB. The
            // exact comparison after it shows that both voices got the same factor.
            EXPECT_NEAR(std::pow(static_cast<double>(factor), c.expectedSamples), 0.001, 1e-6);
            EXPECT_EQ(s->getTestVoice(0)->getKillFadeFactor(), factor);
        }
    }

    auto* s = makeSynth(true, 2, "Reference");
    s->prepareToPlay(44100.0, 512);
    // This is the 882-sample case as a plain number: exp(ln(0.001) / 882) = 0.992199.
    EXPECT_NEAR(s->getTestVoice(0)->getKillFadeFactor(), 0.992199f, 1e-6f);

    // a new fade time recomputes the factor at once
    s->setAttribute(ModulatorSynth::KillFadeTime, 10.0f, dispatch::DispatchType::dontSendNotification);
    // 10 ms at 44.1 kHz are 441 samples. No second prepareToPlay is needed, as the attribute
    // change reaches the voices by itself.
    EXPECT_NEAR(std::pow(static_cast<double>(s->getTestVoice(0)->getKillFadeFactor()), 441), 0.001, 1e-6);
}

// The order Midi, gain, pitch, FX is a fixed rule: the same indexes address the children and the
// disabled flags of the chains.
TEST_F(ModulatorSynthBaseTest, FixedChainsAreTheFourChildren)
{
    auto* s = makeSynth();

    EXPECT_EQ(s->getNumChildren(), 4);
    EXPECT_EQ(s->getNumFixedChains(), 4);

    const char* ids[] = {"Midi Processor", "GainModulation", "PitchModulation", "FX"};

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        auto* c = s->getChild(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getId(), juce::String(ids[i]));
        EXPECT_EQ(c->getParentProcessor(false), s);
        EXPECT_FALSE(s->isChainDisabled(i));
    }

    EXPECT_EQ(s->getChild(0), s->getMidiProcessorChain());
    EXPECT_EQ(s->getChild(1), s->getGainChain());
    EXPECT_EQ(s->getChild(2), s->getPitchChain());
    EXPECT_EQ(s->getChild(3), s->getEffectChain());
    // Indexes on either side of the valid range give a null pointer, so code that walks the
    // children may probe without checking the count first.
    EXPECT_EQ(s->getChild(4), nullptr);
    EXPECT_EQ(s->getChild(-1), nullptr);

    EXPECT_EQ(s->getGainChain()->getMode(), Modulation::GainMode);
    EXPECT_EQ(s->getPitchChain()->getMode(), Modulation::PitchMode);

    // the envelope added to the gain chain has the chain as parent
    EXPECT_EQ(s->envelope->getParentProcessor(false), s->getGainChain());

    // Each chain has its own flag, so disabling the FX chain leaves the Midi chain as it was.
    s->disableChain(ModulatorSynth::FxChain, true);
    EXPECT_TRUE(s->isChainDisabled(ModulatorSynth::FxChain));
    EXPECT_FALSE(s->isChainDisabled(ModulatorSynth::MidiChain));
}

// Gain text is 20 * log10(value), so 0.5 gives -6.02, printed as -6.0. Zero and negative values
// have no logarithm and 1.0e-7 would be -140 dB; all of them end at the floor of -100 dB. Pitch
// text is the value times 12 semitones.
TEST_F(ModulatorSynthBaseTest, ChainValuesPrintAsDecibelsAndSemitones)
{
    auto* s = makeSynth();

    const auto& gainText = s->getGainChain()->getTableValueConverter();
    const auto& pitchText = s->getPitchChain()->getTableValueConverter();

    // An empty std::function throws when it is called, so the test stops here if a chain has no
    // converter.
    ASSERT_TRUE(gainText != nullptr);
    ASSERT_TRUE(pitchText != nullptr);

    EXPECT_EQ(gainText(1.0f), "0.0 dB");
    EXPECT_EQ(gainText(0.5f), "-6.0 dB");
    EXPECT_EQ(gainText(0.0f), "-100.0 dB");
    EXPECT_EQ(gainText(-1.0f), "-100.0 dB");
    EXPECT_EQ(gainText(1.0e-7f), "-100.0 dB");

    EXPECT_EQ(pitchText(1.0f), "12.00 st");
    EXPECT_EQ(pitchText(-0.5f), "-6.00 st");
}

TEST_F(ModulatorSynthBaseTest, ColourFollowsTheColourScheme)
{
    auto* s = makeSynth();
    // The scheme is static and so shared by all generators in the process. It is put back after
    // the loop, which is reached even when a check fails because EXPECT does not leave the test.
    const int previous = ModulatorSynth::getColourSchemeIndex();

    struct Case
    {
        int scheme;
        juce::uint32 argb;
    };

    // Scheme indexes without a colour, such as 2 and -1, give fully transparent black and do not
    // fall back to another scheme.
    for (const auto& c : {Case{0, 0xff414141u}, Case{1, 0xff5e5e5eu}, Case{2, 0u}, Case{-1, 0u}})
    {
        SCOPED_TRACE(c.scheme);
        ModulatorSynth::setColourSchemeIndex(c.scheme);
        EXPECT_EQ(s->getColour().getARGB(), c.argb);
    }

    ModulatorSynth::setColourSchemeIndex(previous);

    EXPECT_EQ(s->getIconColour().getARGB(), 0u);
}

// One synth's state is loaded into another and saved again. Equality of the two trees also covers
// parts that no single check names, such as the child order.
TEST_F(ModulatorSynthBaseTest, StateRoundTripKeepsAttributesAndIconColour)
{
    auto* a = makeSynth(false, 8, "A");
    a->setAttribute(ModulatorSynth::Gain, 0.5f, dispatch::DispatchType::dontSendNotification);
    a->setAttribute(ModulatorSynth::Balance, -0.3f, dispatch::DispatchType::dontSendNotification);
    a->setAttribute(ModulatorSynth::VoiceLimit, 12.0f, dispatch::DispatchType::dontSendNotification);
    a->setAttribute(ModulatorSynth::KillFadeTime, 35.0f, dispatch::DispatchType::dontSendNotification);
    a->setIconColour(juce::Colour(0x12345678u));
    // An added connection makes the matrix differ from a new one, so the comparison after loading
    // cannot pass by both synths having the same default.
    a->getMatrix().addConnection(0, 1);

    const auto tree = a->saveToValueTree();

    EXPECT_EQ(static_cast<float>(tree.getProperty("Gain")), 0.5f);
    // 12 exceeds the 8 voices of the synth and is still stored as requested.
    EXPECT_EQ(static_cast<float>(tree.getProperty("VoiceLimit")), 12.0f);
    EXPECT_EQ(tree.getProperty("IconColour").toString(), "12345678");
    EXPECT_EQ(tree.getChild(tree.getNumChildren() - 1).getType(), juce::Identifier("RoutingMatrix"));

    auto* b = makeSynth(false, 8, "B");
    b->loadFromValueTree(tree);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b->getAttribute(i), a->getAttribute(i)) << i;

    EXPECT_EQ(b->getIconColour().getARGB(), 0x12345678u);
    // The balance gains are derived values that are not among the saved attributes. They must be
    // worked out anew when the balance is loaded.
    EXPECT_NEAR(b->getBalance(0), a->getBalance(0), 1e-7f);
    EXPECT_EQ(b->getMatrix().getConnectedDestination(0), a->getMatrix().getConnectedDestination(0));

    auto again = b->saveToValueTree();
    // The ids differ on purpose, so the second tree takes on the first one's id before the
    // comparison.
    again.setProperty("ID", "A", nullptr);
    EXPECT_TRUE(again.isEquivalentTo(tree)) << again.toXmlString() << tree.toXmlString();

    // always eight digits, leading zeros included
    struct Case
    {
        juce::uint32 argb;
        const char* text;
    };

    // Without padding 0x0000000f would be written as a single digit. The rows with a zero alpha
    // byte show that leading zeros survive both saving and loading.
    for (const auto& c : {Case{0u, "00000000"}, Case{0x00ff0000u, "00ff0000"}, Case{0x0000000fu, "0000000f"},
                          Case{0xff000000u, "ff000000"}})
    {
        SCOPED_TRACE(c.text);
        a->setIconColour(juce::Colour(c.argb));
        const auto t = a->saveToValueTree();
        EXPECT_EQ(t.getProperty("IconColour").toString(), c.text);

        b->loadFromValueTree(t);
        EXPECT_EQ(b->getIconColour().getARGB(), c.argb);
    }
}

// A missing property is read as 0 and then treated like any other value. The voice limit is
// therefore clamped from 0 to 2; it returns neither to the default 64 nor to its earlier 8.
TEST_F(ModulatorSynthBaseTest, MissingStatePropertiesRestoreAsZero)
{
    auto* a = makeSynth(false, 8, "A");
    auto tree = a->saveToValueTree();

    for (auto id : {"Gain", "Balance", "VoiceLimit", "KillFadeTime", "IconColour"})
        tree.removeProperty(id, nullptr);

    auto* b = makeSynth(false, 8, "B");
    // A visible colour is set first so that the 0 found after loading proves it was overwritten.
    b->setIconColour(juce::Colour(0xff00ff00u));
    // Preparing before loading gives the kill fade a sample rate, so the factor checked at the end
    // comes from the loaded time.
    b->prepareToPlay(48000.0, 512);
    b->loadFromValueTree(tree);

    EXPECT_EQ(b->getAttribute(ModulatorSynth::Gain), 0.0f);
    EXPECT_EQ(b->getAttribute(ModulatorSynth::Balance), 0.0f);
    EXPECT_EQ(b->getAttribute(ModulatorSynth::VoiceLimit), 2.0f);
    EXPECT_EQ(b->getAttribute(ModulatorSynth::KillFadeTime), 0.0f);
    EXPECT_EQ(b->getIconColour().getARGB(), 0u);

    // a kill fade time of 0: a killed voice goes silent at once
    EXPECT_EQ(b->getTestVoice(0)->getKillFadeFactor(), 0.0f);
}

// A stored number may be anything a float can hold. Converting an out-of-range float to int is
// undefined in C++, so the voice limit has to be clamped while it is still a float.
TEST_F(ModulatorSynthBaseTest, StoredNumbersOutsideTheAttributeRangesAreBoundedOrIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* property;
        float stored;
        int attribute;
        float expected;
    };

    // not finite: the default; finite: clamped before it becomes a whole number
    const Case cases[] = {
        {"VoiceLimit", 6.9e10f, ModulatorSynth::VoiceLimit, 256.0f},
        {"VoiceLimit", -6.9e10f, ModulatorSynth::VoiceLimit, 2.0f},
        {"VoiceLimit", nan, ModulatorSynth::VoiceLimit, 64.0f},
        {"VoiceLimit", inf, ModulatorSynth::VoiceLimit, 64.0f},
        {"KillFadeTime", -inf, ModulatorSynth::KillFadeTime, 20.0f},
        {"KillFadeTime", nan, ModulatorSynth::KillFadeTime, 20.0f},
        {"KillFadeTime", 3.0e38f, ModulatorSynth::KillFadeTime, 3.0e38f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.property) + " " + juce::String(c.stored));
        // Each case starts from a fresh valid state with one property replaced, so nothing carries
        // over from the case before.
        auto tree = makeSynth(false, 8, "A")->saveToValueTree();
        tree.setProperty(c.property, c.stored, nullptr);

        auto* b = makeSynth(false, 8, "B");
        b->prepareToPlay(48000.0, 512);
        b->loadFromValueTree(tree);

        EXPECT_EQ(b->getAttribute(c.attribute), c.expected);

        // The kill fade time has no upper bound, so 3.0e38 ms is kept and gives an enormous number
        // of samples. The factor must stay usable all the same.
        const float factor = b->getTestVoice(0)->getKillFadeFactor();
        // Comparisons with NaN are false, so this check also fails for a factor that is not a
        // number.
        EXPECT_TRUE(factor >= 0.0f && factor <= 1.0f) << factor;
    }
}

// The count decides, not the kind of envelope: one envelope already in the chain still lets the
// default be added as a second, while two prevent it.
TEST_F(ModulatorSynthBaseTest, DefaultEnvelopeIsAddedWhenTheGainChainHasAtMostOne)
{
    struct Case
    {
        int envelopesBefore;
        int envelopesAfter;
    };

    for (const auto& c : {Case{0, 1}, Case{1, 2}, Case{2, 2}})
    {
        SCOPED_TRACE(c.envelopesBefore);
        auto* s = makeSynth(false, 4, "Synth" + juce::String(c.envelopesBefore));

        for (int i = 0; i < c.envelopesBefore; ++i)
            s->getGainChain()->getHandler()->add(
                new TestEnvelope(mc.get(), "E" + juce::String(i), 4, Modulation::GainMode), nullptr);

        s->addDefaultEnvelope();

        const auto& envelopes = s->getGainChain()->getEnvelopeModulators();
        ASSERT_EQ(envelopes.size(), c.envelopesAfter);

        // The new envelope is appended, so it is the last one. It takes over the synth's voice
        // count of 4, and the gain modulation view is opened only when something was added.
        if (c.envelopesBefore <= 1)
        {
            auto* e = dynamic_cast<SimpleEnvelope*>(envelopes.getLast());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->getId(), "DefaultEnvelope");
            EXPECT_EQ(e->getMode(), Modulation::GainMode);
            EXPECT_EQ(e->getVoiceCount(), 4);
            EXPECT_TRUE(s->getEditorState(ModulatorSynth::GainModulationShown));
        }
        else
        {
            EXPECT_FALSE(s->getEditorState(ModulatorSynth::GainModulationShown));
        }
    }
}

// A negative index means voice 0, while an index past the last voice is ignored. With four voices,
// 4 is the first such index; voice 3 keeping 1.0 shows that it is not clamped to the last voice.
TEST_F(ModulatorSynthBaseTest, ScriptVoiceValuesUseVoiceZeroForNegativeIndexes)
{
    auto* s = makeSynth(true, 4);

    s->setVoiceGainValue(-3, 0.5f);
    s->setVoiceGainValue(2, 0.25f);
    s->setVoiceGainValue(4, 0.125f);
    s->setVoicePitchValue(-1, 2.0);
    s->setVoicePitchValue(300, 3.0);

    EXPECT_EQ(s->getTestVoice(0)->getVoiceGainValue(), 0.5f);
    EXPECT_EQ(s->getTestVoice(2)->getVoiceGainValue(), 0.25f);
    EXPECT_EQ(s->getTestVoice(3)->getVoiceGainValue(), 1.0f);
    EXPECT_EQ(s->getTestVoice(0)->getVoicePitchValue(), 2.0);
    EXPECT_EQ(s->getTestVoice(3)->getVoicePitchValue(), 1.0);
}

// Buffer size and block size are kept apart: going from 512 to 128 lowers the block size but
// leaves the larger buffer, so a return to 512 needs no new memory.
TEST_F(ModulatorSynthBaseTest, PrepareSizesTheBuffersAndNeverShrinksThemOnDesktop)
{
    auto* s = makeSynth(true, 2);
    s->prepareToPlay(48000.0, 512);

    EXPECT_EQ(s->getInternalBuffer().getNumSamples(), 512);
    EXPECT_EQ(s->getInternalBuffer().getNumChannels(), 2);
    EXPECT_EQ(s->getSampleRate(), 48000.0);
    EXPECT_EQ(s->getBlockSize(), 512);
    // Preparing the synth passes the sample rate on to its chains; they need no call of their own.
    EXPECT_EQ(s->getMidiProcessorChain()->getSampleRate(), 48000.0);
    EXPECT_EQ(s->getEffectChain()->getSampleRate(), 48000.0);

    s->prepareToPlay(44100.0, 128);
    EXPECT_EQ(s->getInternalBuffer().getNumSamples(), 512);
    EXPECT_EQ(s->getBlockSize(), 128);

    // -1 changes nothing
    s->prepareToPlay(-1.0, 1024);
    // With a sample rate of -1 the call has no effect at all: the buffer does not grow to 1024 and
    // the earlier 44100 stays.
    EXPECT_EQ(s->getInternalBuffer().getNumSamples(), 512);
    EXPECT_EQ(s->getSampleRate(), 44100.0);

    // more source channels: the internal buffer follows at once
    s->getMatrix().setNumSourceChannels(4);
    // The channel count changes without another prepareToPlay, and the length of 512 samples is
    // kept.
    EXPECT_EQ(s->getInternalBuffer().getNumChannels(), 4);
    EXPECT_EQ(s->getInternalBuffer().getNumSamples(), 512);
}

// Effects work in the synth's internal buffer, whose width is the number of source channels. Both
// sides of an effect's matrix therefore follow that number, downwards to 1 as well as upwards.
TEST_F(ModulatorSynthBaseTest, RoutableEffectsFollowTheSourceChannelCount)
{
    auto* s = makeSynth(true, 2);
    s->prepareToPlay(48000.0, 512);

    auto* fx = new TestMasterGainEffect(mc.get(), "FX1");
    s->getEffectChain()->getHandler()->add(fx, nullptr);

    struct Case
    {
        int sourceChannels;
        int expected;
    };

    for (const auto& c : {Case{4, 4}, Case{1, 1}, Case{16, 16}, Case{6, 6}})
    {
        SCOPED_TRACE(c.sourceChannels);
        s->getMatrix().setNumSourceChannels(c.sourceChannels);
        EXPECT_EQ(fx->getMatrix().getNumSourceChannels(), c.expected);
        EXPECT_EQ(fx->getMatrix().getNumDestinationChannels(), c.expected);
    }

    // a destination change passes on the source count, not its own
    s->getMatrix().setNumDestinationChannels(2);
    // 2 is the synth's new output width and says nothing about the internal buffer, so the effect
    // stays at the 6 channels of the last case.
    EXPECT_EQ(fx->getMatrix().getNumSourceChannels(), 6);
    EXPECT_EQ(fx->getMatrix().getNumDestinationChannels(), 6);
}

// The bypass state and the soft bypass flag are two stages. The flag follows later through the
// kill state service, so the test has to wait for it in both directions.
TEST_F(ModulatorSynthBaseTest, BypassSetsTheSoftBypassFlagThroughTheKillStateService)
{
    auto* s = makeSynth();

    EXPECT_FALSE(s->isSoftBypassed());
    EXPECT_TRUE(s->isStandaloneGenerator());
    EXPECT_EQ(s->getPlayingSynth(), s);
    EXPECT_EQ(s->getIndexInGroup(), -1);

    s->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    // The lambda ends the wait as soon as the flag is set. The check after it is still needed, as
    // the wait can also end by its limit.
    runUntil([s] { return s->isSoftBypassed(); }, 5000);

    EXPECT_TRUE(s->isBypassed());
    EXPECT_TRUE(s->isSoftBypassed());
    EXPECT_FALSE(s->hasActiveVoicesOrTail());

    s->setBypassed(false, dispatch::DispatchType::dontSendNotification);
    runUntil([s] { return !s->isSoftBypassed(); }, 5000);
    EXPECT_FALSE(s->isSoftBypassed());
}

// A voice's destructor may wait for the loading thread, which can itself wait
// for the audio lock: voices are deleted after the lock is released.
class LockWatchingVoice : public TestVoice
{
public:
    // The counters are references because the voice no longer exists when they are read; they have
    // to outlive it. The controller is fetched now because the owner may be partly destroyed when
    // the voice's destructor runs.
    LockWatchingVoice(ModulatorSynth* owner, int& deletedUnderLock, int& deleted)
        : TestVoice(owner), mc(owner->getMainController()), underLock(deletedUnderLock), count(deleted)
    {
    }

    ~LockWatchingVoice() override
    {
        ++count;

        // The lock is looked up for the calling thread at the moment of deletion, which is the
        // only time it matters.
        if (LockHelpers::callerHoldsLock(mc, LockHelpers::Type::AudioLock))
            ++underLock;
    }

private:
    MainController* mc;
    int& underLock;
    int& count;
};

TEST_F(ModulatorSynthBaseTest, VoicesAreDeletedOutsideTheAudioLock)
{
    // Declared before the synth, the counters are destroyed after it, so the voices' references
    // stay valid even if the test ends early.
    int underLock = 0, deleted = 0;

    auto fill = [&](ModulatorSynth& s)
    {
        for (int i = 0; i < 4; ++i)
            s.addVoice(new LockWatchingVoice(&s, underLock, deleted));
    };

    // The test owns this synth itself and makes it without voices, so it can end the synth's life
    // below and every voice is a counted one.
    auto s = std::make_unique<TestSynth>(mc.get(), "Synth", 0);
    fill(*s);
    // Voices can go in two ways: removed from a living synth, or along with the synth in its
    // destructor. Both have to free them outside the lock, 4 voices each.
    s->removeAllVoices();
    EXPECT_EQ(s->getNumVoices(), 0);
    EXPECT_EQ(deleted, 4);

    fill(*s);
    s.reset();
    EXPECT_EQ(deleted, 8);
    // The count covers both ways together, so one voice deleted under the lock in either of them
    // is enough to fail.
    EXPECT_EQ(underLock, 0);
}

} // namespace
} // namespace test
} // namespace runa

// The sine, noise and silent generators: tuning, shaping, display, state,
// the noise range and the silent voices that only carry voice effects.

#include "modules/dsp/SharedSineTable.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/NoiseSynth.h"
#include "modules/synth/SilentSynth.h"
#include "modules/synth/SineSynth.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestSynths.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

/** A voice effect that writes a level into every channel and keeps ringing. */
class ToneVoiceEffect : public TestVoiceEffect
{
public:
    // The tail flag keeps a voice active after the note's first block, which the silent synth test
    // counts.
    ToneVoiceEffect(MainController* mc, int numVoices) : TestVoiceEffect(mc, "Tone", numVoices) { tail = true; }

    void applyEffect(int, juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        // Overwrites instead of adding, so the output is exactly 0.5 whatever the voice held.
        // Samples before startSample stay as they were.
        for (int c = 0; c < b.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c, startSample), 0.5f, numSamples);
    }
};

// Adds one helper to the base fixture that returns a generator ready to render, so a test sets
// just the attributes it checks.
class SimpleGeneratorsTest : public SynthRenderTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr auto None = dispatch::DispatchType::dontSendNotification;

    /** A prepared generator at unity gain with a gate envelope. */
    template <typename T>
    T* makeGenerator(int numVoices = 4)
    {
        auto* s = make<T>(T::getClassType().toString(), numVoices);
        // Goes in before prepareToPlay, so the envelope is prepared together with the generator.
        s->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", numVoices, Modulation::GainMode),
                                             nullptr);
        // At unity gain the samples can be compared with a plain sine, without a level factor.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, None);
        s->prepareToPlay(Rate, BlockSize);
        return s;
    }
};

// Each case writes all five tuning attributes, then reads the ratio from the synth and from one of
// its voices. A second part renders a note to show that the ratio reaches the sound.
TEST_F(SimpleGeneratorsTest, SineRatiosInBothModes)
{
    struct Case
    {
        const char* name;
        float useRatio, octave, semitones, coarse, fine;
        double ratio;
    };

    // Musical values are cut toward zero: octave 1.9 and semitones -2.7 count as 1 and -2, a ratio
    // of about 1.78. In harmonic mode the fine value is added to the coarse one, where 0 stands
    // for 0.5 and -1 for 0.25, hence 0.6 and 0.35 with 0.1 on top. A switch value of exactly 0.5
    // is still musical, so the coarse 3 of the last case has no effect.
    for (const auto& c :
         {Case{"default", 0, 0, 0, 1, 0, 1.0},
          Case{"musical, octave -1 and a fifth", 0, -1, 7, 1, 0, std::pow(2.0, 7.0 / 12.0 - 1.0)},
          Case{"musical truncates", 0, 1.9f, -2.7f, 1, 0, std::pow(2.0, 1.0 - 2.0 / 12.0)},
          Case{"harmonic 2: an octave up", 1, 0, 0, 2, 0, 2.0}, Case{"harmonic 1 and 0.5", 1, 0, 0, 1, 0.5f, 1.5},
          Case{"harmonic 0: half plus fine", 1, 0, 0, 0, 0.1f, 0.6},
          Case{"harmonic -1: a quarter plus fine", 1, 0, 0, -1, 0.1f, 0.35},
          Case{"mode switches above 0.5 only", 0.5f, 0, 0, 3, 0, 1.0}})
    {
        auto* s = makeGenerator<SineSynth>();
        s->setAttribute(SineSynth::UseFreqRatio, c.useRatio, None);
        s->setAttribute(SineSynth::OctaveTranspose, c.octave, None);
        s->setAttribute(SineSynth::SemiTones, c.semitones, None);
        s->setAttribute(SineSynth::CoarseFreqRatio, c.coarse, None);
        s->setAttribute(SineSynth::FineFreqRatio, c.fine, None);

        EXPECT_NEAR(s->getFrequencyRatio(), c.ratio, 1e-6) << c.name;
        // Voice 3 is the last of four, so the change must have reached the end of the voice list.
        EXPECT_NEAR(dynamic_cast<SineSynthVoice*>(s->getVoice(3))->getFrequencyRatio(), c.ratio, 1e-6) << c.name;
    }

    // the voices play the ratio from the next note on: 880 Hz for note 69
    auto* s = makeGenerator<SineSynth>();
    s->setAttribute(SineSynth::UseFreqRatio, 1.0f, None);
    s->setAttribute(SineSynth::CoarseFreqRatio, 2.0f, None);
    const auto out = render(*s, {makeNote(true, 69, 1)});

    for (int i : {0, 7, 100, 511})
        EXPECT_NEAR(out.getSample(0, i), std::sin(2.0 * juce::MathConstants<double>::pi * 880.0 * i / Rate), 1e-4) << i;

    EXPECT_EQ(out.getSample(1, 100), out.getSample(0, 100)) << "the right channel copies the left";
}

TEST_F(SimpleGeneratorsTest, SineStartsAtTheNotesOffsetAndFollowsTheGlobalPitch)
{
    // an offset of 512 table steps is a quarter cycle
    auto* s = makeGenerator<SineSynth>();
    auto note = makeNote(true, 69, 1);
    note.setStartOffset(512);
    // The sine starts at sin(pi / 2) = 1 where a note without an offset starts at 0.
    EXPECT_NEAR(render(*s, {note}).getSample(0, 0), 1.0f, 1e-6f);

    auto* v = dynamic_cast<SineSynthVoice*>(s->getLastStartedVoice());
    ASSERT_NE(v, nullptr);
    // The delta counts table steps per sample. With 2048 steps to a cycle, 440 Hz at 44100 Hz
    // gives about 20.43.
    EXPECT_NEAR(v->getStartPitchDelta(), 440.0 / Rate * SharedSineTable::Size, 1e-9);

    // Set before the second generator is made and its note starts. Note 57 is 220 Hz, and the
    // factor 2 brings it back to 440 Hz.
    mc->setGlobalPitchFactor(2.0);
    auto* t = makeGenerator<SineSynth>();
    render(*t, {makeNote(true, 57, 2)});
    EXPECT_NEAR(t->getLastStartedVoice()->getStartPitchDelta(), 440.0 / Rate * SharedSineTable::Size, 1e-9)
        << "an octave below, an octave of global pitch up";
}

// Compares rendered samples with the shape (1 + k) x / (1 + k |x|), where k = 2a / (1 - a) for a
// played amount a. An amount of 0.5 gives k = 2 and 0.99 gives 198. An amount of 1 has no finite
// k, so the sound stops at 0.99 while the attribute still reads back 1.
TEST_F(SimpleGeneratorsTest, SaturationShapesAndStaysDefined)
{
    struct Case
    {
        const char* name;
        float amount;
        // What the attribute reads back after limiting to 0 to 1; it may differ from the amount
        // that is played.
        float stored;
        float k; // of the played shape
    };

    for (const auto& c :
         {Case{"none", 0.0f, 0.0f, 0.0f}, Case{"half", 0.5f, 0.5f, 2.0f},
          Case{"full shapes with 0.99", 1.0f, 1.0f, 198.0f}, Case{"above 1 is limited", 3.0f, 1.0f, 198.0f},
          Case{"-1 and below are limited", -1.0f, 0.0f, 0.0f}})
    {
        auto* s = makeGenerator<SineSynth>();
        s->setAttribute(SineSynth::SaturationAmount, c.amount, None);
        EXPECT_EQ(s->getAttribute(SineSynth::SaturationAmount), c.stored) << c.name;

        const auto out = render(*s, {makeNote(true, 69, 1)});

        for (int i : {1, 13, 40})
        {
            const double x = std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / Rate);
            const double expected = (1.0 + c.k) * x / (1.0 + c.k * std::abs(x));
            // The tolerance grows with k because the shape has a slope of 1 + k around zero, which
            // enlarges a small error in x by the same factor.
            EXPECT_NEAR(out.getSample(0, i), expected, 2e-3 * (1.0 + c.k)) << c.name << " " << i;
        }
    }
}

// The display holds one cycle in 128 points, so index 16 is an eighth of the cycle, 32 the crest
// and 96 the trough.
TEST_F(SimpleGeneratorsTest, SineDisplayIsTheShapedCycle)
{
    auto* s = makeGenerator<SineSynth>();
    s->setAttribute(SineSynth::SaturationAmount, 1.0f, None);

    const float* values = nullptr;
    int numValues = 0;
    float normalise = 0.0f;
    s->getWaveformTableValues(0, values, numValues, normalise);

    ASSERT_EQ(numValues, 128);
    EXPECT_EQ(normalise, 1.0f);
    EXPECT_FLOAT_EQ(values[32], 1.0f);

    const float x = std::sin(juce::MathConstants<float>::pi / 4.0f);
    // The display goes up to 0.999 where the sound stops at 0.99: 2 * 0.999 / 0.001 = 1998. With x
    // = 0.7071 the expected point is about 0.9998, close to a square wave.
    EXPECT_NEAR(values[16], 1999.0f * x / (1998.0f * x + 1.0f), 1e-5f) << "k = 1998 for c = 0.999";
    EXPECT_NEAR(values[96], -1.0f, 1e-5f);
}

TEST_F(SimpleGeneratorsTest, SineAttributesAndState)
{
    auto* s = makeGenerator<SineSynth>();

    EXPECT_EQ(s->getName(), "Sine Wave Generator");
    EXPECT_EQ(s->getDescription(), "A sine wave generator");
    // An index past the last attribute reads -1 for both the value and the default.
    EXPECT_EQ(s->getAttribute(10), -1.0f);
    EXPECT_EQ(s->getDefaultAttribute(10), -1.0f);
    EXPECT_EQ(s->getDefaultAttribute(SineSynth::CoarseFreqRatio), 1.0f);
    EXPECT_EQ(s->getDefaultAttribute(ModulatorSynth::VoiceLimit), 64.0f) << "the base attributes stay";

    // The caller owns the returned documentation, so it goes straight into a unique_ptr.
    std::unique_ptr<ProcessorDocumentation> doc(s->makeDocumentation());
    EXPECT_EQ(doc->getTitle(), "Sine Wave Generator");
    EXPECT_TRUE(doc->createHelpText().contains("`CoarseFreqRatio` | If the mode is set to Harmonics"));

    // One value for each of the six attributes, in index order from OctaveTranspose. No two are
    // equal, so a pair of swapped keys would show up in the copy.
    const float values[] = {-2.0f, 5.0f, 1.0f, 3.0f, 0.25f, 0.5f};
    auto* source = make<SineSynth>("Source", 4);

    for (int i = 0; i < 6; ++i)
        source->setAttribute(SineSynth::OctaveTranspose + i, values[i], None);

    const auto tree = source->saveToValueTree();
    auto* copy = make<SineSynth>("Copy", 4);
    copy->loadFromValueTree(tree);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy->getAttribute(SineSynth::OctaveTranspose + i), values[i]) << i;

    auto copied = copy->saveToValueTree();
    copied.setProperty("ID", tree["ID"], nullptr); // the copy keeps its own id
    // Comparing the whole trees also covers properties that the attribute loop does not read.
    EXPECT_TRUE(copied.isEquivalentTo(tree));

    // a missing key reads 0, the coarse ratio too
    auto bare = tree.createCopy();
    bare.removeProperty("CoarseFreqRatio", nullptr);
    copy->loadFromValueTree(bare);
    // The default of this attribute is 1, so loading does not fall back to defaults. A state has
    // to contain the key to keep its tuning.
    EXPECT_EQ(copy->getAttribute(SineSynth::CoarseFreqRatio), 0.0f);
}

TEST_F(SimpleGeneratorsTest, NoiseIsWhiteAndTheSameOnBothChannels)
{
    auto* s = makeGenerator<NoiseSynth>();
    // Noise has no pitch to modulate, so this chain is switched off from the start.
    EXPECT_TRUE(s->getPitchChain()->isBypassed());
    EXPECT_EQ(s->getName(), "Noise Generator");

    // Seeded before the note starts, so that the second generator below can repeat the sequence
    // from its first sample.
    s->setRandomSeed(42);
    const auto out = render(*s, {makeNote(true, 60, 1)});
    // Each starts at the opposite end of the range, so the first sample can replace both.
    float lowest = 1.0f, highest = -1.0f;

    for (int i = 0; i < BlockSize; ++i)
    {
        const float x = out.getSample(0, i);
        ASSERT_EQ(out.getSample(1, i), x);
        lowest = juce::jmin(lowest, x);
        highest = juce::jmax(highest, x);
    }

    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    // For values spread evenly over -1 to 1, the chance that 512 samples all miss the lowest
    // twentieth is about 4e-12. The fixed seed makes the outcome repeatable as well.
    EXPECT_LT(lowest, -0.9f);
    EXPECT_GT(highest, 0.9f);

    // a seed repeats the noise
    auto* t = makeGenerator<NoiseSynth>();
    t->setRandomSeed(42);
    const auto again = render(*t, {makeNote(true, 60, 1)});

    for (int i : {0, 100, 511})
        EXPECT_EQ(again.getSample(0, i), out.getSample(0, i));
}

TEST_F(SimpleGeneratorsTest, SilentVoicesOnlyCarryTheVoiceEffects)
{
    // Made without makeGenerator, because a gate envelope would hide whether the synth manages
    // without one.
    auto* s = make<SilentSynth>("Silent", 4);
    s->setAttribute(ModulatorSynth::Gain, 1.0f, None);
    EXPECT_TRUE(s->getGainChain()->isBypassed());
    EXPECT_TRUE(s->getPitchChain()->isBypassed());
    EXPECT_TRUE(s->getMatrix().isResizingAllowed());

    s->addDefaultEnvelope();
    EXPECT_TRUE(s->getGainChain()->getEnvelopeModulators().isEmpty()) << "it needs no gain envelope";

    s->prepareToPlay(Rate, BlockSize);

    // without effects: silence, and the voice ends in its first block
    const auto quiet = render(*s, {makeNote(true, 60, 1)});
    EXPECT_EQ(quiet.getMagnitude(0, BlockSize), 0.0f);
    EXPECT_EQ(s->getNumActiveVoices(), 0);

    // a voice effect that writes a level plays for as long as it rings
    s->getEffectChain()->getHandler()->add(new ToneVoiceEffect(mc.get(), 4), nullptr);
    // The effect was added after the first prepareToPlay, so a second call prepares it before the
    // note.
    s->prepareToPlay(Rate, BlockSize);

    const auto loud = render(*s, {makeNote(true, 60, 2, 0, 127, 3)});
    EXPECT_EQ(loud.getSample(0, 10), 0.5f) << "every sound matches every channel";
    // The quiet note's voice ended earlier, so this one is held by the effect's tail.
    EXPECT_EQ(s->getNumActiveVoices(), 1);

    // the matrix's source channels reach the voices, the buffer and the effects
    s->getMatrix().setNumSourceChannels(4);
    // No prepareToPlay comes in between: the new channel count takes effect as soon as the matrix
    // changes.
    EXPECT_EQ(s->getModulatorSynthVoice(0)->getVoiceBuffer().getNumChannels(), 4);
    EXPECT_EQ(s->getInternalBuffer().getNumChannels(), 4);
}

TEST_F(SimpleGeneratorsTest, TheFactoryRowsCreateTheGenerators)
{
    ModulatorSynthChainFactoryType f(4, make<TestSynth>("Owner", 4));

    for (const auto* type : {"SineSynth", "Noise", "SilentSynth"})
    {
        // The factory returns a bare pointer and leaves ownership to the caller.
        std::unique_ptr<Processor> p(f.createProcessor(juce::Identifier(type), "G"));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->getType().toString(), type);
    }
}

} // namespace
} // namespace test
} // namespace runa

// The waveform generator: band-limiting against a naive oscillator, the mix,
// pan, sync and pitch paths of the two oscillators, tuning at note start,
// attributes, state and display.

#include "modules/synth/WaveSynth.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestSynths.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

// Plays held notes through a four-voice wave synth, one block at a time, and judges the result in
// two ways. Spectrum, mix and sine tests compare rendered samples with a reference, while sync,
// pitch and tuning tests read phases and increments straight from the oscillators of the last
// started voice. The fixture's makeWaveSynth() sets the attributes before it prepares the synth,
// and a test that adds modulators afterwards prepares it again before its note. The last test
// plays nothing and covers attributes, saved state, display tables and the factory.
constexpr double Rate = 44100.0;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** The position of a property in a tree, -1 when absent. */
int propertyIndex(const juce::ValueTree& v, const char* name)
{
    for (int i = 0; i < v.getNumProperties(); ++i)
        if (v.getPropertyName(i) == juce::Identifier(name))
            return i;

    return -1;
}

class WaveSynthTest : public SynthRenderTest
{
protected:
    // Applies the attributes in list order and then prepares, so the returned synth is ready for a
    // note. Gain is set to 1 so that samples can be compared directly. The envelope is built for 4
    // voices to match the synth's own count.
    WaveSynth* makeWaveSynth(std::initializer_list<std::pair<int, float>> attributes = {})
    {
        auto* s = make<WaveSynth>("Wave", 4);
        s->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", 4, Modulation::GainMode), nullptr);
        s->setAttribute(ModulatorSynth::Gain, 1.0f, None);

        for (const auto& a : attributes)
            s->setAttribute(a.first, a.second, None);

        s->prepareToPlay(Rate, BlockSize);
        return s;
    }

    static ModulatorChain* chain(WaveSynth* s, int index) { return dynamic_cast<ModulatorChain*>(s->getChild(index)); }

    // Follows the most recent note-on, so a test that needs an earlier voice must keep its pointer
    // before it starts another note.
    WaveSynthVoice* voice(WaveSynth* s) { return dynamic_cast<WaveSynthVoice*>(s->getLastStartedVoice()); }

    /** Several blocks of one note, both channels. */
    juce::AudioBuffer<float> play(WaveSynth* s, int note, int numBlocks)
    {
        juce::AudioBuffer<float> out(2, numBlocks * BlockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            // The note-on goes into block 0 alone and no note-off follows, so the voice is held to
            // the end of the buffer. Each block overwrites its own 512 samples in both channels,
            // which is why the output buffer needs no clearing first.
            const auto block = b == 0 ? render(*s, {makeNote(true, note, 1)}) : render(*s);

            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, b * BlockSize, block, c, 0, BlockSize);
        }

        return out;
    }

    // Largest absolute sample difference between channel ca of a and channel cb of b. The length
    // comes from a, so b must be at least as long.
    static float maxDifference(const juce::AudioBuffer<float>& a, int ca, const juce::AudioBuffer<float>& b, int cb)
    {
        float d = 0.0f;

        for (int i = 0; i < a.getNumSamples(); ++i)
            d = juce::jmax(d, std::abs(a.getSample(ca, i) - b.getSample(cb, i)));

        return d;
    }
};

/** Energy outside the harmonics of f over the energy on them (Blackman-Harris
    window, bins within 5 of a harmonic count as the harmonic). */
double nonHarmonicRatio(const float* signal, double f)
{
    // The transform spans 8192 samples, so the signal must hold at least that many. The work
    // buffer is twice as long because the JUCE transform needs the extra room.
    constexpr int Order = 13, Size = 1 << Order;
    std::vector<float> data(2 * Size, 0.0f);

    for (int i = 0; i < Size; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / (Size - 1);
        // The window keeps the leakage of a harmonic that falls between two bins close to that
        // harmonic; otherwise it would spread over the spectrum and be counted as aliasing.
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        data[static_cast<size_t>(i)] = static_cast<float>(signal[i] * w);
    }

    juce::dsp::FFT(Order).performFrequencyOnlyForwardTransform(data.data());

    double harmonic = 0.0, other = 0.0;
    const double binsPerHarmonic = f / Rate * Size;

    // Bins 0 to 5 are left out so that a DC offset and its window spread count on neither side.
    for (int i = 6; i < Size / 2; ++i)
    {
        // Nearest harmonic number of the bin. At 3520 Hz harmonics lie about 653.87 bins apart, so
        // harmonic 2 sits at 1307.75 and owns bins 1303 to 1312. Bins nearest to k = 0 lie below
        // the fundamental and count as other energy.
        const double k = std::round(i / binsPerHarmonic);
        const double e = static_cast<double>(data[static_cast<size_t>(i)]) * data[static_cast<size_t>(i)];
        (k >= 1.0 && std::abs(i - k * binsPerHarmonic) <= 5.0 ? harmonic : other) += e;
    }

    return other / harmonic;
}

// At 3520 Hz six harmonics fit below 22050 Hz. The seventh, 24640 Hz, folds back to 19460 Hz,
// between harmonics 5 and 6, where nonHarmonicRatio() counts it as aliasing.
TEST_F(WaveSynthTest, SawAndSquareAliasFarLessThanTheNaiveWave)
{
    constexpr double f = 3520.0; // note 105
    constexpr int NumBlocks = 20;

    for (const float waveform : {3.0f, 4.0f})
    {
        auto* s = makeWaveSynth({{WaveSynth::WaveForm1, waveform}, {WaveSynth::EnableSecondOscillator, 0.0f}});
        const auto out = play(s, 105, NumBlocks);

        PolyBlepOscillator naive;
        PolyBlepOscillator::Shape shape;
        ASSERT_TRUE(WaveSynth::getShapeForWaveform(static_cast<int>(waveform), shape));
        naive.setShape(shape);

        std::vector<float> reference(static_cast<size_t>(out.getNumSamples()));

        // Each phase is computed from the sample index instead of being summed up, so no rounding
        // error builds up. Level and phase need not match the synth, since each ratio compares a
        // signal with itself.
        for (size_t i = 0; i < reference.size(); ++i)
            reference[i] = static_cast<float>(naive.getNaiveValue(std::fmod(static_cast<double>(i) * f / Rate, 1.0)));

        // Both signals skip their first block, which keeps the note's onset out of the
        // measurement. Of the 10240 samples 9728 remain, enough for the 8192 that are read.
        const double blep = nonHarmonicRatio(out.getReadPointer(0, BlockSize), f);
        const double plain = nonHarmonicRatio(reference.data() + BlockSize, f);
        // The ratios are energies, hence the factor 10: more than 20 dB means that the naive wave
        // has over 100 times the relative aliasing energy.
        EXPECT_GT(10.0 * std::log10(plain / blep), 20.0) << "waveform " << waveform;
    }
}

TEST_F(WaveSynthTest, MixAndPanOfTheTwoOscillators)
{
    constexpr float Saw = 3.0f, Sine = 1.0f;
    // Plays one waveform on oscillator 1 of a fresh synth with the second oscillator off, which
    // gives the unpanned reference for the cases below.
    const auto only = [this](float waveform) {
        return play(makeWaveSynth({{WaveSynth::WaveForm1, waveform}, {WaveSynth::EnableSecondOscillator, 0}}), 60, 2);
    };

    const auto saw = only(Saw);
    const auto sine = only(Sine);

    // with the second oscillator off both channels carry oscillator 1, unpanned
    const auto off = play(makeWaveSynth({{WaveSynth::EnableSecondOscillator, 0}, {WaveSynth::Pan1, 100}}), 60, 2);
    EXPECT_EQ(maxDifference(off, 0, off, 1), 0.0f);
    EXPECT_LT(maxDifference(off, 0, saw, 0), 1e-6f);

    struct Case
    {
        const char* name;
        float mix, pan1, pan2;
        const juce::AudioBuffer<float>& expected;
        float leftGain, rightGain;
    };

    // Panning keeps the summed power constant: the centre has gain 1 on both sides (1 + 1 = 2), a
    // hard pan has 0 and the root of 2 (0 + 2 = 2).
    const float root2 = std::sqrt(2.0f);

    for (const auto& c : {Case{"mix 0: oscillator 1 only", 0.0f, 0, 0, saw, 1, 1},
                          Case{"mix 1: oscillator 2 only", 1.0f, 0, 0, sine, 1, 1},
                          Case{"oscillator 1 hard right", 0.0f, 100, 0, saw, 0, root2},
                          Case{"oscillator 2 hard left", 1.0f, 0, -100, sine, root2, 0}})
    {
        auto* s = makeWaveSynth({{WaveSynth::WaveForm1, Saw},
                                 {WaveSynth::WaveForm2, Sine},
                                 {WaveSynth::Mix, c.mix},
                                 {WaveSynth::Pan1, c.pan1},
                                 {WaveSynth::Pan2, c.pan2}});
        auto out = play(s, 60, 2);
        // Copies, because applyGain() changes the buffer in place and several cases share one
        // reference.
        auto left = c.expected, right = c.expected;
        left.applyGain(c.leftGain);
        right.applyGain(c.rightGain);

        EXPECT_LT(maxDifference(out, 0, left, 0), 1e-5f) << c.name;
        EXPECT_LT(maxDifference(out, 1, right, 0), 1e-5f) << c.name;
    }

    // an active mix chain replaces the attribute: its value 0 keeps oscillator 1
    auto* s = makeWaveSynth({{WaveSynth::WaveForm1, Saw}, {WaveSynth::WaveForm2, Sine}, {WaveSynth::Mix, 1.0f}});
    // With the attribute at 1 only the sine would sound, so a match with the saw shows that the
    // chain's 0 was used.
    chain(s, WaveSynth::MixModulation)
        ->getHandler()
        ->add(new TestVoiceStartModulator(mc.get(), "Zero", 4, Modulation::GainMode, 0.0f), nullptr);
    s->prepareToPlay(Rate, BlockSize);
    EXPECT_LT(maxDifference(play(s, 60, 2), 0, saw, 0), 1e-5f);
}

TEST_F(WaveSynthTest, HardSyncRestartsOscillatorTwoAtEveryWrapOfOscillatorOne)
{
    for (const bool sync : {true, false})
    {
        // An octave plus 37 cents is a ratio of about 2.043, so oscillator 2 does not reach phase
        // 0 together with oscillator 1 unless sync resets it.
        auto* s =
            makeWaveSynth({{WaveSynth::OctaveTranspose2, 1}, {WaveSynth::Detune2, 37}, {WaveSynth::HardSync, sync}});
        // Blocks of one sample let the loop look at both phases after every sample. Note 60
        // advances about 0.00593 per sample, so 2000 samples give 11 wraps, just above the
        // required 10.
        render(*s, {makeNote(true, 60, 1)}, 1);
        auto* v = voice(s);
        int wraps = 0, restarts = 0;

        for (int i = 0; i < 2000; ++i)
        {
            const double before = v->getOscillator(0).getPhase();
            render(*s, {}, 1);

            // A phase lower than the one before marks a wrap, as the increment is far below 1.
            // Oscillator 2 must then be at exactly 0, without a fractional remainder.
            if (v->getOscillator(0).getPhase() < before)
            {
                ++wraps;
                restarts += v->getOscillator(1).getPhase() == 0.0 ? 1 : 0;
            }
        }

        EXPECT_GT(wraps, 10);
        EXPECT_EQ(restarts, sync ? wraps : 0) << "sync " << sync;
    }
}

// Checks the phases reached after one block of 512 samples. Both oscillators start at phase 0 with
// hard sync off, so a constant pitch ratio between them shows up as the same ratio between their
// unwrapped phases.
TEST_F(WaveSynthTest, PitchOfEachOscillator)
{
    struct Case
    {
        const char* name;
        bool mainRamp, osc2Octave, osc2Ramp, second;
    };

    for (const auto& c : {Case{"oscillator 2 an octave up by its chain", false, true, false, true},
                          Case{"the same under a per-sample main pitch", true, true, false, true},
                          Case{"second off ignores its per-sample chain", false, false, true, false}})
    {
        auto* s = makeWaveSynth({{WaveSynth::EnableSecondOscillator, c.second ? 1.0f : 0.0f}});

        if (c.mainRamp)
        {
            // The main pitch chain moves both oscillators alike, so p1 changes but oscillator 2
            // must still cover twice the distance.
            auto* ramp = new TestRampModulator(mc.get(), "Ramp", Modulation::PitchMode, 0.5f, 0.0004f);
            ramp->setIntensity(1.0f);
            s->getPitchChain()->getHandler()->add(ramp, nullptr);
        }

        if (c.osc2Octave)
        {
            auto* octave = new TestVoiceStartModulator(mc.get(), "Octave", 4, Modulation::PitchMode, 1.0f);
            octave->setIntensity(1.0f);
            chain(s, WaveSynth::Osc2PitchChain)->getHandler()->add(octave, nullptr);
        }

        if (c.osc2Ramp)
        {
            // This ramp sits in the second oscillator's chain while that oscillator is off, so it
            // must leave oscillator 1 at its base increment.
            auto* ramp = new TestRampModulator(mc.get(), "Ramp2", Modulation::PitchMode, 0.5f, 0.001f);
            ramp->setIntensity(1.0f);
            chain(s, WaveSynth::Osc2PitchChain)->getHandler()->add(ramp, nullptr);
        }

        s->prepareToPlay(Rate, BlockSize);
        render(*s, {makeNote(true, 60, 1)});
        auto* v = voice(s);
        const double p1 = v->getOscillator(0).getPhase();

        if (c.second)
        {
            const double expected = std::fmod(2.0 * p1, 1.0);
            // The remainder maps the difference into -0.5 to 0.5, so phases on either side of a
            // wrap count as close: 0.9999999 against 0.0000001 gives -0.0000002, not nearly 1.
            EXPECT_NEAR(std::remainder(v->getOscillator(1).getPhase() - expected, 1.0), 0.0, 1e-6) << c.name;
        }
        else
        {
            // Without modulation the phase is the increment times the block length: 512 *
            // 0.0059326 is about 3.0375, which leaves 0.0375.
            const double expected = std::fmod(BlockSize * v->getOscillator(0).getBaseIncrement(), 1.0);
            EXPECT_NEAR(std::remainder(p1 - expected, 1.0), 0.0, 1e-9) << c.name;
        }
    }
}

TEST_F(WaveSynthTest, NotesAtAQuarterOfTheRateSoundAsASine)
{
    auto* s = makeWaveSynth({{WaveSynth::WaveForm1, 4}, {WaveSynth::EnableSecondOscillator, 0}});
    const auto out = render(*s, {makeNote(true, 126, 1)});
    const double increment = 440.0 * std::pow(2.0, (126 - 69) / 12.0) / Rate;
    // Guards the test's premise: note 126 is about 11840 Hz, an increment of 0.268. Note 124 would
    // stay below the limit at about 0.239. The waveform is set to square, so a sine can only come
    // from the switch at high pitch.
    ASSERT_GE(increment, 0.25);

    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out.getSample(0, i), std::sin(juce::MathConstants<double>::twoPi * std::fmod(i * increment, 1.0)),
                    1e-4)
            << i;
}

TEST_F(WaveSynthTest, TuningReachesOnlyTheNextNote)
{
    auto* s = makeWaveSynth();
    render(*s, {makeNote(true, 69, 1)});
    auto* first = voice(s);
    const double before = first->getOscillator(0).getBaseIncrement();
    EXPECT_NEAR(before, 440.0 / Rate, 1e-12);

    s->setAttribute(WaveSynth::Detune1, 1200.0f, None);
    s->setAttribute(WaveSynth::SemiTones2, -12.0f, None);
    // Another block for the held note, so that a tuning change picked up while rendering would
    // show in the exact comparison below.
    render(*s);
    EXPECT_EQ(first->getOscillator(0).getBaseIncrement(), before);

    // The first note is still held, so this one takes another voice. 1200 cents lift oscillator 1
    // from 440 to 880 Hz, and -12 semitones lower oscillator 2 to 220 Hz.
    render(*s, {makeNote(true, 69, 2)});
    auto* second = voice(s);
    ASSERT_NE(second, first);
    EXPECT_NEAR(second->getOscillator(0).getBaseIncrement(), 880.0 / Rate, 1e-12);
    EXPECT_NEAR(second->getOscillator(1).getBaseIncrement(), 220.0 / Rate, 1e-12);

    // the ratios of both oscillators: semitones, octaves and cents
    s->setAttribute(WaveSynth::OctaveTranspose2, 1.9f, None);
    s->setAttribute(WaveSynth::SemiTones2, 7.0f, None);
    s->setAttribute(WaveSynth::Detune2, -50.0f, None);
    // The octave 1.9 is truncated to 1, so the exponent is 7/12 + 1 - 50/1200, a ratio of about
    // 2.911.
    EXPECT_NEAR(s->getPitchRatio(1), std::pow(2.0, 7.0 / 12.0 + 1.0 - 50.0 / 1200.0), 1e-12);
    // The voice reports the new ratio although its note began earlier; what stays fixed for a
    // sounding note is the base increment checked above.
    EXPECT_NEAR(first->getPitchRatio(1), s->getPitchRatio(1), 1e-12);
}

TEST_F(WaveSynthTest, AttributesStateAndDisplay)
{
    auto* s = makeWaveSynth();
    EXPECT_EQ(s->getNumChildren(), 6);
    EXPECT_EQ(s->getChild(WaveSynth::MixModulation)->getId(), "Mix Modulation");
    EXPECT_EQ(s->getChild(WaveSynth::Osc2PitchChain)->getId(), "Osc2 Pitch Modulation");
    EXPECT_EQ(chain(s, WaveSynth::MixModulation)->getColour(), juce::Colour(77, 84, 179));
    EXPECT_EQ(s->getDescription(), "A waveform generator based on BLIP synthesis of common synthesiser waveforms.");

    const char* ids[] = {"OctaveTranspose1", "WaveForm1",   "Detune1",  "Pan1",       "OctaveTranspose2",
                         "WaveForm2",        "Detune2",     "Pan2",     "Mix",        "EnableSecondOscillator",
                         "PulseWidth1",      "PulseWidth2", "HardSync", "SemiTones1", "SemiTones2"};
    const float defaults[] = {0, 3, 0, 0, 0, 3, 0, 0, 0.5f, 1, 0.5f, 0.5f, 0, 0, 0};

    for (int i = 0; i < 15; ++i)
    {
        // The synth's own parameters start at index 4, after those of the base class, so the 15
        // entries cover 4 to 18 and index 19 is the first invalid one.
        EXPECT_EQ(s->getParameterId(i + 4).toString(), ids[i]);
        EXPECT_EQ(s->getDefaultAttribute(i + 4), defaults[i]) << ids[i];
        EXPECT_EQ(s->getAttribute(i + 4), defaults[i]) << ids[i];
    }

    EXPECT_EQ(s->getAttribute(19), -1.0f);
    EXPECT_EQ(s->getDefaultAttribute(19), -1.0f);

    // truncation, clamping and flags
    s->setAttribute(WaveSynth::OctaveTranspose1, -1.7f, None);
    s->setAttribute(WaveSynth::PulseWidth2, 1.5f, None);
    s->setAttribute(WaveSynth::HardSync, 0.7f, None);
    s->setAttribute(WaveSynth::WaveForm2, 6.0f, None);
    s->setAttribute(WaveSynth::Pan1, -25.0f, None);
    // Truncation goes towards zero: -1.7 becomes -1, where rounding down would give -2.
    EXPECT_EQ(s->getAttribute(WaveSynth::OctaveTranspose1), -1.0f);
    EXPECT_EQ(s->getAttribute(WaveSynth::PulseWidth2), 1.0f);
    // No note has been played, so this shows that an attribute reaches the voices when it is set,
    // not at note start.
    EXPECT_EQ(dynamic_cast<WaveSynthVoice*>(s->getVoice(2))->getOscillator(1).getPulseWidth(), 1.0);
    EXPECT_EQ(s->getAttribute(WaveSynth::HardSync), 1.0f);
    EXPECT_EQ(dynamic_cast<WaveSynthVoice*>(s->getVoice(3))->getOscillator(1).getShape(),
              PolyBlepOscillator::Shape::TriangularPulse);

    // an unknown waveform keeps the shapes and shows nothing
    s->setAttribute(WaveSynth::WaveForm1, 12.0f, None);
    EXPECT_EQ(dynamic_cast<WaveSynthVoice*>(s->getVoice(0))->getOscillator(0).getShape(),
              PolyBlepOscillator::Shape::Sawtooth);

    const float* values = nullptr;
    // Starts at -1 so that the 0 expected for an unknown waveform must have been written by the
    // call.
    int size = -1;
    float normalise = 0.0f;
    s->getWaveformTableValues(0, values, size, normalise);
    EXPECT_EQ(size, 0);
    s->getWaveformTableValues(1, values, size, normalise);
    // Compares pointers: the display hands out the LFO's shared triangle table itself, not a copy
    // of its values.
    EXPECT_EQ(values, LfoModulator::getTables().triangle);
    EXPECT_EQ(size, 512);

    auto* copy = make<WaveSynth>("Copy", 4);
    // Saved after the changes above, so a load that did nothing would leave defaults in the copy
    // and fail the comparison.
    const auto state = s->saveToValueTree();
    copy->loadFromValueTree(state);

    for (int i = 4; i < WaveSynth::numWaveSynthParameters; ++i)
        EXPECT_EQ(copy->getAttribute(i), s->getAttribute(i)) << ids[i - 4];

    // the keys follow the saved order and a missing one applies 0
    EXPECT_GT(propertyIndex(state, "HardSync"), propertyIndex(state, "SemiTones2"));
    auto partial = state.createCopy();
    partial.removeProperty("Mix", nullptr);
    partial.removeProperty("WaveForm2", nullptr);
    // The copy already holds Mix 0.5 and WaveForm2 6 from the full load. A result of 0 shows that
    // a missing key neither keeps the old value nor falls back to the defaults 0.5 and 3.
    copy->loadFromValueTree(partial);
    EXPECT_EQ(copy->getAttribute(WaveSynth::Mix), 0.0f);
    EXPECT_EQ(copy->getAttribute(WaveSynth::WaveForm2), 0.0f);

    ModulatorSynthChainFactoryType f(4, make<TestSynth>("Owner", 4));
    std::unique_ptr<Processor> p(f.createProcessor(juce::Identifier("WaveSynth"), "W"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType().toString(), "WaveSynth");
}

} // namespace
} // namespace test
} // namespace runa

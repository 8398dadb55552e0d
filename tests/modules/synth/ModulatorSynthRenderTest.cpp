// Sound generator rendering: sub-blocks between events, gain and pitch
// modulation, balance and gain, and the routing into the parent's buffer.

#include "tests/modules/synth/TestSynths.h"

namespace runa
{
namespace test
{

namespace
{

using SynthRenderingTest = SynthRenderTest;

// A constant voice adds 1.0 per sample, so the output level counts the sounding voices. The note
// at sample 100 cuts the 512-sample block in two: one voice gives 1.0 up to sample 99, two give
// 2.0 from sample 100 to 511.
TEST_F(SynthRenderingTest, NotesStartAtTheirOwnSample)
{
    auto* s = makeSynth();

    auto out = render(*s, {makeNote(true, 60, 1, 0), makeNote(true, 62, 2, 100)});

    EXPECT_EQ(out.getSample(0, 0), 1.0f);
    EXPECT_EQ(out.getSample(0, 99), 1.0f);
    EXPECT_EQ(out.getSample(0, 100), 2.0f);
    EXPECT_EQ(out.getSample(1, 511), 2.0f);

    // sub-blocks (0, 100) and (100, 412): the first voice renders twice
    EXPECT_EQ(s->getTestVoice(0)->numBlocks, 2);
    // Voice 1 does not exist as a sounding voice in the first sub-block, so it renders only the
    // 412 samples from its own start.
    EXPECT_EQ(s->getTestVoice(1)->numBlocks, 1);

    // no events: one sub-block
    render(*s);
    // The counters run on across calls: 2 from the first block plus 1 for this undivided one.
    EXPECT_EQ(s->getTestVoice(0)->numBlocks, 3);
}

// Two events at sample 100 must give one cut, not two. A zero-length sub-block between them would
// show up as an extra render call on the voice that is already playing.
TEST_F(SynthRenderingTest, EventsAtOneSampleLeaveNoEmptySubBlockBetweenThem)
{
    auto* s = makeSynth();
    render(*s, {makeNote(true, 60, 1)});
    ASSERT_EQ(s->getTestVoice(0)->numBlocks, 1);

    auto out = render(*s, {makeNote(true, 62, 2, 100), makeNote(true, 64, 3, 100)});

    // One call from the first block plus the parts (0, 100) and (100, 412) of the second make 3;
    // an empty part between the two notes would make it 4.
    EXPECT_EQ(s->getTestVoice(0)->numBlocks, 3);
    EXPECT_EQ(s->getTestVoice(1)->numBlocks, 1);
    EXPECT_EQ(s->getTestVoice(2)->numBlocks, 1);
    EXPECT_EQ(out.getSample(0, 99), 1.0f);
    EXPECT_EQ(out.getSample(0, 100), 3.0f);
}

// Gain multiplies the equal-power balance gains. For balance 0.5 the angle is (0.5 + 1) * pi / 4 =
// 3 pi / 8, so left is sqrt(2) * cos = 0.5412 and right is sqrt(2) * sin = 1.3066. In the third
// row 0.25 * sqrt(2) gives 0.3536 on the left.
TEST_F(SynthRenderingTest, GainAndBalanceScaleTheOutput)
{
    struct Case
    {
        float gain;
        float balance;
        float left;
        float right;
    };

    const Case cases[] = {
        {0.5f, 0.0f, 0.5f, 0.5f},
        {1.0f, 0.5f, 0.5411961f, 1.3065630f},
        {0.25f, -1.0f, 0.3535534f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };

    auto* s = makeSynth();
    // The note is started once and held, so the cases differ only in the two attributes and each
    // expected level is that of a single voice.
    render(*s, {makeNote(true, 60, 1)});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.gain) + " / " + juce::String(c.balance));
        s->setAttribute(ModulatorSynth::Gain, c.gain, dispatch::DispatchType::dontSendNotification);
        s->setAttribute(ModulatorSynth::Balance, c.balance, dispatch::DispatchType::dontSendNotification);

        auto out = render(*s);
        // Sample 10 of the very first block after the change already has the new level, so a slow
        // ramp towards new gain or balance values would fail here.
        EXPECT_NEAR(out.getSample(0, 10), c.left, 1e-5f);
        EXPECT_NEAR(out.getSample(1, 10), c.right, 1e-5f);
    }
}

TEST_F(SynthRenderingTest, OutputIsAddedToThePartsBuffer)
{
    auto* s = makeSynth();
    render(*s, {makeNote(true, 60, 1)});

    juce::AudioBuffer<float> out(2, BlockSize);

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(out.getWritePointer(c), 0.25f, BlockSize);

    // renderBlock is called directly because the test has to pass in its own prefilled buffer. The
    // voice adds 1.0 to the 0.25 already there; a generator that overwrote its target would leave
    // 1.0.
    s->renderBlock(out, RunaEventBuffer());
    EXPECT_EQ(out.getSample(0, 0), 1.25f);
    EXPECT_EQ(out.getSample(1, 511), 1.25f);
}

// Each source channel carries 1.0. Sources sharing a destination are summed to 2.0, and a
// connection to a channel the output does not have is dropped without touching the others.
TEST_F(SynthRenderingTest, RoutingMatrixChoosesTheDestinationChannels)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> connections; // source -> destination
        int numDestinations;
        int numOutputChannels;
        std::vector<float> expected; // per output channel, voice sum 1.0, balance gains 1.0
    };

    const std::vector<Case> cases = {
        {"default stereo", {{0, 0}, {1, 1}}, 2, 2, {1.0f, 1.0f}},
        {"both sources into one", {{0, 1}, {1, 1}}, 2, 2, {0.0f, 2.0f}},
        {"destination beyond the output", {{0, 0}, {1, 4}}, 6, 2, {1.0f, 0.0f}},
        {"unconnected source", {{0, 0}}, 2, 2, {1.0f, 0.0f}},
        {"into the second pair", {{0, 2}, {1, 3}}, 4, 4, {0.0f, 0.0f, 1.0f, 1.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* s = makeSynth(8, true, c.name);
        auto& m = s->getMatrix();
        // The destination count comes first because some cases connect to channels 2 to 4, which a
        // stereo matrix does not have. Connections left from before would add to the listed ones,
        // hence the clearing.
        m.setNumDestinationChannels(c.numDestinations);
        m.clearAllConnections();

        for (const auto& [source, destination] : c.connections)
            m.addConnection(source, destination);

        // The first block only starts the note. The measured block is the second, rendered with
        // the case's own number of output channels.
        render(*s, {makeNote(true, 60, 1)});
        auto out = render(*s, {}, BlockSize, c.numOutputChannels);

        for (int ch = 0; ch < c.numOutputChannels; ++ch)
            EXPECT_EQ(out.getSample(ch, 5), c.expected[static_cast<size_t>(ch)]) << ch;
    }
}

// The modulator's 0.5 is applied to every voice by itself, so the sum is 0.5 with one voice and
// 0.5 + 0.5 = 1.0 from sample 100 on.
TEST_F(SynthRenderingTest, VoiceStartGainScalesEachVoice)
{
    auto* s = make<TestSynth>("Synth", 4, true);
    s->getGainChain()->getHandler()->add(new TestVoiceStartModulator(mc.get(), "VS", 4, Modulation::GainMode, 0.5f),
                                         nullptr);
    // A new synth has a gain of 0.25, so it is set to 1.0 to leave the modulator as the only
    // factor. Preparing comes last, when the gain chain is complete.
    s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    s->prepareToPlay(SampleRate, BlockSize);

    auto out = render(*s, {makeNote(true, 60, 1), makeNote(true, 62, 2, 100)});

    EXPECT_EQ(out.getSample(0, 99), 0.5f);
    EXPECT_EQ(out.getSample(0, 100), 1.0f);
}

TEST_F(SynthRenderingTest, TimeVariantGainIsAppliedOnceToTheVoiceSum)
{
    auto* s = make<TestSynth>("Synth", 4, true);
    auto* ramp = new TestRampModulator(mc.get(), "TV", Modulation::GainMode, 0.25f, 0.0f);
    s->getGainChain()->getHandler()->add(ramp, nullptr);
    s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    // Both notes start at sample 0, so each of the two blocks below stays undivided. That makes 2
    // modulator blocks; running it per voice would make 4.
    s->prepareToPlay(SampleRate, BlockSize);

    render(*s, {makeNote(true, 60, 1), makeNote(true, 62, 2)});
    auto out = render(*s);

    // one rendered block of the modulator per sub-block, not per voice
    EXPECT_EQ(ramp->numBlocks, 2);

    const float* mono = s->getModulationChains()[0].getMonophonicValues(0);
    ASSERT_NE(mono, nullptr);
    // Without this check a modulator stuck at 1.0 would pass the comparison below, since 2.0 * 1.0
    // is also the unmodulated sum.
    EXPECT_LT(mono[100], 1.0f);

    for (int i : {0, 100, BlockSize - 1})
        EXPECT_NEAR(out.getSample(0, i), 2.0f * mono[i], 1e-6f) << i;
}

// Constant pitch and per-sample pitch reach the voice by separate ways: constant factors are
// multiplied into the pitch delta, while a running fade supplies a buffer of values. The test
// follows one factor as it moves from the buffer into the delta.
TEST_F(SynthRenderingTest, PitchChainAndPitchFadesScaleThePitchDelta)
{
    auto* s = make<TestSynth>("Synth", 4, true);

    // one octave up from the pitch chain
    auto* octave = new TestVoiceStartModulator(mc.get(), "VS", 4, Modulation::PitchMode, 1.0f);
    octave->setIntensity(1.0f);
    s->getPitchChain()->getHandler()->add(octave, nullptr);
    s->prepareToPlay(SampleRate, BlockSize);

    render(*s, {makeNote(true, 60, 1)});
    auto* v = s->getTestVoice(0);
    EXPECT_EQ(v->lastPitchDelta, 2.0);
    EXPECT_EQ(v->lastPitchValue, -1.0f) << "a constant pitch chain gives no per-sample values";

    // a running pitch fade fills the scratch buffer with the fade's factors
    render(*s, {RunaEvent::createPitchFade(1, 5, 12, 0)});
    // The chain's octave stays in the delta and is not mixed into the fade's values. The fade
    // takes 240 samples to double the pitch, so its first steps lie just above 1.0.
    EXPECT_EQ(v->lastPitchDelta, 2.0);
    EXPECT_GT(v->lastPitchValue, 1.0f);
    EXPECT_LT(v->lastPitchValue, 1.01f);

    // the fade (240 samples) has ended: constant again, now twice as high
    render(*s);
    EXPECT_EQ(v->lastPitchValue, -1.0f);
    // The finished fade's factor of 2 is now part of the constant delta: 2.0 from the chain times
    // 2.0 from the fade.
    EXPECT_EQ(v->lastPitchDelta, 4.0);
}

// The phase after one block is the sum of all per-sample advances, so it shows the whole shape of
// the fade and not just its end points.
TEST_F(SynthRenderingTest, APitchFadeRampsTheVoicePhase)
{
    auto* s = makeSynth();
    render(*s, {makeNote(true, 60, 1)});

    auto* v = s->getTestVoice(0);
    v->signal = TestVoice::Signal::Ramp;
    // The first block has already advanced the phase, so it is set back to zero to measure the
    // fade block alone.
    v->setUptime(0.0);

    // 12 semitones over 480 samples: the phase advance rises linearly from
    // 1 + 1/480 to 2
    render(*s, {RunaEvent::createPitchFade(1, 10, 12, 0)});

    // The ramp sums to 480 + 240.5 = 720.5 and the remaining 32 samples at double speed add 64,
    // which gives 784.5. Without the fade it would be 512.
    double expected = 0.0;

    for (int i = 0; i < 480; ++i)
        expected += 1.0 + static_cast<double>(i + 1) / 480.0;

    expected += 2.0 * (BlockSize - 480);

    EXPECT_NEAR(v->getUptime(), expected, 1e-3);
}

// The voice sounds at full level in both blocks, yet the values stay 0: a generator that is not
// the root does not write its output level there.
TEST_F(SynthRenderingTest, ANonRootGeneratorKeepsItsDisplayValues)
{
    auto* s = makeSynth();
    render(*s, {makeNote(true, 60, 1)});
    render(*s);

    EXPECT_EQ(s->getDisplayValues().outL, 0.0f);
    EXPECT_EQ(s->getDisplayValues().outR, 0.0f);
}

} // namespace
} // namespace test
} // namespace runa

// A master chain built by type id, as a preset restores it: a sine generator
// with velocity, AHDSR and LFO modulation, and the gain effect's delay.

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Builder.h"
#include "modules/effects/GainEffect.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/synth/SineSynth.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

constexpr double Rate = 44100.0;
constexpr int BlockSize = 512;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// Holds a master chain with one sine generator whose gain chain contains a velocity modulator and
// an AHDSR. A test adds its extra modules, calls prepare, queues events in the master event buffer
// and then renders, which consumes them.
class SineSynthChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        raw::Builder builder(&mc);
        synth = dynamic_cast<SineSynth*>(builder.create(&mc.getChain(), "SineSynth"));
        ASSERT_NE(synth, nullptr);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, None); // a new generator starts at -12 dB

        // the generator's own default envelope goes: the chain is what the preset says
        auto* gain = synth->getGainChain();

        // Removes index 0 until the chain is empty, since the remaining processors move up after
        // each removal.
        while (gain->getHandler()->getNumProcessors() > 0)
            gain->getHandler()->remove(gain->getHandler()->getProcessor(0));

        // Velocity goes in first and so sits at index 0. The MPE level test removes it by that
        // index, so this order has to stay.
        ASSERT_NE(builder.create(synth, "Velocity", ModulatorSynth::GainChain), nullptr);
        envelope = dynamic_cast<AhdsrEnvelope*>(builder.create(synth, "AHDSR", ModulatorSynth::GainChain));
        ASSERT_NE(envelope, nullptr);
    }

    // Kept out of SetUp so that a test can add modules and set the tempo before the chain is
    // prepared.
    void prepare() { mc.prepareToPlay(Rate, BlockSize); }

    void addNote(bool on, int timeStamp = 0)
    {
        RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, 69, on ? 127 : 0, 1);
        // Note-on and note-off share id 1, which ties the release to the sounding voice.
        e.setEventId(1);
        e.setTimeStamp(timeStamp);
        mc.getMasterEventBuffer().addEvent(e);
    }

    /** numBlocks blocks of the left channel (the master chain leaves its
        generators to the caller, as the plug-in's block does). */
    std::vector<float> render(int numBlocks)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, BlockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();

            {
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                // The chain has to run before the generator, which takes its events from the
                // chain's own event buffer, not from the master buffer.
                mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());
                synth->renderBlock(buffer, mc.getChain().getEventBuffer());
            }

            // Events queued before the call sound in the first block; left in place, they would
            // start again in each later one.
            mc.getMasterEventBuffer().clear();
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + BlockSize);
        }

        return out;
    }

    /** The interpolated peak of the magnitude spectrum, in Hz. */
    static double peakFrequency(const std::vector<float>& signal, size_t start)
    {
        // 65536 points at 44100 Hz make bins of about 0.67 Hz, too coarse for a 0.5 Hz tolerance
        // without interpolation. The signal must hold that many samples after start: 140 blocks
        // are 71680 samples, and a start of 4096 needs 69632.
        constexpr int Order = 16;
        constexpr int Size = 1 << Order;
        // JUCE's frequency-only transform works in place and needs room for twice the transform
        // size.
        std::vector<float> data(2 * Size, 0.0f);

        for (int i = 0; i < Size; ++i)
        {
            // The Hann window fades both ends, so a sine that does not fit a whole number of
            // cycles leaks less into distant bins.
            const float window = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::twoPi * i / Size);
            data[static_cast<size_t>(i)] = signal[start + static_cast<size_t>(i)] * window;
        }

        juce::dsp::FFT(Order).performFrequencyOnlyForwardTransform(data.data());

        // Bin 0 is left out and the search stops short of the upper end, so the peak has a
        // neighbour on each side for the interpolation.
        int peak = 1;

        for (int i = 2; i < Size / 2 - 1; ++i)
            if (data[static_cast<size_t>(i)] > data[static_cast<size_t>(peak)])
                peak = i;

        const auto at = [&](int i) { return std::log(static_cast<double>(data[static_cast<size_t>(i)])); };
        // The top of a parabola through the logarithms of three bins, as a fraction of a bin from
        // the peak. Equal neighbours give 0. A sine of 440 Hz lies at bin 653.87, so the peak is
        // bin 654 and the offset about -0.13.
        const double offset = 0.5 * (at(peak - 1) - at(peak + 1)) / (at(peak - 1) - 2.0 * at(peak) + at(peak + 1));
        return (peak + offset) * Rate / Size;
    }

    /** The amplitude of the sine of frequency hz in the Hann-windowed
        stretch of n samples from start. */
    static double levelAt(const std::vector<float>& signal, size_t start, size_t n, double hz)
    {
        // The signal is correlated with a cosine and a sine of the wanted frequency, so the phase
        // of the note does not affect the result.
        double re = 0.0, im = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * (double)i / (double)n);
            const double phase = juce::MathConstants<double>::twoPi * hz * (double)i / Rate;
            re += w * signal[start + i] * std::cos(phase);
            im += w * signal[start + i] * std::sin(phase);
        }

        // A sine of amplitude 1 leaves a sum of about n / 4: one half comes from the correlation,
        // the other from the window's mean of 0.5. The factor 4 / n undoes both.
        return 4.0 * std::sqrt(re * re + im * im) / (double)n;
    }

    /** An MPE modulator of the chain, switched on through the MPE data. */
    MPEModulator* addMpeModulator(int chain, int gesture)
    {
        raw::Builder builder(&mc);
        auto* m = dynamic_cast<MPEModulator*>(builder.create(synth, "MPEModulator", chain));

        if (m != nullptr)
        {
            m->setAttribute(MPEModulator::GestureCC, (float)gesture, None);
            // Without smoothing a gesture takes its full effect at once and has settled before the
            // level is measured.
            m->setAttribute(MPEModulator::SmoothingTime, 0.0f, None);
            auto& mpe = mc.getMidiAutomationHandler()->getMPEData();
            mpe.setMpeEnabled(true);
            mpe.connectModulator(m, juce::dontSendNotification);

            // the chain hears of the bypass change on the message thread
            auto* c = chain == ModulatorSynth::GainChain ? synth->getGainChain() : synth->getPitchChain();
            auto* h = dynamic_cast<ModulatorChain::ModulatorChainHandler*>(c->getHandler());

            // Rendering before the modulator is listed as active would measure a chain without it.
            // After five seconds the helper gives up and returns null, which the callers assert
            // on.
            if (!runMessageLoopUntil([&] { return h->getActiveEnvelopes().contains(m); }, 5000))
                return nullptr;
        }

        return m;
    }

    // Gestures keep the default id 0; notes pass an id of their own so that two of them can be
    // told apart.
    void addEvent(RunaEvent e, int id = 0)
    {
        e.setEventId((std::uint16_t)id);
        mc.getMasterEventBuffer().addEvent(e);
    }

    static RunaEvent note(int number, int velocity, int channel)
    {
        return RunaEvent(RunaEvent::Type::NoteOn, (std::uint8_t)number, (std::uint8_t)velocity, (std::uint8_t)channel);
    }

    static RunaEvent bend(int value, int channel)
    {
        RunaEvent e(RunaEvent::Type::PitchBend, 0, 0, (std::uint8_t)channel);
        // The wheel value has 14 bits with its centre at 8192, so 10240 and 6144 lie 2048 above
        // and below it.
        e.setPitchWheelValue(value);
        return e;
    }

    MasterChainController mc{64};
    // Both pointers refer to modules inside the chain of mc and are not deleted by the fixture.
    SineSynth* synth = nullptr;
    AhdsrEnvelope* envelope = nullptr;
};

TEST_F(SineSynthChainTest, AFullVelocityNoteIsA440HertzSineThatEndsAfterItsRelease)
{
    prepare();
    addNote(true);
    const auto out = render(140);

    EXPECT_NEAR(peakFrequency(out, 4096), 440.0, 0.5);

    // 20 ms of attack: full level from sample 882 on
    float peak = 0.0f;

    // 200 samples are about two cycles of 440 Hz, so the stretch is sure to contain a crest.
    for (size_t i = 900; i < 900 + 200; ++i)
        peak = juce::jmax(peak, std::abs(out[i]));

    EXPECT_NEAR(peak, 1.0f, 1e-3f);
    EXPECT_LT(std::abs(out[800]), 0.95f) << "still rising";

    addNote(false);
    // 20 blocks are about 232 ms. The level is checked in the last block, once the release has had
    // time to finish.
    const auto released = render(20);
    float tail = 0.0f;

    for (size_t i = released.size() - BlockSize; i < released.size(); ++i)
        tail = juce::jmax(tail, std::abs(released[i]));

    EXPECT_LT(tail, 0.001f);
    EXPECT_EQ(synth->getNumActiveVoices(), 0) << "the voice ended";
}

// Measures the LFO through the pitch alone: it times each cycle of the sine and counts how often
// the cycle length swings. An eighth note at 120 BPM lasts 0.25 s, which gives the 4 Hz.
TEST_F(SineSynthChainTest, ATempoSyncedLfoInThePitchChainMovesThePitchAtFourHertz)
{
    raw::Builder builder(&mc);
    auto* lfo = dynamic_cast<LfoModulator*>(builder.create(synth, "LFO", ModulatorSynth::PitchChain));
    ASSERT_NE(lfo, nullptr);
    lfo->setIntensity(2.0f); // semitones
    lfo->setAttribute(LfoModulator::FadeIn, 0.0f, None);
    lfo->setAttribute(LfoModulator::TempoSync, 1.0f, None);
    lfo->setAttribute(LfoModulator::Frequency, 8.0f, None); // "1/8"
    mc.setBpm(120.0);

    prepare();
    addNote(true);
    const auto out = render(130); // about 1.5 s

    // the length of each cycle of the sine, from its rising zero crossings
    std::vector<std::pair<double, double>> periods; // (time, samples per cycle)
    // Negative until the first crossing is found, as one crossing alone gives no cycle length.
    double last = -1.0;

    // Starts well past the 882 samples of the attack.
    for (size_t i = 2000; i + 1 < out.size(); ++i)
    {
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
        {
            // Places the crossing between two samples on a straight line: from -0.2 to 0.6 it lies
            // 0.25 samples after i. Whole samples would be a coarse measure for cycles of about
            // 100 samples.
            const double t = static_cast<double>(i) + out[i] / (out[i] - out[i + 1]);

            if (last >= 0.0)
                periods.emplace_back(t, t - last);

            last = t;
        }
    }

    ASSERT_GT(periods.size(), 100u);

    double mean = 0.0;

    for (const auto& p : periods)
        mean += p.second;

    mean /= static_cast<double>(periods.size());

    // the times at which the cycles get longer than the mean: one per LFO cycle
    std::vector<double> rises;

    // Counts just the upward passes through the mean. The downward passes would double the
    // measured rate.
    for (size_t i = 1; i < periods.size(); ++i)
        if (periods[i - 1].second <= mean && periods[i].second > mean)
            rises.push_back(periods[i].first);

    // Also keeps the division below from running with a single rise.
    ASSERT_GE(rises.size(), 4u);
    // The first and last rise enclose one period fewer than there are rises.
    const double lfoPeriod = (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
    EXPECT_NEAR(Rate / lfoPeriod, 4.0, 0.05);
}

TEST_F(SineSynthChainTest, ASimpleGainWithTenMillisecondsDelaysAnImpulseBy440Samples)
{
    raw::Builder builder(&mc);
    auto* fx = dynamic_cast<GainEffect*>(builder.create(&mc.getChain(), "SimpleGain", ModulatorSynth::FxChain));
    ASSERT_NE(fx, nullptr);
    fx->setAttribute(GainEffect::Delay, 10.0f, None);
    prepare();

    // the first block runs the crossfade to the new time
    juce::AudioBuffer<float> buffer(2, BlockSize);
    // Stays -1 until the impulse is found, so an effect that swallows it fails the comparison. The
    // generator is not rendered, so the impulse is the one signal in the buffer.
    int found = -1;

    for (int b = 0; b < 4 && found < 0; ++b)
    {
        buffer.clear();

        // Blocks 0 and 1 are silent and let the delay settle; the impulse enters at the first
        // sample of block 2.
        if (b == 2)
            buffer.setSample(0, 0, 1.0f);

        mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());

        for (int i = 0; i < BlockSize && b >= 2; ++i)
            if (buffer.getSample(0, i) > 0.5f)
                found = (b - 2) * BlockSize + i;
    }

    EXPECT_EQ(found, 440);
}

TEST_F(SineSynthChainTest, MpeGesturesShapeTheLevelOfEachVoice)
{
    // two voices: note 60 on channel 2, note 72 on channel 5, each measured
    // on its own frequency; the gain chain holds the AHDSR and the MPE modulator
    synth->getGainChain()->getHandler()->remove(synth->getGainChain()->getHandler()->getProcessor(0)); // velocity

    struct Case
    {
        const char* name;
        int gesture;
        int velocity60, velocity72;
        std::vector<RunaEvent> gestures;
        double level60, level72;
    };

    using T = RunaEvent::Type;
    // The levels are linear amplitudes. Pressure 64 gives 64 / 127, about 0.504. A slide voice
    // that has received no controller 74 rests at 0.5. A glide of 2048 below the centre gives 0
    // and 2048 above gives 1. With the velocity modulator gone, a low velocity lowers the level in
    // the stroke case alone.
    const Case cases[] = {
        {"no pressure yet", MPEModulator::Press, 127, 127, {}, 0.0, 0.0},
        {"pressure on channel 5 only",
         MPEModulator::Press,
         127,
         127,
         {RunaEvent(T::Aftertouch, 127, 127, 5)},
         0.0,
         1.0},
        {"pressure on both",
         MPEModulator::Press,
         127,
         127,
         {RunaEvent(T::Aftertouch, 127, 127, 5), RunaEvent(T::Aftertouch, 64, 64, 2)},
         64.0 / 127.0,
         1.0},
        {"slide: controller 74 moves, controller 1 does not",
         MPEModulator::Slide,
         127,
         127,
         {RunaEvent(T::Controller, 74, 127, 2), RunaEvent(T::Controller, 1, 127, 5)},
         1.0,
         0.5},
        {"glide from the centre", MPEModulator::Glide, 127, 127, {bend(10240, 5), bend(6144, 2)}, 0.0, 1.0},
        {"stroke: the velocity", MPEModulator::Stroke, 64, 127, {}, 64.0 / 127.0, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* m = addMpeModulator(ModulatorSynth::GainChain, c.gesture);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->isBypassed());
        prepare();

        addEvent(note(60, c.velocity60, 2), 1);
        addEvent(note(72, c.velocity72, 5), 2);
        // One block starts both voices first, so that the gestures reach notes that are already
        // sounding.
        render(1);

        for (const auto& e : c.gestures)
            addEvent(e);

        // past the 20 ms attack
        const auto out = render(12);
        // The measured stretch ends exactly with the 12 blocks: 2048 + 4096 = 6144 samples. The
        // two frequencies are those of notes 60 and 72.
        EXPECT_NEAR(levelAt(out, 2048, 4096, 261.6256), c.level60, 0.02);
        EXPECT_NEAR(levelAt(out, 2048, 4096, 523.2511), c.level72, 0.02);

        // Ends both voices and renders on, so that nothing of this case sounds in the next one.
        synth->killAllVoices();
        render(4);
        // The MPE data lets go of the modulator before the chain removes it, while the pointer is
        // still valid.
        mc.getMidiAutomationHandler()->getMPEData().disconnectModulator(m, juce::dontSendNotification);
        synth->getGainChain()->getHandler()->remove(m);
    }
}

TEST_F(SineSynthChainTest, AGlideInThePitchChainBendsItsOwnChannelAnOctave)
{
    auto* m = addMpeModulator(ModulatorSynth::PitchChain, MPEModulator::Glide);
    ASSERT_NE(m, nullptr);
    // With 12 semitones, 2048 above the wheel's centre is an octave up, 440 to 880 Hz, and 2048
    // below is an octave down to 220 Hz.
    m->setAttribute(MPEModulator::SmoothedIntensity, 12.0f, None); // semitones
    prepare();

    for (const auto& [value, hz] : {std::pair<int, double>{10240, 880.0}, {6144, 220.0}, {8192, 440.0}})
    {
        SCOPED_TRACE(value);
        addEvent(note(69, 127, 3), 1);
        render(1);
        addEvent(bend(value, 3));
        addEvent(bend(16383, 4)); // another channel's bend changes nothing
        EXPECT_NEAR(peakFrequency(render(140), 4096), hz, 1.0);

        synth->killAllVoices();
        render(4);
    }

    // Undoes the connection made by addMpeModulator before the fixture and its controller are
    // destroyed.
    mc.getMidiAutomationHandler()->getMPEData().disconnectModulator(m, juce::dontSendNotification);
}

TEST_F(SineSynthChainTest, ANoteFromTheOnScreenKeyboardSoundsFromTheGenerator)
{
    prepare();
    // Runs one block the way a host would: the controller turns the keyboard's state into chain
    // events, then the generator plays them. The buffer is cleared in between, so the returned
    // peak is the generator's alone.
    const auto block = [this]
    {
        juce::AudioBuffer<float> buffer(2, BlockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        mc.processBlockCommon(buffer, midi);

        // the generator renders the chain's events, as the plug-in's caller does
        buffer.clear();
        synth->renderBlock(buffer, mc.getChain().getEventBuffer());
        return buffer.getMagnitude(0, 0, BlockSize);
    };

    EXPECT_EQ(block(), 0.0f);
    mc.getKeyboardState().noteOn(1, 69, 1.0f);

    float loudest = 0.0f;

    // Ten blocks are about 116 ms, well past the 20 ms attack.
    for (int b = 0; b < 10; ++b)
        loudest = juce::jmax(loudest, block());

    EXPECT_GT(loudest, 0.5f);
    EXPECT_EQ(synth->getNumActiveVoices(), 1);

    mc.getKeyboardState().noteOff(1, 69, 0.0f);

    // 40 blocks are about 464 ms, which leaves the release time to end the voice.
    for (int b = 0; b < 40; ++b)
        block();

    EXPECT_EQ(synth->getNumActiveVoices(), 0) << "released";
}

} // namespace
} // namespace test
} // namespace runa

/*
 * Runs each sound node on small in-memory blocks and compares the output with values worked out by
 * hand or by formula. A node is prepared with a sample rate, given its settings and then
 * processed. It writes its result over the samples it was handed, so the block serves as both
 * input and output. Some tests look at the numbers a setter derives instead of the sound. The
 * noise test sets a seed shared through RandomSource and has to clear it again.
 */
#include "weavenet/core/ClockRamp.h"
#include "weavenet/core/FilePlayer.h"
#include "weavenet/core/FmOscillator.h"
#include "weavenet/core/Gain.h"
#include "weavenet/core/Granulator.h"
#include "weavenet/core/Oscillator.h"
#include "weavenet/core/Peak.h"
#include "weavenet/core/Phasor.h"
#include "weavenet/core/Ramp.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/core/Smoother.h"
#include "weavenet/core/StretchPlayer.h"

#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace weavenet
{
namespace core
{
namespace
{

/** Channels of n samples handed to a node as one block. */
struct Block
{
    // The pointers and the ProcessData refer to this object's own vectors, so pass a Block by
    // reference. A copy would still point at the samples of the block it was copied from.
    Block(int numChannels, int n, float value = 0.0f) : channels(static_cast<size_t>(numChannels))
    {
        for (auto& c : channels)
            c.assign(static_cast<size_t>(n), value);

        // Pointers are taken only after every channel has its final size, because assign allocates
        // the memory they point to.
        for (auto& c : channels)
            pointers.push_back(c.data());

        d.data = pointers.data();
        d.numChannels = numChannels;
        d.numSamples = n;
    }

    float at(int c, int i) const { return channels[static_cast<size_t>(c)][static_cast<size_t>(i)]; }

    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    ProcessData d;
};

PrepareSpecs specs(double rate, int block = 512, int channels = 2)
{
    PrepareSpecs ps;
    ps.sampleRate = rate;
    ps.blockSize = block;
    ps.numChannels = channels;
    return ps;
}

// Subtracting the floor keeps the result in 0 to 1 for negative input too: -0.25 gives -0.25 + 1 =
// 0.75.
double frac(double x)
{
    return x - std::floor(x);
}

// Correction for a jump of 2 at the wrap of x, which must lie in 0 to 1. It is non-zero only
// within dt of the wrap: it climbs from 0 at 1 - dt to 1 just before the wrap, restarts at -1 and
// is back to 0 at dt.
double blep(double x, double dt)
{
    if (x < dt)
        return -std::pow(x / dt - 1.0, 2.0);
    if (x > 1.0 - dt)
        return std::pow((x - 1.0) / dt + 1.0, 2.0);
    return 0.0;
}

// Rounds off a corner where blep softens a jump. It has the cubic form of the same curve, so it
// meets itself at the wrap: both sides reach 1/3 there and fall to 0 at a distance of dt.
double blamp(double x, double dt)
{
    if (x < dt)
        return -std::pow(x / dt - 1.0, 3.0) / 3.0;
    if (x > 1.0 - dt)
        return std::pow((x - 1.0) / dt + 1.0, 3.0) / 3.0;
    return 0.0;
}

/** The reference waveform at table phase p with dt the advance per period. */
double reference(int mode, double p, double dt)
{
    // Phase in cycles: 2048 table steps make one cycle, so p = 512 gives 0.25.
    const auto t = frac(p / 2048.0);

    switch (mode)
    {
    case 0:
    {
        // Interpolates between two table points instead of calling sin at p, so the expected value
        // includes the table's own error. For p = 57.33 that is 0.67 of point 57 plus 0.33 of
        // point 58. The fmod turns point 2048 back into point 0.
        const auto i = std::floor(p);
        const auto f = p - i;
        const auto a = static_cast<float>(std::sin(2.0 * M_PI * std::fmod(i, 2048.0) / 2048.0));
        const auto b = static_cast<float>(std::sin(2.0 * M_PI * std::fmod(i + 1.0, 2048.0) / 2048.0));
        return (1.0 - f) * a + f * b;
    }
    case 1:
        // The bare saw jumps from 1 to -1 at the wrap. At t = 0 the correction is -1, so the
        // result is -1 + 1 = 0, the middle of the jump.
        return 2.0 * t - 1.0 - blep(t, dt);
    case 2:
    {
        auto c = 4.0 * t;
        // Folds 0 to 4 into a triangle: t = 0.25 gives 1, t = 0.5 gives 0 and t = 0.75 gives 3 - 4
        // = -1.
        c = c >= 3.0 ? c - 4.0 : (c > 1.0 ? 2.0 - c : c);
        // The shifted phases wrap at the corners: t + 0.75 at the peak, t + 0.25 at the trough. At
        // t = 0.25 the peak is lowered to 1 - 4 * dt / 3.
        return c + 4.0 * dt * (blamp(frac(t + 0.25), dt) - blamp(frac(t + 0.75), dt));
    }
    default:
        // There are two jumps, up at t = 0 and down at t = 0.5, each with its own correction of
        // opposite sign. Both land on 0: 1 - 1 at the first, -1 + 1 at the second.
        return (t < 0.5 ? 1.0 : -1.0) + blep(t, dt) - blep(frac(t + 0.5), dt);
    }
}

TEST(CoreOscillator, EachModeMatchesItsReferenceInBlocksAndFrames)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(mode);
        // Two oscillators with equal settings, one for each way of processing, so that neither
        // call moves the other's phase.
        oscillator<1> block, frame;

        for (auto* o : {&block, &frame})
        {
            o->prepare(specs(44100.0));
            o->setMode(mode);
            o->setFrequency(1234.5);
        }

        Block b(2, 256);
        block.process(b.d);
        const auto delta = 1234.5 / 44100.0 * 2048.0;

        for (int i = 0; i < 256; ++i)
        {
            // Sample i is read before the phase advances, so sample 0 sits at phase 0. The phase
            // is computed as a product here, not summed up as the samples go by.
            const auto expected = reference(mode, i * delta, delta / 2048.0);
            EXPECT_NEAR(b.at(0, i), expected, 1e-5) << i;
            EXPECT_EQ(b.at(1, i), b.at(0, i));

            std::array<float, 1> f{0.0f};
            frame.processFrame(f);
            EXPECT_NEAR(f[0], expected, 1e-5);
        }
    }
}

TEST(CoreOscillator, NyquistNotesGateAndThreeChannels)
{
    oscillator<1> o;
    o.prepare(specs(44100.0));

    // 15000 Hz × 2 is above half the rate: silent; 20000 Hz × 1 sounds
    o.setFrequency(15000.0);
    o.setPitchMultiplier(2.0);
    Block silent(1, 64);
    o.process(silent.d);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(silent.at(0, i), 0.0f);

    // note 69 gives 440 Hz whatever the frequency was
    o.setPitchMultiplier(1.0);
    runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 69, 100, 1);
    o.handleRunaEvent(note);
    // The multiplier is not part of this value; the advance is about 20.43 table steps per sample.
    EXPECT_NEAR(o.voiceData.get().uptimeDelta, 440.0 / 44100.0 * 2048.0, 1e-9);

    // a second gate of 1 keeps the phase, 0 then 1 restarts it
    o.voiceData.get().uptime = 100.0;
    o.setGate(1.0);
    EXPECT_EQ(o.voiceData.get().uptime, 100.0);
    o.setGate(0.0);
    o.setGate(1.0);
    EXPECT_EQ(o.voiceData.get().uptime, 0.0);

    o.reset();
    Block three(3, 16);
    o.process(three.d);
    // A block of three channels gets sound in the first only, unlike the two-channel block, where
    // the second repeats the first. Sample 5 is used because a sine that starts at phase 0 is 0 at
    // sample 0.
    EXPECT_NE(three.at(0, 5), 0.0f);
    EXPECT_EQ(three.at(1, 5), 0.0f);
    EXPECT_EQ(three.at(2, 5), 0.0f);
}

TEST(CoreOscillator, SeededNoiseRepeats)
{
    auto render = []
    {
        // The seed is set inside the lambda, so both renders start from the same point of the
        // random sequence.
        RandomSource::setSeed(42);
        oscillator<1> o;
        o.prepare(specs(44100.0));
        o.setMode(4);
        Block b(1, 32);
        o.process(b.d);
        return b.channels[0];
    };

    const auto a = render();
    EXPECT_EQ(a, render());
    // The seed outlives the oscillators, so it is cleared here to keep later tests from inheriting
    // it.
    RandomSource::clearSeed();

    for (auto v : a)
        EXPECT_TRUE(v >= -1.0f && v < 1.0f);
}

TEST(CorePhasor, RisesByOneHundredthAt441HzAndStopsUnderMinusOneFm)
{
    phasor<1> p;
    p.prepare(specs(44100.0));
    p.setFrequency(441.0);
    // 150 samples at 0.01 each cover one full cycle and the wrap at sample 100.
    Block b(1, 150);
    p.process(b.d);

    for (int i = 0; i < 150; ++i)
        EXPECT_NEAR(b.at(0, i), frac(i * 0.01), 1e-4) << i;

    phasor_fm<1> fm;
    fm.prepare(specs(44100.0));
    fm.setFrequency(441.0);
    // The input of -1 holds the phase where it starts, so the block that carried the input comes
    // back as zeros.
    Block minusOne(1, 10, -1.0f);
    fm.process(minusOne.d);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(minusOne.at(0, i), 0.0f);
}

TEST(CoreGain, ResetFadesInOver882SamplesAndMinus100IsSilence)
{
    gain<1> g;
    g.setResetValue(-100.0);
    g.setGain(0.0);
    // 20 ms at 44100 Hz are 882 samples. The reset below starts the fade at the reset value,
    // silence, and heads for 0 dB, so sample 441 is at 0.5.
    g.setSmoothing(20.0);
    g.prepare(specs(44100.0));
    g.reset();

    Block b(2, 1000, 1.0f);
    g.process(b.d);

    for (int i = 0; i < 882; ++i)
        EXPECT_NEAR(b.at(0, i), i / 882.0f, 1e-4) << i;

    EXPECT_NEAR(b.at(1, 900), 1.0f, 1e-4);
    // By the formula -100 dB would be 0.00001; the exact 0 shows that this level is treated as
    // silence.
    EXPECT_EQ(gain<1>::dbToGain(-100.0), 0.0);

    g.setSmoothing(0.0);
    g.setGain(-100.0);
    Block s(1, 8, 1.0f);
    g.process(s.d);
    EXPECT_EQ(s.at(0, 7), 0.0f);
}

TEST(CoreSmoother, FollowsTheOnePoleFormulaOnTheFirstChannel)
{
    smoother<1> s;
    s.setSmoothingTime(10.0);
    s.prepare(specs(44100.0));
    s.reset();

    // 10 ms stands for a cutoff of 1000 / 10 = 100 Hz, which makes e about 0.986. Each sample
    // keeps that share of the last output and adds 0.014 of the input.
    const auto e = std::exp(-2.0 * M_PI * 1000.0 / (10.0 * 44100.0));
    const auto a = 1.0 - e, bCoef = -e;
    Block b(2, 100, 1.0f);
    s.process(b.d);
    double y = 0.0;

    for (int i = 0; i < 100; ++i)
    {
        y = a * 1.0 - bCoef * y;
        EXPECT_NEAR(b.at(0, i), y, 1e-4) << i;
        EXPECT_EQ(b.at(1, i), 1.0f);
    }

    // The filter has climbed to about 0.76 by now. A time of 0 must ignore that state and hand the
    // input through.
    s.setSmoothingTime(0.0);
    Block pass(1, 4, 0.25f);
    s.process(pass.d);
    EXPECT_EQ(pass.at(0, 3), 0.25f);
}

TEST(CorePeak, MagnitudeAndSignedExtreme)
{
    peak p;
    peak_unscaled u;
    Block b(2, 4);
    b.channels[0] = {0.1f, -0.8f, 0.2f, 0.0f};
    b.channels[1] = {0.5f, 0.0f, 0.3f, 0.1f};
    // Assigning new contents may move a vector's memory, so the pointers are taken again.
    b.pointers = {b.channels[0].data(), b.channels[1].data()};
    b.d.data = b.pointers.data();

    p.process(b.d);
    u.process(b.d);
    double v = 0.0;
    EXPECT_TRUE(p.handleModulation(v));
    // The extreme is searched over both channels: -0.8 beats 0.5 by size, and only the second node
    // keeps its sign.
    EXPECT_FLOAT_EQ(static_cast<float>(v), 0.8f);
    EXPECT_TRUE(u.handleModulation(v));
    EXPECT_FLOAT_EQ(static_cast<float>(v), -0.8f);

    Block silent(2, 4);
    p.process(silent.d);
    EXPECT_EQ(p.peakValue, 0.0);
}

TEST(CoreRamp, RisesByTenOver44100AndRestartsAtTheLoopStart)
{
    ramp<1, 1> r;
    r.prepare(specs(44100.0));
    r.setGate(1.0);
    r.setLoopStart(0.5);
    Block b(1, 5000);
    r.process(b.d);
    const auto delta = 10.0 / 44100.0;

    EXPECT_NEAR(b.at(0, 100), 100 * delta, 1e-5);
    // One pass takes 44100 / 10 = 4410 samples, and the index is just past it. The tolerance of
    // 1e-3 covers about four samples of rise, so rounding in the ceil does no harm.
    const int wrap = static_cast<int>(std::ceil(1.0 / delta)) + 1;
    EXPECT_NEAR(b.at(0, wrap), 0.5, 1e-3);

    double v = 0.0;
    EXPECT_TRUE(r.handleModulation(v));
    // The first call used up the new value; with no block processed in between there is nothing to
    // report.
    EXPECT_FALSE(r.handleModulation(v));
}

TEST(CoreGranulator, GrainConstantsAndReadsStayInsideAShortFile)
{
    granulator g;
    g.setGrainSize(80.0);
    g.setPitch(1.0);
    g.setDensity(0.0);
    g.prepare(specs(44100.0));
    // 80 ms at 44100 Hz are 3528 samples. At density 0 a new grain starts after half of that,
    // 1764.
    EXPECT_DOUBLE_EQ(g.grainLength, 3528.0);
    EXPECT_EQ(g.spawnInterval, 1764);
    EXPECT_NEAR(g.outputGain, 0.812f, 1e-3f);

    g.setDensity(1.0);
    EXPECT_EQ(g.density, 0.99);
    EXPECT_EQ(g.spawnInterval, 400);
}

TEST(CoreStretchPlayer, FileSpansAPowerOfTwoBeatsAtTheHostTempo)
{
    struct Case
    {
        double bpm, ratio;
    };

    for (const auto c : {Case{120.0, 1.0}, Case{100.0, 100.0 / 120.0}})
    {
        stretch_player<1>::tempo_syncer s;
        s.tempoChanged(c.bpm);
        // 88200 samples at 44100 Hz last 2 seconds, which are 4 quarters at 120 bpm but 3.33 at
        // 100 bpm. The second case is taken as 4 as well, so the file's own tempo is 4 quarters in
        // 2 seconds, 120 bpm, in both.
        s.setFile(88200.0, 44100.0);
        s.clockSync = true;
        EXPECT_EQ(s.get(0).numQuarters.get(), 4.0);
        EXPECT_DOUBLE_EQ(s.get(0).sampleTempo.get(), 120.0);
        // With the clock sync on, the host tempo over the file tempo replaces the ratio passed in:
        // 100 / 120 is about 0.83.
        EXPECT_DOUBLE_EQ(s.getRatio(1.0), c.ratio);

        // quarter 1 of a four-beat file is a quarter of its samples in
        s.onResync(1.0);
        EXPECT_EQ(s.resyncPending.get(), 1);
        EXPECT_FLOAT_EQ(s.syncPosition.get(), 22050.0f);
    }
}

// Settings that are no number keep the whole number they set; huge ones land
// on its bound; table positions without a fraction left read silence.
TEST(CoreNodes, SettingsBeyondAnyRangeStayInsideTheirWholeNumbers)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Far outside the range of int, where a plain cast from double is undefined behaviour.
    const double huge = 1.0e30;

    oscillator<1> o;
    o.prepare(specs(44100.0));
    o.setMode(2.0);
    o.setMode(nan);
    EXPECT_EQ(o.currentMode, 2);
    o.setMode(huge);
    EXPECT_EQ(o.currentMode, 5) << "past the last mode, so silent";
    o.setMode(-huge);
    EXPECT_EQ(o.currentMode, -1);

    clock_ramp<1, 1> c;
    c.setTempo(3.0);
    c.setTempo(nan);
    EXPECT_EQ(c.tempoIndex, 3);
    c.setInactive(huge);
    EXPECT_EQ(c.inactiveMode, 2);
    c.setInactive(nan);
    EXPECT_EQ(c.inactiveMode, 2);

    file_player<1> p;
    p.prepare(specs(44100.0));
    p.setPlaybackMode(huge);
    EXPECT_EQ(p.mode, file_player<1>::PlaybackModes::MidiFreq);
    p.setPlaybackMode(nan);
    EXPECT_EQ(p.mode, file_player<1>::PlaybackModes::MidiFreq);

    // a pitch of 0 (or none) makes an endless interval: no grain ever spawns
    granulator g;
    g.prepare(specs(44100.0));

    for (const double pitch : {0.0, nan})
    {
        g.setPitch(pitch);
        // Half the int range leaves room to add as much again to a counter without overflow.
        EXPECT_EQ(g.spawnInterval, std::numeric_limits<int>::max() / 2) << pitch;
    }

    // a setting that is no number keeps the last one
    g.setPitch(1.0);
    g.setGrainSize(100.0);
    const auto length = g.grainLength;

    for (auto set : {&granulator::setGrainSize, &granulator::setDensity, &granulator::setPosition})
    {
        (g.*set)(nan);
        EXPECT_EQ(g.grainLength, length);
    }

    EXPECT_EQ(g.grainSize, 100);

    stretch_player<1> s;
    s.setTimeRatio(nan);
    s.setPitch(nan);
    // Neither value was set before, so the defaults have to survive.
    EXPECT_EQ(s.timeRatio, 1.0);
    EXPECT_EQ(s.pitch, 0.0);

    const auto expectWithinOne = [](const Block& b, const char* what)
    {
        // A sample that is not a number fails as well, since comparing it is false. ASSERT leaves
        // only this lambda, so the test carries on with the next node.
        for (int i = 0; i < b.d.numSamples; ++i)
            ASSERT_LE(std::abs(b.at(0, i)), 1.0f) << what << " sample " << i;
    };

    oscillator<1> sine;
    sine.prepare(specs(44100.0));
    sine.setFrequency(441.0);
    // Neighbouring doubles near 1e30 lie far more than 1 apart, so this phase has no fraction and
    // is too large for an int table index.
    sine.voiceData.get().uptime = huge;
    Block sineBlock(1, 64);
    sine.process(sineBlock.d);
    expectWithinOne(sineBlock, "sine");

    for (int i = 0; i < 16; ++i)
    {
        std::array<float, 1> frame{0.0f};
        sine.processFrame(frame);
        ASSERT_LE(std::abs(frame[0]), 1.0f) << "sine frame " << i;
    }

    fm f;
    f.prepare(specs(44100.0, 512, 1));
    f.setFrequency(huge);
    Block fmBlock(1, 64);
    f.process(fmBlock.d);
    expectWithinOne(fmBlock, "fm");
}

TEST(CoreNodes, ProcessingAfterPrepareAllocatesNothing)
{
    oscillator<256> o;
    gain<256> g;
    smoother<256> s;
    phasor<256> p;
    o.prepare(specs(44100.0));
    g.prepare(specs(44100.0));
    s.prepare(specs(44100.0));
    p.prepare(specs(44100.0));
    g.reset();
    Block b(2, 512);
    runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 60, 100, 1);

    // Counting starts here, so the nodes, the block and the event are built first; their own
    // allocations are allowed.
    runa::test::ScopedAllocationCounter counter;
    o.handleRunaEvent(note);
    o.process(b.d);
    g.process(b.d);
    s.process(b.d);
    p.process(b.d);
    std::array<float, 2> f{};
    o.processFrame(f);
    g.processFrame(f);
    EXPECT_EQ(counter.getNumAllocations(), 0);
}

} // namespace
} // namespace core
} // namespace weavenet

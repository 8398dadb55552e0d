/*
 * Drives the engine through its public calls and checks gain laws, refresh timing, display values,
 * unusual input and the choice of sample bank. Most plain tests build an engine with
 * preparedEngine, so their settings hold from the first sample, and then feed it through
 * test::render or processBlock, which replaces the input with the output. The EngineWithBank tests
 * also write bank files to a temporary folder and start the loader thread on them. They wait for
 * the loader before judging the result, except in the offline test, where a single block has to be
 * enough.
 */
#include "product/engine/Engine.h"

#include "tests/product/engine/EngineTestHelpers.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

// At this rate 4800 samples are 0.1 s and 720 samples are 15 ms; the sample counts written out in
// the tests below rely on it.
constexpr double fs = 48000.0;

// Applies the settings before prepare, which takes them over at once. Set afterwards, they would
// wait for the next refresh and the mixes would fade towards them.
std::unique_ptr<Engine> preparedEngine(std::initializer_list<std::pair<int, double>> settings = {})
{
    auto e = std::make_unique<Engine>();
    for (const auto& s : settings)
        e->setParameter(s.first, s.second);
    e->prepare(fs, 512);
    return e;
}

} // namespace

// Settings are addressed by index, so the table's row order has to match the enumerators; the name
// lookups check two of them. An unknown name gives -1, and reading an index out of range gives 0.
TEST(Engine, StartsWithTheTableDefaults)
{
    Engine e;
    for (int i = 0; i < Engine::numSettings; ++i)
        EXPECT_EQ(e.getParameter(i), ParameterTable::rows[i].defaultValue) << ParameterTable::rows[i].name;

    EXPECT_EQ(ParameterTable::indexOf("room_decay"), RoomDecay);
    EXPECT_EQ(ParameterTable::indexOf("vn_inst"), ViolinInstrument);
    EXPECT_EQ(ParameterTable::indexOf("nope"), -1);

    e.setParameter(28, 5.0); // out of range: ignored
    e.setParameter(-1, 5.0);
    EXPECT_EQ(e.getParameter(28), 0.0);
}

// Values from -1 to 1 pass unchanged. Beyond that the excess is bent by 0.25 * tanh(excess /
// 0.25): 1.1 has an excess of 0.1 and so gives tanh(0.4), 3.0 gives tanh(8). The limit is 1.25,
// which 1e30 reaches exactly.
TEST(Engine, SoftClip)
{
    struct Case
    {
        double in, out;
    };

    for (const auto& c :
         {Case{3.0, 1.0 + 0.25 * std::tanh(8.0)}, Case{-3.0, -1.0 - 0.25 * std::tanh(8.0)}, Case{-1.0, -1.0},
          Case{1.0, 1.0}, Case{0.5, 0.5}, Case{1.1, 1.0 + 0.25 * std::tanh(0.4)}, Case{1e30, 1.25}})
        EXPECT_DOUBLE_EQ(Engine::softClip(c.in), c.out) << c.in;

    // tanh(8) is short of 1 by about 2e-7, so the result is just under 1.25 and still inside this
    // tolerance.
    EXPECT_NEAR(Engine::softClip(3.0), 1.2499, 1e-4);
}

// The bow's mix is 2 * (1 - blend) and the violin's 2 * blend, both capped at 1, so both are at
// full in the middle. Blend 0.8 gives the bow 0.4 and the violin 1; blend 0.25 gives the violin
// 0.5. Switching one voice off leaves the other's mix as it was.
TEST(Engine, BlendLaw)
{
    struct Case
    {
        // The switches are stored as numbers like every other setting: 0.4 counts as off and 0.6
        // as on.
        double blend, bowOn, violinOn;
        double bow, violin;
    };

    for (const auto& c : {Case{0.0, 1, 1, 1.0, 0.0}, Case{0.5, 1, 1, 1.0, 1.0}, Case{1.0, 1, 1, 0.0, 1.0},
                          Case{0.25, 1, 1, 1.0, 0.5}, Case{0.8, 1, 1, 0.4, 1.0}, Case{0.5, 0, 1, 0.0, 1.0},
                          Case{0.5, 1, 0, 1.0, 0.0}, Case{0.5, 0.4, 0.6, 0.0, 1.0}})
    {
        // prepare snaps the smoothers to their targets
        const auto e = preparedEngine({{Blend, c.blend}, {BowOn, c.bowOn}, {ViolinOn, c.violinOn}});
        // Read without processing a block, so these are the values prepare left behind.
        EXPECT_DOUBLE_EQ(e->getBowMix(), c.bow) << c.blend << " " << c.bowOn << " " << c.violinOn;
        EXPECT_DOUBLE_EQ(e->getViolinMix(), c.violin) << c.blend << " " << c.bowOn << " " << c.violinOn;
    }
}

// The unroomed gain is 2 * (1 - m) capped at 1, the wet gain 0.9 times 2 * m capped at 1. At m =
// 0.75 that is 0.5 and 0.9; at m = 0.25 it is 1 and 0.45.
TEST(Engine, RoomMixLaw)
{
    struct Case
    {
        double m, unroomed, wet;
    };

    for (const auto& c :
         {Case{0.0, 1.0, 0.0}, Case{0.5, 1.0, 0.9}, Case{1.0, 0.0, 0.9}, Case{0.25, 1.0, 0.45}, Case{0.75, 0.5, 0.9}})
    {
        double unroomed, wet;
        Engine::roomMixGains(c.m, unroomed, wet);
        EXPECT_DOUBLE_EQ(unroomed, c.unroomed) << c.m;
        EXPECT_DOUBLE_EQ(wet, c.wet) << c.m;
    }
}

TEST(Engine, NoRoomMixMeansTheRoomIsNotHeard)
{
    // with room_mix 0 the room's settings make no difference to the output
    const auto input = test::pluckedTone(fs, 0.5, 196.0);
    const auto a = preparedEngine({{RoomMix, 0.0}, {RoomDecay, 0.5}});
    const auto b = preparedEngine({{RoomMix, 0.0}, {RoomDecay, 8.0}, {RoomSize, 0.1}});
    // The comparison is exact, so even a tiny leak from the room would fail it.
    EXPECT_EQ(test::render(*a, input, 256), test::render(*b, input, 256));

    // with some room mix they differ
    const auto c = preparedEngine({{RoomMix, 0.5}, {RoomDecay, 0.5}});
    // The same room settings as in the first half, to show that they do change the sound once the
    // room is mixed in.
    const auto d = preparedEngine({{RoomMix, 0.5}, {RoomDecay, 8.0}, {RoomSize, 0.1}});
    EXPECT_NE(test::render(*c, input, 256), test::render(*d, input, 256));
}

// The three gains add up in dB: +3 and -9 make -6 dB, a factor of 10^-0.3 or about 0.501. Input
// and output are compared at the same index, so the dry path must also add no delay.
TEST(Engine, DryPathAndGains)
{
    // voices off, dry at full: the output is the input (folded to mono) times the output gain
    struct Case
    {
        double inGain, outVol, trim, expectedGain;
    };

    for (const auto& c : {Case{0, 0, 0, 1.0}, Case{6, 0, 0, std::pow(10.0, 0.3)}, Case{0, -6, 0, std::pow(10.0, -0.3)},
                          Case{0, 3, -9, std::pow(10.0, -0.3)}})
    {
        const auto e = preparedEngine({{BowOn, 0},
                                       {ViolinOn, 0},
                                       {Dry, 1},
                                       {InGain, c.inGain},
                                       {OutVolume, c.outVol},
                                       {Trim, c.trim},
                                       {RoomMix, 0.0}});
        std::vector<float> l(256), r(256);
        for (int i = 0; i < 256; ++i)
        {
            // The channels differ so that the fold to mono shows. Their mean stays within 0.15,
            // and even 6 dB more keeps it near 0.3, well below the level where the soft clip
            // begins to bend.
            l[static_cast<size_t>(i)] = 0.2f * std::sin(i * 0.05f);
            r[static_cast<size_t>(i)] = 0.1f;
        }
        // Copied first, because processBlock overwrites l and r.
        const auto inL = l, inR = r;
        e->processBlock(l.data(), r.data(), 256);

        for (size_t i = 0; i < 256; ++i)
        {
            const double mono = (inL[i] + inR[i]) * 0.5;
            EXPECT_NEAR(l[i], mono * c.expectedGain, 2e-6) << i;
            EXPECT_EQ(l[i], r[i]);
        }
    }
}

// The gains add up to 48 dB, a factor of about 251, so the signal is pushed far into the clip.
TEST(Engine, OutputNeverExceedsTheClip)
{
    const auto e = preparedEngine({{Dry, 1}, {OutVolume, 12}, {Trim, 24}, {InGain, 12}, {RoomMix, 1.0}});
    const auto input = test::pluckedTone(fs, 1.0, 110.0, 0.9);
    const auto out = test::render(*e, input, 128);
    for (float v : out)
        ASSERT_LE(std::abs(v), 1.25f);
    // Shows that the clip was really driven; a quiet output would meet the upper bound without
    // testing it.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 1.2f);
}

// The bow's mix fades to nothing, but its analysis has to go on, so that the display still follows
// the playing while the bow is switched off.
TEST(Engine, BowOffFadesOverTheSmootherWhileTheBowKeepsRunning)
{
    const auto e = preparedEngine();
    const auto input = test::pluckedTone(fs, 0.2, 196.0, 0.3, 1.5, 0.0);
    test::render(*e, std::vector<double>(input.begin(), input.begin() + 4800), 480);
    EXPECT_EQ(e->getBowMix(), 1.0);

    e->setParameter(BowOn, 0.0);
    // 720 samples are 15 ms, after which a fall from 1 with that time constant has reached
    // exp(-1), about 0.368.
    test::render(*e, std::vector<double>(input.begin() + 4800, input.begin() + 4800 + 720), 720);
    EXPECT_NEAR(e->getBowMix(), std::exp(-1.0), 0.01); // one 15 ms time constant, with the 32-sample refresh
    // Another 150 ms, ten more time constants, leaves about exp(-11) or 0.00002, far below the
    // bound.
    test::render(*e, std::vector<double>(7200, 0.0), 480);
    EXPECT_LT(e->getBowMix(), 0.001);

    // a new pick still moves the swell display
    const auto pick = test::pluckedTone(fs, 0.1, 196.0, 0.5, 1.5, 0.0);
    std::vector<float> l(32), r(32);
    float lowest = 1.0f;
    // Reads the display after every 32 samples, since a short dip could be over by the end of a
    // longer block.
    for (size_t start = 0; start + 32 <= pick.size(); start += 32)
    {
        for (size_t i = 0; i < 32; ++i)
            l[i] = r[i] = static_cast<float>(pick[start + i]);
        e->processBlock(l.data(), r.data(), 32);
        lowest = std::min(lowest, e->getDisplayValue(Engine::Swell));
    }
    EXPECT_LT(lowest, 0.2f);
}

TEST(Engine, RefreshEvery32SamplesAcrossBlocks)
{
    Engine e;
    e.prepare(fs, 64);

    // prepare refreshed once; the first sample refreshes again, then every 32 samples of the stream
    // (a quiet input: the engine rests through silence)
    e.setParameter(Tone, 3.0);
    std::vector<float> l(20, 1e-3f), r(20, 1e-3f);
    // The buffers are reused, so later calls take the earlier output as input. That does no harm
    // here, as the test looks at filter coefficients and not at sound.
    e.processBlock(l.data(), r.data(), 20); // stream samples 0..19: refreshed at 0
    Biquad expected;
    expected.design(Biquad::HighShelf, fs, 1800, 0.6, 3.0);
    EXPECT_DOUBLE_EQ(e.getToneShelf(2).b0, expected.b0);

    e.setParameter(Tone, -3.0);
    // Samples 0 to 31 have now passed, and the new tone setting has to wait although a new block
    // has begun.
    e.processBlock(l.data(), r.data(), 12); // 20..31: no refresh
    EXPECT_DOUBLE_EQ(e.getToneShelf(2).b0, expected.b0);
    e.processBlock(l.data(), r.data(), 1); // 32: the 13th sample of a second 20-sample block
    expected.design(Biquad::HighShelf, fs, 1800, 0.6, -3.0);
    EXPECT_DOUBLE_EQ(e.getToneShelf(2).b0, expected.b0);

    // The low shelves get minus half the tone setting: -3 dB of tone gives +1.5 dB at 700 Hz.
    // Shelves 0 and 1 share one design.
    Biquad low;
    low.design(Biquad::LowShelf, fs, 700, 0.6, 1.5);
    EXPECT_DOUBLE_EQ(e.getToneShelf(0).b0, low.b0);
    EXPECT_DOUBLE_EQ(e.getToneShelf(1).a1, low.a1);

    // a move of 0.0001 or less is not a change
    e.setParameter(Tone, -3.00005);
    e.processBlock(l.data(), r.data(), 20);
    EXPECT_DOUBLE_EQ(e.getToneShelf(2).b0, expected.b0);
}

// prepare alone must already pass the settings on, as the first checks run before any block. A
// later change needs a block to reach the parts.
TEST(Engine, RefreshHandsTheSettingsToTheParts)
{
    const auto e = preparedEngine({{ViolinInstrument, 6.5}, {RoomDecay, 3.0}, {RoomSize, 0.2}, {BowSensitivity, 1.0}});
    EXPECT_EQ(e->getPlayer().getLoader().getRequestedIndex(), 7); // halves away from zero
    // The room gets more than the decay setting itself: 3.0 becomes 3.6, a factor of 1.2.
    EXPECT_DOUBLE_EQ(e->getRoom().getNetworkDecay(), 3.6);
    EXPECT_DOUBLE_EQ(e->getRoom().getSizeScale(), 0.9 * 0.2 + 0.7);

    e->setParameter(ViolinInstrument, 3.0);
    std::vector<float> l(32, 1e-3f), r(32, 1e-3f);
    e->processBlock(l.data(), r.data(), 32);
    EXPECT_EQ(e->getPlayer().getLoader().getRequestedIndex(), 3);
    EXPECT_DOUBLE_EQ(e->getBow().getOnsetThreshold(), 3.0);
}

// With no samples the null pointers must not be read, yet the display has to be filled: -180 dB
// for silence, -1 for no note and no instrument, and 55 to 100 as the range while no bank is
// loaded.
TEST(Engine, EmptyBlockStillPublishesTheDisplay)
{
    Engine e;
    e.prepare(fs, 64);
    e.processBlock(nullptr, nullptr, 0);

    const float* d = e.getDisplayValues();
    EXPECT_FLOAT_EQ(d[Engine::InputDb], -180.0f);
    EXPECT_FLOAT_EQ(d[Engine::OutputDb], -180.0f);
    EXPECT_EQ(d[Engine::Note], -1.0f);
    EXPECT_EQ(d[Engine::BankState], 0.0f); // loader not started
    EXPECT_EQ(d[Engine::LowestNote], 55.0f);
    EXPECT_EQ(d[Engine::HighestNote], 100.0f);
    EXPECT_EQ(d[Engine::Instrument], -1.0f);
    EXPECT_EQ(d[Engine::Voices], 0.0f);
}

// One engine gets 100 samples that alternate between infinity and NaN, the other gets zeros in
// their place. The outputs must match exactly, and as NaN never equals itself, a NaN in the output
// would fail the comparison too.
TEST(Engine, NonFiniteInputIsTreatedAsSilence)
{
    auto input = test::pluckedTone(fs, 0.5, 220.0);
    auto clean = input;
    for (size_t i = 6000; i < 6100; ++i)
    {
        input[i] = i % 2 ? std::nan("") : INFINITY;
        clean[i] = 0.0;
    }

    const auto a = preparedEngine({{RoomMix, 0.5}});
    const auto b = preparedEngine({{RoomMix, 0.5}});
    const auto outA = test::render(*a, input, 256);
    const auto outB = test::render(*b, clean, 256);
    EXPECT_EQ(outA, outB);

    bool sounding = false;
    // The output is interleaved, so 4800 values are the last 2400 samples or 50 ms. Sound there
    // shows that the engine recovered; two engines that both fell silent would also compare equal.
    for (size_t i = outA.size() - 4800; i < outA.size(); ++i)
        sounding = sounding || std::abs(outA[i]) > 1e-4f;
    EXPECT_TRUE(sounding);
}

TEST(Engine, BlocksLongerThanReservedStillWork)
{
    Engine e;
    e.prepare(fs, 64);
    EXPECT_EQ(e.getReservedBlockSize(), 64);
    const auto input = test::pluckedTone(fs, 0.2, 220.0);
    const auto out = test::render(e, input, 1000);
    // render returns left and right interleaved, hence two values for each input sample.
    EXPECT_EQ(out.size(), input.size() * 2);
    EXPECT_GE(e.getReservedBlockSize(), 1000);
}

TEST(Engine, BlockSizeDoesNotChangeTheBowAndRoomPath)
{
    // without a bank the sampled voice is silent, so the result is independent of block boundaries
    const auto input = test::pluckedTone(fs, 0.5, 147.0);
    const auto a = preparedEngine();
    const auto b = preparedEngine();
    // 37 is no multiple of 32, so refreshes fall at changing places within the blocks. The results
    // match only if the engine counts them along the stream and not from each block's start.
    EXPECT_EQ(test::render(*a, input, 512), test::render(*b, input, 37));
}

// Writes the default values over and over while the audio runs, so the sound asked for stays the
// same and the test is about the shared access itself.
TEST(Engine, SettingsWrittenFromAnotherThread)
{
    const auto e = preparedEngine();
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
                e->setParameter(k % Engine::numSettings, ParameterTable::rows[k % Engine::numSettings].defaultValue);
        });

    const auto out = test::render(*e, test::pluckedTone(fs, 0.3, 220.0), 128);
    // The flag must be set before join, or the writer would loop forever. The assertions come
    // after join, because a failing one returns at once and a thread still joinable would then end
    // the program.
    done.store(true);
    writer.join();
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

// Members are destroyed in reverse order, so the engine and its loader go before the folder they
// read from. Keep the folder declared first.
class EngineWithBank : public ::testing::Test
{
protected:
    test::TemporaryFolder folder;
    Engine engine;
};

TEST_F(EngineWithBank, PlaysTheTrackedNoteAndReportsTheBank)
{
    engine.prepare(fs, 512);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    // A3 (57) on the guitar: inside the bank range 55..99 with "vn_octave" 1 (as played)
    const auto input = test::pluckedTone(fs, 1.0, 220.0, 0.3, 1.5, 0.1);
    // Starts below the display's floor of -180 dB, so any published level replaces it.
    double violinPeak = -200;
    std::vector<float> l(256), r(256);
    float note = -1;
    int maxVoices = 0;
    for (size_t start = 0; start + 256 <= input.size(); start += 256)
    {
        for (size_t i = 0; i < 256; ++i)
            l[i] = r[i] = static_cast<float>(input[start + i]);
        engine.processBlock(l.data(), r.data(), 256);
        violinPeak = std::max(violinPeak, static_cast<double>(engine.getDisplayValue(Engine::ViolinDb)));
        // Keeps the last real note, since the display may be back at -1 by the time the tone has
        // ended.
        if (engine.getDisplayValue(Engine::Note) >= 0)
            note = engine.getDisplayValue(Engine::Note);
        maxVoices = std::max(maxVoices, static_cast<int>(engine.getDisplayValue(Engine::Voices)));
    }

    EXPECT_EQ(note, 57.0f);
    EXPECT_GE(maxVoices, 1);
    EXPECT_GT(violinPeak, -40.0);
    // 2 is the display value of the loader's Ready state.
    EXPECT_EQ(engine.getDisplayValue(Engine::BankState), 2.0f);
    EXPECT_EQ(engine.getDisplayValue(Engine::LowestNote), 55.0f);
    EXPECT_EQ(engine.getDisplayValue(Engine::HighestNote), 99.0f);
    EXPECT_EQ(engine.getDisplayValue(Engine::Instrument), 0.0f);
    EXPECT_GT(engine.getDisplayValue(Engine::Confidence), 0.8f);
    EXPECT_GT(engine.getDisplayValue(Engine::BowDb), -60.0f);
}

TEST_F(EngineWithBank, BlendSilencesTheSampledVoice)
{
    // Set before prepare, so the sampled voice is off from the first sample instead of fading out.
    engine.setParameter(Blend, 0.0);
    engine.prepare(fs, 512);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));
    test::render(engine, test::pluckedTone(fs, 0.8, 220.0), 256);
    // With a bank loaded, this silence comes from the blend and not from missing samples; the bow
    // level below shows that the engine was sounding.
    EXPECT_LT(engine.getDisplayValue(Engine::ViolinDb), -170.0f);
    EXPECT_GT(engine.getDisplayValue(Engine::BowDb), -60.0f);
}

TEST_F(EngineWithBank, ABankWithWrappingLoopPointsIsRefusedAndNothingPlaysFromIt)
{
    // 440 bytes: one recording of 100 frames whose loop length wraps in 32 bits.
    ModelBankWriter bank;
    // The two loop values are 0xC0000000 apart, more than a signed 32-bit number holds. Wrapped,
    // the difference becomes 0x40000000, which looks like an ordinary positive length, so the bank
    // must be refused on a wider calculation or on the points themselves.
    bank.recordings.push_back(ModelBankWriter::constant(60, 1, 100, 0x60000000, -0x60000000, 1000));
    ASSERT_EQ(bank.toBytes().size(), 440u);
    ASSERT_TRUE(bank.writeFile(folder["violin.qob"].getFullPathName().toStdString()));

    engine.prepare(fs, 512);
    auto& loader = engine.getPlayer().getLoader();
    // Requested before start, so that the loader's first attempt is for this file.
    loader.setRequestedIndex(0);
    ASSERT_TRUE(loader.start(folder.path(), InstrumentTable::stems, InstrumentTable::numInstruments));
    ASSERT_TRUE(test::waitFor([&] { return loader.getState() == BankLoader::Error; }));

    const auto out = test::render(engine, test::pluckedTone(fs, 0.5, 261.6), 256);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // 3 is the display value of the Error state, still reported after the render.
    EXPECT_EQ(engine.getDisplayValue(Engine::BankState), 3.0f);
}

TEST_F(EngineWithBank, MissingInstrumentIsReportedAndTheOldBankKeepsPlaying)
{
    engine.prepare(fs, 512);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    engine.setParameter(ViolinInstrument, 4.0); // no "vln_section.qob" in the folder
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    // Blocks have to run inside the wait: the setting reaches the loader through a refresh in
    // processBlock, and the display changes only when a block publishes it.
    ASSERT_TRUE(test::waitFor(
        [&]
        {
            engine.processBlock(l.data(), r.data(), 64);
            return engine.getDisplayValue(Engine::Instrument) == 4.0f;
        }));
    // 0 means that no file was found, although the instrument shown is already the new one. The
    // upper note 99 still comes from the violin bank.
    EXPECT_EQ(engine.getDisplayValue(Engine::BankState), 0.0f);
    EXPECT_EQ(engine.getDisplayValue(Engine::HighestNote), 99.0f);
}

// Offline, a block hears the bank of the instrument the settings ask for,
// however late the loader thread runs; each row changes the instrument
// right before one block.
TEST_F(EngineWithBank, OfflineEachBlockHearsTheRequestedInstrumentsBank)
{
    // The two banks cover different ranges, 55 to 99 and 40 to 70, so the displayed range tells
    // which one is in use.
    ASSERT_TRUE(test::smallSineBank().writeFile(folder["violin.qob"].getFullPathName().toStdString()));
    ModelBankWriter viola;
    viola.recordings.push_back(ModelBankWriter::constant(40, 1, 4800, 0, 4800));
    viola.recordings.push_back(ModelBankWriter::constant(70, 1, 4800, 0, 4800));
    ASSERT_TRUE(viola.writeFile(folder["viola.qob"].getFullPathName().toStdString()));

    struct Row
    {
        int instrument;
        int state;
        int lowest;
        int highest;
    };

    // The order matters: the third row expects the range left by the second, and the last returns
    // to a real bank after a failed request.
    const Row rows[] = {
        {0, BankLoader::Ready, 55, 99},    // the first bank, right after the start
        {1, BankLoader::Ready, 40, 70},    // another one, inside the hold-off after a load
        {4, BankLoader::NotFound, 40, 70}, // no file: the bank before keeps playing
        {0, BankLoader::Ready, 55, 99},
    };

    engine.prepare(fs, 512);
    // Offline mode stands in for the waiting done in the other tests, so there is no waitFor after
    // the loader starts.
    engine.setNonRealtime(true);
    auto& loader = engine.getPlayer().getLoader();
    loader.setRequestedIndex(0);
    ASSERT_TRUE(loader.start(folder.path(), InstrumentTable::stems, InstrumentTable::numInstruments));
    std::vector<float> l(64, 0.0f), r(64, 0.0f);

    for (const auto& row : rows)
    {
        engine.setParameter(ViolinInstrument, row.instrument);
        // One block has to pass on the new instrument, get its bank and publish the result.
        engine.processBlock(l.data(), r.data(), 64);

        EXPECT_EQ(engine.getDisplayValue(Engine::BankState), row.state) << row.instrument;
        EXPECT_EQ(engine.getDisplayValue(Engine::LowestNote), row.lowest) << row.instrument;
        EXPECT_EQ(engine.getDisplayValue(Engine::HighestNote), row.highest) << row.instrument;
    }
}

} // namespace quarnorvel

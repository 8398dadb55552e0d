// The wavetable synthesiser: sounds built from bank trees, attributes and
// state, the table-index ramp, rendering and the bank files.

#include "modules/synth/WavetableSynth.h"

#include "core/util/CheckedAudioReader.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "tests/AllocationCounting.h"
#include "tests/CraftedAudioFiles.h"
#include "tests/ScopedConfigHome.h"
#include "tests/TemporaryFolder.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/modules/synth/TestSynths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

// Checks the wavetable synthesiser from a single bank child up to banks loaded while audio runs.
// The helpers build bank trees in memory from shape functions, as raw floats or as FLAC, so that
// an expected sample can be worked out by hand. The first tests read such children through
// WavetableSound alone. The fixture then loads whole banks into a synth, plays notes at a rate
// that gives a simple step through the table, and compares output, display values and voice state.
// The last tests write bank and map files to temporary folders and choose banks by index; they
// wait for the load before they check it.
juce::MemoryBlock floatBlock(const std::vector<float>& v)
{
    // The raw floats carry no header or count, so the number of samples follows from the size
    // alone: 64 samples make 256 bytes.
    return juce::MemoryBlock(v.data(), v.size() * sizeof(float));
}

/** The samples as a one-channel 24-bit FLAC stream. */
juce::MemoryBlock flacBlock(const std::vector<float>& v)
{
    juce::AudioBuffer<float> source(1, static_cast<int>(v.size()));
    std::copy(v.begin(), v.end(), source.getWritePointer(0));

    juce::MemoryBlock data;
    juce::FlacAudioFormat flac;
    // The writer takes over the stream, and the stream writes into data, so data has to outlive
    // the writer.
    std::unique_ptr<juce::AudioFormatWriter> w(
        flac.createWriterFor(new juce::MemoryOutputStream(data, false), 48000.0, 1, 24, {}, 0));

    if (w == nullptr || !w->writeFromAudioSampleBuffer(source, 0, source.getNumSamples()))
        return {};

    // Destroying the writer finishes the FLAC stream and flushes it into data. Returning data
    // before this would hand out an incomplete block.
    w = nullptr;
    return data;
}

/** A bank child of numTables tables of the given length; table t holds
    shape(t, i). */
juce::ValueTree makeChild(int numTables, int length, const std::function<float(int, int)>& shape, int root = 69,
                          bool stereo = false, bool compressed = false)
{
    // Both channels collect their tables one after the other, so sample i of table t lands at t *
    // length + i.
    std::vector<float> left, right;

    for (int t = 0; t < numTables; ++t)
        for (int i = 0; i < length; ++i)
        {
            left.push_back(shape(t, i));
            // The second channel is the first one negated, so a test that gets the channels mixed
            // up sees the wrong sign.
            right.push_back(-shape(t, i));
        }

    juce::ValueTree c("wavetable");
    c.setProperty("data", compressed ? flacBlock(left) : floatBlock(left), nullptr);

    if (stereo)
        c.setProperty("data1", compressed ? flacBlock(right) : floatBlock(right), nullptr);

    if (compressed)
        c.setProperty("useCompression", true, nullptr);

    // The tree holds the number of tables but not their length. The sound has to divide: 64
    // samples with an amount of 2 give tables of 32.
    c.setProperty("amount", numTables, nullptr);
    c.setProperty("Root", root, nullptr);
    return c;
}

// A ValueTree is a shared reference and a child has one parent at a time, so a child handed to one
// bank must not be put into a second one; build a new child or copy it.
juce::ValueTree makeBank(std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree bank("bank");

    for (const auto& c : children)
        bank.appendChild(c, nullptr);

    return bank;
}

// table 0 is silent, table 1 one period of 0, 1, 0, -1
float twoTableShape(int t, int i)
{
    // The period repeats each 4 samples, so a table of 4 holds it once and one of 32 holds it
    // eight times.
    static constexpr float period[] = {0.0f, 1.0f, 0.0f, -1.0f};
    return t == 0 ? 0.0f : period[i % 4];
}

//==============================================================================
TEST(WavetableSound, ReadsItsBankChild)
{
    // Samples alternate between plus and minus (t + 1) * 0.1, which makes the peak of table t
    // exactly that value: 0.1 for table 0 and 0.4 for table 3.
    auto child = makeChild(
        4, 256, [](int t, int i) { return (t + 1) * 0.1f * (i % 2 == 0 ? 1.0f : -1.0f); }, 60, true);
    // A second, different root beside "Root" 60, to show which of the two properties is taken.
    child.setProperty("noteNumber", 40, nullptr);
    child.setProperty("LoKey", 55, nullptr);
    child.setProperty("HiKey", 65, nullptr);
    child.setProperty("reversed", 1, nullptr);

    const WavetableSound::Ptr s = new WavetableSound(child);

    EXPECT_TRUE(s->isStereo());
    EXPECT_EQ(s->getTableAmount(), 4);
    EXPECT_EQ(s->getTableSize(), 256);
    EXPECT_EQ(s->getRootNote(), 60); // "Root" wins
    EXPECT_EQ(s->getReversed(), 1.0f);
    EXPECT_EQ(s->getSourceSampleRate(), 48000.0);
    // Two channels of 4 tables with 256 samples of 4 bytes each: 8192 bytes. Uncompressed data
    // takes as much room in the tree as in memory, so both sizes agree.
    EXPECT_EQ(s->getStorageSize(), 2 * 4 * 256 * 4);
    EXPECT_EQ(s->getMemoryUsage(), 2 * 4 * 256 * 4);

    // Both ends of the key range belong to it.
    for (int n : {55, 60, 65})
        EXPECT_TRUE(s->appliesToNote(n)) << n;

    // The neighbours of the range, and two numbers outside the MIDI notes 0 to 127, which must be
    // refused as well.
    for (int n : {54, 66, -1, 128})
        EXPECT_FALSE(s->appliesToNote(n)) << n;

    EXPECT_NEAR(s->getLowestFrequency(), WavetableSound::getFrequencyForNote(55), 1e-9);
    EXPECT_NEAR(s->getHighestFrequency(), WavetableSound::getFrequencyForNote(65), 1e-9);

    for (int t = 0; t < 4; ++t)
        EXPECT_FLOAT_EQ(s->getTableLevel(t), (t + 1) * 0.1f);

    EXPECT_FLOAT_EQ(s->getMaxLevel(), 0.4f);
    // Sample 1 is odd, so table 2 holds -0.3 there in channel 0 and, negated, 0.3 in channel 1.
    EXPECT_EQ(s->getWaveTableData(1, 2)[1], 0.3f);
    // A channel or table index one past the end gives a null pointer, which callers have to check
    // before they read.
    EXPECT_EQ(s->getWaveTableData(2, 0), nullptr);
    EXPECT_EQ(s->getWaveTableData(0, 4), nullptr);

    // ratio = L x f(root) / rate
    const double f = s->calculatePitchRatio(44100.0);
    // The call returns the root's frequency, here note 60, and sets the ratio for the given rate.
    // The ratio is 256 * 261.6256 / 44100, about 1.5187 table samples per output sample.
    EXPECT_NEAR(f, 261.6255653, 1e-6);
    EXPECT_NEAR(s->getPitchRatio(), 256.0 * f / 44100.0, 1e-12);
}

TEST(WavetableSound, OddBankChildrenGiveEmptyTables)
{
    struct Case
    {
        const char* name;
        // Changes a fresh child of 2 tables with 32 samples, 64 samples in all, before the sound
        // reads it.
        std::function<void(juce::ValueTree&)> edit;
        // The amount is expected back as the tree gave it, even when it is negative or far too
        // large. Code that loops over tables therefore has to look at the table size too. Without
        // the property it is 64, and 64 samples shared among 64 tables leave a size of 1.
        int numTables;
        // The whole-number quotient of samples and amount: 64 / 1000000 gives 0, which means no
        // tables at all.
        int tableSize;
    };

    const Case cases[] = {
        {"no amount", [](juce::ValueTree& c) { c.removeProperty("amount", nullptr); }, 64, 1},
        {"amount 0", [](juce::ValueTree& c) { c.setProperty("amount", 0, nullptr); }, 0, 0},
        {"amount -3", [](juce::ValueTree& c) { c.setProperty("amount", -3, nullptr); }, -3, 0},
        {"more tables than samples", [](juce::ValueTree& c) { c.setProperty("amount", 1000000, nullptr); }, 1000000, 0},
        {"no data", [](juce::ValueTree& c) { c.removeProperty("data", nullptr); }, 2, 0},
        {"broken FLAC", [](juce::ValueTree& c) { c.setProperty("useCompression", true, nullptr); }, 2, 0},
        {"a second channel shorter than the first",
         [](juce::ValueTree& c)
         {
             // Four samples against 64 in the first channel. The table size is still expected to
             // come from the first channel.
             const float shortChannel[4] = {0.5f, 0.5f, 0.5f, 0.5f};
             c.setProperty("data1", juce::MemoryBlock(shortChannel, sizeof(shortChannel)), nullptr);
         },
         2, 32},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the edit changes the tree itself and would otherwise
        // carry over into the next case.
        auto child = makeChild(2, 32, twoTableShape);
        c.edit(child);

        const WavetableSound::Ptr s = new WavetableSound(child);
        EXPECT_EQ(s->getTableAmount(), c.numTables);
        EXPECT_EQ(s->getTableSize(), c.tableSize);
        // Where there are tables this compares the level with itself, so the line holds just the
        // empty cases to a level of 0.
        EXPECT_EQ(s->getTableLevel(0), c.tableSize > 0 ? s->getTableLevel(0) : 0.0f);
        // Table 1 must have data exactly when the size is not 0, so a null pointer and an empty
        // size go together.
        EXPECT_EQ(s->getWaveTableData(0, 1) == nullptr, c.tableSize == 0);
    }
}

TEST(WavetableSound, DecodesCompressedTables)
{
    // Two tables of 512 samples, one running sine across both, so table 1 begins at source sample
    // 512.
    constexpr int numSamples = 2 * 512;
    std::vector<float> source(numSamples);

    for (int i = 0; i < numSamples; ++i)
        source[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));

    const auto flacData = flacBlock(source);
    // flacBlock returns an empty block when encoding fails; stop here rather than blame the
    // decoder for it.
    ASSERT_GT(flacData.getSize(), 0u);

    juce::ValueTree child("wavetable");
    child.setProperty("data", flacData, nullptr);
    child.setProperty("useCompression", true, nullptr);
    child.setProperty("amount", 2, nullptr);

    const WavetableSound::Ptr s = new WavetableSound(child);
    ASSERT_EQ(s->getTableSize(), 512);
    // The storage size counts the compressed bytes as they lie in the tree, not the decoded
    // floats.
    EXPECT_EQ(s->getStorageSize(), static_cast<juce::int64>(flacData.getSize()));

    // The 24-bit steps are about 1.2e-7 wide, so the tolerance of 1e-5 leaves room for rounding
    // but not for a shifted sample.
    for (int i : {0, 100, 511})
        EXPECT_NEAR(s->getWaveTableData(0, 1)[i], source[static_cast<size_t>(512 + i)], 1e-5f);
}

// Eight channels of 2^26 claimed frames once made a 2 GB buffer of a 100-byte block.
TEST(WavetableSound, CompressedBlocksDecodeNoMoreThanTheirBytesHold)
{
    const auto flacData = test::crafted_audio::flacClaimingFrames(std::uint64_t(1) << 26, 8);

    juce::ValueTree child("wavetable");
    child.setProperty("data", flacData, nullptr);
    child.setProperty("useCompression", true, nullptr);
    child.setProperty("amount", 2, nullptr);

    const WavetableSound::Ptr s = new WavetableSound(child);
    // The limit grows with the bytes that are really there, not with the length the stream's
    // header claims.
    EXPECT_LE(static_cast<juce::int64>(s->getTotalSamples()),
              static_cast<juce::int64>(flacData.getSize()) * CheckedAudioReader::maxFramesPerByte);
}

TEST(WavetableSound, DescribesItselfInMarkdown)
{
    // A constant 0.5 gives 20 * log10(0.5) = -6.02 dB, and 2 tables of 512 floats make 4096 bytes,
    // shown as 4 kB. Note 60 is written as C3, so middle C counts as octave 3.
    auto child = makeChild(
        2, 512, [](int, int) { return 0.5f; }, 60);
    const WavetableSound::Ptr s = new WavetableSound(child);

    EXPECT_EQ(s->getMarkdownDescription(), "### Wavetable Data\n"
                                           "**Wavetable Length**: `512`  \n"
                                           "**Wavetable Amount**: `2`  \n"
                                           "**RootNote**: `C3`  \n"
                                           "**Max Level**: `-6.02 dB`  \n"
                                           "**Stereo**: `0`  \n"
                                           "**Reversed**: `0`  \n"
                                           "**Storage Size**: `4 kB`  \n"
                                           "**Memory Usage**: `4 kB`  \n");

    // The logarithm of a zero peak would be minus infinity; the text stops at -100 dB instead.
    const WavetableSound::Ptr silent = new WavetableSound(makeChild(1, 4, [](int, int) { return 0.0f; }));
    EXPECT_TRUE(silent->getMarkdownDescription().contains("**Max Level**: `-100.00 dB`"));
}

//==============================================================================
class WavetableSynthTest : public SynthRenderTest
{
protected:
    // 8 x f(69): the two-table bank advances half a sample per output sample
    static constexpr double Rate = 3520.0;

    // The type parameter lets a test put in a subclass that records calls. Without prepare, the
    // synth comes back before its first prepareToPlay, for tests that need another rate.
    template <typename SynthType = WavetableSynth>
    SynthType* makeWavetableSynth(bool prepare = true)
    {
        auto* s = make<SynthType>("Wavetable", 8);
        s->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", 8, Modulation::GainMode, 1.0f),
                                             nullptr);
        // The tests compare output samples directly with table values, so the gain must not scale
        // them.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

        if (prepare)
            s->prepareToPlay(Rate, BlockSize);

        return s;
    }

    static void set(Processor* p, int index, float v)
    {
        // Sets the attribute without sending a notification.
        p->setAttribute(index, v, dispatch::DispatchType::dontSendNotification);
    }
};

TEST_F(WavetableSynthTest, AttributesDefaultsAndState)
{
    auto* s = makeWavetableSynth();

    EXPECT_EQ(s->getType().toString(), "WavetableSynth");
    EXPECT_EQ(s->getNumChildren(), 6);
    EXPECT_EQ(s->getChild(4)->getId(), "Table Index");
    EXPECT_EQ(s->getChild(5)->getId(), "Table Index Bipolar");
    // One past the last child gives null rather than failing.
    EXPECT_EQ(s->getChild(6), nullptr);

    // Indices 4 to 7 are the synth's own attributes. Index 8 lies past them and still answers,
    // with a default of 0.
    const std::pair<int, float> defaults[] = {{4, 1.0f}, {5, -1.0f}, {6, 1.0f}, {7, 0.0f}, {8, 0.0f}};

    for (const auto& [index, value] : defaults)
        EXPECT_EQ(s->getDefaultAttribute(index), value) << index;

    EXPECT_EQ(s->getParameterIndex("RefreshMipmap"), 7);
    // For the same index past the end the current value is -1, unlike its default of 0.
    EXPECT_EQ(s->getAttribute(8), -1.0f);

    // after construction the target is 0, the flags 1 and 0
    EXPECT_EQ(s->getAttribute(WavetableSynth::TableIndexValue), 0.0f);

    set(s, WavetableSynth::TableIndexValue, 3.0f);
    // The value 3 was limited to 1, the upper end of the range.
    EXPECT_EQ(s->getAttribute(WavetableSynth::TableIndexValue), 1.0f);
    set(s, WavetableSynth::HqMode, 0.2f);
    set(s, WavetableSynth::RefreshMipmap, 0.7f);

    const auto state = s->saveToValueTree();
    // Flags are saved as plain 0 or 1: the 0.2 set above became off and the 0.7 became on.
    EXPECT_EQ(static_cast<float>(state["HqMode"]), 0.0f);
    EXPECT_EQ(static_cast<float>(state["LoadedBankIndex"]), 0.0f);
    EXPECT_EQ(static_cast<float>(state["TableIndexValue"]), 1.0f);
    EXPECT_EQ(static_cast<float>(state["RefreshMipmap"]), 1.0f);

    auto* other = makeWavetableSynth();
    // A second synth takes the state, so a value that was lost on the way cannot still be there
    // from the first one.
    other->loadFromValueTree(state);

    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(other->getAttribute(i), s->getAttribute(i)) << i;

    // missing properties: HqMode off, the others at their defaults
    auto bare = state.createCopy();

    for (auto id : {"HqMode", "LoadedBankIndex", "TableIndexValue", "RefreshMipmap"})
        bare.removeProperty(id, nullptr);

    // This synth has just loaded the full state with RefreshMipmap on. Expecting 0 afterwards
    // shows that a missing property resets the value and does not leave the old one standing.
    other->loadFromValueTree(bare);
    EXPECT_EQ(other->getAttribute(WavetableSynth::HqMode), 0.0f);
    EXPECT_EQ(other->getAttribute(WavetableSynth::TableIndexValue), 1.0f);
    EXPECT_EQ(other->getAttribute(WavetableSynth::RefreshMipmap), 0.0f);
}

TEST_F(WavetableSynthTest, TheTableIndexRampsOver80Milliseconds)
{
    // Left unprepared, so that the ramp length comes from 48000 and not from the fixture's rate.
    auto* s = makeWavetableSynth(false);
    s->prepareToPlay(48000.0, BlockSize);
    // 0.08 seconds at 48000 samples per second are 3840 steps.
    ASSERT_EQ(s->getRampLength(), 3840);

    set(s, WavetableSynth::TableIndexValue, 0.0f);
    // Puts the current value on the target, so the ramp below starts at exactly 0.
    s->snapTableIndexToTarget();
    set(s, WavetableSynth::TableIndexValue, 1.0f);

    // each call returns the value before its step
    EXPECT_EQ(s->getTableIndexValue(0), 0.0f);

    // With the call above, these 1919 calls make 1920 steps. The next call returns the value after
    // 1920 of 3840 steps, which is 0.5.
    for (int i = 1; i < 1920; ++i)
        s->getTableIndexValue(0);

    EXPECT_NEAR(s->getTableIndexValue(0), 0.5f, 1e-3f);

    for (int i = 0; i < 1920; ++i)
        s->getTableIndexValue(0);

    // By now 3841 steps are done, one more than the ramp has, so the value has arrived. The line
    // below it checks that it stays there and does not run past 1.
    EXPECT_NEAR(s->getTableIndexValue(0), 1.0f, 1e-3f);
    EXPECT_NEAR(s->getTableIndexValue(0), 1.0f, 1e-3f);
}

TEST_F(WavetableSynthTest, WithoutVoicesTheDisplayFollowsTheTargetAtOnce)
{
    auto* s = makeWavetableSynth();
    set(s, WavetableSynth::TableIndexValue, 0.25f);
    // No voice advances the ramp here, so a display that waited for it would stand still.
    EXPECT_EQ(s->getDisplayTableIndex(), 0.25f);
    EXPECT_EQ(s->getDisplayTableValue(), 0.25f);

    // a reversed bank shows the other end
    auto child = makeChild(2, 4, twoTableShape);
    child.setProperty("reversed", 1, nullptr);
    s->loadWaveTable(makeBank({child}));
    set(s, WavetableSynth::TableIndexValue, 0.25f);
    // Reversal turns the index into 1 - 0.25 = 0.75, while the display value stays at the 0.25
    // that was set.
    EXPECT_EQ(s->getDisplayTableIndex(), 0.75f);
    EXPECT_EQ(s->getDisplayTableValue(), 0.25f);
    s->snapTableIndexToTarget();
    // The ramp itself runs on the reversed index, so snapping lands on 0.75 and not on 0.25.
    EXPECT_EQ(s->getTableIndexValue(0), 0.75f);
}

TEST_F(WavetableSynthTest, RendersTheTablesAtTheTableIndex)
{
    // sample 1 lies half way between 0 and 1 of the period 0, 1, 0, -1
    struct Case
    {
        float tableIndex;
        bool hq;
        bool reversed;
        float sample1;
    };

    // Linear interpolation between 0 and 1 gives 0.5. The hq value uses the four points -1, 0, 1,
    // 0: (1 + 0 + 9 - 0) / 16 = 0.625. A table index of 0.5 mixes half of the silent table in,
    // which halves both. A reversed bank at index 1 plays table 0, so it is silent.
    const Case cases[] = {
        {1.0f, false, false, 0.5f},   {1.0f, true, false, 0.625f}, {0.5f, false, false, 0.25f},
        {0.5f, true, false, 0.3125f}, {1.0f, true, true, 0.0f},    {0.0f, true, false, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.tableIndex) + (c.hq ? " hq" : " linear") + (c.reversed ? " reversed" : ""));

        auto* s = makeWavetableSynth();
        auto child = makeChild(2, 4, twoTableShape);
        child.setProperty("reversed", c.reversed ? 1 : 0, nullptr);
        s->loadWaveTable(makeBank({child}));
        s->prepareToPlay(Rate, BlockSize);
        set(s, WavetableSynth::HqMode, c.hq ? 1.0f : 0.0f);
        set(s, WavetableSynth::TableIndexValue, c.tableIndex);

        // The ramp takes about 282 samples at this rate, yet sample 1 must already show the full
        // table index. These values hold because the first note starts with the ramp at its
        // target.
        auto out = render(*s, {makeNote(true, 69, 1)});
        EXPECT_NEAR(out.getSample(0, 0), 0.0f, 1e-6f);
        EXPECT_NEAR(out.getSample(0, 1), c.sample1, 1e-6f);
        // Sample 2 lies exactly on table sample 1, so both kinds of interpolation give 1 times the
        // weight of table 1: 1, 0.5 or 0.
        EXPECT_NEAR(out.getSample(0, 2),
                    c.tableIndex == 1.0f && !c.reversed ? 1.0f
                    : c.sample1 == 0                    ? 0.0f
                                                        : 0.5f,
                    1e-6f);
        EXPECT_EQ(out.getSample(1, 1), out.getSample(0, 1)); // mono copies channel 0
    }
}

TEST_F(WavetableSynthTest, StereoTablesFillBothChannelsAndTheDisplayShowsThePlayedTable)
{
    auto* s = makeWavetableSynth();
    s->loadWaveTable(makeBank({makeChild(2, 4, twoTableShape, 69, true)}));
    s->prepareToPlay(Rate, BlockSize);
    set(s, WavetableSynth::TableIndexValue, 1.0f);

    const float* data = nullptr;
    // Starts at -1 so that the 0 expected below has to be written by the call.
    int size = -1;
    float normalise = 0.0f;
    s->getWaveformTableValues(0, data, size, normalise);
    EXPECT_EQ(data, nullptr); // no voice yet
    EXPECT_EQ(size, 0);

    auto out = render(*s, {makeNote(true, 69, 1)});
    EXPECT_NEAR(out.getSample(0, 2), 1.0f, 1e-6f);
    // The second channel of the child is the first one negated, which shows that it is really read
    // and not copied.
    EXPECT_NEAR(out.getSample(1, 2), -1.0f, 1e-6f);

    s->getWaveformTableValues(0, data, size, normalise);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(normalise, 1.0f);
    // The pointer leads into the sound's own table data, not to a copy, so it must not be used
    // after the sound is gone.
    EXPECT_EQ(data, s->getWavetableSound(0)->getWaveTableData(0, 1));
    // Rendering a voice leaves a display update pending; it is not carried out within the render
    // call.
    EXPECT_TRUE(s->getUpdater().isPending());
}

TEST_F(WavetableSynthTest, StartOffsetAndPitchSetThePhase)
{
    auto* s = makeWavetableSynth();
    auto child = makeChild(2, 4, twoTableShape, 69);
    // Without a key range the sound would answer its root 69 alone, and note 81 below would find
    // nothing to play.
    child.setProperty("LoKey", 60, nullptr);
    child.setProperty("HiKey", 90, nullptr);
    s->loadWaveTable(makeBank({child}));
    s->prepareToPlay(Rate, BlockSize);

    auto e = makeNote(true, 69, 1);
    e.setStartOffset(441);
    render(*s, {e});
    auto* v = dynamic_cast<WavetableSynthVoice*>(s->getVoice(0));
    ASSERT_NE(v, nullptr);
    // The offset of 441 puts the start at position 4.0, and each output sample then adds 0.5. The
    // uptime is not wrapped at the table's 4 samples; it keeps counting.
    EXPECT_NEAR(v->getUptime(), 4.0 + 0.5 * BlockSize, 1e-9);

    // an octave up doubles the increment
    render(*s, {makeNote(true, 81, 2)});
    WavetableSynthVoice* up = nullptr;

    // The first note may still hold voice 0, so the new voice is found by its note number, not by
    // its index.
    for (int i = 0; i < s->getNumVoices(); ++i)
        if (auto* other = dynamic_cast<WavetableSynthVoice*>(s->getVoice(i)); other->getNoteNumber() == 81)
            up = other;

    ASSERT_NE(up, nullptr);
    // Table size 4 at twice 440 Hz and a rate of 3520 gives a step of 1.0.
    EXPECT_NEAR(up->getUptime(), 1.0 * BlockSize, 1e-9);
}

TEST_F(WavetableSynthTest, KeyRangesChooseTheSoundAndRefreshFollowsThePitch)
{
    auto* s = makeWavetableSynth();

    // The ranges of low and high meet without a gap or an overlap, 48 to 71 and 72 to 96, so a
    // note between 48 and 96 fits exactly one of them.
    auto low = makeChild(2, 4, twoTableShape, 60);
    low.setProperty("LoKey", 48, nullptr);
    low.setProperty("HiKey", 71, nullptr);
    auto high = makeChild(2, 4, twoTableShape, 84);
    high.setProperty("LoKey", 72, nullptr);
    high.setProperty("HiKey", 96, nullptr);
    auto single = makeChild(2, 4, twoTableShape, 100); // answers note 100 only

    s->loadWaveTable(makeBank({low, high, single}));
    s->prepareToPlay(Rate, BlockSize);

    render(*s, {makeNote(true, 60, 1), makeNote(true, 100, 2), makeNote(true, 40, 3)});

    auto* v0 = dynamic_cast<WavetableSynthVoice*>(s->getVoice(0));
    auto* v1 = dynamic_cast<WavetableSynthVoice*>(s->getVoice(1));
    // Voices are handed out in the order of the events: note 60 takes voice 0 and note 100 takes
    // voice 1.
    EXPECT_EQ(v0->getCurrentSound(), s->getWavetableSound(0));
    EXPECT_EQ(v1->getCurrentSound(), s->getWavetableSound(2));
    EXPECT_EQ(s->getNumActiveVoices(), 2); // note 40 finds no sound

    // an octave up moves into the high sound's range; the single-note sound's
    // range is empty, so the voice playing it moves as soon as it can
    v0->updateSoundForPitch(2.0);
    // Note 60 at twice the pitch sounds like 72, the lowest key of the high sound.
    EXPECT_EQ(v0->getCurrentSound(), s->getWavetableSound(1));
    v1->updateSoundForPitch(1.0);
    // At its own pitch the voice sounds like note 100. High ends at 96, so there is no other sound
    // to move to.
    EXPECT_EQ(v1->getCurrentSound(), s->getWavetableSound(2));
    v1->updateSoundForPitch(0.5);
    // Half the pitch makes 100 sound like 88, inside 72 to 96.
    EXPECT_EQ(v1->getCurrentSound(), s->getWavetableSound(1));
    v1->updateSoundForPitch(64.0);
    // 64 times the pitch is six octaves up, far above each range. The voice keeps the sound it has
    // rather than ending up without one.
    EXPECT_EQ(v1->getCurrentSound(), s->getWavetableSound(1)); // nothing fits
}

TEST_F(WavetableSynthTest, SoundsWithoutTablesRenderSilence)
{
    auto* s = makeWavetableSynth();
    auto child = makeChild(2, 4, twoTableShape);
    // The child keeps its root 69, the key of the note below, so the key range is not what causes
    // the silence.
    child.setProperty("amount", 0, nullptr);
    s->loadWaveTable(makeBank({child}));
    s->prepareToPlay(Rate, BlockSize);

    auto out = render(*s, {makeNote(true, 69, 1)});
    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);

    const float* data = nullptr;
    int size = -1;
    float normalise = 0.0f;
    s->getWaveformTableValues(0, data, size, normalise);
    EXPECT_EQ(size, 0);
}

TEST_F(WavetableSynthTest, RenderingAllocatesNothing)
{
    auto* s = makeWavetableSynth();
    // Tables of a usual size, 64 of 2048 samples, with the mipmap refresh switched on below, so
    // that this path is counted as well.
    s->loadWaveTable(makeBank({makeChild(
        64, 2048, [](int t, int i) { return std::sin(0.01f * (t + 1) * i); }, 60)}));
    s->prepareToPlay(48000.0, BlockSize);
    set(s, WavetableSynth::RefreshMipmap, 1.0f);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;
    // Starts below 0, so the check at the end also fails if no block was counted at all.
    long numAllocations = -1;

    for (int block = 0; block < 40; ++block)
    {
        events.clear();
        // The start position moves by 37 samples from block to block, so notes begin at changing
        // places inside the block.
        events.addEvent(makeNote(true, 60, block + 1, (block * 37) % BlockSize));

        // Ends the note that began five blocks earlier: block 5 ends event 1. At most six notes
        // are held at once, and voices both start and stop while the counter runs.
        if (block > 4)
            events.addEvent(makeNote(false, 60, block - 4, 100));

        // the first blocks run before counting, for lazily built statics
        std::optional<ScopedAllocationCounter> counter;

        // Starts after the events were added, so the buffer's own memory does not count; setting
        // the table index and rendering do.
        if (block >= 3)
            counter.emplace();

        set(s, WavetableSynth::TableIndexValue, static_cast<float>(block % 5) / 4.0f);
        out.clear();
        s->renderBlock(out, events);

        // Keeps the worst block, so a single allocation in one of them is enough to fail the test.
        if (counter)
            numAllocations = juce::jmax(numAllocations, counter->getNumAllocations());
    }

    EXPECT_EQ(numAllocations, 0);
    // Guards against an empty success: a synth that rendered nothing would not allocate either.
    EXPECT_GT(out.getMagnitude(0, BlockSize), 0.0f);
}

TEST_F(WavetableSynthTest, DisplaysPollThePositionWhileTheAudioThreadRenders)
{
    auto* s = makeWavetableSynth();
    auto child = makeChild(
        16, 64, [](int t, int i) { return std::sin(0.1f * (t + 1) * i); }, 60);
    // The full key range, so that each of the notes 40, 50, 60 and 70 played below finds the
    // sound.
    child.setProperty("LoKey", 0, nullptr);
    child.setProperty("HiKey", 127, nullptr);
    s->loadWaveTable(makeBank({child}));
    s->prepareToPlay(48000.0, BlockSize);

    std::atomic<bool> running{true};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> out(2, BlockSize);
            RunaEventBuffer events;

            for (int block = 0; block < 300; ++block)
            {
                events.clear();

                if (block % 10 == 0)
                    events.addEvent(makeNote(true, 40 + block % 40, block + 1));

                // The rendering side holds the audio lock. The polling loop below takes no lock,
                // so the display getters and the attribute have to cope with a render going on.
                const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
                out.clear();
                s->renderBlock(out, events);
            }

            // Written last, so the polling loop runs until the final block is done.
            running = false;
        });

    float sum = 0.0f;

    while (running)
    {
        const float* data = nullptr;
        int size = 0;
        float normalise = 1.0f;
        s->getWaveformTableValues(0, data, size, normalise);

        // Reading the last sample checks that pointer and size belong together. The bank is not
        // replaced during this test, so the data stays in place.
        if (data != nullptr)
            sum += data[size - 1];

        sum += s->getDisplayTableValue();
        set(s, WavetableSynth::TableIndexValue, std::fmod(sum, 1.0f));
    }

    // The thread uses local variables by reference, so it must have ended before they go out of
    // scope.
    audio.join();
    // Uses the sum, so the reads count for something, and fails if a value that is not a number
    // came from a table or a display.
    EXPECT_TRUE(std::isfinite(sum));
}

//==============================================================================
class WavetableBankTest : public WavetableSynthTest
{
protected:
    // The controller is dropped here because home is a member of this class and is destroyed
    // before the members of the base. Left to the destructors, mc would outlive the config folder
    // it was made with.
    void TearDown() override
    {
        WavetableSynthTest::TearDown();
        mc = nullptr;
    }

    static void writeTree(const juce::File& f, const juce::ValueTree& t)
    {
        f.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file begins at its end. Going back to 0 and truncating
        // replaces the old content instead of adding to it.
        juce::FileOutputStream out(f);
        out.setPosition(0);
        out.truncate();
        t.writeToStream(out);
    }

    /** A map file of named banks for the product name. */
    static void writeMap(const juce::File& f, const juce::String& product,
                         const std::vector<std::pair<std::string, juce::ValueTree>>& banks)
    {
        // Header, entries and data are gathered separately, because the first number in the file
        // needs the sizes of the first two.
        juce::MemoryOutputStream header, entries, data;
        WavetableMonolithHeader::write(header, product);

        for (const auto& [name, tree] : banks)
        {
            // Offsets count from the start of the bank data, not of the file, so the first bank is
            // at 0.
            const auto offset = static_cast<juce::int64>(data.getDataSize());
            tree.writeToStream(data);
            // The name's length takes a single byte, so a name has to stay short.
            entries.writeByte(static_cast<char>(name.size()));
            entries.write(name.data(), name.size());
            entries.writeInt64(offset);
            entries.writeInt64(static_cast<juce::int64>(data.getDataSize()) - offset);
        }

        juce::FileOutputStream out(f);
        out.setPosition(0);
        out.truncate();
        // The position after the index: 8 bytes for this number itself, then the header and the
        // entries. An entry named "Soft" takes 1 + 4 + 8 + 8 = 21 bytes.
        const auto indexEnd = static_cast<juce::int64>(8 + header.getDataSize() + entries.getDataSize());
        out.writeInt64(indexEnd);
        out.write(header.getData(), header.getDataSize());
        out.write(entries.getData(), entries.getDataSize());
        // Eight more bytes stand between the index and the bank data, so the data begins at
        // indexEnd + 8.
        out.writeInt64(0);
        out.write(data.getData(), data.getDataSize());
    }

    ScopedConfigHome home;
};

TEST_F(WavetableBankTest, BankFilesAreListedByPathAndLoadedByIndex)
{
    auto* s = makeWavetableSynth();
    const auto audioFiles = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);

    writeTree(audioFiles.getChildFile("b/Two.rwt"),
              makeBank({makeChild(2, 4, twoTableShape, 60), makeChild(2, 4, twoTableShape, 72)}));
    writeTree(audioFiles.getChildFile("A/One.rwt"), makeBank({makeChild(2, 4, twoTableShape, 48)}));
    audioFiles.getChildFile("c/Broken.rwt").getParentDirectory().createDirectory();
    audioFiles.getChildFile("c/Broken.rwt").replaceWithText("not a tree");

    // The order follows the folders A, b and c, not the file names. The broken file still has its
    // place in the list, so the indices of the others do not depend on whether a file can be read.
    EXPECT_EQ(s->getWavetableList(), juce::StringArray({"One", "Two", "Broken"}));

    struct Case
    {
        int index;
        int numSounds;
    };

    // Indices count from 1, so 2 is "Two" with its two sounds. The unreadable bank 3 clears the
    // sounds, and the following 2 shows that loading works again after it. Past the end, 0 and -1
    // leave no sounds.
    const Case cases[] = {{2, 2}, {1, 1}, {3, 0}, {2, 2}, {4, 0}, {0, 0}, {-1, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Chooses the bank through a restored state, where the map test below sets the attribute.
        s->loadFromValueTree(
            [&]
            {
                auto v = s->saveToValueTree();
                v.setProperty("LoadedBankIndex", c.index, nullptr);
                return v;
            }());
        // The load may finish later, so wait for the count; the check after it then reports the
        // number that was really there.
        runUntil([&] { return s->getNumSounds() == c.numSounds; }, 2000);
        EXPECT_EQ(s->getNumSounds(), c.numSounds);
    }
}

TEST_F(WavetableBankTest, MapFilesWinAndMustNameTheProduct)
{
    auto* s = makeWavetableSynth();
    const ScopedTempFolder scoped("wavetable-samples");
    const auto samples = scoped.folder;
    // The sample folder is a global setting, so it points at this test's own folder before the
    // synth looks for a map.
    FrontendHandler::setGlobalSampleFolder(samples);
    const auto map = samples.getChildFile("wavetables.rwm");

    writeMap(map, getProductName(),
             {{"Soft", makeBank({makeChild(2, 4, twoTableShape, 60)})},
              {"Bright", makeBank({makeChild(2, 4, twoTableShape, 60), makeChild(2, 4, twoTableShape, 72),
                                   makeChild(2, 4, twoTableShape, 84)})},
              {"", makeBank({makeChild(2, 4, twoTableShape, 60)})},
              {"\xff\xfe", makeBank({makeChild(2, 4, twoTableShape, 60)})}});

    // a name that is no UTF-8 text names no bank
    ASSERT_EQ(s->getWavetableMapFile(), map);
    // Both the empty name and the bytes that are no UTF-8 text appear as empty strings. They keep
    // their places, so the numbers of the other banks do not shift.
    EXPECT_EQ(s->getWavetableList(), juce::StringArray({"Soft", "Bright", "", ""}));

    // Index 1 comes again before 5, so that the 0 expected for the index past the end is a real
    // change and not left over from bank 4.
    const std::pair<int, int> loads[] = {{2, 3}, {1, 1}, {3, 0}, {4, 0}, {1, 1}, {5, 0}};

    for (const auto& [index, numSounds] : loads)
    {
        set(s, WavetableSynth::LoadedBankIndex, static_cast<float>(index));
        runUntil([&, n = numSounds] { return s->getNumSounds() == n; }, 2000);
        EXPECT_EQ(s->getNumSounds(), numSounds) << index;
    }

    // the entry's offset rewritten: 0 is the bank, one past the end of the
    // file (or of any int64 sum) loads nothing
    const std::pair<juce::int64, int> offsets[] = {
        {0, 1}, {juce::int64(1) << 40, 0}, {std::numeric_limits<juce::int64>::max(), 0}};

    for (const auto& [offset, numSounds] : offsets)
    {
        // Writes a correct map afresh each time, so a single field differs from a valid file.
        writeMap(map, getProductName(), {{"Soft", makeBank({makeChild(2, 4, twoTableShape, 60)})}});
        {
            // Opened without truncating, so the rest of the map stays as it is. The inner block
            // closes the file before the synth reads it.
            juce::FileOutputStream out(map);
            const auto headerSize = static_cast<juce::int64>(getProductName().getNumBytesAsUTF8()) + 3;
            // Skips the 8 bytes of the index end, the header, the length byte and the four letters
            // of "Soft", and so lands on the entry's offset.
            out.setPosition(8 + headerSize + 1 + 4);
            out.writeInt64(offset);
        }

        set(s, WavetableSynth::LoadedBankIndex, 0.0f);
        set(s, WavetableSynth::LoadedBankIndex, 1.0f);
        // The index went to 0 first because setting the same index again loads nothing; the step
        // back to 1 makes the synth read the changed file.
        runUntil([&, n = numSounds] { return s->getNumSounds() == n; }, 2000);
        EXPECT_EQ(s->getNumSounds(), numSounds) << offset;
    }

    writeMap(map, "Another Product", {{"Soft", makeBank({makeChild(2, 4, twoTableShape, 60)})}});
    // A map for another product lists no bank, although its entries are well formed.
    EXPECT_TRUE(s->getWavetableList().isEmpty());

    samples.deleteRecursively();
}

/** Counts its bank loads and those that ran on the sample-loading thread. */
class LoadThreadRecorder : public WavetableSynth
{
public:
    using WavetableSynth::WavetableSynth;

    void loadWaveTable(const juce::ValueTree& bank) override
    {
        // The role is asked inside the call, on the thread that does the load.
        const auto role = getMainController()->getKillStateHandler().getCurrentThread();
        onLoadingThread += role == ThreadRole::SampleLoadingThread ? 1 : 0;
        WavetableSynth::loadWaveTable(bank);
        // Counted after the base has loaded the bank, so a test that sees the new number finds the
        // sounds in place.
        ++numLoads;
    }

    // Atomic, because the loading thread writes them while the test thread reads.
    std::atomic<int> numLoads{0}, onLoadingThread{0};
};

// With audio running, a bank chosen by index loads on the sample-loading
// thread: here a map of two banks, one of stereo FLAC-compressed tables, and a
// bank file whose only sound has "Root" 60 and no key range.
TEST_F(WavetableBankTest, BanksLoadOnTheLoadingThreadWhileAudioRuns)
{
    auto* s = makeWavetableSynth<LoadThreadRecorder>();
    const ScopedTempFolder scoped("wavetable-samples");
    const auto samples = scoped.folder;
    FrontendHandler::setGlobalSampleFolder(samples);

    // Table t has the amplitude 0.25 * (t + 1), so table 3 reaches up to 1 and the wrong table
    // would show as a wrong level.
    const auto shape = [](int t, int i) { return 0.25f * static_cast<float>(t + 1) * std::sin(0.1f * i); };
    writeMap(samples.getChildFile("wavetables.rwm"), getProductName(),
             {{"Plain", makeBank({makeChild(2, 4, twoTableShape, 60), makeChild(2, 4, twoTableShape, 72)})},
              {"Packed", makeBank({makeChild(4, 256, shape, 60, true, true)})}});
    ASSERT_EQ(s->getWavetableList(), juce::StringArray({"Plain", "Packed"}));

    test::BlockPump pump(*mc);
    pump.runBlocks(1);
    // Blocks now run by themselves, so each load below happens with audio going on.
    pump.startContinuous();

    // Waits for the running total of loads, not for a number of sounds, since two banks can hold
    // equally many.
    const auto load = [&](int index, int expectedLoads)
    {
        set(s, WavetableSynth::LoadedBankIndex, static_cast<float>(index));
        EXPECT_TRUE(runUntil([&] { return s->numLoads.load() == expectedLoads; }, 20000)) << index;
    };

    load(2, 1);
    ASSERT_EQ(s->getNumSounds(), 1);
    const auto packed = s->getWavetableSound(0);
    ASSERT_TRUE(packed->isStereo());
    ASSERT_EQ(packed->getTableSize(), 256);

    // The last table is checked near its start, inside it and at its end; the second channel must
    // be the first one negated.
    for (int c = 0; c < 2; ++c)
        for (int i : {0, 17, 255})
            EXPECT_NEAR(packed->getWaveTableData(c, 3)[i], (c == 0 ? 1.0f : -1.0f) * shape(3, i), 1e-5f) << c;

    // the same index loads nothing; the other bank replaces this one
    set(s, WavetableSynth::LoadedBankIndex, 2.0f);
    // The expected total is 2, so the repeated index before it must not have counted as a load.
    load(1, 2);
    EXPECT_EQ(s->getNumSounds(), 2);

    // without a map file the bank files count
    samples.deleteRecursively();
    const auto audioFiles = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);
    writeTree(audioFiles.getChildFile("Single.rwt"), makeBank({makeChild(2, 4, twoTableShape, 60, true, true)}));
    const auto files = s->getWavetableList();
    ASSERT_TRUE(files.contains("Single"));
    // An index past the list still goes through loadWaveTable and raises the total to 3, but
    // leaves the synth without sounds.
    load(files.size() + 1, 3);
    EXPECT_EQ(s->getNumSounds(), 0) << "past the last bank file";
    // The list counts from 0 and the bank index from 1, hence the added one. Looking the name up
    // keeps the test independent of other files in the list.
    load(files.indexOf("Single") + 1, 4);
    ASSERT_EQ(s->getNumSounds(), 1);

    const auto single = s->getWavetableSound(0);
    EXPECT_TRUE(single->isStereo());
    // With no key range of its own the sound answers its root and neither neighbour.
    EXPECT_TRUE(single->appliesToNote(60));
    EXPECT_FALSE(single->appliesToNote(61));
    EXPECT_FALSE(single->appliesToNote(59));

    // the engine runs again and its deferred jobs are done before the blocks stop
    EXPECT_TRUE(runUntil([&] { return mc->getKillStateHandler().getState() == test::KillState::Running; }));
    EXPECT_TRUE(flushDeferredJobs());
    // Stops after the wait above, as the blocks have to keep running for the engine to get that
    // far.
    pump.stopContinuous();
    // Equals the total of 4 that load waited for, so none of the loads ran on another thread.
    EXPECT_EQ(s->onLoadingThread.load(), 4);
}

} // namespace
} // namespace test
} // namespace runa

// The envelope tables of a sample: value conversions and texts, the lookup
// over the sample, edits written to the tree and rebuilt once, looped reads,
// preview processing and reads while the lookup is rebuilt.

#include "modules/sampler/EnvelopeTable.h"

#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace runa
{
namespace
{

using Envelope = ModulatorSamplerSound::EnvelopeTable;

// Packs x/y pairs into the text form in which a sample stores its curve. Each point also gets a
// third value of 0.5, the same one the tests pass to setTablePoint, with which two points are
// joined by a straight line.
juce::String curve(std::initializer_list<std::pair<float, float>> points)
{
    juce::Array<juce::var> p;

    for (const auto& [x, y] : points)
        p.add(juce::Array<juce::var>{x, y, 0.5f});

    return Table::base64FromPointArray(p);
}

TEST(EnvelopeTable, ConvertsCurveValuesAndShowsThem)
{
    struct Case
    {
        int type;
        float v;
        float value;
        const char* text;
    };

    // Gain is twice the curve value, so 0.25 gives 0.5, shown as -6.0dB. Pitch spans one semitone
    // down to one up with 0.5 as neutral. The low-pass scale is not linear: the middle of the
    // curve is 2589 Hz, not 10000.
    const Case cases[] = {
        {Envelope::GainTable, 0.5f, 1.0f, "0.0dB"},
        {Envelope::GainTable, 0.0f, 0.0f, "-100.0dB"},
        {Envelope::GainTable, 0.25f, 0.5f, "-6.0dB"},
        {Envelope::GainTable, 1.0f, 2.0f, "6.0dB"},
        {Envelope::GainTable, 1.0e-7f, 2.0e-7f, "-100.0dB"}, // below -100 dB
        {Envelope::PitchTable, 1.0f, std::pow(2.0f, 1.0f / 12.0f), "100 ct"},
        {Envelope::PitchTable, 0.0f, std::pow(2.0f, -1.0f / 12.0f), "-100 ct"},
        {Envelope::PitchTable, 0.5f, 1.0f, "0 ct"},
        {Envelope::LowPassTable, 1.0f, 20000.0f, "20.0 kHz"},
        {Envelope::LowPassTable, 0.0f, 0.0f, "0 Hz"},
        {Envelope::LowPassTable, 0.05f, 204.1f, "204 Hz"},
        {Envelope::LowPassTable, 0.5f, 2589.0f, "2.6 kHz"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.type) + ": " + juce::String(c.v));
        // The tolerance grows with the value: 20 Hz at 20000 Hz, but 0.001 for gains and pitch
        // factors up to 1.
        EXPECT_NEAR(Envelope::convertValue(c.type, c.v), c.value, 0.001f * juce::jmax(1.0f, c.value));
        EXPECT_EQ(Envelope::getValueText(c.type, c.v), c.text);
    }

    // values of points outside the unit square are limited
    EXPECT_EQ(Envelope::convertValue(Envelope::GainTable, 3.0f), 2.0f);
    EXPECT_EQ(Envelope::convertValue(Envelope::LowPassTable, 1.5f), 20000.0f);
    EXPECT_EQ(Envelope::convertValue(Envelope::PitchTable, -1000.0f), Envelope::getPitchValue(0.0f));

    // The inverse is checked inside 0 to 1, since limited values outside it can not be turned
    // back.
    for (const float v : {0.0f, 0.05f, 0.3f, 0.9f, 1.0f})
        EXPECT_NEAR(Envelope::getFrequencyValueInverse(Envelope::getFrequencyValue(v)), v, 1.0e-4f) << v;

    EXPECT_EQ(Envelope::getPropertyId(Envelope::LowPassTable).toString(), "LowPassTable");
    // Table types run from 0 to 2, so 3 is the first index without a property.
    EXPECT_FALSE(Envelope::getPropertyId(3).isValid());
}

class EnvelopeTableTest : public ::testing::Test
{
protected:
    // Builds a sound that belongs to no sample map. The properties are set on the tree before the
    // constructor runs, so envelopes are created from stored data as on a load. With numSamples of
    // 0 no file is written and FileName stays unset. The tests keep the returned Ptr alive for as
    // long as they use raw envelope pointers taken from it.
    ModulatorSamplerSound::Ptr makeSound(
        int numSamples, std::initializer_list<std::pair<const char*, juce::var>> props,
        const std::function<float(int, int)>& sample = [](int, int) { return 0.5f; })
    {
        juce::ValueTree v("sample");

        if (numSamples > 0)
            v.setProperty("FileName",
                          folder.write("s" + juce::String(++numFiles) + ".wav", numSamples, sample).getFullPathName(),
                          nullptr);

        for (const auto& [id, value] : props)
            v.setProperty(id, value, nullptr);

        return new ModulatorSamplerSound(nullptr, v);
    }

    test::SampleFolder folder{"EnvelopeTableTest"};
    // Numbers the files s1.wav, s2.wav and so on, so that a later sound in the same test does not
    // overwrite the file of an earlier one.
    int numFiles = 0;
};

TEST_F(EnvelopeTableTest, TheLookupHasOneEntryPer32Samples)
{
    struct Case
    {
        int numSamples;
        int numElements;
    };

    // The count is numSamples / 32 in whole numbers plus one: 100 gives 3 + 1 = 4 and 31 gives 0 +
    // 1 = 1. Even a sound without a file has one entry, so a read has something to return.
    const Case cases[] = {{100, 4}, {64, 3}, {31, 1}, {0, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numSamples);
        auto s = makeSound(c.numSamples, {{"GainTable", curve({{0.0f, 0.25f}, {1.0f, 0.25f}})}});
        auto* e = s->getEnvelope(Envelope::GainTable);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getNumElements(), c.numElements);

        // 1.0e6 lies far behind the last entry and must read that entry instead of running past
        // the lookup.
        for (const double x : {0.0, 40.0, 1.0e6})
            EXPECT_NEAR(e->getUptimeValue(x), 0.5f, 1.0e-4f) << x;
    }

    // a rising curve: the last entry repeats the one before
    auto s = makeSound(100, {{"PitchTable", curve({{0.0f, 0.0f}, {1.0f, 1.0f}})}});
    // Four entries stand at 0, 32, 64 and 96. The curve is spread over the first three, so its end
    // is reached at 64 and not at 96.
    auto* e = s->getEnvelope(Envelope::PitchTable);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->getUptimeValue(0.0), std::pow(2.0f, -1.0f / 12.0f), 1.0e-4f);
    EXPECT_NEAR(e->getUptimeValue(64.0), std::pow(2.0f, 1.0f / 12.0f), 1.0e-4f);
    EXPECT_EQ(e->getUptimeValue(96.0), e->getUptimeValue(64.0));
    EXPECT_EQ(s->getEnvelope(Envelope::GainTable), nullptr);
}

TEST_F(EnvelopeTableTest, EditsReachTheTreeAndRebuildOnceAfterTheLastOne)
{
    auto s = makeSound(3200, {{"GainTable", curve({{0.0f, 0.5f}, {1.0f, 0.5f}})}});
    auto* e = s->getEnvelope(Envelope::GainTable);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isTimerRunning());

    auto* t = e->getTable();

    // Each edit writes the property at once, while the rebuild waits for the timer. The last round
    // sets the point to 0.4, which is the gain of 0.8 expected after the rebuild.
    for (int i = 0; i < 5; ++i)
    {
        t->setTablePoint(0, 0.0f, 0.1f * static_cast<float>(i), 0.5f);
        EXPECT_EQ(s->getSampleProperty("GainTable").toString(), e->getCurveText());
    }

    // the lookup still holds the old curve until the timer fires
    EXPECT_TRUE(e->isTimerRunning());
    EXPECT_EQ(e->getTimerInterval(), Envelope::RebuildDelayMs);
    EXPECT_NEAR(e->getUptimeValue(0.0), 1.0f, 1.0e-4f);

    // Called directly, so the test does not depend on a running message loop. The callback has to
    // stop the timer as well as rebuild, or it would fire again without an edit.
    e->timerCallback();
    EXPECT_FALSE(e->isTimerRunning());
    EXPECT_NEAR(e->getUptimeValue(0.0), 0.8f, 1.0e-4f);

    // the table's default ramp is an envelope too
    t->setTablePoint(0, 0.0f, 0.0f, 0.5f);
    t->setTablePoint(1, 1.0f, 1.0f, 0.5f);
    // The table exports its default ramp as empty text, and an empty property removes the
    // envelope. The curve text written to the tree therefore has to be a non-empty form of the
    // same ramp.
    EXPECT_TRUE(t->exportData().isEmpty());
    EXPECT_EQ(s->getSampleProperty("GainTable").toString(), e->getCurveText());
    EXPECT_TRUE(e->getCurveText().isNotEmpty());
    // Ends the rebuild pending from the two edits, so that a running timer in the last check could
    // only come from the ruler event.
    e->stopTimer();

    // ruler positions are no edits
    e->onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::DisplayValue, 0.5f);
    EXPECT_FALSE(e->isTimerRunning());
}

TEST_F(EnvelopeTableTest, TablesComeAndGoWithTheirProperty)
{
    auto s = makeSound(3200, {});
    EXPECT_EQ(s->getEnvelope(Envelope::LowPassTable), nullptr);

    // A non-empty text for a slot without a table creates the envelope.
    s->updateInternalData("LowPassTable", curve({{0.0f, 0.2f}, {1.0f, 0.2f}}));
    auto* e = s->getEnvelope(Envelope::LowPassTable);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->getUptimeValue(0.0), Envelope::getFrequencyValue(0.2f), 0.1f);
    EXPECT_EQ(e->getTable()->formatY(1.0f), "20.0 kHz");

    // a new text for an existing table leaves it alone
    s->updateInternalData("LowPassTable", curve({{0.0f, 0.9f}, {1.0f, 0.9f}}));
    // Table edits write this same property, so replacing the table on a new text would pull it
    // away from under its own edit. The pointer must stay the same.
    EXPECT_EQ(s->getEnvelope(Envelope::LowPassTable), e);

    // Empty text removes the envelope; e must not be used from here on.
    s->updateInternalData("LowPassTable", "");
    EXPECT_EQ(s->getEnvelope(Envelope::LowPassTable), nullptr);

    for (const int slot : {-1, 3, 4})
        EXPECT_EQ(s->getEnvelope(slot), nullptr) << slot;
}

TEST_F(EnvelopeTableTest, LoopedReadsStayInTheLoop)
{
    // gain rising from 0 to 2 over 3200 samples: each entry tells its position
    auto s = makeSound(3200, {{"GainTable", curve({{0.0f, 0.0f}, {1.0f, 1.0f}})}});
    auto* e = s->getEnvelope(Envelope::GainTable);
    ASSERT_NE(e, nullptr);

    // The loop is set on the streaming sound behind the sampler sound, and the envelope has to
    // follow it from there.
    auto* first = s->getReferenceToSound(0);
    ASSERT_NE(first, nullptr);

    // Taken before the loop is enabled, so these are plain reads to compare the looped ones with.
    const auto at500 = e->getUptimeValue(500.0);
    const auto at1000 = e->getUptimeValue(1000.0);
    const auto at1500 = e->getUptimeValue(1500.0);
    const auto at2000 = e->getUptimeValue(2000.0);
    EXPECT_LT(at1000, at1500);
    EXPECT_LT(at1500, at2000);

    first->setLoopStart(1000);
    first->setLoopEnd(2000);
    first->setLoopEnabled(true);

    struct Case
    {
        double position;
        float expected;
    };

    // From the loop start on, a position wraps to start + (position - start) % length. For 5500
    // that is 1000 + 4500 % 1000 = 1500. The loop end does not belong to the loop: 2000 wraps to
    // 1000.
    const Case cases[] = {
        {500.0, at500},                     // before the loop start
        {1500.0, at1500}, {2500.0, at1500}, // one loop on
        {5500.0, at1500},                   // four loops on
        {2000.0, at1000},
    };

    for (const auto& c : cases)
        EXPECT_EQ(e->getUptimeValue(c.position), c.expected) << c.position;

    // The curve rises, so a value between at1000 and at2000 means the read stayed inside the loop.
    // The step of 37 divides neither the 32 samples of an entry nor the loop length, so the reads
    // land on changing offsets.
    for (double x = 1000.0; x < 20000.0; x += 37.0)
    {
        const auto v = e->getUptimeValue(x);
        EXPECT_GE(v, at1000) << x;
        EXPECT_LE(v, at2000) << x;
    }

    // a loop without length holds its start
    first->setLoopEnd(1000);
    EXPECT_EQ(e->getUptimeValue(2500.0), at1000);
}

TEST_F(EnvelopeTableTest, TheCurveSpansTheWholeFileWhenTheSampleStartsLate)
{
    // gain rising from 0 to 2 across the file, as the display draws it
    auto s = makeSound(
        10000, {{"SampleStart", 2000}, {"SampleEnd", 10000}, {"GainTable", curve({{0.0f, 0.0f}, {1.0f, 1.0f}})}});
    // Entry 125 covers file position 4000, about 0.4 of the curve, hence a gain near 0.8. If the
    // curve spanned just the 8000 played samples, position 2000 would read 0.25 of it and give
    // 0.5.
    auto* e = s->getEnvelope(Envelope::GainTable);
    ASSERT_NE(e, nullptr);

    // positions count from the sample start: 2000 is 4000 into the file
    EXPECT_NEAR(e->getUptimeValue(2000.0), 2.0f * 0.4f, 0.01f);
    EXPECT_NEAR(e->getUptimeValue(0.0), 2.0f * 0.2f, 0.01f);
    EXPECT_NEAR(e->getUptimeValue(7999.0), 2.0f, 0.01f);
}

TEST_F(EnvelopeTableTest, StoredRangesBeyondAnyWholeNumberReadAtTheirBound)
{
    // a plain cast of such a number is undefined
    constexpr auto highest = std::numeric_limits<int>::max();
    constexpr auto lowest = std::numeric_limits<int>::min();

    struct Case
    {
        juce::var start, end;
        juce::Range<int> range;
    };

    // Numbers beyond int stop at its limits, NaN becomes 0, numeric text is parsed and fractions
    // are cut off, so 5000.7 gives 5000.
    const Case cases[] = {
        {1.0e12, 1.0e12, {highest, highest}},
        {-1.0e12, 5000, {lowest, 5000}},
        {std::nan(""), 1.0e300, {0, highest}},
        {"2000", 5000.7, {2000, 5000}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start.toString() + " " + c.end.toString());
        auto s = makeSound(
            10000,
            {{"SampleStart", c.start}, {"SampleEnd", c.end}, {"GainTable", curve({{0.0f, 0.5f}, {1.0f, 0.5f}})}});
        auto* e = s->getEnvelope(Envelope::GainTable);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getRange(), c.range);
        // A start at the highest int plus a position of 100 would overflow in int arithmetic, so
        // the read itself is checked too, not just the range.
        EXPECT_TRUE(std::isfinite(e->getUptimeValue(100.0)));
    }
}

TEST_F(EnvelopeTableTest, GainEnvelopesScalePreviews)
{
    struct Case
    {
        const char* name;
        juce::String points;
        int destination;
        std::function<float(int)> expectedGain;
    };

    // In the ramp case 320 samples give 11 entries, and the curve ends on the tenth, at 9 * 32 =
    // 288. Gain at sample 144 is therefore 1. Neighbouring entries differ by 2 / 9, far more than
    // the tolerance, so processBuffer has to glide between them rather than step.
    const Case cases[] = {
        {"unity", curve({{0.0f, 0.5f}, {1.0f, 0.5f}}), 0, [](int) { return 1.0f; }},
        {"silence", curve({{0.0f, 0.0f}, {1.0f, 0.0f}}), 0, [](int) { return 0.0f; }},
        {"half", curve({{0.0f, 0.25f}, {1.0f, 0.25f}}), 0, [](int) { return 0.5f; }},
        {"from the destination on", curve({{0.0f, 0.25f}, {1.0f, 0.25f}}), 64,
         [](int i) { return i < 64 ? 1.0f : 0.5f; }},
        // the curve's end falls on the entry of sample 288, the last entry repeats it
        {"ramp", curve({{0.0f, 0.0f}, {1.0f, 1.0f}}), 0,
         [](int i) { return juce::jmin(2.0f, 2.0f * static_cast<float>(i) / 288.0f); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto s = makeSound(320, {{"GainTable", c.points}});
        auto* e = s->getEnvelope(Envelope::GainTable);
        ASSERT_NE(e, nullptr);

        // A constant input makes the output half the applied gain at any sample, with no signal
        // shape to take into account.
        juce::AudioSampleBuffer b(2, 320);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 320; ++i)
                b.setSample(ch, i, 0.5f);

        e->processBuffer(b, 0, c.destination);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 320; i += 7)
                EXPECT_NEAR(b.getSample(ch, i), 0.5f * c.expectedGain(i), 0.01f) << ch << ", " << i;
    }

    // a buffer marked silent is left alone
    auto s = makeSound(320, {{"GainTable", curve({{0.0f, 1.0f}, {1.0f, 1.0f}})}});
    juce::AudioSampleBuffer silent(1, 320);
    // Taking a write pointer resets JUCE's cleared flag, so the flag still being set afterwards
    // shows that the samples were not touched, even with a gain of 2.
    silent.clear();
    s->getEnvelope(Envelope::GainTable)->processBuffer(silent, 0, 0);
    EXPECT_TRUE(silent.hasBeenCleared());
}

TEST_F(EnvelopeTableTest, PitchAndLowPassEnvelopesChangePreviews)
{
    // Returns a generator for one frequency. The tone goes into the preview buffer; the sound's
    // own file keeps the constant default and just supplies the length for the lookup.
    const auto sine = [](double f)
    {
        return [f](int, int i)
        { return 0.5f * std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(f * i / 44100.0)); };
    };

    const auto makeBuffer = [&](double f)
    {
        juce::AudioSampleBuffer b(1, 8192);

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(0, i, sine(f)(0, i));

        return b;
    };

    // pitch: a semitone up shortens the preview by 2^(1/12), neutral keeps it
    struct PitchCase
    {
        float level;
        int length;
    };

    // The expected lengths are 7732 samples for a semitone up, 8192 for neutral and 8679 for a
    // semitone down. One sample of rounding is allowed.
    for (const auto& c :
         {PitchCase{1.0f, static_cast<int>(std::nearbyint(8192 / std::pow(2.0, 1.0 / 12.0)))}, PitchCase{0.5f, 8192},
          PitchCase{0.0f, static_cast<int>(std::nearbyint(8192 * std::pow(2.0, 1.0 / 12.0)))}})
    {
        SCOPED_TRACE(c.level);
        auto s = makeSound(8192, {{"PitchTable", curve({{0.0f, c.level}, {1.0f, c.level}})}});
        auto b = makeBuffer(440.0);
        // A copy is needed because processBuffer changes the buffer in place, including its
        // length.
        const auto dry = b;
        s->getEnvelope(Envelope::PitchTable)->processBuffer(b, 0, 0);
        EXPECT_NEAR(b.getNumSamples(), c.length, 1);

        // Resampled previews no longer line up with the input, so samples are compared for the
        // neutral level alone.
        if (c.level == 0.5f)
        {
            for (int i = 0; i < 8192; i += 101)
                EXPECT_NEAR(b.getSample(0, i), dry.getSample(0, i), 1.0e-3f);
        }
    }

    // low pass: a low cutoff lowers a 5 kHz tone, the top cutoff keeps it
    struct LowPassCase
    {
        float level;
        float minRatio, maxRatio;
    };

    // Level 0.05 is a cutoff of about 204 Hz, where a one-pole low-pass leaves roughly 204 / 5000
    // = 0.04 of the tone. Level 1 is 20 kHz and leaves about 0.97. Levels are taken from the
    // second half, after the filter has settled.
    for (const auto& c : {LowPassCase{0.05f, 0.0f, 0.1f}, LowPassCase{1.0f, 0.8f, 1.01f}})
    {
        SCOPED_TRACE(c.level);
        auto s = makeSound(8192, {{"LowPassTable", curve({{0.0f, c.level}, {1.0f, c.level}})}});
        auto b = makeBuffer(5000.0);
        const auto dry = b.getRMSLevel(0, 4096, 4096);
        s->getEnvelope(Envelope::LowPassTable)->processBuffer(b, 0, 0);
        EXPECT_EQ(b.getNumSamples(), 8192);
        const auto ratio = b.getRMSLevel(0, 4096, 4096) / dry;
        EXPECT_GE(ratio, c.minRatio);
        EXPECT_LE(ratio, c.maxRatio);
    }
}

TEST_F(EnvelopeTableTest, InASamplersMapEditsAreUndoableAndKeepTheTable)
{
    test::MasterChainController mc;
    auto* sampler = new ModulatorSampler(&mc, "Sampler", 4);
    mc.getChain().getHandler()->add(sampler, nullptr);

    juce::ValueTree sample("sample");
    sample.setProperty("FileName", folder.write("mapped.wav", 3200).getFullPathName(), nullptr);
    const auto original = curve({{0.0f, 0.25f}, {1.0f, 0.25f}});
    sample.setProperty("GainTable", original, nullptr);
    juce::ValueTree map("samplemap");
    map.appendChild(sample, nullptr);
    sampler->getSampleMap()->load(map);

    auto s = sampler->getSounds()[0];
    ASSERT_NE(s, nullptr);
    auto* e = s->getEnvelope(Envelope::GainTable);
    ASSERT_NE(e, nullptr);

    // The table has to share the controller's undo manager, otherwise its point edits would not be
    // part of the history undone below.
    auto* um = mc.getControlUndoManager();
    EXPECT_EQ(e->getTable()->getUndoManager(), um);

    // restoring the curve on load writes nothing back
    um->clearUndoHistory();
    test::runMessageLoopFor(100);
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(s->getSampleProperty("GainTable").toString(), original);

    // an edit to the table's default ramp keeps the envelope
    auto* t = e->getTable();
    // Both point edits go into one transaction, so the single undo below takes back the two
    // together.
    um->beginNewTransaction();
    t->setTablePoint(0, 0.0f, 0.0f, 0.5f);
    t->setTablePoint(1, 1.0f, 1.0f, 0.5f);
    // The default ramp exports as empty text; had that reached the property, the envelope would be
    // gone here.
    EXPECT_EQ(s->getEnvelope(Envelope::GainTable), e);
    EXPECT_EQ(s->getSampleProperty("GainTable").toString(), e->getCurveText());

    ASSERT_TRUE(um->undo());
    EXPECT_EQ(s->getSampleProperty("GainTable").toString(), original);
    // The undo changes the property as well, and must do so without replacing the envelope.
    EXPECT_EQ(s->getEnvelope(Envelope::GainTable), e);
    // The edits started the rebuild timer, which should not stay pending while the test tears
    // down.
    e->stopTimer();
}

TEST_F(EnvelopeTableTest, ReadsDuringRebuildsAreNeutralOrCurrent)
{
    auto s = makeSound(32000, {{"GainTable", curve({{0.0f, 0.25f}, {1.0f, 0.25f}})}});
    auto* e = s->getEnvelope(Envelope::GainTable);
    ASSERT_NE(e, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};

    // an audio-like reader: every value is the curve's (0.5) or the neutral 1
    std::thread audio(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                // Steps about three entries per read and wraps at the sample's end, so reads
                // spread over the 1001 entries.
                const auto v = e->getUptimeValue(static_cast<double>((i * 97) % 32000));

                if (std::abs(v - 0.5f) > 1.0e-4f && v != 1.0f)
                    ++wrong;
            }
        });

    // Calls the rebuild directly, without the timer's delay, to make it overlap with reads as
    // often as possible.
    for (int i = 0; i < 200; ++i)
        e->rebuildBuffer();

    // Has to be set before the join, since the reader loops until it sees it. The join also keeps
    // e valid for the whole life of the reader.
    done = true;
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace runa

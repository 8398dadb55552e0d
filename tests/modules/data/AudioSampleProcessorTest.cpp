/*
 * Checks how a module with one audio file slot loads a file, saves the slot's state to a value
 * tree and restores it. The fixture gives the module's buffer a CountingProvider, so tests load by
 * names such as "1000", which yields 1000 samples. States are either saved by one module and
 * restored into another, or built by hand with values that need correcting on restore.
 */
#include "tests/modules/data/TestDataModules.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace data_test;
using Range = juce::Range<int>;

struct AudioSampleState : public ::testing::Test
{
    AudioSampleState() { m.getBuffer().setProvider(new CountingProvider()); }

    // Uses the property names that saveAudioSampleState() writes but checks no values, so a test
    // can pass an end that lies before its start.
    juce::ValueTree state(const juce::String& file, int min, int max, int loopStart, int loopEnd)
    {
        juce::ValueTree v("Processor");
        v.setProperty("FileName", file, nullptr);
        v.setProperty("min", min, nullptr);
        v.setProperty("max", max, nullptr);
        v.setProperty("loopStart", loopStart, nullptr);
        v.setProperty("loopEnd", loopEnd, nullptr);
        return v;
    }

    // Declared before m, which holds its address: members are built in this order and destroyed in
    // reverse, so the controller outlives the module.
    MainController mc;
    SampleModule m{&mc, "sampler"};
};

TEST_F(AudioSampleState, HoldsOneAudioFile)
{
    EXPECT_EQ(m.getNumDataObjects(kolt::ExternalData::DataType::AudioFile), 1);
    EXPECT_EQ(m.getAudioFile(0), &m.getBuffer());
    EXPECT_EQ(m.getAudioFile(1), nullptr);

    EXPECT_TRUE(m.setLoadedFile("1000"));
    EXPECT_EQ(m.getFileName(), "1000");
    EXPECT_EQ(m.getAudioSampleBuffer().getNumSamples(), 1000);
    EXPECT_DOUBLE_EQ(m.getLoadedFileSampleRate(), 44100.0);
}

TEST_F(AudioSampleState, SavedStateRestoresRangeAndLoop)
{
    ASSERT_TRUE(m.setLoadedFile("1000"));
    m.getBuffer().setRange({100, 900});
    m.getBuffer().setLoopRange({200, 400}, false);

    juce::ValueTree saved("Processor");
    m.saveAudioSampleState(saved);
    EXPECT_EQ(saved["FileName"].toString(), "1000");
    EXPECT_EQ(static_cast<int>(saved["min"]), 100);
    EXPECT_EQ(static_cast<int>(saved["max"]), 900);
    EXPECT_EQ(static_cast<int>(saved["loopStart"]), 200);
    EXPECT_EQ(static_cast<int>(saved["loopEnd"]), 400);

    // A second module with its own provider shows that the values come from the saved tree and not
    // from what m still holds.
    SampleModule other(&mc, "other");
    other.getBuffer().setProvider(new CountingProvider());
    other.restoreAudioSampleState(saved);
    EXPECT_EQ(other.getBuffer().getCurrentRange(), Range(100, 900));
    EXPECT_EQ(other.getBuffer().getLoopRange(false), Range(200, 400));
    // The sample buffer begins at the start of the used range, so its sample 0 is expected to read
    // 100, not 0.
    EXPECT_FLOAT_EQ(other.getAudioSampleBuffer().getSample(0, 0), 100.0f);
}

TEST_F(AudioSampleState, RestoredEndsBeforeTheirStartsGiveEmptyRanges)
{
    struct Case
    {
        juce::ValueTree v;
        Range expectedRange;
        Range expectedLoop;
    };

    // In the first row max 100 lies before min 300, so the range collapses to its start, {300,
    // 300}. In the third, -20 to 5000 is cut to the file's 1000 samples while the loop 10 to 20
    // fits and stays.
    const Case cases[] = {
        {state("1000", 300, 100, 0, 0), {300, 300}, {300, 300}},
        {state("1000", 0, 1000, 600, 500), {0, 1000}, {0, 1000}},
        {state("1000", -20, 5000, 10, 20), {0, 1000}, {10, 20}},
    };

    for (const auto& c : cases)
    {
        m.getBuffer().fromBase64String({});
        m.restoreAudioSampleState(c.v);
        EXPECT_EQ(m.getBuffer().getCurrentRange(), c.expectedRange);

        // an empty loop reads as the whole used range
        EXPECT_EQ(m.getBuffer().getLoopRange(false), c.expectedLoop);
    }
}

TEST_F(AudioSampleState, AMissingFileKeepsItsNameInTheState)
{
    // A failed load leaves no samples but must not drop the name, or saving the module again would
    // lose the reference to the file.
    m.restoreAudioSampleState(state("missing.wav", 0, 100, 0, 0));
    EXPECT_EQ(m.getAudioSampleBuffer().getNumSamples(), 0);

    juce::ValueTree saved("Processor");
    m.saveAudioSampleState(saved);
    EXPECT_EQ(saved["FileName"].toString(), "missing.wav");

    // a state without properties clears the slot
    ASSERT_TRUE(m.setLoadedFile("10"));
    m.restoreAudioSampleState(juce::ValueTree("Processor"));
    EXPECT_EQ(m.getFileName(), "");
}

TEST_F(AudioSampleState, TextValuesAreClampedIntoTheUsedRange)
{
    ASSERT_TRUE(m.setLoadedFile("1000"));
    m.getBuffer().setRange({100, 900});

    // The limits are those of the used range, 100 to 900, not of the file: "50" is a valid file
    // position but gives 100. Text without a number ends at the range start, like a value below
    // it.
    const std::pair<const char*, int> cases[] = {
        {"50", 100}, {"500", 500}, {"5000", 900}, {"abc", 100}, {"-7", 100},
    };

    for (const auto& c : cases)
        EXPECT_EQ(m.clampToRange(c.first), c.second) << c.first;
}

} // namespace
} // namespace runa

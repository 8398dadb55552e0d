/*
 * Builds log records by hand, without starting a logger, and compares the Markdown they render to
 * with exact strings. The fixture's master chain supplies the modules that the location lines
 * name, so live, deleted and absent modules can be compared. A record takes its common fields in
 * the constructor and its own values by assignment afterwards, and getMarkdownText() joins both.
 * The last test reads the name and share tables directly, also with indices outside them.
 */
#include "core/logging/DebugLoggerMessage.h"

#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using Logger = DebugLogger;

// Records hold the location as a plain int, so the enum is cast once here.
constexpr int synthRendering = static_cast<int>(Logger::Location::SynthRendering);

class DebugLoggerMessageTest : public ::testing::Test
{
protected:
    test::MasterChainController mc;
};

TEST_F(DebugLoggerMessageTest, FailureTextHasHeadTimeLocationAndInfo)
{
    // The 7 is the callback index and 1.5 the time, which prints with two decimals. The module
    // name, the id and the location name are joined by :: in that order.
    Logger::Failure f(0, 7, 1.5, "text", mc.getMainSynthChain(), synthRendering);
    f.type = static_cast<int>(Logger::FailureType::ClickLeft);
    f.value = 40.0;

    EXPECT_EQ(f.getMarkdownText(-1), "### ClickLeft\n"
                                     "- Time: **1.50**   / CallbackIndex: **7**  \n"
                                     "- Location: `Master Chain::text::SynthRendering`  \n"
                                     "- AdditionalInfo: **40.000**  \n"
                                     "\n");

    // An index of 3 puts #3: before the name, while -1 leaves the number out.
    EXPECT_TRUE(f.getMarkdownText(3).startsWith("### #3: ClickLeft\n"));

    // Zero stands for no value, so the AdditionalInfo line is dropped rather than printed as
    // 0.000.
    f.value = 0.0;
    EXPECT_FALSE(f.getMarkdownText(-1).contains("AdditionalInfo"));

    f.value = 2.5;
    EXPECT_TRUE(f.getMarkdownText(-1).contains("- AdditionalInfo: **2.500**  \n"));

    // type 0 says nothing else, whatever the other fields hold
    f.type = 0;
    EXPECT_EQ(f.getMarkdownText(-1), "All OK");
    EXPECT_EQ(f.getMarkdownText(5), "All OK");
}

TEST_F(DebugLoggerMessageTest, OnlyPriorityInversionsWantTheStackTrace)
{
    Logger::Failure f;

    // The loop runs up to and including numFailureTypes, so the count value itself must not ask
    // for a trace either.
    for (int type = 0; type <= static_cast<int>(Logger::FailureType::numFailureTypes); ++type)
    {
        f.type = type;
        EXPECT_EQ(f.wantsStackTrace(), type == static_cast<int>(Logger::FailureType::PriorityInversion)) << type;
    }

    EXPECT_FALSE(Logger::StringMessage().wantsStackTrace());
    EXPECT_FALSE(Logger::PerformanceWarning().wantsStackTrace());
}

TEST_F(DebugLoggerMessageTest, LocationLineLeavesOutWhatIsMissing)
{
    auto synth = std::make_unique<test::TestSynth>(&mc, "Gone", 1, false);

    // The empty id adds no segment, so the module name stands directly before the location.
    Logger::Failure f(0, 0, 0.0, {}, synth.get(), synthRendering);
    EXPECT_EQ(f.getLocationLine(), "- Location: `Gone::SynthRendering`  \n");

    // a module deleted since the record was made is left out
    synth.reset();
    EXPECT_EQ(f.getLocationLine(), "- Location: `SynthRendering`  \n");

    // With the module gone, the id alone comes before the location.
    f.id = "left";
    EXPECT_EQ(f.getLocationLine(), "- Location: `left::SynthRendering`  \n");

    // 38 is numLocations and still has a name, so 39 is the first index that gets the fallback
    // text.
    f.location = 39;
    EXPECT_EQ(f.getLocationLine(), "- Location: `left::Unknown Location`  \n");
}

TEST_F(DebugLoggerMessageTest, EventShowsNoteNamesOnlyForNotes)
{
    struct Case
    {
        RunaEvent e;
        const char* expected;
    };

    // Note 60 prints as C3 and 61 as C#3, while the controller's 64 stays a plain number.
    RunaEvent noteOn(RunaEvent::Type::NoteOn, 60, 127, 1);
    noteOn.setEventId(12);
    noteOn.setTimeStamp(100);

    const RunaEvent noteOff(RunaEvent::Type::NoteOff, 61, 0, 2);
    const RunaEvent controller(RunaEvent::Type::Controller, 64, 100, 3);

    // CI comes from the record, which is built with 4 below. ID and TS come from the event and are
    // 0 where the event sets neither.
    const Case cases[] = {
        {noteOn, "**NoteOn** CI: `4` ID: `12` TS: `100` V1: `C3`, V2: `127`, Ch: `1`  "},
        {noteOff, "**NoteOff** CI: `4` ID: `0` TS: `0` V1: `C#3`, V2: `0`, Ch: `2`  "},
        {controller, "**Controller** CI: `4` ID: `0` TS: `0` V1: `64`, V2: `100`, Ch: `3`  "},
    };

    for (const auto& c : cases)
    {
        Logger::Event record(0, 4, 0.0, {}, nullptr, 1);
        record.e = c.e;
        EXPECT_EQ(record.getMarkdownText(-1), c.expected);
    }
}

TEST_F(DebugLoggerMessageTest, TextOfStringParameterAndWarningRecords)
{
    Logger::StringMessage s(0, 3, 0.0, {}, nullptr, 0);
    s.text = "hello";
    EXPECT_EQ(s.getMarkdownText(-1), "hello(CI: `3`)  ");

    // no time and no location line
    Logger::ParameterChange p(0, 2, 5.0, "Knob1", mc.getMainSynthChain(), 0);
    // The value prints in its shortest form, 0.5, unlike the three fixed decimals of a failure's
    // AdditionalInfo.
    p.value = 0.5;
    EXPECT_EQ(p.getMarkdownText(-1), "**Parameter Change** ID: `Knob1` value: `0.5`  CI: `2`  ");

    Logger::PerformanceWarning w(0, 9, 2.0, {}, mc.getMainSynthChain(), 1);
    w.voiceAmount = 3;
    // The limit is a fraction and prints multiplied by 100, so 0.7 gives 70.0%. Average and peak
    // are percentages already: 12.345 is only rounded to 12.35%.
    w.limit = 0.7f;
    w.average = 12.345f;
    w.peak = 80.0f;
    EXPECT_EQ(w.getMarkdownText(-1), "### PerformanceWarning\n"
                                     "- Time: **2.00**   / CallbackIndex: **9**  \n"
                                     "- Location: `Master Chain::MainRenderCallback`  \n"
                                     "- Voice Amount: **3**  \n"
                                     "- Limit: `70.0%` Avg: `12.35%`, Peak: `80.0%`  ");
}

TEST_F(DebugLoggerMessageTest, AudioSettingChangesUseGeneralNotation)
{
    struct Case
    {
        int type;
        double oldValue;
        double newValue;
        const char* values;
    };

    // General notation keeps six significant digits and drops trailing zeros, so 44100.0 prints as
    // 44100 and 1234567.0 as 1.23457e+06.
    const Case cases[] = {
        {1, -1.0, 44100.0, "- Old: **-1**  \n- New: **44100**  \n\n"},
        {3, 512.0, 0.25, "- Old: **512**  \n- New: **0.25**  \n\n"},
        {1, 1234567.0, 48000.0, "- Old: **1.23457e+06**  \n- New: **48000**  \n\n"},
        {2, 1.0, 2.0, ""}, // other types end after the time line
    };

    for (const auto& c : cases)
    {
        Logger::AudioSettingChange a(0, 1, 0.5, {}, mc.getMainSynthChain(), 1);
        a.type = c.type;
        a.oldValue = c.oldValue;
        a.newValue = c.newValue;

        const juce::String head = "### " + juce::String(Logger::getFailureName(c.type)) + "\n" +
                                  "- Time: **0.50**   / CallbackIndex: **1**  \n";
        EXPECT_EQ(a.getMarkdownText(-1), head + c.values) << c.type;
    }
}

TEST(DebugLoggerNames, TablesAndFallbacks)
{
    EXPECT_STREQ(Logger::getLocationName(0), "Empty");
    EXPECT_STREQ(Logger::getLocationName(2), "SynthChainRendering");
    EXPECT_STREQ(Logger::getLocationName(18), "MasterEffectRendering");
    EXPECT_STREQ(Logger::getLocationName(37), "SamplePreloadThread");
    // The count enumerator has a table entry of its own, so the fallback begins one index later
    // and also covers negative numbers. The failure names follow the same pattern at 15 and 16.
    EXPECT_STREQ(Logger::getLocationName(38), "numLocations");
    EXPECT_STREQ(Logger::getLocationName(39), "Unknown Location");
    EXPECT_STREQ(Logger::getLocationName(-1), "Unknown Location");

    EXPECT_STREQ(Logger::getFailureName(11), "PriorityInversion");
    EXPECT_STREQ(Logger::getFailureName(15), "numFailureTypes");
    EXPECT_STREQ(Logger::getFailureName(16), "Unknown failure");
    EXPECT_STREQ(Logger::getFailureName(-3), "Unknown failure");

    // Location 1 is MainRenderCallback, and its share of 0.7 is the 70.0% limit that its
    // performance warnings print. The count enumerator has no share and gives 0.
    EXPECT_FLOAT_EQ(Logger::getLocationShare(1), 0.7f);
    EXPECT_FLOAT_EQ(Logger::getLocationShare(30), 0.02f);
    EXPECT_FLOAT_EQ(Logger::getLocationShare(38), 0.0f);
}

} // namespace
} // namespace runa

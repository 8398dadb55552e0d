/*
 * Drives the debug logger of a master chain through its public calls and checks the text file it
 * writes. Most tests follow one path: startLogging() opens a new file, log and check calls leave
 * pending records, and flushAndRead() runs the timer callback that writes them and then returns
 * the file's text. Order, merging and the error count are therefore settled by a flush and not by
 * the single calls. The fixture sends all output to a temporary folder and stops the logger after
 * each test. The junk test at the end needs no fixture, as it calls a static function.
 */
#include "core/logging/DebugLogger.h"

#include "core/events/RunaEventBuffer.h"
#include "core/platform/Platform.h"
#include "frontend/ProjectIdentity.h"
#include "tests/core/logging/DebugLoggerTestHelpers.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

using Logger = DebugLogger;
using test::DebugLoggerFixture;

constexpr int mainRender = static_cast<int>(Logger::Location::MainRenderCallback);
constexpr int synthRendering = static_cast<int>(Logger::Location::SynthRendering);

// Resumes one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa". The result is 0 when the part does not occur.
int countOf(const juce::String& text, const juce::String& part)
{
    int n = 0;

    for (int i = text.indexOf(part); i >= 0; i = text.indexOf(i + 1, part))
        ++n;

    return n;
}

class DebugLoggerTest : public DebugLoggerFixture
{
};

//==============================================================================
TEST_F(DebugLoggerTest, StartWritesHeaderThatNamesNoUserAndNoPath)
{
    test::RecordingLoggerListener listener;
    // The same listener is added twice, yet a start must reach it once, as numStarted shows below.
    logger().addListener(&listener);
    logger().addListener(&listener);

    logger().startLogging();
    EXPECT_TRUE(logger().isLogging());
    EXPECT_EQ(listener.numStarted, 1);

    const auto file = logger().getCurrentLogFile();
    EXPECT_EQ(file, root.getChildFile("appdata/RUNA/Logs/Debuglog.txt"));

    const auto log = file.loadFileAsString();
    // The comparison ends where the creation time begins, since that text differs from run to run.
    const juce::String head = "# Debug Log file\n\n\nProduct: **" + getCompanyName() + " - " + getProductName() +
                              "**  \nVersion: **" + getProductVersion() + "**  \nTime created: **";
    EXPECT_TRUE(log.startsWith(head)) << log;
    EXPECT_TRUE(log.contains("\n\n## System specification\n\nDevice: **"));
    EXPECT_TRUE(log.contains("User name: **user**  \n"));
    EXPECT_TRUE(log.contains("Process bit architecture: **64 bit**  \n"));
    EXPECT_TRUE(log.contains("Sandboxed: ** No**  \n\n"));
    EXPECT_FALSE(log.contains("Plugin Format"));

    // the host by its product name only
    const auto host = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    EXPECT_TRUE(log.contains("Host Path: **" + host.getFileNameWithoutExtension() + "**  \n"));
    EXPECT_FALSE(log.contains(host.getParentDirectory().getFullPathName()));
    EXPECT_FALSE(log.contains(root.getFullPathName()));

    const auto user = Platform::getUserName();

    // A name of one or two letters could turn up in the log by chance, and a user really called
    // "user" would match the placeholder, so the check is skipped for both.
    if (user.length() > 2 && user != "user")
    {
        EXPECT_FALSE(log.contains(user)) << user;
    }

    logger().stopLogging();
    EXPECT_FALSE(logger().isLogging());
    EXPECT_EQ(listener.numStopped, 1);
    // TearDown() calls stopLogging() after this local listener is gone, so it has to be removed
    // here.
    logger().removeListener(&listener);
}

TEST_F(DebugLoggerTest, TheLogFolderIsShownThroughThePlatformLayer)
{
    // the toolkit's own reveal runs a shell with the path in its text
    juce::Array<juce::File> shown;
    Platform::setRevealHandler(
        [&shown](const juce::File& f)
        {
            shown.add(f);
            return true;
        });

    logger().showLogFolder();
    // The handler refers to the local array above, so it must not stay installed beyond this test.
    Platform::setRevealHandler({});

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], root.getChildFile("appdata/RUNA/Logs"));
}

TEST_F(DebugLoggerTest, EveryStartWritesANewFile)
{
    logger().startLogging();
    const auto first = logger().getCurrentLogFile();
    logger().logStringMessage("first run");
    // Read before the stop, so the comparison at the end also shows that neither stopLogging() nor
    // the second run adds to the first file.
    const auto firstLog = flushAndRead();
    logger().stopLogging();

    // After the stop, getLogFile() already gives the name for the next run. Debuglog.txt is taken,
    // and the numbering goes on with 2.
    EXPECT_EQ(logger().getLogFile().getFileName(), "Debuglog(2).txt");

    logger().startLogging();
    const auto second = logger().getCurrentLogFile();
    EXPECT_NE(first, second);
    EXPECT_EQ(second.getFileName(), "Debuglog(2).txt");

    logger().logStringMessage("second run");
    EXPECT_TRUE(flushAndRead().contains("second run"));

    // an old log is never appended to
    EXPECT_EQ(first.loadFileAsString(), firstLog);
    EXPECT_TRUE(firstLog.contains("first run"));
}

TEST_F(DebugLoggerTest, AudioCallbacksRecordSettingChanges)
{
    logger().startLogging();

    // the first callback after a start reports both settings as changed from -1
    logger().logAudioCallback(44100.0, 512);
    auto log = flushAndRead();
    EXPECT_TRUE(log.contains("### SampleRateChange\n- Time: **"));
    EXPECT_TRUE(log.contains("- Old: **-1**  \n- New: **44100**  \n\n"));
    EXPECT_TRUE(log.contains("### BufferSizeChange\n"));
    EXPECT_TRUE(log.contains("- Old: **-1**  \n- New: **512**  \n\n"));

    // Settings equal to the last ones make no record, so the file must stay the same to the last
    // character.
    logger().logAudioCallback(44100.0, 512);
    EXPECT_EQ(flushAndRead(), log);

    logger().logAudioCallback(48000.0, 512);
    log = flushAndRead();
    // Only the rate moved, from 44100 to 48000, so its count goes from 1 to 2 while the buffer
    // size stays at its first record.
    EXPECT_EQ(countOf(log, "### SampleRateChange"), 2);
    EXPECT_EQ(countOf(log, "### BufferSizeChange"), 1);
    EXPECT_TRUE(log.contains("- Old: **44100**  \n- New: **48000**  \n"));

    // a NaN counts as a change
    logger().logAudioCallback(std::nan(""), 512);
    EXPECT_EQ(countOf(flushAndRead(), "### SampleRateChange"), 3);

    // setting changes are not errors
    EXPECT_EQ(logger().getNumErrorsWritten(), 0);
}

TEST_F(DebugLoggerTest, SampleChecksFindClicksAndBursts)
{
    struct Case
    {
        std::vector<float> data;
        bool left;
        const char* expected; // null: nothing recorded
        // null: the printed value is not checked, as in the row with infinity
        const char* info;
    };

    // One sample out of range is a click and two are a burst. Exactly 32 and -32 still pass, while
    // 35 does not. The record carries the extreme value: 40 rather than 35 in the second row, and
    // -50 rather than 40 in the fifth.
    const Case cases[] = {
        {{0.0f, 40.0f, 0.0f, 0.0f}, true, "### ClickLeft\n", "**40.000**"},
        {{40.0f, 0.0f, 35.0f, 0.0f}, true, "### BurstLeft\n", "**40.000**"},
        {{32.0f, -32.0f, 1.0f}, true, nullptr, nullptr},
        {{0.0f, -50.0f}, false, "### ClickRight\n", "**-50.000**"},
        {{40.0f, -50.0f}, false, "### BurstRight\n", "**-50.000**"}, // the minimum wins
        {{INFINITY, 0.0f}, true, "### ClickLeft\n", nullptr},
    };

    for (const auto& c : cases)
    {
        // Each row starts a log of its own, so the error count begins at 0 again and the expected
        // count of 1 holds for every row with a finding.
        logger().startLogging();

        const bool ok = logger().checkSampleData(chain(), synthRendering, c.left, c.data.data(),
                                                 static_cast<int>(c.data.size()), "ch");
        const auto log = flushAndRead();

        // The check returns true exactly when it records nothing.
        EXPECT_EQ(ok, c.expected == nullptr);

        if (c.expected != nullptr)
        {
            EXPECT_TRUE(log.contains(c.expected)) << log;
            EXPECT_TRUE(log.contains("- Location: `Master Chain::ch::SynthRendering`  \n"));

            if (c.info != nullptr)
            {
                EXPECT_TRUE(log.contains(juce::String("- AdditionalInfo: ") + c.info)) << log;
            }

            EXPECT_EQ(logger().getNumErrorsWritten(), 1);
        }
        else
        {
            // The log's header has # and ## headings only, so ### would mean that a record was
            // written.
            EXPECT_FALSE(log.contains("###")) << log;
        }

        logger().stopLogging();
    }
}

TEST_F(DebugLoggerTest, NothingIsRecordedWhileOffExceptText)
{
    const float glitch[] = {100.0f};

    // While logging is off the check passes even a sample of 100, so a true result says nothing
    // about the data then.
    EXPECT_TRUE(logger().checkSampleData(chain(), synthRendering, true, glitch, 1));
    logger().logFailure(chain(), mainRender, false, 1.0);
    logger().logAudioCallback(44100.0, 512);
    logger().logParameterChange(chain(), "Knob", 1.0);
    logger().logStringMessage("kept while off");

    logger().startLogging();
    const auto log = flushAndRead();

    // The index is 0 although an audio callback was reported just before the text. The record's
    // own text ends with the two spaces, and the flush adds the line end.
    EXPECT_TRUE(log.contains("kept while off(CI: `0`)  \r\n"));
    EXPECT_FALSE(log.contains("### "));
    // Parameter changes print without a ### heading, so the line above would not notice them.
    EXPECT_FALSE(log.contains("Parameter Change"));
}

TEST_F(DebugLoggerTest, StopsRecordingAfter200WrittenErrors)
{
    test::RecordingLoggerListener listener;
    logger().addListener(&listener);
    logger().startLogging();

    // No flush happens inside the loop, so all 200 failures are still pending when flushAndRead()
    // writes them in one go.
    for (int i = 0; i < Logger::MaxErrors; ++i)
        logger().logFailure(chain(), mainRender, false, static_cast<double>(i));

    logger().logFailure(chain(), mainRender, true, 0.0);

    auto log = flushAndRead();
    EXPECT_EQ(countOf(log, "### Assertion"), Logger::MaxErrors);
    // The listener hears once about the flush, not once for each of its 200 errors.
    EXPECT_EQ(listener.numErrorNotifications, 1);
    EXPECT_EQ(logger().getErrorSummary(), "# Errors: 200, Last Error Type: ");
    // Reaching the limit turns logging off without a call to stopLogging().
    EXPECT_FALSE(logger().isLogging());

    const float glitch[] = {40.0f};
    // The logger now acts as it does while off: a sample of 40 passes, the failure leaves no trace
    // and the file keeps its text.
    EXPECT_TRUE(logger().checkSampleData(chain(), synthRendering, true, glitch, 1));
    logger().logFailure(chain(), mainRender, false, 1.0);
    EXPECT_EQ(flushAndRead(), log);

    // a toggle after the limit starts a new log
    logger().toggleLogging();
    EXPECT_TRUE(logger().isLogging());
    EXPECT_EQ(logger().getNumErrorsWritten(), 0);
    // The sample that passed after the limit is reported again, so the new run really records.
    EXPECT_FALSE(logger().checkSampleData(chain(), synthRendering, true, glitch, 1));

    // With logging on and the limit not reached, the same call stops the logger.
    logger().toggleLogging();
    EXPECT_FALSE(logger().isLogging());
    logger().removeListener(&listener);
}

TEST_F(DebugLoggerTest, ParameterChangesOfOneControlAreMergedPerFlush)
{
    logger().startLogging();

    logger().logParameterChange(chain(), "Knob1", 0.25);
    logger().logParameterChange(chain(), "Knob2", 1);
    logger().logParameterChange(chain(), "Knob1", 0.75);

    auto log = flushAndRead();
    // Knob1 changed twice with Knob2 in between, and still gets one entry, which holds the last
    // value, 0.75. The merge goes by control and does not need neighbouring calls.
    EXPECT_EQ(countOf(log, "**Parameter Change** ID: `Knob1`"), 1);
    EXPECT_TRUE(log.contains("**Parameter Change** ID: `Knob1` value: `0.75`  CI: `0`  \r\n"));
    EXPECT_TRUE(log.contains("**Parameter Change** ID: `Knob2` value: `1`  "));

    // the next period starts a new entry
    logger().logParameterChange(chain(), "Knob1", 0.5);
    log = flushAndRead();
    // An entry that has been written is not touched again, so 0.5 gets its own and the count rises
    // to 2.
    EXPECT_EQ(countOf(log, "ID: `Knob1`"), 2);
}

TEST_F(DebugLoggerTest, FlushWritesKindsInFixedOrder)
{
    logger().startLogging();

    // made in the reverse of the written order
    logger().logParameterChange(chain(), "Knob", 1);
    logger().logAudioCallback(44100.0, 512);
    logger().logStringMessage("a text");
    logger().logFailure(chain(), mainRender, false, 0.0);

    RunaEventBuffer events;
    events.addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
    logger().logEvents(events);

    // Handed over directly, without a timing check, so the warning appears no matter how fast the
    // test runs.
    Logger::PerformanceData d;
    d.location = mainRender;
    d.limit = 0.7f;
    logger().logPerformanceWarning(d);

    const auto log = flushAndRead();
    const int warning = log.indexOf("### PerformanceWarning");
    const int event = log.indexOf("**NoteOn**");
    const int failure = log.indexOf("### Assertion");
    const int text = log.indexOf("a text(CI:");
    const int setting = log.indexOf("### SampleRateChange");
    const int parameter = log.indexOf("**Parameter Change**");

    // indexOf() gives -1 for a missing text. This line proves that the first entry was found, and
    // each comparison below then demands a larger index, so a missing entry fails there as well.
    EXPECT_GT(warning, 0);
    EXPECT_LT(warning, event);
    EXPECT_LT(event, failure);
    EXPECT_LT(failure, text);
    EXPECT_LT(text, setting);
    EXPECT_LT(setting, parameter);

    // warnings and failures count as errors, the rest does not
    EXPECT_EQ(logger().getNumErrorsWritten(), 2);
}

TEST_F(DebugLoggerTest, PendingEntriesGoToTheNextLog)
{
    logger().startLogging();
    logger().logFailure(chain(), mainRender, false, 3.0);
    // The failure has not been flushed yet, and stopping does not write it. It stays pending until
    // the flush after the next start, which puts it into the second file.
    logger().stopLogging();

    logger().startLogging();
    const auto log = flushAndRead();
    EXPECT_EQ(logger().getCurrentLogFile().getFileName(), "Debuglog(2).txt");
    EXPECT_TRUE(log.contains("### Assertion\n"));
    EXPECT_TRUE(log.contains("- AdditionalInfo: **3.000**"));
}

TEST_F(DebugLoggerTest, EventsExceptAftertouchAreLogged)
{
    logger().startLogging();

    RunaEventBuffer events;
    events.addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
    events.addEvent(RunaEvent(RunaEvent::Type::Aftertouch, 60, 50, 1));

    RunaEvent ignored(RunaEvent::Type::Controller, 1, 64, 1);
    // An event marked as ignored is still logged. Only the aftertouch event is left out.
    ignored.ignoreEvent(true);
    events.addEvent(ignored);

    logger().logEvents(events);
    const auto log = flushAndRead();

    EXPECT_EQ(countOf(log, "**NoteOn** CI: `0`"), 1);
    EXPECT_EQ(countOf(log, "**Controller** CI: `0`"), 1);
    EXPECT_FALSE(log.contains("**Aftertouch**"));
}

TEST_F(DebugLoggerTest, PriorityInversionWhenAnotherThreadHoldsTheLock)
{
    logger().startLogging();
    // Two callbacks bring the index to 2, which the inversion record further down shows as 1.
    logger().logAudioCallback(44100.0, 512);
    logger().logAudioCallback(44100.0, 512);
    // The trace is stored now and printed along with the next priority inversion. Its own lines
    // keep their \n, while the lines the logger puts around them end in \r\n.
    logger().setStackBacktrace("frame 1\nframe 2\n");

    // the raw audio lock: getLock() itself probes while the logger records
    auto audioLock = [this]() -> juce::CriticalSection& { return mc.getLockUnchecked(LockHelpers::Type::AudioLock); };

    // the caller's own lock is no inversion
    {
        // A juce::CriticalSection is re-entrant, so the thread that holds it can enter it again.
        const juce::ScopedLock sl(audioLock());
        logger().checkPriorityInversion(audioLock());
    }

    logger().checkPriorityInversion(audioLock());
    // One flush covers both calls above, the lock held by the caller and the lock that is free.
    EXPECT_FALSE(flushAndRead().contains("PriorityInversion"));

    {
        // The holder gives the lock back at the end of this block, so the lock is free again when
        // the flush below runs.
        test::LockHolderThread holder(audioLock());
        logger().checkPriorityInversion(audioLock());
    }

    const auto log = flushAndRead();
    EXPECT_TRUE(log.contains("### PriorityInversion\n"));

    // the callback index minus one
    EXPECT_TRUE(log.contains("CallbackIndex: **1**  \n- Location: `MainRenderCallback`  \n"));
    EXPECT_TRUE(log.contains("#### Stack back trace\r\n\r\n```\r\nframe 1\nframe 2\n```\r\n\r\n"));

    // the flag form
    std::atomic<int> flag{0};
    logger().checkPriorityInversion(flag, synthRendering, chain(), "flag");
    // A flag of 0 means free, and the check leaves it at 0. The 1 stored next stands for a holder
    // elsewhere.
    EXPECT_EQ(flag.load(), 0);
    flag.store(1);
    logger().checkPriorityInversion(flag, synthRendering, chain(), "flag");

    const auto flagLog = flushAndRead();
    // One record comes from the lock and one from the flag at 1. The check with the flag at 0
    // added none.
    EXPECT_EQ(countOf(flagLog, "### PriorityInversion"), 2);
    EXPECT_TRUE(flagLog.contains("`Master Chain::flag::SynthRendering`"));

    // the trace is printed once
    EXPECT_EQ(countOf(flagLog, "#### Stack back trace"), 1);
}

TEST_F(DebugLoggerTest, OverrunRaisesOneWarningUntilTheLocationIsTimedAgain)
{
    // A block lasts 512 * 1000 / 44100 = 11.61 ms, so this is 9.29 ms. That is above the 70 %
    // limit of 8.13 ms at level 3 but far below the 24.38 ms allowed at level 1.
    const auto overrun = 0.8 * getBufferMs();

    // a new scope at the location opens the gate an earlier warning closed
    {
        const Logger::PerformanceScope open(mainRender, chain());
    }

    logger().setWarningLevel(1);
    logger().startLogging();
    logger().checkSectionTime(mainRender, chain(), overrun);
    EXPECT_FALSE(flushAndRead().contains("PerformanceWarning")) << "the limit is 3 x 70 % at level 1";

    logger().setWarningLevel(3);
    logger().checkSectionTime(mainRender, chain(), overrun);
    // The first overrun closed the gate of this location, so the second adds no warning.
    logger().checkSectionTime(mainRender, chain(), overrun);

    auto log = flushAndRead();
    EXPECT_EQ(countOf(log, "### PerformanceWarning"), 1);
    EXPECT_TRUE(log.contains("- Location: `Master Chain::MainRenderCallback`  \n- Voice Amount: **0**  \n"));
    EXPECT_TRUE(log.contains("- Limit: `70.0%` Avg: `"));
    EXPECT_TRUE(log.contains(", Peak: `80.0%`  "));
    // The level was changed while logging was on, and that leaves a line of its own in the log.
    EXPECT_TRUE(log.contains("New Warning level selected: 3"));

    {
        // a quick section: no warning, but the gate is open again
        const Logger::PerformanceScope scope(mainRender, chain());
    }

    // The quick scope adds no warning itself. Its effect shows in the next overrun, which is
    // reported again.
    EXPECT_EQ(countOf(flushAndRead(), "### PerformanceWarning"), 1);

    logger().checkSectionTime(mainRender, chain(), overrun);
    EXPECT_EQ(countOf(flushAndRead(), "### PerformanceWarning"), 2);

    // clean up the process-wide gate
    const Logger::PerformanceScope reopen(mainRender, chain());
}

TEST_F(DebugLoggerTest, WarningLevelMultipliers)
{
    // Levels 1, 2 and 3 stretch the time limits by 3, 2 and 1, so a higher level is stricter. The
    // numbers outside that range, 0, 4 and -1, act like level 3.
    const std::pair<int, float> cases[] = {{1, 3.0f}, {2, 2.0f}, {3, 1.0f}, {0, 1.0f}, {4, 1.0f}, {-1, 1.0f}};

    for (const auto& c : cases)
    {
        logger().setWarningLevel(c.first);
        EXPECT_FLOAT_EQ(logger().getWarningLevelMultiplier(), c.second) << c.first;
    }
}

TEST_F(DebugLoggerTest, SoftBypassAndStreamingChecks)
{
    auto* synth = mc.getMainSynthChain();

    // while off: the playing synth's soft-bypass state
    EXPECT_TRUE(logger().checkSoftBypass(synth, synthRendering));
    synth->setSoftBypass(true);
    EXPECT_FALSE(logger().checkSoftBypass(synth, synthRendering));
    // Puts the synth back into the state in which the check returned true, so the different result
    // below comes from logging being on.
    synth->setSoftBypass(false);

    logger().startLogging();

    // no voices and no tail
    EXPECT_FALSE(logger().checkSoftBypass(synth, synthRendering));
    logger().logStreamingFailure(0.5);

    const auto log = flushAndRead();
    EXPECT_TRUE(log.contains("### SoftBypassFailure\n"));
    EXPECT_TRUE(log.contains("`Master Chain::SynthRendering`"));
    EXPECT_TRUE(log.contains("### StreamingFailure\n"));
    // logStreamingFailure() takes only a value, so the location line has no module name.
    EXPECT_TRUE(log.contains("- Location: `SampleRendering`  \n- AdditionalInfo: **0.500**"));
}

TEST_F(DebugLoggerTest, SoundGeneratorsReportGlitchesOfTheirOutput)
{
    test::TestSynth synth(&mc, "Loud", 2);
    // With a gain of 1 the level of a voice reaches the output unscaled, which is why the log must
    // show 40.000.
    synth.setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    synth.prepareToPlay(SampleRate, BlockSize);
    // One note will be played on a synth with two voices. Both get the level, so it does not
    // matter which one takes the note.
    synth.getTestVoice(0)->level = 40.0f;
    synth.getTestVoice(1)->level = 40.0f;

    RunaEventBuffer events;
    events.addEvent(test::makeNote(true, 60, 1));

    juce::AudioBuffer<float> out(2, BlockSize);
    out.clear();
    synth.renderBlock(out, events);
    EXPECT_FALSE(flushAndRead().contains("###")) << "not logging yet";

    logger().startLogging();
    out.clear();
    // The note started in the first block is still sounding, so this block needs no events to be
    // loud.
    synth.renderBlock(out, {});

    const auto log = flushAndRead();
    // More than one sample of the block is out of range, which makes it a burst and not a click.
    EXPECT_TRUE(log.contains("### BurstLeft\n")) << log;
    EXPECT_TRUE(log.contains("### BurstRight\n"));
    EXPECT_TRUE(log.contains("- Location: `Loud::SynthRendering`  \n- AdditionalInfo: **40.000**"));
}

TEST_F(DebugLoggerTest, UnwritableLogLosesOutputSilently)
{
    logger().startLogging();
    const auto file = logger().getCurrentLogFile();

    // a folder where the file was
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());

    logger().logFailure(chain(), mainRender, false, 1.0);
    // Called directly rather than through flushAndRead(), which would go on to load the folder as
    // a text file.
    logger().timerCallback();

    EXPECT_TRUE(logger().isLogging());
    // The count covers errors that reached the file, so a failed write leaves it at 0. Logging
    // stays on all the same.
    EXPECT_EQ(logger().getNumErrorsWritten(), 0);
}

TEST(DebugLoggerJunk, FillsWithOneOfTheKnownGlitches)
{
    constexpr int numTrials = 20000;
    int unchanged = 0, allHuge = 0, firstHuge = 0, firstInfinite = 0, firstNaN = 0;

    for (int t = 0; t < numTrials; ++t)
    {
        float data[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        DebugLogger::fillBufferWithJunk(data, 4);

        // Tells a glitch in the first sample alone from the one that fills the whole buffer.
        const bool restZero = data[1] == 0.0f && data[2] == 0.0f && data[3] == 0.0f;

        // A NaN compares unequal to 0, so it does not pass as unchanged and goes on to the next
        // test.
        if (data[0] == 0.0f && restZero)
            ++unchanged;
        else if (std::isnan(data[0]) && restZero)
            ++firstNaN;
        else if (std::isinf(data[0]) && data[0] > 0.0f && restZero)
            ++firstInfinite;
        else if (restZero)
            ++firstHuge;
        else
            ++allHuge;
    }

    EXPECT_EQ(unchanged + allHuge + firstHuge + firstInfinite + firstNaN, numTrials);

    // each glitch has a chance of about 0.8 %: 160 expected in 20000
    for (int n : {allHuge, firstHuge, firstInfinite, firstNaN})
    {
        // With 160 expected the standard deviation is about 12.6, so the bounds lie roughly 8 and
        // 13 deviations away and chance alone does not break the test in practice.
        EXPECT_GT(n, 60);
        EXPECT_LT(n, 320);
    }

    // A null buffer with a size above 0 must be accepted. Returning from the call is the whole
    // check.
    DebugLogger::fillBufferWithJunk(nullptr, 4);
}

} // namespace
} // namespace runa

/*
 * Drives the debug logger's capture from startRecording through addAudioBlock to the WAV file, and
 * checks both the file and the states reported on the way. Blocks are fed from the test's own
 * thread, but completion arrives through the message loop, so a test has to run that loop before
 * it reads the result. In the expected sequences an audio capture reports 2 then 3, a MIDI capture
 * 1, 2, 3, and one that yields no file ends with 0. Two further tests cover deletion of the chain
 * during a render and recording from a real second thread.
 */
#include "core/logging/DebugLogger.h"
#include "tests/TemporaryFolder.h"

#include "core/events/RunaEventBuffer.h"
#include "tests/core/logging/DebugLoggerTestHelpers.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

using Logger = DebugLogger;
using test::DebugLoggerFixture;

constexpr double CaptureSeconds = 0.05;
constexpr int CaptureLength = 2205; // 0.05 s at 44100 Hz

// Starts each test with logging on and a listener that collects the reported states in order.
class DebugLoggerCaptureTest : public DebugLoggerFixture
{
protected:
    void SetUp() override
    {
        DebugLoggerFixture::SetUp();
        logger().addListener(&listener);
        logger().startLogging();
    }

    void TearDown() override
    {
        // The listener belongs to this class and is destroyed before the base fixture's members,
        // so it has to be taken off the logger first.
        logger().removeListener(&listener);
        DebugLoggerFixture::TearDown();
    }

    /** A stereo block whose samples count up from firstValue (left) and
        down from -firstValue (right), in steps of 1/65536. */
    static juce::AudioSampleBuffer makeBlock(int firstSample)
    {
        juce::AudioSampleBuffer b(2, BlockSize);

        for (int i = 0; i < BlockSize; ++i)
        {
            // The divisor sets the scale: sample 32768 becomes 0.5, and a sample number has to
            // stay below 65536 to remain under full scale. Steps of 1/65536 are exact in a 24-bit
            // file.
            const float v = static_cast<float>(firstSample + i) / 65536.0f;
            b.setSample(0, i, v);
            b.setSample(1, i, -v);
        }

        return b;
    }

    /** Feeds blocks until the capture is complete (or 100 blocks passed). */
    void feedBlocks(const juce::MidiBuffer& firstMidi = {})
    {
        // States change only when the message loop runs, which it does not do in here. A capture
        // that is still open on entry therefore usually receives all 100 blocks, more than it
        // needs, and the logger has to ignore the surplus. The MIDI goes in with the first block
        // only.
        for (int block = 0; block < 100 && !isDone(); ++block)
            logger().addAudioBlock(block == 0 ? firstMidi : juce::MidiBuffer(), makeBlock(block * BlockSize));
    }

    bool isDone() const
    {
        // Both endings count, 3 for a written file and 0 for none, so that a failed capture does
        // not run into the timeout. The empty check comes first because back() is undefined on an
        // empty vector.
        return !listener.states.empty() && (listener.states.back() == 3 || listener.states.back() == 0);
    }

    bool waitUntilDone()
    {
        return test::runMessageLoopUntil([this] { return isDone(); });
    }

    // The reader takes over the stream; passing true has it deleted even if no reader can be made.
    // The result is null for a file that is not a WAV.
    static std::unique_ptr<juce::AudioFormatReader> openWav(const juce::File& f)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(new juce::FileInputStream(f), true));
    }

    test::RecordingLoggerListener listener;
};

TEST_F(DebugLoggerCaptureTest, AudioCaptureIsWrittenAs24BitStereoWav)
{
    const auto target = root.getChildFile("capture.wav");
    target.replaceWithText("an older file of that name");

    logger().startRecording(CaptureSeconds, target, false, false);
    // State 2 is reported from within startRecording, before a block has arrived.
    ASSERT_EQ(listener.states, std::vector<int>({2}));

    feedBlocks();

    // the audio thread only hands over; the file is written on the message thread
    EXPECT_FALSE(isDone());
    ASSERT_TRUE(waitUntilDone());
    EXPECT_EQ(listener.states, std::vector<int>({2, 3}));

    auto reader = openWav(target);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, SampleRate);
    // An exact length shows that the older file was replaced and that the surplus blocks were cut
    // off.
    ASSERT_EQ(reader->lengthInSamples, CaptureLength);

    juce::AudioSampleBuffer read(2, CaptureLength);
    reader->read(&read, 0, CaptureLength, 0, true, true);

    // 511 and 512 lie on either side of a 512-sample boundary, and the last index checks the end.
    // Neighbouring samples differ by about 1.5e-5, so a shift by a single sample exceeds the
    // tolerance of 1e-6.
    for (int i : {0, 1, 511, 512, 2000, CaptureLength - 1})
    {
        EXPECT_NEAR(read.getSample(0, i), static_cast<float>(i) / 65536.0f, 1.0e-6f) << i;
        EXPECT_NEAR(read.getSample(1, i), -static_cast<float>(i) / 65536.0f, 1.0e-6f) << i;
    }
}

TEST_F(DebugLoggerCaptureTest, EmptyTargetFallsBackToTheDesktop)
{
    logger().startRecording(CaptureSeconds, {}, false, false);
    feedBlocks();
    ASSERT_TRUE(waitUntilDone());

    const auto dump = getDesktop().getChildFile("RUNA_One_Second_Dump.wav");
    ASSERT_TRUE(dump.existsAsFile());
    EXPECT_EQ(openWav(dump)->lengthInSamples, CaptureLength);
}

TEST_F(DebugLoggerCaptureTest, ClearedBlocksRecordSilence)
{
    const auto target = root.getChildFile("silence.wav");
    logger().startRecording(CaptureSeconds, target, false, false);

    // One audible block goes first, so the file must start at 100/65536 and be exactly zero from
    // the second block on. Cleared blocks have to be written as zeros, neither skipped nor filled
    // with older samples.
    logger().addAudioBlock({}, makeBlock(100));

    juce::AudioSampleBuffer cleared(2, BlockSize);
    cleared.clear();

    for (int i = 0; i < 10 && !isDone(); ++i)
        logger().addAudioBlock({}, cleared);

    ASSERT_TRUE(waitUntilDone());

    auto reader = openWav(target);
    ASSERT_NE(reader, nullptr);
    juce::AudioSampleBuffer read(2, CaptureLength);
    reader->read(&read, 0, CaptureLength, 0, true, true);

    EXPECT_NEAR(read.getSample(0, 0), 100.0f / 65536.0f, 1.0e-6f);
    EXPECT_EQ(read.getMagnitude(BlockSize, CaptureLength - BlockSize), 0.0f);
}

TEST_F(DebugLoggerCaptureTest, WaitsForAKeyOnChannelOne)
{
    const auto target = root.getChildFile("note.wav");
    logger().startRecording(CaptureSeconds, target, true, false);
    // Nothing is reported while the capture waits for a key; state 2 follows only once it begins.
    EXPECT_TRUE(listener.states.empty());

    auto& keys = mc.getKeyboardState();

    // other channels do not count
    keys.noteOn(2, 60, 1.0f);

    for (int i = 0; i < 10; ++i)
        logger().addAudioBlock({}, makeBlock(0));

    // Gives a wrongly started capture time to report itself before the list is checked again.
    test::runMessageLoopFor(60);
    EXPECT_TRUE(listener.states.empty());

    keys.noteOn(1, 64, 1.0f);
    // This block starts at 32768/65536 = 0.5, while the blocks before and after it start at 0, so
    // the first sample in the file tells which block opened the capture.
    logger().addAudioBlock({}, makeBlock(32768));
    ASSERT_TRUE(test::runMessageLoopUntil([this] { return !listener.states.empty(); }));
    EXPECT_EQ(listener.states.front(), 2);

    feedBlocks();
    ASSERT_TRUE(waitUntilDone());
    keys.allNotesOff(0);

    auto reader = openWav(target);
    ASSERT_NE(reader, nullptr);
    juce::AudioSampleBuffer read(2, 1);
    reader->read(&read, 0, 1, 0, true, true);

    // the capture began with the block in which the key went down
    EXPECT_NEAR(read.getSample(0, 0), 0.5f, 1.0e-5f);
}

TEST_F(DebugLoggerCaptureTest, MidiCaptureIsRenderedThenWritten)
{
    const auto target = root.getChildFile("midi.wav");
    logger().startRecording(CaptureSeconds, target, false, true);
    // State 1 covers the collecting of MIDI; 2 follows for the render and 3 once the file exists.
    ASSERT_EQ(listener.states, std::vector<int>({1}));

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
    feedBlocks(midi);

    ASSERT_TRUE(waitUntilDone());
    EXPECT_EQ(listener.states, std::vector<int>({1, 2, 3}));

    auto reader = openWav(target);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, CaptureLength);

    // the host's audio is not captured in MIDI mode (and the master chain
    // renders no sound generators)
    juce::AudioSampleBuffer read(2, CaptureLength);
    reader->read(&read, 0, CaptureLength, 0, true, true);
    EXPECT_EQ(read.getMagnitude(0, CaptureLength), 0.0f);

    // The controller must not be left suspended after the offline render.
    EXPECT_FALSE(mc.isAudioProcessingSuspended());
}

TEST_F(DebugLoggerCaptureTest, MidiCapturesFollowEachOther)
{
    for (int run = 0; run < 3; ++run)
    {
        const auto target = root.getChildFile("midi" + juce::String(run) + ".wav");
        // Drops the states of the run before, so that each run can be compared with a full 1, 2, 3
        // of its own.
        listener.states.clear();

        logger().startRecording(CaptureSeconds, target, false, true);
        feedBlocks();

        ASSERT_TRUE(waitUntilDone()) << run;
        EXPECT_EQ(listener.states, std::vector<int>({1, 2, 3})) << run;
        EXPECT_TRUE(target.existsAsFile()) << run;
    }
}

TEST_F(DebugLoggerCaptureTest, UnwritableTargetIsNotReportedAsWritten)
{
    const auto target = root.getChildFile("no-such-folder/capture.wav");
    logger().startRecording(CaptureSeconds, target, false, false);
    feedBlocks();

    ASSERT_TRUE(waitUntilDone());
    // The capture itself runs as usual and fails only at the writing, hence 2 and then 0 in place
    // of 3. The missing folder is not created.
    EXPECT_EQ(listener.states, std::vector<int>({2, 0}));
    EXPECT_FALSE(target.exists());

    // a new capture can start afterwards
    logger().startRecording(CaptureSeconds, root.getChildFile("again.wav"), false, false);
    EXPECT_EQ(listener.states.back(), 2);
}

TEST_F(DebugLoggerCaptureTest, NoCaptureWithoutLengthOrWhileOff)
{
    // Tried while logging is still on, so that the zero length is the only reason to refuse; the
    // next attempt has a valid length and fails because logging is off.
    logger().startRecording(0.0, root.getChildFile("zero.wav"), false, false);
    logger().stopLogging();
    logger().startRecording(CaptureSeconds, root.getChildFile("off.wav"), false, false);

    feedBlocks();
    test::runMessageLoopFor(60);
    EXPECT_TRUE(listener.states.empty());
}

//==============================================================================
struct CallbackLoggerListener : public test::RecordingLoggerListener
{
    void recordStateChanged(int state) override
    {
        // The state is stored before the callback runs, so a callback finds it already in the
        // list.
        RecordingLoggerListener::recordStateChanged(state);

        if (onState)
            onState(state);
    }

    std::function<void(int)> onState;
};

// The offline render of a MIDI capture runs through the master chain on its
// own thread: deleting the chain stops it first, even while another thread
// holds the audio lock the render waits for.
TEST(DebugLoggerRenderTest, DeletingTheChainStopsTheRenderFirst)
{
    const auto root = test::uniqueTempFolder("runa-debuglog-render");
    ASSERT_TRUE(root.createDirectory());

    // Declared before the controller and never removed from the logger, because it must still
    // receive the state reported while the controller is being deleted.
    CallbackLoggerListener listener;
    auto mc = std::make_unique<test::MasterChainController>();
    mc->prepareToPlay(44100.0, 512);

    auto& logger = mc->getDebugLogger();
    logger.setApplicationDataFolder(root);
    logger.setDesktopFolder(root);
    logger.addListener(&listener);
    logger.startLogging();

    const auto target = root.getChildFile("midi.wav");
    logger.startRecording(CaptureSeconds, target, false, true);

    juce::AudioSampleBuffer block(2, 512);
    block.clear();

    // 10 blocks of 512 are 5120 samples, more than the 2205 the capture needs, so collecting is
    // complete and the render can begin.
    for (int i = 0; i < 10; ++i)
        logger.addAudioBlock({}, block);

    // Has to hold the lock before the message loop runs; otherwise the render could finish and
    // report 3 before the chain is deleted.
    test::LockHolderThread holder(mc->getLock());

    // the render has started and waits for the lock
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return listener.states.size() == 2; }));
    EXPECT_EQ(listener.states, std::vector<int>({1, 2}));
    test::runMessageLoopFor(20);

    // told while the chain goes: the lock is given back before the controller's end
    listener.onState = [&](int) { holder.release(); };

    // Deletion stops the render, which reports 0; that call releases the lock through onState.
    // Should the report come only after the controller's lock was destroyed, the holder would
    // release a lock that no longer exists.
    mc.reset();

    EXPECT_EQ(listener.states, std::vector<int>({1, 2, 0}));
    EXPECT_TRUE(holder.isReleased());
    EXPECT_FALSE(target.exists());

    root.deleteRecursively();
}

//==============================================================================
// An audio thread records into the logger while the message thread flushes,
// logs text and parameter changes, switches logging and starts captures.
// Meant to run under ThreadSanitizer as well.
TEST_F(DebugLoggerCaptureTest, AudioThreadRecordsWhileTheMessageThreadFlushes)
{
    std::atomic<bool> running{true};
    std::atomic<int> numBlocks{0};

    // The thread builds its own block, events and MIDI, so the state it shares with the test is
    // the logger, the controller and the two atomics.
    std::thread audio(
        [&]
        {
            const float glitch[] = {0.0f, 40.0f, 0.0f};
            auto block = makeBlock(0);

            RunaEventBuffer events;
            events.addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));

            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);

            while (running.load())
            {
                const Logger::PerformanceScope scope(Logger::Location::MainRenderCallback, chain());

                // Every 50th block claims 48000 Hz, which makes two rate changes: one at that
                // block and one back at the next.
                logger().logAudioCallback(numBlocks.load() % 50 == 0 ? 48000.0 : 44100.0, BlockSize);
                logger().checkPriorityInversion(mc.getLock());
                logger().checkSampleData(chain(), 6, true, glitch, 3);
                logger().logFailure(chain(), 1, false, 1.0);
                logger().logEvents(events);
                logger().addAudioBlock(midi, block);

                numBlocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    const auto end = juce::Time::getMillisecondCounter() + 400;

    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        logger().logStringMessage("message " + juce::String(i));
        logger().logParameterChange(chain(), "Knob", i);
        logger().timerCallback();

        // Alternates the mode: audio at i = 0, MIDI at 20, audio at 40. 0.01 s is only 441 samples
        // at 44100 Hz, so captures can complete between the starts.
        if (i % 20 == 0)
            logger().startRecording(0.01, root.getChildFile("concurrent.wav"), false, (i / 20) % 2 == 1);

        // Falls on i = 25, 75, 125, five rounds after a capture was started, so logging may be
        // switched off in the middle of one.
        if (i % 50 == 25)
        {
            logger().stopLogging();
            logger().startLogging();
        }

        test::runMessageLoopFor(2);
    }

    // The flag must be cleared before join, which would otherwise wait forever, and the thread
    // must end before the locals it refers to go out of scope.
    running.store(false);
    audio.join();

    // let a capture that was still being written finish
    test::runMessageLoopFor(100);
    logger().timerCallback();

    // Guards against a pass in which the audio thread did no work at all.
    EXPECT_GT(numBlocks.load(), 0);
    EXPECT_TRUE(logger().getCurrentLogFile().loadFileAsString().contains("# Debug Log file"));
}

} // namespace
} // namespace runa

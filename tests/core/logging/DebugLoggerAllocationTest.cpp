// Proves that everything the audio thread calls on the debug logger, on or
// off, allocates and frees nothing: record hand-over, timed sections, sample
// and lock checks and the capture's block feed.

#include "core/events/RunaEventBuffer.h"
#include "core/logging/DebugLogger.h"
#include "tests/AllocationCounting.h"
#include "tests/core/logging/DebugLoggerTestHelpers.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace runa
{
namespace
{

using Logger = DebugLogger;

class DebugLoggerAllocationTest : public test::DebugLoggerFixture
{
protected:
    /** One audio block's worth of every audio-thread entry of the logger. */
    void runAudioThreadCalls(double sampleRate, const juce::MidiBuffer& midi)
    {
        auto* synth = mc.getMainSynthChain();
        constexpr int mainRender = static_cast<int>(Logger::Location::MainRenderCallback);

        {
            const Logger::PerformanceScope scope(Logger::Location::MainRenderCallback, chain());

            logger().logAudioCallback(sampleRate, BlockSize);
            logger().checkPriorityInversion(mc.getLock());

            std::atomic<int> flag{1};
            logger().checkPriorityInversion(flag, mainRender, chain(), text);

            logger().checkSampleData(chain(), static_cast<int>(Logger::Location::SynthRendering), true, glitch, 3,
                                     text);
            logger().checkSampleData(chain(), static_cast<int>(Logger::Location::SynthRendering), false, glitch, 3);
            logger().logFailure(chain(), mainRender, false, 2.0);
            logger().checkSoftBypass(synth, static_cast<int>(Logger::Location::SynthRendering));
            logger().logStreamingFailure(1.0);
            logger().logEvents(events);

            // an overrun past 2 x 70 % (the mid level); the gate was opened by the scope above
            logger().checkSectionTime(mainRender, chain(), 1.5 * getBufferMs());

            logger().addAudioBlock(midi, block);
            mc.renderBlock(block);
        }

        Logger::fillBufferWithJunk(block.getWritePointer(0), BlockSize);
        block.clear();
    }

    void SetUp() override
    {
        DebugLoggerFixture::SetUp();

        block.setSize(2, BlockSize);
        block.clear();

        events.addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
        events.addEvent(RunaEvent(RunaEvent::Type::Controller, 1, 64, 1));
    }

    const float glitch[3] = {0.0f, 40.0f, -50.0f};
    const juce::String text{"checked"};
    juce::AudioSampleBuffer block;
    RunaEventBuffer events;
};

TEST_F(DebugLoggerAllocationTest, AudioThreadCallsAllocateNothing)
{
    const juce::MidiBuffer noMidi;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 400);

    long numAllocations = -1;
    long numDeallocations = -1;

    // off: nothing is recorded and nothing allocated
    {
        const test::ScopedAllocationCounter counter;
        runAudioThreadCalls(SampleRate, {});
        numAllocations = counter.getNumAllocations();
        numDeallocations = counter.getNumDeallocations();
    }

    EXPECT_EQ(numAllocations, 0);
    EXPECT_EQ(numDeallocations, 0);

    logger().startLogging();

    struct Capture
    {
        bool midiMode;
        bool waitForNote;
    };

    for (const auto& capture : {Capture{false, false}, Capture{true, false}, Capture{false, true}})
    {
        logger().startRecording(0.05, root.getChildFile("capture.wav"), capture.waitForNote, capture.midiMode);

        if (capture.waitForNote)
            mc.getKeyboardState().noteOn(1, 64, 1.0f);

        {
            const test::ScopedAllocationCounter counter;

            // both lvalues, so the block's MIDI is not copied (copying allocates)
            const auto& blockMidi = capture.midiMode ? midi : noMidi;

            // more blocks than the capture and the queues hold
            for (int i = 0; i < 300; ++i)
                runAudioThreadCalls(i % 2 == 0 ? 44100.0 : 48000.0, blockMidi);

            numAllocations = counter.getNumAllocations();
            numDeallocations = counter.getNumDeallocations();
        }

        EXPECT_EQ(numAllocations, 0) << capture.midiMode << capture.waitForNote;
        EXPECT_EQ(numDeallocations, 0) << capture.midiMode << capture.waitForNote;

        mc.getKeyboardState().allNotesOff(0);

        // the records were handed over, not dropped on the way
        const auto log = flushAndRead();
        EXPECT_TRUE(log.contains("### SampleRateChange")) << log.substring(0, 2000);
        EXPECT_TRUE(log.contains("### BurstLeft"));
        EXPECT_TRUE(log.contains("### BurstRight"));
        EXPECT_TRUE(log.contains("### PriorityInversion"));
        EXPECT_TRUE(log.contains("### PerformanceWarning"));
        EXPECT_TRUE(log.contains("**NoteOn**"));

        // a capture writes its file on the message thread
        ASSERT_TRUE(test::runMessageLoopUntil([this] { return root.getChildFile("capture.wav").existsAsFile(); }));
        ASSERT_TRUE(root.getChildFile("capture.wav").deleteFile());
        test::runMessageLoopFor(100);

        // the error limit would end the recording: start a new log
        logger().stopLogging();
        logger().startLogging();
    }
}

} // namespace
} // namespace runa

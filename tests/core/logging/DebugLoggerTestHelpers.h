#pragma once

// A controller with a prepared master chain whose debug logger writes into a
// temporary folder (never into the user's application data or desktop).

#include "core/logging/DebugLogger.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace test
{

/** Remembers what the logger told it. */
struct RecordingLoggerListener : public DebugLogger::Listener
{
    void loggingStarted() override { ++numStarted; }
    void loggingStopped() override { ++numStopped; }
    void errorsWritten() override { ++numErrorNotifications; }
    void recordStateChanged(int state) override { states.push_back(state); }

    int numStarted = 0;
    int numStopped = 0;
    int numErrorNotifications = 0;
    std::vector<int> states;
};

class DebugLoggerFixture : public ::testing::Test
{
protected:
    static constexpr double SampleRate = 44100.0;
    static constexpr int BlockSize = 512;

    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("runa-debuglog-test", "", false);
        ASSERT_TRUE(root.createDirectory());

        getDesktop().createDirectory();
        logger().setApplicationDataFolder(root.getChildFile("appdata"));
        logger().setDesktopFolder(getDesktop());

        mc.prepareToPlay(SampleRate, BlockSize);
    }

    void TearDown() override
    {
        logger().stopLogging();
        root.deleteRecursively();
    }

    DebugLogger& logger() { return mc.getDebugLogger(); }
    Processor* chain() { return mc.getMainSynthChain(); }
    juce::File getDesktop() const { return root.getChildFile("desktop"); }

    /** Flushes the pending records and returns the whole current log. */
    juce::String flushAndRead()
    {
        logger().timerCallback();
        return logger().getCurrentLogFile().loadFileAsString();
    }

    /** The duration of one block of the master chain in milliseconds. */
    static double getBufferMs() { return BlockSize * 1000.0 / SampleRate; }

    MasterChainController mc;
    juce::File root;
};

} // namespace test
} // namespace runa

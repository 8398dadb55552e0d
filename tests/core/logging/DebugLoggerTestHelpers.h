#pragma once

// A controller with a prepared master chain whose debug logger writes into a
// temporary folder (never into the user's application data or desktop).

#include "core/logging/DebugLogger.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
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

/** Holds a lock on a thread of its own from construction, which returns once
    the lock is held, until release() or its end. */
class LockHolderThread
{
public:
    explicit LockHolderThread(const juce::CriticalSection& lock)
        : holder(
              [this, &lock]
              {
                  const juce::ScopedLock sl(lock);
                  std::unique_lock<std::mutex> l(m);
                  locked = true;
                  cv.notify_all();
                  cv.wait(l, [this] { return releaseRequested; });
              })
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return locked; });
    }

    ~LockHolderThread() { release(); }

    /** Gives the lock back and waits for the thread's end. */
    void release()
    {
        if (!holder.joinable())
            return;

        {
            const std::lock_guard<std::mutex> l(m);
            releaseRequested = true;
        }

        cv.notify_all();
        holder.join();
    }

    bool isReleased() const { return !holder.joinable(); }

private:
    std::mutex m;
    std::condition_variable cv;
    bool locked = false;
    bool releaseRequested = false;
    std::thread holder; // last: starts once the members it uses exist
};

class DebugLoggerFixture : public ::testing::Test
{
protected:
    static constexpr double SampleRate = 44100.0;
    static constexpr int BlockSize = 512;

    void SetUp() override
    {
        root = uniqueTempFolder("runa-debuglog-test");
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

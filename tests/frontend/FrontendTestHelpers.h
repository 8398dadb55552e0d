#pragma once

// Helpers of the front-end tests: a thread that plays the host's audio
// callback (it only runs the kill-state step) and a bare module.

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{

using KillState = MainController::KillStateHandler::State;

/** Runs kill-state steps on its own thread, the way audio blocks would:
    either a counted number on request, or continuously until stopped. */
class BlockPump
{
public:
    explicit BlockPump(MainController& mc) : handler(mc.getKillStateHandler()), thread([this] { run(); }) {}

    ~BlockPump()
    {
        {
            std::lock_guard<std::mutex> l(mutex);
            quit = true;
        }

        cv.notify_all();
        thread.join();
    }

    /** Steps n blocks and returns the state after each one. */
    std::vector<KillState> runBlocks(int n)
    {
        std::unique_lock<std::mutex> l(mutex);
        requested = n;
        results.clear();
        cv.notify_all();

        const bool finished = cv.wait_for(l, std::chrono::seconds(20), [this] { return requested == 0; });
        EXPECT_TRUE(finished) << "the block thread did not answer";
        return results;
    }

    /** Steps a block every intervalMs until stopContinuous(). */
    void startContinuous(int intervalMs = 2)
    {
        std::lock_guard<std::mutex> l(mutex);
        continuousInterval = intervalMs;
        continuous = true;
        cv.notify_all();
    }

    void stopContinuous()
    {
        std::lock_guard<std::mutex> l(mutex);
        continuous = false;
    }

    juce::Thread::ThreadID getThreadId() const noexcept { return threadId.load(); }

private:
    void run()
    {
        threadId.store(juce::Thread::getCurrentThreadId());
        std::unique_lock<std::mutex> l(mutex);

        for (;;)
        {
            cv.wait_for(l, std::chrono::milliseconds(continuous ? continuousInterval : 50),
                        [this] { return quit || requested > 0; });

            if (quit)
                return;

            if (requested > 0)
            {
                while (requested > 0)
                {
                    handler.stepKillState();
                    results.push_back(handler.getState());
                    --requested;
                }

                cv.notify_all();
            }
            else if (continuous)
            {
                l.unlock();
                handler.stepKillState();
                l.lock();
            }
        }
    }

    MainController::KillStateHandler& handler;

    std::mutex mutex;
    std::condition_variable cv;
    int requested = 0;
    bool quit = false;
    bool continuous = false;
    int continuousInterval = 2;
    std::vector<KillState> results;
    std::atomic<juce::Thread::ThreadID> threadId{nullptr};

    std::thread thread; // last: starts once the members above exist
};

/** A worker thread that the kill-state handler knows as its scripting thread. */
class ScriptingThread
{
public:
    explicit ScriptingThread(MainController::KillStateHandler& h) : handler(h), thread([this] { run(); })
    {
        std::unique_lock<std::mutex> l(mutex);
        cv.wait(l, [this] { return registered; });
    }

    ~ScriptingThread()
    {
        {
            std::lock_guard<std::mutex> l(mutex);
            quit = true;
        }

        cv.notify_all();
        thread.join();
        handler.setScriptingThread(nullptr);
    }

    /** Runs f on this thread and waits for it. */
    void call(const std::function<void()>& f)
    {
        std::unique_lock<std::mutex> l(mutex);
        job = f;
        cv.notify_all();
        cv.wait(l, [this] { return !job; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(mutex);
        handler.setScriptingThread(juce::Thread::getCurrentThreadId());
        registered = true;
        cv.notify_all();

        for (;;)
        {
            cv.wait(l, [this] { return quit || static_cast<bool>(job); });

            if (quit)
                return;

            l.unlock();
            job();
            l.lock();
            job = nullptr;
            cv.notify_all();
        }
    }

    MainController::KillStateHandler& handler;
    std::mutex mutex;
    std::condition_variable cv;
    std::function<void()> job;
    bool registered = false;
    bool quit = false;
    std::thread thread;
};

/** A module without attributes or children; tells when it is destroyed. */
class BareModule : public Processor
{
public:
    BareModule(MainController* mc, const juce::String& id, std::atomic<bool>* destroyedFlag = nullptr)
        : Processor(mc, id, 1), destroyed(destroyedFlag)
    {
    }

    ~BareModule() override
    {
        if (destroyed != nullptr)
            destroyed->store(true);
    }

    juce::Identifier getType() const override { return "BareModule"; }
    juce::String getDescription() const override { return "a module for the controller tests"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }

private:
    std::atomic<bool>* destroyed;
};

} // namespace test
} // namespace runa

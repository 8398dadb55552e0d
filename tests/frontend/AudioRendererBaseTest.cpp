/*
 * Exercises the offline renderer against a live controller: lengths, event positions, progress
 * reports, allocation, and how the engine is handed over and given back. A test prepares a
 * controller with a sample rate and block size, then builds a RecordingRenderer, which starts the
 * render from its own constructor. The render runs on another thread, so tests wait for the
 * finished report or poll with waitFor before they read what it produced. Checks on restored state
 * come after stopRendering. Effects and processors placed in the master chain act as probes that
 * count blocks, mark samples or slow the engine down.
 */
#include "frontend/AudioRendererBase.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/plugin/PluginParameterAudioProcessor.h"
#include "tests/AllocationCounting.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/midi/TestMidiProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace runa
{
namespace
{

/** Records every report and keeps the buffers of the finished one. */
class RecordingRenderer : public AudioRendererBase
{
public:
    // The render starts inside this constructor, so prepareRender comes last: by then the reports
    // have their space and the events are in. Code after the constructor may already race with the
    // render thread.
    RecordingRenderer(MainController* mc, const std::vector<RunaEvent>& events) : AudioRendererBase(mc)
    {
        // a report between blocks allocates nothing until this is full
        reports.reserve(256);

        for (const auto& e : events)
            addEvent(e);

        prepareRender();
    }

    // Stops the render before the members go away, since reportProgress uses the mutex, the vector
    // and the event. A stop left to the base destructor would come after they were destroyed.
    ~RecordingRenderer() override { stopRendering(); }

    // The channels are stored before the event is signalled, so a test that returns from
    // waitUntilFinished can read the result without taking the lock.
    void reportProgress(bool finished, double progress) override
    {
        const std::lock_guard<std::mutex> l(mutex);
        reports.emplace_back(finished, progress);

        if (finished)
        {
            result = getChannels();
            done.signal();
        }
    }

    // Returns false after 20 seconds. The event resets itself once a wait has succeeded, so call
    // this once per render; a second call would run into the timeout.
    bool waitUntilFinished() { return done.wait(20000); }

    // Returns a copy made under the lock, because the render may add reports while a test looks at
    // them.
    std::vector<std::pair<bool, double>> getReports() const
    {
        const std::lock_guard<std::mutex> l(mutex);
        return reports;
    }

    juce::ReferenceCountedArray<juce::VariantBuffer> result;

private:
    mutable std::mutex mutex;
    std::vector<std::pair<bool, double>> reports;
    juce::WaitableEvent done;
};

// The second event also sets the length: a note-off at 1000 gives 1000 delivered samples.
std::vector<RunaEvent> notes(int onTime, int offTime)
{
    return {test::makeNote(true, 64, 1, onTime), test::makeNote(false, 64, 1, offTime)};
}

// Polls every 2 ms and returns false once the timeout has passed. The condition is tested before
// the clock, so one that already holds succeeds even with a timeout of 0.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep(2);
    }

    return true;
}

/** Adds an effect that sleeps in each block, so that a render takes a while. */
void addSlowEffect(test::ControllerWithChain& mc, int sleepMs)
{
    auto* slow = new test::TestMasterGainEffect(&mc, "Slow");
    slow->onRenderBlock = [sleepMs] { juce::Thread::sleep(sleepMs); };
    mc.getChain().getEffectChain()->getHandler()->add(slow, nullptr);
}

/** Waits until the renderer has reported some progress. */
bool waitForProgress(const RecordingRenderer& r)
{
    // A first report of 0.0 can arrive while the render is still waiting for the engine, so only a
    // value above zero shows that blocks are being rendered.
    return waitFor(
        [&]
        {
            const auto reports = r.getReports();
            return !reports.empty() && reports.back().second > 0.0;
        });
}

/** A master chain whose MIDI chain records where each event arrived (in
    samples since the first block) and whose effect adds 0.25 to its input,
    so rendered blocks are told from untouched ones. */
class RenderController : public test::ControllerWithChain
{
public:
    static constexpr int MaxEvents = 16;

    RenderController()
    {
        auto* recorder = new test::RecordingMidiProcessor(
            this, "Recorder", [this](test::RecordingMidiProcessor&, RunaEvent& e) { record(e); });
        getChain().getMidiProcessorChain()->getHandler()->add(recorder, nullptr);

        effect = new test::TestMasterGainEffect(this, "Offset");
        // 0.25 is exact in a float, so the tests can compare samples for equality instead of
        // within a tolerance.
        effect->offset = 0.25f;

        // the chain runs its effects before the block's events
        effect->onRenderBlock = [this] { samplesBefore += getBlockSize(); };
        getChain().getEffectChain()->getHandler()->add(effect, nullptr);
    }

    // The effect has already added the current block to samplesBefore, so one block is taken off
    // again. With 512-sample blocks and 12 of pre-roll, an event at offset 100 of the first
    // rendered block gives 13 * 512 - 512 + 100 = 6244. Events beyond MaxEvents are dropped, and
    // numEvents then stays at 16.
    void record(const RunaEvent& e)
    {
        if (numEvents < MaxEvents)
        {
            eventTypes[numEvents] = e.getType();
            eventPositions[numEvents] = samplesBefore - getBlockSize() + e.getTimeStamp();
            ++numEvents;
        }
    }

    // These are plain fields written while blocks are processed. Read them only once the render
    // has finished or been stopped.
    test::TestMasterGainEffect* effect = nullptr;
    // Counts the samples of each block the effect sees, whichever thread runs it, so positions are
    // meaningful only when no host thread processes blocks as well.
    int samplesBefore = 0;
    int numEvents = 0;
    RunaEvent::Type eventTypes[MaxEvents] = {};
    int eventPositions[MaxEvents] = {};
};

//==============================================================================
TEST(AudioRendererBase, PrerollIs80MillisecondsAndAtLeast12Blocks)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int expectedPreroll;
    };

    // 80 ms at 44100 Hz is 3528 samples, or 7 blocks of 512, so the minimum of 12 applies. At
    // 192000 Hz it is 15360 samples, exactly 240 blocks of 64, and at 48000 Hz 3840 samples,
    // exactly 15 blocks of 256.
    const Case cases[] = {{44100.0, 512, 12}, {192000.0, 64, 240}, {48000.0, 256, 15}};

    for (const auto& c : cases)
    {
        test::ControllerWithChain mc;
        mc.prepareToPlay(c.sampleRate, c.blockSize);

        RecordingRenderer r(&mc, notes(10, 300));
        EXPECT_EQ(r.getNumPrerollBlocks(), c.expectedPreroll) << c.sampleRate;
        EXPECT_EQ(r.getBlockSize(), c.blockSize);
        EXPECT_TRUE(r.waitUntilFinished()) << c.sampleRate;
    }
}

TEST(AudioRendererBase, RendersWholeBlocksAndDeliversTheEventLength)
{
    RenderController mc;
    mc.prepareToPlay(44100.0, 512);

    RecordingRenderer r(&mc, notes(100, 1000));
    // The last event at 1000 needs two blocks, so 1024 samples are rendered, but the 24 after the
    // event are not delivered.
    EXPECT_EQ(r.getRenderLength(), 1024);
    EXPECT_EQ(r.getActualLength(), 1000);
    EXPECT_EQ(r.getNumChannels(), 2);
    ASSERT_TRUE(r.waitUntilFinished());

    ASSERT_EQ(r.result.size(), 2);

    for (auto* channel : r.result)
        EXPECT_EQ(channel->getNumSamples(), 1000);

    // every delivered sample went through the engine
    for (auto* channel : r.result)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(channel->getReadPointer()[i], 0.25f) << i;

    // the events reached the engine at their own samples after the pre-roll
    const int preroll = 12 * 512;
    // The second event falls in the second rendered block at offset 1000 - 512 = 488, and record
    // turns that back into 1000 after the pre-roll.
    ASSERT_EQ(mc.numEvents, 2);
    EXPECT_EQ(mc.eventTypes[0], RunaEvent::Type::NoteOn);
    EXPECT_EQ(mc.eventPositions[0], preroll + 100);
    EXPECT_EQ(mc.eventTypes[1], RunaEvent::Type::NoteOff);
    EXPECT_EQ(mc.eventPositions[1], preroll + 1000);

    // pre-roll, the blocks and 50 after them
    EXPECT_EQ(mc.samplesBefore, (12 + 2 + 50) * 512);

    // the renderer gave every role back
    r.stopRendering();
    EXPECT_FALSE(mc.getKillStateHandler().isCurrentlyExporting());
    EXPECT_FALSE(mc.isNonRealtime());
    EXPECT_FALSE(mc.getSampleManager().getAppliedNonRealtime());
}

TEST(AudioRendererBase, AnEventAtTheVeryEndMovesIntoTheLastBlock)
{
    struct Case
    {
        int lastEvent;
        int renderLength;
        int lastPosition; // after the pre-roll
    };

    // An event at 1024 would be offset 0 of a third block that is not rendered, so it moves to
    // 1023, the last sample of the second. In the same way 512 moves to 511. 1023 and 513 lie
    // inside a rendered block and stay where they are.
    const Case cases[] = {{1024, 1024, 1023}, {1023, 1024, 1023}, {512, 512, 511}, {513, 1024, 513}};

    for (const auto& c : cases)
    {
        RenderController mc;
        mc.prepareToPlay(44100.0, 512);

        RecordingRenderer r(&mc, notes(100, c.lastEvent));
        EXPECT_EQ(r.getRenderLength(), c.renderLength) << c.lastEvent;
        ASSERT_TRUE(r.waitUntilFinished());
        r.stopRendering();

        ASSERT_EQ(mc.numEvents, 2) << c.lastEvent;
        EXPECT_EQ(mc.eventPositions[0], 12 * 512 + 100) << c.lastEvent;
        EXPECT_EQ(mc.eventPositions[1], 12 * 512 + c.lastPosition) << c.lastEvent;
        // Moving the event does not shorten the result: an event at 1024 still delivers 1024
        // samples.
        EXPECT_EQ(r.result[0]->getNumSamples(), c.lastEvent);
    }
}

TEST(AudioRendererBase, ReportsRiseToOneAndFinishOnce)
{
    test::ControllerWithChain mc;

    // a slow engine: 200 blocks take long enough for reports between the
    // first and the last
    addSlowEffect(mc, 1);
    mc.prepareToPlay(44100.0, 512);

    RecordingRenderer r(&mc, notes(0, 200 * 512));
    ASSERT_TRUE(r.waitUntilFinished());
    r.stopRendering();

    const auto reports = r.getReports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(false, 0.0));
    EXPECT_EQ(reports.back(), std::make_pair(true, 1.0));

    int numFinished = 0;

    for (size_t i = 0; i < reports.size(); ++i)
    {
        numFinished += reports[i].first ? 1 : 0;

        // Neighbouring reports may carry the same value; only a step backwards fails.
        if (i > 0)
        {
            EXPECT_GE(reports[i].second, reports[i - 1].second) << i;
        }
    }

    EXPECT_EQ(numFinished, 1);
}

TEST(AudioRendererBase, TheRenderBlocksAllocateNothing)
{
    // from inside the first block to the start of the last one: every
    // pre-roll, render and tail block, with a first block full of events
    test::ControllerWithChain mc;
    auto* probe = new test::TestMasterGainEffect(&mc, "Probe");
    mc.getChain().getEffectChain()->getHandler()->add(probe, nullptr);
    mc.prepareToPlay(44100.0, 512);

    constexpr int numBlocks = 12 + 2 + 50;
    // Optional, so that counting can begin and end inside the probe's callback rather than with a
    // scope of the test.
    std::optional<test::ScopedAllocationCounter> counter;
    int blocksSeen = 0;
    // Starts at -1 so that the check for 0 also fails if the last block is never reached.
    long allocations = -1;

    probe->onRenderBlock = [&]
    {
        // Leaves out blocks that are processed on a thread other than the exporting one, which
        // would upset the block count.
        if (!mc.getKillStateHandler().isExportThread())
            return;

        if (++blocksSeen == 1)
            counter.emplace();
        else if (blocksSeen == numBlocks)
        {
            // The result is read before the counter is destroyed, and at the start of block 64, so
            // whatever the renderer does after the last block is not measured.
            allocations = counter->getNumAllocations();
            counter.reset();
        }
    };

    std::vector<RunaEvent> events;

    // The note-ons sit on consecutive samples from 0, one short of BufferSize, so all of them land
    // in the first 512-sample block. Note numbers repeat after 100 events, while the third
    // argument stays unique.
    for (int i = 0; i < RunaEventBuffer::BufferSize - 1; ++i)
        events.push_back(test::makeNote(true, 20 + i % 100, i + 1, i));

    // Matches the first note-on and stretches the render to a second block: 1000 rounds up to
    // 1024.
    events.push_back(test::makeNote(false, 20, 1, 1000));

    RecordingRenderer r(&mc, events);
    ASSERT_EQ(r.getRenderLength(), 1024);
    ASSERT_TRUE(r.waitUntilFinished());
    r.stopRendering();

    EXPECT_EQ(blocksSeen, numBlocks);
    EXPECT_EQ(allocations, 0);
}

TEST(AudioRendererBase, ThePluginProcessorIsNonRealtimeWhileItRenders)
{
    std::unique_ptr<juce::AudioProcessor> p(createFrontendProcessor(nullptr, nullptr));
    auto* fp = dynamic_cast<FrontendProcessor*>(p.get());
    ASSERT_NE(fp, nullptr);
    fp->prepareToPlay(44100.0, 512);

    // A minute of audio, 2646000 samples, keeps the render busy long enough for the polling below
    // to catch both flags set.
    auto r = std::make_unique<RecordingRenderer>(fp, notes(0, 44100 * 60));
    // The processor and the controller each have their own isNonRealtime, hence the qualified call
    // for the second one.
    const bool seen = waitFor([&] { return p->isNonRealtime() && fp->MainController::isNonRealtime(); });
    r->stopRendering();
    r.reset();

    EXPECT_TRUE(seen) << "the host-facing flag and the controller's both";
    EXPECT_FALSE(p->isNonRealtime());
    EXPECT_FALSE(fp->MainController::isNonRealtime());
    p->releaseResources();
}

TEST(AudioRendererBase, EventsAreHeldIn256EventBuffers)
{
    // not prepared: a block size of 0 renders nothing and starts no thread
    test::ControllerWithChain mc;
    std::vector<RunaEvent> events;

    for (int i = 0; i < 300; ++i)
        events.push_back(test::makeNote(true, 60, i + 1, i * 10));

    RecordingRenderer r(&mc, events);
    // 300 events fill one buffer of 256 and leave 44 for the next. The split happens as events are
    // added, so it can be checked without a render.
    ASSERT_EQ(r.getNumEventBuffers(), 2);
    EXPECT_EQ(r.getEventBuffer(0)->getNumUsed(), 256);
    EXPECT_EQ(r.getEventBuffer(1)->getNumUsed(), 44);
    EXPECT_FALSE(r.isThreadRunning());
    EXPECT_TRUE(r.getReports().empty());
}

TEST(AudioRendererBase, NothingToRenderStartsNoThread)
{
    test::ControllerWithChain mc;
    // Prepared on purpose: with a valid block size, the empty event list is the only reason left
    // for not starting.
    mc.prepareToPlay(44100.0, 512);

    RecordingRenderer r(&mc, {});
    EXPECT_FALSE(r.isThreadRunning());
    // Gives a thread started by mistake time to send a report.
    juce::Thread::sleep(50);
    EXPECT_TRUE(r.getReports().empty());
    EXPECT_EQ(r.getRenderLength(), 0);
}

/** The host's audio callback on a thread of its own, recording whether it
    heard anything while an export ran. */
class HostThread
{
public:
    // The thread member is declared last, so the counters and the quit flag exist before run
    // begins to use them.
    explicit HostThread(MainController& controller) : mc(controller), thread([this] { run(); }) {}

    ~HostThread() { stop(); }

    // Can be called again, as the destructor does after an explicit stop: a joined thread is no
    // longer joinable.
    void stop()
    {
        quit.store(true);

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{0};
    std::atomic<int> audibleBlocksWhileExporting{0};

private:
    void run()
    {
        juce::AudioSampleBuffer b(2, 512);
        juce::MidiBuffer midi;

        while (!quit.load())
        {
            b.clear();
            const bool exportingBefore = mc.getKillStateHandler().isCurrentlyExporting();
            mc.processBlockCommon(b, midi);
            const bool exportingAfter = mc.getKillStateHandler().isCurrentlyExporting();

            // A block counts only if the export was on both before and after it. One that
            // straddles the start or end of an export may rightly be audible.
            if (exportingBefore && exportingAfter && b.getMagnitude(0, 512) > 0.0f)
                ++audibleBlocksWhileExporting;

            ++blocks;
            juce::Thread::sleep(1);
        }
    }

    MainController& mc;
    std::atomic<bool> quit{false};
    std::thread thread;
};

TEST(AudioRendererBase, TheHostStaysSilentWhileTheExportRenders)
{
    RenderController mc;
    mc.prepareToPlay(44100.0, 512);

    // Declared after the controller, so it is destroyed first and its thread has ended before the
    // controller goes.
    HostThread host(mc);
    ASSERT_TRUE(waitFor([&] { return host.blocks.load() > 3; }));

    RecordingRenderer r(&mc, notes(0, 44100));
    ASSERT_TRUE(r.waitUntilFinished());
    r.stopRendering();

    EXPECT_EQ(host.audibleBlocksWhileExporting.load(), 0);
    EXPECT_EQ(r.result[0]->getReadPointer()[1000], 0.25f);

    // the ticket went back: the host runs again
    EXPECT_TRUE(waitFor(
        [&] { return mc.getKillStateHandler().getState() == MainController::KillStateHandler::State::Running; }));
    EXPECT_EQ(mc.getKillStateHandler().getNumTickets(), 0);
}

TEST(AudioRendererBase, AStoppedRenderGivesEverythingBackWithoutFinishing)
{
    // a host that stopped calling leaves the engine running: the render waits
    {
        test::ControllerWithChain mc;
        mc.prepareToPlay(44100.0, 512);

        {
            // The inner scope ends the host thread after a few blocks, which leaves a controller
            // that was being called and no longer is.
            HostThread host(mc);
            ASSERT_TRUE(waitFor([&] { return host.blocks.load() > 3; }));
        }

        auto r = std::make_unique<RecordingRenderer>(&mc, notes(0, 1000));
        ASSERT_TRUE(waitFor([&] { return !r->getReports().empty(); }));
        // Leaves the render time to go ahead wrongly; the export must still not have begun.
        juce::Thread::sleep(50);
        EXPECT_FALSE(mc.getKillStateHandler().isCurrentlyExporting());

        r->stopRendering();
        // Only the opening report is there, so stopping a waiting render adds neither progress nor
        // a finished report.
        EXPECT_EQ(r->getReports().size(), 1u);
        r.reset();

        EXPECT_EQ(mc.getKillStateHandler().getNumTickets(), 0);
        EXPECT_FALSE(mc.isNonRealtime());
    }

    // stopped half-way through the blocks: non-realtime mode ends as well
    {
        test::ControllerWithChain mc;
        mc.addSynth("Voice");

        // a slow engine: the render of 20 seconds takes several seconds
        addSlowEffect(mc, 2);
        mc.prepareToPlay(44100.0, 512);

        // 882000 samples are 1723 blocks, and at 2 ms or more each they take over 3 seconds, so
        // the stop below comes well before the end.
        auto r = std::make_unique<RecordingRenderer>(&mc, notes(0, 44100 * 20));
        ASSERT_TRUE(waitForProgress(*r));

        EXPECT_TRUE(mc.isNonRealtime());
        EXPECT_TRUE(mc.getKillStateHandler().isCurrentlyExporting());
        r->stopRendering();

        for (const auto& report : r->getReports())
            EXPECT_FALSE(report.first) << "no finished report";

        r.reset();

        EXPECT_FALSE(mc.getKillStateHandler().isCurrentlyExporting());
        EXPECT_FALSE(mc.isNonRealtime());
        EXPECT_FALSE(mc.getSampleManager().getAppliedNonRealtime());
    }
}

/** A controller that is its own plug-in processor, as the front end is, and
    notes whether the audio lock was held when non-realtime mode went off. */
class ProbeProcessor : public test::ControllerWithChain, public PluginParameterAudioProcessor
{
public:
    ProbeProcessor() : PluginParameterAudioProcessor("Probe") {}

    // Runs on whichever thread switches the mode. The probe needs a second thread because a
    // re-entrant lock would let its own holder enter again. It uses tryEnter, so a held lock is
    // noted instead of blocking the join.
    void setNonRealtime(bool shouldBeNonRealtime) noexcept override
    {
        // another thread gets the audio lock at once unless the caller holds it
        if (!shouldBeNonRealtime)
        {
            std::thread other(
                [this]
                {
                    auto& lock = getLockUnchecked(LockHelpers::Type::AudioLock);

                    if (lock.tryEnter())
                        lock.exit();
                    else
                        switchedBackUnderLock.store(true);
                });

            // Joined before the call is passed on, so the lock is examined while the caller is
            // still in the state in which it made the switch.
            other.join();
        }

        PluginParameterAudioProcessor::setNonRealtime(shouldBeNonRealtime);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override
    {
        MainController::prepareToPlay(sampleRate, samplesPerBlock);
    }

    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // Set but never cleared, so a single switch back under the lock is still visible when the test
    // ends.
    std::atomic<bool> switchedBackUnderLock{false};
};

TEST(AudioRendererBase, AStoppedRenderSwitchesBackAfterReleasingTheAudioLock)
{
    // the host's block waits for the audio lock to apply the mode change, so
    // the render gives the lock back first
    ProbeProcessor mc;
    addSlowEffect(mc, 2);
    mc.prepareToPlay(44100.0, 512);

    auto r = std::make_unique<RecordingRenderer>(&mc, notes(0, 44100 * 20));
    ASSERT_TRUE(waitForProgress(*r));

    // Confirms that the mode was really on; otherwise the checks after the stop would pass without
    // any switch back.
    EXPECT_TRUE(mc.juce::AudioProcessor::isNonRealtime());
    r->stopRendering();
    r.reset();

    EXPECT_FALSE(mc.switchedBackUnderLock.load());
    EXPECT_FALSE(mc.juce::AudioProcessor::isNonRealtime());
    EXPECT_FALSE(mc.MainController::isNonRealtime());
    EXPECT_FALSE(mc.getSampleManager().getAppliedNonRealtime());
    EXPECT_FALSE(mc.getKillStateHandler().isCurrentlyExporting());
}

} // namespace
} // namespace runa

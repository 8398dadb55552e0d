/*
 * Checks how a controller turns host audio blocks into output: sizes and rates at prepare, cutting
 * into chunks, MIDI in and out, silence, fades, oversampling and threads. Blocks enter either
 * through the host block renderer, which cuts them into chunks, or straight through
 * processBlockCommon, which takes one block as it is. The input is a constant 1.0 and the test
 * chain halves it, so 0.5 means rendered once, 0.0 means silenced and 1.0 means passed through
 * untouched. The controller's recorded sizes, positions and render count show what reached the
 * chain. Where the lock or the kill state matters, blocks run on a thread of their own, which has
 * to be joined before its plain variables are read.
 */
#include "frontend/HostBlockRenderer.h"
#include "tests/AllocationCounting.h"
#include "tests/frontend/BlockProcessingTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::BlockController;
using test::makeConstantBuffer;
using KillState = MainController::KillStateHandler::State;

constexpr double SampleRate = 44100.0;

// Note numbers count up from 60 in the order of the list, so a note tells which event it was even
// after its position was moved: {0, 600} gives note 60 at 0 and note 61 at 600.
juce::MidiBuffer makeMidi(std::initializer_list<int> positions)
{
    juce::MidiBuffer m;
    int note = 60;

    for (auto p : positions)
        m.addEvent(juce::MidiMessage::noteOn(1, note++, 0.5f), p);

    return m;
}

// Reduces a buffer to (note, position) pairs in buffer order, so one EXPECT_EQ checks the number,
// order and timing of the events together.
std::vector<std::pair<int, int>> notesAndPositions(const juce::MidiBuffer& m)
{
    std::vector<std::pair<int, int>> r;

    for (const auto meta : m)
        r.emplace_back(meta.getMessage().getNoteNumber(), meta.samplePosition);

    return r;
}

// Owner object for the spec broadcaster. The listener callback is handed this object as an
// argument, so it needs no capture, and the type has to be weak-referenceable to serve as an
// owner.
struct SpecRecorder
{
    std::vector<std::pair<double, int>> specs;
    JUCE_DECLARE_WEAK_REFERENCEABLE(SpecRecorder)
};

/** Counts what it is told, without allocating. */
struct CountingListener : public TempoListener
{
    void tempoChanged(double) override { ++numCalls; }
    void onTransportChange(bool, double) override { ++numCalls; }
    void onResync(double) override { ++numCalls; }
    void onBeatChange(int, bool) override { ++numCalls; }
    void onGridChange(int, std::uint16_t, bool) override { ++numCalls; }
    void onSignatureChange(int, int) override { ++numCalls; }

    int numCalls = 0;
};

// Compares with a small tolerance because gains are applied in float. A buffer without samples
// counts as equal to any value.
bool allEqual(const juce::AudioBuffer<float>& b, float value)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs(b.getSample(c, i) - value) > 1.0e-6f)
                return false;

    return true;
}

TEST(BlockProcessing, PrepareDerivesTheProcessingValues)
{
    struct Case
    {
        int maximum;
        int hostBlock;
        int expectedMaximum;
        int expectedBuffer;
    };

    // The maximum is kept within 16 to 512 and the buffer is the smaller of it and the host block:
    // 8 becomes 16, 4096 becomes 512, and a maximum of 512 with a host block of 1024 gives a
    // buffer of 512. Values inside the range, such as 100, are not rounded to a power of two.
    const Case cases[] = {
        {512, 256, 512, 256},   {512, 1024, 512, 512}, {8, 256, 16, 16},
        {4096, 4096, 512, 512}, {100, 64, 100, 64},    {16, 1, 16, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        BlockController mc;
        mc.setMaximumBlockSize(c.maximum);
        mc.prepareToPlay(48000.0, c.hostBlock);

        EXPECT_EQ(mc.getMaximumBlockSize(), c.expectedMaximum);
        EXPECT_EQ(mc.getProcessingBufferSize(), c.expectedBuffer);
        EXPECT_EQ(mc.getProcessingSampleRate(), 48000.0);
        // The host's block size is reported as it was passed in, even where the processing buffer
        // is smaller.
        EXPECT_EQ(mc.getHostBlockSize(), c.hostBlock);
        EXPECT_EQ(mc.getHostSampleRate(), 48000.0);
        EXPECT_EQ(mc.getMasterClock().getSampleRate(), 48000.0);
    }
}

TEST(BlockProcessing, HostPrepareLimitsTheBlockSizeToTheMaximum)
{
    BlockController mc;
    mc.setMaximumBlockSize(256);
    // Prepared through the renderer, not the controller: here the size is limited before the
    // controller stores it, so the host block size reads 256 and not 1024.
    mc.getHostBlockRenderer().prepareToPlay(96000.0, 1024);

    EXPECT_EQ(mc.getHostBlockSize(), 256);
    EXPECT_EQ(mc.getProcessingBufferSize(), 256);
    EXPECT_FALSE(mc.getHostBlockRenderer().isFixedBlockSize());

    auto b = makeConstantBuffer(1024);
    juce::MidiBuffer midi;
    mc.getHostBlockRenderer().processHostBlock(b, midi);
    EXPECT_EQ(mc.getRecordedSizes(), (std::vector<int>{256, 256, 256, 256}));
}

TEST(BlockProcessing, ChangedMaximumRepreparesWithTheHostValues)
{
    BlockController mc;
    SpecRecorder owner;
    auto& specs = owner.specs;
    mc.getSpecBroadcaster().addListener(
        owner, [](SpecRecorder& o, double sr, int bs) { o.specs.emplace_back(sr, bs); }, false);

    mc.setMaximumBlockSize(128); // before the host prepared: stored only
    EXPECT_TRUE(specs.empty());

    mc.prepareToPlay(SampleRate, 512);
    mc.setMaximumBlockSize(128); // unchanged: nothing
    // Of the three calls that set a maximum, only this one notifies: the first came before a
    // prepare and the second changed nothing. With the prepare itself that makes two broadcasts,
    // 128 and then 64.
    mc.setMaximumBlockSize(64);

    const std::vector<std::pair<double, int>> expected = {{SampleRate, 128}, {SampleRate, 64}};
    EXPECT_EQ(specs, expected);
    EXPECT_EQ(mc.getHostBlockSize(), 512) << "the host's value stays";
    // The owner is declared after the controller and so destroyed before it; the listener is taken
    // off while both still exist.
    mc.getSpecBroadcaster().removeListener(&owner);
}

TEST(BlockProcessing, HostBlocksAreCutIntoChunksOfThePreparedSize)
{
    struct Case
    {
        int hostBlock;
        std::vector<int> chunks;
    };

    // Full chunks come first and the rest goes last: 513 gives 512 and 1, 1000 gives 512 and 488.
    // A block that fits is passed on whole.
    const Case cases[] = {
        {1, {1}},        {7, {7}},           {512, {512}},
        {513, {512, 1}}, {1000, {512, 488}}, {4096, {512, 512, 512, 512, 512, 512, 512, 512}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hostBlock);
        BlockController mc;
        mc.prepareToPlay(SampleRate, 512);

        auto b = makeConstantBuffer(c.hostBlock);
        juce::MidiBuffer midi;
        mc.getHostBlockRenderer().processHostBlock(b, midi);

        EXPECT_EQ(mc.getRecordedSizes(), c.chunks);
        // A sample the chain missed would still be 1.0, and one rendered twice would be 0.25.
        EXPECT_TRUE(allEqual(b, 0.5f)) << "every sample went through the chain once";
        // The offset is back at zero after the last chunk, so the next host block starts at the
        // host's own position again.
        EXPECT_EQ(mc.getChunkOffset(), 0);
    }
}

TEST(BlockProcessing, SmallerHostBlockSizeSetsTheChunkLength)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 100);
    // The chunk length follows the 100 samples the host prepared with, so a later block of 250 is
    // cut into 100, 100 and 50.
    EXPECT_EQ(mc.getHostBlockRenderer().getChunkLength(), 100);

    auto b = makeConstantBuffer(250);
    juce::MidiBuffer midi;
    mc.getHostBlockRenderer().processHostBlock(b, midi);
    EXPECT_EQ(mc.getRecordedSizes(), (std::vector<int>{100, 100, 50}));
}

TEST(BlockProcessing, ChunksSeeTheHostPositionMovedByTheirOffset)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    mc.playHead.playing = true;
    mc.playHead.timeInSamples = 10000;
    mc.playHead.ppq = 8.0;

    auto b = makeConstantBuffer(1000);
    juce::MidiBuffer midi;
    mc.getHostBlockRenderer().processHostBlock(b, midi);

    EXPECT_EQ(mc.getRecordedSizes(), (std::vector<int>{512, 488}));
    EXPECT_EQ(mc.getRecordedPositions(), (std::vector<juce::int64>{10000, 10512}));

    // At 120 beats per minute a quarter lasts 22050 samples, so the second chunk lies 512 / 22050,
    // about 0.0232 quarters, after 8.0. The 120 has to match the play head's tempo, which this
    // test leaves at its default.
    const double samplesPerQuarter = SampleRate * 60.0 / 120.0;
    EXPECT_NEAR(mc.getLastPosition().ppqPosition, 8.0 + 512.0 / samplesPerQuarter, 1.0e-9);
}

TEST(BlockProcessing, ChunkEventsAreMovedToTheChunkStart)
{
    struct Case
    {
        int start;
        int length;
        std::vector<std::pair<int, int>> expected; // note, position
    };

    // Notes 60 to 65, with positions on both sides of the chunk border at 512.
    const auto source = makeMidi({0, 5, 511, 512, 700, 999});

    // A chunk covers start up to but not including start + length. The event at 511 belongs to the
    // first chunk and the one at 512 opens the second at position 0; 700 becomes 188 and 999
    // becomes 487. With length 100 the chunk ends before 612, so 700 is left out.
    const Case cases[] = {
        {0, 512, {{60, 0}, {61, 5}, {62, 511}}},
        {512, 488, {{63, 0}, {64, 188}, {65, 487}}},
        {512, 100, {{63, 0}}},
        {1000, 24, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        juce::MidiBuffer target = makeMidi({3}); // replaced, not appended to
        HostBlockRenderer::copyEventsOfChunk(source, target, c.start, c.length, HostBlockRenderer::MidiCapacityBytes);
        EXPECT_EQ(notesAndPositions(target), c.expected);
    }

    // a full chunk buffer drops what does not fit instead of growing
    juce::MidiBuffer small;
    // A juce::MidiBuffer stores a note-on in nine bytes: four for the position, two for the size
    // and three of data. Two events take 18 of the 20 bytes, a third would need 27.
    HostBlockRenderer::copyEventsOfChunk(source, small, 0, 1000, 20);
    EXPECT_EQ(notesAndPositions(small), (std::vector<std::pair<int, int>>{{60, 0}, {61, 5}}));
}

TEST(BlockProcessing, ChunkingLeavesTheHostMidiAsItCame)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);

    auto b = makeConstantBuffer(1000);
    auto midi = makeMidi({0, 600});
    // The event at 600 falls into the second chunk, where it sits at 88. That shift must happen in
    // a separate chunk buffer, or the host would get its own event back at the wrong place.
    mc.getHostBlockRenderer().processHostBlock(b, midi);
    EXPECT_EQ(notesAndPositions(midi), (std::vector<std::pair<int, int>>{{60, 0}, {61, 600}}));
}

TEST(BlockProcessing, HostMidiNeverReachesTheMasterChain)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);

    auto b = makeConstantBuffer(256);
    auto midi = makeMidi({0, 10, 20});
    // One buffer serves as input and output, so the host's events have to be taken out of it
    // before output events are written.
    mc.processBlockCommon(b, midi);

    EXPECT_TRUE(mc.getMasterEventBuffer().isEmpty());
    EXPECT_TRUE(midi.isEmpty()) << "the MIDI buffer carries only the output events";
}

TEST(BlockProcessing, QueuedOutputEventsLeaveInTheirBlock)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);

    RunaEvent early(RunaEvent::Type::NoteOn, 60, 100, 1);
    early.setTimeStamp(10);
    RunaEvent late(RunaEvent::Type::NoteOn, 62, 100, 1);
    late.setTimeStamp(600);
    // The later event is queued first on purpose: the block an event leaves in depends on its time
    // stamp, not on the order of sending.
    mc.sendToMidiOut(late);
    mc.sendToMidiOut(early);

    auto b = makeConstantBuffer(512);
    juce::MidiBuffer midi;
    mc.processBlockCommon(b, midi);
    EXPECT_EQ(notesAndPositions(midi), (std::vector<std::pair<int, int>>{{60, 10}}));

    // The buffer still holds the event of the previous block, which must be gone afterwards. The
    // waiting event has moved on by one block, from 600 to 600 - 512 = 88.
    mc.processBlockCommon(b, midi);
    EXPECT_EQ(notesAndPositions(midi), (std::vector<std::pair<int, int>>{{62, 88}}));

    mc.processBlockCommon(b, midi);
    EXPECT_TRUE(midi.isEmpty());
}

TEST(BlockProcessing, FullOutputQueueDropsTheNewEvent)
{
    BlockController mc;

    // No block runs in between, so nothing empties the queue. Events 0 to 255 fill it and the 44
    // after them are dropped, which leaves time stamp 255 in the last slot.
    for (int i = 0; i < 300; ++i)
    {
        RunaEvent e(RunaEvent::Type::NoteOn, i % 128, 100, 1);
        e.setTimeStamp(i);
        mc.sendToMidiOut(e);
    }

    EXPECT_EQ(mc.getOutputEventBuffer().getNumUsed(), RunaEventBuffer::BufferSize);
    EXPECT_EQ(mc.getOutputEventBuffer().getEvent(RunaEventBuffer::BufferSize - 1).getTimeStamp(), 255);
}

TEST(BlockProcessing, BusyAudioLockGivesSilenceWithoutWaiting)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);

    RunaEvent e(RunaEvent::Type::NoteOn, 60, 100, 1);
    mc.sendToMidiOut(e);

    auto b = makeConstantBuffer(512);
    auto midi = makeMidi({0});
    // A plain bool is enough, since it is read only after the join, which orders the thread's
    // write before the read.
    bool done = false;

    {
        // the message thread holds the lock while the audio thread renders
        const juce::ScopedLock sl(mc.getLock());

        // The block needs a second thread: a juce::CriticalSection is re-entrant, so on this
        // thread the block would simply get the lock and render.
        std::thread audio(
            [&]
            {
                mc.processBlockCommon(b, midi);
                done = true;
            });

        audio.join(); // a waiting block would never return here
    }

    EXPECT_TRUE(done);
    EXPECT_TRUE(allEqual(b, 0.0f));
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(mc.numRecords, 0) << "the chain did not render";
    EXPECT_EQ(mc.getCpuUsage(), 0.0f);
    // Time goes on for the host even though nothing was rendered: 512 / 44100 is about 0.0116
    // seconds.
    EXPECT_DOUBLE_EQ(mc.getUptime(), 512.0 / SampleRate) << "the silent block still counts";
    EXPECT_EQ(mc.getOutputEventBuffer().getNumUsed(), 1) << "the queued event waits for a rendered block";
}

TEST(BlockProcessing, SuspendedControllerClearsItsOutputOnce)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    mc.setAudioProcessingSuspended(true);

    auto b = makeConstantBuffer(2048);
    auto midi = makeMidi({0});
    // The block is four times the prepared size, and all 2048 samples have to be cleared, not just
    // the first chunk.
    mc.getHostBlockRenderer().processHostBlock(b, midi);

    EXPECT_TRUE(allEqual(b, 0.0f));
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(mc.numRecords, 0);
    // Unlike a block that missed the audio lock, a suspended one does not count towards the
    // uptime.
    EXPECT_EQ(mc.getUptime(), 0.0);

    mc.setAudioProcessingSuspended(false);
    auto again = makeConstantBuffer(512);
    mc.getHostBlockRenderer().processHostBlock(again, midi);
    EXPECT_TRUE(allEqual(again, 0.5f));
}

TEST(BlockProcessing, BlocksTheEngineIsNotPreparedForAreSilent)
{
    struct Case
    {
        int preparedBlock; // 0: never prepared
        int block;
    };

    // Covers a controller that was never prepared, a block just one sample over the prepared 128,
    // and one far over it.
    for (const auto& c : {Case{0, 64}, Case{128, 129}, Case{128, 4096}})
    {
        SCOPED_TRACE(c.block);
        BlockController mc;

        if (c.preparedBlock > 0)
            mc.prepareToPlay(SampleRate, c.preparedBlock);

        auto b = makeConstantBuffer(c.block);
        auto midi = makeMidi({0});
        mc.processBlockCommon(b, midi);

        EXPECT_TRUE(allEqual(b, 0.0f));
        EXPECT_TRUE(midi.isEmpty());
        EXPECT_EQ(mc.numRecords, 0);
    }
}

// an effect's input must not come out unprocessed while the tree changes
TEST(BlockProcessing, RestoringStateSilencesTheBlock)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    // Sets the flag directly, without a ScopedRestore, so no ticket or fade is involved and the
    // very next block has to be silent.
    mc.getKillStateHandler().setRestoringState(true);

    auto b = makeConstantBuffer(512);
    auto midi = makeMidi({4});
    mc.processBlockCommon(b, midi);

    // The input was all ones, so zeros show that the buffer was cleared and not just left alone.
    EXPECT_TRUE(allEqual(b, 0.0f));
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(mc.numRecords, 0);
    mc.getKillStateHandler().setRestoringState(false);
}

// Offline, a block that would go silent because another thread holds the
// audio lock or restores the state waits for it instead (the render must not
// depend on that thread's timing); in real time it never waits.
TEST(BlockProcessing, OfflineBlocksWaitForTheAudioLockAndARestore)
{
    enum class Holder
    {
        AudioLock,
        Restore
    };

    struct Row
    {
        const char* name;
        Holder holder;
        bool offline;
        float expected; // every sample of the block
    };

    const Row rows[] = {
        {"audio lock, real time", Holder::AudioLock, false, 0.0f},
        {"audio lock, offline", Holder::AudioLock, true, 0.5f},
        {"restore, real time", Holder::Restore, false, 0.0f},
        {"restore, offline", Holder::Restore, true, 0.5f},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        BlockController mc;
        mc.prepareToPlay(SampleRate, 512);
        mc.setNonRealtime(row.offline);
        auto& ksh = mc.getKillStateHandler();
        juce::MidiBuffer midi;
        auto b = makeConstantBuffer(512);
        // One block runs before the lock or the restore comes in, so the block under test meets an
        // engine that is already running.
        mc.processBlockCommon(b, midi);

        std::atomic<bool> done{false};
        // Held through a pointer so it can be let go in the middle of the scope. It is taken and
        // released on this thread, as a juce::CriticalSection requires. The restore rows leave it
        // null.
        auto lock = row.holder == Holder::AudioLock ? std::make_unique<const juce::ScopedLock>(mc.getLock()) : nullptr;
        ksh.setRestoringState(row.holder == Holder::Restore);

        b = makeConstantBuffer(512);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::thread audio(
            [&]
            {
                mc.processBlockCommon(b, midi);
                done.store(true);
            });

        if (row.offline)
        {
            // Gives the block ample time to finish if it did not wait; a block needs far less than
            // 30 ms.
            juce::Thread::sleep(30);
            EXPECT_FALSE(done.load()) << "an offline block waits";
        }
        else
        {
            audio.join();
            // The limit is wide, so a busy machine does not fail the test. A block that really
            // waited would hang in the join above, since the lock or the flag is released only
            // further down.
            EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "a real-time block never waits";
        }

        // Both are released in each row, where one of the two has no effect. This must come before
        // the join below, because an offline block returns only once they are free.
        lock.reset();
        ksh.setRestoringState(false);

        // The real-time rows have joined already, and joining a thread twice is an error.
        if (audio.joinable())
            audio.join();

        EXPECT_TRUE(allEqual(b, row.expected));
    }
}

TEST(BlockProcessing, KillStateFadesOutStaysSilentAndFadesIn)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    auto& ksh = mc.getKillStateHandler();
    juce::MidiBuffer midi;

    // the audio thread of these blocks is this test's own worker
    const auto runBlock = [&](juce::AudioBuffer<float>& b)
    {
        std::thread t([&] { mc.processBlockCommon(b, midi); });
        t.join();
        return ksh.getState();
    };

    auto b = makeConstantBuffer(512);
    ASSERT_EQ(runBlock(b), KillState::Running);
    EXPECT_TRUE(allEqual(b, 0.5f));

    const auto ticket = ksh.requestNewTicket();
    ASSERT_NE(ticket, 0);

    b = makeConstantBuffer(512);
    ASSERT_EQ(runBlock(b), KillState::FadingOut);
    // The ramp starts at the full 0.5 and ends near zero. Falling by 0.5 over 512 samples is about
    // 0.001 per sample on average, hence the tolerance of 0.002 at the last one.
    EXPECT_NEAR(b.getSample(0, 0), 0.5f, 1.0e-6f);
    EXPECT_NEAR(b.getSample(1, 511), 0.0f, 2.0e-3f);
    EXPECT_LT(b.getSample(0, 300), b.getSample(0, 100)) << "a falling ramp";

    // Drops the records of the two blocks rendered so far, so the count below belongs to the
    // suspended block alone.
    mc.clearRecords();
    b = makeConstantBuffer(512);
    ASSERT_EQ(runBlock(b), KillState::Suspended);
    EXPECT_TRUE(allEqual(b, 0.0f));
    EXPECT_EQ(mc.numRecords, 0) << "nothing renders while suspended";

    // This was the only ticket, so the next block may fade in; the state is back at Running one
    // block after that.
    ksh.returnTicket(ticket);
    b = makeConstantBuffer(512);
    ASSERT_EQ(runBlock(b), KillState::FadingIn);
    EXPECT_NEAR(b.getSample(0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR(b.getSample(1, 511), 0.5f, 2.0e-3f);

    b = makeConstantBuffer(512);
    ASSERT_EQ(runBlock(b), KillState::Running);
    EXPECT_TRUE(allEqual(b, 0.5f));
}

// A host state restore (KillStateHandler::ScopedRestore) while blocks keep
// coming, or between two blocks: one block fades out, the blocks are silent
// while the engine is suspended, the master chain's voices are reset, and one
// block fades back in. The input never comes out unprocessed.
TEST(BlockProcessing, ARestoreFadesOutStaysSilentResetsTheVoicesAndFadesIn)
{
    enum class Blocks
    {
        KeepComing,
        BetweenTwo,
        NoneBefore
    };

    struct Row
    {
        const char* name;
        Blocks blocks;
        std::vector<KillState> expected; // the states of the blocks after the restore began, repeats folded
        int voiceResets;
    };

    using S = KillState;
    const Row rows[] = {
        {"blocks keep coming", Blocks::KeepComing, {S::FadingOut, S::Suspended, S::FadingIn, S::Running}, 1},
        {"between two blocks", Blocks::BetweenTwo, {S::FadingOut, S::Suspended, S::FadingIn, S::Running}, 1},
        {"before the first block", Blocks::NoneBefore, {S::Running}, 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        BlockController mc;
        mc.effect->tail = true; // a master effect with a tail is told of the reset
        mc.prepareToPlay(SampleRate, 512);
        auto& ksh = mc.getKillStateHandler();

        // What the audio thread noted about one block. It is checked after the thread has ended,
        // so the checks take no time between blocks.
        struct Block
        {
            KillState state;
            float first, last;
            bool silent;
            bool dry;
            int voiceResets;
        };

        std::vector<Block> blocks;
        std::mutex blocksLock;
        const auto numBlocks = [&]
        {
            // The audio thread appends to the vector while this thread asks for its size.
            const std::lock_guard<std::mutex> l(blocksLock);
            return blocks.size();
        };
        // no blocks while paused: during the restore between two blocks, and
        // until after it when none came before
        std::atomic<bool> paused{row.blocks == Blocks::NoneBefore};
        std::atomic<bool> stop{false};

        const auto renderOne = [&]
        {
            auto b = makeConstantBuffer(512);
            juce::MidiBuffer midi;
            mc.processBlockCommon(b, midi);
            const auto state = ksh.getState();

            // the count is read only after blocks that took the audio lock
            const bool locked = state != S::Suspended && !ksh.isRestoringState();
            // Taken only after the block has rendered, so a call of numBlocks() cannot hold up the
            // rendering.
            const std::lock_guard<std::mutex> l(blocksLock);
            // The first and last samples are the two ends of a fade, and a block of all ones is
            // the untouched input. A reset count of -1 means it was not read for this block.
            blocks.push_back({state, b.getSample(0, 0), b.getSample(0, 511), allEqual(b, 0.0f), allEqual(b, 1.0f),
                              locked ? mc.effect->numVoicesKilled : -1});
        };

        std::thread audio(
            [&]
            {
                if (row.blocks != Blocks::NoneBefore)
                    renderOne();

                while (!stop.load())
                {
                    if (!paused.load())
                        renderOne();

                    juce::Thread::sleep(1);
                }
            });

        // Waits until the engine has rendered once. Without that, a restore could begin before the
        // first block, which is the case of the third row.
        while (row.blocks != Blocks::NoneBefore && numBlocks() == 0)
            juce::Thread::sleep(1);

        std::size_t firstAfter = 0;
        KillState stateWhenRestoring = S::Uninitialised;

        {
            // With blocks that keep coming nothing is paused. In the other rows the short sleep
            // lets a block already under way finish, so the count read next does not change during
            // the restore.
            paused.store(row.blocks != Blocks::KeepComing);
            juce::Thread::sleep(5);
            // With blocks that keep coming, another one may slip in between reading the count and
            // the start of the restore. That row looks at the blocks from the beginning and skips
            // the running ones later.
            firstAfter = row.blocks == Blocks::KeepComing ? 0 : numBlocks();
            const MainController::KillStateHandler::ScopedRestore restore(ksh);
            // Read straight after the constructor: with blocks coming, it must have waited for the
            // fade-out, so the state is already Suspended here.
            stateWhenRestoring = ksh.getState();
            EXPECT_TRUE(ksh.isRestoringState());
            // The restore lasts for this sleep, so a thread that keeps rendering delivers blocks
            // in the middle of it.
            juce::Thread::sleep(10);
        }

        paused.store(false);
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        // Three blocks alone are not enough, as with blocks that keep coming the count starts at
        // zero. The engine must also run again with no restore pending. After ten seconds the loop
        // gives up, so a stuck state fails the checks below and does not hang the test.
        while ((numBlocks() < firstAfter + 3 || ksh.getState() != S::Running || ksh.getNumPendingRestores() > 0) &&
               juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(1);

        stop.store(true);
        audio.join();

        // the blocks from the restore's first faded one on (for blocks that
        // kept coming, from the first one that was not running)
        std::vector<KillState> seen;
        // The -1 stays if no such block was seen, which then fails the comparison with 0 or 1.
        int voiceResetsAtFadeIn = -1, voiceResetsAtFadeOut = -1;

        // The vector is read without its lock, since the audio thread has ended.
        for (auto i = firstAfter; i < blocks.size(); ++i)
        {
            const auto& b = blocks[i];
            EXPECT_FALSE(b.dry) << "block " << i << " came out unprocessed";

            if (row.blocks == Blocks::KeepComing && seen.empty() && b.state == S::Running)
                continue;

            // How many silent blocks arrive depends on timing, so repeats are folded and only the
            // order of the states is compared.
            if (seen.empty() || seen.back() != b.state)
                seen.push_back(b.state);

            switch (b.state)
            {
            case S::FadingOut:
                EXPECT_NEAR(b.first, 0.5f, 1.0e-6f);
                EXPECT_NEAR(b.last, 0.0f, 2.0e-3f);
                voiceResetsAtFadeOut = b.voiceResets;
                break;
            case S::Suspended:
                EXPECT_TRUE(b.silent) << "block " << i;
                break;
            case S::FadingIn:
                EXPECT_NEAR(b.first, 0.0f, 1.0e-6f);
                EXPECT_NEAR(b.last, 0.5f, 2.0e-3f);
                voiceResetsAtFadeIn = b.voiceResets;
                break;
            default:
                break;
            }
        }

        EXPECT_EQ(seen, row.expected);
        EXPECT_EQ(mc.effect->numVoicesKilled, row.voiceResets);

        // The reset has to fall into the silent stretch: a count above 0 at the fade-out would
        // mean the old voices were cut off, and 0 at the fade-in would mean they came back.
        if (row.voiceResets > 0)
        {
            EXPECT_EQ(voiceResetsAtFadeOut, 0) << "the old voices fade out";
            EXPECT_EQ(voiceResetsAtFadeIn, 1) << "the new ones fade in";
        }

        if (row.blocks == Blocks::KeepComing)
        {
            EXPECT_EQ(stateWhenRestoring, S::Suspended) << "the state changes once the engine is silent";
        }

        EXPECT_FALSE(ksh.isRestoringState());
        EXPECT_EQ(ksh.getNumTickets(), 0);
    }
}

TEST(BlockProcessing, EmptyHostBlocksRenderNothingAndKeepTheFade)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    auto& ksh = mc.getKillStateHandler();

    const auto runHostBlock = [&](juce::AudioBuffer<float>& b, juce::MidiBuffer& m)
    {
        std::thread t([&] { mc.getHostBlockRenderer().processHostBlock(b, m); });
        t.join();
        return ksh.getState();
    };

    auto b = makeConstantBuffer(512);
    juce::MidiBuffer midi;
    ASSERT_EQ(runHostBlock(b, midi), KillState::Running);
    mc.clearRecords();

    // Queued before the empty block, so the test can tell whether that block swallowed it.
    RunaEvent e(RunaEvent::Type::NoteOn, 64, 100, 1);
    e.setTimeStamp(0);
    mc.sendToMidiOut(e);

    const auto ticket = ksh.requestNewTicket();
    ASSERT_NE(ticket, 0);

    // a parameter flush: no samples, host MIDI in it
    juce::AudioBuffer<float> empty(2, 0);
    auto hostMidi = makeMidi({0});
    // A ticket is already out, so a block with samples would start the fade here. If the empty one
    // used up that step, the output would jump from full level to silence without a ramp.
    EXPECT_EQ(runHostBlock(empty, hostMidi), KillState::Running) << "no kill-state step spent";
    EXPECT_TRUE(hostMidi.isEmpty()) << "host input is not echoed";
    EXPECT_EQ(mc.numRecords, 0);
    // The block size remains that of the last block with samples.
    EXPECT_EQ(mc.getBlockSize(), 512);

    // the next real block is the faded one and carries the queued event
    b = makeConstantBuffer(512);
    ASSERT_EQ(runHostBlock(b, midi), KillState::FadingOut);
    EXPECT_LT(b.getSample(0, 300), b.getSample(0, 100));
    // Queued output events still leave with a block that is fading out.
    EXPECT_EQ(midi.getNumEvents(), 1);

    ksh.returnTicket(ticket);
}

TEST(BlockProcessing, PrepareInsideTheSampleLockSkipsTheLockedSteps)
{
    BlockController mc;
    mc.prepareToPlay(48000.0, 256);
    ASSERT_TRUE(mc.setMinimumSampleRate(96000.0));
    ASSERT_EQ(mc.getOversamplingFactor(), 2) << "the engine has not run: swapped at once";

    auto& ksh = mc.getKillStateHandler();
    // Compared as a difference, so violations counted before this point do not matter.
    const int violationsBefore = ksh.getNumLockViolations();

    {
        const LockHelpers::SafeLock sample(&mc, LockHelpers::Type::SampleLock);
        ASSERT_TRUE(sample.holdsLock());

        // the iterator lock is refused inside the sample lock: no deadlock,
        // and the oversampler is not prepared without the audio lock
        mc.prepareToPlay(48000.0, 512);
    }

    EXPECT_GT(ksh.getNumLockViolations(), violationsBefore);
    EXPECT_EQ(ksh.getLastLockViolation(), juce::String("Error at acquiring IteratorLock: SampleLockWhileIterating"));
    // The new size is stored, 512 times the factor 2, although the oversampler is still prepared
    // for host blocks of 256. From here the two disagree, and the blocks below test both sides of
    // that.
    EXPECT_EQ(mc.getProcessingBufferSize(), 1024);

    juce::MidiBuffer midi;
    auto small = makeConstantBuffer(256);
    mc.processBlockCommon(small, midi);
    // 256 samples at factor 2 reach the chain as 512.
    EXPECT_EQ(mc.effect->lastNumSamples, 512) << "sizes it was prepared for still render";

    // a larger block would overrun the oversampler's buffers: silence instead
    mc.effect->lastNumSamples = -1;
    auto large = makeConstantBuffer(512);
    mc.processBlockCommon(large, midi);
    EXPECT_TRUE(allEqual(large, 0.0f));
    EXPECT_EQ(mc.effect->lastNumSamples, -1);

    // Prepared again without the sample lock, the skipped steps are made up for: the 512 samples
    // that were silent above now render as 1024.
    mc.prepareToPlay(48000.0, 512);
    large = makeConstantBuffer(512);
    mc.processBlockCommon(large, midi);
    EXPECT_EQ(mc.effect->lastNumSamples, 1024);

    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(std::isfinite(large.getSample(0, i)));
}

TEST(BlockProcessing, ExportThreadRendersWhileTheHostThreadIsSuspended)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    auto& ksh = mc.getKillStateHandler();
    juce::MidiBuffer hostMidi;
    juce::MidiBuffer exportMidi;

    auto b = makeConstantBuffer(512);
    mc.processBlockCommon(b, hostMidi); // initialises the engine

    const auto ticket = ksh.requestNewTicket();

    std::atomic<bool> stop{false};
    std::atomic<int> exportBlocks{0};
    std::atomic<bool> exportRendered{true};
    std::atomic<bool> exportRegistered{false};

    std::thread exporter(
        [&]
        {
            // The export role goes by thread id, so the thread registers itself before it renders
            // anything.
            ksh.setExportThread(juce::Thread::getCurrentThreadId());
            exportRegistered.store(true);

            while (!stop.load())
            {
                // the host's blocks suspend the engine; this thread renders on
                if (ksh.getState() == KillState::Suspended)
                {
                    // Blocks of 256 are allowed here, as anything up to the prepared 512 can be
                    // rendered.
                    auto eb = makeConstantBuffer(256);
                    mc.processBlockCommon(eb, exportMidi);
                    // Only this thread writes the flag, so the separate load and store cannot lose
                    // an update. One wrong block keeps it false.
                    exportRendered.store(exportRendered.load() && allEqual(eb, 0.5f));
                    ++exportBlocks;
                }

                juce::Thread::sleep(1);
            }
        });

    // The host's blocks must not start before the export role is set.
    while (!exportRegistered.load())
        std::this_thread::yield();

    // the host's blocks: one fade-out, then silence
    for (int i = 0; i < 3; ++i)
    {
        b = makeConstantBuffer(512);
        mc.processBlockCommon(b, hostMidi);
    }

    ASSERT_EQ(ksh.getState(), KillState::Suspended);
    mc.clearRecords();
    b = makeConstantBuffer(512);
    mc.processBlockCommon(b, hostMidi);
    EXPECT_TRUE(allEqual(b, 0.0f));

    // The host's block above was silent; this makes sure that several export blocks were rendered
    // before the result is judged.
    while (exportBlocks.load() < 3)
        juce::Thread::sleep(1);

    stop.store(true);
    exporter.join();
    EXPECT_TRUE(exportRendered.load()) << "export blocks render while the host's are silent";

    // Cleared only after the join. The system may reuse the id of an ended thread, which must not
    // inherit the role.
    ksh.setExportThread(nullptr);
    ksh.returnTicket(ticket);
}

TEST(BlockProcessing, CpuUsageAndUptimeFollowTheRenderedBlocks)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 441);

    // 441 samples at 44100 Hz are 10 ms, so ten blocks add up to 0.1 seconds.
    auto b = makeConstantBuffer(441);
    juce::MidiBuffer midi;

    for (int i = 0; i < 10; ++i)
        mc.processBlockCommon(b, midi);

    EXPECT_NEAR(mc.getUptime(), 0.1, 1.0e-9);
    // The load depends on the machine, so only its limits are checked.
    EXPECT_GE(mc.getCpuUsage(), 0.0f);
    EXPECT_TRUE(std::isfinite(mc.getCpuUsage()));
    EXPECT_EQ(mc.getBlockSize(), 441);
    EXPECT_FALSE(mc.isInsideAudioRendering()) << "only while a block renders";
}

TEST(BlockProcessing, InsideAudioRenderingOnlyOnTheRenderingThread)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 64);

    bool insideOnRenderer = false;
    // Starts as true, so the test also fails if the hook below never runs.
    std::atomic<bool> insideElsewhere{true};

    mc.effect->onRenderBlock = [&]
    {
        insideOnRenderer = mc.isInsideAudioRendering();
        std::thread other([&] { insideElsewhere.store(mc.isInsideAudioRendering()); });
        // Joined inside the hook, so the other thread asks while this block is certainly still
        // rendering.
        other.join();
    };

    auto b = makeConstantBuffer(64);
    juce::MidiBuffer midi;
    mc.processBlockCommon(b, midi);

    EXPECT_TRUE(insideOnRenderer);
    EXPECT_FALSE(insideElsewhere.load());
    EXPECT_FALSE(mc.isInsideAudioRendering());
}

TEST(BlockProcessing, MoreThanTwoChannelsRenderWideAndRouteBack)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 256);

    auto& matrix = mc.getChain().getMatrix();
    matrix.setNumSourceChannels(4, juce::dontSendNotification);
    // The matrix change above sends no notification, so the buffer is resized by hand before the
    // block needs four channels.
    mc.updateMultiChannelBuffer(4);
    ASSERT_EQ(mc.getMultiChannelBuffer().getNumChannels(), 4);

    // source 0 to output 1, source 1 nowhere
    matrix.resetToDefault();
    matrix.removeConnection(0, 0);
    matrix.removeConnection(1, 1);
    matrix.addConnection(0, 1);

    auto b = makeConstantBuffer(256);
    // The two channels differ so that the source can be told apart at the output: channel 0 gives
    // 2 * 0.5 = 1.0, while channel 1 would give 0.5.
    b.applyGain(0, 0, 256, 2.0f); // channel 0 holds 2, channel 1 holds 1
    juce::MidiBuffer midi;
    mc.processBlockCommon(b, midi);

    EXPECT_EQ(mc.numRecords, 1);
    EXPECT_FLOAT_EQ(b.getSample(0, 100), 0.0f) << "nothing routed to output 0";
    EXPECT_FLOAT_EQ(b.getSample(1, 100), 1.0f) << "source 0, halved, on output 1";
}

TEST(BlockProcessing, OversamplingFactorFromTheMinimumSampleRate)
{
    struct Case
    {
        double minimum;
        double host;
        int factor;
    };

    // The rows fit the whole part of minimum / host, raised to a power of two and limited to 8:
    // 96000 / 44100 is 2.18 and gives 2, 150000 / 48000 is 3.125 and gives 4, 88199 / 44100 is
    // just under 2 and gives 1. A host rate of zero gives 1.
    const Case cases[] = {
        {96000.0, 44100.0, 2}, {150000.0, 48000.0, 4}, {384000.0, 48000.0, 8}, {88199.0, 44100.0, 1},
        {44100.0, 44100.0, 1}, {0.0, 44100.0, 1},      {96000.0, 0.0, 1},      {1.0e9, 1.0, 8},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MainController::getOversamplingFactorFor(c.minimum, c.host), c.factor)
            << c.minimum << " at " << c.host;
}

TEST(BlockProcessing, MinimumSampleRateInstallsAndRemovesTheOversampler)
{
    BlockController mc;
    EXPECT_FALSE(mc.setMinimumSampleRate(96000.0)) << "nothing before the first prepare";
    mc.setMinimumSampleRate(0.0);
    // The minimum is kept within limits, and 1.0 is the lowest value it takes.
    EXPECT_EQ(mc.getMinimumSampleRate(), 1.0);

    mc.prepareToPlay(48000.0, 256);
    // 500000 is limited to 384000, which is 8 times the host's 48000; the buffer grows with it,
    // 256 * 8 = 2048.
    EXPECT_TRUE(mc.setMinimumSampleRate(500000.0));
    EXPECT_EQ(mc.getMinimumSampleRate(), 384000.0);

    // the engine has not run yet: the swap happened at once
    EXPECT_EQ(mc.getOversamplingFactor(), 8);
    EXPECT_EQ(mc.getProcessingSampleRate(), 384000.0);
    EXPECT_EQ(mc.getProcessingBufferSize(), 2048);
    EXPECT_EQ(mc.getHostSampleRate(), 48000.0);

    // 400000 is limited to the same 384000. The return value tells whether the factor changes, not
    // whether the call was accepted.
    EXPECT_FALSE(mc.setMinimumSampleRate(400000.0)) << "same factor";

    auto b = makeConstantBuffer(256);
    juce::MidiBuffer midi;
    mc.processBlockCommon(b, midi);
    EXPECT_EQ(mc.effect->lastNumSamples, 2048) << "the chain renders the upsampled block";

    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(std::isfinite(b.getSample(0, i)));

    // now the engine runs: the swap waits for the sample-loading thread and
    // a suspension, so blocks keep coming meanwhile
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer m;

            while (!stop.load())
            {
                auto ab = makeConstantBuffer(256);
                mc.processBlockCommon(ab, m);
                juce::Thread::sleep(1);
            }
        });

    // True only says that a change is on its way; the old factor may still be in use when the call
    // returns.
    EXPECT_TRUE(mc.setMinimumSampleRate(44100.0));

    for (int i = 0; i < 4000 && mc.getOversamplingFactor() != 1; ++i)
        juce::Thread::sleep(1);

    // The factor changes while the engine is suspended. The extra time lets a few more blocks
    // through, so the fade-in is over before the exact 0.5 is expected below.
    juce::Thread::sleep(20);
    stop.store(true);
    audio.join();

    EXPECT_EQ(mc.getOversamplingFactor(), 1);
    EXPECT_EQ(mc.getProcessingSampleRate(), 48000.0);
    EXPECT_EQ(mc.getProcessingBufferSize(), 256);

    b = makeConstantBuffer(256);
    mc.processBlockCommon(b, midi);
    EXPECT_TRUE(allEqual(b, 0.5f));
}

TEST(BlockProcessing, TheAudioPathDoesNotAllocate)
{
    BlockController mc;
    mc.prepareToPlay(SampleRate, 512);
    mc.playHead.playing = true;

    CountingListener tempoListener;
    CountingListener musicalListener;
    mc.addTempoListener(&tempoListener);
    mc.addMusicalUpdateListener(&musicalListener);

    auto b = makeConstantBuffer(4096);
    juce::MidiBuffer midi;
    // Room for the output events is reserved here, as adding to a juce::MidiBuffer that is too
    // small would allocate.
    midi.ensureSize(4096);

    // warm-up: first-use records of the logger and the thread roles
    mc.getHostBlockRenderer().processHostBlock(b, midi);

    // Queued after the warm-up, so these events leave inside a counted block: time stamps 0 to 300
    // all lie in the first one of 4096 samples.
    for (int i = 0; i < 4; ++i)
    {
        RunaEvent e(RunaEvent::Type::NoteOn, 60 + i, 100, 1);
        e.setTimeStamp(i * 100);
        mc.sendToMidiOut(e);
    }

    // Many chunks, a single sample, an empty block, a short one, and one sample more than a chunk.
    const int blockSizes[] = {4096, 1, 0, 7, 513};
    long allocations = 0;
    const int tempoCallsBefore = tempoListener.numCalls;
    const int musicalCallsBefore = musicalListener.numCalls;

    for (auto n : blockSizes)
    {
        auto block = makeConstantBuffer(n);
        auto hostMidi = makeMidi({0});
        hostMidi.ensureSize(4096);

        mc.playHead.ppq += 4.0; // a jump: resync, beat changes
        mc.playHead.bpm += 1.0;

        // Created after the buffers of this round, so their own allocations are not counted.
        const test::ScopedAllocationCounter counter;
        mc.getHostBlockRenderer().processHostBlock(block, hostMidi);
        allocations += counter.getNumAllocations();
    }

    EXPECT_EQ(allocations, 0);
    // Zero allocations would prove little if the listener code had never run. The counts are taken
    // as differences because the warm-up block may have called the listeners already.
    EXPECT_GT(tempoListener.numCalls - tempoCallsBefore, 3) << "the listeners were told in the counted blocks";
    EXPECT_GT(musicalListener.numCalls - musicalCallsBefore, 0);

    // The listeners were registered by address and are destroyed before the controller, so they
    // have to be removed first.
    mc.removeTempoListener(&tempoListener);
    mc.removeMusicalUpdateListener(&musicalListener);
}

TEST(BlockProcessing, OversamplerBuiltForFewerChannelsThanTheBlockStaysInItsBounds)
{
    BlockController mc;
    // One source channel is set before the oversampler is created, so it is built for one channel
    // while the blocks below bring two.
    mc.getChain().getMatrix().setNumSourceChannels(1, juce::dontSendNotification);
    mc.prepareToPlay(48000.0, 256);
    ASSERT_TRUE(mc.setMinimumSampleRate(96000.0));
    ASSERT_EQ(mc.getOversamplingFactor(), 2);

    // a stereo host block through a one-channel oversampler
    juce::MidiBuffer midi;

    for (int i = 0; i < 4; ++i)
    {
        auto b = makeConstantBuffer(256);
        mc.processBlockCommon(b, midi);

        // Both channels are read, the second being the one the oversampler has no buffer for. Only
        // finite values are asked for, not a level.
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int s = 0; s < b.getNumSamples(); ++s)
                ASSERT_TRUE(std::isfinite(b.getSample(c, s)));
    }
}

} // namespace
} // namespace runa

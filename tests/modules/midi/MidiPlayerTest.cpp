/*
 * Drives a MIDI player sitting in the MIDI chain of a test synth and checks what it plays,
 * records, edits, saves and draws. The tests hand events to the chain block by block and then look
 * at one of three places: the rendered audio, the events left in the block, or the chain's future
 * buffer, where later events wait. Recorded notes gather in the player until updateOverdub()
 * merges them into the current sequence, so recording tests run blocks first and merge afterwards.
 * Positions rest on one conversion: at 120 BPM a quarter is 960 ticks or 22050 samples, and a 4/4
 * bar is 3840 ticks.
 */
#include "modules/midi/MidiPlayer.h"
#include "frontend/SampleManager.h"
#include "modules/midi/MidiPlayerBaseType.h"
#include "resources/files/FrontendHandler.h"

#include "frontend/MainController.h"
#include "modules/midi/MidiProcessorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace runa
{
namespace
{

using Format = RunaMidiSequence::TimestampFormat;

// At this rate and 120 BPM a tick lasts 22050 / 960, about 22.97 samples, so a block of 512
// samples covers about 22.3 ticks. Many expected values and tolerances below follow from these two
// constants.
constexpr double Rate = 44100.0;
constexpr int Block = 512;

// Sets up one synth with one player in its chain for each test. A test picks its depth: render()
// goes through the voices to audio, while processEvents() stops at the chain and shows the events
// themselves.
class MidiPlayerTest : public test::ModuleTest
{
protected:
    // The player learns its owner synth before it joins the chain, and prepareToPlay() comes last,
    // when the chain already holds the player.
    MidiPlayerTest()
    {
        synth = make<test::TestSynth>("Synth", 8);
        synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        player = new MidiPlayer(mc.get(), "Player");
        player->setOwnerSynth(synth);
        // The raw pointer goes to the chain's handler here; the fixture keeps its own copy for
        // access and does not delete it.
        synth->getMidiProcessorChain()->getHandler()->add(player, nullptr);
        synth->prepareToPlay(Rate, Block);
    }

    /** A sequence of numBars 4/4 bars with the notes (number, tick, length). */
    static RunaMidiSequence::Ptr makeSequence(std::initializer_list<std::array<int, 3>> notes, double numBars = 1.0)
    {
        // Only the number of bars is set, so the signature keeps its default of four quarters to
        // the bar. A length of 0.25 bars is therefore one quarter, or 960 ticks.
        RunaMidiSequence::TimeSignature sig;
        sig.numBars = numBars;
        auto s = RunaMidiSequence::createEmpty(sig);

        auto t = std::make_unique<juce::MidiMessageSequence>();

        for (const auto& n : notes)
        {
            // The cast selects the JUCE overload that takes a velocity byte from 0 to 127; the
            // float overload expects 0 to 1 instead.
            t->addEvent(juce::MidiMessage::noteOn(1, n[0], static_cast<std::uint8_t>(100)), n[1]);
            t->addEvent(juce::MidiMessage::noteOff(1, n[0]), n[1] + n[2]);
        }

        // Links each note-on to its note-off, which JUCE does not do while events are added one by
        // one. It has to run before the track is moved into the sequence.
        t->updateMatchedPairs();
        s->swapCurrentTrack(std::move(t));
        return s;
    }

    /** Renders blocks and returns the first sample (counted from the first
        block) where the output is not silent, -1 when it stays silent. */
    int firstSoundingSample(int numBlocks, std::initializer_list<RunaEvent> firstBlockEvents = {})
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            // The given events belong to block 0 alone; later blocks get an empty list, so a sound
            // found there comes from something already started or from the player.
            const auto out = b == 0 ? render(firstBlockEvents) : render({});

            for (int i = 0; i < out.getNumSamples(); ++i)
                if (out.getSample(0, i) != 0.0f)
                    return b * Block + i;
        }

        return -1;
    }

    // Renders one block of the whole synth to stereo audio. The controller's uptime moves on by
    // the same 512 samples after each block, so consecutive calls form one continuous stretch of
    // time.
    juce::AudioBuffer<float> render(std::initializer_list<RunaEvent> events)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        juce::AudioBuffer<float> out(2, Block);
        out.clear();
        synth->renderBlock(out, b);
        mc->advanceUptime(Block, Rate);
        return out;
    }

    /** The events the MIDI chain hands the voices for one block. */
    RunaEventBuffer processEvents(std::initializer_list<RunaEvent> events)
    {
        // The buffer is filled and then processed in place: what the caller gets back is the input
        // plus or minus whatever the chain did to it. No voice is started and the uptime stays
        // where it is.
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        synth->getMidiProcessorChain()->processBlockEvents(b, Block);
        return b;
    }

    // Both pointers are set once in the constructor and stay the same for the whole test.
    test::TestSynth* synth = nullptr;
    MidiPlayer* player = nullptr;
};

// Pins the values an empty player reports and the ranges its setters enforce. The rows share one
// player and run in order, so the read-only rows come first, before a write can change a default.
TEST_F(MidiPlayerTest, AttributesWithoutSequencesAndTheirClamps)
{
    struct Case
    {
        const char* name;
        int attribute;
        float written; // NaN: read only
        float expected;
    };

    // NaN marks rows that only read. It compares unequal even to itself, which is why the loop
    // below asks std::isnan() instead of comparing.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // A speed of 0 ends at 0.01 and a speed of 100 at 16, so playback can neither stand still nor
    // run without bound. Track numbers start at 1, and a switch written as 0.4 reads back as off.
    const Case cases[] = {
        {"position", MidiPlayer::CurrentPosition, none, 0.0f},   {"sequence", MidiPlayer::CurrentSequence, none, 0.0f},
        {"track", MidiPlayer::CurrentTrack, none, 1.0f},         {"loop start", MidiPlayer::LoopStart, none, 0.0f},
        {"loop end", MidiPlayer::LoopEnd, none, 1.0f},           {"speed 0", MidiPlayer::PlaybackSpeed, 0.0f, 0.01f},
        {"speed 100", MidiPlayer::PlaybackSpeed, 100.0f, 16.0f}, {"track 0", MidiPlayer::CurrentTrack, 0.0f, 1.0f},
        {"loop off", MidiPlayer::LoopEnabled, 0.4f, 0.0f},
    };

    for (const auto& c : cases)
    {
        if (!std::isnan(c.written))
            player->setAttribute(c.attribute, c.written, dispatch::DispatchType::dontSendNotification);

        EXPECT_FLOAT_EQ(player->getAttribute(c.attribute), c.expected) << c.name;
    }

    // With no sequence to play, play() reports failure through its return value, and the chain
    // then adds nothing to the block.
    EXPECT_FALSE(player->play(0));
    EXPECT_TRUE(processEvents({}).isEmpty());
}

// The attribute counts from 1 and keeps 0 for no selection, unlike getSequenceWithIndex(), which
// counts from 0.
TEST_F(MidiPlayerTest, SequenceSelectionIsOneBasedAndClamped)
{
    for (int i = 0; i < 3; ++i)
        player->addSequence(makeSequence({{60 + i, 0, 100}}), false);

    // With three sequences, 99 is held at 3 and -5 at 0. Writing 0 is legal and deselects.
    const std::pair<float, float> cases[] = {{2.0f, 2.0f}, {0.0f, 0.0f}, {99.0f, 3.0f}, {-5.0f, 0.0f}};

    for (const auto& [written, expected] : cases)
    {
        player->setAttribute(MidiPlayer::CurrentSequence, written, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(player->getAttribute(MidiPlayer::CurrentSequence), expected) << written;
    }

    // no sequence chosen: nothing plays
    player->setAttribute(MidiPlayer::CurrentSequence, 0.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FALSE(player->play(0));
    EXPECT_TRUE(processEvents({}).isEmpty());
}

// Checks the whole path from tick to audible sample: the sequence's tick, the playback speed and
// the timestamp given to play() together decide where the first non-zero output sample falls.
TEST_F(MidiPlayerTest, NotesSoundAtTheirSampleAt44100)
{
    struct Case
    {
        const char* name;
        int playTimestamp;
        int noteTick;
        double speed;
        // Start timestamp plus tick * 22050 / 960 / speed. Tick 960 at speed 2 gives 22050 / 2 =
        // 11025, and tick 480 started at 300 gives 300 + 11025 = 11325. The speed does not scale
        // the start timestamp.
        int expectedSample;
    };

    // 120 BPM: 22050 samples per quarter note
    const Case cases[] = {
        {"first tick", 0, 0, 1.0, 0},
        {"play at 100", 100, 0, 1.0, 100},
        {"one quarter", 0, 960, 1.0, 22050},
        {"one quarter at speed 2", 0, 960, 2.0, 11025},
        {"an eighth after 300", 300, 480, 1.0, 300 + 11025},
    };

    for (const auto& c : cases)
    {
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        player->addSequence(makeSequence({{60, c.noteTick, 960}}), true);
        player->setAttribute(MidiPlayer::PlaybackSpeed, static_cast<float>(c.speed),
                             dispatch::DispatchType::dontSendNotification);
        // The cases share one synth. A note-off still waiting from the case before, or a voice
        // still sounding, would disturb the search for the first sample of this one.
        synth->getMidiProcessorChain()->getFutureBuffer().clear();
        synth->killAllVoices();

        // Twenty blocks, or 10240 samples, run with the player stopped so that leftover sound has
        // died away before the counting starts.
        for (int i = 0; i < 20; ++i)
            render({});

        ASSERT_TRUE(player->play(c.playTimestamp)) << c.name;
        // Sixty blocks are 30720 samples, enough for the latest expected start at 22050. Counting
        // begins at the block right after play(), which is also what the play timestamp refers to.
        const int sample = firstSoundingSample(60);
        // One sample of slack covers the rounding from ticks to whole samples. A silent result is
        // -1, which could pass only for the cases that expect sample 0.
        EXPECT_NEAR(sample, c.expectedSample, 1) << c.name;
        player->stop(0);
    }
}

// When a note starts, its note-off is handed over in the same block, even if it lies far ahead.
// The chain keeps it in the future buffer with a timestamp that counts down by one block per block
// processed.
TEST_F(MidiPlayerTest, NoteOffsBeyondTheBlockWaitInTheChain)
{
    struct Case
    {
        double speed;
        // The longest case has 960 * 1980000 = 1900800000 ticks, which still fits an int. Its
        // 500000 bars hold two million quarters, so the note ends inside its sequence.
        int lengthTicks;
        double numBars;
        // After the first block the remaining wait is one block shorter: 22050 - 512 = 21538 at
        // speed 1 and 11025 - 512 = 10513 at speed 2, each with one sample of slack for rounding.
        double earliest, latest; // of the waiting note-off, relative to the next block
    };

    // a quarter note: 22050 samples at speed 1; the length in ticks stays, so
    // at speed 2 it sounds half as long; about two million quarters (4.4e10
    // samples, beyond an int) wait as long as the chain holds
    const Case cases[] = {
        {1.0, 960, 1.0, 22050 - Block - 1, 22050 - Block + 1},
        {2.0, 960, 1.0, 11025 - Block - 1, 11025 - Block + 1},
        {0.5, 960, 1.0, 44100 - Block - 1, 44100 - Block + 1},
        {1.0, 960 * 1980000, 500000.0, 1 << 27, std::numeric_limits<int>::max()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.speed) + " " + juce::String(c.lengthTicks));
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        player->addSequence(makeSequence({{60, 0, c.lengthTicks}}, c.numBars), true);
        player->setAttribute(MidiPlayer::PlaybackSpeed, static_cast<float>(c.speed),
                             dispatch::DispatchType::dontSendNotification);
        auto& future = synth->getMidiProcessorChain()->getFutureBuffer();
        // Drops what the previous case left waiting, since the count of exactly one event below
        // would otherwise be wrong.
        future.clear();
        player->play(0);

        const auto first = processEvents({});
        // Just the note-on is in the block; the note-off would be a second event here if it were
        // not held back.
        ASSERT_EQ(first.getNumUsed(), 1);
        EXPECT_TRUE(first.getEvent(0).isNoteOn());
        EXPECT_TRUE(first.getEvent(0).isArtificial());

        ASSERT_EQ(future.getNumUsed(), 1);
        EXPECT_TRUE(future.getEvent(0).isNoteOff());
        // The shared event id is what ties a note-off to the note it ends, so it has to survive
        // the trip through the future buffer.
        EXPECT_EQ(future.getEvent(0).getEventId(), first.getEvent(0).getEventId());
        EXPECT_GE(future.getEvent(0).getTimeStamp(), c.earliest);
        EXPECT_LE(future.getEvent(0).getTimeStamp(), c.latest);
        player->stop(0);
    }
}

// Recording repeats the loop even with LoopEnabled off, while plain playback stops by itself at
// the end of the pass.
TEST_F(MidiPlayerTest, ThePassEndsAtTheLoopEndUnlessLoopingOrRecording)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool recording;
        MidiPlayer::PlayState expected;
    };

    // One pass is 22050 samples and the run below is 100 * 512 = 51200, about 2.3 passes. A
    // repeating player therefore starts its note at 0, 22050 and 44100, three times, and one that
    // stops starts it once.
    const Case cases[] = {
        {"looped", true, false, MidiPlayer::PlayState::Play},
        {"not looped", false, false, MidiPlayer::PlayState::Stop},
        {"recording", false, true, MidiPlayer::PlayState::Record},
    };

    for (const auto& c : cases)
    {
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        // a quarter-note sequence: 22050 samples
        auto s = makeSequence({{60, 0, 100}}, 0.25);
        player->addSequence(s, true);
        player->setAttribute(MidiPlayer::LoopEnabled, c.loop ? 1.0f : 0.0f,
                             dispatch::DispatchType::dontSendNotification);

        if (c.recording)
            player->record(0);
        else
            player->play(0);

        int numNoteOns = 0;

        for (int b = 0; b < 100; ++b)
            for (const auto& e : processEvents({}))
                numNoteOns += e.isNoteOn() ? 1 : 0;

        EXPECT_EQ(player->getPlayState(), c.expected) << c.name;
        EXPECT_EQ(numNoteOns, c.expected == MidiPlayer::PlayState::Stop ? 1 : 3) << c.name;
        player->stop(0);
        player->updateOverdub();
    }
}

// Packs 100 events of each kind into 100 ticks and checks that no note-on is sent twice for the
// same moment.
TEST_F(MidiPlayerTest, ATinyLoopOfManyEventsSendsEachOncePerBlock)
{
    // 100 notes inside the first 100 ticks; the loop covers only them, so a
    // 512-sample block wraps it several times
    std::initializer_list<std::array<int, 3>> none{};
    auto s = makeSequence(none, 1.0);
    auto t = std::make_unique<juce::MidiMessageSequence>();

    for (int i = 0; i < 100; ++i)
    {
        // Every step uses its own note number, from 20 to 119, so a note-on can be traced back to
        // exactly one event of the track.
        t->addEvent(juce::MidiMessage::noteOn(1, 20 + i, static_cast<std::uint8_t>(100)), i);
        t->addEvent(juce::MidiMessage::noteOff(1, 20 + i), i + 1);
    }

    t->updateMatchedPairs();
    s->swapCurrentTrack(std::move(t));
    // Loop bounds are fractions of the sequence length, hence 100 ticks divided by the 3840 of a
    // single 4/4 bar.
    s->setLoopRange(0.0, 100.0 / 3840.0);
    player->addSequence(s, true);
    player->setAttribute(MidiPlayer::LoopEnabled, 1.0f, dispatch::DispatchType::dontSendNotification);
    player->play(0);

    for (int b = 0; b < 4; ++b)
    {
        const auto events = processEvents({});
        // Pairs of note number and timestamp within the current block. The same note at another
        // timestamp is a legal repeat; only the same pair twice counts as a duplicate.
        std::set<std::pair<int, int>> seen;

        for (const auto& e : events)
            if (e.isNoteOn())
            {
                EXPECT_TRUE(seen.insert({e.getNoteNumber(), (int)e.getTimeStamp()}).second)
                    << "note " << (int)e.getNoteNumber() << " twice at " << e.getTimeStamp();
            }

        EXPECT_LE(events.getNumUsed(), RunaEventBuffer::BufferSize);
    }

    player->stop(0);
}

// Recorded events can be read before they are merged. getRecordedEvents() then closes a note that
// is still held, so that a display gets complete pairs.
TEST_F(MidiPlayerTest, TheRunningPassShowsItsNotesUntilCleared)
{
    player->addSequence(makeSequence({{48, 0, 960}}, 1.0), true);
    player->record(0);

    processEvents({});
    // The note starts 100 samples into the second block, at sample 612, which is 612 * 960 /
    // 22050, about tick 26.6. It is not released in this test.
    processEvents({test::makeNote(true, 60, 42, 100)});
    processEvents({});

    // the held note ends at the current position
    auto recorded = player->getRecordedEvents();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_TRUE(recorded[0].isNoteOn());
    EXPECT_TRUE(recorded[1].isNoteOff());
    EXPECT_EQ(recorded[1].getEventId(), recorded[0].getEventId());
    const double ticksPerSample = 960.0 / 22050.0;
    EXPECT_NEAR(recorded[0].getTimeStamp(), (Block + 100) * ticksPerSample, 1.0);
    // The playback position is a fraction of the sequence, so multiplying by the length turns it
    // into ticks. After three blocks, or 1536 samples, that is about tick 67.
    EXPECT_NEAR(recorded[1].getTimeStamp(), player->getPlaybackPosition() * player->getCurrentSequence()->getLength(),
                1.0);

    // Passing null to setUndoManager() selects the player's own undo manager, whereas null to
    // setExternalUndoManager() leaves the player without one.
    player->setUndoManager(nullptr);
    player->clearCurrentSequence();
    EXPECT_TRUE(player->getRecordedEvents().isEmpty());
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 0);

    player->getUndoManager()->undo();
    // Undo brings back the two events of the original note only; the recorded note had not been
    // merged and is not part of the step.
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 2);
}

// Follows a note from input to sequence: the processors may change each event on its way, and
// updateOverdub() then writes the finished pairs and empties the overdub list.
TEST_F(MidiPlayerTest, RecordingMergesNotesThroughTheRecordProcessors)
{
    // Shifts note-ons and note-offs alike. Changing only one of them would leave the pair with two
    // different note numbers.
    struct Octave : public MidiPlayer::EventRecordProcessor
    {
        void processRecordEvent(RunaEvent& e) override
        {
            if (e.isNoteOn() || e.isNoteOff())
                e.setNoteNumber(e.getNoteNumber() + 12);

            ++numCalls;
        }

        int numCalls = 0;
    } octave;

    player->addSequence(makeSequence({}, 1.0), true);
    player->addEventRecordProcessor(&octave);
    player->record(0);

    // block 0 plays; the note starts 100 samples into block 2
    processEvents({});
    // Recording time runs on through blocks without input, so the note falls in the third block.
    // Its start is (1024 + 100) * 960 / 22050, about tick 48.9, and its end (1536 + 200) * 960 /
    // 22050, about tick 75.6.
    processEvents({});
    processEvents({test::makeNote(true, 60, 42, 100)});
    processEvents({test::makeNote(false, 60, 42, 200)});

    // The count is in notes, not events: the pair counts once. It drops to zero after the merge
    // because the note then belongs to the sequence.
    EXPECT_EQ(player->getNumOverdubNotes(), 1);
    player->updateOverdub();
    EXPECT_EQ(player->getNumOverdubNotes(), 0);

    const auto list = player->getCurrentSequence()->getEventList(Rate, 120.0, Format::Ticks);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].getNumber(), 72);
    EXPECT_EQ(list[1].getNumber(), 72);
    // One call for the note-on and one for the note-off; the merge does not run the events through
    // the processors a second time.
    EXPECT_EQ(octave.numCalls, 2);

    const double ticksPerSample = 960.0 / 22050.0;
    EXPECT_NEAR(list[0].getTimeStamp(), (2 * Block + 100) * ticksPerSample, 1.0);
    EXPECT_NEAR(list[1].getTimeStamp(), (3 * Block + 200) * ticksPerSample, 1.0);

    // the edit can be undone
    player->setUndoManager(nullptr);
    // flushEdit() replaces the content of the sequence with the given list, so an empty list
    // clears it.
    player->flushEdit({}, Format::Ticks);
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 0);
    player->getUndoManager()->undo();
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 2);

    // The processor lives on this test's stack while the player keeps a reference to it, so it
    // must be unregistered before the test returns.
    player->removeEventRecordProcessor(&octave);
}

// A note cannot run across the loop end. A note pressed well before it is cut one tick short of
// the loop end, and one pressed just before it is treated as an early start of the next pass.
TEST_F(MidiPlayerTest, NotesHeldOverTheLoopEndWhileRecording)
{
    struct Case
    {
        const char* name;
        double loopStart, loopEnd;
        double pressedAt; // normalised position of the note-on's block
        bool late;        // within 192 ticks of the loop end: moved to the loop start
    };

    // The 192 ticks are 0.05 of the bar. Pressed at 0.97, a note is 0.03 * 3840 = 115 ticks from
    // the end and moves; at 0.9 it is 384 ticks away and stays. In the inner loop the distances
    // are 77 and 576 ticks.
    const Case cases[] = {
        {"whole sequence", 0.0, 1.0, 0.9, false},
        {"late note", 0.0, 1.0, 0.97, true},
        {"inner loop", 0.25, 0.75, 0.6, false},
        {"late in the inner loop", 0.25, 0.75, 0.73, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        auto s = makeSequence({}, 1.0);
        s->setLoopRange(c.loopStart, c.loopEnd);
        player->addSequence(s, true);
        player->setAttribute(MidiPlayer::LoopEnabled, 0.0f, dispatch::DispatchType::dontSendNotification);
        player->record(0);
        // The tick count is relative to the loop start, not to the sequence start: for the inner
        // loop, 0.6 becomes (0.6 - 0.25) * 3840 = 1344 ticks.
        player->setTicksSincePlaybackStart((c.pressedAt - c.loopStart) * 3840.0);

        // Read before the block is processed, because that block moves the position on. Unlike the
        // value set above, this one counts from the start of the sequence.
        const double onTick = player->getPlaybackPosition() * 3840.0;
        processEvents({test::makeNote(true, 60, 7, 0)});

        // on into the next pass, then release a tenth of the sequence after its loop start
        for (int b = 0; b < 1000 && player->getPlaybackPosition() > c.loopStart + 0.1; ++b)
            processEvents({});

        // The earlier loop runs until the position has wrapped to near the loop start, and this
        // one runs on to the release point. A whole bar takes about 173 blocks, so the limit of
        // 1000 only ends a run that never gets there.
        for (int b = 0; b < 1000 && player->getPlaybackPosition() < c.loopStart + 0.1; ++b)
            processEvents({});

        processEvents({test::makeNote(false, 60, 7, 0)});
        EXPECT_EQ(player->getPlayState(), MidiPlayer::PlayState::Record) << "recording loops";
        player->updateOverdub();

        const auto list = player->getCurrentSequence()->getEventList(Rate, 120.0, Format::Ticks);
        ASSERT_EQ(list.size(), 2);
        const double loopStartTick = c.loopStart * 3840.0;
        const double loopEndTick = c.loopEnd * 3840.0;

        if (c.late)
        {
            EXPECT_NEAR(list[0].getTimeStamp(), loopStartTick, 1.0);
            // The release falls at the first block boundary at or after the target, up to 22.3
            // ticks late, which the tolerance of 40 ticks covers.
            EXPECT_NEAR(list[1].getTimeStamp(), loopStartTick + 0.1 * 3840.0, 40.0);
        }
        else
        {
            EXPECT_NEAR(list[0].getTimeStamp(), onTick, 1.0);
            EXPECT_NEAR(list[1].getTimeStamp(), loopEndTick - 1.0, 1.0);
        }

        // events after the loop end of a block continue from the loop start
        player->setTicksSincePlaybackStart((c.loopEnd - c.loopStart) * 3840.0 - 5.0);
        processEvents({test::makeNote(true, 64, 8, Block - 10), test::makeNote(false, 64, 8, Block - 1)});
        player->updateOverdub();
        const auto after = player->getCurrentSequence()->getEventList(Rate, 120.0, Format::Ticks);
        ASSERT_EQ(after.size(), 4);

        for (const auto& e : after)
        {
            EXPECT_GE(e.getTimeStamp(), loopStartTick - 1.0);
            EXPECT_LT(e.getTimeStamp(), loopEndTick);
        }

        player->stop(0);
    }
}

// Runs the same edits without an undo manager, with the player's own and with the controller's
// global one. The steps have to come back in reverse order, and without a manager the edits still
// take effect.
TEST_F(MidiPlayerTest, EditsAndSignaturesUndoOnTheUndoManagerInUse)
{
    struct Listener : public MidiPlayer::SequenceListener
    {
        // Counts how often the player announces a loaded sequence; the count is reset before the
        // signature changes.
        void sequenceLoaded(RunaMidiSequence::Ptr) override { ++numLoaded; }
        void sequencesCleared() override {}
        int numLoaded = 0;
    } listener;

    player->addSequenceListener(&listener);
    auto* global = mc->getControlUndoManager();

    struct Case
    {
        const char* name;
        int undo; // 0 none, 1 the player's own, 2 the global one
    };

    for (const auto& c : {Case{"no undo", 0}, Case{"own", 1}, Case{"global", 2}})
    {
        SCOPED_TRACE(c.name);
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        player->addSequence(makeSequence({{60, 0, 480}, {62, 960, 480}}, 1.0), true);

        if (c.undo == 0)
            player->setExternalUndoManager(nullptr);
        else if (c.undo == 1)
            player->setUndoManager(nullptr);
        else
            player->setExternalUndoManager(global);

        // Fetched after the choice above, since that choice decides which manager comes back. It
        // is null in the first case.
        auto* um = player->getUndoManager();
        const auto seq = player->getCurrentSequence();

        RunaMidiSequence::TimeSignature sig;
        sig.numBars = 2.0;
        sig.nominator = 3.0;
        sig.denominator = 4.0;
        listener.numLoaded = 0;
        ASSERT_TRUE(player->setTimeSignature(sig));
        // Two bars of 3/4 are 2 * 3 = 6 quarters, against 4 for the original single bar of 4/4.
        EXPECT_EQ(seq->getLengthInQuarters(), 6.0);

        if (c.undo == 0)
        {
            EXPECT_EQ(listener.numLoaded, 1) << "told at once";
        }

        if (um != nullptr)
            um->beginNewTransaction();

        player->flushEdit({}, Format::Ticks);
        EXPECT_EQ(seq->getNumEvents(), 0);

        if (um == nullptr)
        {
            EXPECT_EQ(seq->getTimeSignature().nominator, 3.0);
            continue;
        }

        // the edit first, then the signature
        ASSERT_TRUE(um->undo());
        EXPECT_EQ(seq->getNumEvents(), 4);
        EXPECT_EQ(seq->getLengthInQuarters(), 6.0);
        ASSERT_TRUE(um->undo());
        EXPECT_EQ(seq->getTimeSignature().nominator, 4.0);
        EXPECT_EQ(seq->getLengthInQuarters(), 4.0);
        // Redoes the signature only. The cleared edit stays undone, so the sequence enters the
        // merge below with its four events and a length of six quarters.
        ASSERT_TRUE(um->redo());
        EXPECT_EQ(seq->getLengthInQuarters(), 6.0);

        // undoing a merge puts back the signature from before it as well
        um->beginNewTransaction();
        player->record(0);
        // A note pressed and released within one block adds two events to the four already there.
        processEvents({test::makeNote(true, 70, 9, 0), test::makeNote(false, 70, 9, 100)});
        player->updateOverdub();
        EXPECT_EQ(seq->getNumEvents(), 6);
        sig.nominator = 5.0;
        // Changes the signature without an undo step of its own, as the single undo below shows:
        // it takes back the merge and also restores the nominator from 5 to 3.
        player->setTimeSignature(sig, -1, false);
        ASSERT_TRUE(um->undo());
        EXPECT_EQ(seq->getNumEvents(), 4);
        EXPECT_EQ(seq->getTimeSignature().nominator, 3.0);
        player->stop(0);
        // The steps refer to this case's sequence and player state, so they are dropped before the
        // next case replaces the sequences.
        um->clearUndoHistory();
    }

    // The listener is a local object and has to be unregistered before it goes out of scope; the
    // player also lets go of the manager used last.
    player->setExternalUndoManager(nullptr);
    player->removeSequenceListener(&listener);
}

// Replacing the list is one undoable action that remembers both the former sequences and which of
// them was selected.
TEST_F(MidiPlayerTest, ASwappedSequenceListUndoesToTheOldListAndSelection)
{
    for (int i = 0; i < 3; ++i)
        player->addSequence(makeSequence({{60 + i, 0, 100}}), false);

    player->setAttribute(MidiPlayer::CurrentSequence, 3.0f, dispatch::DispatchType::dontSendNotification);
    const auto old = player->getSequenceListCopy();

    RunaMidiSequence::List replacement;
    replacement.add(makeSequence({{70, 0, 100}}));
    // Reuses a sequence from the old list, so the two lists share an element across the swap.
    replacement.add(old[0]);

    juce::UndoManager um;
    // The undo manager takes ownership of the action. The last argument is an index from 0, so 0
    // here reads back as 1 from the attribute.
    um.perform(new MidiPlayer::SequenceListAction(*player, replacement, 0));
    ASSERT_EQ(player->getNumSequences(), 2);
    EXPECT_EQ(player->getAttribute(MidiPlayer::CurrentSequence), 1.0f);
    EXPECT_EQ(player->getCurrentSequence(), replacement[0]);

    um.undo();
    ASSERT_EQ(player->getNumSequences(), 3);
    // The selection returns to the third sequence and not merely to the same index in a shorter
    // list.
    EXPECT_EQ(player->getCurrentSequence(), old[2]);

    // an action that outlives its player reports false
    std::unique_ptr<juce::UndoableAction> action;

    {
        // This player lives only inside the braces. The action is kept outside and must notice
        // that its target is gone instead of reaching into it.
        MidiPlayer gone(mc.get(), "Gone");
        action = std::make_unique<MidiPlayer::SequenceListAction>(gone, RunaMidiSequence::List(), -1);
    }

    EXPECT_FALSE(action->perform());
    EXPECT_FALSE(action->undo());
}

// Recording holds at most 255 unfinished notes; further note-ons are left out of the count.
TEST_F(MidiPlayerTest, OverdubCaptureStopsAt255HeldNotes)
{
    player->addSequence(makeSequence({}, 1.0), true);
    player->record(0);

    for (int i = 0; i < 300; ++i)
        player->processEvent(*std::make_unique<RunaEvent>(test::makeNote(true, i % 128, i + 1, 0)));

    EXPECT_EQ(player->getNumOverdubNotes(), 255);
}

// Controller 64 is the sustain pedal in the MIDI standard. If the player stopped while its track
// held the pedal down, notes would go on sounding, so stop() sends the matching release.
TEST_F(MidiPlayerTest, StoppingReleasesAHeldSustainPedal)
{
    auto s = makeSequence({}, 1.0);
    auto t = std::make_unique<juce::MidiMessageSequence>();
    t->addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0.0);
    s->swapCurrentTrack(std::move(t));
    player->addSequence(s, true);
    // the played events take the track's channel: track 16
    player->setAttribute(MidiPlayer::CurrentTrack, 16.0f, dispatch::DispatchType::dontSendNotification);

    player->play(0);
    processEvents({});
    auto& future = synth->getMidiProcessorChain()->getFutureBuffer();
    // Emptied between playing and stopping, so whatever is found afterwards was put there by
    // stop().
    future.clear();
    player->stop(0);

    ASSERT_EQ(future.getNumUsed(), 1);
    EXPECT_EQ(future.getEvent(0).getControllerNumber(), 64);
    EXPECT_EQ(future.getEvent(0).getValue(), 0);
    // The track wrote the pedal on channel 1. The release has to use channel 16, the one the
    // played event went out on, or the pedal would stay down there.
    EXPECT_EQ(future.getEvent(0).getChannel(), 16);
}

// Saves a player and loads the state into a second one, then checks that order, selection, speed
// and loop switch all arrive.
TEST_F(MidiPlayerTest, SavedStateRestoresSequencesAndSelection)
{
    // three pool files of 1, 2 and 3 bars, loaded in the order B, C, A
    const auto folder = test::uniqueTempFolder("midi_player_state");
    folder.createDirectory();
    juce::StringArray references;

    // The load order differs from the alphabetical one, so a restore that sorted the files by name
    // would be noticed.
    for (const auto& [name, note] : {std::pair<const char*, int>{"B", 61}, {"C", 62}, {"A", 60}})
    {
        const auto file = folder.getChildFile(juce::String(name) + ".mid");
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(960);
        juce::MidiMessageSequence t;
        t.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<std::uint8_t>(100)), 0.0);
        t.addEvent(juce::MidiMessage::noteOff(1, note), 100.0);
        // The end-of-track event sets the length, since the note itself ends at tick 100. Note 61
        // gives 3840 * (61 - 59) = 7680 ticks, or two bars.
        t.addEvent(juce::MidiMessage::endOfTrack(), 3840.0 * (note - 59));
        midi.addTrack(t);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out, 1));
        // The stream buffers its output and is still open when the file is loaded below, so the
        // data has to be pushed to disk first.
        out.flush();

        const PoolReference reference(mc.get(), file.getFullPathName(), FileHandlerBase::MidiFiles);
        ASSERT_TRUE(player->loadMidiFile(reference));
        references.add(reference.getReferenceString());
    }

    player->setAttribute(MidiPlayer::CurrentSequence, 2.0f, dispatch::DispatchType::dontSendNotification);
    player->setAttribute(MidiPlayer::PlaybackSpeed, 2.0f, dispatch::DispatchType::dontSendNotification);
    player->setAttribute(MidiPlayer::LoopEnabled, 0.0f, dispatch::DispatchType::dontSendNotification);
    auto state = player->saveToValueTree();

    MidiPlayer other(mc.get(), "Other");
    other.loadFromValueTree(state);

    ASSERT_EQ(other.getNumSequences(), 3);
    EXPECT_EQ(other.getAttribute(MidiPlayer::CurrentSequence), 2.0f);
    // Selection 2 is the second file loaded, C, whose note is 62.
    EXPECT_EQ(other.getCurrentSequence()->getReadPointer()->getEventPointer(0)->message.getNoteNumber(), 62);
    EXPECT_EQ(other.getAttribute(MidiPlayer::PlaybackSpeed), 2.0f);
    EXPECT_EQ(other.getAttribute(MidiPlayer::LoopEnabled), 0.0f);

    const int notes[] = {61, 62, 60};

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        auto s = other.getSequenceWithIndex(i);
        EXPECT_EQ(s->getLengthInQuarters(), 4.0 * (notes[i] - 59));
        EXPECT_EQ(s->getReadPointer()->getEventPointer(0)->message.getNoteNumber(), notes[i]);
        // The saved list keeps one child per sequence in load order, and each child names its pool
        // file by reference.
        EXPECT_EQ(state.getChildWithName("MidiFiles").getChild(i).getProperty("FileName").toString(), references[i]);
        EXPECT_EQ(other.getPoolReference(i).getReferenceString(), references[i]);
    }

    // without a speed the player plays at 1; without files it has none
    state.removeProperty("PlaybackSpeed", nullptr);
    state.removeChild(state.getChildWithName("MidiFiles"), nullptr);
    // Loads into a player that already has speed 2 and three sequences. Missing data must reset
    // them, not leave the former values in place.
    other.loadFromValueTree(state);
    EXPECT_EQ(other.getAttribute(MidiPlayer::PlaybackSpeed), 1.0f);
    EXPECT_EQ(other.getNumSequences(), 0);
    folder.deleteRecursively();
}

// Covers loading from the pool: tick resolution is converted, the same file can be loaded more
// than once, and edits stay with the one sequence they were made on.
TEST_F(MidiPlayerTest, PoolFilesLoadAsSequencesAndResetEdits)
{
    const auto folder = test::uniqueTempFolder("midi_player");
    folder.createDirectory();
    const auto file = folder.getChildFile("Groove.mid");

    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(480);
        juce::MidiMessageSequence t;
        t.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<std::uint8_t>(100)), 480.0);
        t.addEvent(juce::MidiMessage::noteOff(1, 64), 960.0);
        midi.addTrack(t);
        // The enclosing braces destroy the stream, which writes out its buffer, before the file is
        // loaded.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out, 1));
    }

    const PoolReference reference(mc.get(), file.getFullPathName(), FileHandlerBase::MidiFiles);
    ASSERT_TRUE(player->loadMidiFile(reference));
    ASSERT_TRUE(player->loadMidiFile(reference));
    // A file that does not exist makes the load return false and adds no sequence, so the count
    // below stays at two.
    EXPECT_FALSE(player->loadMidiFile(
        PoolReference(mc.get(), folder.getChildFile("Missing.mid").getFullPathName(), FileHandlerBase::MidiFiles)));

    ASSERT_EQ(player->getNumSequences(), 2);
    // Loading also selects: the sequence loaded last is the current one.
    EXPECT_EQ(player->getAttribute(MidiPlayer::CurrentSequence), 2.0f);
    EXPECT_EQ(player->getPoolReference(0).getReferenceString(), reference.getReferenceString());

    // 480 ticks per quarter read as 960
    const auto events = player->getCurrentSequence()->getEventList(Rate, 120.0, Format::Ticks);
    ASSERT_EQ(events.size(), 2);
    // Tick 480 at 480 ticks per quarter is one quarter into the file, which is tick 960 at the
    // resolution used here.
    EXPECT_EQ(events[0].getTimeStamp(), 960);

    // an edit of the second leaves the first alone; reset brings the file back
    player->flushEdit({}, Format::Ticks);
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 0);
    EXPECT_EQ(player->getSequenceWithIndex(0)->getNumEvents(), 2);
    player->resetCurrentSequence();
    EXPECT_EQ(player->getCurrentSequence()->getNumEvents(), 2);

    const auto state = player->saveToValueTree();
    EXPECT_EQ(state.getChildWithName("MidiFiles").getChild(1).getProperty("FileName").toString(),
              reference.getReferenceString());

    folder.deleteRecursively();
}

// Reads the written file with an independent MIDI library, so an error shared by the player's own
// writing and reading code would still show.
TEST_F(MidiPlayerTest, WrittenFilesReadBackInAnotherReader)
{
    // This only picks a free name and creates nothing; the folder has to come into being when the
    // file is saved.
    const auto project = MidiPlayer::getMidiFileFolder(mc.get()).getNonexistentChildFile("midi_player_write", "");
    const auto file = project.getChildFile("Out.mid");
    player->addSequence(makeSequence({{64, 960, 480}, {67, 2880, 240}}), true);
    ASSERT_TRUE(player->saveAsMidiFile(file.getFullPathName(), 1));
    ASSERT_TRUE(file.existsAsFile());

    // the reader is another program: the track times are summed deltas
    const auto script = project.getChildFile("read.py");
    ASSERT_TRUE(
        script.replaceWithText("import sys\n"
                               "try:\n"
                               "    import mido\n"
                               "except ImportError:\n"
                               "    print('no reader'); sys.exit(0)\n"
                               "m = mido.MidiFile(sys.argv[1])\n"
                               "print(m.ticks_per_beat, len(m.tracks))\n"
                               "for i, t in enumerate(m.tracks):\n"
                               "    tick = 0\n"
                               "    for e in t:\n"
                               "        tick += e.time\n"
                               "        if e.type == 'set_tempo': print(i, 'tempo', e.tempo, tick)\n"
                               "        if e.type == 'note_on' and e.velocity > 0: print(i, 'note', e.note, tick)\n"
                               "        if e.type == 'note_off' or (e.type == 'note_on' and e.velocity == 0):"
                               " print(i, 'off', e.note, tick)\n"));

    // the system's interpreter, which the distribution's reader is installed for
    const juce::File systemPython("/usr/bin/python3");
    // Falls back to a lookup by name where the system interpreter is not at its usual place.
    const juce::String python = systemPython.existsAsFile() ? systemPython.getFullPathName() : "python3";
    juce::ChildProcess reader;

    // A missing interpreter or library skips the test and does not fail it, as neither says
    // anything about the written file.
    if (!reader.start(juce::StringArray{python, script.getFullPathName(), file.getFullPathName()}))
        GTEST_SKIP() << "no python3";

    const auto output = reader.readAllProcessOutput().trim();

    if (output == "no reader")
        GTEST_SKIP() << "python3-mido is not installed";

    // The first line is the resolution and the number of tracks. Track 0 holds the tempo, 500000
    // microseconds per quarter or 120 BPM, and track 1 the notes: 960 + 480 = 1440 and 2880 + 240
    // = 3120.
    EXPECT_EQ(output, "960 2\n0 tempo 500000 0\n1 note 64 960\n1 off 64 1440\n1 note 67 2880\n1 off 67 3120");
    project.deleteRecursively();
}

// Whatever is written, the loop must satisfy 0 <= start <= end <= 1 with finite values, including
// in sequences of zero length or shorter than their note.
TEST_F(MidiPlayerTest, LoopSettersStayInsideTheSequenceForAnyLength)
{
    const auto none = dispatch::DispatchType::dontSendNotification;

    for (double bars : {0.0, 0.01, 1.0, 64.0})
    {
        SCOPED_TRACE(bars);
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
        player->addSequence(makeSequence({{60, 0, 240}}, bars), true);

        // The values build on each other. For example, 7 is written to the start right after -3
        // went to the end, so the setters must keep the order of the two bounds. NaN is listed
        // because it fails both comparisons of an ordinary clamp and would pass straight through.
        for (float v : {0.9f, 0.1f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            for (int index : {(int)MidiPlayer::LoopStart, (int)MidiPlayer::LoopEnd})
            {
                player->setAttribute(index, v, none);
                const float start = player->getAttribute(MidiPlayer::LoopStart);
                const float end = player->getAttribute(MidiPlayer::LoopEnd);
                EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
                EXPECT_GE(start, 0.0f);
                EXPECT_LE(end, 1.0f);
                EXPECT_LE(start, end);
            }
        }
    }
}

// The icons are checked by their bounds and by sample points inside and outside, which tells the
// shapes apart without comparing path data.
TEST(MidiPlayerBaseTypeTest, TransportIconsFillTheUnitSquare)
{
    MidiPlayerBaseType::TransportPaths f;
    EXPECT_EQ(f.getId(), "MIDI Transport");

    for (const auto* name : {"start", "stop", "record"})
    {
        SCOPED_TRACE(name);
        const auto p = f.createPath(name);
        EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
    }

    const auto start = f.createPath("start");
    EXPECT_TRUE(start.contains(0.1f, 0.5f));
    EXPECT_FALSE(start.contains(0.9f, 0.1f)) << "a triangle pointing right";
    EXPECT_TRUE(f.createPath("stop").contains(0.95f, 0.95f));
    // The point (0.97, 0.97) is about 0.66 from the centre, outside a circle of radius 0.5, while
    // the stop icon reaches almost into that corner.
    EXPECT_FALSE(f.createPath("record").contains(0.97f, 0.97f));
    // An unknown name gives an empty path.
    EXPECT_TRUE(f.createPath("pause").isEmpty());
    EXPECT_EQ(f.getIds(), juce::StringArray({"start", "stop", "record"}));
}

// Memory allocation can block the audio thread, so rendering while playing or recording must not
// allocate at all.
TEST_F(MidiPlayerTest, PlayingAndRecordingAllocateNothing)
{
    player->addSequence(makeSequence({{60, 0, 300}, {62, 480, 300}, {64, 960, 3000}}, 1.0), true);
    player->play(0);
    // Runs uncounted, so that work done only on the first block after play() does not enter the
    // total.
    render({});

    juce::AudioBuffer<float> out(2, Block);
    RunaEventBuffer none, notes;
    long numAllocations = 0;

    const auto renderCounted = [&](const RunaEventBuffer& events)
    {
        // Counts only while it is in scope, which leaves the building of the note buffers and the
        // call to record() out of the total.
        test::ScopedAllocationCounter counter;
        synth->renderBlock(out, events);
        numAllocations += counter.getNumAllocations();
    };

    // 200 blocks are 102400 samples, more than the 88200 of the one bar, so the counted stretch
    // includes the end of the sequence.
    for (int b = 0; b < 200; ++b)
        renderCounted(none);

    player->record(0);

    for (int b = 0; b < 20; ++b)
    {
        notes.clear();
        notes.addEvent(test::makeNote(true, 70, 1000 + b, 10));
        notes.addEvent(test::makeNote(false, 70, 1000 + b, 20));
        renderCounted(notes);
    }

    EXPECT_EQ(numAllocations, 0);
    // One complete note per block gives 20. This also shows that the blocks counted above really
    // recorded something.
    EXPECT_EQ(player->getNumOverdubNotes(), 20);
}

// One thread processes blocks while the test thread edits, selects, undoes and swaps lists. The
// outcome depends on timing, so the final checks are lower bounds only.
TEST_F(MidiPlayerTest, EditsWhileTheAudioThreadPlays)
{
    struct Counter : public MidiPlayer::EventRecordProcessor, public MidiPlayer::PlaybackListener
    {
        void processRecordEvent(RunaEvent& e) override
        {
            e.setVelocity(100);
            ++numRecorded;
        }

        void playbackChanged(int, MidiPlayer::PlayState) override { ++numChanges; }

        // Atomic because the counters may be raised on the audio thread while the test thread
        // reads them.
        std::atomic<int> numRecorded{0};
        std::atomic<int> numChanges{0};
    } counter;

    player->addEventRecordProcessor(&counter);
    player->addPlaybackListener(&counter);
    player->addSequence(makeSequence({{60, 0, 300}}, 1.0), true);
    player->addSequence(makeSequence({{62, 0, 300}}, 2.0), false);
    player->setUndoManager(nullptr);
    player->record(0);

    std::atomic<bool> done{false};
    std::atomic<int> numBlocks{0};
    std::thread audio(
        [&]
        {
            int b = 0;

            while (!done.load())
            {
                RunaEventBuffer buffer;
                // Even blocks press and odd blocks release; b / 2 gives both the same id, so
                // blocks 0 and 1 form note 500 and blocks 2 and 3 form note 501.
                buffer.addEvent(test::makeNote(b % 2 == 0, 64, 500 + b / 2, 5));
                synth->getMidiProcessorChain()->processBlockEvents(buffer, Block);
                ++b;
                numBlocks = b;
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        player->setAttribute(MidiPlayer::CurrentSequence, static_cast<float>(1 + i % 2),
                             dispatch::DispatchType::dontSendNotification);
        // The events are produced and handed back in samples, so the player has to convert them to
        // ticks. Starts stay below tick 3000, which with a length of 200 keeps each note inside a
        // 3840-tick bar.
        player->flushEdit(makeSequence({{60 + i % 12, (i * 37) % 3000, 200}})->getEventList(Rate, 120.0),
                          Format::Samples);
        player->updateOverdub();
        player->getRecordedEvents();

        if (i % 25 == 0)
            player->clearCurrentSequence();

        if (i % 50 == 0)
            player->addSequence(makeSequence({{65, 0, 100}}), false);

        if (i % 100 == 99)
            player->record(0);

        // undo and redo of edits and signatures, whole-list swaps
        if (i % 7 == 0)
            player->getUndoManager()->undo();

        if (i % 11 == 0)
            player->getUndoManager()->redo();

        if (i % 13 == 0)
        {
            RunaMidiSequence::TimeSignature sig;
            sig.numBars = 1.0 + i % 3;
            player->setTimeSignature(sig);
        }

        if (i % 40 == 0)
        {
            auto list = player->getSequenceListCopy();
            // Reverses a copy of the list and installs it as one undoable step, so the undo and
            // redo calls above can also swap whole lists during playback.
            std::reverse(list.begin(), list.end());
            player->getUndoManager()->perform(new MidiPlayer::SequenceListAction(*player, list, 0));
        }
    }

    // the other thread runs on until it has recorded
    for (int i = 0; i < 5000 && (numBlocks.load() < 100 || counter.numRecorded.load() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    done = true;
    // The thread uses local variables by reference and may still call the counter, so it must have
    // ended before the counter is unregistered and the locals are destroyed.
    audio.join();
    EXPECT_GE(player->getNumSequences(), 2);
    EXPECT_GT(counter.numRecorded.load(), 0);
    EXPECT_GE(counter.numChanges.load(), 3);

    player->removeEventRecordProcessor(&counter);
    player->removePlaybackListener(&counter);
}

} // namespace
} // namespace runa

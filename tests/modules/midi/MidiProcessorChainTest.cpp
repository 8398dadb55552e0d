/*
 * Drives a chain of MIDI processors block by block and checks which events come out, which wait in
 * the chain's future buffer and which are flagged as ignored. The usual path is a buffer filled by
 * runBlock, edited in place by processBlockEvents and returned, while recording processors inside
 * the chain note what they were handed. Events stamped at or past the block end move to the future
 * buffer, so many tests run several blocks in a row on the same chain and depend on that carried
 * state. Later tests cover attached notes, whole-buffer processors, ownership through the handler,
 * and restoring from a tree.
 */
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "tests/modules/core/TestModules.h"
#include "tests/modules/midi/TestMidiProcessors.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{

namespace
{
using Type = RunaEvent::Type;

// Takes plain ints so that tests can do arithmetic in the arguments, then narrows them: number,
// value and channel to 8 bits, the event id to 16. Larger values would wrap silently. Tests that
// leave out eventId get id 0, so pass one wherever notes have to be matched by id.
RunaEvent makeEvent(Type t, int number, int value, int timestamp, int eventId = 0, int channel = 1)
{
    RunaEvent e(t, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(channel));
    e.setTimeStamp(timestamp);
    e.setEventId(static_cast<std::uint16_t>(eventId));
    return e;
}

// The timer index travels in the event's channel field, so makeTimer(1, 0) addresses the processor
// whose timer index is 1.
RunaEvent makeTimer(int timerIndex, int timestamp)
{
    return makeEvent(Type::TimerEvent, 0, 0, timestamp, 0, timerIndex);
}

/** The events of a buffer with the given type, in buffer order. */
std::vector<RunaEvent> eventsOfType(const RunaEventBuffer& b, Type t)
{
    std::vector<RunaEvent> result;

    for (const auto& e : b)
        if (e.getType() == t)
            result.push_back(e);

    return result;
}
} // namespace

class MidiProcessorChainTest : public ModuleTest
{
protected:
    // Timestamps in the tests are chosen against this length: 0 to 63 lie inside a block, 64 is
    // the first sample after it.
    static constexpr int BlockSize = 64;

    // The chain owns the returned processor once it is added, so callers must not delete it unless
    // they first take it out with remove(p, false). The edit runs on the event by reference, and
    // destructions, if given, has to outlive the processor.
    RecordingMidiProcessor* addRecorder(const juce::String& id, RecordingMidiProcessor::Edit edit = {},
                                        int* destructions = nullptr)
    {
        auto* p = new RecordingMidiProcessor(mc.get(), id, std::move(edit), destructions);
        chain->getHandler()->add(p, nullptr);
        return p;
    }

    // The sibling names the processor to insert before, but whole-buffer processors are grouped at
    // the front, so the final position can differ from the one asked for.
    WholeBufferMidiProcessor* addWholeBuffer(const juce::String& id, Processor* sibling = nullptr)
    {
        auto* p = new WholeBufferMidiProcessor(mc.get(), id);
        chain->getHandler()->add(p, sibling);
        return p;
    }

    /** Runs one block over a buffer holding the given events. */
    RunaEventBuffer runBlock(std::initializer_list<RunaEvent> events = {})
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        // Processing edits the buffer in place, so the returned buffer holds the block's output
        // and not the events passed in.
        chain->processBlockEvents(b, BlockSize);
        return b;
    }

    // Built with no owner synth, which is why the chain reports itself as its parent processor.
    // The initialiser runs after the ModuleTest base is constructed, so the objects make relies on
    // exist by then.
    MidiProcessorChain* chain = make<MidiProcessorChain>("Midi Processor", nullptr);
};

//==============================================================================
TEST_F(MidiProcessorChainTest, IdentityOfTheChain)
{
    EXPECT_EQ(chain->getType().toString(), "MidiProcessorChain");
    EXPECT_EQ(chain->getName(), "Midi Processor Chain");
    EXPECT_EQ(chain->getDescription(), "chain");
    // The chain gives 1.0 for index 0 and for the arbitrary index 17 alike, so the value says
    // nothing about whether a parameter exists.
    EXPECT_FLOAT_EQ(chain->getAttribute(0), 1.0f);
    EXPECT_FLOAT_EQ(chain->getAttribute(17), 1.0f);
    EXPECT_FALSE(chain->getEditorState(Processor::Visible));
    EXPECT_EQ(chain->getColour(), juce::Colour(0xFFC65638u));
    EXPECT_EQ(chain->getOwnerSynth(), nullptr);
    EXPECT_EQ(chain->getParentProcessor(), chain);
    EXPECT_FALSE(chain->isFixNoteOnAfterNoteOffEnabled());
    EXPECT_EQ(chain->getAttachedNoteTable(), nullptr);
    ASSERT_NE(chain->getFactoryType(), nullptr);

    auto* a = addRecorder("A");
    EXPECT_EQ(chain->getNumChildren(), 1);
    EXPECT_EQ(chain->getChild(0), a);
    EXPECT_EQ(chain->getChild(1), nullptr);
    EXPECT_EQ(a->getParentProcessor(false), chain);
    // A fresh processor has timer index -1, which matches no timer event made with an index of 0
    // or above.
    EXPECT_EQ(a->getTimerIndex(), -1);
}

//==============================================================================
// Handing one event to the processors.

TEST_F(MidiProcessorChainTest, BypassedChainIgnoresOnlyTimerEvents)
{
    auto* a = addRecorder("A");
    chain->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    // A controller passes a bypassed chain unchanged, which the copy taken before the call proves.
    // The timer event below is flagged as ignored instead, and the recorder sees neither of them.
    auto cc = makeEvent(Type::Controller, 7, 100, 3);
    const auto before = cc;
    chain->processEvent(cc);
    EXPECT_EQ(cc, before);

    auto timer = makeTimer(0, 3);
    chain->processEvent(timer);
    EXPECT_TRUE(timer.isIgnored());

    EXPECT_EQ(a->getNumRecorded(), 0);
}

TEST_F(MidiProcessorChainTest, BypassedProcessorKeepsItsTimerEventsFromLaterProcessors)
{
    auto* a = addRecorder("A");
    auto* b = addRecorder("B");
    a->setTimerIndex(1);
    a->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    struct Case
    {
        int channel;
        bool reachesB;
    };

    // A owns timer 1 and is bypassed. The event for timer 1 is therefore ignored at A and does not
    // reach B, while the one for timer 2 is not A's and travels on to B.
    for (const auto& c : {Case{1, false}, Case{2, true}})
    {
        SCOPED_TRACE(c.channel);
        b->clearRecorded();

        auto timer = makeTimer(c.channel, 0);
        chain->processEvent(timer);

        EXPECT_EQ(timer.isIgnored(), !c.reachesB);
        EXPECT_EQ(b->getNumRecorded(), c.reachesB ? 1 : 0);
        EXPECT_EQ(a->getNumRecorded(), 0);
    }
}

TEST_F(MidiProcessorChainTest, EventIgnoredByAProcessorSkipsTheRest)
{
    // Ignoring only sets a flag on the event. The chain has to test that flag between processors,
    // or B would still record the note.
    addRecorder("A", [](RecordingMidiProcessor&, RunaEvent& e) { e.ignoreEvent(true); });
    auto* b = addRecorder("B");

    // a bypassed processor later in the list still applies its timer rule
    auto* c = addRecorder("C");
    c->setTimerIndex(0);
    c->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    auto note = makeEvent(Type::NoteOn, 60, 100, 0, 1);
    chain->processEvent(note);

    EXPECT_TRUE(note.isIgnored());
    EXPECT_EQ(b->getNumRecorded(), 0);
}

TEST_F(MidiProcessorChainTest, ProcessorsSeeEditsOfEarlierOnes)
{
    // The edit changes the caller's event itself, so the new number 72 shows up both in B's record
    // and in the block's output.
    addRecorder("A", [](RecordingMidiProcessor&, RunaEvent& e) { e.setNumber(72); });
    auto* b = addRecorder("B");

    const auto out = runBlock({makeEvent(Type::NoteOn, 60, 100, 5, 1)});

    ASSERT_EQ(b->getNumRecorded(), 1);
    EXPECT_EQ(b->getRecorded(0).getNumber(), 72);
    ASSERT_EQ(out.getNumUsed(), 1);
    EXPECT_EQ(out.getEvent(0).getNumber(), 72);
}

//==============================================================================
// The future buffer.

TEST_F(MidiProcessorChainTest, ScheduledEventArrivesInItsBlock)
{
    // The timestamp is 3 * 64 + 10 = 202. Every block that passes takes 64 off, giving 138, 74 and
    // then 10, so the event is still waiting after three blocks and comes out in the fourth at
    // sample 10.
    chain->addArtificialEvent(makeEvent(Type::Controller, 1, 64, 3 * BlockSize + 10));

    for (int block = 1; block <= 3; ++block)
    {
        SCOPED_TRACE(block);
        EXPECT_TRUE(runBlock().isEmpty());
        EXPECT_EQ(chain->getFutureBuffer().getNumUsed(), 1);
    }

    const auto fourth = runBlock();
    ASSERT_EQ(fourth.getNumUsed(), 1);
    EXPECT_EQ(fourth.getEvent(0).getTimeStamp(), 10);
    EXPECT_TRUE(chain->getFutureBuffer().isEmpty());
}

TEST_F(MidiProcessorChainTest, IncomingEventsBeyondTheBlockAreKeptForTheNext)
{
    auto* a = addRecorder("A");

    // The note-off at 70 lies past the block end. It still runs through the processors now, then
    // waits with its time reduced to 70 - 64 = 6. Processing it again on delivery would apply each
    // edit twice, hence the unchanged count after the second block.
    const auto first = runBlock({makeEvent(Type::NoteOn, 60, 100, 10, 1), makeEvent(Type::NoteOff, 60, 0, 70, 1)});
    ASSERT_EQ(first.getNumUsed(), 1);
    EXPECT_TRUE(first.getEvent(0).isNoteOn());
    EXPECT_EQ(a->getNumRecorded(), 2); // both were processed in the first block

    const auto second = runBlock();
    ASSERT_EQ(second.getNumUsed(), 1);
    EXPECT_TRUE(second.getEvent(0).isNoteOff());
    EXPECT_EQ(second.getEvent(0).getTimeStamp(), 70 - BlockSize);
    EXPECT_EQ(a->getNumRecorded(), 2); // and not again
}

TEST_F(MidiProcessorChainTest, ArtificialEventsInsideTheBlockSkipTheProcessors)
{
    // A schedules an artificial controller for every note-on, inside this
    // block and beyond it
    auto* a = addRecorder("A",
                          [](RecordingMidiProcessor& self, RunaEvent& e)
                          {
                              // Events other than note-ons are left alone, so a single note-on
                              // schedules exactly one pair of controllers.
                              if (!e.isNoteOn())
                                  return;

                              auto* owner = dynamic_cast<MidiProcessorChain*>(self.getParentProcessor(false));
                              // The note-on sits at 10, so the first controller gets 14 and leaves
                              // with this block. The second gets 10 + 64 = 74 and leaves with the
                              // next one at 10. Reusing cc for both works because the buffer keeps
                              // its own copy of the first.
                              auto cc = makeEvent(Type::Controller, 1, 1, e.getTimeStamp() + 4);
                              cc.setArtificial();
                              owner->addArtificialEvent(cc);
                              cc.setTimeStamp(e.getTimeStamp() + BlockSize);
                              owner->addArtificialEvent(cc);
                          });

    const auto out = runBlock({makeEvent(Type::NoteOn, 60, 100, 10, 1)});

    EXPECT_EQ(a->getNumRecorded(), 1);
    ASSERT_EQ(out.getNumUsed(), 2);
    EXPECT_TRUE(out.getEvent(1).isController());
    EXPECT_TRUE(out.getEvent(1).isArtificial());
    EXPECT_EQ(out.getEvent(1).getTimeStamp(), 14);

    const auto next = runBlock();
    ASSERT_EQ(next.getNumUsed(), 1);
    EXPECT_EQ(next.getEvent(0).getTimeStamp(), 10);
    EXPECT_EQ(a->getNumRecorded(), 1);
}

TEST_F(MidiProcessorChainTest, FullFutureBufferLosesFurtherEvents)
{
    // All timestamps start at the block size and rise, so no event is due yet, and the modulo
    // keeps the controller value within 0 to 127. Ten more events are added than there are places,
    // and the count stops at BufferSize.
    for (int i = 0; i < RunaEventBuffer::BufferSize + 10; ++i)
        chain->addArtificialEvent(makeEvent(Type::Controller, 1, i % 128, BlockSize + i));

    EXPECT_EQ(chain->getFutureBuffer().getNumUsed(), RunaEventBuffer::BufferSize);
}

//==============================================================================
// Dropping a note-off that precedes its own scheduled note-on.

TEST_F(MidiProcessorChainTest, ScheduledNoteOffBeforeItsNoteOn)
{
    for (const bool fix : {true, false})
    {
        SCOPED_TRACE(fix);
        chain->setFixNoteOnAfterNoteOff(fix);
        // Both passes share one chain, so anything left in the future buffer would be counted in
        // the second pass.
        chain->getFutureBuffer().clear();

        chain->addArtificialEvent(makeEvent(Type::NoteOn, 60, 100, 1000, 7));
        chain->addArtificialEvent(makeEvent(Type::NoteOff, 60, 0, 500, 7));

        int noteOns = 0, noteOffs = 0, ignoredNoteOns = 0;

        // Twenty blocks cover 1280 samples, enough for the events at 500 and 1000 to come due.
        for (int block = 0; block < 20; ++block)
        {
            // The loop keeps the returned temporary buffer alive until it ends, so the references
            // into it stay valid.
            for (const auto& e : runBlock())
            {
                noteOns += e.isNoteOn() ? 1 : 0;
                noteOffs += e.isNoteOff() ? 1 : 0;
                ignoredNoteOns += e.isNoteOn() && e.isIgnored() ? 1 : 0;

                if (!fix)
                {
                    // Without the fix both events keep their times: 500 falls in block 7 at sample
                    // 52 (7 * 64 = 448), and 1000 in block 15 at sample 40 (15 * 64 = 960).
                    const int scheduled = e.isNoteOn() ? 1000 : 500;
                    EXPECT_EQ(block, scheduled / BlockSize);
                    EXPECT_EQ(e.getTimeStamp(), scheduled % BlockSize);
                }
            }
        }

        EXPECT_EQ(noteOns, 1);
        // With the fix the early note-off is dropped, and its note-on still comes out at its time
        // but flagged as ignored. A consumer of the buffer must therefore check the flag and not
        // just the event type.
        EXPECT_EQ(noteOffs, fix ? 0 : 1);
        EXPECT_EQ(ignoredNoteOns, fix ? 1 : 0);
    }
}

TEST_F(MidiProcessorChainTest, NoteOffInTheBlockCancelsItsLaterScheduledNoteOn)
{
    chain->setFixNoteOnAfterNoteOff(true);
    auto* a = addRecorder("A");

    // Two note-ons at the same time, differing in id and number, show that the cancelling goes by
    // event id and leaves the unrelated one alone.
    chain->addArtificialEvent(makeEvent(Type::NoteOn, 60, 100, 200, 9));
    chain->addArtificialEvent(makeEvent(Type::NoteOn, 61, 100, 200, 10));

    const auto out = runBlock({makeEvent(Type::NoteOff, 60, 0, 20, 9)});

    // The note-off stays in the buffer with its ignored flag set, and that happens before the
    // processors run, so A records nothing.
    ASSERT_EQ(out.getNumUsed(), 1);
    EXPECT_TRUE(out.getEvent(0).isIgnored());
    EXPECT_EQ(a->getNumRecorded(), 0);

    const auto& future = chain->getFutureBuffer();
    ASSERT_EQ(future.getNumUsed(), 2);

    // The cancelled note-on is not removed from the future buffer, so both entries remain and just
    // the one with id 9 carries the flag.
    for (const auto& e : future)
        EXPECT_EQ(e.isIgnored(), e.getEventId() == 9);
}

//==============================================================================
// Attached notes.

TEST_F(MidiProcessorChainTest, AttachingNeedsTheNoteOnFix)
{
    // The table of attached notes exists only while the fix is switched on. Until then there is
    // nowhere to store the pair, and attachNote reports this by returning false.
    EXPECT_FALSE(chain->attachNote(1, 2));

    chain->setFixNoteOnAfterNoteOff(true);
    ASSERT_NE(chain->getAttachedNoteTable(), nullptr);
    EXPECT_TRUE(chain->attachNote(1, 2));
    EXPECT_EQ(chain->getAttachedNoteTable()->count, 1);

    // switching it on again starts with an empty table
    chain->setFixNoteOnAfterNoteOff(true);
    EXPECT_EQ(chain->getAttachedNoteTable()->count, 0);

    chain->setFixNoteOnAfterNoteOff(false);
    EXPECT_EQ(chain->getAttachedNoteTable(), nullptr);
    EXPECT_FALSE(chain->attachNote(1, 2));
}

TEST_F(MidiProcessorChainTest, AttachedNoteTableLimits)
{
    chain->setFixNoteOnAfterNoteOff(true);
    // The table pointer is null until the fix is on, so this reference has to be taken after the
    // switch.
    const auto& table = *chain->getAttachedNoteTable();

    // fifteen places per anchor
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(chain->attachNote(1, static_cast<std::uint16_t>(100 + i))) << i;

    // A row has sixteen places: 0 to 14 take attached ids and 15 holds the anchor. Ids 100 to 114
    // fill the row for anchor 1, so 200 is refused and no second row is opened for it.
    EXPECT_FALSE(chain->attachNote(1, 200));
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.ids[0][14], 114);
    EXPECT_EQ(table.ids[0][15], 1);

    // 255 entries
    for (int anchor = 2; anchor <= 255; ++anchor)
        EXPECT_TRUE(chain->attachNote(static_cast<std::uint16_t>(anchor), 300)) << anchor;

    // Anchor 1 plus the 254 anchors from 2 to 255 make 255 rows. A further anchor is refused and
    // the count stays put, but anchor 255 has used just one of its fifteen places and can still
    // take another id.
    EXPECT_EQ(table.count, 255);
    EXPECT_FALSE(chain->attachNote(999, 300));
    EXPECT_EQ(table.count, 255);

    // existing entries still take attached ids
    EXPECT_TRUE(chain->attachNote(255, 301));
}

TEST_F(MidiProcessorChainTest, AnchorNoteOffEndsItsAttachedNotes)
{
    chain->setFixNoteOnAfterNoteOff(true);
    auto* a = addRecorder("A");

    ASSERT_TRUE(chain->attachNote(5, 6));
    ASSERT_TRUE(chain->attachNote(5, 8));

    // Value 64 and channel 2 differ from what the other tests use, so a copy that fell back to
    // defaults instead of following the anchor's note-off would show up below.
    const auto out = runBlock({makeEvent(Type::NoteOff, 60, 64, 30, 5, 2)});

    const auto offs = eventsOfType(out, Type::NoteOff);
    ASSERT_EQ(offs.size(), 3u);
    EXPECT_EQ(offs[0].getEventId(), 5);

    // The copies follow the anchor in the order in which the notes were attached. They take over
    // time, number, value and channel, and differ in the event id and the artificial flag.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(offs[i].getEventId(), i == 1 ? 6 : 8);
        EXPECT_TRUE(offs[i].isArtificial());
        EXPECT_EQ(offs[i].getTimeStamp(), 30);
        EXPECT_EQ(offs[i].getNumber(), 60);
        EXPECT_EQ(offs[i].getValue(), 64);
        EXPECT_EQ(offs[i].getChannel(), 2);
    }

    // the copies are processed like every other event of the block
    EXPECT_EQ(a->getNumRecorded(), 3);
    EXPECT_EQ(chain->getAttachedNoteTable()->count, 0);

    // The anchor's entry was used up by the first note-off, so repeating the event yields no
    // further copies.
    const auto again = runBlock({makeEvent(Type::NoteOff, 60, 64, 30, 5)});
    EXPECT_EQ(again.getNumUsed(), 1);
}

TEST_F(MidiProcessorChainTest, ChainedAttachmentsEndTogether)
{
    chain->setFixNoteOnAfterNoteOff(true);

    ASSERT_TRUE(chain->attachNote(20, 21)); // entry 0, removed last
    ASSERT_TRUE(chain->attachNote(1, 2));
    ASSERT_TRUE(chain->attachNote(2, 3));
    ASSERT_TRUE(chain->attachNote(3, 4));

    // The note-off for 1 produces one for 2, which is itself an anchor and produces one for 3, and
    // that leads to 4. Generated note-offs therefore have to be looked up in the table as well, or
    // notes 3 and 4 would hang.
    const auto out = runBlock({makeEvent(Type::NoteOff, 60, 0, 0, 1)});

    std::vector<int> ids;

    for (const auto& e : eventsOfType(out, Type::NoteOff))
        ids.push_back(e.getEventId());

    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));

    // the entry that was moved into a freed place is intact
    const auto& table = *chain->getAttachedNoteTable();
    ASSERT_EQ(table.count, 1);
    // Place 15 still holds anchor 20 and place 0 its attached id 21. The zero in place 1 shows
    // that no id from the removed entries was left in this row.
    EXPECT_EQ(table.ids[0][15], 20);
    EXPECT_EQ(table.ids[0][0], 21);
    EXPECT_EQ(table.ids[0][1], 0);
}

TEST_F(MidiProcessorChainTest, IgnoredAnchorNoteOffKeepsItsEntry)
{
    chain->setFixNoteOnAfterNoteOff(true);
    ASSERT_TRUE(chain->attachNote(5, 6));

    auto off = makeEvent(Type::NoteOff, 60, 0, 0, 5);
    off.ignoreEvent(true);

    // The ignored note-off still leaves with the block, but it must not count as the end of the
    // anchor, so no copy for id 6 appears and the entry waits for a real note-off.
    EXPECT_EQ(runBlock({off}).getNumUsed(), 1);
    EXPECT_EQ(chain->getAttachedNoteTable()->count, 1);
}

//==============================================================================
// All notes off.

TEST_F(MidiProcessorChainTest, AllNotesOffRequestReplacesTheNextBlock)
{
    chain->setFixNoteOnAfterNoteOff(true);
    ASSERT_TRUE(chain->attachNote(5, 6));
    auto* a = addRecorder("A");

    // The request only sets a flag; the work is done by the next processBlockEvents call, which
    // also clears it.
    chain->requestAllNotesOff();
    EXPECT_TRUE(chain->isAllNotesOffRequested());

    // Both incoming events are thrown away, including the note-off for anchor 5, which would
    // otherwise have produced one for id 6.
    const auto out = runBlock({makeEvent(Type::NoteOn, 60, 100, 3, 1), makeEvent(Type::NoteOff, 60, 0, 9, 5)});

    ASSERT_EQ(out.getNumUsed(), 1);
    const auto e = out.getEvent(0);
    EXPECT_TRUE(e.isAllNotesOff());
    EXPECT_EQ(e.getNumber(), 0);
    EXPECT_EQ(e.getValue(), 0);
    EXPECT_EQ(e.getChannel(), 1);
    EXPECT_EQ(e.getTimeStamp(), 0);
    // The replacement event itself goes through the processors, so they get the chance to reset
    // their own note state.
    EXPECT_EQ(a->getNumRecorded(), 1);

    EXPECT_FALSE(chain->isAllNotesOffRequested());
    EXPECT_EQ(chain->getAttachedNoteTable()->count, 0);
    // The anchor place is zeroed too, so the row holds no stale id that a later lookup could
    // match.
    EXPECT_EQ(chain->getAttachedNoteTable()->ids[0][15], 0);

    // The request covers a single block. This note-on passes normally and is A's second record,
    // after the all-notes-off at index 0.
    EXPECT_EQ(runBlock({makeEvent(Type::NoteOn, 62, 100, 3, 2)}).getNumUsed(), 1);
    EXPECT_TRUE(a->getRecorded(1).isNoteOn());
}

//==============================================================================
// Whole-buffer processors.

TEST_F(MidiProcessorChainTest, WholeBufferEventsAtTheBlockEndMoveBackOneSample)
{
    auto* w = addWholeBuffer("Player");
    // Events queued at or past the block end are moved back by one sample before they are sorted
    // into blocks. So 64 becomes 63 and still fits this block, while 69 becomes 68 and waits as 68
    // - 64 = 4.
    w->queue(makeEvent(Type::NoteOn, 60, 100, BlockSize, 1));
    w->queue(makeEvent(Type::NoteOn, 61, 100, BlockSize + 5, 2));

    const auto out = runBlock();
    ASSERT_EQ(out.getNumUsed(), 1);
    EXPECT_EQ(out.getEvent(0).getNumber(), 60);
    EXPECT_EQ(out.getEvent(0).getTimeStamp(), BlockSize - 1);

    ASSERT_EQ(chain->getFutureBuffer().getNumUsed(), 1);
    EXPECT_EQ(chain->getFutureBuffer().getEvent(0).getTimeStamp(), 4);

    const auto next = runBlock();
    ASSERT_EQ(next.getNumUsed(), 1);
    EXPECT_EQ(next.getEvent(0).getNumber(), 61);
    EXPECT_EQ(next.getEvent(0).getTimeStamp(), 4);
}

TEST_F(MidiProcessorChainTest, WholeBufferProcessorsRunEvenWhenBypassed)
{
    auto* w = addWholeBuffer("Player");
    w->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    w->queue(makeEvent(Type::Controller, 1, 1, 0));

    EXPECT_EQ(runBlock().getNumUsed(), 1);
    // The bypass does not stop the per-block call, so a whole-buffer processor has to handle its
    // own bypassed state. The per-event call is not made here.
    EXPECT_EQ(w->numBlocks, 1);
    EXPECT_EQ(w->numProcessed, 0);
}

TEST_F(MidiProcessorChainTest, WholeBufferProcessorsMoveToTheFront)
{
    auto* a = addRecorder("A");
    auto* b = addRecorder("B");
    auto* w1 = addWholeBuffer("W1");
    // Asking for a place before B does not put W2 there. It joins the whole-buffer group behind
    // W1, ahead of A.
    auto* w2 = addWholeBuffer("W2", b);
    auto* c = addRecorder("C", {});

    std::vector<Processor*> order;

    for (int i = 0; i < chain->getNumChildren(); ++i)
        order.push_back(chain->getChild(i));

    EXPECT_EQ(order, (std::vector<Processor*>{w1, w2, a, b, c}));
    EXPECT_EQ(chain->getNumWholeBufferProcessors(), 2);

    chain->getHandler()->remove(w1);
    // The count has to drop along with the removal. It tells how many children at the front work
    // on whole buffers, and a stale 2 would include A, which handles single events.
    EXPECT_EQ(chain->getNumWholeBufferProcessors(), 1);
    EXPECT_EQ(chain->getChild(0), w2);

    w2->queue(makeEvent(Type::Controller, 1, 1, 0));
    EXPECT_EQ(runBlock().getNumUsed(), 1);
    EXPECT_EQ(w2->numBlocks, 1);
}

TEST_F(MidiProcessorChainTest, AddingHoldsTheDispatchRootSuspended)
{
    // Uses wantsWholeBuffer, which the chain asks while adding a processor, to sample the
    // dispatcher's state at that moment. A call made from a base constructor would not reach this
    // override, so the samples come from after construction. The list is mutable because the
    // method is const.
    struct Probe : public WholeBufferMidiProcessor
    {
        Probe(MainController* m, const juce::String& id) : WholeBufferMidiProcessor(m, id), mcOfTest(m) {}

        bool wantsWholeBuffer() const override
        {
            seen.push_back(mcOfTest->getRootDispatcher().getState());
            return true;
        }

        MainController* mcOfTest;
        mutable std::vector<dispatch::State> seen;
    };

    addRecorder("A");
    auto* probe = new Probe(mc.get(), "P");
    chain->getHandler()->add(probe, nullptr);

    // Without any sample the loop below would pass without checking anything.
    ASSERT_FALSE(probe->seen.empty());

    for (auto state : probe->seen)
        EXPECT_EQ(state, dispatch::State::Suspended);

    EXPECT_EQ(mc->getRootDispatcher().getState(), dispatch::State::Running);
}

//==============================================================================
// The handler.

TEST_F(MidiProcessorChainTest, HandlerAddsBeforeSiblingAndRemoves)
{
    struct Recorder : Chain::Handler::Listener
    {
        void handlerChanged(EventType t, Processor* p) override { events.push_back({t, p}); }
        std::vector<std::pair<EventType, Processor*>> events;
    } listener;

    chain->getHandler()->addListener(&listener);

    auto* a = addRecorder("A");
    // Created by hand because addRecorder appends, and this one has to go in front of A.
    auto* b = new RecordingMidiProcessor(mc.get(), "B");
    chain->getHandler()->add(b, a);

    // The stranger lives on the stack and is not added to the chain. It serves as an unknown
    // sibling, so C ends up last.
    RecordingMidiProcessor stranger(mc.get(), "Stranger");
    auto* c = new RecordingMidiProcessor(mc.get(), "C");
    chain->getHandler()->add(c, &stranger); // a sibling outside the chain means the end

    EXPECT_EQ(chain->getChild(0), b);
    EXPECT_EQ(chain->getChild(1), a);
    EXPECT_EQ(chain->getChild(2), c);

    // Passing false takes A out without deleting it. Ownership returns to the test, which has to
    // delete A itself further down.
    chain->getHandler()->remove(a, false);
    EXPECT_EQ(chain->getNumChildren(), 2);
    EXPECT_EQ(chain->getHandler()->getProcessor(5), nullptr);

    using E = Chain::Handler::Listener::EventType;
    // Three additions and one removal. The removal is reported as ProcessorDeleted even though the
    // object lives on, so a listener cannot conclude from the event that the pointer is dead.
    ASSERT_EQ(listener.events.size(), 4u);
    EXPECT_EQ(listener.events[0], std::make_pair(E::ProcessorAdded, static_cast<Processor*>(a)));
    EXPECT_EQ(listener.events[3], std::make_pair(E::ProcessorDeleted, static_cast<Processor*>(a)));

    // not deleted: still usable
    EXPECT_EQ(a->getId(), "A");
    delete a;

    // The listener is a local variable while the chain lives on in the fixture, so it has to be
    // unregistered before it goes out of scope.
    chain->getHandler()->removeListener(&listener);
}

TEST_F(MidiProcessorChainTest, ClearAndDestructionDeleteTheProcessors)
{
    // The processors write to this local counter when they are destroyed, so the test has to wait
    // for the last of them before it returns.
    int destroyed = 0;
    addRecorder("A", {}, &destroyed);
    addRecorder("B", {}, &destroyed);

    chain->getHandler()->clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(chain->getNumChildren(), 0);

    addRecorder("C", {}, &destroyed);
    addWholeBuffer("W");

    modules.clear(); // the chain goes; its processors are deleted later
    chain = nullptr;

    // Destroying the chain only schedules the deletion of its processors. The deferred jobs are
    // flushed first, then the test waits for the count to go from 2 to 3; W has no counter and is
    // not included.
    EXPECT_TRUE(flushDeferredJobs());
    EXPECT_TRUE(runUntil([&] { return destroyed == 3; }));
}

TEST_F(MidiProcessorChainTest, ProcessorsArePreparedWithTheChain)
{
    auto* a = addRecorder("A");
    EXPECT_EQ(a->numPrepareCalls, 1) << "added processors take the chain's settings, prepared or not";
    EXPECT_EQ(a->getSampleRate(), chain->getSampleRate());

    // Preparing the chain passes the call on to processors already in it, hence A's second call. B
    // joins afterwards and gets the stored 48000 and 256 with its one call on being added.
    chain->prepareToPlay(48000.0, 256);
    EXPECT_EQ(a->numPrepareCalls, 2);
    EXPECT_EQ(a->getSampleRate(), 48000.0);
    EXPECT_EQ(a->getBlockSize(), 256);

    auto* b = addRecorder("B");
    EXPECT_EQ(b->numPrepareCalls, 1);
    EXPECT_EQ(b->getSampleRate(), 48000.0);
    EXPECT_EQ(b->getBlockSize(), 256);
}

TEST_F(MidiProcessorChainTest, LiveChainPassesItsLiveFlag)
{
    // The flag is set before adding, so A can only have taken it over while being added. Removal
    // clears it again, which matters for a processor that lives on outside the chain.
    chain->setLive(true);
    auto* a = addRecorder("A");
    EXPECT_TRUE(a->isLive());

    chain->getHandler()->remove(a, false);
    EXPECT_FALSE(a->isLive());
    delete a;
}

//==============================================================================
// State through the chain's factory.

TEST_F(MidiProcessorChainTest, RestoresTransposersFromTheTree)
{
    auto* t = new Transposer(mc.get(), "Up");
    t->setAttribute(Transposer::TransposeAmount, 7.0f, dispatch::DispatchType::dontSendNotification);
    chain->getHandler()->add(t, nullptr);
    chain->getHandler()->add(new Transposer(mc.get(), "Down"), nullptr);

    const auto tree = chain->saveToValueTree();

    // A second, empty chain is used, so its children can only come from the tree. Its factory
    // rebuilds them by type name, in the saved order.
    auto* restored = make<MidiProcessorChain>("Midi Processor", nullptr);
    restored->loadFromValueTree(tree);

    ASSERT_EQ(restored->getNumChildren(), 2);
    EXPECT_EQ(restored->getChild(0)->getId(), "Up");
    EXPECT_EQ(restored->getChild(0)->getType().toString(), "Transposer");
    EXPECT_FLOAT_EQ(restored->getChild(0)->getAttribute(0), 7.0f);
    EXPECT_EQ(restored->getChild(1)->getId(), "Down");
    // Down was saved without a change, so it returns with an amount of 0 and does not pick up the
    // 7 that belongs to Up.
    EXPECT_FLOAT_EQ(restored->getChild(1)->getAttribute(0), 0.0f);
}

} // namespace test
} // namespace runa

/*
 * Exercises a fixed buffer of 256 RunaEvent slots that addEvent() keeps in time order, with equal
 * times in order of insertion. Events enter singly, from JUCE MIDI messages or from other buffers,
 * and leave through popEvent(), clear() or the two move calls, which zero the slots they vacate.
 * insertEventAt(), copyFrom() and writes through begin() go by position instead, so they can leave
 * the order broken until sortTimeStamps() runs. The tests give events numbered ids, so that a list
 * of ids shows which event went where.
 */
#include "core/events/RunaEventBuffer.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <climits>
#include <random>
#include <vector>

namespace runa
{
namespace
{

using Type = RunaEvent::Type;

/** A note-on whose event id tells which insertion it was. */
RunaEvent note(int timeStamp, int id)
{
    // Type, number, velocity and channel are the same in all these events, so two of them differ
    // just in time and id.
    RunaEvent e(Type::NoteOn, 60, 100, 1);
    e.setTimeStamp(timeStamp);
    e.setEventId(static_cast<std::uint16_t>(id));
    return e;
}

// The range loop covers the used events alone, so stale slots above the count do not show up in
// the list.
std::vector<int> timeStampsOf(const RunaEventBuffer& b)
{
    std::vector<int> t;
    for (const auto& e : b)
        t.push_back(e.getTimeStamp());
    return t;
}

std::vector<int> idsOf(const RunaEventBuffer& b)
{
    std::vector<int> ids;
    for (const auto& e : b)
        ids.push_back(e.getEventId());
    return ids;
}

// Ids follow the order of the list and not the order of time: {10, 5, 10, 0} gets ids 1, 2, 3, 4
// but is stored as 4, 2, 1, 3.
RunaEventBuffer bufferWith(std::initializer_list<int> timeStamps)
{
    RunaEventBuffer b;
    int id = 1;
    for (int t : timeStamps)
        b.addEvent(note(t, id++));
    return b;
}

// Reads past the used count on purpose, as getEvent() returns the raw slot there. A failed ASSERT
// leaves just this helper, so the calling test carries on.
void expectSlotsZeroFrom(const RunaEventBuffer& b, int first)
{
    for (int i = first; i < RunaEventBuffer::BufferSize; ++i)
        ASSERT_EQ(b.getEvent(i), RunaEvent()) << "slot " << i;
}

} // namespace

TEST(RunaEventBuffer, StartsEmptyAndZeroed)
{
    RunaEventBuffer b;
    EXPECT_EQ(b.getNumUsed(), 0);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getMinTimeStamp(), 0);
    EXPECT_EQ(b.getMaxTimeStamp(), 0);
    EXPECT_TRUE(b.timeStampsAreSorted());
    expectSlotsZeroFrom(b, 0);
    EXPECT_EQ(b.begin(), b.end());
}

TEST(RunaEventBuffer, OrderedInsertionKeepsInsertionOrderForEqualTimeStamps)
{
    auto b = bufferWith({10, 5, 10, 0});
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 5, 10, 10}));
    EXPECT_EQ(idsOf(b), (std::vector<int>{4, 2, 1, 3}));

    RunaEventBuffer same;
    // Even ids get time 7 and odd ids time 3. The result must be 1, 3, 5 up to 19, then 0, 2, 4 up
    // to 18, which holds only if an equal time is placed after those already present.
    for (int i = 0; i < 20; ++i)
        same.addEvent(note(i % 2 == 0 ? 7 : 3, i));

    EXPECT_EQ(same.getNumUsed(), 20);
    EXPECT_TRUE(same.timeStampsAreSorted());
    std::vector<int> expected;
    for (int i = 1; i < 20; i += 2)
        expected.push_back(i);
    for (int i = 0; i < 20; i += 2)
        expected.push_back(i);
    EXPECT_EQ(idsOf(same), expected);
    EXPECT_EQ(same.getMinTimeStamp(), 3);
    EXPECT_EQ(same.getMaxTimeStamp(), 7);
}

TEST(RunaEventBuffer, OrderingReadsTheMaskedTimeStamp)
{
    RunaEventBuffer b;
    b.addEvent(note(5, 1));
    // The stored value is larger than 5, but reads keep just the low 28 bits. An ordering based on
    // the raw word would put this event last.
    b.addEvent(note(0x10000001, 2)); // reads as 1
    EXPECT_EQ(idsOf(b), (std::vector<int>{2, 1}));
    EXPECT_EQ(b.getMinTimeStamp(), 1);

    auto flagged = note(3, 3);
    flagged.setArtificial();
    flagged.ignoreEvent(true);
    b.addEvent(flagged); // the flags do not take part in the ordering
    EXPECT_EQ(idsOf(b), (std::vector<int>{2, 3, 1}));
}

TEST(RunaEventBuffer, RandomInsertionsStaySortedAndStable)
{
    // The fixed seed repeats the same sequence on each run. With 256 events and just 40 possible
    // times, ties are certain to occur.
    std::mt19937 rng(1234);
    RunaEventBuffer b;
    std::vector<std::pair<int, int>> reference; // (timestamp, id)

    for (int i = 0; i < 256; ++i)
    {
        const int t = static_cast<int>(rng() % 40);
        b.addEvent(note(t, i));
        reference.emplace_back(t, i);
    }

    // A stable sort keeps equal times in order of arrival, which is exactly the promise that
    // addEvent() makes, so the two sequences must match one for one.
    std::stable_sort(reference.begin(), reference.end(), [](auto& x, auto& y) { return x.first < y.first; });

    ASSERT_EQ(b.getNumUsed(), 256);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ(b.getEvent(i).getTimeStamp(), reference[static_cast<size_t>(i)].first);
        EXPECT_EQ(b.getEvent(i).getEventId(), reference[static_cast<size_t>(i)].second);
    }
}

TEST(RunaEventBuffer, OverflowAt256)
{
    RunaEventBuffer b;
    // Times fall from 256 to 1, so each event goes in at the front and shifts the others. Id 0,
    // with time 256, ends up in slot 255.
    for (int i = 0; i < 256; ++i)
        b.addEvent(note(256 - i, i));

    ASSERT_EQ(b.getNumUsed(), 256);
    const RunaEventBuffer before = b;

    // A full buffer drops the newcomer whether it belongs at the front, at the end or at a given
    // index, or comes from a MIDI message. Nothing already stored is pushed out to make room.
    b.addEvent(note(0, 999));
    b.addEvent(note(1000, 998));
    b.insertEventAt(note(0, 997), 0);
    b.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)1), 0);

    EXPECT_EQ(b.getNumUsed(), 256);
    EXPECT_EQ(b, before);
    EXPECT_EQ(b.getEvent(255).getEventId(), 0);
}

TEST(RunaEventBuffer, InsertEventAt)
{
    RunaEventBuffer b;
    b.insertEventAt(note(50, 1), 7); // empty buffer: slot 0
    EXPECT_EQ(b.getNumUsed(), 1);
    EXPECT_EQ(b.getEvent(0).getEventId(), 1);

    // The ids grow from 1 to 2, 1, then 2, 3, 1, then 2, 3, 1, 4. The last index equals the count
    // of 3 and so appends.
    b.insertEventAt(note(10, 2), 0);
    b.insertEventAt(note(30, 3), 1);
    b.insertEventAt(note(90, 4), 3);
    EXPECT_EQ(idsOf(b), (std::vector<int>{2, 3, 1, 4}));

    // an event of the buffer itself can be inserted
    b.insertEventAt(*b.begin(), 2);
    // The source sits in slot 0 of the same array that is being shifted, and it must arrive
    // intact. Its time of 10 now follows 30: the index decides the place here, not the time.
    EXPECT_EQ(idsOf(b), (std::vector<int>{2, 3, 2, 1, 4}));
}

TEST(RunaEventBuffer, AddEventFromMidiMessage)
{
    RunaEventBuffer b;
    auto m = juce::MidiMessage::noteOn(2, 64, (juce::uint8)90);
    m.setTimeStamp(999.0); // replaced by the sample number
    b.addEvent(m, 20);
    // A negative sample number is clamped to 0, so this event sorts ahead of the one at 20
    // although it was added later.
    b.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), -3);
    b.addEvent(juce::MidiMessage::midiClock(), 10); // converts to Empty: inserted too
    b.addEvent(juce::MidiMessage::noteOff(2, 64), INT_MAX);

    ASSERT_EQ(b.getNumUsed(), 4);
    EXPECT_EQ(b.getEvent(0).getType(), Type::Controller);
    EXPECT_EQ(b.getEvent(0).getTimeStamp(), 0);
    EXPECT_EQ(b.getEvent(1).getType(), Type::Empty);
    EXPECT_EQ(b.getEvent(1).getTimeStamp(), 10);
    EXPECT_EQ(b.getEvent(2).getType(), Type::NoteOn);
    EXPECT_EQ(b.getEvent(2).getTimeStamp(), 20);
    EXPECT_EQ(b.getEvent(2).getChannel(), 2);
    EXPECT_EQ(b.getEvent(3).getType(), Type::NoteOff);
    EXPECT_EQ(b.getEvent(3).getTimeStamp(), 0x0FFFFFFF); // 0x3FFFFFFF written, read through the mask
    EXPECT_FALSE(b.getEvent(3).isArtificial());
}

TEST(RunaEventBuffer, AddEventsFromMidiBufferKeepsTheFirst256AndSkipsSystemMessages)
{
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0x12, 0x34, 0x56};

    for (int i = 0; i < 300; ++i)
    {
        const int pos = i / 3; // several messages share a sample position
        // Velocities run from 1 to 127 and avoid 0, because a note-on with velocity 0 counts as a
        // note-off and would upset the type check below.
        if (i % 2 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1 + i % 16, i % 128, (juce::uint8)(1 + i % 127)), pos);
        else
            midi.addEvent(juce::MidiMessage::noteOff(1 + i % 16, i % 128, (juce::uint8)0), pos);

        // Sysex and clock messages are mixed in between the notes, to show that a skipped message
        // takes up no slot.
        if (i % 10 == 0)
            midi.addEvent(juce::MidiMessage::createSysExMessage(sysex, (int)sizeof(sysex)), pos);
        if (i % 7 == 0)
            midi.addEvent(juce::MidiMessage::midiClock(), pos);
    }

    RunaEventBuffer b;
    // These late events with ids from 4000 would take up room and fail the id check below if
    // addEvents() did not clear the buffer first.
    for (int i = 0; i < 10; ++i) // cleared first
        b.addEvent(note(5000 + i, 4000 + i));

    b.addEvents(midi);
    ASSERT_EQ(b.getNumUsed(), 256);

    int i = 0;
    // Walks the same MIDI buffer again and lets i count just the notes, so that note i can be
    // compared with slot i.
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        if (m.isSysEx() || m.isMidiClock())
            continue;
        // At this point m is the 257th note, which did not fit. The loop has to stop before it
        // reads slot 256.
        if (i == 256)
            break;

        const auto e = b.getEvent(i);
        EXPECT_EQ(e.getType(), m.isNoteOn() ? Type::NoteOn : Type::NoteOff) << i;
        EXPECT_EQ(e.getChannel(), m.getChannel()) << i;
        EXPECT_EQ(e.getNumber(), m.getNoteNumber()) << i;
        EXPECT_EQ(e.getValue(), m.getVelocity()) << i;
        EXPECT_EQ(e.getTimeStamp(), metadata.samplePosition) << i;
        EXPECT_EQ(e.getEventId(), 0);
        EXPECT_FALSE(e.isArtificial());
        ++i;
    }

    EXPECT_EQ(i, 256);
    EXPECT_EQ(b.getEvent(0).getNumber(), 0);
    // The last note kept is number 255 of the loop above: 255 % 128 is 127 and 255 / 3 is sample
    // 85.
    EXPECT_EQ(b.getEvent(255).getNumber(), 255 % 128);
    EXPECT_EQ(b.getEvent(255).getTimeStamp(), 255 / 3);
    EXPECT_TRUE(b.timeStampsAreSorted());

    // an empty MIDI buffer clears
    b.addEvents(juce::MidiBuffer());
    EXPECT_TRUE(b.isEmpty());
    expectSlotsZeroFrom(b, 0);
}

TEST(RunaEventBuffer, AddEventsFromMidiBufferClampsSamplePositions)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), -50);
    // The position is first limited to 0x3FFFFFFF when stored, and the read then keeps 28 bits of
    // it, which gives 0x0FFFFFFF.
    midi.addEvent(juce::MidiMessage::programChange(3, 9), 0x7FFFFFFF);

    RunaEventBuffer b;
    b.addEvents(midi);
    ASSERT_EQ(b.getNumUsed(), 2);
    EXPECT_EQ(b.getEvent(0).getTimeStamp(), 0);
    EXPECT_EQ(b.getEvent(1).getType(), Type::ProgramChange);
    EXPECT_EQ(b.getEvent(1).getTimeStamp(), 0x0FFFFFFF);
}

TEST(RunaEventBuffer, AddEventsFromAnotherBuffer)
{
    auto a = bufferWith({0, 10, 20});
    RunaEventBuffer b;
    b.addEvent(note(10, 100));
    b.addEvent(note(15, 101));
    // The incoming event at time 10 lands behind the one already there, so id 100 follows id 2.
    // This overload merges, while the one that takes a MIDI buffer replaces the content.
    a.addEvents(b);
    EXPECT_EQ(timeStampsOf(a), (std::vector<int>{0, 10, 10, 15, 20}));
    EXPECT_EQ(idsOf(a), (std::vector<int>{1, 2, 100, 101, 3}));

    // The source grows while it is being read, so the copy has to be limited to the five events
    // present at the start.
    a.addEvents(a); // adding a buffer to itself doubles it
    EXPECT_EQ(a.getNumUsed(), 10);
    EXPECT_TRUE(a.timeStampsAreSorted());

    RunaEventBuffer full;
    for (int i = 0; i < 250; ++i)
        full.addEvent(note(i, i));
    // Six free slots meet ten incoming events: six get in and the other four are dropped.
    full.addEvents(a);
    EXPECT_EQ(full.getNumUsed(), 256);
}

TEST(RunaEventBuffer, ClearZeroesTheUsedEvents)
{
    auto b = bufferWith({1, 2, 3});
    b.clear();
    EXPECT_EQ(b.getNumUsed(), 0);
    expectSlotsZeroFrom(b, 0);
    b.clear();
    EXPECT_TRUE(b.isEmpty());
}

TEST(RunaEventBuffer, GetEventAndPopEventOutOfRange)
{
    auto b = bufferWith({1, 2, 3});
    const RunaEventBuffer before = b;

    // Index 3 equals the count and is already out of range for popEvent(), even though the array
    // has a slot there. A refused pop must not change the buffer.
    EXPECT_EQ(b.popEvent(3), RunaEvent());
    EXPECT_EQ(b.popEvent(-1), RunaEvent());
    EXPECT_EQ(b.popEvent(1000), RunaEvent());
    EXPECT_EQ(b, before);

    EXPECT_EQ(b.getEvent(300), RunaEvent());
    // 256 is the first index outside the array, where a default event comes back instead of a
    // slot. Index 5 below is inside the array but above the count.
    EXPECT_EQ(b.getEvent(256), RunaEvent());
    EXPECT_EQ(b.getEvent(-1), RunaEvent());
    EXPECT_EQ(b.getEvent(INT_MIN), RunaEvent());
    EXPECT_EQ(b.getEvent(5), RunaEvent()); // above count: the (zero) slot
    EXPECT_EQ(b.getEvent(2).getEventId(), 3);

    RunaEventBuffer empty;
    EXPECT_EQ(empty.popEvent(0), RunaEvent());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(RunaEventBuffer, PopEventRemovesAndShifts)
{
    auto b = bufferWith({1, 2, 3, 4});
    const auto popped = b.popEvent(1);
    EXPECT_EQ(popped.getEventId(), 2);
    EXPECT_EQ(popped.getTimeStamp(), 2);
    EXPECT_EQ(b.getNumUsed(), 3);
    EXPECT_EQ(idsOf(b), (std::vector<int>{1, 3, 4}));
    expectSlotsZeroFrom(b, 3);

    // Indexes refer to the current positions. From ids 1, 3, 4, index 2 gives 4, index 0 gives 1,
    // and index 0 again gives 3.
    EXPECT_EQ(b.popEvent(2).getEventId(), 4);
    EXPECT_EQ(b.popEvent(0).getEventId(), 1);
    EXPECT_EQ(b.popEvent(0).getEventId(), 3);
    EXPECT_TRUE(b.isEmpty());
    expectSlotsZeroFrom(b, 0);
}

TEST(RunaEventBuffer, SubtractFromTimeStamps)
{
    RunaEventBuffer b;
    auto flagged = note(40, 2);
    flagged.setArtificial();
    flagged.ignoreEvent(true);
    b.addEvent(note(10, 1));
    b.addEvent(flagged);

    // 10 - 32 would be negative and becomes 0, while 40 - 32 gives 8. The flags share a word with
    // the time, so they are checked to survive the rewrite.
    b.subtractFromTimeStamps(32);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 8}));
    EXPECT_TRUE(b.getEvent(1).isArtificial());
    EXPECT_TRUE(b.getEvent(1).isIgnored());
    EXPECT_FALSE(b.getEvent(0).isArtificial());

    b.subtractFromTimeStamps(-100);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{100, 108}));

    b.subtractFromTimeStamps(INT_MIN); // clamped to 0x3FFFFFFF, read through the mask
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0x0FFFFFFF, 0x0FFFFFFF}));
    EXPECT_TRUE(b.getEvent(1).isArtificial());

    // Taking INT_MAX from 0x0FFFFFFF goes far below zero, so both times end at 0 while the events
    // keep their places.
    b.subtractFromTimeStamps(INT_MAX);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 0}));
    EXPECT_EQ(idsOf(b), (std::vector<int>{1, 2}));
}

TEST(RunaEventBuffer, MultiplyTimeStamps)
{
    auto b = bufferWith({0, 3, 100});
    auto* last = b.begin() + 2;
    last->setArtificial();

    b.multiplyTimeStamps(3);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 9, 300}));
    EXPECT_TRUE(b.getEvent(2).isArtificial());

    // 9 * INT_MAX does not fit in an int, so the product has to be formed without wrapping. It is
    // then limited to 0x3FFFFFFF and read as 0x0FFFFFFF; 0 stays 0.
    b.multiplyTimeStamps(INT_MAX); // no overflow
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 0x0FFFFFFF, 0x0FFFFFFF}));

    // Negative products are clamped to 0 in the same way as negative times.
    b.multiplyTimeStamps(-1);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(b.getEvent(2).isArtificial());
    EXPECT_EQ(idsOf(b), (std::vector<int>{1, 2, 3}));
}

TEST(RunaEventBuffer, MoveEventsBelow)
{
    auto b = bufferWith({0, 63, 64, 65});
    RunaEventBuffer target;
    target.addEvent(note(10, 50));

    // The limit is exclusive: 0 and 63 move, 64 stays. The target merges them around its own event
    // at 10, and the rest of the source shifts down to slot 0.
    b.moveEventsBelow(target, 64);

    EXPECT_EQ(b.getNumUsed(), 2);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{64, 65}));
    EXPECT_EQ(idsOf(b), (std::vector<int>{3, 4}));
    expectSlotsZeroFrom(b, 2);

    EXPECT_EQ(timeStampsOf(target), (std::vector<int>{0, 10, 63}));
    EXPECT_EQ(idsOf(target), (std::vector<int>{1, 50, 2}));

    // nothing below the limit
    const RunaEventBuffer before = b;
    b.moveEventsBelow(target, 64);
    EXPECT_EQ(b, before);
    EXPECT_EQ(target.getNumUsed(), 3);

    // everything below the limit
    b.moveEventsBelow(target, 1000);
    EXPECT_TRUE(b.isEmpty());
    expectSlotsZeroFrom(b, 0);
    EXPECT_EQ(timeStampsOf(target), (std::vector<int>{0, 10, 63, 64, 65}));

    // empty source: nothing
    b.moveEventsBelow(target, 1000);
    EXPECT_EQ(target.getNumUsed(), 5);
}

TEST(RunaEventBuffer, MoveEventsBelowIntoAFullTargetLosesThem)
{
    auto b = bufferWith({1, 2, 300});
    RunaEventBuffer full;
    for (int i = 0; i < 256; ++i)
        full.addEvent(note(i, i));
    const RunaEventBuffer fullBefore = full;

    // The events at 1 and 2 leave the source although the target cannot take them, so a caller
    // that must keep them has to make room first.
    b.moveEventsBelow(full, 100);
    EXPECT_EQ(full, fullBefore);
    EXPECT_EQ(idsOf(b), (std::vector<int>{3}));
    expectSlotsZeroFrom(b, 1);
}

TEST(RunaEventBuffer, MoveEventsAbove)
{
    auto b = bufferWith({10, 50, 60, 99});
    RunaEventBuffer target;

    b.moveEventsAbove(target, 100); // last is 99: nothing
    EXPECT_EQ(b.getNumUsed(), 4);
    EXPECT_TRUE(target.isEmpty());

    target.addEvent(note(55, 70));
    // This limit is inclusive: the event at exactly 50 moves as well. With moveEventsBelow() at
    // the same limit, an event goes to one side or the other and not to both.
    b.moveEventsAbove(target, 50);
    EXPECT_EQ(idsOf(b), (std::vector<int>{1}));
    expectSlotsZeroFrom(b, 1);
    EXPECT_EQ(timeStampsOf(target), (std::vector<int>{50, 55, 60, 99}));
    EXPECT_EQ(idsOf(target), (std::vector<int>{2, 70, 3, 4}));

    b.moveEventsAbove(target, 0); // everything
    EXPECT_TRUE(b.isEmpty());
    expectSlotsZeroFrom(b, 0);
    EXPECT_EQ(target.getMinTimeStamp(), 10);

    RunaEventBuffer empty;
    empty.moveEventsAbove(target, 0);
    EXPECT_EQ(target.getNumUsed(), 5);
}

TEST(RunaEventBuffer, CopyFromLeavesHigherSlotsAsTheyWere)
{
    auto b = bufferWith({1, 2, 3, 4, 5});
    const auto source = bufferWith({7, 8});
    // Two events are written over slots 0 and 1 and the count drops to 2. Slots 2 to 4 are not
    // zeroed, unlike after clear() or popEvent().
    b.copyFrom(source);

    EXPECT_EQ(b.getNumUsed(), 2);
    EXPECT_EQ(b, source);
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{7, 8}));
    EXPECT_EQ(b.getEvent(2).getTimeStamp(), 3); // stale slot, read without checking the count
    EXPECT_EQ(b.getEvent(4).getEventId(), 5);

    // Copying an empty buffer just sets the count to 0, so slot 0 still holds time 7 from the copy
    // before.
    b.copyFrom(RunaEventBuffer());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getEvent(0).getTimeStamp(), 7);
}

TEST(RunaEventBuffer, EqualityComparesCountAndUsedEvents)
{
    auto a = bufferWith({1, 2, 3});
    auto b = bufferWith({1, 2});
    EXPECT_NE(a, b);

    b.addEvent(note(3, 3));
    EXPECT_EQ(a, b);

    // A single flag bit is enough to make two buffers unequal, as whole events are compared.
    b.begin()->ignoreEvent(true);
    EXPECT_NE(a, b);

    // stale slots above the count do not count
    auto c = bufferWith({1, 2, 3, 4});
    c.copyFrom(a);
    EXPECT_EQ(a, c);
    EXPECT_EQ(RunaEventBuffer(), RunaEventBuffer());
}

TEST(RunaEventBuffer, SortTimeStamps)
{
    RunaEventBuffer b;
    b.sortTimeStamps();
    EXPECT_TRUE(b.isEmpty());

    // direct writes (copyFrom of a MIDI-ordered buffer) may leave it unsorted
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 5);
    b.addEvents(midi);
    b.sortTimeStamps();
    EXPECT_EQ(timeStampsOf(b), (std::vector<int>{5}));

    // two events: swapped only when the second is strictly earlier
    auto two = bufferWith({4, 4});
    two.sortTimeStamps();
    EXPECT_EQ(idsOf(two), (std::vector<int>{1, 2}));

    // Ordered insertion stores these as 3, 9, so begin() refers to the event that was added
    // second.
    auto unsorted = bufferWith({9, 3});
    unsorted.begin()->setTimeStamp(2);       // now 2, 9
    (unsorted.begin() + 1)->setTimeStamp(1); // now 2, 1
    EXPECT_FALSE(unsorted.timeStampsAreSorted());
    unsorted.sortTimeStamps();
    EXPECT_TRUE(unsorted.timeStampsAreSorted());
    EXPECT_EQ(timeStampsOf(unsorted), (std::vector<int>{1, 2}));

    // many events
    std::mt19937 rng(99);
    auto many = bufferWith({});
    for (int i = 0; i < 200; ++i)
        many.addEvent(note(0, i));
    // Times written through the iterator bypass the ordered insertion, which leaves 200 events in
    // random order.
    for (auto& e : many)
        e.setTimeStamp(static_cast<int>(rng() % 1000));
    many.begin()->setTimeStamp(0x10000010); // sorted by the masked reading (16)
    EXPECT_FALSE(many.timeStampsAreSorted());
    many.sortTimeStamps();
    EXPECT_TRUE(many.timeStampsAreSorted());
    EXPECT_EQ(many.getNumUsed(), 200);
}

TEST(RunaEventBuffer, TimeStampsAreSorted)
{
    EXPECT_TRUE(RunaEventBuffer().timeStampsAreSorted());
    EXPECT_TRUE(bufferWith({5}).timeStampsAreSorted());
    EXPECT_TRUE(bufferWith({5, 5, 6}).timeStampsAreSorted());

    auto b = bufferWith({5, 6, 7});
    (b.begin() + 1)->setTimeStamp(4);
    EXPECT_FALSE(b.timeStampsAreSorted());
}

TEST(RunaEventBuffer, IteratorFiltersIgnoredAndArtificialEvents)
{
    // The four events cover each combination of the two flags: artificial, ignored, both and
    // neither. Their ids equal their times, so positions and ids can be read in the same way.
    RunaEventBuffer b;
    auto artificial = note(1, 1);
    artificial.setArtificial();
    auto ignored = note(2, 2);
    ignored.ignoreEvent(true);
    auto both = note(3, 3);
    both.setArtificial();
    both.ignoreEvent(true);
    b.addEvent(artificial);
    b.addEvent(ignored);
    b.addEvent(both);
    b.addEvent(note(4, 4));

    {
        RunaEventBuffer::Iterator it(b);
        RunaEvent e;
        int pos = -1;
        ASSERT_TRUE(it.getNextEvent(e, pos, true, true));
        EXPECT_EQ(e.getEventId(), 4);
        EXPECT_EQ(pos, 4);

        const auto sentinel = note(77, 77);
        e = sentinel;
        pos = -1;
        EXPECT_FALSE(it.getNextEvent(e, pos, true, true));
        EXPECT_EQ(e, sentinel); // untouched at the end
        EXPECT_EQ(pos, -1);
    }

    // A new iterator is made on each call because one that has reached the end does not start
    // over. With ignored events skipped, 2 and 3 drop out; with artificial ones skipped, 1 and 3.
    auto walk = [&](bool skipIgnored, bool skipArtificial)
    {
        std::vector<int> ids;
        RunaEventBuffer::Iterator it(b);
        while (auto* e = it.getNextEventPointer(skipIgnored, skipArtificial))
            ids.push_back(e->getEventId());
        return ids;
    };

    EXPECT_EQ(walk(false, false), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(walk(true, false), (std::vector<int>{1, 4}));
    EXPECT_EQ(walk(false, true), (std::vector<int>{2, 4}));
    EXPECT_EQ(walk(true, true), (std::vector<int>{4}));

    RunaEventBuffer::Iterator it(b);
    RunaEvent e;
    int pos = 0;
    std::vector<int> positions;
    // With the filter arguments left out, flagged events are visited too, so all four positions
    // appear.
    while (it.getNextEvent(e, pos))
        positions.push_back(pos);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunaEventBuffer, IteratorPointersChangeEventsInPlace)
{
    auto b = bufferWith({0, 10, 20});

    RunaEventBuffer::Iterator it(b);
    // The pointers lead into the buffer itself, so the change is seen by the later loop without
    // writing anything back.
    while (auto* e = it.getNextEventPointer(false, false))
        e->setTransposeAmount(12);

    for (const auto& e : b)
        EXPECT_EQ(e.getTransposeAmount(), 12);

    RunaEventBuffer::Iterator ci(b);
    const RunaEvent* first = ci.getNextConstEventPointer(false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, b.begin());
    EXPECT_EQ(ci.getNextConstEventPointer(false, false), b.begin() + 1);

    const RunaEventBuffer& cb = b;
    RunaEventBuffer::ConstIterator constIt(cb);
    int n = 0;
    // None of these events carries a flag, so both filters are on without removing anything, and
    // the pointers step through neighbouring slots.
    while (const RunaEvent* e = constIt.getNextEventPointer(true, true))
    {
        EXPECT_EQ(e, cb.begin() + n);
        ++n;
    }
    EXPECT_EQ(n, 3);

    RunaEventBuffer::ConstIterator constIt2(cb);
    RunaEvent copy;
    int pos = -1;
    ASSERT_TRUE(constIt2.getNextEvent(copy, pos));
    EXPECT_EQ(copy.getEventId(), 1);
    EXPECT_EQ(pos, 0);
}

TEST(RunaEventBuffer, IteratorVisitsEventsAppendedDuringTheWalk)
{
    auto b = bufferWith({0, 10});
    RunaEventBuffer::Iterator it(b);
    std::vector<int> ids;

    // The end is checked against the current count on each step, so events added after the
    // iterator was made are still reached. Their times lie behind the current position; an earlier
    // time would shift events that were already visited. Id 4 is artificial and is filtered out.
    while (auto* e = it.getNextEventPointer(false, true))
    {
        ids.push_back(e->getEventId());

        if (e->getEventId() == 1)
        {
            auto later = note(20, 3);
            b.addEvent(later);
            auto artificialLater = note(30, 4);
            artificialLater.setArtificial();
            b.addEvent(artificialLater);
            b.addEvent(note(40, 5));
        }
    }

    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5}));
}

TEST(RunaEventBuffer, IteratorOnAnEmptyBuffer)
{
    RunaEventBuffer b;
    RunaEventBuffer::Iterator it(b);
    EXPECT_EQ(it.getNextEventPointer(false, false), nullptr);
    RunaEvent e;
    // A value other than 0 shows that an unsuccessful call does not reset the position.
    int pos = 5;
    EXPECT_FALSE(it.getNextEvent(e, pos, false, false));
    EXPECT_EQ(pos, 5);
}

} // namespace runa

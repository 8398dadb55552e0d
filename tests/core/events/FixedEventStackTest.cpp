/*
 * Exercises a last-in-first-out store of RunaEvent values that holds at most 16 entries. Events go
 * in through push() and come back through pop() and peek(), or are looked up by event id with
 * copyNoteOnForEventId(), which leaves the stack alone, and popNoteOnForEventId(), which closes
 * the gap it makes. Failure has a fixed form: a null pointer from peek(), a default event from
 * pop(), false from the lookups. The tests build their own stacks and share just one helper.
 */
#include "core/events/FixedEventStack.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The id marks which push an event came from; the number tells apart events that share an id.
RunaEvent noteWithId(int id, int number = 60)
{
    RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(number), 100, 1);
    e.setEventId(static_cast<std::uint16_t>(id));
    return e;
}

} // namespace

TEST(FixedEventStack, StartsEmpty)
{
    FixedEventStack s;
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.peek(), nullptr);
    const FixedEventStack& cs = s;
    EXPECT_EQ(cs.peek(), nullptr);
    EXPECT_EQ(s.pop(), RunaEvent());
    EXPECT_EQ(s.size(), 0);
}

TEST(FixedEventStack, PushPopAndPeek)
{
    FixedEventStack s;
    s.push(noteWithId(1));
    s.push(noteWithId(2));
    EXPECT_EQ(s.size(), 2);
    ASSERT_NE(s.peek(), nullptr);
    EXPECT_EQ(s.peek()->getEventId(), 2);

    s.peek()->setTransposeAmount(3); // non-const peek changes the top in place
    const FixedEventStack& cs = s;
    EXPECT_EQ(cs.peek()->getTransposeAmount(), 3);

    const auto top = s.pop();
    EXPECT_EQ(top.getEventId(), 2);
    EXPECT_EQ(top.getTransposeAmount(), 3);
    EXPECT_EQ(s.size(), 1);
    EXPECT_EQ(s.peek()->getEventId(), 1);
    EXPECT_EQ(s.pop().getEventId(), 1);
    EXPECT_EQ(s.pop(), RunaEvent());
    EXPECT_EQ(s.size(), 0);

    // a popped slot is zeroed: pushing an event and popping it again gives it back unchanged
    s.push(RunaEvent());
    EXPECT_EQ(s.size(), 1);
    EXPECT_EQ(s.pop(), RunaEvent());
}

TEST(FixedEventStack, OverflowReplacesTheTop)
{
    FixedEventStack s;
    for (int i = 1; i <= 16; ++i)
        s.push(noteWithId(i));
    EXPECT_EQ(s.size(), 16);

    // With 16 entries held, a further push keeps the count and writes over the top slot, so the
    // ids are now 1 to 15 and then 17.
    s.push(noteWithId(17));
    EXPECT_EQ(s.size(), 16);
    EXPECT_EQ(s.peek()->getEventId(), 17);

    RunaEvent out;
    EXPECT_FALSE(s.copyNoteOnForEventId(16, out)); // the 16th was overwritten

    // The expected ids run 17, 15, 14 and so on down to 1, since 16 was lost. The loop also
    // empties the stack, so the next block fills it from zero.
    for (int expected = 17; s.size() > 0; expected = (expected == 17 ? 15 : expected - 1))
        EXPECT_EQ(s.pop().getEventId(), expected);

    // pushing its own top onto a full stack is safe
    for (int i = 1; i <= 16; ++i)
        s.push(noteWithId(i));
    // The argument refers to the very slot that the full stack overwrites, so the event must
    // survive being both source and target.
    s.push(*s.peek());
    EXPECT_EQ(s.peek()->getEventId(), 16);
}

TEST(FixedEventStack, CopyNoteOnForEventId)
{
    FixedEventStack s;
    s.push(noteWithId(5, 60));
    s.push(noteWithId(6, 61));
    s.push(noteWithId(5, 62)); // same id again: the one nearer the bottom wins

    RunaEvent out;
    ASSERT_TRUE(s.copyNoteOnForEventId(5, out));
    EXPECT_EQ(out.getNoteNumber(), 60);
    EXPECT_EQ(s.size(), 3);

    ASSERT_TRUE(s.copyNoteOnForEventId(6, out));
    EXPECT_EQ(out.getNoteNumber(), 61);

    const auto sentinel = noteWithId(999, 1);
    // Filling out with a recognisable event first shows that a failed lookup leaves it untouched.
    out = sentinel;
    EXPECT_FALSE(s.copyNoteOnForEventId(7, out));
    EXPECT_EQ(out, sentinel);

    // slots above the count are not searched (id 0 matches the zeroed slots)
    EXPECT_FALSE(s.copyNoteOnForEventId(0, out));
}

TEST(FixedEventStack, PopNoteOnForEventIdRemovesAndShifts)
{
    FixedEventStack s;
    s.push(noteWithId(1, 60));
    s.push(noteWithId(2, 61));
    s.push(noteWithId(3, 62));
    s.push(noteWithId(2, 63));

    RunaEvent out;
    // The search starts at the bottom, so the first call takes number 61 and leaves 60, 62, 63.
    // The second call then finds 63, which has become the top.
    ASSERT_TRUE(s.popNoteOnForEventId(2, out));
    EXPECT_EQ(out.getNoteNumber(), 61);
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(s.peek()->getNoteNumber(), 63);

    ASSERT_TRUE(s.popNoteOnForEventId(2, out));
    EXPECT_EQ(out.getNoteNumber(), 63);
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(s.peek()->getEventId(), 3);

    EXPECT_FALSE(s.popNoteOnForEventId(2, out));
    EXPECT_EQ(s.size(), 2);

    EXPECT_EQ(s.pop().getEventId(), 3);
    EXPECT_EQ(s.pop().getEventId(), 1);
    EXPECT_EQ(s.pop(), RunaEvent()); // the vacated slots were zeroed
}

TEST(FixedEventStack, Clear)
{
    FixedEventStack s;
    for (int i = 0; i < 10; ++i)
        s.push(noteWithId(i + 1));
    s.clear();
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.peek(), nullptr);
    RunaEvent out;
    EXPECT_FALSE(s.copyNoteOnForEventId(1, out));
}

} // namespace runa

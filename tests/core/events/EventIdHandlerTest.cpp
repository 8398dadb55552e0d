#include "core/events/EventIdHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

using Type = RunaEvent::Type;

RunaEvent makeEvent(Type t, int note, int channel = 1, int timeStamp = 0)
{
    RunaEvent e(t, static_cast<std::uint8_t>(note), 100, static_cast<std::uint8_t>(channel));
    e.setTimeStamp(timeStamp);
    return e;
}

class EventIdHandlerTest : public ::testing::Test
{
protected:
    /** Puts the events into the master buffer in order, runs the pass and
        returns the ids they received. */
    std::vector<int> assign(const std::vector<RunaEvent>& events)
    {
        buffer.clear();

        for (int i = 0; i < static_cast<int>(events.size()); ++i)
        {
            auto e = events[static_cast<size_t>(i)];
            e.setTimeStamp(i);
            buffer.addEvent(e);
        }

        handler.assignEventIds();

        std::vector<int> ids;
        for (const auto& e : buffer)
            ids.push_back(e.getEventId());
        return ids;
    }

    RunaEventBuffer buffer;
    EventIdHandler handler{buffer};
};

TEST_F(EventIdHandlerTest, OverlappingNotesEndFirstInFirstOut)
{
    const auto ids = assign({makeEvent(Type::NoteOn, 60), makeEvent(Type::NoteOn, 60), makeEvent(Type::NoteOff, 60),
                             makeEvent(Type::NoteOff, 60)});

    EXPECT_EQ(ids, (std::vector<int>{1, 2, 1, 2}));

    for (const auto& e : buffer)
        EXPECT_FALSE(e.isIgnored());

    // nothing is held any more: a further note-off is unmatched
    EXPECT_EQ(handler.findNoteOnId(makeEvent(Type::NoteOff, 60)), 0);
    const auto next = assign({makeEvent(Type::NoteOff, 60)});
    EXPECT_EQ(next, (std::vector<int>{3}));
    EXPECT_TRUE(buffer.getEvent(0).isIgnored());
}

TEST_F(EventIdHandlerTest, LoneNoteOffGetsFreshIdAndIsIgnored)
{
    const auto ids = assign({makeEvent(Type::NoteOff, 64), makeEvent(Type::NoteOn, 64)});

    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_TRUE(buffer.getEvent(0).isIgnored());
    EXPECT_FALSE(buffer.getEvent(1).isIgnored());
}

TEST_F(EventIdHandlerTest, ChannelZeroSharesTheRowOfChannelOne)
{
    assign({makeEvent(Type::NoteOn, 60, 0)});
    EXPECT_EQ(handler.findNoteOnId(makeEvent(Type::NoteOff, 60, 1)), 1);

    // channel 16 has a row of its own
    EXPECT_EQ(handler.findNoteOnId(makeEvent(Type::NoteOff, 60, 16)), 0);
}

TEST_F(EventIdHandlerTest, NoteHeldThroughAllNotesOffIsStillFound)
{
    assign({makeEvent(Type::NoteOn, 60), makeEvent(Type::NoteOn, 62)});

    const auto ids =
        assign({makeEvent(Type::AllNotesOff, 0), makeEvent(Type::NoteOff, 62), makeEvent(Type::NoteOff, 60)});

    EXPECT_EQ(ids[0], 0) << "the all-notes-off itself gets no id";
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 1);
    EXPECT_FALSE(buffer.getEvent(1).isIgnored());
    EXPECT_FALSE(buffer.getEvent(2).isIgnored());
}

TEST_F(EventIdHandlerTest, RepeatedAllNotesOffListsAHeldNoteOnce)
{
    assign({makeEvent(Type::NoteOn, 60)});
    assign({makeEvent(Type::AllNotesOff, 0), makeEvent(Type::AllNotesOff, 0)});

    const auto ids = assign({makeEvent(Type::NoteOff, 60), makeEvent(Type::NoteOff, 60)});

    EXPECT_EQ(ids[0], 1);
    EXPECT_FALSE(buffer.getEvent(0).isIgnored());
    EXPECT_TRUE(buffer.getEvent(1).isIgnored()) << "the note was listed only once";
}

TEST_F(EventIdHandlerTest, NoteOffTakesTheTransposeOfItsNoteOn)
{
    auto on = makeEvent(Type::NoteOn, 60);
    on.setTransposeAmount(7);

    assign({on, makeEvent(Type::NoteOff, 60)});

    EXPECT_EQ(buffer.getEvent(1).getTransposeAmount(), 7);
    EXPECT_EQ(buffer.getEvent(1).getEventId(), buffer.getEvent(0).getEventId());
}

TEST_F(EventIdHandlerTest, EventIdWrapsAfter65535)
{
    RunaEvent e = makeEvent(Type::NoteOn, 10);

    for (int i = 1; i < 65535; ++i)
        handler.storeArtificialNoteOn(e);

    handler.storeArtificialNoteOn(e);
    EXPECT_EQ(e.getEventId(), 65535);

    handler.storeArtificialNoteOn(e);
    EXPECT_EQ(e.getEventId(), 0);

    handler.storeArtificialNoteOn(e);
    EXPECT_EQ(e.getEventId(), 1);
}

TEST_F(EventIdHandlerTest, ArtificialNotesAreStoredAndTakenOnce)
{
    auto on = makeEvent(Type::NoteOn, 72, 3);
    on.setArtificial();
    handler.storeArtificialNoteOn(on);

    const auto id = on.getEventId();
    EXPECT_TRUE(handler.hasArtificialEvent(id));

    // an artificial note-off without id finds the last artificial note of its key
    auto off = makeEvent(Type::NoteOff, 72, 3);
    off.setArtificial();
    EXPECT_EQ(handler.findNoteOnId(off), id);

    EXPECT_EQ(handler.takeArtificialNoteOn(id), on);
    EXPECT_FALSE(handler.hasArtificialEvent(id));
    EXPECT_TRUE(handler.takeArtificialNoteOn(id).isEmpty());
}

TEST_F(EventIdHandlerTest, ArtificialAndRealNotesShareTheCounter)
{
    auto artificial = makeEvent(Type::NoteOn, 50);
    handler.storeArtificialNoteOn(artificial);

    const auto ids = assign({makeEvent(Type::NoteOn, 60)});

    EXPECT_EQ(artificial.getEventId(), 1);
    EXPECT_EQ(ids[0], 2);
}

TEST_F(EventIdHandlerTest, IdsSixteenThousandApartShareOneRingSlot)
{
    auto first = makeEvent(Type::NoteOn, 1);
    first.setEventId(5);
    auto second = makeEvent(Type::NoteOn, 2);
    second.setEventId(5 + EventIdHandler::NumArtificialEvents);

    handler.restoreArtificialNoteOn(first);
    handler.restoreArtificialNoteOn(second);

    EXPECT_EQ(handler.takeArtificialNoteOn(5), second);
    EXPECT_FALSE(handler.hasArtificialEvent(5 + EventIdHandler::NumArtificialEvents));
}

TEST_F(EventIdHandlerTest, NoteNumbersAbove127AreKeptOutOfTheTables)
{
    auto high = makeEvent(Type::NoteOn, 0);
    high.setNumber(200); // the raw setter does not clamp
    auto highOff = high;
    highOff.setType(Type::NoteOff);

    const auto ids = assign({high, highOff});

    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_TRUE(buffer.getEvent(1).isIgnored());
    EXPECT_EQ(handler.findNoteOnId(highOff), 0);

    handler.storeArtificialNoteOn(high);
    EXPECT_TRUE(handler.hasArtificialEvent(high.getEventId()));
}

//==============================================================================
struct TestChokeListener : public EventIdHandler::ChokeListener
{
    explicit TestChokeListener(int group) { setChokeGroup(group); }
    void chokeMessageSent() override { ++numCalls; }
    int numCalls = 0;
};

TEST_F(EventIdHandlerTest, ChokeGroupReachesOtherMembersOfTheSameGroupOnce)
{
    TestChokeListener noGroupA(0), noGroupB(0), source(3), sameGroup(3), otherGroup(4);
    auto gone = std::make_unique<TestChokeListener>(3);

    for (auto* l : {&noGroupA, &noGroupB, &source, &sameGroup, &otherGroup})
        handler.addChokeListener(l);

    handler.addChokeListener(&sameGroup); // listed once
    handler.addChokeListener(gone.get());
    gone.reset();

    const auto on = makeEvent(Type::NoteOn, 60);
    handler.notifyChokeGroup(&noGroupA, on);
    EXPECT_EQ(noGroupB.numCalls, 0) << "group 0 is no group";

    handler.notifyChokeGroup(&source, on);
    EXPECT_EQ(sameGroup.numCalls, 1);
    EXPECT_EQ(source.numCalls, 0);
    EXPECT_EQ(otherGroup.numCalls, 0);
    EXPECT_EQ(noGroupA.numCalls + noGroupB.numCalls, 0);

    handler.removeChokeListener(&sameGroup);
    handler.notifyChokeGroup(&source, on);
    EXPECT_EQ(sameGroup.numCalls, 1);
}

} // namespace
} // namespace runa

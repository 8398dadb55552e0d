/*
 * Checks how a table of started voices routes events into a network, with the voice index set in
 * the handler during each delivery and taken back afterwards. RecordingNetwork stands in for the
 * network and notes the index it sees at that moment, which is what the expected lists compare.
 * Starting a voice adds a table entry, resetVoice() removes one, and routing events changes none.
 * The last tests cover the order after a removal and the limit of 255 entries.
 */
#include "scripting/modules/NetworkVoiceStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace test
{
namespace
{

/** Records each event with the voice index the handler held while it came. */
struct RecordingNetwork
{
    // The velocity tells a note-off that was sent, 64, from one made for an all-notes-off event,
    // 0.
    struct Entry
    {
        RunaEvent::Type type;
        int voice;
        int velocity;
        bool operator==(const Entry& o) const { return type == o.type && voice == o.voice && velocity == o.velocity; }
    };

    explicit RecordingNetwork(PolyHandler& h) : handler(h) {}

    // Stores -2 when the handler has no resetter, which differs from the -1 it reports when no
    // voice is set.
    void reset()
    {
        auto* r = handler.getVoiceResetter();
        resets.push_back({handler.getRawVoiceIndex(), r != nullptr ? r->getStartingVoice() : -2});
    }

    void handleRunaEvent(RunaEvent& e) { log.push_back({e.getType(), handler.getRawVoiceIndex(), e.getVelocity()}); }

    PolyHandler& handler;
    std::vector<Entry> log;
    // First the voice index during the reset, then the resetter's starting voice at that moment.
    std::vector<std::pair<int, int>> resets;
};

// Only the starting voice inherited from the base matters here; the overrides exist so that the
// type can be created.
struct NullResetter : public kolt::Types::VoiceResetter
{
    void onVoiceReset(bool, std::int32_t) override {}
    std::int32_t getNumActiveVoices() const override { return 0; }
    bool isVoiceResetActive() const override { return true; }
};

// The event id ties a note-off to its note-on, so a test that ends a voice must pass the id it was
// started with.
RunaEvent note(bool on, int number, int eventId, int channel = 1)
{
    RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(number),
                static_cast<std::uint8_t>(on ? 100 : 64), static_cast<std::uint8_t>(channel));
    e.setEventId(static_cast<std::uint16_t>(eventId));
    return e;
}

// The 2 is the event's third value and shows up as the velocity in the recorded entries.
RunaEvent ofType(RunaEvent::Type t, int channel = 1)
{
    return RunaEvent(t, 1, 2, static_cast<std::uint8_t>(channel));
}

class NetworkVoiceStackTest : public ::testing::Test
{
protected:
    /** Starts voices 3, 5 and 7 (channels 1, 2, 1; event ids 10, 11, 12). */
    void startThree()
    {
        stack.startVoice(net, handler, 3, note(true, 60, 10, 1));
        stack.startVoice(net, handler, 5, note(true, 62, 11, 2));
        stack.startVoice(net, handler, 7, note(true, 64, 12, 1));
        // Drops the three note-ons, so a test sees only what it routes itself; the recorded resets
        // stay.
        net.log.clear();
    }

    // Must be declared before net, whose constructor binds a reference to it.
    PolyHandler handler{true};
    RecordingNetwork net{handler};
    NetworkVoiceStack stack;
};

using T = RunaEvent::Type;
using E = RecordingNetwork::Entry;

} // namespace

TEST_F(NetworkVoiceStackTest, StartResetsUnderTheVoiceThenSendsTheEvent)
{
    NullResetter resetter;
    // Any number other than the voice 4 started below would do; it makes the restored value
    // distinguishable from the one set during the reset.
    resetter.setStartingVoice(42);
    handler.setVoiceResetter(&resetter);

    stack.startVoice(net, handler, 4, note(true, 60, 1));

    ASSERT_EQ(net.resets.size(), 1u);
    EXPECT_EQ(net.resets[0], (std::pair<int, int>{4, 4})) << "voice and starting voice set during the reset";
    EXPECT_EQ(resetter.getStartingVoice(), 42) << "the starting voice is put back";
    EXPECT_EQ(net.log, (std::vector<E>{{T::NoteOn, 4, 100}}));
    EXPECT_EQ(handler.getRawVoiceIndex(), -1);
    EXPECT_EQ(stack.getNumActiveVoices(), 1);
}

TEST_F(NetworkVoiceStackTest, EventsReachTheVoicesTheyConcern)
{
    struct Case
    {
        const char* name;
        RunaEvent event;
        std::vector<E> expected;
    };

    // Note-offs go by event id and not by note number: id 11 finds voice 5, while note 60 with id
    // 99 finds nothing although voice 3 plays that note. Controller kinds go by channel, so
    // channel 1 reaches voices 3 and 7. Timer events and all-notes-off reach each started voice.
    const std::vector<Case> cases = {
        {"note-off of a started voice", note(false, 62, 11), {{T::NoteOff, 5, 64}}},
        {"note-off of no started voice", note(false, 60, 99), {}},
        {"note-on is left to voice starts", note(true, 60, 13), {}},
        {"controller on channel 1", ofType(T::Controller, 1), {{T::Controller, 3, 2}, {T::Controller, 7, 2}}},
        {"pitch bend on channel 2", ofType(T::PitchBend, 2), {{T::PitchBend, 5, 2}}},
        {"aftertouch on an unused channel", ofType(T::Aftertouch, 9), {}},
        {"all notes off", ofType(T::AllNotesOff), {{T::NoteOff, 3, 0}, {T::NoteOff, 5, 0}, {T::NoteOff, 7, 0}}},
        {"timer event", ofType(T::TimerEvent), {{T::TimerEvent, 3, 2}, {T::TimerEvent, 5, 2}, {T::TimerEvent, 7, 2}}},
    };

    // Called once for all cases, so each case relies on the one before having left the three
    // entries in place.
    startThree();

    for (const auto& c : cases)
    {
        net.log.clear();
        stack.handleRunaEvent(net, handler, c.event);
        EXPECT_EQ(net.log, c.expected) << c.name;
        EXPECT_EQ(stack.getNumActiveVoices(), 3) << c.name << ": routing leaves the table alone";
        EXPECT_EQ(handler.getRawVoiceIndex(), -1) << c.name;
    }
}

TEST_F(NetworkVoiceStackTest, WithoutVoicesOnlyControllerKindsReachTheNetworkOnce)
{
    for (auto t : {T::Controller, T::PitchBend, T::Aftertouch})
    {
        net.log.clear();
        stack.handleRunaEvent(net, handler, ofType(t));
        // The -1 shows that the event came with no voice set.
        EXPECT_EQ(net.log, (std::vector<E>{{t, -1, 2}}));
    }

    for (auto t : {T::TimerEvent, T::AllNotesOff, T::NoteOff, T::VolumeFade})
    {
        net.log.clear();
        stack.handleRunaEvent(net, handler, ofType(t));
        EXPECT_TRUE(net.log.empty());
    }
}

TEST_F(NetworkVoiceStackTest, MonophonicHandlerKeepsItsVoiceIndex)
{
    PolyHandler mono(false);
    RecordingNetwork monoNet(mono);
    // Voice 3 is passed, yet the network sees -1. The entry is still made, as the note-off with
    // the same event id gets through afterwards.
    stack.startVoice(monoNet, mono, 3, note(true, 60, 1));
    stack.handleRunaEvent(monoNet, mono, note(false, 60, 1));
    EXPECT_EQ(monoNet.log, (std::vector<E>{{T::NoteOn, -1, 100}, {T::NoteOff, -1, 64}}));
}

TEST_F(NetworkVoiceStackTest, RemovalMovesTheLastEntryIntoTheGap)
{
    startThree();

    stack.resetVoice(99);
    EXPECT_EQ(stack.getNumActiveVoices(), 3) << "an unknown voice changes nothing";

    // The slots hold 3, 5, 7. Removing 3 copies the last entry, 7, into slot 0 and leaves 5 where
    // it was, so the order of starting is not kept.
    stack.resetVoice(3);
    EXPECT_EQ(stack.getNumActiveVoices(), 2);
    EXPECT_EQ(stack.getSlot(0).voiceIndex, 7);
    EXPECT_EQ(stack.getSlot(1).voiceIndex, 5);
    EXPECT_EQ(stack.getSlot(2).voiceIndex, 0) << "the vacated slot is zeroed";
    EXPECT_FALSE(stack.containsVoice(3));

    stack.handleRunaEvent(net, handler, note(false, 60, 10));
    EXPECT_TRUE(net.log.empty()) << "a removed voice gets no note-off";

    stack.resetVoice(5);
    stack.resetVoice(7);
    // Voice 7 is already gone by now, so the second call must leave the count at 0 and not take it
    // below.
    stack.resetVoice(7);
    EXPECT_EQ(stack.getNumActiveVoices(), 0);
}

TEST_F(NetworkVoiceStackTest, CountSaturatesAt255AndTheSpareSlotIsOverwritten)
{
    // Fills slots 0 to 254, which brings the count to its limit.
    for (int i = 0; i < 255; ++i)
        stack.startVoice(net, handler, i, note(true, 60, i));

    EXPECT_EQ(stack.getNumActiveVoices(), 255);

    // With the count at 255 both starts write to slot 255: 1000 goes in first and 1001 replaces
    // it.
    stack.startVoice(net, handler, 1000, note(true, 60, 1000));
    stack.startVoice(net, handler, 1001, note(true, 60, 1001));

    EXPECT_EQ(stack.getNumActiveVoices(), 255);
    EXPECT_EQ(stack.getSlot(255).voiceIndex, 1001);
    EXPECT_FALSE(stack.containsVoice(1001)) << "the spare slot is not counted";
}

} // namespace test
} // namespace runa

/*
 * Tests how choke group processors end each other's notes, both through rendered synths and by
 * sending events straight to a processor. In the rendered tests each synth has a choke processor
 * in its MIDI chain, and a note-on in one member ends the notes listed by the other members of its
 * group. Two lists per processor carry this: active notes, and released notes which the sustain
 * pedal may still hold. The affected voices are seen to end only when their own synth renders
 * again, so the order of render calls matters. The remaining tests cover allocation, the key
 * range, attribute limits and saved state.
 */
#include "modules/midi/ChokeGroupProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{

namespace
{
constexpr auto quiet = dispatch::DispatchType::dontSendNotification;
}

class ChokeGroupProcessorTest : public SynthRenderTest
{
protected:
    // A synth and the choke processor in its MIDI chain, as plain pointers which the fixture does
    // not delete.
    struct Member
    {
        TestSynth* synth;
        ChokeGroupProcessor* choke;
    };

    // The processor is told its synth before it joins the chain, and prepareToPlay() comes last,
    // when the chain is complete.
    Member makeMember(const juce::String& id, int group)
    {
        auto* s = makeSynth(8, true, id);
        auto* c = new ChokeGroupProcessor(mc.get(), id + " Choke");
        c->setOwnerSynth(s);
        s->getMidiProcessorChain()->getHandler()->add(c, nullptr);
        c->setAttribute(ChokeGroupProcessor::ChokeGroup, static_cast<float>(group), quiet);
        s->prepareToPlay(SampleRate, BlockSize);
        return {s, c};
    }

    // Splits the sounding voices by whether they are being killed. A voice whose release has
    // finished is inactive and appears in neither result.
    static juce::Array<int> playingNotes(TestSynth& s, bool killed)
    {
        juce::Array<int> notes;

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = s.getTestVoice(i);

            if (!v->isInactive() && v->isBeingKilled() == killed)
                notes.add(v->getCurrentlyPlayingNote());
        }

        // Voices need not be in note order, so sorting makes the result independent of which voice
        // took which note.
        notes.sort();
        return notes;
    }

    // First event id of the next case. Each case uses three, two for A and one for B, so the first
    // takes 1 to 3 and the second starts at 4.
    int nextId = 1;
};

TEST_F(ChokeGroupProcessorTest, ANoteOfOneMemberEndsTheNotesOfTheOthers)
{
    // The last field counts A's active list, not its voices: in group 0 both notes sound on, yet
    // the list is empty because that group keeps none.
    struct Case
    {
        const char* name;
        int groupA, groupB;
        bool kill;
        juce::Array<int> aHeld, aKilled;
        int aStillListed;
    };

    const Case cases[] = {
        {"same group, kill", 1, 1, true, {}, {60, 62}, 0},
        {"same group, release", 1, 1, false, {}, {}, 0},
        {"other group", 1, 2, true, {60, 62}, {}, 2},
        {"no group", 0, 0, true, {60, 62}, {}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        auto a = makeMember("A" + juce::String(nextId), c.groupA);
        auto b = makeMember("B" + juce::String(nextId), c.groupB);
        // Only A's setting changes, since the member whose notes are ended decides between kill
        // and release, not the one that received the note-on.
        a.choke->setAttribute(ChokeGroupProcessor::KillVoice, c.kill ? 1.0f : 0.0f, quiet);

        // A has to play first: its notes must be listed before B's note-on arrives to choke them.
        render(*a.synth, {makeNote(true, 60, nextId), makeNote(true, 62, nextId + 1)});
        render(*b.synth, {makeNote(true, 70, nextId + 2)});
        nextId += 3;

        // one more block ends released voices
        render(*a.synth);

        EXPECT_EQ(playingNotes(*a.synth, false), c.aHeld);
        EXPECT_EQ(playingNotes(*a.synth, true), c.aKilled);
        // B's own note sounds on in every case, so a note-on does not choke the member that
        // received it.
        EXPECT_EQ(playingNotes(*b.synth, false), juce::Array<int>({70}));
        EXPECT_EQ(a.choke->getNumActiveNotes(), c.aStillListed);
    }
}

// With the pedal down, a note-off moves the note to the released list while its voice keeps
// sounding. A choke has to reach that list too, or sustained notes would play on.
TEST_F(ChokeGroupProcessorTest, SustainedNotesAreEndedThroughTheReleasedList)
{
    auto a = makeMember("A", 3);
    auto b = makeMember("B", 3);
    a.choke->setAttribute(ChokeGroupProcessor::KillVoice, 0.0f, quiet);

    RunaEvent pedal(RunaEvent::Type::Controller, 64, 127, 1);
    render(*a.synth, {pedal, makeNote(true, 60, 1, 1)});
    render(*a.synth, {makeNote(false, 60, 1)});
    // An extra block gives an ordinary release time to finish, so a voice still playing after it
    // is held by the pedal.
    render(*a.synth);

    ASSERT_EQ(playingNotes(*a.synth, false), juce::Array<int>({60}));
    EXPECT_EQ(a.choke->getNumActiveNotes(), 0);
    EXPECT_EQ(a.choke->getNumReleasedNotes(), 1);

    // B's note-on empties A's list at once, but A's voice can only fade out when A renders its
    // next block.
    render(*b.synth, {makeNote(true, 40, 2)});
    EXPECT_EQ(a.choke->getNumReleasedNotes(), 0);

    render(*a.synth);
    EXPECT_TRUE(playingNotes(*a.synth, false).isEmpty());
}

TEST_F(ChokeGroupProcessorTest, EventsAndChokesAllocateNothing)
{
    auto a = makeMember("A", 2);
    auto b = makeMember("B", 2);
    render(*a.synth, {makeNote(true, 60, 1), makeNote(true, 61, 2)});

    // Kill and release end voices in different ways, so both are measured.
    for (float kill : {1.0f, 0.0f})
    {
        a.choke->setAttribute(ChokeGroupProcessor::KillVoice, kill, quiet);
        auto on = makeNote(true, 70, 3);
        auto off = makeNote(false, 61, 2);
        long allocations = 0;

        {
            // The events are built before this scope, so only the work inside processEvent() is
            // counted.
            ScopedAllocationCounter counter;
            a.choke->processEvent(off);
            b.choke->processEvent(on);
            allocations = counter.getNumAllocations();
        }

        EXPECT_EQ(allocations, 0) << kill;
    }
}

// Follows the two lists alone, on a processor with no synth. A note-off moves an entry from active
// to released, a pedal value of 64 or an all-notes-off clears the released ones.
TEST_F(ChokeGroupProcessorTest, HeldListsFollowNoteOffsPedalAndAllNotesOff)
{
    auto* c = new ChokeGroupProcessor(mc.get(), "C");
    // This processor joins no chain, so the test has to delete it.
    std::unique_ptr<ChokeGroupProcessor> owner(c);
    c->setAttribute(ChokeGroupProcessor::ChokeGroup, 1.0f, quiet);

    // Taking the event by value gives processEvent() a named copy to work on, so temporaries can
    // be passed in.
    auto send = [c](RunaEvent e) { c->processEvent(e); };

    send(makeNote(true, 60, 1));
    send(makeNote(true, 61, 2));
    send(makeNote(false, 60, 1));
    EXPECT_EQ(c->getNumActiveNotes(), 1);
    EXPECT_EQ(c->getNumReleasedNotes(), 1);

    // a note-off whose note-on was never seen is kept as well
    send(makeNote(false, 99, 77));
    EXPECT_EQ(c->getNumActiveNotes(), 1);
    EXPECT_EQ(c->getNumReleasedNotes(), 2);

    // A value of 100 counts as pedal down and keeps both entries, while 64 already counts as up
    // and clears them.
    send(RunaEvent(RunaEvent::Type::Controller, 64, 100, 1));
    EXPECT_EQ(c->getNumReleasedNotes(), 2);
    send(RunaEvent(RunaEvent::Type::Controller, 64, 64, 1));
    EXPECT_EQ(c->getNumReleasedNotes(), 0);

    send(makeNote(false, 61, 2));
    send(RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1));
    EXPECT_EQ(c->getNumActiveNotes(), 0);
    EXPECT_EQ(c->getNumReleasedNotes(), 0);

    // the count stops at 255, the newest note taking the last place
    for (int i = 0; i < 300; ++i)
        send(makeNote(true, 60, 1000 + i));

    EXPECT_EQ(c->getNumActiveNotes(), ChokeGroupProcessor::MaxCount);
}

// The upper key is exclusive: with 36 to 48, note 47 passes and 48 is ignored. The transposition
// is added before the check, so 30 + 12 = 42 passes and 36 + 12 = 48 does not.
TEST_F(ChokeGroupProcessorTest, KeyRangeIgnoresNotesOutsideIt)
{
    auto* c = new ChokeGroupProcessor(mc.get(), "C");
    std::unique_ptr<ChokeGroupProcessor> owner(c);
    c->setAttribute(ChokeGroupProcessor::LoKey, 36.0f, quiet);
    c->setAttribute(ChokeGroupProcessor::HiKey, 48.0f, quiet);

    struct Case
    {
        int note, transpose;
        bool ignored;
    };

    const Case cases[] = {{36, 0, false},  {47, 0, false}, {48, 0, true},   {35, 0, true},
                          {30, 12, false}, {36, 12, true}, {50, -12, false}};

    for (const auto& k : cases)
    {
        SCOPED_TRACE(juce::String(k.note) + " + " + juce::String(k.transpose));
        auto e = makeNote(true, k.note, 1);
        e.setTransposeAmount(static_cast<std::int8_t>(k.transpose));
        c->processEvent(e);
        EXPECT_EQ(e.isIgnored(), k.ignored);
    }

    // group 0 keeps nothing, but the range still applies
    EXPECT_EQ(c->getNumActiveNotes(), 0);

    // Note 60 lies outside the range, but only note-ons are filtered, so a note that is already
    // sounding can still receive its note-off.
    auto off = makeNote(false, 60, 1);
    c->processEvent(off);
    EXPECT_FALSE(off.isIgnored());
}

// Groups are cut to whole numbers and limited to 0 to 16, so 3.7 gives 3 and 40 gives 16. When one
// key limit passes the other, the one set last wins and pulls the other along.
TEST_F(ChokeGroupProcessorTest, AttributesKeepTheRangeOrderedAndStateRoundTrips)
{
    ChokeGroupProcessor c(mc.get(), "C");
    EXPECT_EQ(c.getName(), "Choke Group Processor");
    EXPECT_EQ(c.getDescription(), "Kills notes when another choke group processor receives a note on.");
    ASSERT_EQ(c.getNumParameters(), 4);
    EXPECT_EQ(c.getParameterId(3).toString(), "KillVoice");

    struct Case
    {
        int index;
        float value;
        float group, lo, hi, kill;
    };

    const Case cases[] = {
        {ChokeGroupProcessor::ChokeGroup, 3.7f, 3, 0, 127, 1},  {ChokeGroupProcessor::ChokeGroup, 40.0f, 16, 0, 127, 1},
        {ChokeGroupProcessor::ChokeGroup, -2.0f, 0, 0, 127, 1}, {ChokeGroupProcessor::LoKey, 20.0f, 0, 20, 127, 1},
        {ChokeGroupProcessor::HiKey, 10.0f, 0, 10, 10, 1},      {ChokeGroupProcessor::LoKey, 50.0f, 0, 50, 50, 1},
        {ChokeGroupProcessor::KillVoice, 0.5f, 0, 50, 50, 0},
    };

    // The cases build on each other: HiKey 10 meets the LoKey 20 set just before and lowers it to
    // 10, then LoKey 50 raises HiKey to 50. A KillVoice of exactly 0.5 reads as off.
    for (const auto& k : cases)
    {
        SCOPED_TRACE(juce::String(k.index) + " := " + juce::String(k.value));
        c.setAttribute(k.index, k.value, quiet);
        EXPECT_FLOAT_EQ(c.getAttribute(ChokeGroupProcessor::ChokeGroup), k.group);
        EXPECT_FLOAT_EQ(c.getAttribute(ChokeGroupProcessor::LoKey), k.lo);
        EXPECT_FLOAT_EQ(c.getAttribute(ChokeGroupProcessor::HiKey), k.hi);
        EXPECT_FLOAT_EQ(c.getAttribute(ChokeGroupProcessor::KillVoice), k.kill);
        EXPECT_EQ(c.getChokeGroup(), static_cast<int>(k.group));
    }

    // Together with the LoKey 50 and KillVoice 0 left by the loop, all four values now differ from
    // those of a new processor, so a property lost in saving or loading would show.
    c.setAttribute(ChokeGroupProcessor::ChokeGroup, 5.0f, quiet);
    c.setAttribute(ChokeGroupProcessor::HiKey, 90.0f, quiet);
    auto tree = c.saveToValueTree();

    ChokeGroupProcessor restored(mc.get(), "C");
    restored.loadFromValueTree(tree);

    for (int i = 0; i < ChokeGroupProcessor::numParameters; ++i)
        EXPECT_FLOAT_EQ(restored.getAttribute(i), c.getAttribute(i)) << i;

    // without HiKey every note is outside the range
    tree.removeProperty("HiKey", nullptr);
    // The missing HiKey loads as 0, and keeping the range ordered brings the saved LoKey of 50
    // down to 0 as well.
    restored.loadFromValueTree(tree);
    EXPECT_FLOAT_EQ(restored.getAttribute(ChokeGroupProcessor::LoKey), 0.0f);
    EXPECT_FLOAT_EQ(restored.getAttribute(ChokeGroupProcessor::HiKey), 0.0f);
}

} // namespace test
} // namespace runa

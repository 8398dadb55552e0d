/*
 * Checks how the scripts' synth object turns held events into artificial ones, and when it lets
 * notes be attached to each other. The first test installs a script callback, sends one note
 * through processBlock and gathers what the callback scheduled from the returned block and the
 * future buffer. The second calls attachNote directly, first with the note-on fix off, then with
 * it on.
 */
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/api/Synth.h"
#include "tests/scripting/api/ScriptApiFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::makeNote;
using Type = RunaEvent::Type;

class SynthHolderTest : public test::ScriptApiTest
{
protected:
    SynthHolderTest() : synthApi(new ScriptingApi::Synth(script, synth)) {}

    juce::var holderOf(const RunaEvent& e)
    {
        auto* h = new ScriptingObjects::ScriptingMessageHolder(script);
        h->setEvent(e);
        return juce::var(h);
    }

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthApi;
};

TEST_F(SynthHolderTest, HeldEventsAreAddedAsArtificialEvents)
{
    RunaEvent on(Type::NoteOn, 64, 90, 1);
    on.setTimeStamp(5);
    RunaEvent off(Type::NoteOff, 64, 0, 1);
    off.setTimeStamp(3);
    RunaEvent cc(Type::Controller, 1, 20, 1);

    int id = -1, offResult = -1, ccResult = -1, emptyResult = -1, otherResult = -1;

    script->callback = [&](RunaEvent& e)
    {
        if (!e.isNoteOn())
            return;

        // The handled note sits at 10 and the held timestamps are offsets from it: 10 + 5 puts the
        // note-on at 15, 10 + 3 the note-off at 13. The note-on must go first, since the note-off
        // is given the id it returned.
        id = synthApi->addMessageFromHolder(holderOf(on));
        offResult = synthApi->addMessageFromHolder(holderOf(off));
        ccResult = synthApi->addMessageFromHolder(holderOf(cc));
        emptyResult = synthApi->addMessageFromHolder(holderOf(RunaEvent()));
        otherResult = synthApi->addMessageFromHolder(juce::var(5));
    };

    const auto block = processBlock({makeNote(true, 60, 1, 10)});

    EXPECT_GT(id, 0);
    EXPECT_EQ(offResult, 13) << "relative to the handled event";
    EXPECT_EQ(ccResult, 0);
    EXPECT_EQ(emptyResult, 0);
    EXPECT_EQ(otherResult, 0);

    juce::Array<RunaEvent> added;

    for (const auto& e : block)
        if (e.isArtificial())
            added.add(e);

    for (const auto& e : futureEvents())
        if (e.isArtificial())
            added.add(e);

    // Note-on, note-off and controller; the empty event and the plain number add nothing. The
    // controller counts here although its call returned 0.
    ASSERT_EQ(added.size(), 3);

    int found = 0;

    for (const auto& e : added)
    {
        if (e.isNoteOn())
        {
            EXPECT_EQ(e.getEventId(), id);
            EXPECT_EQ(e.getTimeStamp(), 15);
            ++found;
        }
        else if (e.isNoteOff())
        {
            EXPECT_EQ(e.getEventId(), id) << "the note-off ends the held note";
            ++found;
        }
    }

    EXPECT_EQ(found, 2);
}

TEST_F(SynthHolderTest, AttachNoteNeedsTheNoteOnFixAndHasFifteenSlots)
{
    EXPECT_FALSE(synthApi->attachNote(1, 100));

    synth->getMidiProcessorChain()->setFixNoteOnAfterNoteOff(true);

    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(synthApi->attachNote(1, 100 + i)) << i;

    EXPECT_FALSE(synthApi->attachNote(1, 200)) << "a sixteenth attachment";
    // 1 + 65536 is 1 in its low 16 bits, so it meets the 15 attachments already made.
    EXPECT_FALSE(synthApi->attachNote(1 + 65536, 300)) << "ids are taken as 16 bits: the same full source";

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> noProcessor(new ScriptingApi::Synth(nullptr, synth));
    EXPECT_FALSE(noProcessor->attachNote(1, 100));
}

} // namespace
} // namespace runa

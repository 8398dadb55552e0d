#include "scripting/api/Message.h"

#include "frontend/MainController.h"
#include "tests/scripting/api/ScriptApiFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::makeNote;

class MessageApiTest : public test::ScriptApiTest
{
protected:
    MessageApiTest() : message(new ScriptingApi::Message(script)) {}

    /** Makes the event current and writable, as a MIDI callback sees it. */
    RunaEvent& handle(RunaEvent e)
    {
        current = e;
        message->setMessage(&current, &current);
        return current;
    }

    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> message;
    RunaEvent current;
};

TEST_F(MessageApiTest, MakeArtificialPairsNoteOnAndNoteOffByNoteNumber)
{
    // nothing to change without a writable event
    EXPECT_EQ(message->makeArtificial(), 0);
    EXPECT_EQ(message->makeArtificialOrLocal(), 0);

    auto& on = handle(makeNote(true, 60, 1, 100));
    const int first = message->makeArtificial();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(on.isArtificial());
    EXPECT_EQ(on.getEventId(), first);
    EXPECT_EQ(message->makeArtificial(), first);

    const int local = message->makeArtificialOrLocal();
    EXPECT_NE(local, first);
    EXPECT_EQ(on.getEventId(), local);

    // a note-off made artificial, then dropped, leaves its note-on for the
    // next note-off of that note number
    for (bool drop : {true, false})
    {
        SCOPED_TRACE(drop);
        auto& off = handle(makeNote(false, 60, 1, 200));
        EXPECT_EQ(message->makeArtificial(), local);
        EXPECT_TRUE(off.isArtificial());
        EXPECT_FALSE(off.isIgnored());

        if (drop)
            message->ignoreEvent(true);
    }

    // the note is ended: another note-off finds nothing and is ignored
    auto& stray = handle(makeNote(false, 60, 1, 300));
    EXPECT_EQ(message->makeArtificial(), 0);
    EXPECT_TRUE(stray.isIgnored());
    EXPECT_EQ(stray.getEventId(), 0);

    // other types only get the flag
    auto& cc = handle(RunaEvent(RunaEvent::Type::Controller, 1, 64, 1));
    cc.setEventId(7);
    EXPECT_EQ(message->makeArtificial(), 7);
    EXPECT_TRUE(cc.isArtificial());
}

} // namespace
} // namespace runa

// The event console: messages from any thread, late consoles, clearing,
// script output and a picture of it.

#include "dialogs/EventConsole.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

#include <thread>

namespace runa::multipage::test
{
namespace
{

TEST(EventConsoleTest, MessagesFromAWorkerArriveInOrderAfterTheLoopRuns)
{
    // Declared before the console and so destroyed after it, which keeps the state alive for as
    // long as the console refers to it.
    State::Ptr s = new State(juce::var());
    s->logMessage(MessageType::Navigation, "start");
    EventConsole console(*s);
    EXPECT_EQ(console.getName(), "Console");

    std::thread worker(
        [&s]
        {
            for (auto* text : {"first", "second", "third"})
                s->logMessage(MessageType::ActionEvent, text);
        });
    // After the join all three messages have been logged, so the next check does not depend on
    // thread timing: they are waiting for the message loop.
    worker.join();

    EXPECT_EQ(console.document.getAllContent(), "\nstart") << "nothing is delivered before the message loop runs";
    runMessages(50);
    // Each message is added as a line break plus its text, which is why the content begins with an
    // empty line.
    EXPECT_EQ(console.document.getAllContent(), "\nstart\nfirst\nsecond\nthird");
}

TEST(EventConsoleTest, ALateConsoleStartsWithTheLastMessageOnly)
{
    State::Ptr s = new State(juce::var());
    s->logMessage(MessageType::Navigation, "Goto page 1");
    s->logMessage(MessageType::Navigation, "Goto page 2");

    // The state hands a new console just its latest message, so "Goto page 1" is not shown.
    EventConsole late(*s);
    EXPECT_EQ(late.document.getAllContent(), "\nGoto page 2");
}

TEST(EventConsoleTest, ClearingOneConsoleAndAResetClearingAll)
{
    State::Ptr s = new State(juce::var());
    // With Clear as the latest message, both consoles start out empty; b later holds nothing but
    // the one line logged next.
    s->logMessage(MessageType::Clear, {});
    EventConsole a(*s), b(*s);
    s->logMessage(MessageType::ValueChange, "state.x = 1");

    juce::PopupMenu menu;
    a.editor.addPopupMenuItems(menu, nullptr);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, EventConsole::ConsoleEditor::ClearConsoleItem);
    EXPECT_EQ(it.getItem().text, "Clear console");
    EXPECT_EQ(EventConsole::ConsoleEditor::ClearConsoleItem, 90001);

    // Works on this console's document alone, unlike a logged Clear, which reaches every console
    // of the state.
    a.editor.performPopupMenuAction(EventConsole::ConsoleEditor::ClearConsoleItem);
    EXPECT_EQ(a.document.getAllContent(), "");
    EXPECT_EQ(b.document.getAllContent(), "\nstate.x = 1");

    s->logMessage(MessageType::ValueChange, "next");
    EXPECT_EQ(a.document.getAllContent(), "\nnext") << "the first line stays empty";

    // the reset's Clear comes first; what the reset itself logs follows it
    EventRecorder log(*s);
    s->reset(juce::var());
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_EQ(log.lines.getFirst().first, MessageType::Clear);

    // Looks for the old lines instead of expecting empty text, since the reset may log lines of
    // its own after the Clear.
    for (auto* c : {&a, &b})
    {
        EXPECT_FALSE(c->document.getAllContent().contains("state.x")) << c->document.getAllContent();
        EXPECT_FALSE(c->document.getAllContent().contains("next"));
    }
}

TEST(EventConsoleTest, ScriptsPrintThroughTheConsoleObject)
{
    State::Ptr s = new State(juce::var());
    EventConsole console(*s);
    auto* engine = s->getJavascriptEngine();

    // The wrong number of arguments comes back as a script error and prints nothing; the next call
    // shows that a number is turned into text.
    EXPECT_EQ(engine->execute("Console.print();").getErrorMessage(), "Argument amount mismatch: Expected 1");
    EXPECT_TRUE(engine->execute("Console.print(3);").wasOk());
    EXPECT_TRUE(console.document.getAllContent().endsWith("\n3"));

    std::unique_ptr<EventConsole> gone = std::make_unique<EventConsole>(*s);
    // The order matters: the message is queued while the second console still exists, and that
    // console is deleted before the loop delivers it. Delivery has to skip the deleted one and
    // still reach the first.
    std::thread worker([&s] { s->logMessage(MessageType::Javascript, "after"); });
    worker.join();
    gone = nullptr;
    runMessages(30);
    EXPECT_TRUE(console.document.getAllContent().endsWith("\nafter")) << "a deleted console is skipped";
}

TEST(EventConsoleTest, ScreenshotOfAConsole)
{
    State::Ptr s = new State(juce::var());
    EventConsole console(*s);
    console.setSize(500, 200);

    for (auto* text : {"Goto page 1", "state.name = \"Runa\"", "Perform Copy files", "ERROR: disk full"})
        s->logMessage(MessageType::ActionEvent, text);

    runMessages(100); // the editor rebuilds its lines asynchronously
    const auto image = runa::test::renderOnBlack(console, "event_console.png");
    // Close to the bottom right corner of the 500 x 200 console, away from the short lines of
    // text.
    EXPECT_EQ(image.getPixelAt(490, 190).getARGB(), 0xff161616u) << "the console's background";

    int bright = 0;

    // Counts bright pixels in an area of 200 x 40, that is 8000. The background's grey of 0x16 has
    // a brightness of about 0.09, far below 0.4, so only drawn text can raise the count.
    for (int y = 60; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            bright += image.getPixelAt(x, y).getBrightness() > 0.4f ? 1 : 0;

    EXPECT_GT(bright, 50) << "the last lines are drawn";
}

} // namespace
} // namespace runa::multipage::test

/*
 * Checks how the script error handler gathers overlay states and reports them to a script
 * callback. The fixture compiles a script with the handler in h, whose callback appends
 * "state=message" to the array calls. Tests send states through the main controller, run the
 * message loop and then read the array or the handler. The lowest active state counts as the
 * current one, and -1 means that there is none.
 */
#include "scripting/api/ScriptErrorHandler.h"

#include "frontend/MainController.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

class ErrorHandlerTest : public test::ScriptCodeTest
{
protected:
    ErrorHandlerTest()
    {
        compileOk("var h = Engine.createErrorHandler(); var calls = [];"
                  "h.setErrorCallback(function(state, message) { calls.push(state + '=' + message); });");
    }

    juce::String calls() { return eval("calls.join('|')"); }

    bool waitForCalls(int n)
    {
        // Satisfied by n or more calls, so a test that needs an exact number compares the content
        // too.
        return loopUntil([&] { return static_cast<int>(rootValue("calls").size()) >= n; });
    }

    void send(int state, const juce::String& message = {})
    {
        mc.sendOverlayMessage(state, message);
        // Gives the state time to arrive on the message thread before the caller goes on.
        runMessageLoop(30);
    }
};

TEST_F(ErrorHandlerTest, NoErrorsAtFirst)
{
    EXPECT_EQ(eval("h.getCurrentErrorLevel() + ':' + h.getNumActiveErrors() + ':' + h.getErrorMessage()"), "-1:0:");
    EXPECT_FALSE(mc.getShowDefaultOverlay());
}

TEST_F(ErrorHandlerTest, LowestActiveStateIsReported)
{
    const auto text10 = OverlayMessageBroadcaster::getStateText(10);

    // State 10 comes first and the lower 0 then takes over. Clearing 0 brings 10 back, which is
    // the third call.
    send(10);
    ASSERT_TRUE(waitForCalls(1));
    send(0);
    ASSERT_TRUE(waitForCalls(2));

    EXPECT_EQ(eval("h.getNumActiveErrors()"), "2");
    EXPECT_EQ(calls(), "10=" + text10 + "|0=" + OverlayMessageBroadcaster::getStateText(0));

    ASSERT_TRUE(run("h.clearErrorLevel(0);").isEmpty());
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(eval("calls[2]"), "10=" + text10);

    ASSERT_TRUE(run("h.setCustomMessageToShow(10, 'mine');").isEmpty());
    EXPECT_EQ(eval("h.getErrorMessage()"), "mine");
}

TEST_F(ErrorHandlerTest, CustomMessagesAndClearing)
{
    send(12, "hello");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(calls(), "12=hello");

    ASSERT_TRUE(run("h.clearAllErrors();").isEmpty());
    // Leaves time for a callback that must not come: clearing everything keeps the count at 1.
    runMessageLoop(50);
    EXPECT_EQ(eval("calls.length + ':' + h.getCurrentErrorLevel()"), "1:-1");

    // out-of-range states and messages touch nothing
    ASSERT_TRUE(
        run("h.setCustomMessageToShow(-1, 'x'); h.setCustomMessageToShow(40, 'y'); h.clearErrorLevel(99);").isEmpty());
    send(70, "far");
    EXPECT_EQ(eval("h.getNumActiveErrors()"), "0");
}

// States arrive on the message thread while other threads read and set messages.
TEST_F(ErrorHandlerTest, ReadersOnOtherThreads)
{
    auto* handler = dynamic_cast<ScriptingObjects::ScriptErrorHandler*>(rootValue("h").getObject());
    ASSERT_NE(handler, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> badLevels{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!done)
                {
                    const auto level = handler->getCurrentErrorLevel();

                    // Only 9, 10 and 12 are sent, and -1 is possible while none is active. Any
                    // other value would be a torn or invalid read.
                    if (level != -1 && level != 9 && level != 10 && level != 12)
                        ++badLevels;

                    handler->getErrorMessage();
                    handler->getNumActiveErrors();
                    handler->setCustomMessageToShow(10 + t, "thread " + juce::String(t));
                    mc.sendOverlayMessage(t == 0 ? 9 : (t == 1 ? 10 : 12), "m");
                }
            });

    for (int i = 0; i < 20; ++i)
    {
        runMessageLoop(5);
        handler->clearErrorLevel(9);
    }

    // The threads use this function's locals by reference, so they must be stopped and joined
    // before it returns.
    done = true;

    for (auto& t : threads)
        t.join();

    runMessageLoop(20);
    EXPECT_EQ(badLevels.load(), 0);
    // Only 9 was ever cleared, so 10 or 12 must still be active.
    EXPECT_GE(handler->getNumActiveErrors(), 1);
}

} // namespace
} // namespace runa

#include "frontend/CodeHandler.h"
#include "frontend/MainController.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Console messages written from several threads at once (beyond the queue's
// first capacity) all stay queued: no console is shown, so nothing takes
// them; a module named by a message may go first, and the controller's end
// releases them.
TEST(CodeHandler, MessagesFromManyThreadsStayQueued)
{
    auto mc = std::make_unique<MainController>();
    auto& console = mc->getConsoleHandler();
    auto module = std::make_unique<test::BareModule>(mc.get(), "m");

    constexpr int numThreads = 4;
    constexpr int messagesEach = 2500;

    std::vector<std::thread> writers;

    for (int t = 0; t < numThreads; ++t)
    {
        writers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < messagesEach; ++i)
                    console.postConsoleMessage("message " + juce::String(i), t % 2, module.get());
            });
    }

    for (auto& w : writers)
        w.join();

    console.resetConsole();
    EXPECT_TRUE(console.isClearRequested());

    test::runMessageLoopFor(100);
    EXPECT_EQ(console.getNumPendingMessages(), numThreads * messagesEach);

    module.reset();
    mc.reset();
}

} // namespace
} // namespace runa

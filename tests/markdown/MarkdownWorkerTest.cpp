#include "MarkdownTestHelpers.h"
#include "markdown/ContentFooter.h"

#include <gtest/gtest.h>

#include <atomic>

namespace runa
{
namespace
{

const juce::String workerPage = "# Page\n\ntext\n\n```cpp\nint x = 1;\nint y = 2;\n```\n\n"
                                "```floating-tile\n{\"Type\": \"Keyboard\"}\n```\n";

/** Lays a page out away from the message thread, as a crawler does. */
struct LayoutWorker : public juce::Thread
{
    LayoutWorker() : Thread("markdown layout") {}

    void run() override
    {
        MarkdownRenderer r({}, markdown_test::fixedMeasure);
        r.setCreateFooter(true);
        r.setNewText(workerPage);
        started = true;

        height = r.getHeightForWidth(600.0f);
        numImageLinks = r.getImageLinks().size();
        finished = true;
    }

    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<float> height{-1.0f};
    std::atomic<int> numImageLinks{-1};
};

TEST(MarkdownWorkerTest, AWorkerMakesCodeAndFooterComponentsUnderTheMessageLock)
{
    LayoutWorker worker;
    worker.startThread();

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (!worker.finished && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

    ASSERT_TRUE(worker.finished);
    EXPECT_TRUE(worker.stopThread(1000));

    // the same page on the message thread gives the same height
    MarkdownRenderer here({}, markdown_test::fixedMeasure);
    here.setCreateFooter(true);
    here.setNewText(workerPage);
    EXPECT_FLOAT_EQ(worker.height, here.getHeightForWidth(600.0f));
    EXPECT_GT(worker.height, 144.0f + 2.0f * 30.0f) << "code components and the footer row were made";
    EXPECT_EQ(worker.numImageLinks, 0);
}

TEST(MarkdownWorkerTest, StoppingAWorkerThatWaitsForTheLockNeverDeadlocks)
{
    // the message thread does not dispatch: the worker waits for the lock
    // until it is asked to stop, then gives up and ends
    for (int i = 0; i < 3; ++i)
    {
        LayoutWorker worker;
        worker.startThread();

        while (!worker.started)
            juce::Thread::sleep(1);

        juce::Thread::sleep(20);
        EXPECT_FALSE(worker.finished);
        EXPECT_TRUE(worker.stopThread(5000)) << "the worker ended";
        EXPECT_TRUE(worker.finished);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

} // namespace
} // namespace runa

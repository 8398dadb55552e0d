/*
 * Runs real task threads through a Holder while the test pumps the message loop, and checks their
 * order, their windows, the overlay and the listener calls. A GatedTask reports that it runs
 * through a shared TaskLog and then waits at a gate, so a test can look at its window before
 * raising log.released to let it end. Tasks start and are deleted while messages are handled, so
 * each step waits in runMessageLoopUntil() for a change in the log. The last test needs neither
 * holder nor thread and only looks at the window that is built.
 */
#include "core/gui/ThreadWithQuasiModalProgressWindow.h"
#include "tests/core/gui/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace runa
{
namespace
{

using Holder = ThreadWithQuasiModalProgressWindow::Holder;
using Overlay = ThreadWithQuasiModalProgressWindow::Overlay;

/** What happened to the tasks of one test; outlives them. */
struct TaskLog
{
    // Index of the task that last entered run(), or -1 before the first. It keeps its value after
    // that task has ended. Atomic, because task threads write it and the test reads it.
    std::atomic<int> running{-1};
    // Highest index allowed to end: task i leaves its loop once this is at least i. At -1 even
    // task 0 waits.
    std::atomic<int> released{-1};
    std::atomic<bool> messageThreadRan{false};
    // These two are plain ints that the test reads without a lock, so threadComplete() and the
    // destructor have to run on the thread that pumps the messages.
    int completed = 0;
    int deleted = 0;
};

/** Runs until the test releases it (by index) or it is asked to stop. */
class GatedTask : public ThreadWithQuasiModalProgressWindow
{
public:
    // Passing the holder is enough to queue the task; the tests neither add it by hand nor delete
    // it.
    GatedTask(Holder& h, TaskLog& l, int i)
        : ThreadWithQuasiModalProgressWindow("Task " + juce::String(i), true, true, &h, 2000), log(l), index(i)
    {
    }

    ~GatedTask() override
    {
        // The thread has to end before this part of the object goes, since run() uses log and
        // index. stopThread() asks it to exit, which ends the loop in run(), and waits up to 2000
        // ms.
        stopThread(2000);
        ++log.deleted;
    }

    void run() override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            log.messageThreadRan = true;

        setStatusMessage("Working on " + juce::String(index));
        setProgress(0.25 * (index + 1));
        // Set after the status and the progress, so a test that sees this index knows that both
        // have been set.
        log.running = index;

        // Waits in steps of 2 ms, so a release is noticed soon without keeping a core busy.
        while (!threadShouldExit() && log.released.load() < index)
            wait(2);

        setProgress(1.0);
    }

    void threadComplete(bool userPressedCancel) override
    {
        // Counted before the base call. Nothing of the task is used after that call, so it may end
        // the task's life.
        ++log.completed;
        ThreadWithQuasiModalProgressWindow::threadComplete(userPressedCancel);
    }

private:
    TaskLog& log;
    const int index;
};

/** The message text an alert window shows (its message label reads
    "title. message"). */
juce::String getShownMessage(juce::AlertWindow& w)
{
    for (auto* c : w.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(c))
            return label->getText().fromFirstOccurrenceOf(w.getName() + ". ", false, false);

    return {};
}

struct CountingListener : public Holder::Listener
{
    void taskAdded() override { ++added; }
    void taskFinished() override { ++finished; }
    void allTasksFinished() override { ++allFinished; }

    int added = 0, finished = 0, allFinished = 0;
};

/** A holder whose overlay lies in an editor-sized parent. */
struct HolderFixture : public ::testing::Test
{
    HolderFixture()
    {
        editor.setSize(800, 600);
        overlay.setBounds(editor.getLocalBounds());
        // Adds the overlay without showing it, so when a test finds it visible, the code under
        // test has shown it.
        editor.addChildComponent(overlay);
        holder.setOverlay(&overlay);
        holder.addListener(&listener);
    }

    // Cancels while all members still exist, because tasks that are deleted write to the log.
    ~HolderFixture() override { holder.cancelAll(); }

    // Members are destroyed in reverse order: the holder goes first, before the listener and the
    // overlay it was given, and the log goes last.
    TaskLog log;
    juce::Component editor;
    Overlay overlay;
    CountingListener listener;
    Holder holder;
};

TEST_F(HolderFixture, QueuedTasksRunOneAfterTheOtherWithTheOverallProgress)
{
    GatedTask* tasks[3];
    editor.addToDesktop(0);

    for (int i = 0; i < 3; ++i)
        tasks[i] = new GatedTask(holder, log, i);

    EXPECT_EQ(listener.added, 3);
    EXPECT_EQ(holder.getNumTasks(), 3);
    EXPECT_EQ(log.running.load(), -1) << "tasks start asynchronously";

    // Finished tasks out of three. The running task's own progress does not count: task 1 has set
    // 0.5, yet 1/3 is expected.
    const double expected[] = {0.0, 1.0 / 3.0, 2.0 / 3.0};

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.running.load() == i; }));

        EXPECT_TRUE(overlay.isVisible());
        EXPECT_EQ(overlay.getActiveWindow(), tasks[i]->getAlertWindow());
        EXPECT_EQ(tasks[i]->getAlertWindow()->getParentComponent(), &overlay);
        EXPECT_DOUBLE_EQ(overlay.getOverallProgress(), expected[i]);

        // the timer copies the status text and the progress into the window
        EXPECT_TRUE(test::runMessageLoopUntil(
            [&] { return getShownMessage(*tasks[i]->getAlertWindow()) == "Working on " + juce::String(i); }));
        // Exact comparison works because 0.25, 0.5 and 0.75 have exact binary values.
        EXPECT_TRUE(test::runMessageLoopUntil(
            [&] { return test::getShownProgress(*tasks[i]->getAlertWindow()) == 0.25 * (i + 1); }));

        // Opens the gate for task i alone; later tasks wait for their own index.
        log.released = i;
        // After this wait tasks[i] points to a deleted object and must not be used again.
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted == i + 1; }));
    }

    EXPECT_FALSE(log.messageThreadRan.load());
    EXPECT_EQ(log.completed, 3);
    EXPECT_FALSE(holder.isBusy());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_DOUBLE_EQ(overlay.getOverallProgress(), 0.0);
    // Three tasks give two taskFinished() calls: the last one is reported through
    // allTasksFinished() instead.
    EXPECT_EQ(listener.finished, 2);
    EXPECT_EQ(listener.allFinished, 1);
}

TEST_F(HolderFixture, TheCancelButtonDeletesAllTasksWithoutCompletingThem)
{
    auto* first = new GatedTask(holder, log, 0);
    new GatedTask(holder, log, 1);

    // Cancels at a moment when the first task runs and the second is still queued, so both kinds
    // are covered.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.running.load() == 0; }));

    juce::TextButton* cancel = nullptr;

    for (auto* c : first->getAlertWindow()->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c); b != nullptr && cancel == nullptr)
            cancel = b;

    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->getButtonText(), "Cancel");

    // The click is posted as a message and takes effect only once the loop below runs.
    cancel->triggerClick();
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted == 2; }));

    EXPECT_EQ(log.completed, 0);
    EXPECT_FALSE(holder.isBusy());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(listener.allFinished, 1);

    // nothing of the cancelled queue starts later
    test::runMessageLoopFor(150);
    // The second task would have set 1 on entering run().
    EXPECT_EQ(log.running.load(), 0);
}

TEST_F(HolderFixture, TasksRunWithoutAnOverlay)
{
    holder.setOverlay(nullptr);
    new GatedTask(holder, log, 0);

    // The gate is open before the task starts, so it runs through without a further step from the
    // test.
    log.released = 0;
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted == 1; }));
    EXPECT_EQ(log.completed, 1);
    EXPECT_FALSE(holder.isBusy());
}

TEST(ThreadWithQuasiModalProgressWindow, WindowHasTheAskedButtonsAndProgressBar)
{
    // Has no holder and its thread is not started, so it can live on the stack.
    struct Idle : public ThreadWithQuasiModalProgressWindow
    {
        Idle(bool cancel, const juce::String& text)
            : ThreadWithQuasiModalProgressWindow("Idle", true, cancel, nullptr, 1000, text)
        {
        }
        void run() override {}
    };

    auto countChildren = [](juce::Component& c, auto predicate)
    {
        int n = 0;
        for (auto* child : c.getChildren())
            n += predicate(child) ? 1 : 0;
        return n;
    };

    auto isButton = [](juce::Component* c) { return dynamic_cast<juce::TextButton*>(c) != nullptr; };
    auto isBar = [](juce::Component* c) { return dynamic_cast<juce::ProgressBar*>(c) != nullptr; };

    Idle withCancel(true, "Stop");
    auto& w = *withCancel.getAlertWindow();
    EXPECT_EQ(countChildren(w, isButton), 1);
    EXPECT_EQ(countChildren(w, isBar), 1);
    EXPECT_EQ(w.getName(), "Idle");

    for (auto* c : w.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*>(c))
        {
            EXPECT_EQ(b->getButtonText(), "Stop");
        }
    }

    // An empty text falls back to "Cancel".
    Idle defaultText(true, {});
    for (auto* c : defaultText.getAlertWindow()->getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*>(c))
        {
            EXPECT_EQ(b->getButtonText(), "Cancel");
        }
    }

    // The flag alone decides whether there is a button; the text is the same empty one as above.
    Idle withoutCancel(false, {});
    EXPECT_EQ(countChildren(*withoutCancel.getAlertWindow(), isButton), 0);
}

} // namespace
} // namespace runa

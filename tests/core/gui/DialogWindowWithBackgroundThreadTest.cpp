/*
 * Tests a dialog that runs a job on a worker thread, or inside the click when synchronous, and the
 * rows of controls it can hold. OK starts runWork; when the job ends, its completion is handed to
 * the message thread, which calls workFinished, then the finish callback, and closes the dialog.
 * Closing deletes the dialog, so the tests read results from a DialogLog that outlives it.
 * Asynchronous steps need the message loop to run, which the tests do until a condition holds. The
 * row tests check column layout and help buttons without a dialog.
 */
#include "core/gui/DialogWindowWithBackgroundThread.h"
#include "tests/core/gui/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace runa
{
namespace
{

using Row = DialogWindowWithBackgroundThread::AdditionalRow;

/** What a dialog did; outlives it. */
struct DialogLog
{
    std::atomic<int> worked{0};
    // Holds the worker inside runWork until a test sets it, which gives the test time to look at a
    // running job.
    std::atomic<bool> release{false};
    std::atomic<bool> workedOnMessageThread{false};
    // Skips the status message. Showing it from the worker needs the message thread, which would
    // not answer while a test blocks in waitForThreadToExit.
    std::atomic<bool> quiet{false};
    std::function<void()> onFinished;
    int finished = 0;
    int finishCallbacks = 0;
    int otherButtons = 0;
    juce::String lastOtherButton;
    bool deleted = false;
};

class TestDialog : public DialogWindowWithBackgroundThread
{
public:
    TestDialog(DialogLog& l, bool synchronous = false)
        : DialogWindowWithBackgroundThread("Test Dialog", synchronous), log(l)
    {
        addStandardControls();
        setFinishCallback([this] { ++log.finishCallbacks; });
    }

    ~TestDialog() override
    {
        // The worker calls the virtual runWork and uses log, so it has to stop before this class's
        // part of the object is gone.
        stopWorker();
        log.deleted = true;
    }

    void runWork() override
    {
        log.workedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        if (!log.quiet)
            showStatusMessage("Working");

        setProgress(0.5);

        // Waits for the test's release or a stop request. On the message thread it must not wait,
        // because the test that would set release is itself blocked in the click.
        while (!log.workedOnMessageThread && !log.release && !threadShouldExit())
            juce::Thread::sleep(2);

        // Also counts a job that was asked to stop, so worked tells that runWork returned, not
        // that the job was completed.
        ++log.worked;
    }

    void workFinished() override
    {
        ++log.finished;

        if (log.onFinished)
            log.onFinished();
    }

    // Asked when OK is pressed; false keeps the worker from being created.
    bool checkBeforeStart() override { return allowStart; }

    void otherButtonClicked(const juce::String& name) override
    {
        ++log.otherButtons;
        log.lastOtherButton = name;
    }

    juce::Button* findButton(const juce::String& name)
    {
        for (auto* c : getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getName() == name)
                return b;

        return nullptr;
    }

    // Calls the handler directly instead of sending a click, so whatever the dialog does at once
    // has happened when this returns.
    void press(const juce::String& name) { buttonClicked(findButton(name)); }

    juce::String getStatus() { return getTextEditor("state")->getText(); }

    bool allowStart = true;

private:
    DialogLog& log;
};

/** A dialog shown in an editor window, as the framework shows them. */
struct DialogFixture : public ::testing::Test
{
    // The window takes the dialog over and deletes it on closing. The returned pointer is
    // therefore valid until log.deleted is set, and tests must use the log from then on.
    TestDialog* show(bool synchronous = false)
    {
        auto* d = new TestDialog(log, synchronous);
        d->showInModalWindow(&window, 0);
        return d;
    }

    // Declared before the window and so destroyed after it, which lets a dialog that is still open
    // write to the log from its destructor.
    DialogLog log;
    test::TestModalWindow window;
};

TEST_F(DialogFixture, StandardControlsHaveStatusProgressAndButtons)
{
    auto* d = show();

    auto* state = d->getTextEditor("state");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isReadOnly());
    EXPECT_NE(d->findButton("OK"), nullptr);
    EXPECT_NE(d->findButton("Cancel"), nullptr);

    // every control gets the popup colours
    EXPECT_EQ(state->findColour(0xff123533), juce::Colour(0x66333333));
    EXPECT_EQ(d->findButton("OK")->findColour(0xff123536), juce::Colours::white);
    EXPECT_EQ(d->findColour(juce::AlertWindow::backgroundColourId), juce::Colour(0xff222222));
}

TEST_F(DialogFixture, OkRunsTheJobOnTheWorkerThenFinishesAndClosesOnTheMessageThread)
{
    auto* d = show();

    d->press("OK");
    ASSERT_NE(d->getWorker(), nullptr);

    // the worker's status message goes through the message lock
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return d->getStatus() == "Working"; }));

    // the bar shows the worker's progress through the dialog's copy
    window.addToDesktop(0);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return test::getShownProgress(*d) == 0.5; }));

    // Kept to compare afterwards: the same pointer shows that the second OK neither replaced nor
    // restarted the worker.
    auto* worker = d->getWorker();
    d->press("OK");
    EXPECT_EQ(d->getWorker(), worker) << "OK while the job runs is ignored";
    EXPECT_EQ(log.finished, 0);

    log.release = true;
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted; }));

    EXPECT_FALSE(log.workedOnMessageThread.load());
    EXPECT_EQ(log.worked.load(), 1);
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.finishCallbacks, 1);
    EXPECT_FALSE(window.hasModalComponent());
}

TEST_F(DialogFixture, ASynchronousDialogRunsEverythingInsideTheClick)
{
    auto* d = show(true);

    d->press("OK");

    // No message loop runs in this test, so the job, the completion and the deletion must all be
    // over when press() returns.
    EXPECT_TRUE(log.workedOnMessageThread.load());
    EXPECT_EQ(log.worked.load(), 1);
    EXPECT_EQ(log.finished, 1);
    EXPECT_TRUE(log.deleted);
    EXPECT_FALSE(window.hasModalComponent());
}

TEST_F(DialogFixture, RequestStopKeepsTheDialogOpenAndSkipsTheCompletion)
{
    auto* d = show();

    d->press("OK");
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return d->getStatus() == "Working"; }));

    // The worker leaves its wait through threadShouldExit, as release is still false. That is why
    // worked becomes 1 while finished stays 0.
    d->requestStop();
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return d->getWorker() == nullptr; }));

    EXPECT_EQ(log.worked.load(), 1);
    EXPECT_EQ(log.finished, 0);
    EXPECT_EQ(log.finishCallbacks, 0);
    EXPECT_FALSE(log.deleted);
    EXPECT_TRUE(window.hasModalComponent());

    // a later OK starts a new job that completes
    log.release = true;
    d->press("OK");
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted; }));
    EXPECT_EQ(log.worked.load(), 2);
    EXPECT_EQ(log.finished, 1);
}

TEST_F(DialogFixture, AStopAskedForWithoutAJobDoesNotSkipTheNextCompletion)
{
    auto* d = show();
    // With no job running the request must leave nothing behind, or the next job would be taken
    // for a stopped one and the dialog would stay open.
    d->requestStop();

    log.release = true;
    d->press("OK");
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted; }));
    EXPECT_EQ(log.finished, 1);
}

TEST_F(DialogFixture, ARestartedWorkerIsNotCompletedByTheJobBefore)
{
    auto* d = show();
    log.quiet = true;
    log.release = true;

    // the first job ends while no message is handled: its hand-over is pending
    d->startWorker();
    // Blocks the message thread until the first job has ended, so its hand-over is queued but not
    // yet handled.
    ASSERT_TRUE(d->getWorker()->waitForThreadToExit(5000));

    // Set before the restart so that the second job stays in runWork while the loop handles the
    // old hand-over.
    log.release = false;
    d->startWorker();
    test::runMessageLoopFor(100);

    EXPECT_EQ(log.finished, 0) << "no completion while the second job runs";
    EXPECT_FALSE(log.deleted);
    ASSERT_NE(d->getWorker(), nullptr);
    EXPECT_TRUE(d->getWorker()->isThreadRunning());

    log.release = true;
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted; }));
    // Both jobs ran, but the completion of the first was dropped.
    EXPECT_EQ(log.worked.load(), 2);
    EXPECT_EQ(log.finished, 1);
}

TEST_F(DialogFixture, ACompletionThatReplacesTheDialogEndsThere)
{
    for (const bool synchronous : {false, true})
    {
        SCOPED_TRACE(synchronous);
        log.deleted = false;
        log.finishCallbacks = 0;
        bool replacementDeleted = false;

        auto* d = show(synchronous);
        // Showing another modal component from workFinished replaces the dialog and deletes it
        // during its own completion. The code after workFinished must notice this and neither run
        // the finish callback nor close the window's new component.
        log.onFinished = [&] { (new test::TrackedModalComponent(replacementDeleted))->showInModalWindow(&window, 0); };

        log.release = true;
        d->press("OK");
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.deleted; }));

        EXPECT_EQ(log.finishCallbacks, 0);
        EXPECT_FALSE(replacementDeleted) << "the dialog's close must not remove its replacement";
        EXPECT_TRUE(window.hasModalComponent());
        // The lambda refers to replacementDeleted, which ends with this pass, so it must not be
        // called after that.
        log.onFinished = nullptr;
    }
}

TEST_F(DialogFixture, CancelStopsTheJobAndClosesWithoutCompletion)
{
    auto* d = show();

    d->press("OK");
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return d->getStatus() == "Working"; }));

    d->press("Cancel");

    // Cancel waits for the worker and deletes the dialog before press() returns; no loop has run
    // yet.
    EXPECT_TRUE(log.deleted);
    EXPECT_EQ(log.worked.load(), 1) << "the job saw the stop request";
    // Gives a hand-over left in the queue the chance to arrive, so a late completion would be
    // noticed below.
    test::runMessageLoopFor(50);
    EXPECT_EQ(log.finished, 0);
    EXPECT_FALSE(window.hasModalComponent());
}

TEST_F(DialogFixture, OkIsIgnoredWhenTheStartCheckRefuses)
{
    auto* d = show();
    d->allowStart = false;

    d->press("OK");

    EXPECT_EQ(d->getWorker(), nullptr);
    test::runMessageLoopFor(30);
    EXPECT_EQ(log.worked.load(), 0);
    EXPECT_FALSE(log.deleted);
}

TEST_F(DialogFixture, KeepsOpenWhenAskedAndRunsAgain)
{
    auto* d = show();
    d->setCloseWhenFinished(false);
    log.release = true;

    for (int run = 1; run <= 2; ++run)
    {
        d->press("OK");
        // Waiting for finished to reach the run number makes sure that the first job's completion
        // is over before OK is pressed again.
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return log.finished == run; }));
    }

    EXPECT_FALSE(log.deleted);
    EXPECT_TRUE(window.hasModalComponent());
}

TEST_F(DialogFixture, StatusCallbackIsCalledOncePerMessageAndTheDefaultDoesNotLoop)
{
    auto* d = show();

    // the default callback forwards to showStatusMessage, which must not call it back
    d->showStatusMessage("first");
    EXPECT_EQ(d->getStatus(), "first");

    juce::StringArray seen;
    // Replaces the default callback. The status text is still set as well, as the last check
    // shows.
    d->setStatusCallback([&](const juce::String& text) { seen.add(text); });
    d->showStatusMessage("second");
    d->showStatusMessage("third");

    EXPECT_EQ(seen, juce::StringArray({"second", "third"}));
    EXPECT_EQ(d->getStatus(), "third");
}

TEST_F(DialogFixture, RowButtonsReachTheDialog)
{
    auto* d = show();
    Row row(d);
    row.setSize(300, 40);
    row.addButton("Refresh", juce::KeyPress('r', juce::ModifierKeys::commandModifier, 0));

    auto* b = row.getComponent<juce::TextButton>("Refresh");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->getTooltip().startsWith("Refresh ("));

    d->buttonClicked(b);
    row.buttonClicked(b);
    // One click came straight to the dialog and one through the row, which forwards its buttons to
    // the dialog it was given.
    EXPECT_EQ(log.otherButtons, 2);
    EXPECT_EQ(log.lastOtherButton, "Refresh");
}

TEST(DialogRow, FlexibleColumnsShareTheRoomLeft)
{
    struct Case
    {
        int rowWidth;
        std::vector<int> widths;
        std::vector<juce::Rectangle<int>> expected;
    };

    // Columns are 10 pixels apart, and a width of 0 means flexible. For 330 with one fixed 100,
    // 330 - 20 - 100 leaves 210, so 105 for each flexible column. For 100 with three flexible
    // ones, 80 / 3 gives 26 and the 2 pixels over stay unused. Fixed columns are not stretched:
    // 250 leaves 120 empty.
    const Case cases[] = {
        {330, {0, 100, 0}, {{0, 0, 105, 32}, {115, 0, 100, 32}, {225, 0, 105, 32}}},
        {200, {0}, {{0, 0, 200, 32}}},
        {250, {60, 60}, {{0, 0, 60, 32}, {70, 0, 60, 32}}},
        {100, {0, 0, 0}, {{0, 0, 26, 32}, {36, 0, 26, 32}, {72, 0, 26, 32}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rowWidth);
        Row row(nullptr);

        for (auto w : c.widths)
            row.addCustomComponent(new juce::Component(), "Label", w);

        row.setSize(c.rowWidth, 32);

        ASSERT_EQ(row.getNumColumns(), static_cast<int>(c.expected.size()));

        for (int i = 0; i < row.getNumColumns(); ++i)
            EXPECT_EQ(row.getColumn(i)->getBounds(), c.expected[static_cast<size_t>(i)]) << i;
    }
}

TEST(DialogRow, ColumnsPutTheLabelAboveTheControl)
{
    Row row(nullptr);
    row.addComboBox("mode", {"First", "Second"}, "Mode");
    row.addTextEditor("name", "abc", {});
    row.setSize(410, 40);

    auto* combo = row.getComponent<juce::ComboBox>("mode");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getNumItems(), 2);
    EXPECT_EQ(combo->getSelectedId(), 1);
    // Two flexible columns share 410 - 10, so each is 200 wide. Bounds are relative to the column,
    // and the label takes 16 of the 40 pixels of height, leaving 24.
    EXPECT_EQ(combo->getBounds(), juce::Rectangle<int>(0, 16, 200, 24)) << "below the 16 pixel label";

    auto* editor = row.getComponent<juce::TextEditor>("name");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText(), "abc");
    // The caret stands behind the three characters of the initial text.
    EXPECT_EQ(editor->getCaretPosition(), 3);
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 200, 40)) << "no label, whole column";
}

TEST(DialogRow, HelpButtonsComeFromTheInstalledMakerAndShowOnceTheyHaveText)
{
    struct Help : public DialogServices::HelpButton
    {
        void setHelpText(const juce::String& markdown) override { text = markdown; }
        void setHelpStyle(const juce::var& styleData) override { style = styleData; }
        juce::String text;
        juce::var style;
    };

    {
        Row row(nullptr);
        row.addCustomComponent(new juce::Component(), "Label");
        EXPECT_EQ(row.getColumn(0)->getHelpButton(), nullptr) << "no maker installed";
        // Without a help button this call must simply do nothing.
        row.setHelpForLastColumn("ignored");
    }

    // The factory is shared by all rows and is used when a column is added, so it has to be
    // installed before the columns below.
    DialogServices::setHelpButtonFactory([] { return new Help(); });

    Row row(nullptr);
    row.addCustomComponent(new juce::Component(), {});
    row.addCustomComponent(new juce::Component(), "Label");
    row.setSize(100, 40);

    EXPECT_EQ(row.getColumn(0)->getHelpButton(), nullptr) << "no label, no help";

    auto* help = dynamic_cast<Help*>(row.getColumn(1)->getHelpButton());
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible());
    // Each column is (100 - 10) / 2 = 45 wide, and the 16 pixel button sits at its right edge: 45
    // - 16 = 29.
    EXPECT_EQ(help->getBounds(), juce::Rectangle<int>(29, 0, 16, 16));

    row.setHelpForLastColumn("# Help");
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->text, "# Help");

    row.setHelpStyle(juce::var(14.0));
    EXPECT_EQ(help->style, juce::var(14.0));

    // Removes the shared factory again, so rows in later tests start without help buttons.
    DialogServices::setHelpButtonFactory({});
}

} // namespace
} // namespace runa

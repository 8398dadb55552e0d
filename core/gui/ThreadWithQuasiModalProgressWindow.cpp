/*
 * Runs queued jobs one after another on their own threads, with an alert window inside an overlay
 * instead of a modal loop. A task adds itself to its holder's queue, and the holder launches the
 * front task from an async callback. The task's timer then copies progress into the window and
 * notices the thread's end, upon which threadComplete lets the holder delete the task and trigger
 * the next. Progress crosses threads atomically and the message under a lock; the queue, listeners
 * and overlay have no lock and belong to the message thread.
 */
#include "core/gui/ThreadWithQuasiModalProgressWindow.h"

#include "core/gui/DialogServices.h"
#include "frontend/MainController.h"

namespace runa
{

namespace quasimodalprogress_detail
{

/** The 0..10 priority scale (5 normal) in JUCE's terms. */
juce::Thread::Priority toThreadPriority(int priority)
{
    // The first threshold reached wins, so 5 gives normal, 8 gives high, and anything below 2,
    // negatives included, gives background.
    if (priority >= 9)
        return juce::Thread::Priority::highest;
    if (priority >= 7)
        return juce::Thread::Priority::high;
    if (priority >= 4)
        return juce::Thread::Priority::normal;
    if (priority >= 2)
        return juce::Thread::Priority::low;

    return juce::Thread::Priority::background;
}

} // namespace quasimodalprogress_detail

//==============================================================================
ThreadWithQuasiModalProgressWindow::ThreadWithQuasiModalProgressWindow(const juce::String& title, bool hasProgressBar,
                                                                       bool hasCancelButton, Holder* h, int timeOutMs,
                                                                       const juce::String& cancelButtonText,
                                                                       juce::Component* componentToCentreAround)
    : juce::Thread("ThreadWithQuasiModalProgressWindow"), timeOutMsWhenCancelling(timeOutMs), holder(h)
{
    std::unique_ptr<juce::LookAndFeel> laf(
        DialogServices::createAlertWindowLookAndFeel(MainController::getCurrentMainController()));

    const auto buttonText = cancelButtonText.isEmpty() ? TRANS("Cancel") : cancelButtonText;

    alertWindow.reset(laf->createAlertWindow(title, {}, buttonText, {}, {}, juce::MessageBoxIconType::NoIcon,
                                             hasCancelButton ? 1 : 0, componentToCentreAround));

    // the window keeps no reference to the look-and-feel that built it
    laf.reset();

    // Escape must not dismiss the window by itself; cancelling goes through the button the holder
    // listens to.
    alertWindow->setEscapeKeyCancels(false);
    alertWindow->setOpaque(true);

    // The bar keeps a reference to shownProgress and reads it while painting, so the job's thread
    // writes to progress instead.
    if (hasProgressBar)
        alertWindow->addProgressBarComponent(shownProgress);

    if (holder != nullptr)
        holder->addTask(this);
}

ThreadWithQuasiModalProgressWindow::~ThreadWithQuasiModalProgressWindow()
{
    // The timer goes first so that no tick reports completion during destruction. A subclass's
    // members are already gone here, which is why deleteAllTasks stops the thread earlier.
    stopTimer();
    stopThread(timeOutMsWhenCancelling);
    alertWindow.reset();
}

// Without a holder nothing happens here, and the task stays with whoever created it.
void ThreadWithQuasiModalProgressWindow::threadComplete(bool)
{
    if (holder != nullptr)
        holder->currentTaskFinished();
}

void ThreadWithQuasiModalProgressWindow::setProgress(double newProgress) noexcept
{
    // the job's thread writes, the message thread copies it for the bar
    __atomic_store(&progress, &newProgress, __ATOMIC_RELAXED);
}

double ThreadWithQuasiModalProgressWindow::getProgress() const noexcept
{
    double value;
    __atomic_load(&progress, &value, __ATOMIC_RELAXED);
    return value;
}

void ThreadWithQuasiModalProgressWindow::setStatusMessage(const juce::String& newStatusMessage)
{
    const juce::ScopedLock sl(messageLock);
    message = newStatusMessage;
}

juce::String ThreadWithQuasiModalProgressWindow::getStatusMessage() const
{
    const juce::ScopedLock sl(messageLock);
    return message;
}

void ThreadWithQuasiModalProgressWindow::copyStatusMessageToWindow()
{
    shownProgress = getProgress();

    const juce::ScopedLock sl(messageLock);
    alertWindow->setMessage(message);
}

// The window gets its text at once instead of at the first tick 100 ms later.
bool ThreadWithQuasiModalProgressWindow::launchThread(int priority)
{
    startThread(quasimodalprogress_detail::toThreadPriority(priority));
    startTimer(100);
    copyStatusMessageToWindow();

    return !wasCancelled;
}

void ThreadWithQuasiModalProgressWindow::timerCallback()
{
    if (isThreadRunning())
    {
        copyStatusMessageToWindow();
        return;
    }

    // Everything that touches members comes before threadComplete, and the timer is stopped so
    // that completion is reported once per launch.
    stopTimer();
    stopThread(timeOutMsWhenCancelling);
    wasCancelled = false;

    // the holder may delete this task here
    threadComplete(false);
}

//==============================================================================
ThreadWithQuasiModalProgressWindow::Holder::Listener::~Listener() = default;

void ThreadWithQuasiModalProgressWindow::Holder::WindowDelayer::startDelay()
{
    // Calls during a pending delay don't extend it: the window comes 200 ms after the first one.
    if (!isTimerRunning())
        startTimer(200);
}

void ThreadWithQuasiModalProgressWindow::Holder::WindowDelayer::timerCallback()
{
    holder.showCurrentWindow();
    stopTimer();
}

ThreadWithQuasiModalProgressWindow::Holder::Holder() : windowDelayer(*this) {}

ThreadWithQuasiModalProgressWindow::Holder::~Holder()
{
    // A pending update or delay could otherwise launch or show a task while the queue is being
    // emptied.
    cancelPendingUpdate();
    windowDelayer.stopTimer();
    deleteAllTasks();
}

template <typename F>
void ThreadWithQuasiModalProgressWindow::Holder::callListeners(F&& f)
{
    // a listener may go away while being told
    const auto copy = listeners;

    // Entries whose listener has been deleted give null and are skipped. One removed during the
    // round is still told, since the copy holds it.
    for (auto& l : copy)
        if (auto* listener = l.get())
            f(*listener);
}

void ThreadWithQuasiModalProgressWindow::Holder::addTask(ThreadWithQuasiModalProgressWindow* task)
{
    if (task == nullptr)
        return;

    // The holder owns the task from here on and deletes it when it finishes or is cancelled.
    tasks.add(task);
    callListeners([](Listener& l) { l.taskAdded(); });

    // This runs inside the task's base constructor, so the launch must wait for the async
    // callback, when the subclass is complete. Later tasks are triggered by currentTaskFinished.
    if (tasks.size() == 1)
        triggerAsyncUpdate();
}

void ThreadWithQuasiModalProgressWindow::Holder::handleAsyncUpdate()
{
    // The queue may have been cancelled between the trigger and this callback.
    if (tasks.isEmpty())
        return;

    showCurrentWindow();

    auto* task = tasks.getFirst();
    task->launchThread(5);
}

void ThreadWithQuasiModalProgressWindow::Holder::showCurrentWindow()
{
    auto* o = getOverlay();

    // Without an overlay nothing is shown, but handleAsyncUpdate still launches the task.
    if (o == nullptr || tasks.isEmpty())
        return;

    // The total keeps its highest value while the queue shrinks. With three tasks queued from the
    // start, successive windows show 0/3, 1/3 and 2/3. The queue isn't empty here, so the divisor
    // is at least 1.
    o->tasksTotal = juce::jmax(o->tasksTotal, tasks.size());
    o->overallProgress = static_cast<double>(o->tasksStarted) / static_cast<double>(o->tasksTotal);
    o->tasksStarted += 1;

    auto* window = tasks.getFirst()->getAlertWindow();

    for (auto* child : window->getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*>(child))
        {
            b->addListener(this);
            break;
        }
    }

    o->setActiveWindow(window);
}

void ThreadWithQuasiModalProgressWindow::Holder::resetOverlay()
{
    if (auto* o = getOverlay())
    {
        o->tasksStarted = 0;
        o->tasksTotal = 0;
        o->overallProgress = 0.0;
        o->image = {};
    }
}

void ThreadWithQuasiModalProgressWindow::Holder::currentTaskFinished()
{
    // Deletes the task whose timerCallback led here, so that call must return without touching its
    // members.
    if (!tasks.isEmpty())
        tasks.remove(0, true);

    if (!tasks.isEmpty())
    {
        // The last task of a queue is reported through allTasksFinished alone, not through
        // taskFinished as well.
        callListeners([](Listener& l) { l.taskFinished(); });
        triggerAsyncUpdate();
    }
    else
    {
        callListeners([](Listener& l) { l.allTasksFinished(); });

        if (auto* o = getOverlay())
            o->setActiveWindow(nullptr);

        resetOverlay();
    }
}

void ThreadWithQuasiModalProgressWindow::Holder::buttonClicked(juce::Button*)
{
    cancelAll();
}

void ThreadWithQuasiModalProgressWindow::Holder::cancelAll()
{
    // Listeners are told while the tasks still exist, and the overlay lets go of the window before
    // its task is deleted.
    callListeners([](Listener& l) { l.allTasksFinished(); });

    if (auto* o = getOverlay())
        o->setActiveWindow(nullptr);

    resetOverlay();
    deleteAllTasks();
}

void ThreadWithQuasiModalProgressWindow::Holder::deleteAllTasks()
{
    // Last one first. Each thread stops before its task's destructors run, so
    // a job never sees the members of a half-destroyed task.
    while (!tasks.isEmpty())
    {
        auto* task = tasks.getLast();
        task->stopTimer();
        task->stopThread(task->timeOutMsWhenCancelling);
        tasks.removeLast(1, true);
    }
}

void ThreadWithQuasiModalProgressWindow::Holder::setOverlay(juce::Component* newOverlay)
{
    overlay = newOverlay;
}

ThreadWithQuasiModalProgressWindow::Overlay* ThreadWithQuasiModalProgressWindow::Holder::getOverlay() const
{
    // Null when no overlay is set, when it has been deleted, or when the component is of another
    // type.
    return dynamic_cast<Overlay*>(overlay.getComponent());
}

void ThreadWithQuasiModalProgressWindow::Holder::addListener(Listener* l)
{
    if (l == nullptr)
        return;

    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void ThreadWithQuasiModalProgressWindow::Holder::removeListener(Listener* l)
{
    // Runs backwards so that a removal doesn't shift entries still to be visited, and drops those
    // of deleted listeners too.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference(i).get() == l || listeners.getReference(i).get() == nullptr)
            listeners.remove(i);
}

//==============================================================================
ThreadWithQuasiModalProgressWindow::Overlay::Overlay()
    : laf(DialogServices::createAlertWindowLookAndFeel(MainController::getCurrentMainController()))
{
    setInterceptsMouseClicks(true, true);

    totalProgressBar = std::make_unique<juce::ProgressBar>(overallProgress);
    totalProgressBar->setOpaque(true);
    totalProgressBar->setLookAndFeel(laf.get());
}

ThreadWithQuasiModalProgressWindow::Overlay::~Overlay()
{
    // The bar must let go of the look-and-feel before that is destroyed.
    totalProgressBar->setLookAndFeel(nullptr);
    totalProgressBar.reset();
}

void ThreadWithQuasiModalProgressWindow::Overlay::setActiveWindow(juce::Component* w)
{
    toFront(false);
    setVisible(w != nullptr);
    activeWindow = w;

    if (auto* aw = dynamic_cast<juce::AlertWindow*>(w))
    {
        aw->toFront(false);
        // Takes the previous window out without deleting it, as windows belong to their tasks.
        removeAllChildren();
        addAndMakeVisible(aw);
        addAndMakeVisible(totalProgressBar.get());
        // Adding children doesn't change the overlay's own size, so the layout has to be asked
        // for.
        resized();
    }
}

void ThreadWithQuasiModalProgressWindow::Overlay::resized()
{
    if (auto* w = activeWindow.getComponent())
    {
        // A 400 x 150 window in a 1000 x 600 overlay lands at 300, 225, and the bar follows at y =
        // 395, 20 pixels below its bottom edge.
        w->centreWithSize(w->getWidth(), w->getHeight());
        totalProgressBar->setBounds(w->getX(), w->getBottom() + 20, w->getWidth(), 24);
    }
}

} // namespace runa

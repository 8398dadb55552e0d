/*
 * Builds an alert-style dialog and moves its job between two threads. A click on OK creates a
 * worker whose run() calls runWork() and then posts an async update; handleAsyncUpdate() picks
 * that up on the message thread, deletes the worker and calls workFinished(). A non-null worker
 * pointer means that a job is running or its result has not been handled yet, so starting,
 * stopping and finishing all reset it. stopRequested marks a job whose result is to be dropped.
 * Progress travels through mirrored doubles and status text through the message lock.
 */
#include "core/gui/DialogWindowWithBackgroundThread.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "core/objects/DelayedFunctionCaller.h"
#include "frontend/MainController.h"

namespace runa
{

namespace dialogwindow_detail
{

juce::Button* findChildButton(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c))
            if (b->getName() == name)
                return b;

    return nullptr;
}

} // namespace dialogwindow_detail

//==============================================================================
DialogWindowWithBackgroundThread::LoadingThread::LoadingThread(DialogWindowWithBackgroundThread& d)
    : juce::Thread(d.getName()), dialog(d)
{
}

void DialogWindowWithBackgroundThread::LoadingThread::run()
{
    dialog.runWork();
    // Must stay the last step: handleAsyncUpdate() joins and deletes this thread, so run() should
    // have nothing left to do by then.
    dialog.triggerAsyncUpdate();
}

//==============================================================================
DialogWindowWithBackgroundThread::DialogWindowWithBackgroundThread(const juce::String& title, bool isSynchronous)
    : juce::AlertWindow(title, {}, juce::MessageBoxIconType::NoIcon), synchronous(isSynchronous)
{
    laf.reset(DialogServices::createAlertWindowLookAndFeel(MainController::getCurrentMainController()));
    setLookAndFeel(laf.get());

    setColour(juce::AlertWindow::backgroundColourId, juce::Colour(0xff222222));
    setColour(juce::AlertWindow::textColourId, juce::Colours::white);

    juce::Component::SafePointer<juce::Component> safeThis(this);

    // The default callback leads back into showStatusMessage(), which itself calls statusCallback;
    // the flag set there ends that loop after one round. The weak pointer covers calls made after
    // the dialog is gone.
    statusCallback = [this, safeThis](const juce::String& text)
    {
        if (safeThis != nullptr && !isQuasiModalStatusUpdate.load())
            showStatusMessage(text);
    };

    // a text editor that grabbed the focus while the dialog was built gives it up
    new DelayedFunctionCaller([]() { juce::Component::unfocusAllComponents(); }, 200);
}

DialogWindowWithBackgroundThread::~DialogWindowWithBackgroundThread()
{
    progressMirrorTimer.stopTimer();
    cancelPendingUpdate();

    if (worker != nullptr)
    {
        worker->stopThread(stopTimeout);
        worker.reset();
    }

    // Members are destroyed before the Component base, so the dialog has to let go of laf while it
    // still exists.
    setLookAndFeel(nullptr);
}

void DialogWindowWithBackgroundThread::addStandardControls(bool addOkButton)
{
    for (auto* c : getChildren())
        setPopupColoursRecursively(*c, false);

    addTextEditor("state", {}, "Status");
    getTextEditor("state")->setReadOnly(true);

    // The bar keeps a reference to its value and reads it later, so it is bound to the
    // message-thread copy and not to the double the worker writes.
    addProgressBarComponent(shownProgress);
    addProgressMirror(progress, shownProgress);

    if (addOkButton)
    {
        addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));

        if (auto* ok = dialogwindow_detail::findChildButton(*this, "OK"))
            ok->addListener(this);
    }

    addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    if (auto* cancel = dialogwindow_detail::findChildButton(*this, "Cancel"))
        cancel->addListener(this);

    for (auto* c : getChildren())
        setPopupColoursRecursively(*c, true);
}

// Called on a worker, this blocks until the message lock is held, and everything after that,
// including the callback, runs under it.
void DialogWindowWithBackgroundThread::showStatusMessage(const juce::String& text)
{
    // gives up when the worker calling this is asked to stop
    const juce::MessageManagerLock mm(juce::Thread::getCurrentThread());

    if (!mm.lockWasGained())
        return;

    if (auto* state = getTextEditor("state"))
        state->setText(text, juce::dontSendNotification);

    if (statusCallback)
    {
        isQuasiModalStatusUpdate.store(true);
        statusCallback(text);
        isQuasiModalStatusUpdate.store(false);
    }
}

void DialogWindowWithBackgroundThread::addProgressMirror(const double& source, double& shown)
{
    progressMirrors.add({&source, &shown});
    shown = loadProgress(source);

    if (!progressMirrorTimer.isTimerRunning())
        progressMirrorTimer.startTimer(30);
}

void DialogWindowWithBackgroundThread::updateShownProgress()
{
    for (const auto& m : progressMirrors)
        *m.shown = loadProgress(*m.source);
}

void DialogWindowWithBackgroundThread::startWorker()
{
    stopWorker();
    // stopWorker() returns early when there is no worker and leaves the flag as it was, so it is
    // cleared here too; a leftover true would make handleAsyncUpdate() skip workFinished() for the
    // new job.
    stopRequested = false;

    worker = std::make_unique<LoadingThread>(*this);
    worker->startThread();
}

void DialogWindowWithBackgroundThread::stopWorker()
{
    if (worker == nullptr)
        return;

    // The signal makes threadShouldExit() true and notify() ends a pending waitFor(), so a job
    // that polls can return well within stopTimeout (6000 ms unless changed).
    worker->signalThreadShouldExit();
    worker->notify();
    worker->stopThread(stopTimeout);
    worker.reset();

    // the stopped job's hand-over must not complete a later one
    cancelPendingUpdate();
    stopRequested = false;
}

void DialogWindowWithBackgroundThread::requestStop()
{
    // Returns without waiting. The job ends when it next polls threadShouldExit(); its async
    // update then finds this flag, and handleAsyncUpdate() deletes the worker without calling
    // workFinished().
    stopRequested = true;

    if (worker != nullptr)
        worker->signalThreadShouldExit();
}

bool DialogWindowWithBackgroundThread::threadShouldExit() const
{
    // False without a worker, so a synchronous job runs to its end; waitFor() likewise returns at
    // once for it.
    return worker != nullptr && worker->threadShouldExit();
}

void DialogWindowWithBackgroundThread::waitFor(int ms)
{
    if (worker != nullptr)
        worker->wait(ms);
}

void DialogWindowWithBackgroundThread::runSynchronously(bool closeAfterwards)
{
    juce::Component::SafePointer<juce::Component> safeThis(this);

    runWork();
    workFinished();

    // workFinished() may have replaced the dialog in its window
    if (closeAfterwards && safeThis != nullptr)
        close();
}

void DialogWindowWithBackgroundThread::buttonClicked(juce::Button* b)
{
    const auto name = b->getName();

    if (name == "OK")
    {
        if (!checkBeforeStart())
            return;

        if (synchronous)
        {
            runSynchronously(true);
            return;
        }

        // A second OK while a job runs, or before its result is handled, is ignored and does not
        // restart it.
        if (worker != nullptr)
            return;

        // a stop asked for while no job ran has nothing to stop
        stopRequested = false;
        worker = std::make_unique<LoadingThread>(*this);
        worker->startThread();
    }
    else if (name == "Cancel")
    {
        stopWorker();
        close();
    }
    else
    {
        otherButtonClicked(name);
    }
}

void DialogWindowWithBackgroundThread::handleAsyncUpdate()
{
    if (stopRequested)
    {
        stopRequested = false;

        if (worker != nullptr)
        {
            worker->stopThread(stopTimeout);
            worker.reset();
        }

        return;
    }

    // the job has returned: a later "OK" (or workFinished()) may start a new one
    if (worker != nullptr)
    {
        // The update was posted as the thread's last act, so this join is short. Resetting the
        // pointer before workFinished() lets that method call startWorker() or leave OK usable.
        worker->stopThread(stopTimeout);
        worker.reset();
    }

    juce::Component::SafePointer<juce::Component> safeThis(this);

    // either may close or replace the dialog
    workFinished();

    // The pointer is tested first in both conditions, since finishCallback and closeWhenFinished
    // are members of a dialog that may be gone.
    if (safeThis != nullptr && finishCallback)
        finishCallback();

    if (safeThis != nullptr && closeWhenFinished)
        close();
}

//==============================================================================
DialogWindowWithBackgroundThread::AdditionalRow::Column::Column(juce::Component* c, const juce::String& l, int w)
    : control(c), label(l), width(w)
{
    if (control != nullptr)
        addAndMakeVisible(control.get());

    if (label.isNotEmpty())
    {
        helpButton.reset(DialogServices::createHelpButton());

        // Added without being shown; setHelpForLastColumn() makes it visible once it has a text.
        if (helpButton != nullptr)
            addChildComponent(helpButton.get());
    }
}

DialogWindowWithBackgroundThread::AdditionalRow::Column::~Column() = default;

void DialogWindowWithBackgroundThread::AdditionalRow::Column::paint(juce::Graphics& g)
{
    if (label.isEmpty())
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    // Leaves 18 pixels for the help button, 16 for itself and 2 as a gap: at width 100 the text
    // gets 82 and the button starts at 84. jmin keeps sizes from going negative in tiny columns.
    g.drawText(label, juce::Rectangle<int>(0, 0, w - juce::jmin(w, 18), juce::jmin(h, 16)),
               juce::Justification::centredLeft);
}

void DialogWindowWithBackgroundThread::AdditionalRow::Column::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (label.isNotEmpty())
    {
        if (helpButton != nullptr)
            helpButton->setBounds(w - juce::jmin(w, 16), 0, juce::jmin(w, 16), juce::jmin(h, 16));

        if (control != nullptr)
            control->setBounds(getLocalBounds().withTrimmedTop(juce::jmin(h, 16)));
    }
    else if (control != nullptr)
    {
        control->setBounds(getLocalBounds());
    }
}

//==============================================================================
DialogWindowWithBackgroundThread::AdditionalRow::AdditionalRow(DialogWindowWithBackgroundThread* p) : parent(p) {}

DialogWindowWithBackgroundThread::AdditionalRow::~AdditionalRow() = default;

void DialogWindowWithBackgroundThread::AdditionalRow::addComboBox(const juce::String& name,
                                                                  const juce::StringArray& items,
                                                                  const juce::String& label, int width)
{
    auto* cb = new juce::ComboBox(name);
    // Item ids start at 1 because JUCE keeps 0 for no selection.
    cb->addItemList(items, 1);
    setPopupColoursRecursively(*cb, false);

    if (auto* l = dynamic_cast<juce::ComboBox::Listener*>(parent))
        cb->addListener(l);

    cb->setSelectedItemIndex(0, juce::dontSendNotification);
    addCustomComponent(cb, label, width);
}

void DialogWindowWithBackgroundThread::AdditionalRow::addButton(const juce::String& name,
                                                                const juce::KeyPress& shortcut, int width)
{
    auto* b = new juce::TextButton(name);
    // The row is the listener and forwards to the dialog, where a name other than OK or Cancel
    // ends in otherButtonClicked().
    b->addListener(this);
    b->addShortcut(shortcut);

    if (shortcut.isValid())
        b->setTooltip(name + " (" + shortcut.getTextDescription() + ")");

    addCustomComponent(b, {}, width);
}

void DialogWindowWithBackgroundThread::AdditionalRow::addTextEditor(const juce::String& name, const juce::String& text,
                                                                    const juce::String& label, int width)
{
    auto* te = new juce::TextEditor(name);
    te->setText(text, juce::dontSendNotification);
    te->setCaretPosition(te->getTotalNumChars());
    te->setColour(juce::TextEditor::outlineColourId, findColour(juce::ComboBox::outlineColourId));
    te->setFont(getLookAndFeel().getAlertWindowMessageFont());

    addCustomComponent(te, label, width);
}

void DialogWindowWithBackgroundThread::AdditionalRow::addCustomComponent(juce::Component* c, const juce::String& label,
                                                                         int width)
{
    auto* column = columns.add(new Column(c, label, width));
    addAndMakeVisible(column);
    resized();
}

void DialogWindowWithBackgroundThread::AdditionalRow::setHelpForLastColumn(const juce::String& markdown)
{
    // Applies to the column added last, so call it straight after adding one. An empty row, or a
    // column without a label or help button, is left alone.
    if (auto* last = columns.getLast())
    {
        if (auto* help = last->getHelpButton())
        {
            help->setHelpText(markdown);
            help->setVisible(true);
        }
    }
}

void DialogWindowWithBackgroundThread::AdditionalRow::setHelpStyle(const juce::var& styleData)
{
    for (auto* c : columns)
        if (auto* help = c->getHelpButton())
            help->setHelpStyle(styleData);
}

void DialogWindowWithBackgroundThread::AdditionalRow::buttonClicked(juce::Button* b)
{
    if (parent != nullptr)
        parent->buttonClicked(b);
}

// Fixed columns take their width, the others split the rest evenly, with 10 pixels between
// neighbours. At width 410 with widths 100, 0 and 0, the gaps take 20 and the fixed column 100, so
// 290 is shared as 145 each, at x 0, 110 and 265. Integer division may leave a few pixels free on
// the right.
void DialogWindowWithBackgroundThread::AdditionalRow::resized()
{
    const auto n = columns.size();
    const auto w = getWidth();

    if (w == 0 || n == 0)
        return;

    auto flexibleRoom = w - 10 * (n - 1);
    auto numFlexible = 0;

    for (auto* c : columns)
    {
        if (c->getColumnWidth() > 0)
            flexibleRoom -= c->getColumnWidth();
        else
            ++numFlexible;
    }

    const auto flexibleWidth = numFlexible > 0 ? flexibleRoom / numFlexible : 0;
    auto x = 0;

    for (auto* c : columns)
    {
        const auto cw = c->getColumnWidth() > 0 ? c->getColumnWidth() : flexibleWidth;
        c->setBounds(x, 0, cw, getHeight());
        x += cw + 10;
    }
}

} // namespace runa

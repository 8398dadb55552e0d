#pragma once

#include "core/gui/DialogServices.h"
#include "core/gui/QuasiModalComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

/** Base of dialogs that collect options and then run a job on a worker
    thread: a status line, a progress bar, OK and Cancel, and rows of further
    controls. "OK" starts runWork() on the worker (or runs it at once when the
    dialog is synchronous); workFinished() follows on the message thread and
    the dialog closes. Shown quasi-modally in a ModalBaseWindow. */
class DialogWindowWithBackgroundThread : public juce::AlertWindow,
                                         public juce::Button::Listener,
                                         public QuasiModalComponent,
                                         public juce::AsyncUpdater
{
public:
    /** The worker: runs the dialog's runWork(), then hands back to the
        message thread. */
    class LoadingThread : public juce::Thread
    {
    public:
        explicit LoadingThread(DialogWindowWithBackgroundThread& d);

        void run() override;

    private:
        DialogWindowWithBackgroundThread& dialog;
    };

    /** A row of controls side by side, each in a Column with an optional
        label above it. Columns of width 0 or less share the remaining room. */
    class AdditionalRow : public juce::Component, public juce::Button::Listener
    {
    public:
        class Column : public juce::Component, public juce::Button::Listener
        {
        public:
            Column(juce::Component* c, const juce::String& label, int width);
            ~Column() override;

            void paint(juce::Graphics& g) override;
            void resized() override;
            void buttonClicked(juce::Button*) override {}

            juce::Component* getControl() const noexcept { return control.get(); }
            DialogServices::HelpButton* getHelpButton() const noexcept { return helpButton.get(); }
            const juce::String& getLabel() const noexcept { return label; }
            int getColumnWidth() const noexcept { return width; }

        private:
            std::unique_ptr<juce::Component> control;
            std::unique_ptr<DialogServices::HelpButton> helpButton;
            juce::String label;
            int width;
        };

        explicit AdditionalRow(DialogWindowWithBackgroundThread* parent);
        ~AdditionalRow() override;

        void addComboBox(const juce::String& name, const juce::StringArray& items, const juce::String& label,
                         int width = 0);
        void addButton(const juce::String& name, const juce::KeyPress& shortcut = {}, int width = 0);
        void addTextEditor(const juce::String& name, const juce::String& text, const juce::String& label,
                           int width = 0);

        /** Wraps c (now owned by the row) in a new column and lays out. */
        void addCustomComponent(juce::Component* c, const juce::String& label = {}, int width = 0);

        /** Gives the last column's help button the markdown text and shows it. */
        void setHelpForLastColumn(const juce::String& markdown);

        /** Hands the markdown style to every column's help button. */
        void setHelpStyle(const juce::var& styleData);

        void buttonClicked(juce::Button* b) override;
        void resized() override;

        int getNumColumns() const noexcept { return columns.size(); }
        Column* getColumn(int index) const noexcept { return columns[index]; }

        /** The control named name, or null. */
        template <typename ComponentType>
        ComponentType* getComponent(const juce::String& name) const
        {
            for (auto* c : columns)
                if (c->getControl() != nullptr && c->getControl()->getName() == name)
                    return dynamic_cast<ComponentType*>(c->getControl());

            return nullptr;
        }

    private:
        juce::OwnedArray<Column> columns;
        DialogWindowWithBackgroundThread* parent;

        JUCE_DECLARE_NON_COPYABLE(AdditionalRow)
    };

    explicit DialogWindowWithBackgroundThread(const juce::String& title, bool synchronous = false);

    /** Stops the worker (waiting up to the stop time-out). A derived class
        whose job uses its own members stops the worker in its destructor, and
        one that added custom components it owns removes them there. */
    ~DialogWindowWithBackgroundThread() override;

    /** The job; on the worker thread (on the message thread when synchronous). */
    virtual void runWork() = 0;

    /** On the message thread after the job returned. */
    virtual void workFinished() = 0;

    /** A button other than "OK" and "Cancel" was clicked. */
    virtual void otherButtonClicked(const juce::String& /*name*/) {}

    /** Whether "OK" may start the job. */
    virtual bool checkBeforeStart() { return true; }

    /** Adds the "state" status line, the progress bar, "OK" when asked and
        "Cancel", and gives every control the dialog's colours. */
    void addStandardControls(bool addOkButton = true);

    /** Any thread: writes the text into the status line under the message
        lock (dropped while the worker is being stopped) and passes it to the
        status callback. */
    void showStatusMessage(const juce::String& text);

    /** Any thread. */
    void setProgress(double newProgress) noexcept { storeProgress(progress, newProgress); }

    /** The value the worker writes (with storeProgress()); the standard
        progress bar shows it. */
    double& getProgressReference() noexcept { return progress; }

    /** Progress values pass between threads as plain doubles written and read
        with relaxed atomic accesses; progress bars never read them directly
        but a copy that the dialog refreshes on the message thread. */
    static void storeProgress(double& target, double value) noexcept
    {
        __atomic_store(&target, &value, __ATOMIC_RELAXED);
    }

    static double loadProgress(const double& source) noexcept
    {
        double value;
        __atomic_load(&source, &value, __ATOMIC_RELAXED);
        return value;
    }

    /** Lets a progress bar whose target is shown follow source: every 30 ms
        (message thread) shown takes source's value. Both must outlive the
        dialog's timers, i.e. belong to the dialog. */
    void addProgressMirror(const double& source, double& shown);

    /** Stops a running worker and starts a new one. */
    void startWorker();

    /** Asks the worker to stop, waits up to the stop time-out and deletes it;
        the stopped job is not completed (no workFinished()). */
    void stopWorker();

    /** Stops the job but keeps the dialog open; workFinished() is skipped. */
    void requestStop();

    bool threadShouldExit() const;

    /** Lets the worker wait up to ms or until woken. */
    void waitFor(int ms);

    juce::Thread* getWorker() const noexcept { return worker.get(); }

    void setStopTimeout(int ms) noexcept { stopTimeout = ms; }
    void setCloseWhenFinished(bool shouldClose) noexcept { closeWhenFinished = shouldClose; }
    void setStatusCallback(std::function<void(const juce::String&)> f) { statusCallback = std::move(f); }
    void setFinishCallback(std::function<void()> f) { finishCallback = std::move(f); }

    /** runWork() and workFinished() at once, then close() when asked. */
    void runSynchronously(bool closeAfterwards = true);

    /** "OK" starts the job, "Cancel" stops it and closes the dialog. */
    void buttonClicked(juce::Button* b) override;

    /** After the job: workFinished(), the finish callback, close(). */
    void handleAsyncUpdate() override;

private:
    /** Refreshes the values the progress bars show. */
    class ProgressMirrorTimer : public juce::Timer
    {
    public:
        explicit ProgressMirrorTimer(DialogWindowWithBackgroundThread& d) : dialog(d) {}
        void timerCallback() override { dialog.updateShownProgress(); }

    private:
        DialogWindowWithBackgroundThread& dialog;
    };

    struct ProgressMirror
    {
        const double* source;
        double* shown;
    };

    void updateShownProgress();

    std::function<void(const juce::String&)> statusCallback;
    double progress = 0.0;
    bool closeWhenFinished = true;
    std::unique_ptr<juce::LookAndFeel> laf;
    std::function<void()> finishCallback;
    std::atomic<bool> isQuasiModalStatusUpdate{false};
    bool stopRequested = false;
    const bool synchronous;
    int stopTimeout = 6000;
    std::unique_ptr<LoadingThread> worker;

    double shownProgress = 0.0;
    juce::Array<ProgressMirror> progressMirrors;
    ProgressMirrorTimer progressMirrorTimer{*this};

    JUCE_DECLARE_NON_COPYABLE(DialogWindowWithBackgroundThread)
};

} // namespace runa

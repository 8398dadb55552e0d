#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** A job on a worker thread with an alert window that shows its status text
    and progress. Tasks are queued by a Holder, which runs them one at a time
    and shows the window of the running one inside an Overlay of the editor,
    so no modal loop is needed. Derive, implement run() and hand the task to
    the holder (the constructor does that). */
class ThreadWithQuasiModalProgressWindow : public juce::Thread, public juce::Timer
{
public:
    class Overlay;

    /** Queues progress tasks, starts the front one and shows its window in the
        overlay; the first text button of a task window cancels all tasks. */
    class Holder : public juce::Button::Listener, public juce::AsyncUpdater
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener();

            virtual void taskAdded() {}
            virtual void taskFinished() {}
            virtual void allTasksFinished() {}

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
        };

        /** Shows the current window after a short delay; kept for callers that
            want the window to appear only for longer tasks. */
        class WindowDelayer : public juce::Timer
        {
        public:
            explicit WindowDelayer(Holder& h) : holder(h) {}

            void startDelay();
            void timerCallback() override;

        private:
            Holder& holder;
        };

        Holder();

        /** Deletes the queued tasks, last one first. */
        ~Holder() override;

        /** Appends the task and owns it from now; the first task of an empty
            queue starts asynchronously, later ones wait. */
        void addTask(ThreadWithQuasiModalProgressWindow* task);

        /** Starts the front task: shows its window, starts its thread with
            priority 5 and its timer. */
        void handleAsyncUpdate() override;

        /** Counts the task as started and shows its window in the overlay. */
        void showCurrentWindow();

        /** Removes and deletes the front task and starts the next one, or
            hides the overlay when none is left. */
        void currentTaskFinished();

        /** The cancel button of a task window: cancels everything. */
        void buttonClicked(juce::Button* b) override;

        /** Hides the overlay and deletes every queued task without calling
            their threadComplete(). */
        void cancelAll();

        void setOverlay(juce::Component* newOverlay);
        Overlay* getOverlay() const;

        bool isBusy() const noexcept { return !tasks.isEmpty(); }
        int getNumTasks() const noexcept { return tasks.size(); }

        void addListener(Listener* l);
        void removeListener(Listener* l);

    private:
        void resetOverlay();
        void deleteAllTasks();

        template <typename F>
        void callListeners(F&& f);

        juce::OwnedArray<ThreadWithQuasiModalProgressWindow> tasks;
        WindowDelayer windowDelayer;
        juce::Component::SafePointer<juce::Component> overlay;
        juce::Array<juce::WeakReference<Listener>> listeners;

        JUCE_DECLARE_NON_COPYABLE(Holder)
    };

    /** The editor's layer that shows the running task's window with a bar of
        the overall progress of the queue below it. Paints nothing itself. */
    class Overlay : public juce::Component
    {
    public:
        Overlay();
        ~Overlay() override;

        /** Brings the overlay to the front, visible exactly when w is not null;
            an alert window replaces the overlay's content and is laid out. */
        void setActiveWindow(juce::Component* w);

        juce::Component* getActiveWindow() const noexcept { return activeWindow.getComponent(); }

        void resized() override;

        double getOverallProgress() const noexcept { return overallProgress; }

    private:
        friend class Holder;

        juce::Image image;
        int tasksStarted = 0;
        int tasksTotal = 0;
        std::unique_ptr<juce::LookAndFeel> laf;
        juce::Component::SafePointer<juce::Component> activeWindow;
        std::unique_ptr<juce::ProgressBar> totalProgressBar;
        double overallProgress = 0.0;

        JUCE_DECLARE_NON_COPYABLE(Overlay)
    };

    /** Builds the alert window (title, empty message, a cancel button when
        asked, a progress bar when asked) and hands the task to the holder. */
    ThreadWithQuasiModalProgressWindow(const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                                       Holder* holder, int timeOutMsWhenCancelling = 10000,
                                       const juce::String& cancelButtonText = {},
                                       juce::Component* componentToCentreAround = nullptr);

    /** Stops the thread (waiting up to the time-out) and deletes the window. */
    ~ThreadWithQuasiModalProgressWindow() override;

    /** The job, on the task's thread. */
    void run() override = 0;

    /** Called on the message thread when the job has ended; tells the holder
        by default. */
    virtual void threadComplete(bool userPressedCancel);

    /** Any thread; the window's bar shows it from the next timer tick (the
        bar reads a copy, never the value the job writes). */
    void setProgress(double newProgress) noexcept;
    double getProgress() const noexcept;

    /** Any thread; the window shows it on the next timer tick. */
    void setStatusMessage(const juce::String& newStatusMessage);
    juce::String getStatusMessage() const;

    /** Starts the thread with the priority (0 to 10, 5 normal) and the 100 ms
        timer; answers whether the task was not cancelled. */
    bool launchThread(int priority = 5);

    void timerCallback() override;

    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }

private:
    friend class Holder;

    /** The status message and the progress, into the window (message thread). */
    void copyStatusMessageToWindow();

    double progress = 0.0;
    double shownProgress = 0.0;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    juce::String message;
    juce::CriticalSection messageLock;
    const int timeOutMsWhenCancelling;
    bool wasCancelled = false;
    Holder* holder;

    JUCE_DECLARE_NON_COPYABLE(ThreadWithQuasiModalProgressWindow)
};

} // namespace runa

#pragma once

#include "dialogs/Action.h"

namespace runa::multipage::factory
{

/** An action that shows a status row (label, progress bar, retry and stop)
    while its work runs as a job on the state's Tasks thread. The job
    belongs to the state and is found again by the task's ID when the page
    is rebuilt. */
class BackgroundTask : public Action, private juce::Timer
{
public:
    /** The job of a task: its work, run on the Tasks thread. */
    class WaitJob : public State::Job
    {
    public:
        using TaskFunction = std::function<juce::Result(WaitJob&)>;

        WaitJob(State& s, const juce::var& infoObject);

        juce::Result run() override;

        /** Marks the job failed, logs the error and shows it with the retry
            button on every task page of the job. */
        juce::Result abortWithError(const juce::String& message);

        /** "Source" with state variables resolved, when it is a web address. */
        juce::URL getURL() const;

        /** The property with state variables resolved, when it is an absolute path. */
        juce::File getFile(const juce::Identifier& id) const;

        /** The task page showing this job in the first dialog; message thread. */
        BackgroundTask* getTask() const;

        /** The properties the work reads: the task's info object, or a child's
            while a composite task runs it; Tasks thread. */
        const juce::var& getTaskInfo() const noexcept { return taskInfo; }
        void setTaskInfo(const juce::var& v) { taskInfo = v; }

        /** Resolves "$name" variables against the global state under the
            message-manager lock; the text unchanged when the lock is not
            gained (a stop request). */
        juce::String resolve(const juce::String& text) const;

        /** Whether a stop of the thread running the work was asked for. */
        bool shouldStop() const;

        /** Sleeps in short steps; false when a stop came first. */
        bool waitMs(int ms) const;

        /** Sets the message and walks the progress to 1 in steps. */
        juce::Result simulate(const juce::String& message, int steps, int stepMs);

        /** The message of the last failure; any thread. */
        juce::String getLastError() const;

        TaskFunction taskFunction;
        std::atomic<bool> failed{false};

    private:
        juce::var taskInfo;
        mutable juce::SpinLock errorLock;
        juce::String lastError;
    };

    BackgroundTask(Dialog& d, int width, const juce::var& obj);
    ~BackgroundTask() override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var&) override;
    bool blocksNavigation() const override;
    void setActive(bool shouldBeActive) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    WaitJob& getJob() const noexcept { return *job; }
    bool isFinished() const noexcept { return finished.load(); }
    void setFinished(bool f) noexcept { finished = f; }

    /** Shows or hides the retry and stop buttons and lays out again. */
    void showButtons(bool retry, bool stop);

    void retry();
    void stop();

    juce::ShapeButton retryButton, stopButton;

protected:
    juce::ReferenceCountedObjectPtr<WaitJob> job;

private:
    void timerCallback() override;

    std::atomic<bool> active{true};
    std::atomic<bool> finished{false};
    juce::String labelText;
    std::unique_ptr<juce::ProgressBar> progressBar;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BackgroundTask)
};

/** Calls a native function (or the state's callback of that name) and
    stores a result under the task's ID. */
class LambdaTask : public BackgroundTask
{
public:
    LambdaTask(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "Lambda Task"; }
};

/** Runs "Code" as a program with its arguments (no shell); a non-zero exit
    code fails with the program's output. */
class CommandLineTask : public BackgroundTask
{
public:
    CommandLineTask(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "CommandLineTask"; }

    /** Splits a command line into arguments: blanks separate, single and
        double quotes group, a backslash takes the next character. */
    static juce::StringArray splitArguments(const juce::String& commandLine);
};

/** Runs its child actions one after another inside its one job. */
class CoallascatedTask : public BackgroundTask
{
public:
    CoallascatedTask(Dialog& d, int width, const juce::var& obj);
    ~CoallascatedTask() override;

    juce::String getDescription() const override { return "CoallascatedTask"; }

    juce::OwnedArray<Action> childActions;
};

/** Simulated work for trying out progress, stop and retry. */
class DummyWait : public BackgroundTask
{
public:
    DummyWait(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "Dummy Wait"; }

    static const char* getLostConnectionText()
    {
        return "**Lost connection**.  \nPlease ensure that your internet connection is stable and click the retry "
               "button to resume the download process.";
    }
};

} // namespace runa::multipage::factory

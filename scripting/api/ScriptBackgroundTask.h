#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace juce
{
class Component;
}

namespace runa
{

/** A worker thread of a script: it runs a script function with the task as
    argument, or an external program whose output it hands to a script
    function line by line. Progress is atomic; the status message and the
    properties share one spin read-write lock.

    A stop waits at most the time-out and never kills the thread: a worker
    that goes on ends at its next shouldAbort() (which then answers true),
    keeping the state of its run until then, and a running program is
    killed at once. A new run starts on a new thread meanwhile; ended threads
    are joined by the next run or the task's destructor. A run lets go of its
    functions, and its hold on the task, on the message thread. */
class ScriptingObjects::ScriptBackgroundTask : public ConstScriptingObject
{
public:
    ScriptBackgroundTask(ProcessorWithScriptingContent* p, const juce::String& threadName);
    ~ScriptBackgroundTask() override;

    juce::Identifier objectTypeId() const override { return "BackgroundTask"; }

    juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override;

    /** The task viewer: progress, name, activity and a "Cancel" button. */
    std::unique_ptr<juce::Component> createViewer();

    void callOnBackgroundThread(const juce::var& f);
    void runProcess(const juce::var& command, const juce::var& args, const juce::var& logFunction);
    bool killVoicesAndCall(const juce::var& f);
    void sendAbortSignal(bool blocking);
    bool shouldAbort();
    void setFinishCallback(const juce::var& f);

    void setProgress(double p);
    double getProgress() const noexcept { return progress.load(); }
    void setStatusMessage(const juce::String& message);
    juce::String getStatusMessage() const;
    void setProperty(const juce::Identifier& id, const juce::var& value);
    /** The value stored under the name; void when none was. */
    juce::var getProperty(const juce::Identifier& id) const;

    void setTimeOut(int ms) noexcept { timeOut.store(ms); }
    void setForwardStatusToLoadingThread(bool shouldForward) noexcept { forwardStatus.store(shouldForward); }

    const juce::String& getThreadName() const noexcept { return threadName; }

    /** Whether a worker of this task runs (including one that outlived a stop). */
    bool isRunning() const noexcept;

    /** The argument list runProcess makes of a command and its arguments:
        quoted parts of a string stay one token with their quotes. */
    static juce::StringArray makeArgumentList(const juce::String& command, const juce::var& args);

    class TaskViewer;

    /** One run of the worker, and its body. */
    struct Run;
    class Worker;

private:
    /** Tells the current worker to exit, kills its program and waits up to the
        time-out; answers whether it ended. */
    bool stopWorker();
    void waitForWorker(int ms);
    void startWorker(std::shared_ptr<Run> run);
    void callFinish(bool isFinished, bool wasCancelled);
    void extendScriptTimeOut();

    /** The run the calling thread works on, or the current one. */
    std::shared_ptr<Run> getRunOfCaller() const;

    const juce::String threadName;
    std::atomic<bool> forwardStatus{false};
    std::atomic<double> progress{0.0};
    std::atomic<int> timeOut{500};

    // status message and properties
    mutable ReadWriteSpinLock lock;
    juce::String statusMessage;
    juce::NamedValueSet properties;

    std::mutex callbackLock;
    WeakCallbackHolder finishCallback;

    mutable std::mutex runLock;
    std::shared_ptr<Run> currentRun;
    std::vector<std::shared_ptr<Run>> replacedRuns; // replaced runs, joined once they ended

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptBackgroundTask)
    JUCE_DECLARE_NON_COPYABLE(ScriptBackgroundTask)
};

} // namespace runa

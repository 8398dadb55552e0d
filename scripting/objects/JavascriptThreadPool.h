#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/LockfreeQueue.h"
#include "core/threads/ProducerTokenQueue.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "frontend/SuspendHelpers.h"
#include "modules/core/Processor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class GlobalServer;
class JavascriptProcessor;

/** Told when script execution pauses at a breakpoint and when it resumes. */
class JavascriptSleepListener
{
public:
    virtual ~JavascriptSleepListener();
    virtual void sleepStateChanged(const juce::Identifier& id, int lineNumber, bool isPaused) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptSleepListener)
};

/** The script thread: one background thread, "Javascript Thread", that runs
    compile jobs and queued script callbacks under the script lock (the
    controller's lock 1, owned here).

    Jobs are routed by the calling thread (addJob()): the message thread
    queues while the engine is active, the audio thread drops, the script
    thread runs jobs of its running type nested. One wake-up of the thread
    works all compile jobs, then high-priority callbacks, then low-priority
    callbacks, then deferred panel repaints.
*/
class JavascriptThreadPool : public juce::Thread, public ControlledObject
{
public:
    enum class Type : int
    {
        Compilation = 0,
        CompilationOnly = 1,
        HighPriorityCallback = 2,
        LowPriorityCallback = 3,
        DeferredPaintRoutine = 4,
        Free = 5
    };

    using Function = std::function<juce::Result(JavascriptProcessor*)>;

    /** One job: a function of the processor it belongs to. The processor is
        held through its module side, so a deleted one reads as gone. */
    class Task
    {
    public:
        Task() = default;
        Task(Type t, JavascriptProcessor* p, const Function& f);

        /** "Processor deleted", "Aborted", "invalid function", or the
            function's result, run under the script lock. */
        juce::Result execute(JavascriptThreadPool& pool);

        Type getType() const noexcept { return type; }
        bool isValid() const noexcept { return static_cast<bool>(function); }
        JavascriptProcessor* getProcessor() const noexcept;

    private:
        Type type = Type::Free;
        juce::WeakReference<Processor> processor;
        JavascriptProcessor* jp = nullptr;
        Function function;
    };

    /** A repaint target of the deferred-paint queue. */
    class PaintTarget
    {
    public:
        virtual ~PaintTarget();
        virtual void repaintNow() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(PaintTarget)
    };

    /** Builds the queues; the controller starts the thread. */
    explicit JavascriptThreadPool(MainController* mc);

    /** Stops the thread (waiting up to 1000 ms) and drops every pending job. */
    ~JavascriptThreadPool() override;

    /** Queues the job or runs it at once, by the calling thread. */
    void addJob(Type t, JavascriptProcessor* p, const Function& f);

    /** Puts the job into its queue and wakes the thread; only the three
        queued types are taken. */
    void pushJob(Type t, JavascriptProcessor* p, const Function& f);

    /** Runs the job on the calling thread. */
    juce::Result runJobNow(Type t, JavascriptProcessor* p, const Function& f);

    /** Posts work that must run on the script thread with the audio silent
        as a compile job of the module's script side; the job's result is
        the processor's last result. False when the module has none. */
    bool pushCompilationForModule(Processor* p, const SafeFunctionCall::Function& f);

    /** Queued until the next wake-up; does not wake the thread. An audio
        thread pushes into a ring of fixed size, so even its first request
        allocates nothing; a request that finds the ring full is dropped. */
    void queuePanelRepaint(PaintTarget* panel);

    /** Optionally stops the thread, then, under the script lock, empties the
        compile, low-priority, high-priority and paint queues. */
    void clearAllJobs(bool stopThreadToo);

    /** Waits for the audio side (sample-loading or script thread only) and
        credits the wait to the processor's script deadline. */
    void killVoicesAndExtendTimeout(JavascriptProcessor* p, int milliseconds);

    /** The web-call queue of the scripts; it goes first when the pool goes. */
    GlobalServer& getGlobalServer() noexcept { return *globalServer; }

    juce::CriticalSection& getScriptLock() noexcept { return scriptLock; }
    ReadWriteSpinLock& getDrawLock() noexcept { return drawLock; }

    bool isBusy() const noexcept { return busy.load(); }
    Type getCurrentTaskType() const noexcept { return currentTaskType.load(); }

    bool isPaused() const noexcept { return paused.load(); }
    void resume() noexcept { resumeRequested.store(true); }
    void disablePausingUntilCompilation() noexcept { pauseAllowed.store(false); }

    void addSleepListener(JavascriptSleepListener* l);
    void removeSleepListener(JavascriptSleepListener* l);

    /** Halts the script where it stands until resumed, pausing is disabled
        or the thread must give up; compile jobs still run meanwhile. */
    class ScopedPause
    {
    public:
        ScopedPause(JavascriptThreadPool& pool, const juce::Identifier& id, int lineNumber);
        ~ScopedPause();

    private:
        JavascriptThreadPool& pool;
        juce::Identifier id;
        int lineNumber;
        bool wasPaused;

        JUCE_DECLARE_NON_COPYABLE(ScopedPause)
    };

    /** A pass of the given type over the queues (see the class comment). */
    juce::Result executeQueue(Type t);

    void run() override;

private:
    std::unique_ptr<GlobalServer> globalServer;
    friend class Task;

    using CompileElement = SuspendHelpers::Suspended<Task, SuspendHelpers::ScopedTicket>;
    using CallbackElement = SuspendHelpers::Suspended<Task, SuspendHelpers::FreeTicket>;

    juce::Result runCallbackQueue(ProducerTokenQueue<CallbackElement>& queue);
    void clearQueue(ProducerTokenQueue<CallbackElement>& queue);
    void clearCompileQueue();
    void clearPaintQueue();
    void sendSleepState(const juce::Identifier& id, int lineNumber, bool isPaused);

    juce::Array<juce::WeakReference<JavascriptSleepListener>> sleepListeners;
    juce::CriticalSection sleepListenerLock;

    std::atomic<bool> paused{false};
    std::atomic<bool> resumeRequested{false};
    std::atomic<bool> pauseAllowed{true};
    std::atomic<bool> busy{false};
    std::atomic<Type> currentTaskType{Type::Compilation};

    juce::CriticalSection scriptLock;
    ReadWriteSpinLock drawLock;

    // no audio thread pushes into these (its jobs are dropped, its repaints go
    // to the queue below), so they are made at their first push
    static constexpr auto onFirstPush = QueueCreation::OnFirstPush;

    ProducerTokenQueue<CompileElement> compileQueue{128, onFirstPush};
    ProducerTokenQueue<CallbackElement> lowPriorityQueue{8192, onFirstPush};
    ProducerTokenQueue<CallbackElement> highPriorityQueue{2048, onFirstPush};
    ProducerTokenQueue<juce::WeakReference<PaintTarget>> deferredPaintQueue{1024, onFirstPush};
    std::unique_ptr<LockfreeQueue<juce::WeakReference<PaintTarget>>> audioThreadPaintQueue{
        std::make_unique<LockfreeQueue<juce::WeakReference<PaintTarget>>>(1024)};

    JUCE_DECLARE_NON_COPYABLE(JavascriptThreadPool)
};

} // namespace runa

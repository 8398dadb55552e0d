/*
 * Decides for each script job whether it runs at once, waits in a queue or is dropped, and works
 * the queues on one background thread. addJob() chooses by the calling thread; pushJob() stores a
 * Task and wakes run(), whose pass in executeQueue() recurses from low priority down to
 * compilation, so compile jobs come first and a failure stops the later stages. Either route ends
 * in Task::execute(), which takes the script lock and sets the current type that addJob() reads
 * back. ScopedPause holds a script at a breakpoint and works the compile queue meanwhile.
 */
#include "scripting/objects/JavascriptThreadPool.h"

#include "core/threads/ThreadStopper.h"

#include "scripting/objects/GlobalServer.h"

#include "frontend/CodeHandler.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace js_thread_pool_cpp
{
using Status = MultithreadedQueueHelpers::ReturnStatus;
} // namespace js_thread_pool_cpp

JavascriptSleepListener::~JavascriptSleepListener()
{
    masterReference.clear();
}

JavascriptThreadPool::PaintTarget::~PaintTarget()
{
    masterReference.clear();
}

//==============================================================================
JavascriptThreadPool::Task::Task(Type t, JavascriptProcessor* p, const Function& f)
    : type(t), processor(dynamic_cast<Processor*>(p)), jp(p), function(f)
{
}

JavascriptProcessor* JavascriptThreadPool::Task::getProcessor() const noexcept
{
    // jp is a plain pointer that can't tell when its object is gone, so the weak reference to the
    // same object's Processor side decides whether it may be handed out.
    return processor.get() != nullptr ? jp : nullptr;
}

juce::Result JavascriptThreadPool::Task::execute(JavascriptThreadPool& pool)
{
    if (processor.get() == nullptr)
        return juce::Result::fail("Processor deleted");

    auto* mc = pool.getMainController();

    if (pool.threadShouldExit())
        return juce::Result::fail("Aborted");

    if (processor.get() == nullptr || !function)
        return juce::Result::fail("invalid function");

    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return juce::Result::fail("Aborted");

    // Both values are exchanged, not just set, because jobs nest: a high-priority job run inside a
    // low-priority one takes currentTaskType from 3 to 2 and back to 3, and busy stays true until
    // the outer job ends.
    const bool wasBusy = pool.busy.exchange(true);
    const auto previousType = pool.currentTaskType.exchange(type);

    auto r = function(jp);

    pool.currentTaskType.store(previousType);
    pool.busy.store(wasBusy);
    return r;
}

//==============================================================================
JavascriptThreadPool::JavascriptThreadPool(MainController* mc)
    : juce::Thread("Javascript Thread"), ControlledObject(mc), globalServer(std::make_unique<GlobalServer>(mc))
{
}

JavascriptThreadPool::~JavascriptThreadPool()
{
    // its thread hands answers to the queues below
    globalServer = nullptr;
    // run() pops from the queues, so the thread has to end before they are emptied.
    ThreadStopper::stop(*this, 1000);
    clearPaintQueue();
    clearQueue(highPriorityQueue);
    clearQueue(lowPriorityQueue);
    clearCompileQueue();
}

void JavascriptThreadPool::addJob(Type t, JavascriptProcessor* p, const Function& f)
{
    // During a pause callbacks are dropped, not kept for later; compile jobs pass because the
    // pause loop works them.
    if (paused.load() && t != Type::Compilation)
        return;

    auto& ksh = getMainController()->getKillStateHandler();

    switch (ksh.getCurrentThread())
    {
    case ThreadRole::MessageThread:
        if (ksh.isActive())
            pushJob(t, p, f);
        else
            runJobNow(t, p, f);
        break;
    case ThreadRole::SampleLoadingThread:
        // Only low-priority work is deferred here. Other jobs run on the loading thread itself,
        // and since addJob() returns nothing, a failure is reported to the console.
        if (t == Type::LowPriorityCallback)
            pushJob(t, p, f);
        else
        {
            const auto r = runJobNow(t, p, f);

            if (r.failed())
                getMainController()->getConsoleHandler().postConsoleMessage(r.getErrorMessage(), 1,
                                                                            dynamic_cast<Processor*>(p));
        }
        break;
    case ThreadRole::AudioThread:
        // nothing of the script runs on the audio thread
        break;
    case ThreadRole::ScriptingThread:
        // currentTaskType is the type of the job now running: a low-priority request made inside a
        // low-priority callback runs nested, while one made inside a high-priority callback (2,
        // not 3) is queued.
        if (t == currentTaskType.load())
            runJobNow(t, p, f);
        else if (t == Type::LowPriorityCallback)
            pushJob(t, p, f);
        else
            runJobNow(t, p, f);
        break;
    case ThreadRole::UnknownThread:
    case ThreadRole::Free:
    default:
        pushJob(t, p, f);
        break;
    }
}

void JavascriptThreadPool::pushJob(Type t, JavascriptProcessor* p, const Function& f)
{
    switch (t)
    {
    case Type::Compilation:
        // The ticket is taken on the pushing thread and travels with the job, so it is held from
        // the push until the queue element is destroyed or overwritten. Callbacks carry a
        // FreeTicket instead.
        compileQueue.push(CompileElement(Task(t, p, f), SuspendHelpers::ScopedTicket(getMainController())));
        break;
    case Type::HighPriorityCallback:
        highPriorityQueue.push(CallbackElement(Task(t, p, f), SuspendHelpers::FreeTicket()));
        break;
    case Type::LowPriorityCallback:
        lowPriorityQueue.push(CallbackElement(Task(t, p, f), SuspendHelpers::FreeTicket()));
        break;
    case Type::CompilationOnly:
    case Type::DeferredPaintRoutine:
    case Type::Free:
    default:
        return;
    }

    notify();
}

juce::Result JavascriptThreadPool::runJobNow(Type t, JavascriptProcessor* p, const Function& f)
{
    Task task(t, p, f);
    return task.execute(*this);
}

bool JavascriptThreadPool::pushCompilationForModule(Processor* p, const SafeFunctionCall::Function& f)
{
    auto* jp = dynamic_cast<JavascriptProcessor*>(p);

    if (jp == nullptr || !f)
        return false;

    pushJob(Type::Compilation, jp,
            [f](JavascriptProcessor* target)
            {
                f(dynamic_cast<Processor*>(target));
                return target->getLastResult();
            });

    return true;
}

void JavascriptThreadPool::queuePanelRepaint(PaintTarget* panel)
{
    juce::WeakReference<PaintTarget> target(panel);

    if (getMainController()->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread)
        audioThreadPaintQueue->push(std::move(target));
    else
        deferredPaintQueue.push(std::move(target));
}

void JavascriptThreadPool::clearAllJobs(bool stopThreadToo)
{
    // The thread ends before the lock is taken: its next job waits for the
    // script lock, so a stop under the lock would only end in a forced kill.
    if (stopThreadToo)
        ThreadStopper::stop(*this, 1000);

    // A job on another thread holds this lock while its function runs, so the queues aren't
    // emptied under it.
    const juce::ScopedLock sl(scriptLock);

    clearCompileQueue();
    clearQueue(lowPriorityQueue);
    clearQueue(highPriorityQueue);
    clearPaintQueue();
}

void JavascriptThreadPool::killVoicesAndExtendTimeout(JavascriptProcessor* p, int milliseconds)
{
    auto& ksh = getMainController()->getKillStateHandler();

    if (!ksh.isActive())
        return;

    // Goes in as the limit and comes back as the time waited. After a timeout the full limit is
    // credited, so with 1000 ms the script's deadline moves by 1000.
    int waited = milliseconds;

    if (!ksh.waitForSuspension(&waited))
        waited = milliseconds;

    if (p != nullptr)
        if (auto* engine = p->getScriptEngine())
            engine->extendDeadline(waited);
}

//==============================================================================
void JavascriptThreadPool::addSleepListener(JavascriptSleepListener* l)
{
    const juce::ScopedLock sl(sleepListenerLock);

    for (auto& existing : sleepListeners)
        if (existing.get() == l)
            return;

    sleepListeners.add(l);
}

void JavascriptThreadPool::removeSleepListener(JavascriptSleepListener* l)
{
    const juce::ScopedLock sl(sleepListenerLock);

    for (int i = sleepListeners.size(); --i >= 0;)
        if (sleepListeners.getReference(i).get() == l)
            sleepListeners.remove(i);
}

void JavascriptThreadPool::sendSleepState(const juce::Identifier& id, int lineNumber, bool isPaused)
{
    juce::Array<juce::WeakReference<JavascriptSleepListener>> copy;

    {
        // Only the copy is made under the lock. The listeners are called later on the message
        // thread without it, so they may add or remove themselves, and each weak reference is
        // tested then.
        const juce::ScopedLock sl(sleepListenerLock);
        copy = sleepListeners;
    }

    juce::MessageManager::callAsync(
        [copy, id, lineNumber, isPaused]()
        {
            for (const auto& l : copy)
                if (auto* listener = l.get())
                    listener->sleepStateChanged(id, lineNumber, isPaused);
        });
}

JavascriptThreadPool::ScopedPause::ScopedPause(JavascriptThreadPool& p, const juce::Identifier& i, int line)
    : pool(p), id(i), lineNumber(line), wasPaused(p.paused.load())
{
    if (!pool.pauseAllowed.load())
        return;

    pool.sendSleepState(id, lineNumber, true);
    pool.paused.store(true);
    // Discards a resume() left over from before, which would end this pause at once.
    pool.resumeRequested.store(false);

    auto* thread = juce::Thread::getCurrentThread();
    auto& ksh = pool.getMainController()->getKillStateHandler();
    const bool onAudioThread = ksh.getCurrentThread() == ThreadRole::AudioThread;

    // A JUCE thread gives up when told to exit, an audio thread that isn't one when the state's
    // number is above 5 (6 ends the wait, 5 doesn't). Any other thread gives up at once and so
    // never sleeps here.
    auto shouldGiveUp = [&]()
    {
        if (thread != nullptr)
            return thread->threadShouldExit();

        if (onAudioThread)
            return static_cast<int>(ksh.getState()) > 5;

        return true;
    };

    while (pool.pauseAllowed.load() && !pool.resumeRequested.load())
    {
        if (shouldGiveUp())
            break;

        // A compile job posted during the pause would otherwise wait for the script thread, which
        // may be the one halted here. A resume is noticed after the current pass and a sleep of
        // 200 ms.
        pool.executeQueue(Type::CompilationOnly);
        juce::Thread::sleep(200);
    }

    pool.sendSleepState(id, lineNumber, false);
}

JavascriptThreadPool::ScopedPause::~ScopedPause()
{
    // A nested pause restores true, so the outer one stays paused. Callbacks still queued are
    // dropped, compile jobs are kept.
    pool.paused.store(wasPaused);
    pool.clearQueue(pool.lowPriorityQueue);
    pool.clearQueue(pool.highPriorityQueue);
    pool.sendSleepState(id, lineNumber, false);
}

//==============================================================================
void JavascriptThreadPool::clearQueue(ProducerTokenQueue<CallbackElement>& queue)
{
    queue.clear();
}

void JavascriptThreadPool::clearCompileQueue()
{
    compileQueue.clear();
}

void JavascriptThreadPool::clearPaintQueue()
{
    deferredPaintQueue.clear();
    audioThreadPaintQueue->clear();
}

juce::Result JavascriptThreadPool::runCallbackQueue(ProducerTokenQueue<CallbackElement>& queue)
{
    using js_thread_pool_cpp::Status;

    auto result = juce::Result::ok();

    queue.flush(
        [&](CallbackElement& e)
        {
            result = e.item.isValid() ? e.item.execute(*this) : juce::Result::fail("Invalid function call");
            return result.failed() ? Status::Stop : Status::Continue;
        });

    return result;
}

juce::Result JavascriptThreadPool::executeQueue(Type t)
{
    using js_thread_pool_cpp::Status;

    auto* mc = getMainController();

    switch (t)
    {
    case Type::Compilation:
    {
        pauseAllowed.store(true);
        auto result = juce::Result::ok();
        auto& ksh = mc->getKillStateHandler();

        // Lives outside the loop, so a finished job's ticket is held until the next pop overwrites
        // it, when the next job's ticket has long been taken.
        CompileElement current;

        while (compileQueue.pop(current))
        {
            // True only if this pass took the lock. A compile job run from a pause inside another
            // one finds the write lock already held and must leave its release to the outer pass.
            const bool tookDrawLock = drawLock.isEnabled() && !drawLock.holdsWriteLock() && drawLock.enterWrite();

            // Callbacks queued before a compile job are dropped, so none of them runs after it.
            clearQueue(lowPriorityQueue);
            clearQueue(highPriorityQueue);

            if (ksh.isActive())
            {
                int waited = 1000;

                if (!ksh.waitForSuspension(&waited))
                    waited = 1000;

                if (auto* jp = current.item.getProcessor())
                    if (auto* engine = jp->getScriptEngine())
                        engine->extendDeadline(waited);
            }

            // isValid() tests only the function; a deleted processor is caught in execute(). The
            // loop goes on after a failure, so the last job's result is the one returned.
            result = current.item.isValid() ? current.item.execute(*this) : juce::Result::fail("Invalid function call");

            if (tookDrawLock)
                drawLock.exitWrite();
        }

        // the last ticket is given back only now
        current = CompileElement();
        return result;
    }
    case Type::CompilationOnly:
        return executeQueue(Type::Compilation);
    case Type::HighPriorityCallback:
    {
        // A failed compilation skips the callbacks of both priorities, as the failure is passed up
        // to the low-priority case.
        auto result = executeQueue(Type::CompilationOnly);

        if (result.wasOk())
            result = runCallbackQueue(highPriorityQueue);

        if (result.failed())
            clearQueue(lowPriorityQueue);

        return result;
    }
    case Type::LowPriorityCallback:
    {
        auto result = executeQueue(Type::HighPriorityCallback);

        if (result.wasOk())
            result = runCallbackQueue(lowPriorityQueue);

        if (result.failed())
        {
            clearQueue(lowPriorityQueue);
            clearPaintQueue();
            return result;
        }

        const bool wasBusy = busy.exchange(true);

        const auto paint = [](juce::WeakReference<PaintTarget>& panel)
        {
            if (auto* p = panel.get())
                p->repaintNow();

            return Status::Continue;
        };

        deferredPaintQueue.flush(paint);

        for (juce::WeakReference<PaintTarget> panel; audioThreadPaintQueue->pop(panel); panel = nullptr)
            paint(panel);

        busy.store(wasBusy);
        return result;
    }
    case Type::DeferredPaintRoutine:
    case Type::Free:
    default:
        return juce::Result::ok();
    }
}

void JavascriptThreadPool::run()
{
    while (!threadShouldExit())
    {
        executeQueue(Type::LowPriorityCallback);
        // The timeout makes a pass happen without a notify(), which queuePanelRepaint() relies on:
        // on an idle thread a repaint starts within about 500 ms.
        wait(500);
    }
}

} // namespace runa

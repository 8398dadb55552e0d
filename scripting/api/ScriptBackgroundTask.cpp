#include "scripting/api/ScriptBackgroundTask.h"

#include "core/platform/PipedProcess.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/util/NamePool.h"
#include "core/util/Utf8.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "markdown/MarkdownRenderer.h"
#include "modules/core/Processor.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace runa
{

using BackgroundTaskObject = ScriptingObjects::ScriptBackgroundTask;

/** One run of the worker: its exit flag, what it runs and its thread. A run
    that outlives a stop keeps all of it until it ends. */
struct BackgroundTaskObject::Run : public std::enable_shared_from_this<Run>
{
    struct Holders
    {
        std::unique_ptr<WeakCallbackHolder> function, logFunction;
    };

    explicit Run(const BackgroundTaskObject* t) : owner(t) {}

    ~Run()
    {
        // only a task deleted by its own worker leaves a thread behind
        if (thread.joinable())
            thread.detach();
    }

    /** The functions of the run, handed over by its worker when it ends: they
        may hold the task. */
    std::shared_ptr<Holders> takeHolders()
    {
        auto h = std::make_shared<Holders>();
        h->function = std::move(function);
        h->logFunction = std::move(logFunction);
        return h;
    }

    /** Joins an ended thread (not the calling one); answers whether it is gone. */
    bool joinIfFinished()
    {
        if (!thread.joinable())
            return true;

        if (isWorkerThread() || !isFinished())
            return false;

        thread.join();
        return true;
    }

    bool isWorkerThread() const { return std::this_thread::get_id() == workerId.load(); }

    void markFinished()
    {
        {
            const std::lock_guard<std::mutex> sl(finishLock);
            finished = true;
        }

        finishSignal.notify_all();
    }

    bool isFinished() const
    {
        const std::lock_guard<std::mutex> sl(finishLock);
        return finished;
    }

    bool waitForFinish(int ms)
    {
        std::unique_lock<std::mutex> sl(finishLock);
        return finishSignal.wait_for(sl, std::chrono::milliseconds(juce::jmax(0, ms)), [this] { return finished; });
    }

    void killProcess()
    {
        const std::lock_guard<std::mutex> sl(processLock);

        if (process != nullptr)
            process->kill();
    }

    void setProcess(PipedProcess* p)
    {
        const std::lock_guard<std::mutex> sl(processLock);
        process = p;
    }

    const BackgroundTaskObject* const owner;
    std::atomic<bool> shouldExit{false};
    std::atomic<std::thread::id> workerId{};

    // a script function (with the task as argument unless killVoicesAndCall set it)
    std::unique_ptr<WeakCallbackHolder> function;

    // an external program: its argument list and the log function
    bool runsProcess = false;
    juce::StringArray arguments;
    std::unique_ptr<WeakCallbackHolder> logFunction;

    std::thread thread;

private:
    mutable std::mutex finishLock;
    std::condition_variable finishSignal;
    bool finished = false;

    std::mutex processLock;
    PipedProcess* process = nullptr;
};

namespace background_task_cpp
{

thread_local BackgroundTaskObject::Run* runOfThisThread = nullptr;

/** Output bytes as text: broken UTF-8 sequences become '?'. */
juce::String bytesToText(const std::string& bytes)
{
    juce::String text;

    if (Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));

    std::string cleaned;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());

    for (size_t i = 0; i < bytes.size();)
    {
        const auto n = Utf8::getValidSequenceLength(b + i, bytes.size() - i);

        if (n == 0)
        {
            cleaned.push_back('?');
            ++i;
        }
        else
        {
            cleaned.append(bytes, i, static_cast<size_t>(n));
            i += static_cast<size_t>(n);
        }
    }

    return juce::String::fromUTF8(cleaned.data(), static_cast<int>(cleaned.size()));
}

juce::var thisFor(const WeakCallbackHolder& h, BackgroundTaskObject* task)
{
    const auto t = h.getThisObject();
    return t.isObject() ? t : juce::var(task);
}

struct Wrapper
{
    static BackgroundTaskObject& self(ApiClass* o) { return *static_cast<BackgroundTaskObject*>(o); }

    static juce::var callOnBackgroundThread(ApiClass* o, juce::var f)
    {
        self(o).callOnBackgroundThread(f);
        return {};
    }

    static juce::var runProcess(ApiClass* o, juce::var command, juce::var args, juce::var log)
    {
        self(o).runProcess(command, args, log);
        return {};
    }

    static juce::var killVoicesAndCall(ApiClass* o, juce::var f) { return self(o).killVoicesAndCall(f); }

    static juce::var sendAbortSignal(ApiClass* o, juce::var blocking)
    {
        self(o).sendAbortSignal(static_cast<bool>(blocking));
        return {};
    }

    static juce::var shouldAbort(ApiClass* o) { return self(o).shouldAbort(); }

    static juce::var setFinishCallback(ApiClass* o, juce::var f)
    {
        self(o).setFinishCallback(f);
        return {};
    }

    static juce::var setProgress(ApiClass* o, juce::var p)
    {
        self(o).setProgress(static_cast<double>(p));
        return {};
    }

    static juce::var getProgress(ApiClass* o) { return self(o).getProgress(); }

    static juce::var setStatusMessage(ApiClass* o, juce::var m)
    {
        self(o).setStatusMessage(m.toString());
        return {};
    }

    static juce::var getStatusMessage(ApiClass* o) { return self(o).getStatusMessage(); }

    static juce::var setProperty(ApiClass* o, juce::var id, juce::var value)
    {
        const auto name = id.toString();

        if (name.isNotEmpty())
            self(o).setProperty(NamePool::get(name), value);

        return {};
    }

    static juce::var getProperty(ApiClass* o, juce::var id)
    {
        const auto name = id.toString();
        return name.isNotEmpty() ? self(o).getProperty(NamePool::get(name)) : juce::var();
    }

    static juce::var setTimeOut(ApiClass* o, juce::var ms)
    {
        self(o).setTimeOut(VarKind::toInt(ms));
        return {};
    }

    static juce::var setForwardStatusToLoadingThread(ApiClass* o, juce::var b)
    {
        self(o).setForwardStatusToLoadingThread(static_cast<bool>(b));
        return {};
    }
};

} // namespace background_task_cpp

/** The body of one run, on its own thread; it holds the task until it ends. */
class BackgroundTaskObject::Worker
{
public:
    static void run(juce::ReferenceCountedObjectPtr<BackgroundTaskObject> task, std::shared_ptr<Run> r)
    {
        juce::Thread::setCurrentThreadName(task->threadName);
        r->workerId = std::this_thread::get_id();
        background_task_cpp::runOfThisThread = r.get();

        const bool hasFunction = r->function != nullptr && static_cast<bool>(*r->function);

        if (hasFunction || r->runsProcess)
        {
            const bool forward = task->forwardStatus.load();
            auto* mc =
                task->getScriptProcessor() != nullptr ? task->getScriptProcessor()->getMainController() : nullptr;

            if (forward && mc != nullptr)
                mc->getSampleManager().markLoadingPending();

            if (r->runsProcess)
                runChildProcess(*task, *r);
            else
            {
                juce::var arg(task.get());
                const juce::var::NativeFunctionArgs args(background_task_cpp::thisFor(*r->function, task.get()), &arg,
                                                         1);
                r->function->callSyncWithoutScriptLock(args);
            }

            if (forward && mc != nullptr)
                mc->getSampleManager().clearLoadingPending();
        }

        task->callFinish(true, r->shouldExit.load());
        background_task_cpp::runOfThisThread = nullptr;

        // the functions may hold the task: letting them go ends that cycle
        auto holders = r->takeHolders();
        r->markFinished();
        releaseOnMessageThread(std::move(task), std::move(holders));
    }

    /** Script objects go on the message thread, where the task's destructor
        can join this thread; without a message manager they go here. */
    static void releaseOnMessageThread(juce::ReferenceCountedObjectPtr<BackgroundTaskObject> task,
                                       std::shared_ptr<Run::Holders> holders)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync(
                [task, holders]() mutable
                {
                    holders = nullptr;
                    task = nullptr;
                });
    }

private:
    static void log(BackgroundTaskObject& task, Run& r, bool isFinished, const juce::var& data)
    {
        if (r.logFunction == nullptr || !static_cast<bool>(*r.logFunction))
            return;

        juce::var args[3] = {juce::var(&task), isFinished, data};
        r.logFunction->callSyncWithoutScriptLock(
            juce::var::NativeFunctionArgs(background_task_cpp::thisFor(*r.logFunction, &task), args, 3));
    }

    static void runChildProcess(BackgroundTaskObject& task, Run& r)
    {
        if (r.arguments.isEmpty())
            return;

        PipedProcess process;
        int exitCode = -1;

        if (process.start(r.arguments))
        {
            r.setProcess(&process);
            std::string line;

            // one byte at a time, a line handed on at each line break
            auto addByte = [&](char c)
            {
                line.push_back(c);

                if (c != '\n' && c != '\r')
                    return false;

                flushLine(task, r, line);
                return true;
            };

            for (;;)
            {
                if (task.shouldAbort())
                {
                    process.kill();
                    break;
                }

                char c = 0;
                const auto n = process.read(&c, 1, 1);

                if (n < 0)
                    break;

                if (n == 1 && addByte(c))
                    juce::Thread::sleep(10);
                else if (n == 0 && !process.isRunning())
                {
                    // ended: what it wrote last is still split into lines
                    while (process.read(&c, 1, 0) == 1)
                        addByte(c);

                    break;
                }
            }

            r.setProcess(nullptr);
            flushLine(task, r, line);
            exitCode = process.waitForExit(1000);
        }

        log(task, r, true, exitCode);
    }

    static void flushLine(BackgroundTaskObject& task, Run& r, std::string& line)
    {
        const auto text = background_task_cpp::bytesToText(line);

        if (text.trim().isNotEmpty())
            log(task, r, false, text);

        line.clear();
    }
};

BackgroundTaskObject::ScriptBackgroundTask(ProcessorWithScriptingContent* p, const juce::String& name)
    : ConstScriptingObject(p, 0), threadName(name), finishCallback(p, juce::var(), 2)
{
    using W = background_task_cpp::Wrapper;

    addFunction(RUNA_API_NAME("callOnBackgroundThread"), W::callOnBackgroundThread);
    addFunction(RUNA_API_NAME("runProcess"), W::runProcess);
    addFunction(RUNA_API_NAME("killVoicesAndCall"), W::killVoicesAndCall);
    addFunction(RUNA_API_NAME("sendAbortSignal"), W::sendAbortSignal);
    addFunction(RUNA_API_NAME("shouldAbort"), W::shouldAbort);
    addFunction(RUNA_API_NAME("setFinishCallback"), W::setFinishCallback);
    addFunction(RUNA_API_NAME("setProgress"), W::setProgress);
    addFunction(RUNA_API_NAME("getProgress"), W::getProgress);
    addFunction(RUNA_API_NAME("setStatusMessage"), W::setStatusMessage);
    addFunction(RUNA_API_NAME("getStatusMessage"), W::getStatusMessage);
    addFunction(RUNA_API_NAME("setProperty"), W::setProperty);
    addFunction(RUNA_API_NAME("getProperty"), W::getProperty);
    addFunction(RUNA_API_NAME("setTimeOut"), W::setTimeOut);
    addFunction(RUNA_API_NAME("setForwardStatusToLoadingThread"), W::setForwardStatusToLoadingThread);

    // a recompilation destroys the engine and stops running tasks first
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
        if (auto* e = jp->getScriptEngine())
        {
            juce::WeakReference<RunaJavascriptEngine> weakEngine(e);

            e->getAbortBroadcaster().addListener(
                *this,
                [weakEngine](BackgroundTaskObject& t, bool)
                {
                    // the finish callback belongs to the engine that goes
                    {
                        const std::lock_guard<std::mutex> sl(t.callbackLock);
                        t.finishCallback.clear();
                    }

                    t.extendScriptTimeOut();

                    if (t.stopWorker())
                        return;

                    // script code that ignored the stop is aborted before its engine goes
                    if (auto* engine = weakEngine.get(); engine != nullptr && engine->getRoot() != nullptr)
                        engine->getRoot()->abortExecution();

                    t.waitForWorker(2000);
                },
                false);
        }
}

BackgroundTaskObject::~ScriptBackgroundTask()
{
    // pending kill-voices jobs do nothing from here on
    masterReference.clear();
    stopWorker();

    const std::lock_guard<std::mutex> sl(runLock);

    if (currentRun != nullptr)
        replacedRuns.push_back(std::move(currentRun));

    // a run holds the task, so one still going is the calling thread itself
    for (auto& r : replacedRuns)
        if (!r->joinIfFinished())
            r->thread.detach();

    replacedRuns.clear();
}

bool BackgroundTaskObject::isRunning() const noexcept
{
    const std::lock_guard<std::mutex> sl(runLock);
    return currentRun != nullptr && !currentRun->isFinished();
}

std::shared_ptr<BackgroundTaskObject::Run> BackgroundTaskObject::getRunOfCaller() const
{
    if (auto* r = background_task_cpp::runOfThisThread; r != nullptr && r->owner == this)
        return r->shared_from_this();

    const std::lock_guard<std::mutex> sl(runLock);
    return currentRun;
}

bool BackgroundTaskObject::stopWorker()
{
    std::shared_ptr<Run> r;

    {
        const std::lock_guard<std::mutex> sl(runLock);
        r = currentRun;
    }

    if (r == nullptr || r->isFinished())
        return true;

    r->shouldExit = true;
    r->killProcess();

    if (r->isWorkerThread())
        return false;

    return r->waitForFinish(timeOut.load());
}

void BackgroundTaskObject::waitForWorker(int ms)
{
    std::shared_ptr<Run> r;

    {
        const std::lock_guard<std::mutex> sl(runLock);
        r = currentRun;
    }

    if (r != nullptr && !r->isWorkerThread())
        r->waitForFinish(ms);
}

void BackgroundTaskObject::startWorker(std::shared_ptr<Run> r)
{
    const std::lock_guard<std::mutex> sl(runLock);

    // a run that ignored the stop goes on by itself until its next shouldAbort(),
    // and is joined once it ended
    if (currentRun != nullptr)
        replacedRuns.push_back(std::move(currentRun));

    replacedRuns.erase(std::remove_if(replacedRuns.begin(), replacedRuns.end(),
                                      [](const std::shared_ptr<Run>& e) { return e->joinIfFinished(); }),
                       replacedRuns.end());

    currentRun = r;

    // JUCE's priority 8 of 0..10 asks for nothing a normal Linux thread can take
    r->thread = std::thread(Worker::run, juce::ReferenceCountedObjectPtr<BackgroundTaskObject>(this), r);
    r->workerId = r->thread.get_id();
}

void BackgroundTaskObject::callFinish(bool isFinished, bool wasCancelled)
{
    const std::lock_guard<std::mutex> sl(callbackLock);

    if (static_cast<bool>(finishCallback))
    {
        juce::var args[2] = {isFinished, wasCancelled};
        finishCallback.call(args, 2);
    }
}

void BackgroundTaskObject::extendScriptTimeOut()
{
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor()))
        if (auto* e = jp->getScriptEngine())
            e->extendDeadline(timeOut.load() + 10);
}

void BackgroundTaskObject::callOnBackgroundThread(const juce::var& f)
{
    auto r = std::make_shared<Run>(this);
    r->function = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), this, f, 1);

    if (!static_cast<bool>(*r->function))
        return;

    r->function->retainFunction();
    r->function->registerCallSource(this, "backgroundFunction");

    callFinish(false, false);
    stopWorker();
    startWorker(std::move(r));
}

juce::StringArray BackgroundTaskObject::makeArgumentList(const juce::String& command, const juce::var& args)
{
    juce::StringArray list;
    list.add(command);

    if (auto* a = args.getArray())
    {
        for (const auto& v : *a)
            list.add(v.toString());
    }
    else if (args.isString())
    {
        // quoted parts stay one token and keep their quotes
        list.addTokens(args.toString(), " ", "\"'");
    }

    list.removeEmptyStrings(true);
    list.trim();
    return list;
}

void BackgroundTaskObject::runProcess(const juce::var& command, const juce::var& args, const juce::var& logFunction)
{
    auto r = std::make_shared<Run>(this);
    r->logFunction = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), this, logFunction, 3);

    if (!static_cast<bool>(*r->logFunction))
        return;

    r->logFunction->retainFunction();
    r->runsProcess = true;
    r->arguments = makeArgumentList(command.toString(), args);

    callFinish(false, false);
    stopWorker();
    startWorker(std::move(r));
}

bool BackgroundTaskObject::killVoicesAndCall(const juce::var& f)
{
    auto holder = std::make_shared<WeakCallbackHolder>(getScriptProcessor(), this, f, 0);

    if (!static_cast<bool>(*holder))
        return false;

    stopWorker();

    holder->retainFunction();
    holder->registerCallSource(this, "backgroundFunction");

    auto* sp = getScriptProcessor();
    auto* p = dynamic_cast<Processor*>(sp);

    if (sp == nullptr || sp->getMainController() == nullptr)
        return false;

    juce::WeakReference<BackgroundTaskObject> weakTask(this);

    return sp->getMainController()->getKillStateHandler().killVoicesAndCall(
        p,
        [weakTask, holder](Processor*)
        {
            if (auto* t = weakTask.get())
            {
                juce::var none;
                holder->callSyncWithoutScriptLock(
                    juce::var::NativeFunctionArgs(background_task_cpp::thisFor(*holder, t), &none, 0));
            }

            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

void BackgroundTaskObject::sendAbortSignal(bool blocking)
{
    auto r = getRunOfCaller();

    if (r == nullptr || r->isFinished())
        return;

    if (!blocking || r->isWorkerThread())
    {
        r->shouldExit = true;
        r->killProcess();
        return;
    }

    extendScriptTimeOut();
    stopWorker();
}

bool BackgroundTaskObject::shouldAbort()
{
    auto r = getRunOfCaller();

    // once told to stop, the worker leaves the engine alone: a recompilation may be replacing it
    if (r != nullptr && r->shouldExit.load())
        return true;

    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());

    if (jp != nullptr && jp->getScriptEngine() != nullptr)
        extendScriptTimeOut();
    else if (r != nullptr)
        r->shouldExit = true;

    return r != nullptr && r->shouldExit.load();
}

void BackgroundTaskObject::setFinishCallback(const juce::var& f)
{
    WeakCallbackHolder next(getScriptProcessor(), this, f, 2);

    if (!static_cast<bool>(next))
        return;

    next.retainFunction();
    next.setThisObject(this);
    next.registerCallSource(this, "onTaskFinished");

    const std::lock_guard<std::mutex> sl(callbackLock);
    finishCallback = std::move(next);
}

void BackgroundTaskObject::setProgress(double p)
{
    progress.store(juce::jlimit(0.0, 1.0, p));

    if (forwardStatus.load() && getScriptProcessor() != nullptr)
        getScriptProcessor()->getMainController()->getSampleManager().getLoadingProgressRef().store(p);
}

void BackgroundTaskObject::setStatusMessage(const juce::String& message)
{
    {
        const ReadWriteSpinLock::ScopedWriteLock sl(lock);
        statusMessage = message;
    }

    if (forwardStatus.load() && getScriptProcessor() != nullptr)
        getScriptProcessor()->getMainController()->getSampleManager().setLoadingMessage(message);
}

juce::String BackgroundTaskObject::getStatusMessage() const
{
    const ReadWriteSpinLock::ScopedReadLock sl(lock);
    return statusMessage;
}

void BackgroundTaskObject::setProperty(const juce::Identifier& id, const juce::var& value)
{
    const ReadWriteSpinLock::ScopedWriteLock sl(lock);
    VarGraph::assign(properties, id, value);
}

juce::var BackgroundTaskObject::getProperty(const juce::Identifier& id) const
{
    const ReadWriteSpinLock::ScopedReadLock sl(lock);
    return properties[id];
}

//==============================================================================
class BackgroundTaskObject::TaskViewer : public juce::Component, private PooledUIUpdater::SimpleTimer
{
public:
    explicit TaskViewer(BackgroundTaskObject* t)
        : SimpleTimer(t->getScriptProcessor() != nullptr
                          ? t->getScriptProcessor()->getMainController()->getGlobalUIUpdater()
                          : nullptr),
          task(t)
    {
        setName("Task Viewer");
        cancelButton.setLookAndFeel(&laf);
        cancelButton.onClick = [this]
        {
            if (auto* t = task.get())
                t->sendAbortSignal(false);
        };

        addAndMakeVisible(cancelButton);
        setSize(500, 200);
        start();
    }

    ~TaskViewer() override
    {
        stop();
        cancelButton.setLookAndFeel(nullptr);
    }

    void timerCallback() override { repaint(); }

    /** The filled part of the progress bar for a progress and a bar area. */
    static juce::Rectangle<float> getFillArea(juce::Rectangle<float> bar, double progress)
    {
        auto inner = bar.reduced(4.0f);
        const auto w = juce::jmax(inner.getHeight(), inner.getWidth() * static_cast<float>(progress));
        return inner.withWidth(juce::jmin(w, inner.getWidth()));
    }

    juce::Rectangle<float> getProgressBarArea() const
    {
        return getLocalBounds().toFloat().removeFromTop(24.0f).reduced(4.0f);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black.withAlpha(0.2f));

        auto* t = task.get();

        if (t == nullptr)
            return;

        const juce::Colour c(0xffdddddd);
        auto b = getLocalBounds().toFloat();
        b.removeFromTop(24.0f);
        b.removeFromBottom(24.0f);

        const auto bar = getProgressBarArea();
        g.setColour(c);
        g.drawRoundedRectangle(bar, bar.getHeight() / 2.0f, 2.0f);
        const auto fill = getFillArea(bar, t->getProgress());
        g.fillRoundedRectangle(fill, fill.getHeight() / 2.0f);

        juce::String text;
        text << "**Name: ** " << t->getThreadName() << "  \n";
        text << "**Active: ** " << (t->isRunning() ? "Yes" : "No") << "  \n";

        MarkdownRenderer r(text);
        auto style = r.getStyleData();
        style.textColour = c;
        r.setStyleData(style);
        r.draw(g, b.reduced(10.0f));
    }

    void resized() override { cancelButton.setBounds(getLocalBounds().removeFromBottom(24)); }

private:
    juce::WeakReference<BackgroundTaskObject> task;
    BlackTextButtonLookAndFeel laf;
    juce::TextButton cancelButton{"Cancel"};
};

std::unique_ptr<juce::Component> BackgroundTaskObject::createViewer()
{
    return std::make_unique<TaskViewer>(this);
}

juce::Component* BackgroundTaskObject::makeDebugPopup(const juce::MouseEvent&, juce::Component*)
{
    return createViewer().release();
}

} // namespace runa

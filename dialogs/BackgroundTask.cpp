#include "dialogs/BackgroundTask.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/platform/PipedProcess.h"
#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "dialogs/Factory.h"
#include "dialogs/FileAction.h"

namespace runa::multipage::factory
{

namespace
{

constexpr int StopPollMs = 10;

using ChildVisibility = simple_css::FlexboxComponent::ChildVisibility;

const ChildVisibility shownChild{true, false, false};
const ChildVisibility hiddenChild{false, true, false};

/** Runs f with every task page of the job in every dialog of the state, on
    the message thread (the dialog list belongs to it). */
void forEachTaskPage(State& s, const juce::var& info, std::function<void(BackgroundTask&)> f)
{
    SafeAsyncCall::call(s,
                        [info, f](State& st)
                        {
                            for (const auto& d : st.currentDialogs)
                                if (auto* dialog = d.getComponent())
                                    if (auto* t =
                                            dynamic_cast<BackgroundTask*>(dialog->findPageBaseForInfoObject(info)))
                                        f(*t);
                        });
}

} // namespace

//==============================================================================

BackgroundTask::WaitJob::WaitJob(State& s, const juce::var& infoObject) : Job(s, infoObject), taskInfo(infoObject) {}

bool BackgroundTask::WaitJob::shouldStop() const
{
    // the work runs on the Tasks thread: its stop request
    return juce::Thread::currentThreadShouldExit();
}

bool BackgroundTask::WaitJob::waitMs(int ms) const
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (shouldStop())
            return false;

        juce::Thread::sleep(
            juce::jlimit(1, StopPollMs, static_cast<int>(end - juce::Time::getMillisecondCounterHiRes())));
    }

    return !shouldStop();
}

juce::String BackgroundTask::WaitJob::resolve(const juce::String& text) const
{
    if (!text.containsChar('$'))
        return text;

    auto run = [&]
    {
        if (auto* d = getState().getFirstDialog())
            return resolveStateVariables(*d, text);

        return text;
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        return run();

    const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());
    return mml.lockWasGained() ? run() : text;
}

juce::URL BackgroundTask::WaitJob::getURL() const
{
    const auto source = resolve(taskInfo.getProperty("Source", "").toString());
    return juce::URL::isProbablyAWebsiteURL(source) ? juce::URL(source) : juce::URL();
}

juce::File BackgroundTask::WaitJob::getFile(const juce::Identifier& id) const
{
    return Platform::getAbsoluteFile(resolve(taskInfo.getProperty(id, "").toString()));
}

BackgroundTask* BackgroundTask::WaitJob::getTask() const
{
    if (auto* d = getState().getFirstDialog())
        return dynamic_cast<BackgroundTask*>(d->findPageBaseForInfoObject(getInfoObject()));

    return nullptr;
}

juce::Result BackgroundTask::WaitJob::simulate(const juce::String& text, int steps, int stepMs)
{
    setMessage(text);

    for (int i = 0; i < steps; ++i)
    {
        setProgress(static_cast<double>(i) / static_cast<double>(steps));

        if (!waitMs(stepMs))
            return juce::Result::fail("Aborted");
    }

    setProgress(1.0);
    setMessage("Done");
    return juce::Result::ok();
}

juce::Result BackgroundTask::WaitJob::run()
{
    auto& s = getState();

    {
        // the pages belong to the message thread; a stop request ends the wait for the lock
        const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

        if (!mml.lockWasGained())
            return abortWithError("Aborted");

        if (auto* task = getTask())
        {
            // the same condition as the action's: "SkipIfTrue" turns the value round
            const bool skipIfTrue = static_cast<bool>(task->getInfoObject().getProperty("SkipIfTrue", false));

            if (task->getTriggerType() != TriggerType::OnCall &&
                static_cast<bool>(task->getValueFromGlobalState(true)) == skipIfTrue)
            {
                s.logMessage(MessageType::ActionEvent, "skip deactivated background task: " + task->getDescription() +
                                                           " (" + task->getId().toString() +
                                                           " == " + (skipIfTrue ? "true" : "false") + ")");

                // a skipped task holds no page
                forEachTaskPage(s, getInfoObject(),
                                [](BackgroundTask& t)
                                {
                                    t.setActive(false);
                                    t.setFinished(true);
                                    t.showButtons(false, false);
                                });
                return juce::Result::ok();
            }

            s.logMessage(MessageType::ActionEvent, "Background task: " + task->getDescription());
            SafeAsyncCall::callAsyncIfAlive(*task, [](BackgroundTask& t) { t.showButtons(false, true); });
        }
    }

    auto r = juce::Result::ok();

    try
    {
        r = taskFunction ? taskFunction(*this) : juce::Result::ok();
    }
    catch (const juce::Result& thrown)
    {
        r = thrown;
    }

    if (r.failed())
    {
        // abortWithError() may have run already inside the work
        if (failed.load())
            return r;

        // whoever stopped the thread shows the error on the pages
        if (shouldStop())
        {
            {
                const juce::SpinLock::ScopedLockType sl(errorLock);
                lastError = r.getErrorMessage();
            }

            failed = true;
            s.logMessage(MessageType::ProgressMessage, "ERROR: " + r.getErrorMessage());
            return r;
        }

        return abortWithError(r.getErrorMessage());
    }

    setProgress(1.0);
    forEachTaskPage(s, getInfoObject(),
                    [](BackgroundTask& t)
                    {
                        t.setFinished(true);
                        t.showButtons(false, false);
                    });
    return juce::Result::ok();
}

juce::String BackgroundTask::WaitJob::getLastError() const
{
    const juce::SpinLock::ScopedLockType sl(errorLock);
    return lastError;
}

juce::Result BackgroundTask::WaitJob::abortWithError(const juce::String& message)
{
    {
        const juce::SpinLock::ScopedLockType sl(errorLock);
        lastError = message;
    }

    failed = true;
    auto& s = getState();
    s.logMessage(MessageType::ProgressMessage, "ERROR: " + message);

    forEachTaskPage(s, getInfoObject(),
                    [message](BackgroundTask& t)
                    {
                        t.rootDialog.setCurrentErrorElement(&t);
                        t.closeHelp();
                        t.showHelp(message);
                        t.showButtons(true, false);
                    });

    return juce::Result::fail(message);
}

//==============================================================================

BackgroundTask::BackgroundTask(Dialog& d, int width, const juce::var& obj)
    : Action(d, width, obj), retryButton("retry", juce::Colours::white, juce::Colours::white, juce::Colours::white),
      stopButton("stop", juce::Colours::white, juce::Colours::white, juce::Colours::white)
{
    juce::WeakReference<BackgroundTask> first(this);
    juce::ignoreUnused(first);

    auto& state = d.getState();
    const auto existing = state.getJob(obj);

    if (auto* w = dynamic_cast<WaitJob*>(existing.get()))
    {
        job = w;
        finished = state.isJobFinished(w);
    }
    else
    {
        job = new WaitJob(state, obj);
        state.registerJob(job.get());
    }

    progressBar = std::make_unique<juce::ProgressBar>(job->getProgressForDisplay());

    if (const auto empty = obj.getProperty("EmptyText", "").toString(); empty.isNotEmpty())
        progressBar->setTextToDisplay(empty);

    setTextElementType(simple_css::ElementType::Label);
    labelText = obj.getProperty("Text", "").toString();

    if (auto* label = addTextElement({".label"}, labelText); label != nullptr && labelText.isEmpty())
        setChildVisibility(label, hiddenChild);

    addFlexItem(*progressBar);
    addFlexItem(retryButton);
    addFlexItem(stopButton);

    retryButton.setShape(d.createPath("retry"), false, true, false);
    stopButton.setShape(d.createPath("stop"), false, true, false);
    simple_css::writeSelectorsToProperties(retryButton, {".retry-button"});
    simple_css::writeSelectorsToProperties(stopButton, {".stop-button"});
    retryButton.onClick = [this] { retry(); };
    stopButton.onClick = [this] { stop(); };

    const bool isCurrent = state.getCurrentJob().get() == job.get();

    if (job->failed.load())
    {
        setChildVisibility(&retryButton, shownChild);
        setChildVisibility(&stopButton, hiddenChild);
        d.setCurrentErrorElement(this);
    }
    else
    {
        setChildVisibility(&retryButton, hiddenChild);
        setChildVisibility(&stopButton, isCurrent ? shownChild : hiddenChild);
    }

    getProperties().set("inline-style", "display: flex; width: 100%; height: auto; gap: 10px;");
    progressBar->getProperties().set("inline-style", "flex-grow: 1; height: 32px;");
    setSize(width, 0);
    startTimer(30);
}

BackgroundTask::~BackgroundTask()
{
    stopTimer();
    masterReference.clear();
}

void BackgroundTask::timerCallback()
{
    job->getProgressForDisplay();
}

void BackgroundTask::postInit()
{
    actionCallback = [this](Dialog::PageBase*, const juce::var&)
    {
        auto& state = rootDialog.getState();

        if (!finished.load() && state.getCurrentJob().get() != job.get())
            state.addJob(job.get(), false);

        return juce::Result::ok();
    };

    setTextElementColours(stopButton);
    Action::postInit();
}

juce::Result BackgroundTask::checkGlobalState(const juce::var& v)
{
    return Action::checkGlobalState(v);
}

bool BackgroundTask::blocksNavigation() const
{
    return triggerType == TriggerType::OnSubmit && !finished.load() && active.load();
}

void BackgroundTask::setActive(bool shouldBeActive)
{
    active = shouldBeActive;

    if (!shouldBeActive)
        progressBar->setTextToDisplay("This step is inactive");

    progressBar->setEnabled(shouldBeActive);

    for (auto* c : getChildren())
        if (dynamic_cast<SimpleTextDisplay*>(c) != nullptr)
            c->setEnabled(shouldBeActive);
}

void BackgroundTask::paint(juce::Graphics& g)
{
    FlexboxComponent::paint(g);
    job->updateProgressBar(*progressBar);
}

void BackgroundTask::resized()
{
    setTextElementColours(retryButton);
    setTextElementColours(stopButton);
    FlexboxComponent::resized();
}

void BackgroundTask::showButtons(bool retry, bool stop)
{
    setChildVisibility(&retryButton, retry ? shownChild : hiddenChild);
    setChildVisibility(&stopButton, stop ? shownChild : hiddenChild);
    rebuildLayout();
    resized();
    repaint();
}

void BackgroundTask::retry()
{
    finished = false;
    job->failed = false;
    closeHelp();
    rootDialog.getState().addJob(job.get(), true);
    rootDialog.setCurrentErrorElement(nullptr);
    showButtons(false, true);
}

void BackgroundTask::stop()
{
    auto& state = rootDialog.getState();
    state.stopThread(State::StopTimeoutMs);
    job->abortWithError("This action was cancelled by the user");
}

//==============================================================================

LambdaTask::LambdaTask(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        const auto& info = j.getTaskInfo();
        const auto f = info.getProperty("Function", {});
        const auto idText = info.getProperty("ID", "").toString();
        std::function<juce::var(const juce::var::NativeFunctionArgs&)> callable;

        if (f.isMethod())
        {
            if (auto nf = f.getNativeFunction())
                callable = nf;
        }
        else if (f.toString().isNotEmpty())
        {
            const auto name = f.toString();
            State* state = &s;
            callable = [state, name](const juce::var::NativeFunctionArgs& a)
            {
                juce::var r;
                state->callNativeFunction(name, a, &r);
                return r;
            };
        }

        if (!callable)
            return j.simulate("Empty lambda, simulating...", 30, 50);

        s.logMessage(MessageType::ActionEvent, "Call lambda " + idText);
        const auto result = callable(juce::var::NativeFunctionArgs(s.globalState, nullptr, 0));

        if (!result.isVoid() && !result.isUndefined() && idText.isNotEmpty())
        {
            // the global state belongs to the message thread
            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return juce::Result::fail("Aborted");

            if (auto* o = s.globalState.getDynamicObject())
                o->setProperty(idText, result);
        }

        return juce::Result::ok();
    };
}

//==============================================================================

juce::StringArray CommandLineTask::splitArguments(const juce::String& commandLine)
{
    juce::StringArray args;
    juce::String current;
    bool inWord = false;
    juce::juce_wchar quote = 0;

    for (auto p = commandLine.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && !p.isEmpty())
                current << p.getAndAdvance();
            else
                current << c;

            continue;
        }

        if (juce::CharacterFunctions::isWhitespace(c))
        {
            if (inWord)
                args.add(current);

            current.clear();
            inWord = false;
            continue;
        }

        inWord = true;

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '\\' && !p.isEmpty())
            current << p.getAndAdvance();
        else
            current << c;
    }

    if (inWord)
        args.add(current);

    return args;
}

CommandLineTask::CommandLineTask(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    if (auto* o = obj.getDynamicObject(); o != nullptr && !o->hasProperty("Code"))
        o->setProperty("Code", "");

    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        const auto code = j.getTaskInfo().getProperty("Code", "").toString().trim();

        if (code.isEmpty())
            return juce::Result::fail("Command is empty");

        const auto args = splitArguments(code);
        PipedProcess process;

        if (args.isEmpty() || !process.start(args))
            return juce::Result::fail("command wasn't found");

        juce::MemoryOutputStream output;
        char buffer[4096];

        for (;;)
        {
            if (j.shouldStop())
            {
                process.kill();
                process.waitForExit(100);
                return juce::Result::fail("Aborted");
            }

            const int n = process.read(buffer, sizeof(buffer), 50);

            if (n < 0)
                break;

            if (n > 0)
                output.write(buffer, static_cast<size_t>(n));
        }

        int exitCode = -1;

        // the output has ended: the program is ending too
        while ((exitCode = process.waitForExit(50)) == -1 && process.isRunning())
        {
            if (j.shouldStop())
            {
                process.kill();
                process.waitForExit(100);
                return juce::Result::fail("Aborted");
            }
        }

        const auto text = output.toString();
        j.getState().logMessage(MessageType::ActionEvent, text);

        if (exitCode != 0)
            return juce::Result::fail(text);

        return juce::Result::ok();
    };
}

//==============================================================================

CoallascatedTask::CoallascatedTask(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    auto* o = obj.getDynamicObject();

    if (o != nullptr && !o->getProperty("Children").isArray())
        o->setProperty("Children", juce::Array<juce::var>());

    const Factory factory;

    if (auto* children = obj.getProperty("Children", {}).getArray())
    {
        for (const auto& c : *children)
        {
            std::unique_ptr<Dialog::PageBase> page(factory.create(d, width, c));

            if (auto* a = dynamic_cast<Action*>(page.get()))
            {
                page.release();
                childActions.add(a);
                addFlexItem(*a);
                setChildVisibility(a, hiddenChild);
            }
        }
    }

    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        int numChildren = 0;

        {
            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return juce::Result::fail("Aborted");

            if (auto* t = dynamic_cast<CoallascatedTask*>(j.getTask()))
                numChildren = t->childActions.size();
        }

        for (int i = 0; i < numChildren; ++i)
        {
            WaitJob::TaskFunction childWork;
            juce::var childInfo;

            {
                // the children are components: read them under the lock
                const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

                if (!mml.lockWasGained())
                    return juce::Result::fail("Aborted");

                auto* t = dynamic_cast<CoallascatedTask*>(j.getTask());

                if (t == nullptr || i >= t->childActions.size())
                    break;

                auto* child = t->childActions[i];
                childInfo = child->getInfoObject();
                j.setProgress(static_cast<double>(i) / static_cast<double>(numChildren));
                j.setMessage(childInfo.getProperty("Text", "").toString());

                const auto childId = childInfo.getProperty("ID", "").toString();
                bool runs = childId.isEmpty() || !s.globalState.hasProperty(childId);

                if (!runs)
                    runs = static_cast<bool>(s.globalState.getProperty(childId, {})) !=
                           static_cast<bool>(childInfo.getProperty("SkipIfTrue", false));

                if (!runs)
                {
                    s.logMessage(MessageType::ActionEvent, "Skip child action " + childId);
                    continue;
                }

                s.logMessage(MessageType::ActionEvent, "Perform child action " + childId);

                if (auto* task = dynamic_cast<BackgroundTask*>(child))
                    childWork = task->getJob().taskFunction;
                else
                    child->perform();
            }

            if (childWork)
            {
                j.enabled = false;
                j.setTaskInfo(childInfo);
                auto r = juce::Result::ok();

                try
                {
                    r = childWork(j);
                }
                catch (const juce::Result& thrown)
                {
                    r = thrown;
                }

                j.enabled = true;
                j.setTaskInfo(j.getInfoObject());

                if (r.failed())
                    return r;
            }
        }

        j.setMessage("Done");
        return juce::Result::ok();
    };
}

CoallascatedTask::~CoallascatedTask()
{
    childActions.clear();
}

//==============================================================================

DummyWait::DummyWait(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        const auto& info = j.getTaskInfo();
        int count = StoredNumber::toInt(info.getProperty("NumTodo", 0));
        const int waitTime = StoredNumber::toInt(info.getProperty("WaitTime", 0));
        const int failIndex = StoredNumber::toInt(info.getProperty("FailIndex", 0));

        if (count == 0)
            count = 100;

        for (int i = 0;; ++i)
        {
            if (i >= count)
                return juce::Result::ok();

            if (j.shouldStop())
                return juce::Result::fail("aborted");

            j.setProgress(static_cast<double>(i) / static_cast<double>(juce::jmax(count - 1, 1)));

            if (!j.waitMs(waitTime < 4 ? 30 : waitTime))
                return juce::Result::fail("aborted");

            if (failIndex != 0 && i == failIndex)
                return j.abortWithError(getLostConnectionText());
        }
    };
}

} // namespace runa::multipage::factory

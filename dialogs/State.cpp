/*
 * Holds what the dialogs of one session share: global values, assets, custom functions, event
 * listeners, the script engine, the log and a queue of jobs. addJob() queues a job and starts the
 * thread if no loop is active; run() works through the queue and posts onJobsFinished(), which
 * unlocks the dialogs and may navigate. Dialogs are touched on the message thread, so other
 * threads post their calls. Jobs, functions, files, engine and document each have their own lock.
 * finish() ends a session and reset() starts the next one.
 */
#include "dialogs/State.h"

#include "core/gui/SafeAsyncCall.h"
#include "dialogs/Asset.h"
#include "dialogs/DefaultStyleSheets.h"
#include "dialogs/Dialog.h"
#include "dialogs/Dom.h"
#include "dialogs/LogFunction.h"
#include "frontend/GlobalTypefaces.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/JsonReader.h"

namespace runa::multipage
{

namespace
{

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

juce::String stripReference(const juce::String& ref)
{
    // "${logo}" has 7 characters, so substring(2, 6) leaves "logo". A text that lacks either the
    // prefix or the closing brace comes back unchanged.
    return ref.startsWith("${") && ref.endsWithChar('}') ? ref.substring(2, ref.length() - 1) : ref;
}

juce::String isoTimestamp()
{
    const auto now = juce::Time::getCurrentTime();
    const auto seconds = now.getSeconds() + now.getMilliseconds() / 1000.0;
    const int offset = now.getUTCOffsetSeconds();

    juce::String zone;

    // An offset of 19800 seconds gives 5 hours and 330 % 60 = 30 minutes, printed as "+05:30". The
    // format always writes the sign, and its width of three covers the sign and two digits.
    if (offset == 0)
        zone = "Z";
    else
        zone = juce::String::formatted("%+03d:%02d", offset / 3600, std::abs(offset / 60) % 60);

    // JUCE counts months from 0, hence the + 1. The seconds field is six characters wide with
    // leading zeros: 5 seconds and 250 ms become "05.250".
    return juce::String::formatted("%04d-%02d-%02dT%02d:%02d:%06.03f", now.getYear(), now.getMonth() + 1,
                                   now.getDayOfMonth(), now.getHours(), now.getMinutes(), seconds) +
           zone;
}

} // namespace

//==============================================================================

State::Job::Job(State& parent, const juce::var& infoObject) : state(parent), info(infoObject) {}

State::Job::~Job() = default;

void State::Job::setMessage(const juce::String& text)
{
    // A disabled job stays silent: its message is neither stored nor logged.
    if (!enabled.load())
        return;

    {
        // The lock covers only the assignment. It is a spin lock that getMessage() takes as well,
        // so nothing slow may run while it is held.
        const juce::SpinLock::ScopedLockType sl(messageLock);
        message = text;
    }

    state.eventLogger.sendMessage(juce::sendNotificationAsync, MessageType::ProgressMessage, text);
    state.repaintDialogs();
}

juce::Result State::Job::runJob()
{
    juce::Result r = juce::Result::ok();

    // run() may report a failure by returning it or by throwing a juce::Result. Both reach the
    // caller as a return value, but only a thrown one is logged here. Exceptions of other types
    // pass through.
    try
    {
        r = run();
    }
    catch (const juce::Result& thrown)
    {
        state.logMessage(MessageType::ProgressMessage, "ERROR: " + thrown.getErrorMessage());
        r = thrown;
    }

    state.repaintDialogs();
    return r;
}

double State::Job::getProgress() const noexcept
{
    // While the job is disabled, reads and writes go to the scratch value, so the real progress
    // keeps what it had before.
    return enabled.load() ? progress.load() : scratchProgress.load();
}

void State::Job::setProgress(double p) noexcept
{
    (enabled.load() ? progress : scratchProgress).store(p);
}

double& State::Job::getProgressForDisplay()
{
    // A juce::ProgressBar reads a plain double by reference and cannot bind to an atomic, so the
    // value is copied into a member. The copy is only as fresh as the last call of this method.
    displayedProgress = getProgress();
    return displayedProgress;
}

juce::String State::Job::getMessage() const
{
    const juce::SpinLock::ScopedLockType sl(messageLock);
    return message;
}

void State::Job::updateProgressBar(juce::ProgressBar& bar) const
{
    const auto m = getMessage();

    // An empty message leaves the bar with the text it already has.
    if (m.isNotEmpty())
        bar.setTextToDisplay(m);
}

bool State::Job::matches(const juce::var& obj) const
{
    // IDs are compared as text and a missing one counts as empty, so two info objects without an
    // ID match each other.
    return info.getProperty("ID", "").toString() == obj.getProperty("ID", "").toString();
}

//==============================================================================

juce::Result State::parseJSON(const juce::String& text, juce::var& result)
{
    // Cleared first, so that a refusal below leaves a void result and not the caller's old value.
    result = juce::var();

    // The depth is measured on the raw text, which refuses a document that nests too deep before
    // the parser starts on it.
    if (JsonReader::nestsDeeperThan(text, MaxNestingDepth))
        return juce::Result::fail("The document nests deeper than " + juce::String(MaxNestingDepth) + " levels");

    return JsonReader::parse(text, result);
}

State::State(const juce::var& initialData, const juce::File& rootDirectory)
    : juce::Thread("Tasks"), currentRootDirectory(rootDirectory)
{
    eventLogger.enableQueue(MessageQueueSize);

    // the weak-reference master is made here, on the creating thread
    juce::WeakReference<State> first(this);
    juce::ignoreUnused(first);

    // This also runs finish() on the still empty state. As no onFinish function is set yet, that
    // call only leaves a log line.
    reset(initialData);
}

State::~State()
{
    // The thread has to be stopped before anything it uses goes away. Clearing the master
    // reference then turns every weak reference to this State null, and the engine is released
    // while the members that its native objects refer to still exist.
    finish();
    masterReference.clear();
    javascriptEngine = nullptr;
    provider = nullptr;
}

void State::stopJobs()
{
    // The exit flag is set before the wake-up, so that a waiting thread sees it at once. run()
    // looks at the flag only after a job returns, so a long job has to check it itself to end
    // within the timeout.
    signalThreadShouldExit();
    notify();
    stopThread(StopTimeoutMs);

    const juce::ScopedLock sl(jobLock);
    loopActive = false;
}

void State::reset(const juce::var& data)
{
    // The jobs must stand still before the log is cleared, or a running one could write into the
    // new session's log.
    stopJobs();
    eventLogger.sendMessage(juce::sendNotificationSync, MessageType::Clear, juce::String());
    // finish() passes the old globalState to onFinish, so it has to run before the new object is
    // put in place. It also drops the custom functions, which must be set again after a reset.
    finish();

    const auto gs = data.getProperty("GlobalState", {});
    // every element of a page writes its value here: found through an index, not along the list
    auto* values = new IndexedObject();
    globalState = juce::var(values);

    // The values are cloned, so later edits of the global state do not reach nested objects of the
    // caller's data.
    if (auto* given = gs.getDynamicObject())
        for (const auto& p : given->getProperties())
            values->setProperty(p.name, p.value.clone());

    assets.clear();

    // Entries that are not objects are skipped. The root directory must already be set here, since
    // fromJSON() is given it.
    if (const auto* list = data.getProperty("Assets", {}).getArray())
        for (const auto& a : *list)
            if (a.getDynamicObject() != nullptr)
                assets.add(Asset::fromJSON(a, currentRootDirectory));

    currentPageIndex = 0;
}

void State::finish()
{
    // The order matters: the thread stops before the job lists are emptied, and the callbacks run
    // while the custom functions and the dialog list still exist.
    stopJobs();

    {
        const juce::ScopedLock sl(jobLock);
        currentJob = nullptr;
        pendingJobs.clear();
        finishedJobs.clear();
        registeredJobs.clear();
    }

    juce::var args[2] = {false, globalState};
    callNativeFunction("onFinish", juce::var::NativeFunctionArgs({}, args, 2));

    forEachDialog([](Dialog& d) { d.runFinishCallback(3); });

    {
        const juce::ScopedLock sl(functionLock);
        customFunctions.clear();
    }

    // The list holds safe pointers, so this forgets the dialogs without deleting them. Clearing
    // the temporary files does delete them, on disk as well.
    currentDialogs.clear();
    temporaryFiles.clear();
    lastResult = juce::Result::ok();
}

//==============================================================================

void State::setCustomFunction(const juce::Identifier& name, CustomFunction f)
{
    const juce::ScopedLock sl(functionLock);

    // An empty function removes the entry, so hasCustomFunction() then answers false.
    if (f)
        customFunctions[name.toString()] = std::move(f);
    else
        customFunctions.erase(name.toString());
}

bool State::hasCustomFunction(const juce::Identifier& name) const
{
    const juce::ScopedLock sl(functionLock);
    return customFunctions.count(name.toString()) != 0;
}

juce::var State::callCustomFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args)
{
    // Stays void if no function of this name is set; use callNativeFunction() to tell that apart
    // from a function that returned void.
    juce::var r;
    callNativeFunction(name, args, &r);
    return r;
}

bool State::callNativeFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args,
                               juce::var* result)
{
    CustomFunction f;

    {
        const juce::ScopedLock sl(functionLock);

        if (const auto it = customFunctions.find(name.toString()); it != customFunctions.end())
            f = it->second; // called outside the lock: the function may replace itself
    }

    if (f)
    {
        auto r = f(args);

        if (result != nullptr)
            *result = r;

        return true;
    }

    // Without a function the call is logged with its arguments, each as JSON on one line, and
    // false is returned. The caller's result is left untouched.
    juce::StringArray texts;

    for (int i = 0; i < args.numArguments; ++i)
        texts.add(juce::JSON::toString(args.arguments[i], true, 15));

    logMessage(MessageType::ActionEvent,
               "Firing custom callback: " + name.toString() + " - args: " + texts.joinIntoString(", "));
    return false;
}

//==============================================================================

void State::addJob(Job::Ptr job, bool addFirst)
{
    if (job == nullptr)
        return;

    {
        const juce::ScopedLock sl(jobLock);

        // A job that has succeeded is not queued again until finish() empties this list. A failed
        // job never enters it and can be added once more.
        if (finishedJobs.contains(job.get()))
            return;

        // A job already waiting keeps its place, even with addFirst. Example: the queue is A, B, C
        // and B is running, so runIndex is 1; a new job X added first goes to index 2, giving A,
        // B, X, C.
        if (!pendingJobs.contains(job.get()))
        {
            // during a run index 0 may already be behind the loop: go right after the running job
            if (addFirst)
                pendingJobs.insert(loopActive ? runIndex + 1 : 0, job.get());
            else
                pendingJobs.add(job.get());
        }

        // a running loop reads the job count again after every job
        if (loopActive)
            return;

        // Set under the lock, so that of two threads adding jobs at the same time only one goes on
        // to start the thread.
        loopActive = true;
    }

    // Clears the old error and blocks navigation in both directions until onJobsFinished() enables
    // it again.
    auto holdDialogs = [](State& s)
    {
        s.forEachDialog(
            [](Dialog& d)
            {
                d.setCurrentErrorElement(nullptr);
                d.setNavigationEnabled(false, false);
                d.repaint();
            });
    };

    // the dialogs belong to the message thread
    if (onMessageThread())
        holdDialogs(*this);
    else
        SafeAsyncCall::callAsyncIfAlive(*this, holdDialogs);

    // a thread that has just ended its loop must be gone before it starts again
    stopThread(StopTimeoutMs);
    startThread(TaskThreadPriority);
}

State::Job::Ptr State::getJob(const juce::var& obj) const
{
    const juce::ScopedLock sl(jobLock);

    // Jobs that are done stay in the pending list until the loop ends, so this list comes first
    // and may also yield a finished job. Registered jobs are the last resort.
    for (auto* j : pendingJobs)
        if (j->matches(obj))
            return j;

    for (auto* j : finishedJobs)
        if (j->matches(obj))
            return j;

    for (auto* j : registeredJobs)
        if (j->matches(obj))
            return j;

    return nullptr;
}

void State::registerJob(Job::Ptr job)
{
    const juce::ScopedLock sl(jobLock);
    // Registering makes a job findable through getJob() but does not queue it; run() never looks
    // at this list.
    registeredJobs.addIfNotAlreadyThere(job.get());
}

State::Job::Ptr State::getCurrentJob() const
{
    const juce::ScopedLock sl(jobLock);
    return currentJob;
}

bool State::isJobFinished(const Job* job) const
{
    const juce::ScopedLock sl(jobLock);
    return finishedJobs.contains(job);
}

int State::getNumPendingJobs() const
{
    const juce::ScopedLock sl(jobLock);
    // During a run this includes the jobs already done, because run() walks the queue by index and
    // empties it at the end: with three jobs queued and the second running it is 3.
    return pendingJobs.size();
}

int State::getNumFinishedJobs() const
{
    const juce::ScopedLock sl(jobLock);
    // Counts over several runs, since only finish() empties the list.
    return finishedJobs.size();
}

void State::run()
{
    for (int i = 0;; ++i)
    {
        // The reference keeps the job alive while it runs outside the lock, even if the queue is
        // emptied meanwhile.
        Job::Ptr job;
        bool alreadyFinished = false;
        int numPending = 0;

        {
            const juce::ScopedLock sl(jobLock);
            numPending = pendingJobs.size();

            if (i >= numPending)
            {
                // decided under the lock that addJob() takes: a job added later starts a new run
                pendingJobs.clear();
                loopActive = false;
                break;
            }

            job = pendingJobs[i];
            currentJob = job;
            runIndex = i;
            alreadyFinished = finishedJobs.contains(job.get());
        }

        auto result = juce::Result::ok();

        // Runs without the lock, so the job may call addJob() or getJob(), and other threads can
        // query the queue in the meantime.
        if (!alreadyFinished)
            result = job->runJob();

        // A stop request discards the result and returns without posting onJobsFinished(). The
        // caller of stopJobs() decides what happens to the queue.
        if (threadShouldExit())
        {
            const juce::ScopedLock sl(jobLock);
            loopActive = false;
            return;
        }

        {
            const juce::ScopedLock sl(jobLock);

            // Only success marks a job as finished. Jobs that succeeded before a later one failed
            // keep their mark, so a second attempt skips them.
            if (result.wasOk())
                finishedJobs.addIfNotAlreadyThere(job.get());

            currentJob = nullptr;

            if (result.failed())
            {
                // a failed job drops the rest of the queue
                navigateOnFinish = false;
                pendingJobs.clear();
                loopActive = false;
                break;
            }
        }

        totalProgress = static_cast<double>(i) / static_cast<double>(numPending);
    }

    // Reached both after an emptied queue and after a failure. In the second case navigateOnFinish
    // is already false, so the dialogs are unlocked but stay on their page.
    SafeAsyncCall::callAsyncIfAlive(*this, [](State& s) { s.onJobsFinished(); });
}

void State::onJobsFinished()
{
    // Read once, so that every dialog is treated alike.
    const bool navigate = navigateOnFinish.load();

    forEachDialog(
        [navigate](Dialog& d)
        {
            bool nextEnabled = true;

            // With an error element set, going forward is allowed only if that element's trigger
            // is "OnCall". Going back is allowed in either case.
            if (auto* e = d.getCurrentErrorElement())
                nextEnabled = e->getInfoObject().getProperty("EventTrigger", "").toString() == "OnCall";

            d.setNavigationEnabled(nextEnabled, true);

            if (navigate)
                d.navigate(true);
        });

    navigateOnFinish = false;
}

//==============================================================================

void State::logMessage(MessageType type, const juce::String& text)
{
    // On the message thread the listeners have run when this returns. Other threads only queue the
    // text, so a job does not run the listeners itself.
    eventLogger.sendMessage(onMessageThread() ? juce::sendNotificationSync : juce::sendNotificationAsync, type, text);
}

void State::setLogFile(const juce::File& f)
{
    // The first log file stays for the life of the State; later calls are ignored.
    if (logFile != juce::File())
        return;

    logFile = f;
    logMessage(MessageType::Navigation, "Added file logger " + logFile.getFullPathName());

    if (logFile == juce::File())
        return;

    // Replaces whatever an earlier session left in the file.
    logFile.replaceWithText("Logfile " + isoTimestamp() + "\n\n", false, false, "\n");

    eventLogger.addListener(*this,
                            [](State& s, MessageType, const juce::String& message)
                            {
                                // A juce::FileOutputStream on an existing file starts at its end,
                                // so each message is appended. Opening and closing it per message
                                // leaves the file complete after every line.
                                juce::FileOutputStream out(s.logFile, 16384);

                                if (out.openedOk())
                                {
                                    out << message << "\n";
                                    out.flush();
                                }
                            });
}

void State::addWrittenFile(const juce::File& f, bool created)
{
    const juce::ScopedLock sl(fileLock);
    // Neither finish() nor reset() clears this list, so it covers everything written since the
    // State was made.
    writtenFiles.add({f, created});
}

juce::String State::getWrittenFileList() const
{
    const juce::ScopedLock sl(fileLock);
    juce::String s;

    // One line per file in the order of writing, with "+" for a created file and "-" for any
    // other.
    for (const auto& [f, created] : writtenFiles)
        s << (created ? "+" : "-") << f.getFullPathName() << "\n";

    return s;
}

juce::TemporaryFile& State::createTemporaryFile(const juce::String& suffix)
{
    // The State owns the file: the reference is valid until finish() clears the list.
    return *temporaryFiles.add(new juce::TemporaryFile(suffix));
}

void State::onStatusMessage(const juce::String& m)
{
    logMessage(MessageType::ArchiveDecoder, m);
}

void State::onVerboseMessage(const juce::String& m)
{
    logMessage(MessageType::ArchiveDecoder, m);
}

void State::onCriticalError(const juce::String& m)
{
    logMessage(MessageType::ArchiveDecoder, m);
}

//==============================================================================

juce::var State::getGlobalSubState(const juce::Identifier& id)
{
    auto* gs = globalState.getDynamicObject();

    if (gs == nullptr)
        return {};

    // The sub-object is made on first request and stored in the global state. The returned var
    // refers to that same object, so what the caller sets on it lands in the global state.
    if (!gs->hasProperty(id))
        gs->setProperty(id, new juce::DynamicObject());

    return gs->getProperty(id);
}

juce::String State::loadText(const juce::String& text, bool reload) const
{
    // "None" is the first entry of getAssetReferenceList() and stands for no asset.
    if (text.isEmpty() || text == "None")
        return {};

    const auto id = stripReference(text);

    for (auto* a : assets)
    {
        const bool textType =
            a->type == static_cast<int>(Asset::Type::Text) || a->type == static_cast<int>(Asset::Type::CSS);

        // The ID is compared without its "${...}", but the file name is compared with the text as
        // given, so "main.css" also finds an asset whose path ends that way. The first match in
        // list order wins. Without a match the text itself is returned, which lets callers pass
        // literal text.
        if (textType && (a->id == id || a->filename.endsWith(text)))
            return a->toText(reload);
    }

    return text;
}

Asset::Ptr State::getAsset(const juce::String& referenceOrId) const
{
    // Accepts both "logo" and "${logo}", unlike getAssetReference(), which treats a text without
    // "${" as no reference.
    const auto id = stripReference(referenceOrId.trim());

    for (auto* a : assets)
        if (a->id == id)
            return a;

    return nullptr;
}

Asset::Ptr State::getAssetReference(const juce::var& obj, const juce::Identifier& pid) const
{
    const auto t = obj.getProperty(pid, "").toString().trim();

    if (!t.startsWith("${"))
        return nullptr;

    const auto id = t.substring(2, t.length() - 1);

    for (auto* a : assets)
        if (a->id == id)
            return a;

    return nullptr;
}

juce::Image State::loadImage(const juce::String& reference) const
{
    if (reference.isEmpty() || reference == "None")
        return {};

    if (auto a = getAsset(reference))
        return a->toImage();

    return {};
}

juce::Font State::loadFont(const juce::String& reference) const
{
    // Only a "${...}" reference can name a font asset. Any other text, or an unknown ID, falls
    // through to the global typeface and then to the font named "Lato".
    if (reference.startsWith("${"))
        if (auto a = getAsset(reference))
            return a->toFont();

    if (auto tf = GlobalTypefaces::globalRegularTypeface())
        return juce::Font(tf).withHeight(13.0f);

    return juce::Font("Lato", 13.0f, juce::Font::plain);
}

simple_css::StyleSheet::Collection State::getStyleSheet(const juce::String& name, const juce::String& extraCode) const
{
    if (name.startsWith("${"))
    {
        // An unknown asset gives an empty collection and does not fall back to a template of that
        // name.
        if (auto a = getAsset(name))
            return a->toStyleSheet(extraCode);

        return {};
    }

    const auto index = DefaultStyleSheets::getTemplateNames().indexOf(name);

    if (index < 0)
        return {};

    // The position in the name list is cast to the enum, so getTemplateNames() must keep the order
    // of StyleTemplate.
    return DefaultStyleSheets::getCollection(static_cast<DefaultStyleSheets::StyleTemplate>(index), extraCode);
}

juce::String State::getAssetReferenceList(int assetType) const
{
    // Two matching assets a and b give "None", "${a}" and "${b}", one per line. Each entry can be
    // passed back to the load methods as it stands.
    juce::String s = "None\n";

    for (auto* a : assets)
        if (a->type == assetType)
            s << "${" << a->id << "}\n";

    return s;
}

//==============================================================================

juce::JavascriptEngine* State::getJavascriptEngine()
{
    // callEventListeners() already holds this lock when it calls here, which works because a
    // juce::CriticalSection may be entered again by the same thread.
    const juce::ScopedLock sl(engineLock);

    if (javascriptEngine == nullptr)
    {
        logMessage(MessageType::Javascript, "Prepare Javascript execution...");
        javascriptEngine = std::make_unique<juce::JavascriptEngine>();
        javascriptEngine->registerNativeObject("Console", new LogFunction(*this));
        javascriptEngine->registerNativeObject("document", new Dom(*this));
        javascriptEngine->registerNativeObject("state", globalState.getDynamicObject());
    }

    return javascriptEngine.get();
}

void State::ensureCurrentGroup()
{
    // The subscript inserts an empty group if there is none yet and leaves an existing one alone.
    eventListeners[currentEventGroup];
}

void State::addEventListener(const juce::String& eventType, const juce::var& function)
{
    ensureCurrentGroup();
    auto& group = eventListeners[currentEventGroup];

    // The same function is kept once per event type within a group, so adding it twice does not
    // call it twice.
    for (const auto& [type, f] : group)
        if (type == eventType && f == function)
            return;

    group.add({eventType, function});
}

void State::removeEventListener(const juce::String& eventType, const juce::var& function)
{
    ensureCurrentGroup();

    // Searches all groups, not just the current one. Counting down keeps the remaining indices
    // valid when an entry is removed.
    for (auto& [id, group] : eventListeners)
        for (int i = group.size(); --i >= 0;)
            if (group.getReference(i).first == eventType && group.getReference(i).second == function)
                group.remove(i);
}

void State::clearEventListeners(const juce::String& groupId)
{
    // Besides emptying the group this makes it the current one: listeners added from now on go
    // into it.
    currentEventGroup = groupId;
    eventListeners[currentEventGroup].clear();
}

int State::getNumEventListeners(const juce::String& groupId) const
{
    // Uses find(), so asking for an unknown group answers 0 and does not create it.
    const auto it = eventListeners.find(groupId);
    return it != eventListeners.end() ? it->second.size() : 0;
}

void State::callEventListeners(const juce::String& eventType, const juce::Array<juce::var>& args)
{
    ensureCurrentGroup();
    // Held for all calls, so scripts of two threads do not run in the engine at the same time.
    const juce::ScopedLock sl(engineLock);
    auto* engine = getJavascriptEngine();

    // a listener may add or remove listeners: the calls work on a copy
    const auto groups = eventListeners;

    for (const auto& [id, group] : groups)
    {
        for (const auto& [type, f] : group)
        {
            if (type != eventType)
                continue;

            auto result = juce::Result::ok();
            // Every call gets a fresh scope object, so listeners cannot see each other's
            // properties on it.
            juce::var scope(new juce::DynamicObject());
            juce::var::NativeFunctionArgs a(scope, args.begin(), args.size());
            engine->callFunctionObject(scope.getDynamicObject(), f, a, &result);

            // A failure skips the remaining listeners of this group; the next group is still
            // called.
            if (result.failed())
                break;
        }
    }
}

//==============================================================================

void State::forEachDialog(const std::function<void(Dialog&)>& f)
{
    // A callback may open or close dialogs, so the loop works on a copy. The pointers are safe
    // ones, and a dialog deleted by an earlier callback is skipped as null.
    const auto list = currentDialogs;

    for (const auto& d : list)
        if (d != nullptr)
            f(*d.getComponent());
}

void State::repaintDialogs()
{
    // the list of dialogs belongs to the message thread
    if (onMessageThread())
    {
        forEachDialog([](Dialog& d) { d.repaint(); });
        return;
    }

    SafeAsyncCall::callAsyncIfAlive(*this, [](State& s) { s.forEachDialog([](Dialog& d) { d.repaint(); }); });
}

void State::requestPage(int index)
{
    // Posted even from the message thread, so the caller returns before its page is refreshed.
    SafeAsyncCall::callAsyncIfAlive(*this,
                                    [index](State& s)
                                    {
                                        s.currentPageIndex = index;
                                        s.forEachDialog([](Dialog& d) { d.refreshCurrentPage(); });
                                    });
}

void State::requestPageWithSubmit(int index)
{
    SafeAsyncCall::callAsyncIfAlive(*this,
                                    [index](State& s)
                                    {
                                        if (auto* d = s.getFirstDialog())
                                        {
                                            // Steps to just before the target and lets
                                            // navigate(true) do the last step: a request for page
                                            // 3 stores 2 and then moves forward. Without a live
                                            // dialog the index stays as it is.
                                            s.currentPageIndex = index - 1;
                                            d->navigate(true);
                                        }
                                    });
}

Dialog* State::getFirstDialog() const
{
    for (const auto& d : currentDialogs)
        if (d != nullptr)
            return d.getComponent();

    return nullptr;
}

juce::var State::getDocument() const
{
    const juce::ScopedLock sl(documentLock);
    // The lock guards the var itself. An object in it is reference-counted and shared with the
    // caller, not copied.
    return document;
}

void State::setDocument(const juce::var& d)
{
    const juce::ScopedLock sl(documentLock);
    document = d;
}

} // namespace runa::multipage

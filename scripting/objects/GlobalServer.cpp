/*
 * Queues web requests and downloads from scripts and works them off on one background thread,
 * which hands the answers to script functions. Callers append to lists guarded by queueLock and
 * wake the thread; its loop first makes a download pass, then takes requests from the front,
 * oldest first. Addresses, header texts, the last call and the listeners are shared under
 * stateLock instead. Work begins once a base address has started the thread and setInitialised()
 * has been called. Shutting down relies on the exit flag being set before the open stream is
 * cancelled.
 */
#include "scripting/objects/GlobalServer.h"

#include "core/util/Utf8.h"
#include "scripting/api/ScriptDownloadObject.h"
#include "scripting/interpreter/JsonReader.h"

namespace runa
{

namespace global_server_cpp
{
// Answers nested deeper than this are handed over as plain text instead of being parsed, which
// bounds the parser's recursion.
constexpr int MaximumJsonDepth = 512;
}

// The 2 is the number of arguments that runRequest() passes: the status and the parsed response.
GlobalServer::PendingCallback::PendingCallback(ProcessorWithScriptingContent* p, const juce::var& function)
    : callback(p, function, 2)
{
    callback.setHighPriority(true);
    callback.retainFunction();
}

GlobalServer::Listener::~Listener() = default;

//==============================================================================
class GlobalServer::WebThread : public juce::Thread
{
public:
    explicit WebThread(GlobalServer& s) : juce::Thread("Server Thread"), parent(s) {}

    // One round is a download pass, then the queued requests, then an idle wait that notify() cuts
    // short. The exit flag is tested again before each message and wait, so that shutting down is
    // not held up by listeners or by a further 500 ms.
    void run() override
    {
        while (!threadShouldExit())
        {
            if (!parent.isInitialised())
            {
                wait(StartupWaitMilliseconds);
                continue;
            }

            if (parent.runDownloadPass() && !threadShouldExit())
                parent.sendMessage(true);

            bool answered = false;

            // The flag is read again before each request, so stop() takes effect between two
            // requests and leaves the rest queued.
            while (parent.active.load() && !threadShouldExit())
            {
                // The counted pointer keeps the call alive once it has left the queue, while the
                // request runs without queueLock and scripts can go on adding calls.
                PendingCallback::Ptr call;

                {
                    const juce::ScopedLock sl(queueLock);

                    if (pendingCalls.isEmpty())
                        break;

                    call = pendingCalls.removeAndReturn(0);
                }

                // a function of an earlier compilation gets no request
                if (!call->callback)
                    continue;

                parent.runRequest(*call);
                answered = true;
            }

            // Listeners hear once per batch, after the queue has been worked off or paused, and
            // not after each single answer.
            if (answered && !threadShouldExit())
                parent.sendMessage(false);

            if (!threadShouldExit())
                wait(IdleWaitMilliseconds);
        }
    }

    /** Reads the whole answer, checking for exit between chunks. */
    bool readAll(juce::WebInputStream& stream, juce::MemoryOutputStream& out)
    {
        char buffer[8192];

        while (!threadShouldExit() && !stream.isExhausted())
        {
            const auto n = stream.read(buffer, static_cast<int>(sizeof(buffer)));

            if (n <= 0)
                break;

            // Tested before the chunk is written, so the collected bytes stay within the limit.
            // The false makes runRequest() drop what was read so far and pass on an empty text.
            if (out.getDataSize() + static_cast<size_t>(n) > static_cast<size_t>(MaximumResponseBytes))
                return false;

            out.write(buffer, static_cast<size_t>(n));
        }

        return !threadShouldExit();
    }

    /** Connects unless the thread was told to exit; cancel() reaches the
        stream from the other thread meanwhile. */
    bool connect(juce::WebInputStream& stream)
    {
        {
            // The exit test and the registration share one lock. As cleanup() sets the exit flag
            // before it cancels, either the flag is seen here or the cancel finds the stream;
            // without the lock a request could slip in between and block the shutdown.
            const juce::ScopedLock sl(streamLock);

            if (threadShouldExit())
                return false;

            currentStream = &stream;
        }

        // Runs without streamLock, because connecting can block and cancelCurrentRequest() needs
        // that lock to interrupt it.
        const bool ok = stream.connect(nullptr);

        return ok && !threadShouldExit();
    }

    // Must run before the registered stream is destroyed, since the pointer is not owned and a
    // later cancel would otherwise reach a dead object.
    void release()
    {
        const juce::ScopedLock sl(streamLock);
        currentStream = nullptr;
    }

    void cancelCurrentRequest()
    {
        const juce::ScopedLock sl(streamLock);

        if (currentStream != nullptr)
            currentStream->cancel();
    }

    GlobalServer& parent;
    juce::CriticalSection queueLock;
    juce::ReferenceCountedArray<PendingCallback> pendingCalls;
    juce::ReferenceCountedArray<ScriptingObjects::ScriptDownloadObject> downloads;
    std::atomic<bool> cleanDownloads{false};
    std::atomic<int> numAllowedDownloads{1};

private:
    juce::CriticalSection streamLock;
    juce::WebInputStream* currentStream = nullptr;
};

//==============================================================================
GlobalServer::GlobalServer(MainController* mc) : ControlledObject(mc), webThread(std::make_unique<WebThread>(*this)) {}

GlobalServer::~GlobalServer()
{
    cleanup();
}

void GlobalServer::setInitialised()
{
    // The flag is set before the wake-up, so the thread finds it when it looks again; otherwise it
    // would sleep for another 200 ms.
    initialised.store(true);
    webThread->notify();
}

void GlobalServer::setBaseAddress(const juce::String& url)
{
    {
        const juce::ScopedLock sl(stateLock);
        baseURL = juce::URL(url);
    }

    // A later change of address leaves the running thread alone. Calls that are already queued
    // carry their own complete URL and keep it.
    if (!webThread->isThreadRunning())
        webThread->startThread();
}

juce::URL GlobalServer::getBaseAddress() const
{
    const juce::ScopedLock sl(stateLock);
    return baseURL;
}

// An object with a = 1 and b = 2 adds two parameters, and a string becomes the POST data. Other
// values leave the child URL as it is.
juce::URL GlobalServer::getWithParameters(const juce::String& subURL, const juce::var& parameters) const
{
    auto url = getBaseAddress().getChildURL(subURL);

    if (auto* o = parameters.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
            url = url.withParameter(p.name.toString(), p.value.toString());
    }
    else if (parameters.isString())
    {
        url = url.withPOSTData(parameters.toString());
    }

    return url;
}

void GlobalServer::addPendingCallback(PendingCallback::Ptr call)
{
    if (call == nullptr)
        return;

    // The header is copied at queueing time, so a later setHttpHeader() does not alter a call that
    // is already waiting.
    call->extraHeader = getExtraHeader();

    {
        const juce::ScopedLock sl(webThread->queueLock);
        webThread->pendingCalls.add(call);
    }

    webThread->notify();

    {
        const juce::ScopedLock sl(stateLock);
        lastCall = call;
    }

    sendMessage(false);
}

bool GlobalServer::resendLastCall()
{
    PendingCallback::Ptr call;

    {
        // The pointer is copied out so that stateLock is free again before resendCallback() takes
        // queueLock.
        const juce::ScopedLock sl(stateLock);
        call = lastCall;
    }

    return call != nullptr && resendCallback(call.get()).wasOk();
}

juce::Result GlobalServer::resendCallback(PendingCallback* call)
{
    if (call == nullptr)
        return juce::Result::fail("Callback was deleted");

    if (!call->callback)
        return juce::Result::fail("Callback was from previous compilation");

    // The old answer is cleared before queueing, because the thread may take the call as soon as
    // it is in the list. The extra header stays the one taken when the call was first added.
    call->status = 0;
    call->response = juce::var::undefined();

    {
        const juce::ScopedLock sl(webThread->queueLock);
        webThread->pendingCalls.add(call);
    }

    webThread->notify();
    return juce::Result::ok();
}

juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptDownloadObject>
GlobalServer::addDownload(juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptDownloadObject> download)
{
    if (download == nullptr)
        return nullptr;

    {
        const juce::ScopedLock sl(webThread->queueLock);

        // Search and insertion happen under one lock, so two calls for the same address cannot
        // both find the list without it. The listed download goes on with the new callback, and
        // the caller must use the returned object rather than the one passed in.
        for (auto* d : webThread->downloads)
        {
            if (d->getURL() == download->getURL())
            {
                d->takeCallbackFrom(*download);
                return d;
            }
        }

        webThread->downloads.add(download);
    }

    webThread->notify();
    sendMessage(true);
    return download;
}

juce::var GlobalServer::getPendingDownloads() const
{
    juce::Array<juce::var> list;
    const juce::ScopedLock sl(webThread->queueLock);

    for (auto* d : webThread->downloads)
        list.add(juce::var(d));

    return list;
}

int GlobalServer::getNumDownloads() const
{
    const juce::ScopedLock sl(webThread->queueLock);
    return webThread->downloads.size();
}

void GlobalServer::setNumAllowedDownloads(int numAllowed)
{
    // Zero and negative numbers become 1, since a limit of 0 would keep a requested download from
    // ever starting.
    webThread->numAllowedDownloads.store(juce::jmax(1, numAllowed));
}

void GlobalServer::cleanFinishedDownloads() noexcept
{
    // Just sets a flag, which the next download pass takes up; the thread is not woken for it.
    webThread->cleanDownloads.store(true);
}

// Works on a copy of the list, so that connecting, which can take seconds, does not hold
// queueLock. The counted copy also keeps a download alive that is removed meanwhile.
bool GlobalServer::runDownloadPass()
{
    using Download = ScriptingObjects::ScriptDownloadObject;

    juce::ReferenceCountedArray<Download> copy;

    {
        const juce::ScopedLock sl(webThread->queueLock);
        copy = webThread->downloads;
    }

    // Given to a download so that its connection attempt can be cancelled like a request. An exit
    // is told apart from a failure, and a stream that opens without a status counts as failed.
    const auto connect = [this](juce::WebInputStream& stream)
    {
        const bool opened = webThread->connect(stream);
        webThread->release();

        if (webThread->threadShouldExit())
            return Download::Probe::ShuttingDown;

        return opened && stream.getStatusCode() != 0 ? Download::Probe::Opened : Download::Probe::Failed;
    };

    const int numAllowed = webThread->numAllowedDownloads.load();
    // taken at the start, so that a request made during the pass is kept
    const bool clean = webThread->cleanDownloads.exchange(false);
    int numRunning = 0;
    bool changed = false;

    for (auto* d : copy)
    {
        if (webThread->threadShouldExit())
            return false;

        // Slots go by list order. With a limit of 1 and a running first download, numRunning is 1
        // when the second is reached, so its start request stays pending for a later pass.
        if (d->isStartRequested() && numRunning < numAllowed)
        {
            d->start(connect);
            changed = true;
        }

        if (d->isStopRequested())
            d->stopInternal(false);

        if (d->isRunning())
        {
            // Matters after the limit was lowered: with two running and a new limit of 1, the
            // first is counted and the second is asked to stop, which the stop test above carries
            // out in the next pass.
            if (numRunning < numAllowed)
                ++numRunning;
            else
                d->requestStop();
        }

        if (d->isFinished())
        {
            d->flushTemporaryFile();

            if (clean)
            {
                // Removes from the shared list while the loop walks the copy, so the iteration is
                // not disturbed.
                const juce::ScopedLock sl(webThread->queueLock);
                webThread->downloads.removeObject(d);
                changed = true;
            }
        }
    }

    return changed;
}

juce::var GlobalServer::getPendingCallbacks() const
{
    juce::Array<juce::var> list;
    const juce::ScopedLock sl(webThread->queueLock);

    for (auto* c : webThread->pendingCalls)
        list.add(juce::var(c));

    return list;
}

int GlobalServer::getNumPendingRequests() const
{
    const juce::ScopedLock sl(webThread->queueLock);
    return webThread->pendingCalls.size();
}

juce::WeakReference<GlobalServer::PendingCallback> GlobalServer::getPendingCallback(int index) const
{
    const juce::ScopedLock sl(webThread->queueLock);
    // An index outside the list gives a null weak reference. A valid one does not keep the call
    // alive, so the caller has to test it.
    return webThread->pendingCalls[index].get();
}

void GlobalServer::setHttpHeader(const juce::String& header)
{
    const juce::ScopedLock sl(stateLock);
    extraHeader = header;
}

juce::String GlobalServer::getExtraHeader() const
{
    const juce::ScopedLock sl(stateLock);
    return extraHeader;
}

void GlobalServer::setTimeoutMessage(const juce::String& message)
{
    const juce::ScopedLock sl(stateLock);
    timeoutMessage = message;
}

void GlobalServer::setOnlineProbes(const juce::StringArray& addresses)
{
    const juce::ScopedLock sl(stateLock);
    onlineProbes = addresses;
}

juce::StringArray GlobalServer::getOnlineProbes() const
{
    const juce::ScopedLock sl(stateLock);
    return onlineProbes;
}

void GlobalServer::start()
{
    active.store(true);
    webThread->notify();
}

GlobalServer::State GlobalServer::getServerState() const
{
    // The tests go from the strongest reason to the weakest: without a thread the pause flag and
    // the queue do not matter, and a paused server reports Paused even with calls waiting.
    if (!webThread->isThreadRunning())
        return State::Inactive;

    if (!active.load())
        return State::Paused;

    return getNumPendingRequests() == 0 ? State::Idle : State::WaitingForResponse;
}

// Also called by the destructor. The order counts: the exit flag first, so that no new connection
// is opened, then the cancel to end a blocking one, then the wake-up from a wait, and the join
// last.
void GlobalServer::cleanup()
{
    {
        const juce::ScopedLock sl(stateLock);
        lastCall = nullptr;
    }

    webThread->signalThreadShouldExit();
    webThread->cancelCurrentRequest();
    webThread->notify();
    webThread->stopThread(StopTimeoutMilliseconds);

    // running transfers end with the thread that drives them
    juce::ReferenceCountedArray<ScriptingObjects::ScriptDownloadObject> downloads;

    {
        const juce::ScopedLock sl(webThread->queueLock);
        // Swapped out under the lock and cancelled outside it, after the thread has been told to
        // stop, so the transfers are not called with queueLock held.
        downloads.swapWith(webThread->downloads);
    }

    for (auto* d : downloads)
        d->cancelTransfer();
}

void GlobalServer::addListener(Listener* l)
{
    const juce::ScopedLock sl(stateLock);
    listeners.addIfNotAlreadyThere(l);
}

void GlobalServer::removeListener(Listener* l)
{
    const juce::ScopedLock sl(stateLock);
    listeners.removeAllInstancesOf(l);
}

void GlobalServer::sendMessage(bool isDownload)
{
    // Counted before stateLock is taken, so the two locks are not held together here.
    const int count = isDownload ? getNumDownloads() : getNumPendingRequests();
    juce::Array<juce::WeakReference<Listener>> copy;

    {
        const juce::ScopedLock sl(stateLock);
        copy = listeners;
    }

    // listeners unregister on their own thread; the lock keeps one alive
    // while it is told
    const juce::ScopedLock sl(stateLock);

    for (auto& l : copy)
    {
        // The copy lets a listener add or remove listeners from inside its callback, as the lock
        // is re-entrant for the same thread. The second look into the live list skips one that was
        // removed after the copy was made.
        if (auto* listener = l.get(); listener != nullptr && listeners.contains(listener))
        {
            if (isDownload)
                listener->downloadQueueChanged(count);
            else
                listener->queueChanged(count);
        }
    }
}

// An empty text comes back unchanged, "{}" becomes an object, and a text that fails to parse or
// yields no value is returned as it came.
juce::var GlobalServer::parseResponse(const juce::String& text)
{
    if (text.isEmpty() || JsonReader::nestsDeeperThan(text, global_server_cpp::MaximumJsonDepth))
        return text;

    juce::var result;

    if (JsonReader::parse(text, result, JsonReader::Nesting::boundedByStack, JsonReader::Names::unbounded).failed() ||
        result.isVoid())
        return text;

    return result;
}

bool GlobalServer::canConnectTo(const juce::String& address)
{
    juce::WebInputStream stream(juce::URL(address), false);
    stream.withConnectionTimeout(ConnectionTimeoutMilliseconds).withNumRedirectsToFollow(NumRedirects);
    // Any status counts, a 404 as well, because it proves that a server answered. The call blocks
    // the calling thread while it connects.
    return stream.connect(nullptr) && stream.getStatusCode() != 0;
}

// Fills in status and response, then calls the function. No connection gives status 0 and the
// time-out message; an answer that is too long or not text keeps the server's status with an empty
// text.
void GlobalServer::runRequest(PendingCallback& call)
{
    juce::WebInputStream stream(call.url, call.isPost);
    stream.withExtraHeaders(call.extraHeader)
        .withConnectionTimeout(ConnectionTimeoutMilliseconds)
        .withNumRedirectsToFollow(NumRedirects);

    juce::String text;
    bool opened = webThread->connect(stream);
    juce::MemoryOutputStream bytes;
    bool complete = false;

    // a stream without a status never reached a server
    call.status = opened ? stream.getStatusCode() : 0;
    opened = opened && call.status != 0;

    if (opened)
        complete = webThread->readAll(stream, bytes);

    // Comes after reading, so that a cancel can still reach the stream during the download, and
    // before any return that would destroy it.
    webThread->release();

    // On shutdown the function is not called, so a cancelled request is not reported to the script
    // as a failed one.
    if (webThread->threadShouldExit())
        return;

    if (!opened)
    {
        const juce::ScopedLock sl(stateLock);
        text = timeoutMessage;
    }
    else if (!complete || !Utf8::toText(bytes.getData(), bytes.getDataSize(), text))
    {
        // cut or not text: the function gets an empty answer
        text = {};
    }

    // Tested a second time because the script may have been compiled again while the request was
    // running.
    if (!call.callback)
        return;

    const juce::var args[] = {call.status, parseResponse(text)};
    // Stored before the call, so the function already finds its own response on the pending call
    // object.
    call.response = args[1];
    call.callback.call(args, 2);
}

} // namespace runa

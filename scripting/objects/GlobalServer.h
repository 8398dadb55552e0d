#pragma once

#include "core/objects/ControlledObject.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace runa
{

/** The queue of the scripts' web calls, one per controller (the script
    thread pool owns it). Its thread "Server Thread" starts with the first
    base address, idles until setInitialised(), makes the requests in order
    and hands each answer (status, parsed JSON or the text) to the call's
    script function on the script thread.

    Requests have bounded time-outs and the thread checks for exit while it
    reads, and cleanup() cancels a request in flight: shutting down never
    needs the thread to be killed. */
class GlobalServer : public ControlledObject
{
public:
    static constexpr int ConnectionTimeoutMilliseconds = 10000;
    static constexpr int StopTimeoutMilliseconds = 10000;
    static constexpr int IdleWaitMilliseconds = 500;
    static constexpr int StartupWaitMilliseconds = 200;
    static constexpr int NumRedirects = 5;

    /** Answers longer than this are cut there. */
    static constexpr int MaximumResponseBytes = 64 * 1024 * 1024;

    /** One queued call. */
    class PendingCallback : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PendingCallback>;

        /** The function gets (status, response) at high priority. */
        PendingCallback(ProcessorWithScriptingContent* p, const juce::var& function);

        WeakCallbackHolder callback;
        juce::URL url;
        juce::String extraHeader;
        bool isPost = false;
        int status = 0;
        juce::var response;

        JUCE_DECLARE_WEAK_REFERENCEABLE(PendingCallback)
    };

    /** Told on the thread that changed a queue. */
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void queueChanged(int numPendingCallbacks) = 0;
        virtual void downloadQueueChanged(int numDownloadsPending) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    enum class State : int
    {
        Inactive = 0,
        Paused,
        Idle,
        WaitingForResponse
    };

    explicit GlobalServer(MainController* mc);

    /** cleanup() */
    ~GlobalServer() override;

    /** Start-up is done: the thread may work. */
    void setInitialised();
    bool isInitialised() const noexcept { return initialised.load(); }

    /** Sets the prefix of every call and starts the thread. */
    void setBaseAddress(const juce::String& url);
    juce::URL getBaseAddress() const;

    /** The base address's child for the sub-URL, with an object's
        properties as parameters or a text as POST data. */
    juce::URL getWithParameters(const juce::String& subURL, const juce::var& parameters) const;

    /** Takes the extra header, queues the call, wakes the thread, makes it
        the last call and tells the listeners. */
    void addPendingCallback(PendingCallback::Ptr call);

    /** Queues the last call again (reset) when its function lives. */
    bool resendLastCall();

    /** Queues the call again; fails for no call or a dead function. */
    juce::Result resendCallback(PendingCallback* call);

    /** Queues a download, or hands its callback to a listed download of
        the same address; returns the download that stays listed. */
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptDownloadObject>
    addDownload(juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptDownloadObject> download);

    juce::var getPendingDownloads() const;
    int getNumDownloads() const;

    /** How many downloads may run at once (1 at first, at least 1). */
    void setNumAllowedDownloads(int numAllowed);

    /** The next pass drops finished downloads from the list. */
    void cleanFinishedDownloads() noexcept;

    juce::var getPendingCallbacks() const;
    int getNumPendingRequests() const;
    juce::WeakReference<PendingCallback> getPendingCallback(int index) const;

    void setHttpHeader(const juce::String& header);
    juce::String getExtraHeader() const;

    /** The answer text used when no connection opens ("{}" at first). */
    void setTimeoutMessage(const juce::String& message);

    /** While stopped, queued calls wait. */
    void stop() noexcept { active.store(false); }
    void start();

    State getServerState() const;

    /** Forgets the last call, cancels a request in flight and stops the
        thread, waiting up to 10 s. */
    void cleanup();

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** queueChanged() or downloadQueueChanged() to every listener. */
    void sendMessage(bool isDownload);

    /** The value a call's function gets for the answer: its JSON value, or
        the text itself when it is empty or not JSON. */
    static juce::var parseResponse(const juce::String& text);

    /** Replaces the addresses isOnline() probes (the build's two when
        empty). */
    void setOnlineProbes(const juce::StringArray& addresses);
    juce::StringArray getOnlineProbes() const;

    /** Whether the address opens a GET stream (10 s time-out, 5
        redirects). */
    static bool canConnectTo(const juce::String& address);

private:
    class WebThread;

    void runRequest(PendingCallback& call);

    /** Starts, stops and flushes the listed downloads; true when one was
        started or removed. */
    bool runDownloadPass();

    std::atomic<bool> initialised{false};
    std::atomic<bool> active{true};
    std::unique_ptr<WebThread> webThread;

    mutable juce::CriticalSection stateLock;
    juce::URL baseURL;
    juce::String extraHeader;
    juce::String timeoutMessage{"{}"};
    juce::StringArray onlineProbes;
    PendingCallback::Ptr lastCall;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(GlobalServer)
};

} // namespace runa

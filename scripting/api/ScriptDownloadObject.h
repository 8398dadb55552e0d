#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class GlobalServer;

/** One file download of a script ("Download"). The script only sets flags;
    the global server's web thread starts, stops and flushes it, and the
    transfer runs in JUCE's download task, which reports back here.

    A download that was paused, or whose target already holds the first part
    of the file, goes on with a range request into a temporary sibling of
    the target. That part is appended only when the answer was 206 for
    exactly the requested bytes; a 200 answer replaces the target, and a
    file whose length changed since the first start is loaded again from
    the beginning.

    The state is kept under a lock and copied into the "data" object on the
    script thread, just before the callback runs there. */
class ScriptingObjects::ScriptDownloadObject : public ConstScriptingObject, public juce::URL::DownloadTaskListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptDownloadObject>;

    ScriptDownloadObject(ProcessorWithScriptingContent* p, const juce::URL& url, const juce::String& extraHeaders,
                         const juce::File& target, const juce::var& callback);
    ~ScriptDownloadObject() override;

    juce::Identifier objectTypeId() const override { return "Download"; }
    bool wrappedObjectExists() const override { return true; }

    // script methods
    bool resume();
    bool stop();
    bool abort();
    bool isRunning() const noexcept { return running.load(); }
    double getProgress() const;
    juce::String getFullURL() const;
    juce::String getStatusText() const;
    juce::var getDownloadedTarget();
    juce::int64 getDownloadSpeed() const;
    juce::int64 getNumBytesDownloaded() const;
    juce::int64 getDownloadSize() const;

    const juce::URL& getURL() const noexcept { return downloadURL; }
    const juce::File& getTargetFile() const noexcept { return targetFile; }
    juce::var getData() const { return data; }

    /** Takes over the callback of a later download of the same address. */
    void takeCallbackFrom(const ScriptDownloadObject& other);

    // web thread
    bool isStartRequested() const noexcept { return startRequested.load(); }
    bool isStopRequested() const noexcept { return stopRequested.load(); }
    bool isFinished() const noexcept { return hasFinished.load(); }
    void requestStop() noexcept { stopRequested.store(true); }

    enum class Probe
    {
        Opened,
        Failed,
        ShuttingDown
    };

    /** Opens a probe stream in a way that shutdown can cancel. */
    using Connector = std::function<Probe(juce::WebInputStream&)>;

    void start(const Connector& connect);
    bool stopInternal(bool forceStop);
    void flushTemporaryFile();

    /** Ends a running transfer without a callback (the server shuts down). */
    void cancelTransfer();

    // download task thread
    void finished(juce::URL::DownloadTask* task, bool success) override;
    void progress(juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    static constexpr int ConnectionTimeoutMilliseconds = 10000;
    static constexpr int NumRedirects = 5;

private:
    /** What the script sees in "data". */
    struct Status
    {
        bool success = false;
        bool finished = false;
        bool aborted = false;
        juce::int64 numTotal = 0;
        juce::int64 numDownloaded = 0;
    };

    /** What happens to the temporary part when it is flushed. */
    enum class Part : int
    {
        Discard = 0,
        Append,
        Replace
    };

    /** A GET of the address for its status and announced length. */
    Probe probe(const Connector& connect, int& statusCode, juce::int64& total) const;

    void resumeInternal(const Connector& connect);
    void startFromBeginning(const Connector& connect);
    void endWithoutTransfer(bool success);
    void endRangeTransfer(bool partWasStored);
    void setStatus(const std::function<void(Status&)>& change);
    Status getStatus() const;

    /** Queues the copy of the state into "data" and the callback. */
    void notifyScript();
    void updateData();

    std::atomic<bool> stopRequested{false}, startRequested{true}, running{false}, hasFinished{false}, aborted{false};
    std::atomic<bool> rangeTransfer{false}, completionPending{false}, pendingSuccess{false}, dying{false};
    std::atomic<int> partMode{static_cast<int>(Part::Discard)};

    std::atomic<juce::int64> speed{0}, windowCount{0}, lastPosition{0}, bytesReceived{0}, transferLength{0},
        resumeOffset{0}, firstTotal{0}, requestedTotal{0};
    std::atomic<juce::uint32> lastCallbackTime{0}, windowStart{0};

    mutable juce::SpinLock statusLock;
    Status status;

    juce::var data;
    juce::URL downloadURL;
    const juce::File targetFile;
    WeakCallbackHolder callback;
    const juce::String extraHeaders;

    // web thread only (and the destructor)
    juce::File temporaryFile;
    std::unique_ptr<juce::URL::DownloadTask> transfer;

    JUCE_DECLARE_NON_COPYABLE(ScriptDownloadObject)
};

} // namespace runa

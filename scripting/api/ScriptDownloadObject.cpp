/*
 * Downloads a URL into a file, with pause, resume and abort. The script's resume, stop and abort
 * calls only raise atomic flags; start() and stopInternal() do the work. A first start loads
 * straight into the target, while a resumed one requests the missing range into a temporary file
 * that flushTemporaryFile() later joins to the target. The task reports through progress() and
 * finished(), which change a status guarded by a spin lock. notifyScript() then queues a job that
 * copies this status into the script's data object and calls the callback.
 */
#include "scripting/api/ScriptDownloadObject.h"

#include "frontend/MainController.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace download_object_cpp
{

using Download = ScriptingObjects::ScriptDownloadObject;

// More than this must pass between two script notifications from progress(), so frequent reports
// do not flood the script queue.
constexpr juce::uint32 CallbackIntervalMilliseconds = 100;
constexpr juce::uint32 SpeedWindowMilliseconds = 1000;
constexpr int FlushBufferSize = 16384;

struct Wrapper
{
    static Download& self(ApiClass* o) { return *static_cast<Download*>(o); }

    static juce::var resume(ApiClass* o) { return self(o).resume(); }
    static juce::var stop(ApiClass* o) { return self(o).stop(); }
    static juce::var abort(ApiClass* o) { return self(o).abort(); }
    static juce::var isRunning(ApiClass* o) { return self(o).isRunning(); }
    static juce::var getProgress(ApiClass* o) { return self(o).getProgress(); }
    static juce::var getFullURL(ApiClass* o) { return self(o).getFullURL(); }
    static juce::var getStatusText(ApiClass* o) { return self(o).getStatusText(); }
    static juce::var getDownloadedTarget(ApiClass* o) { return self(o).getDownloadedTarget(); }
    static juce::var getDownloadSpeed(ApiClass* o) { return self(o).getDownloadSpeed(); }
    static juce::var getNumBytesDownloaded(ApiClass* o) { return self(o).getNumBytesDownloaded(); }
    static juce::var getDownloadSize(ApiClass* o) { return self(o).getDownloadSize(); }
};

/** A range answer is spliced in only when it holds exactly the bytes
    asked for; a full answer replaces the target. */
int partFor(juce::URL::DownloadTask& task, juce::int64 expectedLength)
{
    // With 1000 bytes in total and 400 on disk, a 206 answer must announce 600 bytes. Any other
    // length would leave a gap or an overlap in the target, so it gives 0 and the part is not
    // used.
    if (task.statusCode() == 206 && task.getTotalLength() == expectedLength)
        return 1;

    return task.statusCode() == 200 ? 2 : 0;
}

} // namespace download_object_cpp

ScriptingObjects::ScriptDownloadObject::ScriptDownloadObject(ProcessorWithScriptingContent* p, const juce::URL& url,
                                                             const juce::String& headers, const juce::File& target,
                                                             const juce::var& function)
    : ConstScriptingObject(p, 1), data(new juce::DynamicObject()), downloadURL(url), targetFile(target),
      callback(p, this, function, 0), extraHeaders(headers)
{
    using W = download_object_cpp::Wrapper;

    // The script keeps this one object for the whole life of the download; updateData() changes
    // its properties in place.
    addConstant("data", data);

    callback.retainFunction();
    callback.setThisObject(this);

    addFunction(RUNA_API_NAME("resume"), W::resume);
    addFunction(RUNA_API_NAME("stop"), W::stop);
    addFunction(RUNA_API_NAME("abort"), W::abort);
    addFunction(RUNA_API_NAME("isRunning"), W::isRunning);
    addFunction(RUNA_API_NAME("getProgress"), W::getProgress);
    addFunction(RUNA_API_NAME("getFullURL"), W::getFullURL);
    addFunction(RUNA_API_NAME("getStatusText"), W::getStatusText);
    addFunction(RUNA_API_NAME("getDownloadedTarget"), W::getDownloadedTarget);
    addFunction(RUNA_API_NAME("getDownloadSpeed"), W::getDownloadSpeed);
    addFunction(RUNA_API_NAME("getNumBytesDownloaded"), W::getNumBytesDownloaded);
    addFunction(RUNA_API_NAME("getDownloadSize"), W::getDownloadSize);
}

ScriptingObjects::ScriptDownloadObject::~ScriptDownloadObject()
{
    // Must come first: notifyScript() would otherwise take a counted reference to an object that
    // is already being destroyed.
    dying.store(true);
    transfer.reset();
    // With the pending flag cleared, the flush still saves the bytes received so far but does not
    // report a completed transfer.
    completionPending.store(false);
    flushTemporaryFile();
}

bool ScriptingObjects::ScriptDownloadObject::resume()
{
    // A finished or aborted download cannot be resumed. A paused one can, because stopInternal()
    // clears hasFinished.
    if (running.load() || hasFinished.load() || aborted.load())
        return false;

    startRequested.store(true);
    return true;
}

bool ScriptingObjects::ScriptDownloadObject::stop()
{
    if (!running.load())
        return false;

    // Only a request: the transfer runs on until stopInternal() ends it, so isRunning() can still
    // be true after this returns.
    stopRequested.store(true);
    return true;
}

bool ScriptingObjects::ScriptDownloadObject::abort()
{
    // Set even when nothing is running, where the result is false; it blocks later resume() calls
    // and lets stopInternal() pass its first check.
    aborted.store(true);

    if (!running.load())
        return false;

    stopRequested.store(true);
    return true;
}

double ScriptingObjects::ScriptDownloadObject::getProgress() const
{
    auto* o = data.getDynamicObject();
    // Reads the script's data object, not the atomics, so the value is as old as the last job that
    // ran updateData(). With 500 of 1000 bytes the result is 0.5, and an unknown total gives 0.0
    // instead of a division by zero.
    const auto total = VarKind::toInt64(o->getProperty("numTotal"));

    if (total <= 0)
        return 0.0;

    return static_cast<double>(VarKind::toInt64(o->getProperty("numDownloaded"))) / static_cast<double>(total);
}

juce::String ScriptingObjects::ScriptDownloadObject::getFullURL() const
{
    return downloadURL.toString(false);
}

juce::String ScriptingObjects::ScriptDownloadObject::getStatusText() const
{
    // The order of these checks matters. A range transfer raises hasFinished while its part still
    // waits to be joined, and running keeps it at "Downloading" until then. An abort raises
    // hasFinished too, so aborted is tested before it.
    if (running.load())
        return "Downloading";

    if (aborted.load())
        return "Aborted";

    if (hasFinished.load())
        return "Completed";

    if (stopRequested.load())
        return "Paused";

    return "Waiting";
}

juce::var ScriptingObjects::ScriptDownloadObject::getDownloadedTarget()
{
    return juce::var(new ScriptFile(getScriptProcessor(), targetFile));
}

juce::int64 ScriptingObjects::ScriptDownloadObject::getDownloadSpeed() const
{
    // The larger of the last closed window and the one now filling, so a value shows up before the
    // first window has closed.
    return running.load() ? juce::jmax(speed.load(), windowCount.load()) : 0;
}

juce::int64 ScriptingObjects::ScriptDownloadObject::getNumBytesDownloaded() const
{
    return resumeOffset.load() + bytesReceived.load();
}

juce::int64 ScriptingObjects::ScriptDownloadObject::getDownloadSize() const
{
    return resumeOffset.load() + transferLength.load();
}

void ScriptingObjects::ScriptDownloadObject::takeCallbackFrom(const ScriptDownloadObject& other)
{
    callback = other.callback;
    // The copied holder has to be pointed at this download, so that the function runs with it as
    // its this object.
    callback.setThisObject(this);
}

//==============================================================================
void ScriptingObjects::ScriptDownloadObject::start(const Connector& connect)
{
    startRequested.store(false);

    // a resumed download goes on even when it was paused before any byte
    stopRequested.store(false);

    // Bytes already in the target are taken as the beginning of the file; a missing or empty
    // target is loaded from the start.
    if (targetFile.existsAsFile() && targetFile.getSize() > 0)
    {
        resumeInternal(connect);
        return;
    }

    startFromBeginning(connect);
}

ScriptingObjects::ScriptDownloadObject::Probe
ScriptingObjects::ScriptDownloadObject::probe(const Connector& connect, int& statusCode, juce::int64& total) const
{
    juce::WebInputStream stream(downloadURL, false);
    stream.withExtraHeaders(extraHeaders)
        .withConnectionTimeout(ConnectionTimeoutMilliseconds)
        .withNumRedirectsToFollow(NumRedirects);

    const auto opened = connect(stream);

    // The outputs are written only on success. After a failed connection the caller's zeros
    // remain, which startFromBeginning() treats as a bad status and resumeInternal() as a missing
    // length.
    if (opened == Probe::Opened)
    {
        statusCode = stream.getStatusCode();
        total = stream.getTotalLength();
    }

    return opened;
}

void ScriptingObjects::ScriptDownloadObject::startFromBeginning(const Connector& connect)
{
    int statusCode = 0;
    juce::int64 total = 0;

    // shutdown began: nothing changes
    if (probe(connect, statusCode, total) == Probe::ShuttingDown)
        return;

    if (statusCode != 200)
    {
        endWithoutTransfer(false);
        return;
    }

    // The counters and flags are set before the task is created, because the listener may be
    // called from another thread as soon as the download begins.
    rangeTransfer.store(false);
    resumeOffset.store(0);
    lastPosition.store(0);
    bytesReceived.store(0);
    transferLength.store(0);
    partMode.store(0);
    running.store(true);

    setStatus([](Status& s) { s = Status(); });

    transfer = downloadURL.downloadToFile(
        targetFile,
        juce::URL::DownloadTaskOptions().withExtraHeaders(extraHeaders).withListener(this).withUsePost(false));

    if (transfer == nullptr)
    {
        endWithoutTransfer(false);
        return;
    }

    // Remembered so that a later resume can tell whether the file on the server has changed size.
    if (firstTotal.load() <= 0)
        firstTotal.store(transfer->getTotalLength());

    notifyScript();
}

void ScriptingObjects::ScriptDownloadObject::resumeInternal(const Connector& connect)
{
    if (running.load())
        return;

    const auto offset = targetFile.getSize();
    juce::int64 total = 0;
    int statusCode = 0;

    if (probe(connect, statusCode, total) == Probe::ShuttingDown)
        return;

    // no length: stays as it is until the next resume
    if (total < 1)
        return;

    // the file changed since the first start: load it again
    if (firstTotal.load() > 0 && total != firstTotal.load())
    {
        firstTotal.store(0);

        if (targetFile.deleteFile())
            startFromBeginning(connect);

        return;
    }

    // The target already has every byte, so the download ends as a success without a transfer.
    if (total == offset)
    {
        resumeOffset.store(offset);
        bytesReceived.store(0);
        transferLength.store(0);
        endWithoutTransfer(true);
        return;
    }

    if (statusCode != 200 || offset > total)
        return;

    if (firstTotal.load() <= 0)
        firstTotal.store(total);

    // The part goes into a fresh sibling file, so the target keeps its valid beginning until
    // flushTemporaryFile() has the part to add.
    temporaryFile = targetFile.getNonexistentSibling(true);
    requestedTotal.store(total);
    resumeOffset.store(offset);
    // Starting at the offset keeps the bytes already on disk out of the speed count.
    lastPosition.store(offset);
    bytesReceived.store(0);
    transferLength.store(0);
    rangeTransfer.store(true);
    partMode.store(0);
    running.store(true);

    // the probe's headers (a key, say) go with the transfer too
    auto headers = extraHeaders.trim();
    // Both ends of a range are inclusive: with 400 of 1000 bytes on disk this asks for
    // "bytes=400-999", which is 600 bytes. The line break is added only after existing headers,
    // which were trimmed so that no blank line ends the header block early.
    headers << (headers.isEmpty() ? "" : "\r\n") << "Range: bytes=" << juce::String(offset) << "-"
            << juce::String(total - 1);

    setStatus(
        [&](Status& s)
        {
            s.numTotal = total;
            s.numDownloaded = offset;
            s.finished = false;
            s.success = false;
        });

    transfer = downloadURL.downloadToFile(
        temporaryFile, juce::URL::DownloadTaskOptions().withExtraHeaders(headers).withListener(this));

    if (transfer == nullptr)
        endWithoutTransfer(false);
}

// Ends a start that has no running task, either because it failed or because the file was already
// complete. The counts become 0 on failure and the size on disk on success.
void ScriptingObjects::ScriptDownloadObject::endWithoutTransfer(bool success)
{
    running.store(false);
    hasFinished.store(true);

    setStatus(
        [&](Status& s)
        {
            s.success = success;
            s.finished = true;

            if (!success)
            {
                s.numTotal = 0;
                s.numDownloaded = 0;
                s.aborted = false;
            }
            else
            {
                s.numTotal = resumeOffset.load();
                s.numDownloaded = resumeOffset.load();
            }
        });

    notifyScript();
}

bool ScriptingObjects::ScriptDownloadObject::stopInternal(bool forceStop)
{
    // An abort passes even when nothing runs, so that the target of a paused download is deleted
    // as well.
    if (!running.load() && !forceStop && !aborted.load())
        return false;

    // The task goes first, so that it can no longer write to the file or change the flags while
    // the part is being stored.
    transfer.reset();

    // the task reports nothing once it is gone
    completionPending.store(false);
    flushTemporaryFile();

    running.store(false);
    // Lets resume() accept a paused download again; the abort branch below sets it back to true.
    hasFinished.store(false);

    const bool wasAborted = aborted.load();

    if (wasAborted)
    {
        stopRequested.store(false);
        hasFinished.store(true);
        targetFile.deleteFile();
    }

    setStatus(
        [&](Status& s)
        {
            if (wasAborted)
                s.aborted = true;

            s.success = false;
            s.finished = true;
        });

    notifyScript();
    return true;
}

// Joins the temporary file to the target as partMode says, then completes a range transfer that
// finished() left pending. Stopping, cancelling and destruction clear the pending flag first, so
// they keep the received bytes without reporting completion.
void ScriptingObjects::ScriptDownloadObject::flushTemporaryFile()
{
    if (temporaryFile == juce::File() || !temporaryFile.existsAsFile())
    {
        // A transfer that finished without leaving a temporary file has nothing to join and is
        // reported as failed.
        if (completionPending.exchange(false))
            endRangeTransfer(false);

        return;
    }

    transfer.reset();

    const auto mode = static_cast<Part>(partMode.load());
    bool ok = false;

    if (mode == Part::Append)
    {
        // Both streams live only in this block, so they are closed before the temporary file is
        // deleted below.
        juce::FileInputStream in(temporaryFile);
        juce::FileOutputStream out(targetFile, download_object_cpp::FlushBufferSize);

        if (in.openedOk() && out.openedOk())
        {
            out.setPosition(targetFile.getSize());
            // A short write counts as failure: every byte of the part must have reached the
            // target.
            ok = out.writeFromInputStream(in, -1) == temporaryFile.getSize();
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
    }
    else if (mode == Part::Replace && temporaryFile.getSize() > targetFile.getSize())
    {
        // a stopped whole answer replaces the target only when it got further
        ok = temporaryFile.moveFileTo(targetFile);
    }

    if (!temporaryFile.existsAsFile() || temporaryFile.deleteFile())
        temporaryFile = juce::File();

    if (completionPending.exchange(false))
        endRangeTransfer(ok);
}

void ScriptingObjects::ScriptDownloadObject::endRangeTransfer(bool partWasStored)
{
    // A successful transfer is not enough; the part must also have been stored in the target.
    const bool success = pendingSuccess.load() && partWasStored;

    setStatus(
        [&](Status& s)
        {
            s.success = success;
            s.finished = true;

            if (success)
                s.numDownloaded = s.numTotal;
        });

    // Cleared only after the status is final, since finished() leaves it set for range transfers.
    running.store(false);
    notifyScript();
}

// Ends the transfer and keeps its bytes as stopInternal() does, but leaves the status alone and
// does not notify the script.
void ScriptingObjects::ScriptDownloadObject::cancelTransfer()
{
    transfer.reset();
    completionPending.store(false);
    flushTemporaryFile();
    running.store(false);
}

//==============================================================================
void ScriptingObjects::ScriptDownloadObject::finished(juce::URL::DownloadTask* task, bool success)
{
    // A range transfer returns early without clearing running or notifying the script;
    // endRangeTransfer() does both later.
    if (rangeTransfer.load())
    {
        // a range part counts as done once the web thread has spliced it in
        if (task != nullptr)
            partMode.store(download_object_cpp::partFor(*task, requestedTotal.load() - resumeOffset.load()));

        pendingSuccess.store(success);
        completionPending.store(true);
        hasFinished.store(true);
        return;
    }

    // the last progress report comes before the last piece
    if (task != nullptr)
        bytesReceived.store(task->getLengthDownloaded());

    setStatus(
        [&](Status& s)
        {
            s.success = success;
            s.finished = true;
            s.numDownloaded = bytesReceived.load();
        });

    running.store(false);
    hasFinished.store(true);
    notifyScript();
}

void ScriptingObjects::ScriptDownloadObject::progress(juce::URL::DownloadTask* task, juce::int64 received,
                                                      juce::int64 length)
{
    using namespace download_object_cpp;

    if (rangeTransfer.load() && task != nullptr)
        partMode.store(partFor(*task, requestedTotal.load() - resumeOffset.load()));

    bytesReceived.store(received);
    transferLength.store(length);

    const auto now = juce::Time::getMillisecondCounter();
    const auto offset = resumeOffset.load();
    const auto position = offset + received;

    // Adds only the bytes since the previous report: with an offset of 400, reports of 100 and
    // then 250 received bytes add 100 and then 150.
    windowCount.fetch_add(position - lastPosition.exchange(position));

    if (now - windowStart.load() > SpeedWindowMilliseconds)
    {
        // Closes the window: its byte count becomes the speed, and counting starts again from 0.
        speed.store(windowCount.exchange(0));
        windowStart.store(now);
    }

    // a range answer that is the whole file counts from 0
    const bool whole = static_cast<Part>(partMode.load()) == Part::Replace;

    setStatus(
        [&](Status& s)
        {
            // With 400 bytes on disk, a range answer of 600 that has received 100 shows 500 of
            // 1000. A whole answer of 1000 at the same point shows 100 of 1000.
            s.numTotal = whole ? length : length + offset;
            s.numDownloaded = whole ? received : received + offset;
        });

    if (now - lastCallbackTime.load() > CallbackIntervalMilliseconds)
    {
        lastCallbackTime.store(now);
        notifyScript();
    }
}

//==============================================================================
void ScriptingObjects::ScriptDownloadObject::setStatus(const std::function<void(Status&)>& change)
{
    // The change runs under a lock that is not re-entrant, so it must be short and must not call
    // setStatus() or getStatus() itself.
    const juce::SpinLock::ScopedLockType sl(statusLock);
    change(status);
}

ScriptingObjects::ScriptDownloadObject::Status ScriptingObjects::ScriptDownloadObject::getStatus() const
{
    const juce::SpinLock::ScopedLockType sl(statusLock);
    return status;
}

void ScriptingObjects::ScriptDownloadObject::notifyScript()
{
    if (dying.load())
        return;

    auto* sp = getScriptProcessor();
    auto* jp = dynamic_cast<JavascriptProcessor*>(sp);

    if (jp == nullptr || sp->getMainController() == nullptr)
        return;

    // The job holds this reference, so the download stays alive until the job has run, even if the
    // script has dropped it.
    Ptr self(this);

    sp->getMainController()->getJavascriptThreadPool().addJob(JavascriptThreadPool::Type::LowPriorityCallback, jp,
                                                              [self](JavascriptProcessor*)
                                                              {
                                                                  // The data is refreshed before the callback, so the
                                                                  // function sees current values; this happens even
                                                                  // when no callback is set.
                                                                  self->updateData();

                                                                  if (!self->callback)
                                                                      return juce::Result::ok();

                                                                  return self->callback.callSync(nullptr, 0);
                                                              });
}

void ScriptingObjects::ScriptDownloadObject::updateData()
{
    // Works from a copy, so the spin lock is not held while the script object's properties are
    // set.
    const auto s = getStatus();
    auto* o = data.getDynamicObject();

    o->setProperty("success", s.success);
    o->setProperty("finished", s.finished);
    o->setProperty("aborted", s.aborted);
    o->setProperty("numTotal", s.numTotal);
    o->setProperty("numDownloaded", s.numDownloaded);
}

} // namespace runa

#include "dialogs/DownloadTask.h"

#include "core/platform/Platform.h"

#include <memory>
#include <mutex>

namespace runa::multipage::factory
{

namespace
{

constexpr int PollMs = 10;

/** One web transfer on a thread of its own, so the task's thread can leave
    it at once on a stop: a stalled server holds only this thread, which
    ends at its time-out. The answer goes to a file or to memory. */
class WebTransfer
{
public:
    WebTransfer(const juce::URL& u, bool post, const juce::String& headers, int timeoutMs, juce::int64 maxBytes)
        : url(u), usePost(post), extraHeaders(headers), connectionTimeoutMs(timeoutMs), byteLimit(maxBytes)
    {
    }

    static void start(const std::shared_ptr<WebTransfer>& t)
    {
        juce::Thread::launch([t] { t->run(); });
    }

    void cancel()
    {
        cancelled = true;
        const std::lock_guard<std::mutex> sl(lock);

        if (stream != nullptr)
            stream->cancel();
    }

    /** Waits for the end; false when the stop came first (the transfer is cancelled). */
    bool waitForEnd(const BackgroundTask::WaitJob& job, const std::function<void()>& onPoll)
    {
        while (!finished.load())
        {
            if (job.shouldStop())
            {
                cancel();
                return false;
            }

            if (onPoll)
                onPoll();

            juce::Thread::sleep(PollMs);
        }

        return true;
    }

    juce::File targetFile; ///< set before start() to write into a file
    juce::MemoryBlock answer;
    std::atomic<bool> connected{false}, complete{false}, finished{false};
    std::atomic<int> status{0};
    std::atomic<juce::int64> received{0}, total{-1};

private:
    void run()
    {
        juce::WebInputStream s(url, usePost);
        s.withExtraHeaders(extraHeaders).withConnectionTimeout(connectionTimeoutMs).withNumRedirectsToFollow(5);

        {
            const std::lock_guard<std::mutex> sl(lock);
            stream = cancelled.load() ? nullptr : &s;
        }

        if (!cancelled.load() && s.connect(nullptr) && !cancelled.load())
        {
            connected = true;
            status = s.getStatusCode();
            total = s.getTotalLength();
            complete = readAll(s);
        }

        {
            const std::lock_guard<std::mutex> sl(lock);
            stream = nullptr;
        }

        finished = true;
    }

    bool readAll(juce::InputStream& in)
    {
        std::unique_ptr<juce::OutputStream> out;

        if (targetFile != juce::File())
        {
            auto f = std::make_unique<juce::FileOutputStream>(targetFile);

            if (!f->openedOk() || !f->setPosition(0) || f->truncate().failed())
                return false;

            out = std::move(f);
        }
        else
        {
            out = std::make_unique<juce::MemoryOutputStream>(answer, false);
        }

        juce::HeapBlock<char> buffer(65536);

        while (!cancelled.load())
        {
            const int n = in.read(buffer, 65536);

            if (n <= 0)
                return !in.isExhausted() ? false : (total.load() < 0 || received.load() == total.load());

            if (received.load() + n > byteLimit || !out->write(buffer, static_cast<size_t>(n)))
                return false;

            received += n;
        }

        return false;
    }

    juce::URL url;
    bool usePost;
    juce::String extraHeaders;
    int connectionTimeoutMs;
    juce::int64 byteLimit;

    std::atomic<bool> cancelled{false};
    std::mutex lock;
    juce::WebInputStream* stream = nullptr;
};

void logNetwork(State& s, const juce::String& text)
{
    s.logMessage(MessageType::Network, text);
}

/** Runs f under the message-manager lock and the script-engine lock; false
    when a stop came before the lock. */
bool withEngine(State& s, const std::function<void(juce::JavascriptEngine&)>& f)
{
    const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

    if (!mml.lockWasGained())
        return false;

    const juce::ScopedLock sl(s.getJavascriptEngineLock());

    if (auto* e = s.getJavascriptEngine())
        f(*e);

    return true;
}

/** A name for a temporary file that keeps only the safe characters of the id. */
juce::String legalSuffix(const juce::String& id)
{
    auto name =
        id.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-").substring(0, 64);
    return name.isEmpty() ? juce::String("download") : name;
}

} // namespace

//==============================================================================

const char* HttpRequest::getDefaultCode()
{
    return "function onResponse(status, obj)\n{\n\tif(status == 200)\n\t{\n\t\treturn "
           "\"\";\n\t}\n\telse\n\t{\n\t\treturn "
           "\"some error\";\n\t}\n};";
}

HttpRequest::HttpRequest(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    if (auto* o = obj.getDynamicObject())
    {
        if (o->getProperty("Code").toString().isEmpty())
            o->setProperty("Code", getDefaultCode());

        if (o->getProperty("Parameters").toString().isEmpty())
            o->setProperty("Parameters", "{}");
    }

    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        const auto info = j.getTaskInfo();
        const auto code = info.getProperty("Code", "").toString();
        auto r = juce::Result::ok();
        bool hasHandler = false;

        if (!withEngine(s,
                        [&](juce::JavascriptEngine& e)
                        {
                            r = e.execute(code);
                            hasHandler = e.getRootObjectProperties().contains("onResponse");
                        }))
            return juce::Result::fail("Aborted");

        if (r.failed())
            return j.abortWithError(r.getErrorMessage());

        if (!hasHandler)
            return juce::Result::fail("no `onResponse()` function found");

        auto url = j.getURL();
        juce::var parameters;
        const auto parsed = State::parseJSON(j.resolve(info.getProperty("Parameters", "{}").toString()), parameters);

        if (parsed.failed())
            return j.abortWithError(parsed.getErrorMessage());

        logNetwork(s, juce::JSON::toString(parameters, true));

        if (auto* o = parameters.getDynamicObject())
            for (const auto& nv : o->getProperties())
                url = url.withParameter(nv.name.toString(), nv.value.toString());

        const bool usePost = static_cast<bool>(info.getProperty("UsePost", false));
        const auto headers = j.resolve(info.getProperty("ExtraHeaders", "").toString());
        logNetwork(s, "Calling " + url.toString(true));

        const auto start = juce::Time::getMillisecondCounter();
        auto transfer = std::make_shared<WebTransfer>(url, usePost, headers, ConnectionTimeoutMs, MaxAnswerBytes);
        WebTransfer::start(transfer);

        if (!transfer->waitForEnd(j, {}))
            return juce::Result::fail("Aborted");

        if (!transfer->connected.load() || url.isEmpty())
            return juce::Result::fail("No connection");

        const auto text = transfer->answer.toString();
        const int status = transfer->status.load();
        logNetwork(s, "HTTP Return code " + juce::String(status) + ": " + juce::String(text.length()) + "bytes (" +
                          juce::String(juce::Time::getMillisecondCounter() - start) + "ms)");

        juce::var answer = text;

        if (static_cast<bool>(info.getProperty("ParseJSON", false)))
        {
            const auto p = State::parseJSON(text, answer);

            if (p.failed())
                return j.abortWithError(p.getErrorMessage());
        }

        juce::var returned;

        if (!withEngine(s,
                        [&](juce::JavascriptEngine& e)
                        {
                            juce::var args[2] = {status, answer};
                            returned = e.callFunction("onResponse", juce::var::NativeFunctionArgs({}, args, 2), &r);
                        }))
            return juce::Result::fail("Aborted");

        if (r.failed())
            return j.abortWithError(r.getErrorMessage());

        if (returned.isString() && returned.toString().isNotEmpty())
            return j.abortWithError(returned.toString());

        return juce::Result::ok();
    };
}

//==============================================================================

juce::String DownloadTask::formatSize(juce::int64 numBytes)
{
    if (numBytes > 1048575)
        return juce::String(numBytes / 1048576) + "MB";

    return juce::String(numBytes / 1024) + "kB";
}

DownloadTask::DownloadTask(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        const auto info = j.getTaskInfo();
        const auto idText = info.getProperty("ID", "").toString();
        const bool usePost = static_cast<bool>(info.getProperty("UsePost", false));
        const auto headers = info.getProperty("ExtraHeaders", "").toString();
        auto target = j.getFile("Target");

        if (target.isDirectory())
            throw juce::Result::fail("Target must not be a directory");

        const auto url = j.getURL();

        if (url.isEmpty())
            return j.simulate("Empty download, simulating...", 30, 50);

        juce::File keptTemporary;

        if (target == juce::File())
        {
            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return juce::Result::fail("Aborted");

            keptTemporary = s.createTemporaryFile(legalSuffix(idText)).getFile();
            target = keptTemporary;
        }

        if (const auto r = target.getParentDirectory().createDirectory(); r.failed())
            throw r;

        logNetwork(s, "Download " + url.toString(true));
        logNetwork(s, "Target file: " + target.getFullPathName());

        // the old file stays until the new one is complete
        juce::TemporaryFile partial(target, juce::TemporaryFile::useHiddenFile);
        auto transfer = std::make_shared<WebTransfer>(url, usePost, headers, ConnectionTimeoutMs, MaxDownloadBytes);
        transfer->targetFile = partial.getFile();
        WebTransfer::start(transfer);

        auto showProgress = [&]
        {
            const auto done = transfer->received.load();
            const auto total = transfer->total.load();

            if (total > 0)
                j.setProgress(static_cast<double>(done) / static_cast<double>(total));

            j.setMessage(formatSize(done) + " / " + formatSize(juce::jmax<juce::int64>(0, total)));
        };

        juce::int64 lastShown = -1;

        const bool ended = transfer->waitForEnd(j,
                                                [&]
                                                {
                                                    // the message repaints: only when something changed
                                                    if (transfer->received.load() != lastShown)
                                                    {
                                                        lastShown = transfer->received.load();
                                                        showProgress();
                                                    }
                                                });

        if (!ended)
        {
            // the transfer thread may still hold the partial file: it goes with that thread
            partial.getFile().deleteFile();
            return juce::Result::fail("Aborted");
        }

        showProgress();
        const int status = transfer->status.load();

        if (!transfer->connected.load() || !transfer->complete.load() || status >= 400)
        {
            partial.getFile().deleteFile();
            return j.abortWithError("Download failed");
        }

        if (!partial.overwriteTargetFileWithTemporary())
            return j.abortWithError("Download failed");

        logNetwork(s, "Download complete");

        if (idText.isNotEmpty())
        {
            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (mml.lockWasGained())
                if (auto* o = s.globalState.getDynamicObject())
                    o->setProperty(idText, target.getFullPathName());
        }

        if (keptTemporary != juce::File())
            logNetwork(s, "Keep temporary file: " + keptTemporary.getFullPathName());

        return juce::Result::ok();
    };
}

} // namespace runa::multipage::factory

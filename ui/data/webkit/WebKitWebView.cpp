#include "ui/data/webkit/WebKitWebView.h"

#include "core/platform/PipedProcess.h"
#include "core/util/Utf8.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace runa
{

namespace webkit_web_view_cpp
{

// what waits for the message thread before the program is read no further
constexpr std::size_t maxWaitingBytes = std::size_t(64) << 20;
constexpr int maxNameLength = 1024;

bool hasDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay() != nullptr;
}

std::optional<juce::String> checkedText(const std::string& bytes)
{
    if (!Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        return std::nullopt;

    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace webkit_web_view_cpp

/** The host program and the thread that carries the view's messages to and from it. */
struct WebKitWebView::Channel : public std::enable_shared_from_this<Channel>
{
    Channel() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~Channel()
    {
        if (wake >= 0)
            ::close(wake);
    }

    void wakeUp()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake, &one, sizeof(one));
    }

    void queue(const WebKitMessage& m)
    {
        {
            const std::lock_guard<std::mutex> sl(lock);
            outgoing += m.encode();
        }

        wakeUp();
    }

    void run(const juce::StringArray& arguments)
    {
        pthread_setname_np(pthread_self(), "Web View I/O");

        // started here: the program ends with this thread (its parent-death signal)
        if (!stop && process.start(arguments, true))
        {
            pid = static_cast<int>(process.getProcessId());
            exchange();
        }

        process.kill();
        process.waitForExit(2000);

        {
            const std::lock_guard<std::mutex> sl(lock);
            ended = true;
        }

        post();
    }

    void exchange()
    {
        WebKitMessage::Reader reader(maxRequestSize);
        std::string sending;
        std::size_t sent = 0;
        char chunk[65536];

        while (!stop)
        {
            bool canRead = false;

            {
                const std::lock_guard<std::mutex> sl(lock);

                if (sent == sending.size())
                {
                    sending.clear();
                    sent = 0;
                    sending.swap(outgoing);
                }

                // a page that sends faster than the message thread answers waits
                canRead = waitingBytes < webkit_web_view_cpp::maxWaitingBytes;
            }

            pollfd fds[3] = {{process.getOutputHandle(), static_cast<short>(canRead ? POLLIN : 0), 0},
                             {process.getInputHandle(), static_cast<short>(sent < sending.size() ? POLLOUT : 0), 0},
                             {wake, POLLIN, 0}};

            if (::poll(fds, 3, -1) < 0)
            {
                if (errno == EINTR)
                    continue;

                return;
            }

            if ((fds[2].revents & POLLIN) != 0)
            {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wake, &count, sizeof(count));
            }

            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                const auto n = process.read(chunk, sizeof(chunk), 0);

                if (n < 0)
                    return;

                reader.append(chunk, static_cast<std::size_t>(n));
                bool any = false;

                while (auto m = reader.next())
                {
                    const std::lock_guard<std::mutex> sl(lock);

                    for (const auto& f : m->fields)
                        waitingBytes += f.size();

                    incoming.push_back(std::move(*m));
                    any = true;
                }

                if (reader.isBroken())
                    return;

                if (any)
                    post();
            }

            if ((fds[1].revents & (POLLOUT | POLLHUP | POLLERR)) != 0)
            {
                const auto n =
                    process.write(sending.data() + sent,
                                  static_cast<int>(juce::jmin<std::size_t>(sending.size() - sent, 1 << 20)), 0);

                if (n < 0)
                    return;

                sent += static_cast<std::size_t>(n);
            }
        }
    }

    // one message-thread call at a time carries what came in; none once the view closed, which may be the
    // end of the message manager too (the thread outlives its view)
    void post()
    {
        const std::lock_guard<std::mutex> sl(lock);

        if (posted || closed)
            return;

        posted = true;
        std::weak_ptr<Channel> weak = shared_from_this();
        juce::MessageManager::callAsync(
            [weak]
            {
                if (auto c = weak.lock(); c != nullptr && c->owner != nullptr)
                    c->owner->deliver();
            });
    }

    void close()
    {
        {
            const std::lock_guard<std::mutex> sl(lock);
            closed = true;
        }

        stop = true;
        wakeUp();
    }

    PipedProcess process;
    std::thread thread;
    const int wake;
    std::atomic<bool> stop{false};
    std::atomic<int> pid{0};

    std::mutex lock;
    std::string outgoing;
    std::deque<WebKitMessage> incoming;
    std::size_t waitingBytes = 0;
    bool ended = false;
    bool posted = false;
    bool closed = false;

    WebKitWebView* owner = nullptr; // message thread only
};

/** The view's window: the embedded program window, and an empty one once the program is gone. */
class WebKitWebView::Window : public juce::Component
{
public:
    Window()
    {
        embed = std::make_unique<juce::XEmbedComponent>(true, false);
        addAndMakeVisible(*embed);
    }

    ~Window() override { clear(); }

    unsigned long getHostWindowId() const { return embed != nullptr ? embed->getHostWindowID() : 0; }

    /** The embedding answers each change of the program window's size with a call it queues, which holds the
        embedding by a plain pointer: it lets go of the program window, hears nothing more of the X server,
        and is deleted by a call queued after those. */
    void clear()
    {
        if (embed == nullptr)
            return;

        const auto host = static_cast<::Window>(embed->getHostWindowID());
        embed->removeClient();
        removeChildComponent(embed.get());

        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay(); display != nullptr && host != 0)
        {
            auto* x = juce::X11Symbols::getInstance();
            x->xSelectInput(display, host, NoEventMask);
            x->xSync(display, False);

            // what came before: a program window put into the host would be taken up again
            for (XEvent e; x->xCheckWindowEvent(display, host, SubstructureNotifyMask | StructureNotifyMask, &e);)
            {
            }
        }

        std::shared_ptr<juce::XEmbedComponent> last(embed.release());
        juce::MessageManager::callAsync([last] {});
    }

    void resized() override
    {
        if (embed != nullptr)
            embed->setBounds(getLocalBounds());
    }

private:
    std::unique_ptr<juce::XEmbedComponent> embed;
};

WebKitWebView::WebKitWebView(const Options& options, const juce::File& hostProgram)
    : fetchResource(options.fetchResource)
{
    window = std::make_unique<Window>();
    channel = std::make_shared<Channel>();
    channel->owner = this;

    juce::StringArray arguments{hostProgram.getFullPathName(), "--socket",
                                juce::String(static_cast<juce::uint64>(window->getHostWindowId()))};

    if (options.debugMode)
        arguments.add("--inspector");

    // the thread holds the channel until it has ended and reaped the program
    channel->thread = std::thread([c = channel, arguments] { c->run(arguments); });

    // the root loads once the caller has bound its functions and added its scripts
    if (fetchResource)
    {
        std::weak_ptr<Channel> weak = channel;
        juce::MessageManager::callAsync(
            [weak]
            {
                if (auto c = weak.lock(); c != nullptr && c->owner != nullptr)
                    c->owner->send({WebKitMessage::loadRoot, 0, {}});
            });
    }
}

WebKitWebView::~WebKitWebView()
{
    // the thread kills and reaps the program by itself: the message thread does not wait for it
    channel->owner = nullptr;
    channel->close();
    channel->thread.detach();
    window = nullptr;
}

void WebKitWebView::install(const juce::File& hostProgram)
{
    NativeWebView::setFactory(
        [hostProgram](const Options& o) -> std::unique_ptr<NativeWebView>
        {
            if (!hostProgram.existsAsFile() || !webkit_web_view_cpp::hasDisplay())
                return nullptr;

            return std::make_unique<WebKitWebView>(o, hostProgram);
        });
}

juce::File WebKitWebView::findHostProgram()
{
    Dl_info info{};

    if (::dladdr(reinterpret_cast<void*>(&WebKitWebView::findHostProgram), &info) == 0 || info.dli_fname == nullptr)
        return {};

    return juce::File(juce::String::fromUTF8(info.dli_fname)).getSiblingFile("runa_webview_host");
}

int WebKitWebView::getProcessId() const
{
    return channel->pid;
}

void WebKitWebView::send(WebKitMessage m)
{
    if (running)
        channel->queue(m);
}

void WebKitWebView::bind(const juce::String& name, BoundFunction f)
{
    functions[name] = std::move(f);
    send({WebKitMessage::bindFunction, 0, {name.toStdString()}});
}

int WebKitWebView::addDocumentCreationScript(const juce::String& code)
{
    const auto handle = nextScript++;
    send({WebKitMessage::addScript, static_cast<std::uint32_t>(handle), {code.toStdString()}});
    return handle;
}

void WebKitWebView::removeDocumentCreationScript(int handle)
{
    if (handle > 0)
        send({WebKitMessage::removeScript, static_cast<std::uint32_t>(handle), {}});
}

void WebKitWebView::evaluateJavascript(const juce::String& code)
{
    send({WebKitMessage::evaluate, 0, {code.toStdString()}});
}

void WebKitWebView::navigate(const juce::String& url)
{
    send({WebKitMessage::navigate, 0, {url.toStdString()}});
}

juce::Component& WebKitWebView::getNativeWindow()
{
    return *window;
}

std::optional<WebKitWebView::Request> WebKitWebView::readRequest(const WebKitMessage& m)
{
    using webkit_web_view_cpp::checkedText;

    if (m.type == WebKitMessage::requestResource && m.fields.size() == 1)
    {
        auto path = checkedText(m.fields[0]);

        if (!path.has_value() || !path->startsWithChar('/'))
            return std::nullopt;

        return Request{false, m.id, *path, {}};
    }

    if (m.type == WebKitMessage::callFunction && m.fields.size() == 2)
    {
        auto name = checkedText(m.fields[0]);
        auto arguments = checkedText(m.fields[1]);

        if (!name.has_value() || !arguments.has_value() || name->isEmpty() ||
            name->length() > webkit_web_view_cpp::maxNameLength)
            return std::nullopt;

        return Request{true, m.id, *name, *arguments};
    }

    return std::nullopt;
}

void WebKitWebView::deliver()
{
    std::deque<WebKitMessage> messages;
    bool ended = false;

    {
        const std::lock_guard<std::mutex> sl(channel->lock);
        messages.swap(channel->incoming);
        channel->waitingBytes = 0;
        channel->posted = false;
        ended = channel->ended;
    }

    // what it waited for may be read again
    channel->wakeUp();

    // an answer may run script code that deletes this view
    const auto c = channel;

    for (const auto& m : messages)
    {
        if (c->owner != this)
            return;

        if (!running)
            break;

        if (auto r = readRequest(m))
            handle(*r);
        else
            ended = true;

        if (c->owner != this)
            return;

        if (ended)
            break;
    }

    if (ended)
        hostEnded();
}

void WebKitWebView::handle(const Request& r)
{
    // the answer may run script code that deletes this view: what it calls is a copy, and the channel tells
    // whether the view is still there
    const auto c = channel;

    if (!r.isCall)
    {
        std::optional<Resource> resource;

        if (const auto fetch = fetchResource)
            resource = fetch(r.text);

        if (c->owner != this)
            return;

        if (resource.has_value())
            send({WebKitMessage::resource,
                  r.id,
                  {resource->mimeType.toStdString(), std::string(resource->data.begin(), resource->data.end())}});
        else
            send({WebKitMessage::resourceMissing, r.id, {}});

        return;
    }

    // only what was bound is called
    std::optional<juce::var> result;

    if (auto it = functions.find(r.text); it != functions.end() && it->second)
    {
        const auto f = it->second;
        result = f(r.arguments);
    }

    if (c->owner != this)
        return;

    if (result.has_value())
        send({WebKitMessage::callResult, r.id, {juce::JSON::toString(*result, true, 15).toStdString()}});
    else
        send({WebKitMessage::callFailed, r.id, {}});
}

void WebKitWebView::hostEnded()
{
    if (!running)
        return;

    running = false;
    channel->stop = true;
    channel->wakeUp();
    window->clear();
}

} // namespace runa

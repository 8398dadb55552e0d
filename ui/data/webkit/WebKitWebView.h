#pragma once

#include "ui/data/NativeWebView.h"
#include "ui/data/webkit/WebKitMessage.h"

#include <map>
#include <memory>

namespace runa
{

/** The web view of WebKitGTK. Each view runs the host program (runa_webview_host: GTK and WebKit in a
    process of their own, ended with the view) and embeds its window through XEmbed. Commands go to the
    program and its requests come back through the view's "Web View I/O" thread; resources and bound
    functions are answered on the message thread, which never waits for the program or the page (a closed
    view's thread ends the program and reaps it by itself, within a few milliseconds). When the
    program cannot start, breaks its messages or ends, the view is an empty window and its operations have
    no effect. Created, used and deleted on the message thread. */
class WebKitWebView : public NativeWebView
{
public:
    WebKitWebView(const Options& options, const juce::File& hostProgram);
    ~WebKitWebView() override;

    /** Installs the backend. Without an X display or without the program, views are the placeholder. */
    static void install(const juce::File& hostProgram);

    /** runa_webview_host beside the module (or program) that holds this code. */
    static juce::File findHostProgram();

    void bind(const juce::String& name, BoundFunction f) override;
    int addDocumentCreationScript(const juce::String& code) override;
    void removeDocumentCreationScript(int handle) override;
    void evaluateJavascript(const juce::String& code) override;
    void navigate(const juce::String& url) override;
    juce::Component& getNativeWindow() override;

    /** Whether the host program is still taken to show the page. */
    bool isRunning() const noexcept { return running; }

    /** The host program's process id once it started (0 before, and when it could not start). */
    int getProcessId() const;

    /** A request of the host program as the view takes it. */
    struct Request
    {
        bool isCall = false;
        std::uint32_t id = 0;
        juce::String text;      // the resource path, or the bound name
        juce::String arguments; // JSON text of the argument array
    };

    /** The request a message holds once checked (its kind, fields, UTF-8 and sizes); nothing for a message
        that breaks the program's side of the protocol. */
    static std::optional<Request> readRequest(const WebKitMessage& m);

    /** The longest message the program may send. */
    static constexpr std::size_t maxRequestSize = std::size_t(16) << 20;

private:
    struct Channel;
    class Window;

    void send(WebKitMessage m);
    void deliver();
    void handle(const Request& r);
    void hostEnded();

    std::shared_ptr<Channel> channel;
    std::unique_ptr<Window> window;
    std::function<std::optional<Resource>(const juce::String&)> fetchResource;
    std::map<juce::String, BoundFunction> functions;
    int nextScript = 1;
    bool running = true;

    JUCE_DECLARE_NON_COPYABLE(WebKitWebView)
};

} // namespace runa

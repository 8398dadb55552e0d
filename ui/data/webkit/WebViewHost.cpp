// The host program of one web view: GTK and WebKitGTK in a process of their own, its window embedded into
// the plug-in's editor (XEmbed, into the window given by --socket), talking to the plug-in over its standard
// input and output (ui/data/webkit/WebKitMessage.h). It ends when its input ends, its parent dies or the
// page's web process ends.

#include "ui/data/webkit/WebKitMessage.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{

using runa::WebKitMessage;

// Served pages live under this root. The command navigate is refused for it and loadRoot opens it,
// while links inside the page may go anywhere below it.
constexpr const char* rootUri = "runa://app/";
constexpr std::size_t maxCommandFrame = std::size_t(1) << 30;

// what a served page may load or connect to: its own root and the web (no files, sockets or other schemes)
constexpr const char* servedPolicy = "default-src 'self' http: https: data: blob: 'unsafe-inline' 'unsafe-eval'";

// the page side of a bound name: its arguments as one JSON array, its answer a promise
constexpr const char* bindingTemplate =
    "(function() { var n = NAME; window[n] = function() {"
    " var a; try { a = JSON.stringify(Array.prototype.slice.call(arguments)); } catch (e) { return Promise.reject(e); }"
    " return window.webkit.messageHandlers.runa.postMessage({ name: n, args: a }); }; })();";

std::string quoted(const std::string& text)
{
    std::string s = "\"";

    // The byte must be unsigned: as a signed char, UTF-8 bytes would be negative and fall into the
    // control character case below.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            s += '\\';
            s += static_cast<char>(c);
        }
        else if (c < 0x20 || c == 0x7f)
        {
            // Six characters and the closing null need seven bytes, so eight are enough.
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", c);
            s += code;
        }
        else
        {
            s += static_cast<char>(c);
        }
    }

    // U+2028 and U+2029 end a line in older script parsers
    for (std::size_t p; (p = s.find("\xe2\x80\xa8")) != std::string::npos;)
        s.replace(p, 3, "\\u2028");

    // The replacement is plain ASCII and cannot match again, so each pass removes one occurrence
    // and the loop ends.
    for (std::size_t p; (p = s.find("\xe2\x80\xa9")) != std::string::npos;)
        s.replace(p, 3, "\\u2029");

    return s + "\"";
}

bool hasScheme(const std::string& url, const char* scheme)
{
    const auto n = std::strlen(scheme);
    return url.size() >= n && g_ascii_strncasecmp(url.c_str(), scheme, n) == 0;
}

// what the page may open: its own root, the web, and blank pages
bool isAllowedNavigation(const std::string& url)
{
    return hasScheme(url, rootUri) || hasScheme(url, "http://") || hasScheme(url, "https://") || url == "about:blank" ||
           hasScheme(url, "about:blank#") || hasScheme(url, "data:") || hasScheme(url, "blob:");
}

// The state shared by the commands read from the plug-in and the callbacks of WebKit. Both run on
// the thread of the GTK main loop, so there are no locks. The callbacks get no user data and reach
// it through the one global instance.
struct Host
{
    int output = -1;
    WebKitMessage::Reader reader{maxCommandFrame};

    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;

    // Resource requests and function calls draw from the same counter, so the plug-in sees one
    // series of ids: after a request with id 1, a call gets id 2.
    std::uint32_t nextId = 1;
    // Requests waiting for the plug-in. Each entry holds a reference taken in onSchemeRequest,
    // given back by answerResource.
    std::map<std::uint32_t, WebKitURISchemeRequest*> requests;

    // A call from the page that has no answer yet. It holds a reference to both objects: the reply
    // settles the promise, and the context is where the result has to be built.
    struct PendingCall
    {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };

    std::map<std::uint32_t, PendingCall> calls;
    // Scripts that can still be removed, by the plug-in's handle. The reference held here is apart
    // from the one the content manager keeps.
    std::map<std::uint32_t, WebKitUserScript*> scripts;
    std::set<std::string> bound;

    void send(const WebKitMessage& m)
    {
        const auto frame = m.encode();

        // A write may take only part of a frame, so the loop goes on from where it stopped.
        // Leaving early would put the next frame in the middle of this one and the reader would
        // lose its place.
        for (std::size_t done = 0; done < frame.size();)
        {
            const auto n = ::write(output, frame.data() + done, frame.size() - done);

            // A signal interrupted the write before any byte was taken; the same bytes are tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                std::_Exit(0); // the plug-in is gone

            done += static_cast<std::size_t>(n);
        }
    }

    // Adds a script that runs in the top frame of every later page, before the page's own scripts.
    // The page already loaded is not touched, which is why bind also calls runNow.
    void addUserScript(std::uint32_t handle, const std::string& code)
    {
        auto* script = webkit_user_script_new(code.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);

        // Handle 0 marks a script that is never removed. The content manager has its own
        // reference, so this one can be dropped at once.
        if (handle != 0)
            scripts[handle] = script;
        else
            webkit_user_script_unref(script);
    }

    void runNow(const std::string& code)
    {
        // No callback is given, so the result and any exception of the script are dropped. The
        // null world name means the page's own world, where its scripts see what this one defines.
        webkit_web_view_evaluate_javascript(view, code.c_str(), static_cast<gssize>(code.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }

    void bind(const std::string& name)
    {
        // Binding a name twice adds nothing: the function in the page sends only the name, so the
        // first one still serves. A second script would just run again on each page.
        if (!bound.insert(name).second)
            return;

        std::string code = bindingTemplate;
        // For the name getValue the script begins with var n = "getValue". NAME stands once in the
        // template, and the script uses the variable n from there on.
        code.replace(code.find("NAME"), 4, quoted(name));
        addUserScript(0, code);
        runNow(code);
    }

    // Finishes a request with the plug-in's data, or with a "not found" error when data is null.
    // mime is read only when data is given, so the two must be passed together.
    void answerResource(std::uint32_t id, const std::string* mime, const std::string* data)
    {
        auto it = requests.find(id);

        // An id that is unknown or already answered is ignored, since a request may be finished
        // only once.
        if (it == requests.end())
            return;

        auto* request = it->second;
        // Taken out of the map first; from here the local pointer carries the reference that the
        // last line gives back.
        requests.erase(it);

        if (data == nullptr)
        {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such resource");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        }
        else
        {
            // The bytes are copied, because WebKit reads the stream after this method has returned
            // and the message is gone.
            auto* bytes = g_bytes_new(data->data(), data->size());
            auto* stream = g_memory_input_stream_new_from_bytes(bytes);
            auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(data->size()));

            // an empty type lets the view tell it from the bytes
            if (!mime->empty())
                webkit_uri_scheme_response_set_content_type(response, mime->c_str());

            // Each served resource carries the policy, not just the first page. With no-store a
            // reload asks the plug-in again, so changed content shows.
            auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Content-Security-Policy", servedPolicy);
            soup_message_headers_append(headers, "Cache-Control", "no-store");
            webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers

            webkit_uri_scheme_request_finish_with_response(request, response);
            g_object_unref(response);
            g_object_unref(stream);
            g_bytes_unref(bytes);
        }

        g_object_unref(request);
    }

    // Settles the promise of one call. A null json means that the function failed and rejects it;
    // the text [1,2] resolves it with an array.
    void answerCall(std::uint32_t id, const std::string* json)
    {
        auto it = calls.find(id);

        if (it == calls.end())
            return;

        auto call = it->second;
        calls.erase(it);

        JSCValue* value = json != nullptr ? jsc_value_new_from_json(call.context, json->c_str()) : nullptr;

        // a value the page's reader refuses rejects the promise too
        if (value != nullptr && jsc_context_get_exception(call.context) == nullptr)
            webkit_script_message_reply_return_value(call.reply, value);
        else
            webkit_script_message_reply_return_error_message(call.reply, "the function failed or its result "
                                                                         "could not be converted");

        // The context belongs to the page and serves later answers too. An exception left in it
        // would make the check above reject the next good result.
        if (jsc_context_get_exception(call.context) != nullptr)
            jsc_context_clear_exception(call.context);

        if (value != nullptr)
            g_object_unref(value);

        // Gives back the two references onCall took.
        webkit_script_message_reply_unref(call.reply);
        g_object_unref(call.context);
    }

    // Carries out one command. A message without the field it needs does nothing, except that a
    // callResult without text counts as a failed call, so the page's promise is still settled.
    void handle(const WebKitMessage& m)
    {
        // Gives null instead of reading past the end, so each case can test for its field.
        const auto field = [&m](std::size_t i) -> const std::string*
        { return i < m.fields.size() ? &m.fields[i] : nullptr; };

        switch (m.type)
        {
        case WebKitMessage::bindFunction:
            if (auto* name = field(0))
                bind(*name);
            break;
        case WebKitMessage::addScript:
            // Id 0 is refused because addUserScript would take it for a script without a handle,
            // which removeScript could never find.
            if (auto* code = field(0); code != nullptr && m.id != 0)
                addUserScript(m.id, *code);
            break;
        case WebKitMessage::removeScript:
            // Stops the script for later pages; what it already did in the current page stays.
            if (auto it = scripts.find(m.id); it != scripts.end())
            {
                webkit_user_content_manager_remove_script(content, it->second);
                webkit_user_script_unref(it->second);
                scripts.erase(it);
            }
            break;
        case WebKitMessage::evaluate:
            if (auto* code = field(0))
                runNow(*code);
            break;
        case WebKitMessage::navigate:
            if (auto* url = field(0))
            {
                // An empty url clears the view.
                const auto target = url->empty() ? std::string("about:blank") : *url;

                if (isAllowedNavigation(target) && !hasScheme(target, rootUri))
                    webkit_web_view_load_uri(view, target.c_str());
            }
            break;
        case WebKitMessage::loadRoot:
            webkit_web_view_load_uri(view, rootUri);
            break;
        case WebKitMessage::resource:
            if (m.fields.size() == 2)
                answerResource(m.id, &m.fields[0], &m.fields[1]);
            break;
        case WebKitMessage::resourceMissing:
            answerResource(m.id, nullptr, nullptr);
            break;
        case WebKitMessage::callResult:
            answerCall(m.id, field(0));
            break;
        case WebKitMessage::callFailed:
            answerCall(m.id, nullptr);
            break;
        default:
            break;
        }
    }
};

Host host;

// Runs when standard input has data or has ended. One call reads at most 64 KiB; the loop calls
// again while more is waiting, so drawing and page events get their turn between chunks.
gboolean onInput(gint fd, GIOCondition, gpointer)
{
    char chunk[65536];
    const auto n = ::read(fd, chunk, sizeof(chunk));

    // The input does not block, so a wake-up without data ends here and is no error.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;

    // Zero bytes means that the plug-in closed its end. Leaving the main loop ends the program.
    if (n <= 0)
    {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    host.reader.append(chunk, static_cast<std::size_t>(n));

    // A chunk may hold several messages or just a piece of one. The reader keeps an unfinished
    // piece until later chunks complete it.
    while (auto m = host.reader.next())
        host.handle(*m);

    // Once the framing is broken no later message boundary can be trusted, so the program ends
    // instead of guessing.
    if (host.reader.isBroken())
    {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    return G_SOURCE_CONTINUE;
}

// Passes a page's request for a runa address on to the plug-in. It returns without an answer;
// answerResource finishes the request later under the same id.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string root = "runa://app";

    if (uri.compare(0, root.size(), root) != 0 || uri.size() == root.size() || uri[root.size()] != '/')
    {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "outside the view's root");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }

    auto path = uri.substr(root.size());
    path = path.substr(0, path.find('#'));

    const auto id = host.nextId++;
    // The extra reference keeps the request alive after this callback returns.
    host.requests[id] = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    host.send({WebKitMessage::requestResource, id, {path}});
}

// Receives what a bound function posts: f(1, "a") arrives with the name f and the arguments as the
// text [1,"a"]. TRUE tells WebKit that the reply is taken care of, now or later.
gboolean onCall(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer)
{
    std::string name, args;

    if (jsc_value_is_object(value))
    {
        auto* n = jsc_value_object_get_property(value, "name");
        auto* a = jsc_value_object_get_property(value, "args");

        // Page scripts can post to the handler directly, so the shape is checked. Anything but two
        // strings leaves both texts empty.
        if (jsc_value_is_string(n) && jsc_value_is_string(a))
        {
            auto* ns = jsc_value_to_string(n);
            auto* as = jsc_value_to_string(a);
            name = ns;
            args = as;
            g_free(ns);
            g_free(as);
        }

        g_object_unref(n);
        g_object_unref(a);
    }

    // only names a script bound reach the plug-in
    if (host.bound.count(name) == 0)
    {
        webkit_script_message_reply_return_error_message(reply, "no such function");
        return TRUE;
    }

    const auto id = host.nextId++;
    // Both references must outlive this callback, since the answer comes in a later message.
    host.calls[id] = {webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    host.send({WebKitMessage::callFunction, id, {name, args}});
    return TRUE;
}

// Decides on links, redirects and scripts of the page as well as on the plug-in's own commands.
// Each refusal returns at once; whatever gets past the tests is let through at the end.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // There is only this one window, so a page that asks for another gets none.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    {
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));

        if (uri == nullptr || !isAllowedNavigation(uri))
        {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }

    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    {
        // nothing is downloaded
        if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }

    webkit_policy_decision_use(decision);
    return TRUE;
}

// The line is seen only with --verbose, as main otherwise sends standard error to /dev/null. FALSE
// leaves the error page to WebKit.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    g_printerr("runa_webview_host: %s failed: %s\n", uri, error != nullptr ? error->message : "");
    return FALSE;
}

void onWebProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer)
{
    // Ends at once, without cleaning up. The code 3 differs from the 1 and 2 of a failed start and
    // from the 0 of a normal end.
    std::_Exit(3);
}

/** The window is as large as its socket. The editor sizes it when it takes it in, but a size the toolkit asks
    for before the editor listens for the window's changes would stay: each change is checked here. */
gboolean onWindowChanged(GtkWidget* plug, GdkEvent*, gpointer)
{
    auto* window = gtk_widget_get_window(plug);
    auto* socket = gtk_plug_get_socket_window(GTK_PLUG(plug));

    // Either window can be missing while the plug is not yet realized or embedded; a later event
    // tries again.
    if (window == nullptr || socket == nullptr)
        return FALSE;

    // the socket goes with the editor, which may have closed
    auto* display = gdk_window_get_display(window);
    // By default GDK ends the program on an X error. With the trap, asking for a window that has
    // just gone is harmless.
    gdk_x11_display_error_trap_push(display);

    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(socket, &x, &y, &width, &height);

    // Resizing brings another configure-event. As the sizes then agree, nothing more is done and
    // the events do not go round in circles.
    if (width > 0 && height > 0 && (gdk_window_get_width(window) != width || gdk_window_get_height(window) != height))
        gdk_window_resize(window, width, height);

    gdk_x11_display_error_trap_pop_ignored(display);
    return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    // ends with the thread that started it
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    // The parent may have died before the death signal was set, and then no signal comes. An
    // orphan is adopted by process 1, so this catches that gap; the check has to follow prctl.
    if (::getppid() == 1)
        return 1;

    unsigned long socket = 0;
    bool inspector = false, verbose = false;

    for (int i = 1; i < argc; ++i)
    {
        // Without a number after it, or with one that reads as 0, --socket leaves the start to
        // fail below. Unknown arguments are skipped.
        if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc)
            socket = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--inspector") == 0)
            inspector = true;
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
    }

    // the messages get standard output to themselves; what the libraries print goes nowhere
    host.output = ::dup(STDOUT_FILENO);
    ::fcntl(host.output, F_SETFD, FD_CLOEXEC);

    if (const int nowhere = ::open("/dev/null", O_WRONLY); nowhere >= 0)
    {
        ::dup2(nowhere, STDOUT_FILENO);

        if (!verbose)
            ::dup2(nowhere, STDERR_FILENO);

        ::close(nowhere);
    }

    ::signal(SIGPIPE, SIG_IGN);

    // WebKitGTK shows nothing inside an X window through Wayland
    gdk_set_allowed_backends("x11");

    // The backend has to be chosen before GTK starts. gtk_init_check returns false without a
    // display, where gtk_init would end the program itself.
    if (socket == 0 || !gtk_init_check(nullptr, nullptr))
        return 2;

    // An ephemeral context keeps cookies, storage and cache in memory, so nothing of a page
    // outlasts the program.
    host.context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(host.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(host.context, "runa", onSchemeRequest, nullptr, nullptr);

    auto* security = webkit_web_context_get_security_manager(host.context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "runa");

    host.content = webkit_user_content_manager_new();
    // The name after the colons must be the one registered below and used in bindingTemplate.
    // Connecting first means that no message arrives without a listener.
    g_signal_connect(host.content, "script-message-with-reply-received::runa", G_CALLBACK(onCall), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(host.content, "runa", nullptr);

    auto* settings = webkit_settings_new();
    // The list is read as name and value pairs up to the closing nullptr, so each value must have
    // the type its property expects.
    g_object_set(settings, "enable-developer-extras", inspector ? TRUE : FALSE, "enable-dns-prefetching", FALSE,
                 "enable-page-cache", FALSE, "enable-webrtc", FALSE, "enable-media-stream", FALSE,
                 "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
                 "javascript-can-open-windows-automatically", FALSE, "hardware-acceleration-policy",
                 WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);

    // The context and the content manager can be given only while the view is being created.
    host.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.context, "settings", settings,
                                             "user-content-manager", host.content, nullptr));
    g_signal_connect(host.view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(host.view, "web-process-terminated", G_CALLBACK(onWebProcessEnded), nullptr);
    g_signal_connect(host.view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);

    auto* plug = gtk_plug_new(static_cast<Window>(socket));
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(host.view));
    // The plug is destroyed when its socket goes away, which ends the loop even if the input stays
    // open.
    g_signal_connect(plug, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(plug, "configure-event", G_CALLBACK(onWindowChanged), nullptr);
    g_signal_connect(plug, "map-event", G_CALLBACK(onWindowChanged), nullptr);
    gtk_widget_show_all(plug);

    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // Input is watched only now because the first command may use the view or the content manager
    // straight away. The hang-up condition wakes onInput when the plug-in closes without sending
    // more.
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);

    gtk_main();

    // quick and complete: the web processes end with the connection
    std::_Exit(0);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace runa
{

/** The platform web view a WebViewWrapper hosts. Without an installed backend (or when it makes no view) it
    is a placeholder: an empty window and operations without effect. The plug-in installs the WebKitGTK one
    (ui/data/webkit/WebKitWebView) with setFactory(). */
class NativeWebView
{
public:
    struct Resource
    {
        std::vector<std::uint8_t> data;
        juce::String mimeType;
    };

    struct Options
    {
        bool debugMode = false;
        juce::String customUserAgent;

        /** Answers a request path of the view's virtual root ("/" first, query included). */
        std::function<std::optional<Resource>(const juce::String& path)> fetchResource;
    };

    /** A page call with its arguments as a JSON array; nullopt rejects the page's promise. */
    using BoundFunction = std::function<std::optional<juce::var>(const juce::String& argumentArrayJson)>;

    using Factory = std::function<std::unique_ptr<NativeWebView>(const Options&)>;

    virtual ~NativeWebView() = default;

    virtual void bind(const juce::String& name, BoundFunction f) = 0;

    /** Runs at the creation of every later document; the handle removes it again. */
    virtual int addDocumentCreationScript(const juce::String& code) = 0;
    virtual void removeDocumentCreationScript(int handle) = 0;

    virtual void evaluateJavascript(const juce::String& code) = 0;
    virtual void navigate(const juce::String& url) = 0;

    /** The view's window, shown inside the host component; it exists even without a page. */
    virtual juce::Component& getNativeWindow() = 0;

    /** A view of the installed backend (the placeholder when none is installed). */
    static std::unique_ptr<NativeWebView> create(const Options& options);

    /** Installs a backend; an empty factory restores the placeholder. */
    static void setFactory(Factory f);
};

} // namespace runa

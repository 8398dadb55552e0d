/*
 * Builds a native web view inside a plain host component and keeps its page matched to the
 * component's size and scale. The constructor registers with the shared data object and queues
 * initialiseWebView, which configures the view from that data, embeds it, applies the zoom and
 * gives keyboard focus back. Until that call has run, host and webView are null, so resizing,
 * zooming and running scripts must allow for it.
 */
#include "ui/data/WebViewWrapper.h"

namespace runa
{

WebViewWrapper::WebViewWrapper(WebViewData::Ptr d) : data(std::move(d))
{
    data->registerWebView(this);

    // Creation waits for a later message, when a parent may already be in place for getTotalScale
    // to read. The SafePointer drops the call if the wrapper is deleted first.
    juce::Component::SafePointer<WebViewWrapper> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->initialiseWebView();
        });
}

WebViewWrapper::~WebViewWrapper()
{
    data->deregisterWebView(this);

    if (host != nullptr && webView != nullptr)
        host->removeChildComponent(&webView->getNativeWindow());

    host = nullptr;
    webView = nullptr;
    data = nullptr;
    masterReference.clear();
}

void WebViewWrapper::resized()
{
    if (host != nullptr)
        host->setBounds(getLocalBounds());
}

// Needs host and webView to be set. Host takes its size in resized() before the native window
// copies it; the other way round the window would get empty bounds.
void WebViewWrapper::embed()
{
    host->addAndMakeVisible(webView->getNativeWindow());
    addAndMakeVisible(*host);
    host->toFront(false);
    resized();
    webView->getNativeWindow().setBounds(host->getLocalBounds());
}

// Multiplies the scales of this component and its ancestors, each the mean of its two diagonal
// entries: 1.5 inside a parent at 2.0 gives 3.0.
float WebViewWrapper::getTotalScale() const
{
    float scale = 1.0f;

    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        const auto t = c->getTransform();
        scale *= (std::abs(t.mat00) + std::abs(t.mat11)) * 0.5f;
    }

    return scale;
}

void WebViewWrapper::restoreFocus(juce::Component* focused)
{
    juce::Component::SafePointer<juce::Component> safe(focused);
    juce::Timer::callAfterDelay(100,
                                [safe]
                                {
                                    if (safe != nullptr && safe->isShowing())
                                        safe->grabKeyboardFocus();
                                });
}

void WebViewWrapper::initialiseWebView()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    host = std::make_unique<juce::Component>();

    NativeWebView::Options options;
    options.debugMode = data->debugMode;

    // the data object lives as long as the view's callback
    WebViewData::Ptr d = data;
    options.fetchResource = [d](const juce::String& path) -> std::optional<NativeWebView::Resource>
    {
        // An empty resource still counts as an answer, whereas nullopt below reports the path as
        // missing.
        if (d->getServerMode() == WebViewData::ServerMode::None)
            return NativeWebView::Resource();

        if (auto r = d->fetchResource(path))
            return NativeWebView::Resource{std::move(r->second), r->first};

        return std::nullopt;
    };

    webView = NativeWebView::create(options);
    // Script handles belong to the view that issued them, so a new view starts with none.
    zoomScript = -1;

    // Scripts and bindings are added before this method returns, because WebKitWebView loads its
    // root page from a queued call and the page must find them in place.
    if (data->isUsingPersistentCalls())
        for (const auto& [id, code] : data->getPersistentCalls())
            webView->addDocumentCreationScript("document.addEventListener('DOMContentLoaded', function() {" + code +
                                               " }, false);");

    for (auto* c : data->getCallbacks())
    {
        if (c->function)
        {
            const auto item = *c;
            webView->bind(item.name, [item](const juce::String& args) { return item.invoke(args); });
        }
    }

    embed();
    updateZoom(getTotalScale());
    restoreFocus(focused);
}

void WebViewWrapper::updateZoom(float scale)
{
    juce::Rectangle<int> b = getLocalBounds();

    if (host != nullptr)
    {
        if (host->getBounds().isEmpty())
            host->setBounds(getLocalBounds());

        if (webView != nullptr)
            webView->getNativeWindow().setBounds(host->getLocalBounds());

        b = host->getLocalBounds();
    }

    // A scale of 1.5 gives "document.body.style.zoom = 1.5;". In the other mode the scale is
    // unused and a 400 by 300 host gives "window.resizeTo(400, 300);".
    const auto code = data->scaleFactorToZoom
                          ? "document.body.style.zoom = " + juce::String(scale) + ";"
                          : "window.resizeTo(" + juce::String(b.getWidth()) + ", " + juce::String(b.getHeight()) + ");";

    data->evaluate("scaleFactor", code);

    if (webView != nullptr)
    {
        // one zoom script: the latest replaces the previous one
        if (zoomScript != -1)
            webView->removeDocumentCreationScript(zoomScript);

        zoomScript = webView->addDocumentCreationScript("document.addEventListener('DOMContentLoaded', function() { " +
                                                        code + "}, false);");
    }

    resized();
}

void WebViewWrapper::navigateTo(const juce::String& url)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (host != nullptr && webView != nullptr)
        host->removeChildComponent(&webView->getNativeWindow());

    host = std::make_unique<juce::Component>();
    // Default options carry no resource callback, and no bindings or persistent calls are added,
    // so only the URL determines the content.
    webView = NativeWebView::create({});
    zoomScript = -1;
    embed();
    webView->navigate(url.upToFirstOccurrenceOf("?", false, false));
    restoreFocus(focused);
}

void WebViewWrapper::runJavascript(const juce::String& code)
{
    if (webView != nullptr)
        webView->evaluateJavascript(code);
}

} // namespace runa

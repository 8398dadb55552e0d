#pragma once

#include "ui/data/NativeWebView.h"
#include "ui/data/WebViewData.h"

namespace runa
{

/** Hosts one native web view configured from a WebViewData, and keeps the page's zoom in step with the
    interface scale. Message thread only. */
class WebViewWrapper : public juce::Component
{
public:
    explicit WebViewWrapper(WebViewData::Ptr data);
    ~WebViewWrapper() override;

    void resized() override;

    /** Creates the native view with the data's resources, persistent calls and callbacks. */
    void initialiseWebView();

    /** Sets the page's zoom (or window size) for the scale, replacing the previous zoom script. */
    void updateZoom(float scale);

    /** A fresh view without the data's resources, at the URL without its query. */
    void navigateTo(const juce::String& url);

    void runJavascript(const juce::String& code);

    NativeWebView* getNativeWebView() noexcept { return webView.get(); }

private:
    void embed();
    float getTotalScale() const;
    void restoreFocus(juce::Component* focused);

    WebViewData::Ptr data;
    std::unique_ptr<juce::Component> host;
    std::unique_ptr<NativeWebView> webView;
    int zoomScript = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE(WebViewWrapper)
    JUCE_DECLARE_NON_COPYABLE(WebViewWrapper)
};

} // namespace runa

#pragma once

#include "resources/settings/GlobalSettingManager.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"
#include "ui/widgets/ZoomableViewport.h"

namespace runa
{

class WebViewWrapper;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script web view with the page widget of its view data, rescaled
    with the global interface scale and the surrounding viewport's zoom. */
class WebViewWrapper : public ScriptCreatedComponentWrapper,
                       public GlobalSettingManager::ScaleFactorListener,
                       public ZoomableViewport::ZoomListener
{
public:
    WebViewWrapper(ScriptContentComponent* content, ScriptComponent* webView, int index);
    ~WebViewWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override
    {
        ScriptCreatedComponentWrapper::refreshWidget(propertyIndex, newValue);
    }
    void refreshWidget() override {}
    void refreshWidgetValue(const juce::var&) override {}

    void scaleFactorChanged(float newScaleFactor) override;
    void zoomChanged(float newZoomFactor) override;

    runa::WebViewWrapper* getWebView() const;
    ZoomableViewport* getViewport() const noexcept { return viewport.getComponent(); }

private:
    GlobalSettingManager* getSettings() const;

    juce::Component::SafePointer<ZoomableViewport> viewport;
};

} // namespace ScriptCreatedComponentWrappers
} // namespace runa

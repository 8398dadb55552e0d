/*
 * Builds the page widget from the script component's view data and passes zoom changes on to it
 * while the wrapper lives. The constructor sets the widget, applies the properties, then registers
 * for the global scale factor and for the zoom of an enclosing viewport. Both callbacks end in
 * updateZoom on the widget, which is looked up by a cast at each call, and the destructor undoes
 * both registrations.
 */
#include "scripting/wrappers/WebViewWrapper.h"

#include "frontend/MainController.h"
#include "scripting/components/ScriptWebView.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/data/WebViewWrapper.h"

namespace runa
{

ScriptCreatedComponentWrappers::WebViewWrapper::WebViewWrapper(ScriptContentComponent* content,
                                                               ScriptComponent* webView, int /*index*/)
    : ScriptCreatedComponentWrapper(content, webView)
{
    auto* view = dynamic_cast<ScriptingApi::Content::ScriptWebView*>(webView);
    auto* data = view != nullptr ? view->getWebViewData() : nullptr;

    // without a controller the view gets a data object of its own
    setWidget(new runa::WebViewWrapper(data != nullptr ? WebViewData::Ptr(data)
                                                       : WebViewData::Ptr(new WebViewData(juce::File()))));

    applyAllProperties();

    if (auto* settings = getSettings())
        settings->addScaleFactorListener(this);

    // The search starts at the content's parent and stops at the nearest zoomable viewport;
    // without one, viewport stays null and no zoom is followed.
    for (auto* c = content != nullptr ? content->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
    {
        if (auto* zv = dynamic_cast<ZoomableViewport*>(c))
        {
            viewport = zv;
            zv->addZoomListener(this);
            break;
        }
    }
}

ScriptCreatedComponentWrappers::WebViewWrapper::~WebViewWrapper()
{
    // The safe pointer is null once the viewport has been deleted, so a dead viewport is never
    // touched here.
    if (auto* zv = viewport.getComponent())
        zv->removeZoomListener(this);

    if (auto* settings = getSettings())
        settings->removeScaleFactorListener(this);
}

GlobalSettingManager* ScriptCreatedComponentWrappers::WebViewWrapper::getSettings() const
{
    auto* p = getProcessor();
    // With no processor, or a controller that is not a setting manager, this gives null and the
    // callers skip the scale listener.
    return dynamic_cast<GlobalSettingManager*>(p != nullptr ? p->getMainController() : nullptr);
}

runa::WebViewWrapper* ScriptCreatedComponentWrappers::WebViewWrapper::getWebView() const
{
    return dynamic_cast<runa::WebViewWrapper*>(getComponent());
}

void ScriptCreatedComponentWrappers::WebViewWrapper::scaleFactorChanged(float newScaleFactor)
{
    if (auto* w = getWebView())
        w->updateZoom(newScaleFactor);
}

void ScriptCreatedComponentWrappers::WebViewWrapper::zoomChanged(float newZoomFactor)
{
    if (auto* w = getWebView())
        w->updateZoom(newZoomFactor);
}

} // namespace runa

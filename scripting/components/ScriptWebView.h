#pragma once

#include "scripting/components/ScriptComponent.h"
#include "ui/data/WebViewData.h"

namespace runa
{

/** A web page in an embedded view. The page state lives with the view data
    of the component's id; the component keeps the four view flags. */
class ScriptingApi::Content::ScriptWebView : public ScriptComponent
{
public:
    enum Properties
    {
        enableCache = ScriptComponent::numProperties,
        enablePersistence,
        scaleFactorToZoom,
        enableDebugMode,
        numAllProperties
    };

    ScriptWebView(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                  int height);
    ~ScriptWebView() override;

    juce::Identifier getObjectName() const override { return "ScriptWebView"; }

    /** The base properties that web views and floating tiles do not offer. */
    static const juce::Array<int>& getEmbeddedViewDeactivations();

    /** The page state shared by every view of this id; null without a controller. */
    WebViewData* getWebViewData() const noexcept { return data.get(); }

    void callFunction(const juce::String& functionName, const juce::var& argument);
    void evaluate(const juce::String& identifier, const juce::String& code);

protected:
    void applyTypeDeactivations() override;

private:
    WebViewData::Ptr data;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptWebView)
};

} // namespace runa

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

    /** A script file object: its folder becomes the root, "/" + its name the index. */
    void setIndexFile(const juce::var& file);

    /** Makes the function callable from the page under the name. */
    void bindCallback(const juce::String& name, const juce::var& function);

    void callFunction(const juce::String& functionName, const juce::var& argument);
    void evaluate(const juce::String& identifier, const juce::String& code);

    /** Drops resources, bindings and remembered calls unless the cache is on. */
    void reset();

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

protected:
    void applyTypeDeactivations() override;

private:
    WebViewData::Ptr data;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptWebView)
};

} // namespace runa

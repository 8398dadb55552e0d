#include "scripting/components/ScriptWebView.h"

#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace script_web_view_cpp
{

using View = ScriptingApi::Content::ScriptWebView;

juce::var callFunction(ApiClass* o, juce::var functionName, juce::var argument)
{
    static_cast<View*>(o)->callFunction(functionName.toString(), argument);
    return {};
}

juce::var evaluate(ApiClass* o, juce::var identifier, juce::var code)
{
    static_cast<View*>(o)->evaluate(identifier.toString(), code.toString());
    return {};
}

} // namespace script_web_view_cpp

ScriptingApi::Content::ScriptWebView::ScriptWebView(ProcessorWithScriptingContent* p, Content* c,
                                                    const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    for (const auto* id : {"enableCache", "enablePersistence", "scaleFactorToZoom", "enableDebugMode"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {enableCache, false},
                                                  {enablePersistence, true},
                                                  {scaleFactorToZoom, true},
                                                  {enableDebugMode, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();

    if (auto* mc = p != nullptr ? p->getMainController() : nullptr)
        data = mc->getOrCreateWebView(n);

    addFunction("callFunction", script_web_view_cpp::callFunction);
    addFunction("evaluate", script_web_view_cpp::evaluate);
}

// both return at once: the page's data is changed on the message thread
void ScriptingApi::Content::ScriptWebView::callFunction(const juce::String& functionName, const juce::var& argument)
{
    if (data != nullptr)
        juce::MessageManager::callAsync([d = data, functionName, argument]() { d->call(functionName, argument); });
}

void ScriptingApi::Content::ScriptWebView::evaluate(const juce::String& identifier, const juce::String& code)
{
    if (data != nullptr)
        juce::MessageManager::callAsync([d = data, identifier, code]() { d->evaluate(identifier, code); });
}

const juce::Array<int>& ScriptingApi::Content::ScriptWebView::getEmbeddedViewDeactivations()
{
    static const juce::Array<int> list{
        saveInPreset, macroControl, isPluginParameter, min,         max,         defaultValue,    pluginParameterName,
        text,         tooltip,      useUndoManager,    processorId, parameterId, isMetaParameter, linkedTo,
        automationID};
    return list;
}

ScriptingApi::Content::ScriptWebView::~ScriptWebView()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptWebView::applyTypeDeactivations()
{
    for (int index : getEmbeddedViewDeactivations())
        deactivate(getIdFor(index));
}

} // namespace runa

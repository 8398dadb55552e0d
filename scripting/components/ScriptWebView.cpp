#include "scripting/components/ScriptWebView.h"

namespace runa
{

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

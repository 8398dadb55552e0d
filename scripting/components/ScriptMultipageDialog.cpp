#include "scripting/components/ScriptMultipageDialog.h"

namespace runa
{

ScriptingApi::Content::ScriptMultipageDialog::ScriptMultipageDialog(ProcessorWithScriptingContent* p, Content* c,
                                                                    const juce::Identifier& n, int xPos, int yPos,
                                                                    int w, int h)
    : ScriptComponent(p, c, n, 2)
{
    for (const auto* id : {"Font", "FontSize", "EnableConsoleOutput", "DialogWidth", "DialogHeight", "UseViewport",
                           "StyleSheet", "ConfirmClose"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 600},
                                                  {ScriptComponent::height, h > 0 ? h : 500},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {ScriptComponent::textColour, static_cast<juce::int64>(0xFFFFFFFF)},
                                                  {ScriptComponent::bgColour, static_cast<juce::int64>(0x88111111)},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0xFF90FFB1)},
                                                  {Font, "Default"},
                                                  {FontSize, 16.0},
                                                  {EnableConsoleOutput, false},
                                                  {DialogWidth, 500},
                                                  {DialogHeight, 400},
                                                  {UseViewport, true},
                                                  {StyleSheet, "Dark"},
                                                  {ConfirmClose, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
}

ScriptingApi::Content::ScriptMultipageDialog::~ScriptMultipageDialog()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptMultipageDialog::applyTypeDeactivations()
{
    for (int index : {saveInPreset, macroControl, isPluginParameter, min, max, locked, itemColour2, defaultValue,
                      pluginParameterName, tooltip, useUndoManager, processorId, parameterId, isMetaParameter, linkedTo,
                      automationID})
        deactivate(getIdFor(index));
}

} // namespace runa

#include "dialogs/PropertyIds.h"

#include <map>

namespace runa::multipage
{

const juce::StringArray& PropertyIds::getAll()
{
    static const juce::StringArray ids = juce::StringArray::fromTokens(
        "ActionType Assets Args Autofocus ButtonType BinaryName CallOnTyping CheckSubmit Cleanup Class CloseMessage "
        "ContentType ConfirmClose Code Columns Children Company Custom Data Directory DecodeFlac EmptyText Enabled "
        "EventTrigger ExtraHeaders FailIndex Filename FilterFunction Foldable Folded Function GlobalState Header Help "
        "Height Icon Image Inverted ID InitValue Items LayoutData Multiline NumTodo NoLabel Overwrite OperatingSystem "
        "Parameters ParseArray ParseJSON Product ProjectName Properties Required RelativePath SaveFile SelectOnClick "
        "SimulateFileAction SkipIfNoSource SkipFirstFolder SkipIfTrue Source SpecialLocation StyleData Style "
        "StyleSheet Subtitle SupportFullDynamics Syntax Target Tooltip Text Trigger Type UseChildState "
        "UseGlobalAppData UseInitValue UseLabel UsePost UseProject UseTotalProgress UseViewport Value ValueMode "
        "Version Visibility WaitTime Width Wildcard",
        " ", "");
    return ids;
}

juce::var PropertyIds::createIdObject()
{
    auto* o = new juce::DynamicObject();

    for (const auto& id : getAll())
        o->setProperty(id, id);

    return juce::var(o);
}

UpdateScope PropertyIds::getUpdateScope(const juce::Identifier& id)
{
    static const std::map<juce::String, UpdateScope> scopes = {
        {"Style", UpdateScope::Style},          {"Class", UpdateScope::Style},
        {"Visibility", UpdateScope::Container}, {"NoLabel", UpdateScope::Parent},
        {"Folded", UpdateScope::Parent},        {"Height", UpdateScope::Parent},
        {"Items", UpdateScope::Element},        {"EmptyText", UpdateScope::Element},
        {"Help", UpdateScope::Element},         {"Multiline", UpdateScope::Element},
        {"Text", UpdateScope::Element},         {"Tooltip", UpdateScope::Element},
        {"Source", UpdateScope::Element},       {"Target", UpdateScope::Element},
        {"Enabled", UpdateScope::Element},      {"Autofocus", UpdateScope::Element}};

    const auto it = scopes.find(id.toString());
    return it != scopes.end() ? it->second : UpdateScope::Dialog;
}

} // namespace runa::multipage

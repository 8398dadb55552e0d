#include "dialogs/PropertyIds.h"

#include <map>

namespace runa::multipage::PropertyIds
{

const juce::Identifier ActionType("ActionType");
const juce::Identifier Assets("Assets");
const juce::Identifier Args("Args");
const juce::Identifier Autofocus("Autofocus");
const juce::Identifier ButtonType("ButtonType");
const juce::Identifier BinaryName("BinaryName");
const juce::Identifier CallOnTyping("CallOnTyping");
const juce::Identifier CheckSubmit("CheckSubmit");
const juce::Identifier Cleanup("Cleanup");
const juce::Identifier Class("Class");
const juce::Identifier CloseMessage("CloseMessage");
const juce::Identifier ContentType("ContentType");
const juce::Identifier ConfirmClose("ConfirmClose");
const juce::Identifier Code("Code");
const juce::Identifier Columns("Columns");
const juce::Identifier Children("Children");
const juce::Identifier Company("Company");
const juce::Identifier Custom("Custom");
const juce::Identifier Data("Data");
const juce::Identifier Directory("Directory");
const juce::Identifier DecodeFlac("DecodeFlac");
const juce::Identifier EmptyText("EmptyText");
const juce::Identifier Enabled("Enabled");
const juce::Identifier EventTrigger("EventTrigger");
const juce::Identifier ExtraHeaders("ExtraHeaders");
const juce::Identifier FailIndex("FailIndex");
const juce::Identifier Filename("Filename");
const juce::Identifier FilterFunction("FilterFunction");
const juce::Identifier Foldable("Foldable");
const juce::Identifier Folded("Folded");
const juce::Identifier Function("Function");
const juce::Identifier GlobalState("GlobalState");
const juce::Identifier Header("Header");
const juce::Identifier Help("Help");
const juce::Identifier Height("Height");
const juce::Identifier Icon("Icon");
const juce::Identifier Image("Image");
const juce::Identifier Inverted("Inverted");
const juce::Identifier ID("ID");
const juce::Identifier InitValue("InitValue");
const juce::Identifier Items("Items");
const juce::Identifier LayoutData("LayoutData");
const juce::Identifier Multiline("Multiline");
const juce::Identifier NumTodo("NumTodo");
const juce::Identifier NoLabel("NoLabel");
const juce::Identifier Overwrite("Overwrite");
const juce::Identifier OperatingSystem("OperatingSystem");
const juce::Identifier Parameters("Parameters");
const juce::Identifier ParseArray("ParseArray");
const juce::Identifier ParseJSON("ParseJSON");
const juce::Identifier Product("Product");
const juce::Identifier ProjectName("ProjectName");
const juce::Identifier Properties("Properties");
const juce::Identifier Required("Required");
const juce::Identifier RelativePath("RelativePath");
const juce::Identifier SaveFile("SaveFile");
const juce::Identifier SelectOnClick("SelectOnClick");
const juce::Identifier SimulateFileAction("SimulateFileAction");
const juce::Identifier SkipIfNoSource("SkipIfNoSource");
const juce::Identifier SkipFirstFolder("SkipFirstFolder");
const juce::Identifier SkipIfTrue("SkipIfTrue");
const juce::Identifier Source("Source");
const juce::Identifier SpecialLocation("SpecialLocation");
const juce::Identifier StyleData("StyleData");
const juce::Identifier Style("Style");
const juce::Identifier StyleSheet("StyleSheet");
const juce::Identifier Subtitle("Subtitle");
const juce::Identifier SupportFullDynamics("SupportFullDynamics");
const juce::Identifier Syntax("Syntax");
const juce::Identifier Target("Target");
const juce::Identifier Tooltip("Tooltip");
const juce::Identifier Text("Text");
const juce::Identifier Trigger("Trigger");
const juce::Identifier Type("Type");
const juce::Identifier UseChildState("UseChildState");
const juce::Identifier UseGlobalAppData("UseGlobalAppData");
const juce::Identifier UseInitValue("UseInitValue");
const juce::Identifier UseLabel("UseLabel");
const juce::Identifier UsePost("UsePost");
const juce::Identifier UseProject("UseProject");
const juce::Identifier UseTotalProgress("UseTotalProgress");
const juce::Identifier UseViewport("UseViewport");
const juce::Identifier Value("Value");
const juce::Identifier ValueMode("ValueMode");
const juce::Identifier Version("Version");
const juce::Identifier Visibility("Visibility");
const juce::Identifier WaitTime("WaitTime");
const juce::Identifier Width("Width");
const juce::Identifier Wildcard("Wildcard");

const juce::StringArray& getAll()
{
    static const juce::StringArray all = []
    {
        juce::StringArray a;

        for (const auto* id : {&ActionType,
                               &Assets,
                               &Args,
                               &Autofocus,
                               &ButtonType,
                               &BinaryName,
                               &CallOnTyping,
                               &CheckSubmit,
                               &Cleanup,
                               &Class,
                               &CloseMessage,
                               &ContentType,
                               &ConfirmClose,
                               &Code,
                               &Columns,
                               &Children,
                               &Company,
                               &Custom,
                               &Data,
                               &Directory,
                               &DecodeFlac,
                               &EmptyText,
                               &Enabled,
                               &EventTrigger,
                               &ExtraHeaders,
                               &FailIndex,
                               &Filename,
                               &FilterFunction,
                               &Foldable,
                               &Folded,
                               &Function,
                               &GlobalState,
                               &Header,
                               &Help,
                               &Height,
                               &Icon,
                               &Image,
                               &Inverted,
                               &ID,
                               &InitValue,
                               &Items,
                               &LayoutData,
                               &Multiline,
                               &NumTodo,
                               &NoLabel,
                               &Overwrite,
                               &OperatingSystem,
                               &Parameters,
                               &ParseArray,
                               &ParseJSON,
                               &Product,
                               &ProjectName,
                               &Properties,
                               &Required,
                               &RelativePath,
                               &SaveFile,
                               &SelectOnClick,
                               &SimulateFileAction,
                               &SkipIfNoSource,
                               &SkipFirstFolder,
                               &SkipIfTrue,
                               &Source,
                               &SpecialLocation,
                               &StyleData,
                               &Style,
                               &StyleSheet,
                               &Subtitle,
                               &SupportFullDynamics,
                               &Syntax,
                               &Target,
                               &Tooltip,
                               &Text,
                               &Trigger,
                               &Type,
                               &UseChildState,
                               &UseGlobalAppData,
                               &UseInitValue,
                               &UseLabel,
                               &UsePost,
                               &UseProject,
                               &UseTotalProgress,
                               &UseViewport,
                               &Value,
                               &ValueMode,
                               &Version,
                               &Visibility,
                               &WaitTime,
                               &Width,
                               &Wildcard})
            a.add(id->toString());

        return a;
    }();

    return all;
}

juce::var createIdObject()
{
    auto* o = new juce::DynamicObject();

    for (const auto& id : getAll())
        o->setProperty(id, id);

    return juce::var(o);
}

UpdateScope getUpdateScope(const juce::Identifier& id)
{
    const std::map<juce::Identifier, UpdateScope> scopes = {
        {Style, UpdateScope::Style},       {Class, UpdateScope::Style},       {Visibility, UpdateScope::Container},
        {NoLabel, UpdateScope::Parent},    {Folded, UpdateScope::Parent},     {Height, UpdateScope::Parent},
        {Items, UpdateScope::Element},     {EmptyText, UpdateScope::Element}, {Help, UpdateScope::Element},
        {Multiline, UpdateScope::Element}, {Text, UpdateScope::Element},      {Tooltip, UpdateScope::Element},
        {Source, UpdateScope::Element},    {Target, UpdateScope::Element},    {Enabled, UpdateScope::Element},
        {Autofocus, UpdateScope::Element}};

    const auto it = scopes.find(id);
    return it != scopes.end() ? it->second : UpdateScope::Dialog;
}

} // namespace runa::multipage::PropertyIds

#include "scripting/api/FileSystem.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace file_system_api_cpp
{
struct Wrapper
{
    static ScriptingApi::FileSystem& self(ApiClass* o) { return *static_cast<ScriptingApi::FileSystem*>(o); }

    static juce::var getFolder(ApiClass* o, juce::var location)
    {
        return self(o).getFolder(static_cast<int>(location));
    }

    static juce::var fromAbsolutePath(ApiClass* o, juce::var path) { return self(o).fromAbsolutePath(path.toString()); }

    static juce::var descriptionOfSizeInBytes(ApiClass*, juce::var bytes)
    {
        return juce::File::descriptionOfSizeInBytes(static_cast<juce::int64>(bytes));
    }
};

const char* const locationNames[] = {"AudioFiles", "Expansions", "Samples",   "UserPresets",  "AppData", "UserHome",
                                     "Documents",  "Desktop",    "Downloads", "Applications", "Temp"};
} // namespace file_system_api_cpp

ScriptingApi::FileSystem::FileSystem(ProcessorWithScriptingContent* p)
    : ScriptingObject(p), ApiClass(numSpecialLocations)
{
    // registered in this order, valued by the location they name
    for (int i : {Samples, Expansions, AudioFiles})
        addConstant(file_system_api_cpp::locationNames[i], i);

    for (int i = UserPresets; i < numSpecialLocations; ++i)
        addConstant(file_system_api_cpp::locationNames[i], i);

    using W = file_system_api_cpp::Wrapper;
    addFunction("getFolder", W::getFolder);
    addFunction("fromAbsolutePath", W::fromAbsolutePath);
    addFunction("descriptionOfSizeInBytes", W::descriptionOfSizeInBytes);
}

ScriptingApi::FileSystem::~FileSystem() = default;

juce::File ScriptingApi::FileSystem::getFile(int location) const
{
    using F = juce::File;
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    switch (location)
    {
    case AudioFiles:
        return FrontendHandler::getAdditionalAudioFilesDirectory();
    case Expansions:
        return mc != nullptr ? mc->getExpansionHandler().getExpansionFolder() : F();
    case Samples:
        return mc != nullptr ? mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples)
                             : F();
    case UserPresets:
        return FrontendHandler::getUserPresetDirectory();
    case AppData:
        return FrontendHandler::getAppDataDirectory();
    case UserHome:
        return F::getSpecialLocation(F::userHomeDirectory);
    case Documents:
        return F::getSpecialLocation(F::userDocumentsDirectory);
    case Desktop:
        return F::getSpecialLocation(F::userDesktopDirectory);
    case Downloads:
        return F::getSpecialLocation(F::userHomeDirectory).getChildFile("Downloads");
    case Applications:
        return F::getSpecialLocation(F::globalApplicationsDirectory);
    case Temp:
        return F::getSpecialLocation(F::tempDirectory);
    default:
        return {};
    }
}

juce::var ScriptingApi::FileSystem::getFolder(int location) const
{
    const auto f = getFile(location);

    if (!f.isDirectory())
        return juce::var::undefined();

    return juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), f));
}

juce::var ScriptingApi::FileSystem::fromAbsolutePath(const juce::String& path) const
{
    if (!juce::File::isAbsolutePath(path))
        return juce::var::undefined();

    return juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), juce::File(path)));
}

} // namespace runa

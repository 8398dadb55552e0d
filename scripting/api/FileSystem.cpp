#include "scripting/api/FileSystem.h"

#include "core/util/Utf8.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_cryptography/juce_cryptography.h>

namespace runa
{

namespace file_system_api_cpp
{
struct Wrapper
{
    static ScriptingApi::FileSystem& self(ApiClass* o) { return *static_cast<ScriptingApi::FileSystem*>(o); }

    static juce::var getFolder(ApiClass* o, juce::var location) { return self(o).getFolder(VarKind::toInt(location)); }

    static juce::var fromAbsolutePath(ApiClass* o, juce::var path) { return self(o).fromAbsolutePath(path.toString()); }

    static juce::var descriptionOfSizeInBytes(ApiClass*, juce::var bytes)
    {
        return juce::File::descriptionOfSizeInBytes(VarKind::toInt64(bytes));
    }

    static juce::var findFiles(ApiClass* o, juce::var dir, juce::var wildcard, juce::var recursive)
    {
        return self(o).findFiles(dir, wildcard.toString(), static_cast<bool>(recursive));
    }

    static juce::var getSystemId(ApiClass*) { return ScriptingApi::FileSystem::getSystemId(); }

    static juce::var browse(ApiClass* o, juce::var start, juce::var forSaving, juce::var wildcard, juce::var callback)
    {
        self(o).browse(start, static_cast<bool>(forSaving), false, wildcard.toString(), callback);
        return juce::var::undefined();
    }

    static juce::var browseForDirectory(ApiClass* o, juce::var start, juce::var callback)
    {
        self(o).browse(start, false, true, {}, callback);
        return juce::var::undefined();
    }

    static juce::var fromReferenceString(ApiClass* o, juce::var reference, juce::var location)
    {
        return self(o).fromReferenceString(reference.toString(), location);
    }

    static juce::var getBytesFreeOnVolume(ApiClass* o, juce::var folder)
    {
        return self(o).getFileFromVar(folder).getBytesFreeOnVolume();
    }

    static juce::var encryptWithRSA(ApiClass*, juce::var text, juce::var key)
    {
        return ScriptingApi::FileSystem::encryptWithRSA(text.toString(), key.toString());
    }

    static juce::var decryptWithRSA(ApiClass*, juce::var hex, juce::var key)
    {
        return ScriptingApi::FileSystem::decryptWithRSA(hex.toString(), key.toString());
    }

    static juce::var findFileSystemRoots(ApiClass* o) { return self(o).findFileSystemRoots(); }

    static juce::var loadExampleAssets(ApiClass*) { return juce::var::undefined(); }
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
    addFunction(RUNA_API_NAME("getFolder"), W::getFolder);
    addFunction(RUNA_API_NAME("fromAbsolutePath"), W::fromAbsolutePath);
    addFunction(RUNA_API_NAME("descriptionOfSizeInBytes"), W::descriptionOfSizeInBytes);
    addFunction(RUNA_API_NAME("findFiles"), W::findFiles);
    addFunction(RUNA_API_NAME("getSystemId"), W::getSystemId);
    addFunction(RUNA_API_NAME("browse"), W::browse);
    addFunction(RUNA_API_NAME("browseForDirectory"), W::browseForDirectory);
    addFunction(RUNA_API_NAME("fromReferenceString"), W::fromReferenceString);
    addFunction(RUNA_API_NAME("getBytesFreeOnVolume"), W::getBytesFreeOnVolume);
    addFunction(RUNA_API_NAME("encryptWithRSA"), W::encryptWithRSA);
    addFunction(RUNA_API_NAME("decryptWithRSA"), W::decryptWithRSA);
    addFunction(RUNA_API_NAME("findFileSystemRoots"), W::findFileSystemRoots);
    addFunction(RUNA_API_NAME("loadExampleAssets"), W::loadExampleAssets);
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

juce::File ScriptingApi::FileSystem::getFileFromVar(const juce::var& folder) const
{
    if (folder.isInt() || folder.isInt64())
        return getFile(VarKind::toInt(folder));

    if (auto* sf = dynamic_cast<ScriptingObjects::ScriptFile*>(folder.getObject()))
        return sf->getFile();

    return {};
}

juce::var ScriptingApi::FileSystem::findFiles(const juce::var& directory, const juce::String& wildcard,
                                              bool recursive) const
{
    juce::Array<juce::var> result;
    auto* sf = dynamic_cast<ScriptingObjects::ScriptFile*>(directory.getObject());

    if (sf == nullptr || !sf->getFile().isDirectory())
        return result;

    const auto start = juce::Time::getMillisecondCounter();
    const auto found = sf->getFile().findChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                    recursive, wildcard);

    for (const auto& f : found)
        if (f.getFileName() != ".DS_Store")
            result.add(juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), f)));

    // the search does not count against the script's time limit
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor()))
        if (auto* e = jp->getScriptEngine())
            e->extendDeadline(static_cast<int>(juce::Time::getMillisecondCounter() - start));

    return result;
}

juce::var ScriptingApi::FileSystem::findFileSystemRoots() const
{
    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots(roots);
    juce::Array<juce::var> result;

    for (const auto& f : roots)
        result.add(juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), f)));

    return result;
}

juce::var ScriptingApi::FileSystem::fromReferenceString(const juce::String& reference, const juce::var& location) const
{
    auto type = FileHandlerBase::numSubDirectories;

    if (location.isInt() || location.isInt64())
    {
        const auto l = VarKind::toInt(location);

        if (l == AudioFiles)
            type = FileHandlerBase::AudioFiles;
        else if (l == Samples)
            type = FileHandlerBase::Samples;
        else if (l == UserPresets)
            type = FileHandlerBase::UserPresets;
        else
        {
            const juce::String name = l >= 0 && l < numSpecialLocations ? file_system_api_cpp::locationNames[l] : "";
            reportObjectError(this, "\"" + name + "\" is not a valid locationType");
        }
    }
    else
        reportObjectError(this, "You need to pass in a constant from FileSystem (eg. FileSystem.AudioFiles) as "
                                "locationType)");

    auto* sp = getScriptProcessor();
    const PoolReference ref(sp != nullptr ? sp->getMainController() : nullptr, reference, type);

    if (ref.isAbsoluteFile())
        return juce::var(new ScriptingObjects::ScriptFile(sp, juce::File(reference)));

    if (ref.isValid() && !ref.isEmbeddedReference() && ref.getFile() != juce::File())
        return juce::var(new ScriptingObjects::ScriptFile(sp, ref.getFile()));

    return juce::var::undefined();
}

void ScriptingApi::FileSystem::browse(const juce::var& startFolder, bool forSaving, bool directory,
                                      const juce::String& wildcard, const juce::var& callback)
{
    auto* sp = getScriptProcessor();
    WeakCallbackHolder holder(sp, this, callback, 1);
    holder.setHighPriority(true);
    holder.retainFunction();

    const auto start = getFileFromVar(startFolder);
    const auto kind =
        directory ? DialogPresenter::ChooserKind::Folder
                  : (forSaving ? DialogPresenter::ChooserKind::SaveFile : DialogPresenter::ChooserKind::LoadFile);
    const juce::String title = directory ? "Browse for directory" : (forSaving ? "Save file" : "Open file");

    juce::MessageManager::callAsync(
        [holder, start, kind, title, wildcard]() mutable
        {
            const auto chosen = DialogPresenter::getCurrent().chooseFileIn(kind, title, start, wildcard);

            if (chosen == juce::File() || !holder)
                return;

            holder.callWithValue(juce::var(new ScriptingObjects::ScriptFile(holder.getScriptProcessor(), chosen)));
        });
}

juce::String ScriptingApi::FileSystem::encryptWithRSA(const juce::String& text, const juce::String& key)
{
    const juce::RSAKey k(key);

    if (!k.isValid())
        return {};

    juce::BigInteger value;
    value.loadFromMemoryBlock(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));

    // zero stays zero under any key
    if (value.isZero())
        return "0";

    if (!k.applyToValue(value))
        return {};

    return value.toString(16);
}

juce::String ScriptingApi::FileSystem::decryptWithRSA(const juce::String& hex, const juce::String& key)
{
    const juce::RSAKey k(key);

    if (!k.isValid())
        return {};

    juce::BigInteger value;
    value.parseString(hex, 16);

    if (value.isZero() || !k.applyToValue(value))
        return {};

    const auto block = value.toMemoryBlock();
    const auto* data = static_cast<const char*>(block.getData());
    auto size = block.getSize();

    // the number's top zero bytes are no part of the text
    while (size > 0 && data[size - 1] == 0)
        --size;

    juce::String text;
    return Utf8::toText(data, size, text) ? text : juce::String();
}

juce::String ScriptingApi::FileSystem::getSystemId()
{
    // the machine identifiers JUCE's unlock code uses
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    const auto ids = juce::SystemStats::getDeviceIdentifiers();
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    if (ids.isEmpty())
        return {};

    // the encoded form of the first identifier
    const juce::String platform("L");
    return platform + juce::MD5((ids[0] + "salt_1" + platform).toUTF8()).toHexString().substring(0, 9).toUpperCase();
}

} // namespace runa

/*
 * Gives scripts a handle to one expansion: lists its pooled resources, reads and writes its JSON
 * data files, redirects its sample folder and restores its user presets. A script call lands in a
 * static wrapper registered by the constructor, which converts the arguments and forwards to the
 * member function. Members that need the expansion fetch it from the weak reference on each call
 * and test it, because it can vanish between two calls. Data files on disk are reached through
 * getFileInside, which decides whether a path may be used. Changes to the sample or preset folder
 * end with checkSubDirectories.
 */
#include "scripting/api/ScriptExpansionReference.h"

#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZCompressor.h"
#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "resources/presets/UserPresetHelpers.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/JsonReader.h"

#include <filesystem>

namespace runa
{

namespace script_expansion_reference_cpp
{
using R = ScriptExpansionReference;

// Adapters with the plain signature that addFunction takes: the object first, then one var per
// script argument. Conversions to String or bool happen here, so the members work with typed
// values.
struct Wrapper
{
    // The cast is unchecked. It holds because the constructor registers these functions only on a
    // ScriptExpansionReference.
    static R& self(ApiClass* o) { return *static_cast<R*>(o); }
    // The script sees undefined from the methods that have no result of their own.
    static juce::var none() { return juce::var::undefined(); }

    static juce::var getSampleMapList(ApiClass* o) { return self(o).getSampleMapList(); }
    static juce::var getImageList(ApiClass* o) { return self(o).getImageList(); }
    static juce::var getAudioFileList(ApiClass* o) { return self(o).getAudioFileList(); }
    static juce::var getMidiFileList(ApiClass* o) { return self(o).getMidiFileList(); }
    static juce::var getDataFileList(ApiClass* o) { return self(o).getDataFileList(); }
    static juce::var getUserPresetList(ApiClass* o) { return self(o).getUserPresetList(); }
    static juce::var getProperties(ApiClass* o) { return self(o).getProperties(); }
    static juce::var loadDataFile(ApiClass* o, juce::var path) { return self(o).loadDataFile(path.toString()); }

    static juce::var writeDataFile(ApiClass* o, juce::var path, juce::var data)
    {
        return self(o).writeDataFile(path.toString(), data);
    }

    static juce::var getRootFolder(ApiClass* o) { return self(o).getRootFolder(); }
    static juce::var getExpansionType(ApiClass* o) { return self(o).getExpansionType(); }

    static juce::var getWildcardReference(ApiClass* o, juce::var path)
    {
        return self(o).getWildcardReference(path.toString());
    }

    static juce::var setSampleFolder(ApiClass* o, juce::var folder) { return self(o).setSampleFolder(folder); }
    static juce::var getSampleFolder(ApiClass* o) { return self(o).getSampleFolder(); }
    static juce::var rebuildUserPresets(ApiClass* o) { return self(o).rebuildUserPresets(); }

    static juce::var setAllowDuplicateSamples(ApiClass* o, juce::var b)
    {
        self(o).setAllowDuplicateSamples(static_cast<bool>(b));
        return none();
    }

    static juce::var unloadExpansion(ApiClass* o)
    {
        self(o).unloadExpansion();
        return none();
    }
};

const char* const deletedText = "Expansion was deleted";

/** The text before its last ".xml" (any case); the text itself without one. */
juce::String withoutXmlEnding(const juce::String& reference)
{
    // The search runs on a lower-case copy but the cut is made in the original, so the case of the
    // rest survives: for "Keys/Soft.XML" the index is 9 and "Keys/Soft" remains.
    const auto index = reference.toLowerCase().lastIndexOf(".xml");
    return index >= 0 ? reference.substring(0, index) : reference;
}

// A template because the pools are of different types. The result is always an array: a null pool
// gives an empty one, so a script can loop over it without a check.
template <typename PoolType>
juce::var referenceStrings(PoolType* pool, bool reload, bool cutXml)
{
    juce::Array<juce::var> result;

    if (pool == nullptr)
        return result;

    // The reload must come before the references are collected, or the files it brings in would be
    // absent from this list.
    if (reload)
        pool->loadAllFilesOfKind();

    for (const auto& r : pool->collectReferences(true))
        result.add(cutXml ? withoutXmlEnding(r.getReferenceString()) : r.getReferenceString());

    return result;
}

// Follows links to the real path. weakly_canonical accepts a tail that doesn't exist yet, which
// lets writeDataFile check a file before creating it. An error gives an empty path, which
// getFileInside takes as a refusal.
std::filesystem::path resolved(const juce::File& f)
{
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(std::filesystem::path(f.getFullPathName().toStdString()), ec);
    return ec ? std::filesystem::path() : p;
}
} // namespace script_expansion_reference_cpp

// Registers each script method under its name. A new method needs a member, a wrapper and a line
// here; without the line scripts can't call it. The 0 passed to the base matches that no constants
// are added.
ScriptExpansionReference::ScriptExpansionReference(ProcessorWithScriptingContent* p, Expansion* e)
    : ConstScriptingObject(p, 0), expansion(e)
{
    using W = script_expansion_reference_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getSampleMapList"), W::getSampleMapList);
    addFunction(RUNA_API_NAME("getImageList"), W::getImageList);
    addFunction(RUNA_API_NAME("getAudioFileList"), W::getAudioFileList);
    addFunction(RUNA_API_NAME("getMidiFileList"), W::getMidiFileList);
    addFunction(RUNA_API_NAME("getDataFileList"), W::getDataFileList);
    addFunction(RUNA_API_NAME("getUserPresetList"), W::getUserPresetList);
    addFunction(RUNA_API_NAME("getProperties"), W::getProperties);
    addFunction(RUNA_API_NAME("loadDataFile"), W::loadDataFile);
    addFunction(RUNA_API_NAME("writeDataFile"), W::writeDataFile);
    addFunction(RUNA_API_NAME("getRootFolder"), W::getRootFolder);
    addFunction(RUNA_API_NAME("getExpansionType"), W::getExpansionType);
    addFunction(RUNA_API_NAME("getWildcardReference"), W::getWildcardReference);
    addFunction(RUNA_API_NAME("setSampleFolder"), W::setSampleFolder);
    addFunction(RUNA_API_NAME("getSampleFolder"), W::getSampleFolder);
    addFunction(RUNA_API_NAME("rebuildUserPresets"), W::rebuildUserPresets);
    addFunction(RUNA_API_NAME("setAllowDuplicateSamples"), W::setAllowDuplicateSamples);
    addFunction(RUNA_API_NAME("unloadExpansion"), W::unloadExpansion);
}

ScriptExpansionReference::~ScriptExpansionReference() = default;

juce::var ScriptExpansionReference::listPool(FileHandlerBase::SubDirectory type, bool reload) const
{
    using namespace script_expansion_reference_cpp;

    auto* e = expansion.get();

    // A missing pool collection is handled like a deleted expansion: the same message and a void
    // result instead of an array.
    if (e == nullptr || e->getPoolCollection() == nullptr)
    {
        reportObjectError(this, deletedText);
        return {};
    }

    auto& pools = *e->getPoolCollection();

    switch (type)
    {
    case FileHandlerBase::SampleMaps:
        // Only sample maps lose their ".xml" ending; the other kinds keep the full reference
        // string.
        return referenceStrings(&pools.getSampleMapPool(), reload, true);
    case FileHandlerBase::Images:
        return referenceStrings(&pools.getImagePool(), reload, false);
    case FileHandlerBase::AudioFiles:
        return referenceStrings(&pools.getAudioFilePool(), reload, false);
    case FileHandlerBase::MidiFiles:
        return referenceStrings(&pools.getMidiFilePool(), reload, false);
    default:
        // Any type without its own case ends up here. This pool is passed as a pointer and may be
        // null, which referenceStrings turns into an empty list.
        return referenceStrings(pools.getAdditionalDataPool(), reload, false);
    }
}

juce::var ScriptExpansionReference::getSampleMapList() const
{
    return listPool(FileHandlerBase::SampleMaps, false);
}

juce::var ScriptExpansionReference::getImageList() const
{
    // Images and audio files are loaded from the folder before listing, while sample maps, MIDI
    // files and data files are listed as the pool holds them at the moment.
    return listPool(FileHandlerBase::Images, true);
}

juce::var ScriptExpansionReference::getAudioFileList() const
{
    return listPool(FileHandlerBase::AudioFiles, true);
}

juce::var ScriptExpansionReference::getMidiFileList() const
{
    return listPool(FileHandlerBase::MidiFiles, false);
}

juce::var ScriptExpansionReference::getDataFileList() const
{
    return listPool(FileHandlerBase::AdditionalSourceCode, false);
}

juce::var ScriptExpansionReference::getUserPresetList() const
{
    auto* e = expansion.get();

    if (e == nullptr)
    {
        reportObjectError(this, script_expansion_reference_cpp::deletedText);
        return {};
    }

    juce::Array<juce::var> result;
    const auto folder = e->getSubDirectory(FileHandlerBase::UserPresets);

    // An expansion without a preset folder is no error: the script gets an empty array, unlike the
    // void result for a deleted expansion.
    if (!folder.isDirectory())
        return result;

    for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*.preset"))
    {
        // Forward slashes on each platform keep the names portable: "Pads\Warm.preset" becomes
        // "Pads/Warm.preset" and, after the cut below, "Pads/Warm".
        auto path = f.getRelativePathFrom(folder).replaceCharacter('\\', '/');
        const auto end = path.toLowerCase().lastIndexOf(".preset");
        result.add(end >= 0 ? path.substring(0, end) : path);
    }

    return result;
}

juce::var ScriptExpansionReference::getProperties() const
{
    auto* e = expansion.get();
    // A deleted expansion gives a void var here without an error message, unlike the list methods.
    return e != nullptr ? e->getPropertyObject() : juce::var();
}

// Checks in two stages: first the path as text, then the real location on disk. The text checks
// alone can't see links, and callers must treat an empty File as a refusal.
juce::File ScriptExpansionReference::getFileInside(const juce::File& folder, const juce::String& relativePath)
{
    using namespace script_expansion_reference_cpp;

    // An empty path is refused too, since it would name the folder itself and not a file in it.
    if (folder == juce::File() || relativePath.isEmpty() || juce::File::isAbsolutePath(relativePath))
        return {};

    // Both separators split the path, so "a\..\b" is caught on platforms where the backslash is no
    // separator. Only a whole part counts: "a..b.json" passes, while "a/../b.json" is refused
    // although it would stay inside.
    for (const auto& part : juce::StringArray::fromTokens(relativePath, "/\\", ""))
        if (part == "..")
            return {};

    const auto f = Platform::getChildFile(folder, relativePath);

    if (!Platform::isBelow(f, folder))
        return {};

    // links below the folder may point anywhere: compare the real paths
    const auto real = resolved(f);
    const auto realFolder = resolved(folder);

    // A path that can't be resolved can't be compared, so it is refused instead of let through.
    if (real.empty() || realFolder.empty())
        return {};

    // For a real folder /data/exp, the file /data/exp/a.json gives "a.json" and is accepted, while
    // /data/other/a.json gives "../other/a.json" and is refused by its first part. Paths with no
    // common root give an empty result.
    const auto rel = real.lexically_relative(realFolder);

    if (rel.empty() || *rel.begin() == "..")
        return {};

    // The unresolved path is returned, so the caller keeps working with names below the folder it
    // passed in.
    return f;
}

juce::var ScriptExpansionReference::loadDataFile(const juce::String& relativePath) const
{
    auto* e = expansion.get();

    if (e == nullptr)
        return {};

    // Expansions that aren't file based are read through the pool; file-based ones are read from
    // the folder further down.
    if (e->getExpansionType() != Expansion::FileBased)
    {
        auto* pools = e->getPoolCollection();
        auto* pool = pools != nullptr ? pools->getAdditionalDataPool() : nullptr;

        if (pool == nullptr)
            return {};

        const auto wildcard = e->getWildcardReference();
        // The pool reference needs the expansion's wildcard in front. It is added only when
        // missing, so a script may pass either a bare relative path or the result of
        // getWildcardReference.
        const auto text = relativePath.startsWith(wildcard) ? relativePath : wildcard + relativePath;
        auto entry =
            pool->loadFromReference(PoolReference(pool, text, FileHandlerBase::AdditionalSourceCode), CacheWeak);

        if (auto* data = entry.getData())
        {
            juce::var result;
            const auto& text = *data->get();
            // The depth is tested before parsing because the parser recurses for each nested
            // level; a later test would come after the stack was used.
            const auto r = JsonReader::nestsDeeperThan(text, ScriptingObjects::ScriptFile::MaximumJsonDepth)
                               ? juce::Result::fail("nested too deeply")
                               : juce::JSON::parse(text, result);

            if (r.failed())
            {
                reportObjectError(this, "Error at parsing JSON: " + r.getErrorMessage());
                return {};
            }

            return result;
        }

        return {};
    }

    const auto f = getFileInside(e->getSubDirectory(FileHandlerBase::AdditionalSourceCode), relativePath);

    // Also covers a refused path, since an empty File doesn't exist as a file.
    if (!f.existsAsFile())
        return {};

    // well-formed UTF-8 only, and no nesting that would exhaust the stack
    const auto text = juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptFile>(
                          new ScriptingObjects::ScriptFile(getScriptProcessor(), f))
                          ->loadAsString();

    if (JsonReader::nestsDeeperThan(text, ScriptingObjects::ScriptFile::MaximumJsonDepth))
        return {};

    // Malformed JSON gives a void var without a message here, while the pool branch above reports
    // the parse error to the script.
    return juce::JSON::parse(text);
}

bool ScriptExpansionReference::writeDataFile(const juce::String& relativePath, const juce::var& dataToWrite) const
{
    auto* e = expansion.get();

    if (e == nullptr)
        return false;

    // The data folder must exist already; only folders below it are created on demand.
    const auto folder = e->getSubDirectory(FileHandlerBase::AdditionalSourceCode);

    if (!folder.isDirectory())
        return false;

    const auto f = getFileInside(folder, relativePath);

    // createDirectory also makes missing parents, so "a/b/c.json" works in an empty data folder.
    // It runs only after the path was accepted and isn't a directory.
    if (f == juce::File() || f.isDirectory() || !f.getParentDirectory().createDirectory().wasOk())
        return false;

    // the parent may have been created through a link: check once more
    if (getFileInside(folder, relativePath) != f)
        return false;

    // Writes indented JSON with up to 15 decimal places, as UTF-8 without a byte order mark and
    // with "\n" line ends on each platform.
    return f.replaceWithText(juce::JSON::toString(dataToWrite, false, 15), false, false, "\n");
}

juce::var ScriptExpansionReference::getRootFolder() const
{
    auto* e = expansion.get();

    if (e == nullptr)
    {
        reportObjectError(this, script_expansion_reference_cpp::deletedText);
        return {};
    }

    return juce::var(new ScriptingObjects::ScriptFile(getScriptProcessor(), e->getRootFolder()));
}

int ScriptExpansionReference::getExpansionType() const
{
    auto* e = expansion.get();
    // -1 lies apart from the enum values and tells the script that the expansion is gone.
    return e != nullptr ? static_cast<int>(e->getExpansionType()) : -1;
}

juce::String ScriptExpansionReference::getWildcardReference(const juce::String& relativePath) const
{
    auto* e = expansion.get();
    // Plain joining: neither the form of the path nor the existence of the file is checked.
    return e != nullptr ? e->getWildcardReference() + relativePath : juce::String();
}

bool ScriptExpansionReference::setSampleFolder(const juce::var& newSampleFolder)
{
    auto* e = expansion.get();
    // Only a file object is accepted. A path string has no object behind it, so the cast gives
    // null and the call returns false.
    auto* file = dynamic_cast<ScriptingObjects::ScriptFile*>(newSampleFolder.getObject());

    if (e == nullptr || file == nullptr)
        return false;

    const auto folder = file->getFile();

    if (!folder.isDirectory())
        reportObjectError(this, folder.getFullPathName() + " is not an existing directory");

    // False here means that nothing changed: the folder is the current one already, and no link
    // file is written.
    if (folder == e->getSubDirectory(FileHandlerBase::Samples))
        return false;

    // The samples stay where they are; the expansion gets a link file to the folder.
    // checkSubDirectories has to follow, so that it looks at the folders with the new link in
    // place.
    e->createLinkFile(FileHandlerBase::Samples, folder);
    e->checkSubDirectories();
    return true;
}

juce::var ScriptExpansionReference::getSampleFolder() const
{
    auto* e = expansion.get();

    if (e == nullptr)
        return {};

    return juce::var(
        new ScriptingObjects::ScriptFile(getScriptProcessor(), e->getSubDirectory(FileHandlerBase::Samples)));
}

juce::Result ScriptExpansionReference::extractUserPresets(const juce::ValueTree& packageTree,
                                                          const juce::File& userPresetFolder)
{
    // A missing child gives an invalid tree, whose property reads as an empty string. A package
    // without presets therefore ends as a success below.
    const auto text = packageTree.getChildWithName("UserPresets").getProperty("Data").toString();

    if (text.isEmpty())
        return juce::Result::ok();

    juce::MemoryBlock block;

    // This is JUCE's own Base64 form, with the byte count and a dot before the data, so text from
    // a standard encoder isn't accepted.
    if (!block.fromBase64Encoding(text))
        return juce::Result::fail("The user presets of the package can't be decoded");

    juce::ValueTree presets;
    zstd::ZCompressor<UserPresetDictionaryProvider> compressor(2, 19);

    // The dictionary type must be the one the data was compressed with, or the expansion fails and
    // its error goes to the caller.
    if (const auto r = compressor.expand(block, presets); r.failed())
        return r;

    // Tested before the folder is created, so a package with no presets leaves no empty folder
    // behind.
    if (!presets.isValid() || presets.getNumChildren() == 0)
        return juce::Result::ok();

    if (const auto r = userPresetFolder.createDirectory(); r.failed())
        return r;

    // entries with names that leave the folder are skipped
    UserPresetHelpers::extractUserPresets(presets, userPresetFolder);
    return juce::Result::ok();
}

bool ScriptExpansionReference::rebuildUserPresets()
{
    auto* e = expansion.get();

    // Only an intermediate expansion goes on to read a package tree; for other types the call
    // changes nothing and returns false without a message.
    if (e == nullptr || e->getExpansionType() != Expansion::Intermediate)
        return false;

    juce::ValueTree packageTree;

    if (const auto r = e->loadPackageDataTree(packageTree); r.failed())
    {
        reportObjectError(this, r.getErrorMessage());
        return false;
    }

    auto folder = e->getSubDirectory(FileHandlerBase::UserPresets);

    // Without a known preset folder the default place below the root is used; extractUserPresets
    // creates it when there are presets to write.
    if (folder == juce::File())
        folder = e->getRootFolder().getChildFile("UserPresets");

    const auto r = extractUserPresets(packageTree, folder);

    if (r.failed())
    {
        reportObjectError(this, r.getErrorMessage());
        return false;
    }

    // a package expansion finds the folder once it exists
    e->checkSubDirectories();

    // True means that no step failed. A package that carries no presets gets here as well.
    return true;
}

void ScriptExpansionReference::setAllowDuplicateSamples(bool shouldAllowDuplicates)
{
    auto* e = expansion.get();
    auto* pools = e != nullptr ? e->getPoolCollection() : nullptr;

    // Does nothing, without a message, when the expansion, its pools or the sampler pool are
    // missing.
    if (auto* pool = pools != nullptr ? pools->getSamplerSoundPool() : nullptr)
        pool->setAllowDuplicateSamples(shouldAllowDuplicates);
}

// The handler does the unloading. This object owns nothing of the expansion, so it remains valid
// and later calls go by what the weak reference holds then.
void ScriptExpansionReference::unloadExpansion()
{
    if (auto* e = expansion.get())
        if (auto* mc = e->getMainController())
            mc->getExpansionHandler().unloadExpansion(e);
}

} // namespace runa

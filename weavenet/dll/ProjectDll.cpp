/*
 * Opens a compiled-node library from a configured folder, looks up its exported functions by name
 * and wraps them in methods. The constructor runs the load once and leaves the outcome in
 * loadResult; the member pointers are assigned only after the required names have been found. The
 * forwarding methods test isLoaded() first and otherwise return a neutral value. The destructor
 * clears the pointers before it closes the library they point into.
 */
#include "weavenet/dll/ProjectDll.h"

#include "weavenet/hosting/OpaqueNode.h"

namespace weavenet
{
namespace dll
{

namespace project_dll_detail
{
// The position of a name is the index load() uses when it casts the pointer. Changing the order
// here without changing the casts would call a function through the wrong signature.
const char* const functionNames[ProjectDll::NumFunctions] = {
    "getHash",           "getWrapperType", "getNumNodes", "getNodeId",        "initOpaqueNode",      "deInitOpaqueNode",
    "getNumDataObjects", "getError",       "clearError",  "isThirdPartyNode", "getDllVersionCounter"};

// The version counter has to stay last: the loop over the required functions stops just before
// this index.
constexpr int versionFunctionIndex = ProjectDll::NumFunctions - 1;

// Returns the file itself when it is no link. After 16 steps the result may still be a link, which
// load() tests for.
juce::File followLinks(juce::File f)
{
    // a bounded walk, so a loop of links ends
    for (int i = 0; i < 16 && f.isSymbolicLink(); ++i)
        f = f.getLinkedTarget();

    return f;
}
} // namespace project_dll_detail

ProjectDll::ProjectDll(const LoadSettings& settings, const juce::String& libraryFileName)
    : loadResult(juce::Result::fail("Can't find DLL file " + libraryFileName))
{
    load(settings, libraryFileName);
}

ProjectDll::~ProjectDll()
{
    clearFunctions();

    if (library != nullptr)
        library->close();

    library = nullptr;
}

const char* ProjectDll::getFunctionName(int index) noexcept
{
    return juce::isPositiveAndBelow(index, NumFunctions) ? project_dll_detail::functionNames[index] : "";
}

// "nodes.dll" passes, while "sub/nodes.dll" and "C:nodes.dll" fail. Two dots in a row are refused
// anywhere, so "a..b.dll" fails too.
bool ProjectDll::isValidLibraryName(const juce::String& name)
{
    if (name.isEmpty() || name.contains("..") || juce::File::isAbsolutePath(name))
        return false;

    return !name.containsAnyOf("/\\:");
}

void ProjectDll::load(const LoadSettings& settings, const juce::String& libraryFileName)
{
    const auto folder = settings.folder;

    if (folder == juce::File())
    {
        loadResult = juce::Result::fail("No DLL folder is set");
        return;
    }

    if (!isValidLibraryName(libraryFileName))
    {
        loadResult = juce::Result::fail("Invalid DLL name \"" + libraryFileName +
                                        "\": only a file name inside the DLL folder is allowed");
        return;
    }

    // The name has to be checked before this call, because getChildFile() returns an absolute path
    // as it is and resolves ".." out of the folder.
    const auto file = folder.getChildFile(libraryFileName);
    // Set ahead of the tests below, so a missing file and a failed open both return with this
    // message.
    loadResult = juce::Result::fail("Can't find DLL file " + file.getFullPathName());

    if (!file.existsAsFile())
        return;

    // a link may stay inside the folder, never lead out of it; a chain too
    // long to follow to its end is refused as well
    const auto linkTarget = project_dll_detail::followLinks(file);
    const auto target = linkTarget.getParentDirectory();

    // The target's parent must be the folder itself, so a link into a subfolder is refused as
    // well. The second comparison accepts a DLL folder that is itself a link, where the target is
    // given by the folder's real path.
    if (linkTarget.isSymbolicLink() || (target != folder && target != project_dll_detail::followLinks(folder)))
    {
        loadResult = juce::Result::fail("Invalid DLL name \"" + libraryFileName +
                                        "\": only a file name inside the DLL folder is allowed");
        return;
    }

    library = std::make_unique<juce::DynamicLibrary>();

    if (!library->open(file.getFullPathName()))
    {
        clearFunctions();
        library->close();
        library = nullptr;
        return;
    }

    // Provisional: a missing function or a wrong version below turns it into a failure again.
    loadResult = juce::Result::ok();

    // Collected locally first, so a library that lacks a required function never gets a partly
    // filled set of member pointers.
    void* functions[NumFunctions] = {};

    for (int i = 0; i < project_dll_detail::versionFunctionIndex; ++i)
    {
        functions[i] = library->getFunction(project_dll_detail::functionNames[i]);

        if (functions[i] == nullptr)
        {
            loadResult =
                juce::Result::fail("Can't find function " + juce::String(project_dll_detail::functionNames[i]) +
                                   "() in " + file.getFileName());
            clearFunctions();
            return;
        }
    }

    // Looked up outside the loop, so its absence is reported as a version mismatch and not as a
    // missing function.
    functions[project_dll_detail::versionFunctionIndex] =
        library->getFunction(project_dll_detail::functionNames[project_dll_detail::versionFunctionIndex]);

    getHashFunction = reinterpret_cast<GetHashFunction>(functions[0]);
    getWrapperTypeFunction = reinterpret_cast<GetWrapperTypeFunction>(functions[1]);
    getNumNodesFunction = reinterpret_cast<GetNumNodesFunction>(functions[2]);
    getNodeIdFunction = reinterpret_cast<GetNodeIdFunction>(functions[3]);
    initOpaqueNodeFunction = reinterpret_cast<InitOpaqueNodeFunction>(functions[4]);
    deInitOpaqueNodeFunction = reinterpret_cast<DeInitOpaqueNodeFunction>(functions[5]);
    getNumDataObjectsFunction = reinterpret_cast<GetNumDataObjectsFunction>(functions[6]);
    getErrorFunction = reinterpret_cast<GetErrorFunction>(functions[7]);
    clearErrorFunction = reinterpret_cast<ClearErrorFunction>(functions[8]);
    isThirdPartyNodeFunction = reinterpret_cast<IsThirdPartyNodeFunction>(functions[9]);
    getDllVersionCounterFunction = reinterpret_cast<GetDllVersionCounterFunction>(functions[10]);

    // The null test must come first, as the lookup above may have found nothing to call.
    if (getDllVersionCounterFunction == nullptr || getDllVersionCounterFunction() != RequiredVersion)
        loadResult = juce::Result::fail(
            "DLL Version mismatch. The DLL API has changed Reexport your nodes in order to use the dll.");
}

void ProjectDll::clearFunctions() noexcept
{
    getHashFunction = nullptr;
    getWrapperTypeFunction = nullptr;
    getNumNodesFunction = nullptr;
    getNodeIdFunction = nullptr;
    initOpaqueNodeFunction = nullptr;
    deInitOpaqueNodeFunction = nullptr;
    getNumDataObjectsFunction = nullptr;
    getErrorFunction = nullptr;
    clearErrorFunction = nullptr;
    isThirdPartyNodeFunction = nullptr;
    getDllVersionCounterFunction = nullptr;
}

std::int32_t ProjectDll::getNumNodes() const
{
    // A negative count from the library becomes 0.
    return isLoaded() ? juce::jmax(0, getNumNodesFunction()) : 0;
}

juce::String ProjectDll::getNodeId(std::int32_t index) const
{
    if (!isLoaded())
        return {};

    // one spare byte keeps the text terminated whatever the library writes
    char buffer[NodeIdBufferSize + 1] = {};
    // The library's return value is taken as the text length and limited to the buffer size: a
    // negative one gives an empty String, a larger one is cut.
    const auto numChars = juce::jlimit(0, NodeIdBufferSize, (int)getNodeIdFunction(index, buffer));
    return juce::String::fromUTF8(buffer, numChars);
}

bool ProjectDll::initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic)
{
    if (!isLoaded() || n == nullptr)
        return false;

    initOpaqueNodeFunction(n, index, polyphonic);

    // Queried after the library's init call, so these counts replace whatever that call left in
    // the node.
    for (int i = 0; i < OpaqueNode::NumDataTypes; ++i)
        n->numDataObjects[i] = getNumDataObjectsFunction(index, i);

    return true;
}

void ProjectDll::deInitOpaqueNode(OpaqueNode* n)
{
    if (isLoaded() && n != nullptr)
        deInitOpaqueNodeFunction(n);
}

std::int32_t ProjectDll::getNumDataObjects(std::int32_t index, std::int32_t dataType) const
{
    return isLoaded() ? getNumDataObjectsFunction(index, dataType) : 0;
}

std::int32_t ProjectDll::getWrapperType(std::int32_t index) const
{
    return isLoaded() ? getWrapperTypeFunction(index) : 0;
}

std::int32_t ProjectDll::getHash(std::int32_t index) const
{
    return isLoaded() ? getHashFunction(index) : 0;
}

// The index is passed on as given; DynamicLibraryHostFactory does the range test before it calls
// this.
bool ProjectDll::isThirdPartyNode(std::int32_t index) const
{
    return isLoaded() && isThirdPartyNodeFunction(index);
}

// Covers errors of a loaded library only. The reason for a failed load is kept in loadResult, and
// this then returns a default Error.
Error ProjectDll::getError() const
{
    return isLoaded() ? Error(getErrorFunction()) : Error();
}

void ProjectDll::clearError()
{
    if (isLoaded())
        clearErrorFunction();
}

} // namespace dll
} // namespace weavenet

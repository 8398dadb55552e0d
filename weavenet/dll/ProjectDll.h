#pragma once

#include "weavenet/core/Error.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace weavenet
{

class OpaqueNode;

namespace dll
{

/** A compiled-node library loaded from disk.

    A library is native code, so it is only ever loaded by file name from the
    folder its load settings name: a name with a path separator, a drive, or
    "..", or one that leads out of the folder through a link, is refused and
    nothing is opened.

    On load the eleven exported functions are looked up and the library's
    API version is checked; the outcome stays readable through
    getLoadResult(). Every forwarding call does nothing (or answers 0, an
    empty String or false) unless the load succeeded.
*/
class ProjectDll : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ProjectDll>;

    /** The library API version a library must report. */
    static constexpr int RequiredVersion = 3;

    static constexpr int NumFunctions = 11;

    /** The size of the buffer a library writes a node id into. */
    static constexpr int NodeIdBufferSize = 256;

    /** Where libraries may be loaded from. Nothing loads while no folder is
        set. */
    struct LoadSettings
    {
        juce::File folder;
    };

    /** Loads the library of that file name from the settings' folder. */
    ProjectDll(const LoadSettings& settings, const juce::String& libraryFileName);

    /** Closes the library. */
    ~ProjectDll() override;

    /** The names the library must export, in look-up order. */
    static const char* getFunctionName(int index) noexcept;

    /** True when the text may name a library inside the folder: a plain file
        name without separators, drive or "..". */
    static bool isValidLibraryName(const juce::String& name);

    juce::Result getLoadResult() const { return loadResult; }
    bool isLoaded() const noexcept { return loadResult.wasOk(); }

    std::int32_t getNumNodes() const;
    juce::String getNodeId(std::int32_t index) const;

    /** Fills the node and sets its data object counts; true when loaded. */
    bool initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic);
    void deInitOpaqueNode(OpaqueNode* n);

    std::int32_t getNumDataObjects(std::int32_t index, std::int32_t dataType) const;
    std::int32_t getWrapperType(std::int32_t index) const;
    std::int32_t getHash(std::int32_t index) const;
    bool isThirdPartyNode(std::int32_t index) const;

    /** The library's error; code 0 when not loaded. */
    Error getError() const;
    void clearError();

private:
    using GetHashFunction = std::int32_t (*)(std::int32_t);
    using GetWrapperTypeFunction = std::int32_t (*)(std::int32_t);
    using GetNumNodesFunction = std::int32_t (*)();
    using GetNodeIdFunction = std::int32_t (*)(std::int32_t, char*);
    using InitOpaqueNodeFunction = void (*)(OpaqueNode*, std::int32_t, bool);
    using DeInitOpaqueNodeFunction = void (*)(OpaqueNode*);
    using GetNumDataObjectsFunction = std::int32_t (*)(std::int32_t, std::int32_t);
    using GetErrorFunction = ErrorC (*)();
    using ClearErrorFunction = void (*)();
    using IsThirdPartyNodeFunction = bool (*)(std::int32_t);
    using GetDllVersionCounterFunction = std::int32_t (*)();

    void load(const LoadSettings& settings, const juce::String& libraryFileName);
    void clearFunctions() noexcept;

    juce::Result loadResult;

    // the same order as getFunctionName()
    GetHashFunction getHashFunction = nullptr;
    GetWrapperTypeFunction getWrapperTypeFunction = nullptr;
    GetNumNodesFunction getNumNodesFunction = nullptr;
    GetNodeIdFunction getNodeIdFunction = nullptr;
    InitOpaqueNodeFunction initOpaqueNodeFunction = nullptr;
    DeInitOpaqueNodeFunction deInitOpaqueNodeFunction = nullptr;
    GetNumDataObjectsFunction getNumDataObjectsFunction = nullptr;
    GetErrorFunction getErrorFunction = nullptr;
    ClearErrorFunction clearErrorFunction = nullptr;
    IsThirdPartyNodeFunction isThirdPartyNodeFunction = nullptr;
    GetDllVersionCounterFunction getDllVersionCounterFunction = nullptr;

    std::unique_ptr<juce::DynamicLibrary> library;

    JUCE_DECLARE_NON_COPYABLE(ProjectDll)
};

} // namespace dll
} // namespace weavenet

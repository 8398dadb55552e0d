#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace runa
{
class RunaEvent;
}

namespace kolt
{
struct ExternalData;
}

namespace runtime_target
{
struct connection;
}

namespace weavenet
{

class NodeBase;

/** The type-erased home of a compiled DSP node.

    A creator sizes the storage with allocateObjectSpace(), constructs the
    node object at getObjectPtr(), and fills the table of plain function
    pointers, the flags, the channel count, the parameter list and the data
    object counts. The host then only calls through the table; it never knows
    the object's type.

    Compiled libraries fill the same layout, so the fields below, their order
    and their widths are a binary interface and must not change. The node has
    no lock of its own: its host guards every call.
*/
class OpaqueNode
{
public:
    using MonoFrame = std::array<float, 1>;
    using StereoFrame = std::array<float, 2>;

    using EventFunction = void (*)(void* object, runa::RunaEvent& e);
    using DestroyFunction = void (*)(void* object);
    using PrepareFunction = void (*)(void* object, PrepareSpecs* specs);
    using ResetFunction = void (*)(void* object);
    using ProcessFunction = void (*)(void* object, ProcessData& data);
    using MonoFrameFunction = void (*)(void* object, MonoFrame& frame);
    using StereoFrameFunction = void (*)(void* object, StereoFrame& frame);
    using InitialiseFunction = void (*)(void* object, NodeBase* hostNode);
    using ExternalDataFunction = void (*)(void* object, const kolt::ExternalData& data, std::int32_t index);
    using RuntimeTargetFunction = void (*)(void* object, bool add, const runtime_target::connection& c);
    using ModulationFunction = std::int32_t (*)(void* object, double& value);

    static constexpr int InlineStorageSize = 128;
    static constexpr int ObjectAlignment = 16;
    static constexpr int NumDataTypes = 5;

    OpaqueNode();
    virtual ~OpaqueNode();

    /** Sizes the storage for an object of that many bytes: below 128 bytes
        inside the node, else in a zero-filled heap block. The object pointer
        is always 16-byte aligned. */
    void allocateObjectSpace(std::int32_t size);

    /** Runs the destroy entry on the object, releases its storage, clears the
        parameters and empties the destroy entry. Does nothing on an empty node. */
    void destroyObject();

    /** Makes the node host one new object of node class T: the old object
        is destroyed, the storage sized, T built in it, and the table, the
        description, the flags, the channel count (-1) and T's parameters
        filled. The tail, suspend, runtime-target and data-count fields keep
        their values. A T whose constructor or parameter builder throws
        leaves the node empty and the exception passes on.

        Defined with the callback adaptors in weavenet/callbacks/StaticCallbacks.h. */
    template <class T>
    void create();

    void* getObjectPtr() const noexcept { return objectPtr; }
    std::uint64_t getObjectSize() const noexcept { return objectSize; }

    /** Calls prepare and then reset when the prepare entry is set. */
    void prepare(PrepareSpecs* specs);

    // An unfilled node (a library entry that gave no object) leaves audio
    // and events alone.
    void process(ProcessData& data)
    {
        if (processFunc != nullptr)
            processFunc(objectPtr, data);
    }

    void processMonoFrame(MonoFrame& frame)
    {
        if (monoFrameFunc != nullptr)
            monoFrameFunc(objectPtr, frame);
    }

    void processStereoFrame(StereoFrame& frame)
    {
        if (stereoFrameFunc != nullptr)
            stereoFrameFunc(objectPtr, frame);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        if (eventFunc != nullptr)
            eventFunc(objectPtr, e);
    }

    /** Calls the reset entry when it is set. */
    void reset();

    /** Call their entries when they are set, else do nothing. */
    void setExternalData(const kolt::ExternalData& data, std::int32_t index);
    void connectToRuntimeTarget(bool add, const runtime_target::connection& c);

    /** True when the modulation entry wrote a new value. */
    bool handleModulation(double& value);

    /** Appends copies of the descriptions, in index order. */
    void getParameterDescriptions(ParameterDescriptionList& list) const;

    /** Replaces the descriptions with those of the list, sorted by index. */
    void fillParameterList(const ParameterDescriptionList& list);

    const ParameterDescriptionList& getParameterList() const noexcept { return parameters; }

    std::int32_t getNumParameters() const noexcept { return numParameters; }
    std::int32_t getNumChannels() const noexcept { return numChannels; }
    std::int32_t getNumDataObjects(int dataType) const noexcept
    {
        return dataType >= 0 && dataType < NumDataTypes ? numDataObjects[dataType] : 0;
    }

    // The binary layout. Creators write the table, the flags and the counts;
    // the storage fields belong to allocateObjectSpace() and destroyObject().

    juce::String description;
    void* auxObject = nullptr;
    void* objectPtr = nullptr;
    std::uint64_t objectSize = 0;
    std::uint8_t inlineStorage[InlineStorageSize + ObjectAlignment] = {};
    void* heapBlock = nullptr;

    bool isPoly = false;
    bool canBePolyphonic = false;
    bool hasTail = true;
    bool canBeSuspended = false;

    EventFunction eventFunc = nullptr;
    DestroyFunction destructFunc = nullptr;
    PrepareFunction prepareFunc = nullptr;
    ResetFunction resetFunc = nullptr;
    ProcessFunction processFunc = nullptr;
    MonoFrameFunction monoFrameFunc = nullptr;
    StereoFrameFunction stereoFrameFunc = nullptr;
    InitialiseFunction initFunc = nullptr;
    ExternalDataFunction externalDataFunc = nullptr;
    RuntimeTargetFunction runtimeTargetFunc = nullptr;
    ModulationFunction modFunc = nullptr;

    ParameterDescriptionList parameters;

    bool processesEvents = false;
    bool hasModOutput = false;
    std::int32_t numChannels = -1;
    std::int32_t numParameters = 0;
    std::int32_t numDataObjects[NumDataTypes] = {};

private:
    void releaseStorage() noexcept;

    JUCE_DECLARE_NON_COPYABLE(OpaqueNode)
};

} // namespace weavenet

#include "weavenet/hosting/OpaqueNode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace weavenet
{

OpaqueNode::OpaqueNode() = default;

OpaqueNode::~OpaqueNode()
{
    destroyObject();
    parameters.clear();
    releaseStorage();
}

void OpaqueNode::allocateObjectSpace(std::int32_t size)
{
    const auto newSize = static_cast<std::uint64_t>(std::max<std::int32_t>(size, 0));

    if (newSize == objectSize)
        return;

    void* start = nullptr;

    if (newSize < static_cast<std::uint64_t>(InlineStorageSize))
    {
        std::free(heapBlock);
        heapBlock = nullptr;
        start = inlineStorage;
    }
    else
    {
        auto* block = std::calloc(static_cast<size_t>(newSize) + ObjectAlignment, 1);

        if (block == nullptr)
            throw std::bad_alloc();

        std::free(heapBlock);
        heapBlock = block;
        start = block;
    }

    objectSize = newSize;

    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const auto aligned = (address + (ObjectAlignment - 1)) & ~static_cast<std::uintptr_t>(ObjectAlignment - 1);
    objectPtr = reinterpret_cast<void*>(aligned);
}

void OpaqueNode::releaseStorage() noexcept
{
    std::free(heapBlock);
    heapBlock = nullptr;
    std::memset(inlineStorage, 0, sizeof(inlineStorage));
    objectPtr = nullptr;
    objectSize = 0;
}

void OpaqueNode::destroyObject()
{
    if (destructFunc == nullptr || objectPtr == nullptr)
        return;

    destructFunc(objectPtr);
    releaseStorage();
    parameters.clear();
    numParameters = 0;
    destructFunc = nullptr;
}

void OpaqueNode::prepare(PrepareSpecs* specs)
{
    if (prepareFunc == nullptr)
        return;

    prepareFunc(objectPtr, specs);

    if (resetFunc != nullptr)
        resetFunc(objectPtr);
}

void OpaqueNode::reset()
{
    if (resetFunc != nullptr)
        resetFunc(objectPtr);
}

void OpaqueNode::setExternalData(const kolt::ExternalData& data, std::int32_t index)
{
    if (externalDataFunc != nullptr)
        externalDataFunc(objectPtr, data, index);
}

void OpaqueNode::connectToRuntimeTarget(bool add, const runtime_target::connection& c)
{
    if (runtimeTargetFunc != nullptr)
        runtimeTargetFunc(objectPtr, add, c);
}

bool OpaqueNode::handleModulation(double& value)
{
    return modFunc != nullptr && modFunc(objectPtr, value) > 0;
}

void OpaqueNode::getParameterDescriptions(ParameterDescriptionList& list) const
{
    list.ensureStorageAllocated(list.size() + parameters.size());

    for (const auto& p : parameters)
        list.add(p);
}

void OpaqueNode::fillParameterList(const ParameterDescriptionList& list)
{
    ParameterDescriptionList sorted(list);

    if (sorted.size() >= 2)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ParameterDescription& a, const ParameterDescription& b)
                         { return a.index < b.index; });

    numParameters = sorted.size();
    parameters.clearQuick();
    parameters.ensureStorageAllocated(sorted.size());

    for (const auto& p : sorted)
        parameters.add(p);
}

} // namespace weavenet

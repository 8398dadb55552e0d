#pragma once

// Builds a node class of the node library inside an opaque node, as the
// node descriptions' creators do: the object in the node's storage, the
// callbacks the class has, its parameters, and the defaults applied as the
// host applies them.

#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/OpaqueNode.h"

#include <new>
#include <type_traits>

namespace weavenet
{
namespace test
{

template <class T, class = void>
struct HasFrames : std::false_type
{
};

template <class T>
struct HasFrames<T, std::void_t<decltype(std::declval<T&>().processFrame(std::declval<OpaqueNode::MonoFrame&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct HasExternalData : std::false_type
{
};

template <class T>
struct HasExternalData<
    T, std::void_t<decltype(std::declval<T&>().setExternalData(std::declval<const kolt::ExternalData&>(), 0))>>
    : std::true_type
{
};

/** Fills n with a new T and returns it; the parameter defaults are applied. */
template <class T>
T& createNode(OpaqueNode& n, bool isPolyphonic)
{
    n.destroyObject();
    n.allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));
    auto* obj = new (n.getObjectPtr()) T();

    n.destructFunc = [](void* o) { static_cast<T*>(o)->~T(); };
    n.prepareFunc = [](void* o, PrepareSpecs* ps) { static_cast<T*>(o)->prepare(*ps); };
    n.resetFunc = [](void* o) { static_cast<T*>(o)->reset(); };
    n.processFunc = [](void* o, ProcessData& d) { static_cast<T*>(o)->process(d); };

    if constexpr (HasFrames<T>::value)
    {
        n.monoFrameFunc = [](void* o, OpaqueNode::MonoFrame& f) { static_cast<T*>(o)->processFrame(f); };
        n.stereoFrameFunc = [](void* o, OpaqueNode::StereoFrame& f) { static_cast<T*>(o)->processFrame(f); };
    }

    if constexpr (HasExternalData<T>::value)
        n.externalDataFunc = [](void* o, const kolt::ExternalData& d, std::int32_t index)
        { static_cast<T*>(o)->setExternalData(d, index); };

    n.isPoly = isPolyphonic;
    n.numChannels = -1;

    ParameterDescriptionList list;
    obj->createParameters(list);
    n.fillParameterList(list);

    for (const auto& p : n.getParameterList())
        p.call(p.defaultValue);

    return *obj;
}

/** Sets parameter index of a filled node. */
inline void setParameter(OpaqueNode& n, int index, double value)
{
    n.getParameterList()[index].call(value);
}

} // namespace test
} // namespace weavenet

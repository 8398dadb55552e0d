#pragma once

#include "weavenet/callbacks/PendingModulation.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/templates/Mothernode.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace runa
{
class RunaEvent;
}

namespace weavenet
{

class NodeBase;

/** The plain functions of an opaque node's table and of its parameter
    descriptions. Each takes the untyped object address first and calls the
    typed member of node class T; none allocates, locks or throws outside
    prepare.

    A node class offers what it has of:
    - prepare(PrepareSpecs), reset(), process(ProcessData&),
      processFrame(std::array<float, C>&) for C = 1 and 2,
      handleRunaEvent(RunaEvent&), initialise(NodeBase*),
      setExternalData(const kolt::ExternalData&, int), handleModulation(double&),
      createParameters(ParameterDescriptionList&);
    - static getDescription(), and the static flags isPolyphonic,
      isProcessingRunaEvent and isNormalisedModulation.
    What it lacks gets the shared functions below. */
struct StaticCallbacks
{
    /** The empty function of every slot kind. */
    template <class... Args>
    static void noop(void*, Args...) noexcept
    {
    }

    /** The modulation slot of nodes without an output: nothing written. */
    static std::int32_t noModulation(void*, double&) noexcept { return 0; }

    /** Runs the destructor in place; the opaque node owns the storage. */
    template <class T>
    static void destroy(void* obj)
    {
        static_cast<T*>(obj)->~T();
    }

    /** The external-data slot of classes whose data base (`data::base`,
        whose first member after the destructor is setExternalData) receives
        the descriptor itself. */
    template <class T>
    static void forwardToMember1(void* obj, const kolt::ExternalData& d, std::int32_t index)
    {
        static_cast<T*>(obj)->setExternalData(d, index);
        refreshRingBuffer(d);
    }

    /** The initialise slot of classes whose initialise is their second
        member after the destructor (`RunaDspBase`). */
    template <class T>
    static void forwardToMember2(void* obj, NodeBase* n)
    {
        static_cast<T*>(obj)->initialise(n);
    }

    /** Passes a copy of the specs, so the node cannot change the host's. */
    template <class T>
    static void prepare(void* obj, PrepareSpecs* specs)
    {
        PrepareSpecs copy = *specs;
        static_cast<T*>(obj)->prepare(copy);
    }

    template <class T>
    static void reset(void* obj)
    {
        static_cast<T*>(obj)->reset();
    }

    template <class T>
    static void process(void* obj, ProcessData& d) noexcept
    {
        static_cast<T*>(obj)->process(d);
    }

    template <class T>
    static void processMonoFrame(void* obj, OpaqueNode::MonoFrame& f) noexcept
    {
        static_cast<T*>(obj)->processFrame(f);
    }

    template <class T>
    static void processStereoFrame(void* obj, OpaqueNode::StereoFrame& f) noexcept
    {
        static_cast<T*>(obj)->processFrame(f);
    }

    template <class T>
    static void handleRunaEvent(void* obj, runa::RunaEvent& e) noexcept
    {
        static_cast<T*>(obj)->handleRunaEvent(e);
    }

    template <class T>
    static void initialise(void* obj, NodeBase* n)
    {
        static_cast<T*>(obj)->initialise(n);
    }

    /** Hands the descriptor over without a lock (the data slot that calls
        holds the data object's write lock), then gives a ring buffer the
        property object its writer asked for. */
    template <class T>
    static void setExternalData(void* obj, const kolt::ExternalData& d, std::int32_t index)
    {
        static_cast<T*>(obj)->setExternalData(d, index);
        refreshRingBuffer(d);
    }

    template <class T>
    static std::int32_t handleModulation(void* obj, double& v) noexcept
    {
        return static_cast<T*>(obj)->handleModulation(v) ? 1 : 0;
    }

    /** The parameter callback of index P: T::setParameter<P>(value). */
    template <class T, int P>
    static void setParameter(void* obj, double v)
    {
        static_cast<T*>(obj)->template setParameter<P>(v);
    }

    /** Makes a ring buffer's property object the kind its writer asked for. */
    static void refreshRingBuffer(const kolt::ExternalData& d);
};

namespace static_callbacks_detail
{

template <class T, class = void>
struct hasPrepare : std::false_type
{
};
template <class T>
struct hasPrepare<T, std::void_t<decltype(std::declval<T&>().prepare(std::declval<PrepareSpecs&>()))>> : std::true_type
{
};

template <class T, class = void>
struct hasReset : std::false_type
{
};
template <class T>
struct hasReset<T, std::void_t<decltype(std::declval<T&>().reset())>> : std::true_type
{
};

template <class T, class = void>
struct hasProcess : std::false_type
{
};
template <class T>
struct hasProcess<T, std::void_t<decltype(std::declval<T&>().process(std::declval<ProcessData&>()))>> : std::true_type
{
};

template <class T, class Frame, class = void>
struct hasFrame : std::false_type
{
};
template <class T, class Frame>
struct hasFrame<T, Frame, std::void_t<decltype(std::declval<T&>().processFrame(std::declval<Frame&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasEvent : std::false_type
{
};
template <class T>
struct hasEvent<T, std::void_t<decltype(std::declval<T&>().handleRunaEvent(std::declval<runa::RunaEvent&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasInitialise : std::false_type
{
};
template <class T>
struct hasInitialise<T, std::void_t<decltype(std::declval<T&>().initialise(std::declval<NodeBase*>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasExternalData : std::false_type
{
};
template <class T>
struct hasExternalData<
    T, std::void_t<decltype(std::declval<T&>().setExternalData(std::declval<const kolt::ExternalData&>(), 0))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasModulation : std::false_type
{
};
template <class T>
struct hasModulation<T, std::void_t<decltype(std::declval<T&>().handleModulation(std::declval<double&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasParameters : std::false_type
{
};
template <class T>
struct hasParameters<
    T, std::void_t<decltype(std::declval<T&>().createParameters(std::declval<ParameterDescriptionList&>()))>>
    : std::true_type
{
};

template <class T, class = void>
struct hasDescription : std::false_type
{
};
template <class T>
struct hasDescription<T, std::void_t<decltype(T::getDescription())>> : std::true_type
{
};

template <class T, class = void>
struct polyphonicFlag : std::false_type
{
};
template <class T>
struct polyphonicFlag<T, std::void_t<decltype(T::isPolyphonic)>> : std::bool_constant<T::isPolyphonic>
{
};

template <class T, class = void>
struct eventFlag : std::false_type
{
};
template <class T>
struct eventFlag<T, std::void_t<decltype(T::isProcessingRunaEvent)>> : std::bool_constant<T::isProcessingRunaEvent>
{
};

template <class T, class = void>
struct normalisedFlag : std::false_type
{
};
template <class T>
struct normalisedFlag<T, std::void_t<decltype(T::isNormalisedModulation)>>
    : std::bool_constant<T::isNormalisedModulation>
{
};

} // namespace static_callbacks_detail

/** The traits create<T>() reads of a node class. */
template <class T>
struct NodeTraits
{
    static constexpr bool isPolyphonic = static_callbacks_detail::polyphonicFlag<T>::value;
    static constexpr bool isProcessingRunaEvent = static_callbacks_detail::eventFlag<T>::value;
    static constexpr bool isNormalisedModulation = static_callbacks_detail::normalisedFlag<T>::value;
    static constexpr bool isMothernode = std::is_base_of_v<mothernode, T>;

    static juce::String getDescription()
    {
        if constexpr (static_callbacks_detail::hasDescription<T>::value)
            return juce::String(T::getDescription());
        else
            return {};
    }
};

template <class T>
void OpaqueNode::create()
{
    namespace d = static_callbacks_detail;
    using SC = StaticCallbacks;

    destroyObject();

    // emptied first: a constructor that throws leaves nothing to call
    eventFunc = nullptr;
    prepareFunc = nullptr;
    resetFunc = nullptr;
    processFunc = nullptr;
    monoFrameFunc = nullptr;
    stereoFrameFunc = nullptr;
    initFunc = nullptr;
    externalDataFunc = nullptr;
    modFunc = nullptr;
    auxObject = nullptr;
    parameters.clear();
    numParameters = 0;

    allocateObjectSpace(static_cast<std::int32_t>(sizeof(T)));

    T* obj = nullptr;

    try
    {
        obj = new (getObjectPtr()) T();
    }
    catch (...)
    {
        releaseStorage();
        throw;
    }

    try
    {
        ParameterDescriptionList list;

        if constexpr (d::hasParameters<T>::value)
            obj->createParameters(list);

        fillParameterList(list);
    }
    catch (...)
    {
        obj->~T();
        releaseStorage();
        parameters.clear();
        numParameters = 0;
        throw;
    }

    destructFunc = SC::destroy<T>;
    prepareFunc = SC::noop;
    resetFunc = SC::noop;
    processFunc = SC::noop;
    monoFrameFunc = SC::noop;
    stereoFrameFunc = SC::noop;
    initFunc = SC::noop;
    eventFunc = SC::noop;

    if constexpr (d::hasPrepare<T>::value)
        prepareFunc = SC::prepare<T>;
    if constexpr (d::hasReset<T>::value)
        resetFunc = SC::reset<T>;
    if constexpr (d::hasProcess<T>::value)
        processFunc = SC::process<T>;
    if constexpr (d::hasFrame<T, MonoFrame>::value)
        monoFrameFunc = SC::processMonoFrame<T>;
    if constexpr (d::hasFrame<T, StereoFrame>::value)
        stereoFrameFunc = SC::processStereoFrame<T>;
    if constexpr (d::hasInitialise<T>::value)
        initFunc = SC::initialise<T>;
    if constexpr (d::hasEvent<T>::value)
        eventFunc = SC::handleRunaEvent<T>;

    isPoly = NodeTraits<T>::isPolyphonic;
    description = NodeTraits<T>::getDescription();

    if constexpr (NodeTraits<T>::isMothernode)
        auxObject = static_cast<mothernode*>(obj);

    if constexpr (d::hasExternalData<T>::value)
        externalDataFunc = SC::setExternalData<T>;
    else
        externalDataFunc = SC::noop;

    processesEvents = NodeTraits<T>::isProcessingRunaEvent;
    hasModOutput = NodeTraits<T>::isNormalisedModulation;
    numChannels = -1;

    if constexpr (d::hasModulation<T>::value)
        modFunc = SC::handleModulation<T>;
    else
        modFunc = SC::noModulation;
}

} // namespace weavenet

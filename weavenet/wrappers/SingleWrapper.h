#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/templates/ParameterHolder.h"

#include <array>
#include <type_traits>

namespace weavenet
{

/** The base of wrappers around one inner object T (a node object or an
    OpaqueNode): every call passes straight through to it, unless the
    wrapper overrides it. Around an OpaqueNode, initialise reaches the
    node's initialise entry only when it has one, frames reach the mono or
    stereo entry by size, and the parameters are the node's descriptions. */
template <class T>
struct SingleWrapper : public ParameterHolder
{
    static constexpr bool wrapsOpaqueNode = std::is_same_v<T, OpaqueNode>;

    void prepare(PrepareSpecs& ps)
    {
        if constexpr (wrapsOpaqueNode)
            obj.prepare(&ps);
        else
            StaticCallbacks::prepare<T>(&obj, &ps);
    }

    void reset() { obj.reset(); }
    void process(ProcessData& d) { obj.process(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    template <size_t C>
    void processFrame(std::array<float, C>& f)
    {
        if constexpr (!wrapsOpaqueNode)
            obj.processFrame(f);
        else if constexpr (C == 1)
            obj.processMonoFrame(f);
        else if constexpr (C == 2)
            obj.processStereoFrame(f);
    }

    void initialise(NodeBase* n)
    {
        if constexpr (wrapsOpaqueNode)
        {
            if (obj.initFunc != nullptr)
                obj.initFunc(obj.getObjectPtr(), n);
        }
        else if constexpr (static_callbacks_detail::hasInitialise<T>::value)
            obj.initialise(n);
    }

    void createParameters(ParameterDescriptionList& list) override
    {
        if constexpr (wrapsOpaqueNode)
            obj.getParameterDescriptions(list);
        else if constexpr (static_callbacks_detail::hasParameters<T>::value)
            obj.createParameters(list);
    }

    T& getWrappedObject() noexcept { return obj; }

    T obj;
};

} // namespace weavenet

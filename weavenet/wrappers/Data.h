#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicData.h"

#include <array>

namespace weavenet
{
namespace wrap
{

/** Node class N followed by its data slot D, built for N's data base with
    slot index 0. The slot hands N its data (the embedded object at once, the
    chosen one after initialise); the opaque node's external-data entry goes
    to N without a lock. Everything else N has passes straight through.

    Destroying it clears its weak references first, then the slot goes,
    then N. */
template <class N, class D>
struct data : public weavenet::data::pimpl::provider_base
{
    using NodeType = N;
    using SlotType = D;

    static constexpr bool isPolyphonic = NodeTraits<N>::isPolyphonic;
    static constexpr bool isProcessingRunaEvent = NodeTraits<N>::isProcessingRunaEvent;
    static constexpr bool isNormalisedModulation = NodeTraits<N>::isNormalisedModulation;
    static juce::String getDescription() { return NodeTraits<N>::getDescription(); }

    data() : slot(static_cast<weavenet::data::base&>(obj), 0) {}

    ~data() override { masterReference.clear(); }

    template <class T = N>
    auto prepare(PrepareSpecs& ps) -> decltype(std::declval<T&>().prepare(ps))
    {
        return obj.prepare(ps);
    }

    template <class T = N>
    auto reset() -> decltype(std::declval<T&>().reset())
    {
        return obj.reset();
    }

    template <class T = N>
    auto process(ProcessData& d) -> decltype(std::declval<T&>().process(d))
    {
        return obj.process(d);
    }

    template <size_t C, class T = N>
    auto processFrame(std::array<float, C>& f) -> decltype(std::declval<T&>().processFrame(f))
    {
        return obj.processFrame(f);
    }

    template <class T = N>
    auto handleRunaEvent(runa::RunaEvent& e) -> decltype(std::declval<T&>().handleRunaEvent(e))
    {
        return obj.handleRunaEvent(e);
    }

    template <class T = N>
    auto handleModulation(double& v) -> decltype(std::declval<T&>().handleModulation(v))
    {
        return obj.handleModulation(v);
    }

    /** The node first, then the slot, which binds to the graph node. */
    void initialise(NodeBase* n)
    {
        if constexpr (static_callbacks_detail::hasInitialise<N>::value)
            obj.initialise(n);

        slot.initialise(n);
    }

    void setExternalData(const kolt::ExternalData& d, int index) { obj.setExternalData(d, index); }

    void createParameters(ParameterDescriptionList& list)
    {
        if constexpr (static_callbacks_detail::hasParameters<N>::value)
            obj.createParameters(list);
        else
            juce::ignoreUnused(list);
    }

    weavenet::data::pimpl::dynamic_base* getDataSlot() override { return &slot; }

    /** The slot's offset from the start of the wrapper: where a creator
        points the node's editor. */
    static int getSlotOffset(void* object) noexcept
    {
        auto* w = static_cast<data*>(object);
        return static_cast<int>(reinterpret_cast<std::uint8_t*>(&w->slot) - reinterpret_cast<std::uint8_t*>(w));
    }

    N obj;
    D slot;

    JUCE_DECLARE_WEAK_REFERENCEABLE(data)
};

} // namespace wrap
} // namespace weavenet

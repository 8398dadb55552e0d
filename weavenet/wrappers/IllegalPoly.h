#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/Error.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/PolyphonicBase.h"

namespace weavenet
{
namespace wrap
{

/** The polyphonic entry of a node that cannot run per voice: it holds one
    complete N, so that it offers N's parameters, but its prepare refuses
    with node-graph error 15 and nothing else of N ever runs. Initialise
    and external data still reach N. */
template <class N>
struct illegal_poly : public weavenet::data::base, public polyphonic_base
{
    static constexpr bool isPolyphonic = true;
    static const char* getDescription() { return "(not available in a poly network)"; }

    illegal_poly() : polyphonic_base(getStaticId(), false) {}

    /** Always throws Error::IllegalPolyphony (expected 0, actual 0). */
    [[noreturn]] void prepare(const PrepareSpecs&) { Error::throwError(Error::IllegalPolyphony); }

    /** N's parameters, bound to the inner node. */
    void createParameters(ParameterDescriptionList& data)
    {
        if constexpr (static_callbacks_detail::hasParameters<N>::value)
            obj.createParameters(data);
        else
            juce::ignoreUnused(data);
    }

    void initialise(NodeBase* n)
    {
        if constexpr (static_callbacks_detail::hasInitialise<N>::value)
            obj.initialise(n);
        else
            juce::ignoreUnused(n);
    }

    /** Forwarded to the inner node. */
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        weavenet::data::base::setExternalData(d, index);

        if constexpr (static_callbacks_detail::hasExternalData<N>::value)
            obj.setExternalData(d, index);
    }

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("illegal_poly");
        return id;
    }

    N obj;
};

} // namespace wrap
} // namespace weavenet

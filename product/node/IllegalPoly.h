#pragma once

#include "weavenet/core/Error.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/PolyphonicBase.h"

namespace weavenet
{
namespace wrap
{

/** The polyphonic entry of a node that cannot run per voice: it holds one
    complete N, so that it offers N's parameters, but its prepare refuses
    with node-graph error 15 and it never processes. */
template <class N>
struct illegal_poly : public data::base, public polyphonic_base
{
    illegal_poly() : polyphonic_base(juce::Identifier("illegal_poly"), false) {}

    /** Always throws Error::IllegalPolyphony. */
    [[noreturn]] void prepare(const PrepareSpecs&) { Error::throwError(Error::IllegalPolyphony); }

    /** N's parameters, bound to the inner node. */
    void createParameters(ParameterDescriptionList& data) { obj.createParameters(data); }

    /** Forwarded to the inner node. */
    void setExternalData(const kolt::ExternalData& d, int index) override { obj.setExternalData(d, index); }

    N obj;
};

} // namespace wrap
} // namespace weavenet

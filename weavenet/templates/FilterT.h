#pragma once

#include "weavenet/templates/FilterBase.h"

namespace weavenet
{
namespace data
{

/** A filter node whose displays draw it through its own magnitude function:
    the node sets the context word and the function, and the coefficient
    record carries both. */
struct filterT : public filter_base, public runa::ComplexDataUIUpdaterBase::EventListener
{
    ~filterT() override;

    /** Also moves the event listener to the new filter data object; inside
        an open DeferredBusCalls scope that happens when the scope ends. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** A fresh random first coefficient (so that every request reads as a
        change), the others 0, then the context and the magnitude function. */
    runa::FilterDataObject::CoefficientData getApproximateCoefficients() const override;

    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType, juce::var) override {}

    void* context = nullptr;
    runa::FilterDataObject::CustomResponseFunction magnitudeFunction = nullptr;
};

} // namespace data
} // namespace weavenet

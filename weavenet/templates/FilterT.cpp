#include "weavenet/templates/FilterT.h"

#include "weavenet/templates/DeferredBusCalls.h"

namespace weavenet
{
namespace data
{

filterT::~filterT()
{
    if (auto* fd = getFilterData())
        fd->getUpdater().removeEventListener(this);
}

void filterT::setExternalData(const kolt::ExternalData& d, int index)
{
    auto* oldObject = getFilterData();
    filter_base::setExternalData(d, index);
    auto* newObject = getFilterData();

    // moving the listener locks the buses: held back while a host links
    // this node under the write lock
    DeferredBusCalls::defer(
        [this, oldObject, newObject]
        {
            if (oldObject != nullptr)
                oldObject->getUpdater().removeEventListener(this);

            if (newObject != nullptr)
                newObject->getUpdater().addEventListener(this);
        });
}

runa::FilterDataObject::CoefficientData filterT::getApproximateCoefficients() const
{
    runa::FilterDataObject::CoefficientData c;
    c.obj.coefficients[0] = juce::Random::getSystemRandom().nextFloat();
    c.customObject = context;
    c.customFunction = magnitudeFunction;
    return c;
}

} // namespace data
} // namespace weavenet

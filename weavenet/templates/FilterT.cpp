#include "weavenet/templates/FilterT.h"

#include "weavenet/templates/DeferredBusCalls.h"

namespace weavenet
{
namespace data
{

filterT::~filterT()
{
    if (auto* fd = dynamic_cast<runa::FilterDataObject*>(externalData.obj))
        fd->getUpdater().removeEventListener(this);

    runa::FilterDataObject::removeBroadcaster(this, externalData.obj);
    externalData = {};
}

void filterT::setExternalData(const kolt::ExternalData& d, int index)
{
    auto* oldObject = dynamic_cast<runa::FilterDataObject*>(externalData.obj);
    filter_base::setExternalData(d, index);
    auto* newObject = dynamic_cast<runa::FilterDataObject*>(externalData.obj);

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

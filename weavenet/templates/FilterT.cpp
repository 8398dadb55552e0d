#include "weavenet/templates/FilterT.h"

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
    if (auto* old = dynamic_cast<runa::FilterDataObject*>(externalData.obj))
        old->getUpdater().removeEventListener(this);

    filter_base::setExternalData(d, index);

    if (auto* fd = dynamic_cast<runa::FilterDataObject*>(externalData.obj))
        fd->getUpdater().addEventListener(this);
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

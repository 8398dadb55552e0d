#include "weavenet/templates/FilterBase.h"

namespace weavenet
{
namespace data
{

filter_base::~filter_base()
{
    runa::FilterDataObject::removeBroadcaster(this, externalData.obj);
    externalData = {};
}

void filter_base::setExternalData(const kolt::ExternalData& d, int index)
{
    runa::FilterDataObject::removeBroadcaster(this, externalData.obj);
    base::setExternalData(d, index);
    runa::FilterDataObject::addBroadcaster(this, externalData.obj);
}

void filter_base::sendCoefficientUpdateMessage()
{
    auto* fd = dynamic_cast<runa::FilterDataObject*>(externalData.obj);

    if (fd == nullptr)
        return;

    runa::ReadWriteSpinLock::ScopedTryReadLock sl(fd->getDataLock());

    if (!sl.isLocked())
        return;

    for (int i = 0; i < runa::FilterDataObject::NumSourceSlots; ++i)
    {
        if (fd->getBroadcaster(i) == this)
        {
            fd->getUpdater().sendDisplayValueMessage(static_cast<float>(i), juce::sendNotificationAsync, true);
            return;
        }
    }
}

} // namespace data
} // namespace weavenet

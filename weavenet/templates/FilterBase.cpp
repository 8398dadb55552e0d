/*
 * Registers a node as a broadcaster with one filter data object and sends that object's displays
 * two kinds of message: a new sample rate, or the slot whose coefficients changed. Both senders do
 * nothing while no filter data object is linked.
 */
#include "weavenet/templates/FilterBase.h"

namespace weavenet
{
namespace data
{

filter_base::~filter_base()
{
    runa::FilterDataObject::removeBroadcaster(this, getFilterData());
    externalData = {};
}

void filter_base::setExternalData(const kolt::ExternalData& d, int index)
{
    // Must come first, while getFilterData() still yields the previous object; once filterData is
    // reassigned below, that object can no longer be reached to unregister.
    runa::FilterDataObject::removeBroadcaster(this, getFilterData());
    base::setExternalData(d, index);
    filterData = dynamic_cast<runa::FilterDataObject*>(externalData.obj);
    runa::FilterDataObject::addBroadcaster(this, getFilterData());
}

void filter_base::publishSampleRate(double sampleRate)
{
    auto* fd = getFilterData();

    if (fd != nullptr && sampleRate > 0.0 && fd->getSampleRate() != sampleRate)
    {
        fd->setSampleRate(sampleRate);
        fd->getUpdater().sendDisplayValueMessage(static_cast<float>(sampleRate), juce::sendNotificationAsync, false);
    }
}

void filter_base::sendCoefficientUpdateMessage()
{
    auto* fd = getFilterData();

    if (fd == nullptr)
        return;

    runa::ReadWriteSpinLock::ScopedTryReadLock sl(fd->getDataLock());

    if (!sl.isLocked())
        return;

    for (int i = 0; i < runa::FilterDataObject::NumSourceSlots; ++i)
    {
        if (fd->getBroadcaster(i) == this)
        {
            // The value is the slot number, so a node in slot 2 sends 2.0 each time, however its
            // coefficients moved.
            fd->getUpdater().sendDisplayValueMessage(static_cast<float>(i), juce::sendNotificationAsync, true);
            return;
        }
    }
}

} // namespace data
} // namespace weavenet

/*
 * Has a ring buffer handed over as external data refresh its property object, and ignores other
 * data types.
 */
#include "weavenet/callbacks/StaticCallbacks.h"

#include "ui/data/SimpleRingBuffer.h"

namespace weavenet
{

void StaticCallbacks::refreshRingBuffer(const kolt::ExternalData& d)
{
    if (d.dataType == kolt::ExternalData::DataType::DisplayBuffer)
        runa::SimpleRingBuffer::refreshPropertyObject(runa::SimpleRingBuffer::fromComplexData(d.obj));
}

} // namespace weavenet

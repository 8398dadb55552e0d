#include "weavenet/templates/DisplayBufferBase.h"

namespace weavenet
{
namespace data
{

display_buffer_base::~display_buffer_base()
{
    display_buffer_base::setExternalData({}, -1);
    rb = nullptr;
}

void display_buffer_base::setExternalData(const kolt::ExternalData& d, int index)
{
    if (rb != nullptr && rb->isCurrentWriter(this))
        rb->setCurrentWriter(nullptr);

    base::setExternalData(d, index);

    // the new reference is taken before the old one goes
    runa::SimpleRingBuffer::Ptr newBuffer = runa::SimpleRingBuffer::fromComplexData(d.obj);
    std::swap(rb, newBuffer);

    if (rb != nullptr)
    {
        rb->setCurrentWriter(this);
        registerPropertyObject(rb);

        if (lastSpecs.sampleRate > 0.0)
            prepare(lastSpecs);
    }
}

void display_buffer_base::prepare(PrepareSpecs ps)
{
    lastSpecs = ps;

    if (rb != nullptr)
    {
        rb->setRingBufferSize(ps.numChannels, rb->getReadBuffer().getNumSamples(), true);
        rb->setSamplerate(ps.sampleRate);
    }
}

void display_buffer_base::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    if (b != nullptr)
        b->setPropertyIndex(PropertyIndex);
}

bool display_buffer_base::updateBuffer(double value, int numSamples)
{
    if (rb == nullptr)
        return false;

    runa::ReadWriteSpinLock::ScopedTryReadLock sl(rb->getDataLock());

    if (!sl.isLocked())
        return false;

    if (rb->isActive() || rb->isCurrentWriter(this))
        return rb->write(value, numSamples);

    return false;
}

} // namespace data
} // namespace weavenet

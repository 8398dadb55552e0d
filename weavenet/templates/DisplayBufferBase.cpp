#include "weavenet/templates/DisplayBufferBase.h"

#include "ui/data/AhdsrGraph.h"
#include "ui/data/ModPlotter.h"
#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/core/SimpleArBase.h"
#include "weavenet/templates/AnalyserHelpers.h"
#include "weavenet/templates/DeferredBusCalls.h"

#include <thread>

namespace weavenet
{
namespace data
{

namespace display_buffer_detail
{
// announces the new size on the buffer's update bus
void sizeRingBufferForSpecs(runa::SimpleRingBuffer& b, const PrepareSpecs& ps)
{
    b.setRingBufferSize(ps.numChannels, b.getReadBuffer().getNumSamples(), true);
    b.setSamplerate(ps.sampleRate);
}
} // namespace display_buffer_detail

runa::SimpleRingBuffer::PropertyObject* createRingBufferPropertyObject(int propertyIndex, runa::SimpleRingBuffer* b)
{
    auto* writer = b != nullptr ? b->getCurrentWriter() : nullptr;
    auto* analyser = dynamic_cast<analyse::Helpers::AnalyserDataProvider*>(writer) != nullptr ? writer : nullptr;

    switch (propertyIndex)
    {
    case runa::ModPlotter::ModPlotterPropertyObject::PropertyIndex:
        return new runa::ModPlotter::ModPlotterPropertyObject(writer);
    case envelope::pimpl::simple_ar_base::PropertyIndex:
        return new envelope::pimpl::simple_ar_base::PropertyObject(
            writer, dynamic_cast<envelope::pimpl::simple_ar_base*>(writer));
    case runa::AhdsrRingBufferProperties::PropertyIndex:
        return new runa::AhdsrRingBufferProperties(writer);
    case OscillatorDisplayProvider::PropertyIndex:
        return new OscillatorDisplayProvider::OscillatorDisplayObject(
            dynamic_cast<OscillatorDisplayProvider*>(writer) != nullptr ? writer : nullptr);
    case analyse::Helpers::FFT::PropertyIndex:
        return new analyse::Helpers::FFT(analyser);
    case analyse::Helpers::Oscilloscope::PropertyIndex:
        return new analyse::Helpers::Oscilloscope(analyser);
    case analyse::Helpers::GonioMeter::PropertyIndex:
        return new analyse::Helpers::GonioMeter(analyser);
    default:
        return nullptr;
    }
}

display_buffer_base::display_buffer_base()
{
    runa::SimpleRingBuffer::setPropertyObjectFactory(createRingBufferPropertyObject);
}

display_buffer_base::~display_buffer_base()
{
    display_buffer_base::setExternalData({}, -1);
    rb = nullptr;
}

void display_buffer_base::setExternalData(const kolt::ExternalData& d, int index)
{
    runa::SimpleRingBuffer::Ptr newBuffer = runa::SimpleRingBuffer::fromComplexData(d.obj);

    base::setExternalData(d, index);

    // the new reference is taken before the old one goes
    const bool switched = newBuffer != rb;

    if (switched)
        std::swap(rb, newBuffer);

    if (rb != nullptr)
    {
        rb->setCurrentWriter(this);
        registerPropertyObject(rb);

        if (lastSpecs.sampleRate > 0.0)
        {
            // A host linking under the buffer's write lock has a scope open:
            // the resize locks the bus and waits until the lock is released.
            if (DeferredBusCalls::isOpen())
            {
                DeferredBusCalls::defer([b = rb, ps = lastSpecs]
                                        { display_buffer_detail::sizeRingBufferForSpecs(*b, ps); });
            }
            else
            {
                // only the buffer: the node itself may be processing
                display_buffer_base::prepare(lastSpecs);
            }
        }
    }

    // Other threads see the new buffer once it is set up; the old one is
    // let go when none of them can still be using it. The same buffer handed
    // over again (a resize, a refresh) keeps the pointer they read.
    if (switched)
    {
        sharedBuffer.store(rb.get());

        while (numUsers.load() != 0)
            std::this_thread::yield();

        if (newBuffer != nullptr && newBuffer->isCurrentWriter(this))
            newBuffer->setCurrentWriter(nullptr);
    }
}

void display_buffer_base::prepare(PrepareSpecs ps)
{
    lastSpecs = ps;

    if (rb != nullptr)
        display_buffer_detail::sizeRingBufferForSpecs(*rb, ps);
}

void display_buffer_base::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    if (b != nullptr)
        b->setPropertyIndex(PropertyIndex);
}

bool display_buffer_base::updateBuffer(double value, int numSamples)
{
    const ScopedBuffer b(*this);

    if (!b)
        return false;

    runa::ReadWriteSpinLock::ScopedTryReadLock sl(b->getDataLock());

    if (!sl.isLocked())
        return false;

    if (b->isActive() || b->isCurrentWriter(this))
        return b->write(value, numSamples);

    return false;
}

// sequentially consistent: a linking thread that stored the new buffer
// either sees this user or this user reads the new buffer
display_buffer_base::ScopedBuffer::ScopedBuffer(const display_buffer_base& b) noexcept : owner(b)
{
    owner.numUsers.fetch_add(1);
    buffer = owner.sharedBuffer.load();
}

display_buffer_base::ScopedBuffer::~ScopedBuffer()
{
    owner.numUsers.fetch_sub(1);
}

} // namespace data
} // namespace weavenet

#pragma once

#include "ui/data/SimpleRingBuffer.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/templates/DataBase.h"

#include <atomic>

namespace weavenet
{
namespace data
{

/** A node that writes values into the display ring buffer of its descriptor
    so that an editor can draw them. Writing happens on the audio thread and
    never waits; linking and preparing run on the message or loading thread. */
struct display_buffer_base : public base, public runa::SimpleRingBuffer::WriterBase
{
    static constexpr int PropertyIndex = 1000;

    display_buffer_base();
    ~display_buffer_base() override;

    /** Detaches from the previous ring buffer and becomes the writer of the
        descriptor's ring buffer (none for other kinds), sized for the last
        specs if any (not the node: it may be processing); inside an open
        DeferredBusCalls scope the buffer is sized when the scope ends. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** Stores the specs and sizes the linked ring buffer to their channel
        count and sample rate. */
    virtual void prepare(PrepareSpecs ps);

    /** Stamps the ring buffer with this node's property type id. */
    virtual void registerPropertyObject(runa::SimpleRingBuffer::Ptr rb);

    /** One try at the data lock; true when the value went into the ring. */
    bool updateBuffer(double value, int numSamples);

    /** The ring buffer as any thread but the linking one uses it: a switch
        to another buffer keeps the old one alive until every ScopedBuffer
        that may have read it is gone. Never waits. */
    class ScopedBuffer
    {
    public:
        explicit ScopedBuffer(const display_buffer_base& b) noexcept;
        ~ScopedBuffer();

        runa::SimpleRingBuffer* get() const noexcept { return buffer; }
        runa::SimpleRingBuffer* operator->() const noexcept { return buffer; }
        explicit operator bool() const noexcept { return buffer != nullptr; }

    private:
        const display_buffer_base& owner;
        runa::SimpleRingBuffer* buffer;

        JUCE_DECLARE_NON_COPYABLE(ScopedBuffer)
    };

    /** Held and replaced by the linking thread only; other threads go
        through ScopedBuffer. */
    runa::SimpleRingBuffer::Ptr rb;
    PrepareSpecs lastSpecs;

private:
    // rb for the other threads, and how many of them may be using it
    std::atomic<runa::SimpleRingBuffer*> sharedBuffer{nullptr};
    mutable std::atomic<int> numUsers{0};
};

/** The property object for a ring buffer of the given property type id, or
    null for ids without one. The object
    refers weakly to the buffer's writer when the writer is of the matching
    kind. The main controller installs it for every ring buffer. */
runa::SimpleRingBuffer::PropertyObject* createRingBufferPropertyObject(int propertyIndex, runa::SimpleRingBuffer* b);

} // namespace data
} // namespace weavenet

/*
 * Links analyser nodes to a ring buffer and checks what the link does to the ring, when a
 * requested length takes effect and that weak references notice the end of a node.
 */
#include "weavenet/templates/AnalyseBase.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace analyse
{
namespace
{

template <typename T>
int stampedIndex()
{
    // The index is read from the ring, not from the node, so it shows that setExternalData
    // installed a property object of the kind T.
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    analyse_base<T> node;
    node.setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    return rb->getPropertyIndex();
}

TEST(AnalyseBase, EachAnalyserKindStampsItsPropertyId)
{
    EXPECT_EQ(stampedIndex<Helpers::FFT>(), 3001);
    EXPECT_EQ(stampedIndex<Helpers::Oscilloscope>(), 3002);
    EXPECT_EQ(stampedIndex<Helpers::GonioMeter>(), 3003);

    // The provider on its own, without an analyser kind, leaves the general index 1000.
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    Helpers::AnalyserDataProvider provider;
    provider.setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    EXPECT_EQ(rb->getPropertyIndex(), 1000);
}

TEST(AnalyseBase, RequestedLengthIsAppliedAsynchronously)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    analyse_base<Helpers::Oscilloscope> node;
    node.setExternalData(kolt::ExternalData(rb.get(), 0), 0);

    node.requestedBufferLength = 4096;
    node.triggerAsyncUpdate();
    // Triggering only queues the update, so the ring is still empty here. handleUpdateNowIfNeeded
    // then runs the pending callback on this thread, without a message loop.
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 0);

    node.handleUpdateNowIfNeeded();
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 4096);
}

TEST(AnalyseBase, WeakReferencesClearWithTheNode)
{
    juce::WeakReference<Helpers::AnalyserDataProvider> provider;
    juce::WeakReference<analyse_base<Helpers::FFT>> analyser;

    {
        // The inner scope ends the node's life while both references, one to the base and one to
        // the full type, live on.
        analyse_base<Helpers::FFT> node;
        provider = &node;
        analyser = &node;
        EXPECT_EQ(provider.get(), &node);
        EXPECT_EQ(analyser.get(), &node);
    }

    EXPECT_EQ(provider.get(), nullptr);
    EXPECT_EQ(analyser.get(), nullptr);
}

} // namespace
} // namespace analyse
} // namespace weavenet

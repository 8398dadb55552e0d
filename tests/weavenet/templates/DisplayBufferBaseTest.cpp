/*
 * Tests how display_buffer_base shares a ring buffer with its surroundings. Linking makes the node
 * the current writer and takes a reference, prepare brings channels and sample rate, and
 * updateBuffer writes values or returns false when it can't. Linking something else or destroying
 * the node gives up both the writer role and the reference. The last three tests use a second
 * thread to show that writing doesn't wait for a locked ring, while a switch of rings waits for a
 * thread still using the old one.
 */
#include "weavenet/templates/DisplayBufferBase.h"

#include "ui/data/Table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace weavenet
{
namespace data
{
namespace
{

struct DisplayNode : public display_buffer_base
{
    // Wraps the object as external data in slot 0, as the tests have no host that would do so.
    void link(runa::ComplexDataUIBase* obj) { setExternalData(kolt::ExternalData(obj, 0), 0); }
};

PrepareSpecs specs(double sampleRate, int numChannels)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 512;
    ps.numChannels = numChannels;
    return ps;
}

TEST(DisplayBufferBase, FirstPrepareSizesTheLinkedBuffer)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    DisplayNode node;
    node.link(rb.get());

    EXPECT_EQ(node.rb.get(), rb.get());
    EXPECT_TRUE(rb->isCurrentWriter(&node));
    EXPECT_EQ(rb->getPropertyIndex(), 1000);
    // Linking alone leaves the ring without channels, because no specs are known before the first
    // prepare.
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 0);
    EXPECT_EQ(node.externalData.dataType, kolt::ExternalData::DataType::DisplayBuffer);

    node.prepare(specs(48000.0, 2));
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 512);
    EXPECT_EQ(rb->getSamplerate(), 48000.0);

    // a buffer linked after a prepare is prepared at once
    runa::SimpleRingBuffer::Ptr second = new runa::SimpleRingBuffer();
    node.link(second.get());
    EXPECT_EQ(second->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(second->getSamplerate(), 48000.0);
    // The node has let go of the first ring completely: it has no writer, and the only reference
    // left is the one held by this test.
    EXPECT_EQ(rb->getCurrentWriter(), nullptr);
    EXPECT_EQ(rb->getReferenceCount(), 1);
}

TEST(DisplayBufferBase, PrepareKeepsTheLengthOfTheBuffer)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(1, 8192);
    DisplayNode node;
    node.link(rb.get());
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);

    node.prepare(specs(44100.0, 2));
    // The channel count follows the specs, but the 8192 samples chosen beforehand stay.
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 8192);
}

TEST(DisplayBufferBase, ValuesGoIntoTheRing)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    DisplayNode node;
    node.link(rb.get());
    node.prepare(specs(44100.0, 1));

    // The value is written three times, so the write index moves to 3 and sample 2 is the last one
    // filled.
    EXPECT_TRUE(node.updateBuffer(0.75, 3));
    EXPECT_EQ(rb->getWriteIndex(), 3);
    EXPECT_FLOAT_EQ(rb->getWriteBuffer().getSample(0, 2), 0.75f);
}

TEST(DisplayBufferBase, OtherKindsOfDataLeaveTheNodeWithoutRing)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    runa::Table::Ptr table = new runa::SampleLookupTable();
    DisplayNode node;

    EXPECT_FALSE(node.updateBuffer(1.0, 1));

    node.link(rb.get());
    // A table is no ring buffer, so the node drops the ring it had instead of keeping the old
    // link.
    node.link(table.get());
    EXPECT_EQ(node.rb, nullptr);
    EXPECT_EQ(rb->getCurrentWriter(), nullptr);
    EXPECT_FALSE(node.updateBuffer(1.0, 1));
}

TEST(DisplayBufferBase, OnlyTheWriterWritesIntoAnInactiveBuffer)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(1, 512);
    DisplayNode first, second;
    first.link(rb.get());
    // The node linked last becomes the writer, although the first one still holds the same ring.
    second.link(rb.get());

    EXPECT_TRUE(rb->isCurrentWriter(&second));

    struct Case
    {
        bool active;
        bool firstWrites;
        bool secondWrites;
    };

    // An active ring takes values from both nodes; an inactive one refuses the node that is not
    // its writer.
    for (const auto& c : {Case{true, true, true}, Case{false, false, true}})
    {
        rb->setActive(c.active);
        EXPECT_EQ(first.updateBuffer(0.5, 1), c.firstWrites) << c.active;
        EXPECT_EQ(second.updateBuffer(0.5, 1), c.secondWrites) << c.active;
    }
}

TEST(DisplayBufferBase, DestroyedNodeIsNoLongerTheWriter)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();

    {
        DisplayNode node;
        node.link(rb.get());
        // One reference is held by the test and one by the node; the destructor must return the
        // latter and clear the writer.
        EXPECT_EQ(rb->getReferenceCount(), 2);
    }

    EXPECT_EQ(rb->getCurrentWriter(), nullptr);
    EXPECT_EQ(rb->getReferenceCount(), 1);
}

TEST(DisplayBufferBase, WritingNeverWaitsForAResize)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(1, 512);
    DisplayNode node;
    node.link(rb.get());

    std::atomic<bool> locked{false}, release{false};

    std::thread resizer(
        [&]()
        {
            // Holds the data lock for writing, as a resize would, until the main thread releases
            // it.
            runa::ReadWriteSpinLock::ScopedWriteLock sl(rb->getDataLock());
            locked = true;

            while (!release.load())
                std::this_thread::yield();
        });

    while (!locked.load())
        std::this_thread::yield();

    // If this call waited for the lock the test would hang, since release is set only after it
    // returns.
    EXPECT_FALSE(node.updateBuffer(0.5, 4));
    release = true;
    resizer.join();

    EXPECT_TRUE(node.updateBuffer(0.5, 4));
    // The index is 4 and not 8, so the refused call left no trace in the ring.
    EXPECT_EQ(rb->getWriteIndex(), 4);
}

TEST(DisplayBufferBase, ASwitchKeepsTheOldBufferUntilNoOtherThreadUsesIt)
{
    runa::SimpleRingBuffer::Ptr first = new runa::SimpleRingBuffer();
    runa::SimpleRingBuffer::Ptr second = new runa::SimpleRingBuffer();
    DisplayNode node;
    node.link(first.get());

    // Step 1 says that the audio thread holds the first ring, step 2 lets it go. The plain pointer
    // used is written before step becomes 1 and read after that was seen, so it needs no atomic of
    // its own.
    std::atomic<int> step{0};
    runa::SimpleRingBuffer* used = nullptr;

    std::thread audio(
        [&]
        {
            const display_buffer_base::ScopedBuffer b(node);
            used = b.get();
            step = 1;

            while (step.load() != 2)
                std::this_thread::yield();
        });

    while (step.load() != 1)
        std::this_thread::yield();

    std::atomic<bool> switched{false};
    std::thread linker(
        [&]
        {
            node.link(second.get());
            switched = true;
        });

    // Gives the linker time to finish if nothing held it back; the flag must still be false
    // afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(switched.load()) << "the switch waits for the thread holding the old buffer";
    EXPECT_EQ(used, first.get());

    // Has to come before the joins: the audio thread waits for it, and the linker waits for the
    // audio thread to release the old ring.
    step = 2;
    audio.join();
    linker.join();
    EXPECT_TRUE(switched.load());
    EXPECT_EQ(display_buffer_base::ScopedBuffer(node).get(), second.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
}

TEST(DisplayBufferBase, BuffersSwitchedAndFreedWhileAnotherThreadWrites)
{
    DisplayNode node;
    // The test keeps no pointer of its own, so the node holds the only reference and the next link
    // frees this ring, even while the other thread is writing.
    node.link(new runa::SimpleRingBuffer());
    node.prepare(specs(44100.0, 1));
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};

    std::thread audio(
        [&]
        {
            while (!stop.load())
            {
                // The result is ignored, because a write may be refused while a switch is under
                // way.
                node.updateBuffer(0.25, 8);
                writes.fetch_add(1);
            }
        });

    // each buffer but the last is freed when the next one comes
    for (int i = 0; i < 200 || writes.load() < 100; ++i)
    {
        node.link(new runa::SimpleRingBuffer());

        if (i > 20000)
            break;
    }

    stop = true;
    audio.join();
    // Only the node's reference is left once the writer has stopped, so no use of a ring was left
    // open.
    EXPECT_EQ(node.rb->getReferenceCount(), 1);
    EXPECT_TRUE(node.rb->isCurrentWriter(&node));
}

} // namespace
} // namespace data
} // namespace weavenet

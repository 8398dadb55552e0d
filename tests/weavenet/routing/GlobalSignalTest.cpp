/*
 * Checks the manager's signals, cables and event values without any window. A signal takes its
 * specs from its send node and measures receivers against them; push then writes a block into the
 * signal's buffer and pull adds it to a receiver's audio from a read position that the receiver
 * keeps and passes back in. Cable tests register targets that count their calls. The last test
 * sends, pushes and pulls on one thread while another changes targets, slots and specs, and it
 * demands that the sending side allocates nothing.
 */
#include "weavenet/routing/GlobalRoutingManager.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace weavenet
{
namespace routing
{
namespace
{

using SlotType = GlobalRoutingManager::SlotBase::SlotType;
using Signal = GlobalRoutingManager::Signal;

PrepareSpecs specs(int blockSize, int numChannels, double sampleRate = 44100.0)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = numChannels;
    return ps;
}

/** Audio of a few channels with a process-data view on it. */
struct AudioBlock
{
    AudioBlock(int numChannels, int numSamples) : audio(numChannels, numSamples)
    {
        // Clearing must come before the write pointers are taken. JUCE marks a cleared buffer as
        // silent and drops the mark when it hands out write pointers; in the other order
        // getMagnitude would return 0 without looking at what pull wrote through the view.
        audio.clear();
        // The view points into this block's own audio, so it is valid only while the block lives
        // and the audio keeps its size.
        d.data = const_cast<float**>(audio.getArrayOfWritePointers());
        d.numChannels = numChannels;
        d.numSamples = numSamples;
    }

    // sample i of channel c holds c * 1000 + i
    void fillRamp()
    {
        // The values are whole numbers that a float holds exactly, and with blocks under 1000
        // samples no two are equal, so a single sample tells which channel and position it came
        // from: 1511 is sample 511 of channel 1.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample(c, i, static_cast<float>(c * 1000 + i));
    }

    juce::AudioSampleBuffer audio;
    ProcessData d;
};

/** Nodes only serve as identities here. */
struct SignalTest : public test::NetworkTest
{
    SignalTest()
    {
        net = make(network("net", node("container.chain", "root",
                                       {node("test.gain", "a"), node("test.gain", "b"), node("test.gain", "c")})));
    }

    // 0, 1 and 2 give the nodes a, b and c. This overload would hide the tree-building functions
    // of the same name in the base class, which is why they are brought back below.
    NodeBase* node(int i) { return net->getNodeWithId(juce::String::charToString('a' + i)); }
    using test::NetworkTest::node;

    // Makes the signal on first use. The returned reference keeps the object alive even after the
    // manager has dropped the slot.
    Signal::Ptr signalOf(const juce::String& id)
    {
        return dynamic_cast<Signal*>(manager.getSlotBase(id, SlotType::Signal).get());
    }

    GlobalRoutingManager manager;
    DspNetwork* net = nullptr;
};

TEST_F(SignalTest, SendAndReceiveNodesAreCheckedAgainstEachOther)
{
    auto s = signalOf("S");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(node(0), nullptr);

    // Without a send node there are no specs to compare with. The receiver has to be added again
    // once a sender is set, as is done below.
    EXPECT_EQ(s->addReceiveNode(node(1), specs(512, 2)), "Unconnected");
    EXPECT_EQ(s->setSendNode(node(0), specs(512, 2)), "");
    EXPECT_EQ(s->setSendNode(node(2), specs(512, 2)), "Slot already has a send node");
    EXPECT_EQ(s->getSendNode(), node(0));
    EXPECT_EQ(s->setSendNode(node(0), specs(256, 2)), "") << "the same node with new specs";
    EXPECT_EQ(s->setSendNode(node(0), specs(512, 2)), "");

    EXPECT_EQ(s->addReceiveNode(node(1), specs(512, 2)), "");
    // These adds repeat a node that is already registered. They report the mismatch but neither
    // add a second entry nor drop the first, so the target list still holds 2: the sender and one
    // receiver.
    EXPECT_EQ(s->addReceiveNode(node(1), specs(1024, 2)), "**Blocksize mismatch**:  \n`1024` (expected: `512`)");
    EXPECT_EQ(s->addReceiveNode(node(1), specs(512, 1)), "**Channel amount mismatch**:  \n`1` (expected: `2`)");
    EXPECT_EQ(s->addReceiveNode(node(1), specs(512, 2, 48000.0)),
              "**Samplerate mismatch**:  \n`48000` (expected: `44100`)");
    // Block sizes need not be equal: 1024 against a sender's 512 is refused above, while a shorter
    // 64 is accepted, since such a receiver reads the block in pieces.
    EXPECT_EQ(s->checkSpecs(specs(64, 2)).error, Error::NoError);
    EXPECT_TRUE(s->isConnected());
    EXPECT_EQ(s->getTargetList().size(), 2);

    s->removeReceiveNode(node(1));
    EXPECT_FALSE(s->isConnected());
    EXPECT_FALSE(s->isUnused()) << "the send node lives";
}

TEST_F(SignalTest, ChannelTableFollowsEveryChannelCount)
{
    auto s = signalOf("S");

    ASSERT_EQ(s->setSendNode(node(0), specs(512, 2)), "");
    // Two channels of 512 lie one after the other, so channel 1 starts at 512.
    EXPECT_EQ(s->getBufferSize(), 1024);
    EXPECT_EQ(s->getChannelOffset(1), 512);

    // a smaller block keeps the buffer and its channel places
    ASSERT_EQ(s->setSendNode(node(0), specs(256, 2)), "");
    EXPECT_EQ(s->getBufferSize(), 1024);
    EXPECT_EQ(s->getChannelOffset(1), 512);

    for (int numChannels = 1; numChannels <= 16; ++numChannels)
    {
        ASSERT_EQ(s->setSendNode(node(0), specs(512, numChannels)), "");
        // The size is read back because the buffer may be larger than needed, as with the block of
        // 256 above. Channels split it evenly, and a channel the signal does not have reports -1.
        const int size = s->getBufferSize();
        EXPECT_GE(size, 512 * numChannels);

        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(s->getChannelOffset(c), c < numChannels ? c * (size / numChannels) : -1)
                << numChannels << " channels, channel " << c;

        // every channel carries its own audio
        AudioBlock in(numChannels, 512), out(numChannels, 512);
        in.fillRamp();
        s->push(in.d, 1.0f);
        s->pull(out.d, 1.0f, 0);
        // The last sample of the last channel sits furthest into the used part of the buffer, so
        // overlapping channels or a buffer that is too short would show up here. With 16 channels
        // it is 15511.
        EXPECT_EQ(out.audio.getSample(numChannels - 1, 511), in.audio.getSample(numChannels - 1, 511));
    }

    // block size 1 has no buffer, and nothing reads or writes
    ASSERT_EQ(s->setSendNode(node(0), specs(1, 2)), "");
    EXPECT_EQ(s->getBufferSize(), 0);
    AudioBlock one(2, 1);
    s->push(one.d, 1.0f);
    EXPECT_EQ(s->pull(one.d, 1.0f, 0), 0);
}

TEST_F(SignalTest, PullsMixInAndWrapAtTheSendersBlock)
{
    auto s = signalOf("S");
    ASSERT_EQ(s->setSendNode(node(0), specs(512, 2)), "");

    AudioBlock in(2, 512);
    in.fillRamp();
    s->push(in.d, 0.5f);
    // The level includes the push gain: the peak of channel 1 is 1000 + 511.
    EXPECT_FLOAT_EQ(s->getChannelLevel(1), 0.5f * 1511.0f);

    // a receiver of 64 reads 0, 64, ..., 448 and then 0 again
    int position = 0;

    for (int i = 0; i < 9; ++i)
    {
        AudioBlock out(2, 64);
        out.audio.applyGain(0.0f);
        // The pull gain of 2 undoes the push gain of 0.5, so the plain ramp comes back. The
        // returned position must be passed to the next pull, because that is what moves the
        // receiver along.
        const int next = s->pull(out.d, 2.0f, position);
        EXPECT_FLOAT_EQ(out.audio.getSample(0, 0), static_cast<float>((i % 8) * 64)) << i;
        EXPECT_FLOAT_EQ(out.audio.getSample(1, 63), static_cast<float>(1000 + (i % 8) * 64 + 63)) << i;
        position = next;
    }

    // Nine reads of 64 cover 576 samples, which is 64 past the sender's block of 512.
    EXPECT_EQ(position, 64);

    // a read past the sender's block goes on from its start; the signal is added
    AudioBlock odd(2, 100);
    odd.audio.applyGain(0.0f);
    odd.audio.setSample(0, 0, 1.0f);
    // 450 + 100 - 512 = 38. Output sample 61 reads the last position, 511, and sample 62 reads
    // position 0. Sample 0 already held 1, so 450 becomes 451.
    EXPECT_EQ(s->pull(odd.d, 2.0f, 450), 38);
    EXPECT_FLOAT_EQ(odd.audio.getSample(0, 0), 451.0f);
    EXPECT_FLOAT_EQ(odd.audio.getSample(0, 61), 511.0f);
    EXPECT_FLOAT_EQ(odd.audio.getSample(0, 62), 0.0f);
    EXPECT_FLOAT_EQ(odd.audio.getSample(0, 99), 37.0f);

    // more channels than the signal has are left alone
    AudioBlock wide(3, 512);
    wide.audio.applyGain(0.0f);
    s->pull(wide.d, 1.0f, 0);
    EXPECT_FLOAT_EQ(wide.audio.getMagnitude(2, 0, 512), 0.0f);

    s->clear();
    AudioBlock cleared(2, 512);
    s->pull(cleared.d, 1.0f, 0);
    EXPECT_FLOAT_EQ(cleared.audio.getMagnitude(0, 512), 0.0f);
}

TEST_F(SignalTest, UnusedSignalsAndCablesAreRemoved)
{
    std::vector<std::pair<int, juce::StringArray>> lists;
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Owner)
    } owner;

    // The list has one entry after the first slot is made, so registering brings no call and later
    // changes arrive at once, without a message loop.
    manager.slotListBroadcaster.addListener(
        owner,
        [&lists](Owner&, SlotType t, const juce::StringArray& ids) {
            lists.push_back({int(t), ids});
        },
        false);

    auto s = signalOf("S");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.back(), std::make_pair(1, juce::StringArray({"S"})));

    {
        // a send node of a network that goes away
        auto other = std::make_unique<test::TestHolder>();
        // This network belongs to a holder of its own that ends with the scope. Its node
        // disappears while still set as sender, without anyone calling setSendNode to release it.
        auto* n = other->getOrCreate(network("other", node("container.chain", "root", {node("test.gain", "x")})));
        ASSERT_EQ(s->setSendNode(n->getNodeWithId("x"), specs(64, 1)), "");
        s->addReceiveNode(node(1), specs(64, 1));
    }

    manager.removeUnusedSlots(SlotType::Signal);
    EXPECT_EQ(manager.getIdList(SlotType::Signal), juce::StringArray({"S"})) << "a receiver is left";
    // Nothing was removed, so listeners must not be told again.
    EXPECT_EQ(lists.size(), 1u);

    EXPECT_EQ(s->setSendNode(node(2), specs(64, 1)), "") << "the gone send node frees the slot";
    s->removeReceiveNode(node(1));
    // A null node releases the sender. Only now, with no sender and no receiver, does the signal
    // count as unused.
    s->setSendNode(nullptr, {});
    manager.removeUnusedSlots(SlotType::Signal);
    EXPECT_TRUE(manager.getIdList(SlotType::Signal).isEmpty());
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_TRUE(lists.back().second.isEmpty());
    // The reference in s still holds the old signal, so the new one cannot land at the same
    // address and the comparison is reliable.
    EXPECT_NE(signalOf("S"), s) << "a later lookup makes a new slot";
}

TEST(GlobalRoutingEventData, RowsAreSharedByIdsModulo1024)
{
    GlobalRoutingManager manager;
    auto& block = manager.getEventDataBlock();

    // 1029 = 1024 + 5, so events 5 and 1029 share a row.
    EXPECT_EQ(GlobalRoutingManager::EventDataBlock::getIndex(5, 3),
              GlobalRoutingManager::EventDataBlock::getIndex(1029, 3));
    EXPECT_EQ(GlobalRoutingManager::EventDataBlock::getIndex(1, 17), 17);

    EXPECT_FALSE(block.getValue(5, 3).has_value()) << "never written";
    block.setValue(5, 3, 0.5);
    EXPECT_EQ(block.getValue(5, 3), 0.5);
    block.setValue(1029, 3, 0.25);
    // A lookup compares the event id as well as the row. Event 5 therefore reads as empty instead
    // of getting the value that event 1029 left there.
    EXPECT_FALSE(block.getValue(5, 3).has_value()) << "overwritten by event 1029";
    EXPECT_EQ(block.getValue(1029, 3), 0.25);

    block.setValue(0, 2, 1.0);
    EXPECT_FALSE(block.getValue(0, 2).has_value()) << "event 0 has no value";
}

/** Counts values; remembers one that came after its removal. */
struct WatchedTarget : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "Watched"; }
    juce::Path getTargetIcon() const override { return {}; }

    // May run on a sending thread while the test reads the counters, hence the atomics.
    void sendValue(double) override
    {
        if (removed.load())
            lateValues.fetch_add(1);

        values.fetch_add(1);
    }

    // Set only after removeTarget has returned, so a call that finds it true came too late.
    std::atomic<bool> removed{false};
    std::atomic<int> values{0};
    std::atomic<int> lateValues{0};
};

/** Removes itself from the cable while it is told. */
struct SelfRemovingTarget : public WatchedTarget
{
    void sendValue(double v) override
    {
        WatchedTarget::sendValue(v);

        // The threshold picks the moment of removal: 1.0 triggers it, while the later 0.2 would
        // not, so a wrongly delivered second value would be counted as late.
        if (cable != nullptr && v > 0.5)
        {
            // Runs while the cable is still inside its own sendValue on the same thread, so the
            // cable has to cope with its target list changing in the middle of a round.
            cable->removeTarget(this);
            removed = true;
        }
    }

    GlobalRoutingManager::Cable* cable = nullptr;
};

TEST(GlobalRoutingCable, ATargetRemovedWhileItIsToldHearsNothingMore)
{
    GlobalRoutingManager manager;
    auto* cable = dynamic_cast<GlobalRoutingManager::Cable*>(manager.getSlotBase("C", SlotType::Cable).get());

    SelfRemovingTarget self;
    WatchedTarget other;
    self.cable = cable;
    cable->addTarget(&self);
    cable->addTarget(&other);

    cable->sendValue(nullptr, 1.0);
    cable->sendValue(nullptr, 0.2);
    EXPECT_EQ(self.lateValues.load(), 0);
    // Two sends give 3 calls, which fits one more on addTarget that hands over the cable's current
    // value. Removing its neighbour in the middle of the round must not make this target miss one.
    EXPECT_EQ(other.values.load(), 3);
    EXPECT_FALSE(cable->containsTarget(&self));
    EXPECT_EQ(cable->getNumTargets(), 1);

    cable->removeTarget(&other);
    EXPECT_TRUE(cable->isUnused());
    manager.removeUnusedSlots(SlotType::Cable);
    EXPECT_TRUE(manager.getIdList(SlotType::Cable).isEmpty());
}

// The audio thread sends on a cable and pushes and pulls a signal while the
// message thread adds and removes targets and slots.
TEST(GlobalRoutingCable, CleanupDropsTargetsThatAreGone)
{
    GlobalRoutingManager manager;
    auto* cable = dynamic_cast<GlobalRoutingManager::Cable*>(manager.getSlotBase("C", SlotType::Cable).get());

    WatchedTarget kept;
    auto gone = std::make_unique<WatchedTarget>();
    cable->addTarget(&kept);
    cable->addTarget(gone.get());
    // Destroyed without being removed from the cable. The cable sees that the object is gone, but
    // keeps the entry until cleanup, so the list still counts 2.
    gone.reset();

    EXPECT_EQ(cable->getTargetList().size(), 2);
    EXPECT_FALSE(cable->cleanup());
    ASSERT_EQ(cable->getTargetList().size(), 1);
    EXPECT_EQ(cable->getTargetList()[0].get(), &kept);

    cable->removeTarget(&kept);
    // cleanup returns whether the cable is left without targets: false above, while one was still
    // alive, and true now.
    EXPECT_TRUE(cable->cleanup());
    EXPECT_TRUE(cable->getTargetList().isEmpty());
}

TEST_F(SignalTest, AudioThreadSendsWhileTargetsAndSlotsChange)
{
    auto* cable = dynamic_cast<GlobalRoutingManager::Cable*>(manager.getSlotBase("C", SlotType::Cable).get());
    auto s = signalOf("S");
    ASSERT_EQ(s->setSendNode(node(0), specs(256, 2)), "");

    WatchedTarget steady;
    cable->addTarget(&steady);

    std::atomic<bool> running{true};
    std::atomic<long> allocations{0};
    std::atomic<int> rounds{0};

    std::thread audio(
        [&]
        {
            // The buffers are made before counting starts, so only sending, pushing and pulling
            // are measured.
            AudioBlock in(2, 256), out(2, 64);
            in.fillRamp();
            int position = 0;

            // At least 50 rounds run even if the other thread finishes first; otherwise a count of
            // zero allocations could mean that little was done.
            while (running.load() || rounds.load() < 50)
            {
                runa::test::ScopedAllocationCounter counter;

                for (int i = 0; i < 16; ++i)
                {
                    cable->sendValue(nullptr, (i % 10) / 10.0);
                    s->push(in.d, 1.0f);
                    position = s->pull(out.d, 1.0f, position);
                }

                allocations.fetch_add(counter.getNumAllocations());
                rounds.fetch_add(1);
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        // Lives on the stack for one pass only. Once removeTarget returns, the audio thread must
        // be done with it, or it would call an object that is about to vanish.
        WatchedTarget t;
        cable->addTarget(&t);
        std::this_thread::yield();
        cable->removeTarget(&t);
        t.removed = true;

        // These cables have no targets, so the next line removes them again; C survives because
        // steady is attached to it.
        manager.getSlotBase("Other" + juce::String(i % 4), SlotType::Cable);
        manager.removeUnusedSlots(SlotType::Cable);
        EXPECT_EQ(t.lateValues.load(), 0);
    }

    // Doubles the block while the audio thread may be in push or pull, so the change of buffer has
    // to be guarded against both.
    s->setSendNode(node(0), specs(512, 2));
    running = false;
    audio.join();

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(steady.values.load(), 0);
    EXPECT_EQ(manager.getIdList(SlotType::Cable), juce::StringArray({"C"}));
}

} // namespace
} // namespace routing
} // namespace weavenet

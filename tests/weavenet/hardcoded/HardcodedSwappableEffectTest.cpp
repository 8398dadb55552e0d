// The data listeners of a hardcoded module: data objects restored on one
// thread while their update bus delivers on another.

#include "tests/modules/data/TestDataModules.h"
#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace runa
{
namespace test
{

namespace
{
struct DataNodeAccess : public HardcodedSwappableEffect
{
    static weavenet::OpaqueNode* get(HardcodedSwappableEffect& e) { return (e.*(&DataNodeAccess::opaqueNode)).get(); }
};
} // namespace

class HardcodedDataTest : public HardcodedTest
{
protected:
    /** A state of test_gain whose audio file uses the range start..1000. */
    static juce::ValueTree makeAudioRangeState(int start)
    {
        auto v = makeState("Hardcoded Master FX", "QO Engine", "test_gain");
        juce::ValueTree list("AudioFiles");
        juce::ValueTree child("AudioFile");
        child.setProperty("EmbeddedData", "2000", nullptr);
        child.setProperty("MinValue", start, nullptr);
        child.setProperty("MaxValue", 1000, nullptr);
        list.addChild(child, -1, nullptr);
        v.addChild(list, -1, nullptr);
        return v;
    }
};

// An audio file announces a new range while it holds its data lock, and the
// module's listener re-feeds the node under that lock when the update bus
// delivers. A restore on a loading thread and a delivery of the bus on the
// message thread (its timer, or a synchronous sender there) meet on the same
// two locks: neither may wait for the other.
TEST_F(HardcodedDataTest, DataRestoredWhileTheUpdateBusDelivers)
{
    auto fx = createMasterFX();
    ASSERT_TRUE(fx->setEffect("test_gain", false));
    auto* af = fx->getAudioFile(0);
    af->setProvider(new data_test::CountingProvider());
    fx->loadFromValueTree(makeAudioRangeState(0));
    ASSERT_EQ(af->getCurrentRange(), juce::Range<int>(0, 1000));

    std::atomic<bool> stop{false};
    std::atomic<int> numDeliveries{0};

    auto restores = std::async(std::launch::async,
                               [&]
                               {
                                   for (int i = 0; i < 3000; ++i)
                                       fx->loadFromValueTree(makeAudioRangeState((i % 2) * 100));

                                   stop = true;
                               });

    // what the bus's timer does on every tick with a pending index change
    std::thread delivery(
        [&]
        {
            while (!stop.load())
            {
                af->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
                ++numDeliveries;
            }
        });

    if (restores.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "restoring and delivering wait for each other: deadlock";
        std::fflush(stdout);
        std::_Exit(1);
    }

    delivery.join();
    restores.get();

    EXPECT_GT(numDeliveries.load(), 0);
    EXPECT_EQ(af->getCurrentRange(), juce::Range<int>(100, 1000));

    // the node was handed the last range
    const auto& nodeData = getNodeObject<GainNode>(*DataNodeAccess::get(*fx))
                               .data[static_cast<int>(kolt::ExternalData::DataType::AudioFile)];
    EXPECT_EQ(nodeData.obj, af);
    EXPECT_EQ(nodeData.numSamples, 900);
}

// More parameters than the values kept inline: the values move to the heap
// and back, and a swap hands them over with the node.
TEST_F(HardcodedDataTest, ManyParametersKeepTheirValues)
{
    auto a = createMasterFX("A");
    auto b = createMasterFX("B");

    ASSERT_TRUE(a->setEffect("test_many", false));
    ASSERT_EQ(a->getNumParameters(), 20);
    EXPECT_FLOAT_EQ(a->getAttribute(19), 19.0f) << "the default";
    a->setAttribute(17, 42.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(a->getAttribute(17), 42.0f);
    EXPECT_FLOAT_EQ(getNodeObject<ManyParameterNode>(*DataNodeAccess::get(*a)).values[17], 42.0f);

    ASSERT_TRUE(b->setEffect("test_gain", false));
    b->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);

    ASSERT_TRUE(a->swap(b.get()));
    EXPECT_FLOAT_EQ(b->getAttribute(17), 42.0f);
    EXPECT_FLOAT_EQ(b->getAttribute(19), 19.0f);
    EXPECT_FLOAT_EQ(a->getAttribute(0), 0.5f);
    EXPECT_FLOAT_EQ(a->getAttribute(17), 0.0f) << "past the node's parameters";

    // back to the inline values and out again
    ASSERT_TRUE(b->setEffect("test_gain", false));
    EXPECT_EQ(b->getNumParameters(), 2);
    EXPECT_FLOAT_EQ(b->getAttribute(0), 1.0f);
    EXPECT_FLOAT_EQ(b->getAttribute(17), 0.0f);

    ASSERT_TRUE(b->setEffect("test_many", false));
    b->setAttribute(16, 7.0f, dispatch::DispatchType::dontSendNotification);
    const auto saved = b->saveToValueTree();
    EXPECT_FLOAT_EQ(static_cast<float>(saved.getProperty("P16")), 7.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(saved.getProperty("P18")), 18.0f);

    a->loadFromValueTree(saved);
    EXPECT_FLOAT_EQ(a->getAttribute(16), 7.0f);
    auto expected = saved.createCopy();
    expected.setProperty("ID", "A", nullptr);
    EXPECT_TRUE(a->saveToValueTree().isEquivalentTo(expected));
}

} // namespace test
} // namespace runa

// The data listeners of a hardcoded module: data objects restored on one
// thread while their update bus delivers on another.

#include "resources/pools/PooledAudioFileDataProvider.h"
#include "tests/modules/sampler/TestSampleFiles.h"

#include "tests/modules/data/TestDataModules.h"
#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/FilterT.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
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

/** A node that draws into a display ring buffer. */
struct DisplayNode : public weavenet::data::display_buffer_base
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void reset() {}
    void process(weavenet::ProcessData&) {}
    void handleEvent(RunaEvent&) {}
    void createParameters(weavenet::ParameterDescriptionList&) {}
};

/** A filter node that counts what it hears on its filter object's bus. */
struct FilterNode : public weavenet::data::filterT
{
    static constexpr int NumChannels = 2;
    static constexpr bool CanBeSuspended = false;
    static constexpr bool HasTail = false;

    void prepare(weavenet::PrepareSpecs&) {}
    void reset() {}
    void process(weavenet::ProcessData&) {}
    void handleEvent(RunaEvent&) {}
    void createParameters(weavenet::ParameterDescriptionList&) {}

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType, juce::var) override { ++numEvents; }

    std::atomic<int> numEvents{0};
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

    // the restores go on until the bus has delivered often enough beside
    // them, however the threads are scheduled, and end on the range 100..1000
    constexpr int minRestores = 3000;
    constexpr int minDeliveries = 200;

    auto restores =
        std::async(std::launch::async,
                   [&]
                   {
                       for (int i = 0; i < minRestores || numDeliveries.load() < minDeliveries || i % 2 != 0; ++i)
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

    EXPECT_GE(numDeliveries.load(), minDeliveries);
    EXPECT_EQ(af->getCurrentRange(), juce::Range<int>(100, 1000));

    // the node was handed the last range
    const auto& nodeData = getNodeObject<GainNode>(*DataNodeAccess::get(*fx))
                               .data[static_cast<int>(kolt::ExternalData::DataType::AudioFile)];
    EXPECT_EQ(nodeData.obj, af);
    EXPECT_EQ(nodeData.numSamples, 900);
}

// A filter node moves its listener on its filter object's update bus when
// it is linked. A relink on a loading thread (under the object's write lock)
// and a delivery of that bus on another thread (whose listeners take the
// write lock) must not wait for each other.
TEST_F(HardcodedDataTest, AudioFilesWithoutALoaderGetTheAudioFilePool)
{
    auto fresh = createMasterFX();
    ASSERT_TRUE(fresh->setEffect("test_gain", false));
    EXPECT_NE(dynamic_cast<PooledAudioFileDataProvider*>(fresh->getAudioFile(0)->getProvider().get()), nullptr);
    EXPECT_EQ(fresh->getAudioFile(0)->getAvailableXYZProviders(), juce::Array<juce::Identifier>({"SampleMap", "SFZ"}));

    auto given = createMasterFX("QO Engine 2");
    given->getAudioFile(0)->setProvider(new data_test::CountingProvider());
    const auto own = given->getAudioFile(0)->getProvider();
    ASSERT_TRUE(given->setEffect("test_gain", false));
    EXPECT_EQ(given->getAudioFile(0)->getProvider(), own) << "a loader given to the file stays";
}

TEST_F(HardcodedDataTest, TheAudioSlotLoadsSampleMapsAndSfzFiles)
{
    const SampleFolder samples("HardcodedXYZ");
    const auto& folder = samples.dir;
    const auto wav = folder.getChildFile("a.wav");
    ASSERT_TRUE(writeWav(wav, 500, 44100.0, 1, [](int, int i) { return i == 10 ? 0.5f : 0.0f; }));

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "m", nullptr);
    juce::ValueTree s("sample");
    s.setProperty("FileName", wav.getFullPathName(), nullptr);
    s.setProperty("LoKey", 40, nullptr);
    s.setProperty("HiKey", 50, nullptr);
    map.appendChild(s, nullptr);
    const auto mapFile = folder.getChildFile("m.xml");
    map.createXml()->writeTo(mapFile);
    const auto sfz = folder.getChildFile("i.sfz");
    sfz.replaceWithText("<region> sample=a.wav lokey=60 hikey=62\n<region> sample=a.wav lokey=63 hikey=64\n");

    auto fx = createMasterFX();
    ASSERT_TRUE(fx->setEffect("test_gain", false));
    auto* file = fx->getAudioFile(0);

    ASSERT_TRUE(file->fromBase64String("{XYZ::SampleMap}" + mapFile.getFullPathName()));
    ASSERT_EQ(file->getXYZItems().size(), 1);
    EXPECT_EQ(file->getXYZItems()[0].keyRange, juce::Range<int>(40, 51));

    ASSERT_TRUE(file->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName()));
    ASSERT_EQ(file->getXYZItems().size(), 2);
    EXPECT_EQ(file->getXYZItems()[1].keyRange, juce::Range<int>(63, 65));
    EXPECT_EQ(file->getCurrentXYZId(), juce::Identifier("SFZ"));
    EXPECT_NE(file->getXYZItems()[0].data, nullptr);

    // an empty reference unloads the set
    EXPECT_TRUE(file->fromBase64String({}));
    EXPECT_TRUE(file->getXYZItems().isEmpty());
}

// A binary state can hold any double; the toolkit cannot write one that is
// not finite as text, nor convert one beyond the int range.
TEST_F(HardcodedDataTest, StoredNumbersThatAreNotFiniteOrInRangeAreNotTaken)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double gain, offset;
        float expectedGain, expectedOffset;
    };

    for (const auto& c : {Case{nan, -inf, 1.0f, 0.0f}, Case{1e300, -1e300, 2.0f, -1.0f}, Case{0.5, 0.25, 0.5f, 0.25f}})
    {
        auto v = makeAudioRangeState(0);
        v.setProperty("Gain", c.gain, nullptr);
        v.setProperty("Offset", c.offset, nullptr);
        v.getChildWithName("AudioFiles").getChild(0).setProperty("MinValue", 1e300, nullptr);

        auto fx = createMasterFX();
        fx->loadFromValueTree(v);
        EXPECT_FLOAT_EQ(fx->getAttribute(0), c.expectedGain) << c.gain;
        EXPECT_FLOAT_EQ(fx->getAttribute(1), c.expectedOffset) << c.offset;
        EXPECT_EQ(fx->getAudioFile(0)->getCurrentRange().getStart(), 0);
    }

    // a network that is not there keeps its state, but no number that is not finite
    auto missing = makeState("Hardcoded Master FX", "QO Engine", "no_such_network");
    missing.setProperty("Gain", nan, nullptr);
    missing.setProperty("Offset", 0.5, nullptr);
    auto fx = createMasterFX();
    fx->loadFromValueTree(missing);
    const auto saved = fx->saveToValueTree();
    EXPECT_FALSE(saved.hasProperty("Gain"));
    EXPECT_EQ(static_cast<double>(saved.getProperty("Offset")), 0.5);
}

TEST_F(HardcodedDataTest, FilterNodeRelinkedWhileTheUpdateBusDelivers)
{
    auto fx = createMasterFX();
    FilterDataObject::Ptr fd = new FilterDataObject();
    weavenet::OpaqueNode node;
    fillOpaqueNode<FilterNode>(&node);
    HardcodedSwappableEffect::DataWithListener listener(*fx, fd.get(), 0, &node);

    std::atomic<bool> stop{false};
    std::atomic<int> numDeliveries{0};

    std::thread delivery(
        [&]
        {
            while (!stop.load())
            {
                fd->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
                ++numDeliveries;
            }
        });

    auto relinks = std::async(std::launch::async,
                              [&]
                              {
                                  while (numDeliveries.load() == 0)
                                      std::this_thread::yield();

                                  for (int i = 0; i < 2000; ++i)
                                      listener.onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::IndexChange, -1);

                                  stop = true;
                              });

    if (relinks.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "relinking and delivering wait for each other: deadlock";
        std::fflush(stdout);
        std::_Exit(1);
    }

    delivery.join();
    relinks.get();
    EXPECT_GT(numDeliveries.load(), 1);

    // still linked once: one broadcaster, and the node hears the bus
    auto& filter = getNodeObject<FilterNode>(node);
    ASSERT_EQ(fd->getNumCoefficients(), 1);
    EXPECT_EQ(fd->getBroadcaster(0), &filter);
    filter.numEvents = 0;
    fd->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
    EXPECT_GT(filter.numEvents.load(), 0);
}

// A display node linked by the module sizes its ring buffer for its channels,
// and the buffer announces that on its bus only after the write lock is
// released (listeners of the bus may take that lock).
TEST_F(HardcodedDataTest, DisplayNodeSizesItsBufferAfterTheWriteLock)
{
    struct LockProbe : public ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var) override
        {
            if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
            {
                ++numContentChanges;
                underLock |= rb->getDataLock().holdsWriteLock();
            }
        }

        SimpleRingBuffer* rb = nullptr;
        int numContentChanges = 0;
        bool underLock = false;
    };

    auto fx = createMasterFX();
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    LockProbe probe;
    probe.rb = rb.get();
    rb->getUpdater().addEventListener(&probe);

    weavenet::OpaqueNode node;
    fillOpaqueNode<DisplayNode>(&node);
    weavenet::PrepareSpecs ps;
    ps.sampleRate = 48000.0;
    ps.blockSize = 512;
    ps.numChannels = 1;
    getNodeObject<DisplayNode>(node).prepare(ps);

    {
        HardcodedSwappableEffect::DataWithListener listener(*fx, rb.get(), 0, &node);
        EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 1);
        EXPECT_DOUBLE_EQ(rb->getSamplerate(), 48000.0);
        EXPECT_TRUE(rb->isCurrentWriter(&getNodeObject<DisplayNode>(node)));
        EXPECT_GT(probe.numContentChanges, 0);
        EXPECT_FALSE(probe.underLock);
    }

    rb->getUpdater().removeEventListener(&probe);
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

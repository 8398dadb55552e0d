// Exchanging nodes: swap() between modules, and setEffect() and swap() on
// other threads while a thread processes blocks (run under ThreadSanitizer in
// CI).

#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"
#include "weavenet/hardcoded/HardcodedTimeVariantModulator.h"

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
struct SwapNodeAccess : public HardcodedSwappableEffect
{
    static weavenet::OpaqueNode* get(HardcodedSwappableEffect& e) { return (e.*(&SwapNodeAccess::opaqueNode)).get(); }
};

/** Runs f on a thread and waits for it; a run that does not end in time
    means a deadlock, which ends the test program (the threads cannot be
    stopped). */
template <typename F>
void runWithWatchdog(F&& f, const char* what)
{
    auto done = std::async(std::launch::async, std::forward<F>(f));

    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << what << " did not finish: deadlock";
        std::fflush(stdout);
        std::_Exit(1);
    }

    done.get();
}
} // namespace

class HardcodedSwapTest : public HardcodedTest
{
protected:
    /** Every sample of the block is the same value, one of the allowed ones. */
    static bool isCleanBlock(const juce::AudioSampleBuffer& b, std::initializer_list<float> allowed)
    {
        const auto v = b.getSample(0, 0);

        for (int c = 0; c < b.getNumChannels(); ++c)
            if (!channelEquals(b, c, v))
                return false;

        for (auto a : allowed)
            if (a == v)
                return true;

        return false;
    }
};

//==============================================================================
TEST_F(HardcodedSwapTest, SwapExchangesNetworksDataAndValues)
{
    auto a = createMasterFX("A");
    auto b = createMasterFX("B");

    a->setEffect("test_gain", false);
    a->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    auto* pack = a->getSliderPack(0);
    pack->setNumSliders(5);
    b->setEffect("test_quad", false);

    a->prepareToPlay(SampleRate, BlockSize);
    b->prepareToPlay(48000.0, 256);

    ASSERT_TRUE(a->swap(b.get()));

    EXPECT_EQ(a->getCurrentEffectId(), "test_quad");
    EXPECT_EQ(b->getCurrentEffectId(), "test_gain");
    EXPECT_EQ(a->getNumParameters(), 0);
    ASSERT_EQ(b->getNumParameters(), 2);
    EXPECT_EQ(b->getParameterId(0), juce::Identifier("Gain"));
    EXPECT_FLOAT_EQ(b->getAttribute(0), 0.5f);
    EXPECT_EQ(b->getSliderPack(0), pack);
    EXPECT_EQ(a->getNumDataObjects(kolt::ExternalData::DataType::SliderPack), 0);
    EXPECT_EQ(b->getEffectBroadcaster().getLastValue(), std::make_tuple(juce::String("test_gain"), 1, true));
    EXPECT_EQ(a->getEffectBroadcaster().getLastValue(), std::make_tuple(juce::String("test_quad"), 1, false));

    // the moved node runs at its new module's rate and with its voice handler
    auto& node = getNodeObject<GainNode>(*SwapNodeAccess::get(*b));
    EXPECT_DOUBLE_EQ(node.specs.sampleRate, 48000.0);
    EXPECT_EQ(node.specs.blockSize, 256);
    EXPECT_EQ(node.specs.polyHandler, &b->getPolyHandler());

    auto block = makeBuffer(1.0f, 256);
    b->processWholeBuffer(block);
    EXPECT_TRUE(channelEquals(block, 0, 0.5f));

    // the data listener moved with the node: a new slider count reaches it
    pack->setNumSliders(7);
    EXPECT_EQ(node.data[1].numSamples, 7);
}

TEST_F(HardcodedSwapTest, SwapNeedsTheSamePolyphony)
{
    auto master = createMasterFX();
    HardcodedPolyphonicFX poly(mc.get(), "poly", 8);
    HardcodedTimeVariantModulator mod(mc.get(), "mod", Modulation::GainMode);

    master->setEffect("test_gain", false);
    poly.setEffect("test_poly", false);

    EXPECT_FALSE(master->swap(&poly));
    EXPECT_FALSE(poly.swap(master.get()));
    EXPECT_FALSE(master->swap(nullptr));
    EXPECT_EQ(master->getCurrentEffectId(), "test_gain");
    EXPECT_EQ(poly.getCurrentEffectId(), "test_poly");

    EXPECT_TRUE(master->swap(&mod)) << "both are monophonic";
    EXPECT_EQ(mod.getCurrentEffectId(), "test_gain");
}

//==============================================================================
// The audio thread processes blocks all the time while another thread loads
// networks and swaps the two modules' nodes: every block is processed by one
// whole node or passes through, never by a half-exchanged one.
TEST_F(HardcodedSwapTest, NodesChangeWhileAudioIsProcessed)
{
    auto a = createMasterFX("A");
    auto b = createMasterFX("B");
    a->setEffect("test_gain", false);
    a->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    b->setEffect("test_empty", false);
    a->prepareToPlay(SampleRate, BlockSize);
    b->prepareToPlay(SampleRate, BlockSize);

    std::atomic<bool> stop{false};
    std::atomic<int> numBlocks{0};
    std::atomic<int> numBadBlocks{0};

    std::thread audio(
        [&]
        {
            auto block = makeBuffer(1.0f);

            while (!stop.load())
            {
                for (auto* fx : {a.get(), b.get()})
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::fill(block.getWritePointer(c), 1.0f, BlockSize);

                    fx->processWholeBuffer(block);

                    // gain 0.5 or 1 (a fresh gain node at its default), the
                    // empty node, or no node
                    if (!isCleanBlock(block, {0.5f, 1.0f}))
                        ++numBadBlocks;

                    ++numBlocks;
                }
            }
        });

    while (numBlocks.load() == 0)
        std::this_thread::yield();

    runWithWatchdog(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                a->setEffect(i % 3 == 0 ? "test_empty" : "test_gain", false);
                a->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
                ASSERT_TRUE(a->swap(b.get()));

                if (i % 50 == 0)
                    b->setEffect("not_compiled", false);
            }
        },
        "loading and swapping");

    stop = true;
    audio.join();

    EXPECT_GT(numBlocks.load(), 0);
    EXPECT_EQ(numBadBlocks.load(), 0);
}

// Two threads swap the same pair in opposite directions while the audio
// thread processes both: the write locks are taken in one fixed order.
TEST_F(HardcodedSwapTest, OppositeSwapsDoNotDeadlock)
{
    auto a = createMasterFX("A");
    auto b = createMasterFX("B");
    a->setEffect("test_gain", false);
    b->setEffect("test_empty", false);
    a->prepareToPlay(SampleRate, BlockSize);
    b->prepareToPlay(SampleRate, BlockSize);

    std::atomic<bool> stop{false};

    std::thread audio(
        [&]
        {
            auto block = makeBuffer(1.0f);

            while (!stop.load())
            {
                a->processWholeBuffer(block);
                b->processWholeBuffer(block);
            }
        });

    constexpr int NumSwaps = 2000;

    runWithWatchdog(
        [&]
        {
            std::thread t1(
                [&]
                {
                    for (int i = 0; i < NumSwaps; ++i)
                        a->swap(b.get());
                });

            std::thread t2(
                [&]
                {
                    for (int i = 0; i < NumSwaps; ++i)
                        b->swap(a.get());
                });

            t1.join();
            t2.join();
        },
        "opposite swaps");

    stop = true;
    audio.join();

    // an even number of exchanges in all: every module has its own node again
    EXPECT_EQ(a->getCurrentEffectId(), "test_gain");
    EXPECT_EQ(b->getCurrentEffectId(), "test_empty");
    EXPECT_EQ(a->getNumParameters(), 2);
}

} // namespace test
} // namespace runa

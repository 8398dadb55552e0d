/*
 * Tests a pitch display node on three levels: alone, inside a network owned by a real controller,
 * and through the function that prepares its values for plotting. Rate and block size meet in two
 * atomics, a step and a length, which the tests read back after each change. In the hosted test
 * the controller's block size broadcaster drives the node, so the node must be registered while it
 * lives and gone from the listener count after its host.
 */
#include "weavenet/core/RunaModBase.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/data/ModPlotter.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/wrappers/Data.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace core
{
namespace
{

TEST(HostReader, ABlockSizeNoticeChangesTheLengthAndKeepsTheRate)
{
    pitch_mod p;
    // The step is the first rate over the last, 44100 / 88200 = 0.5, and the length is the block
    // size.
    p.setSourceRate(44100.0, 512, 88200.0);
    EXPECT_DOUBLE_EQ(p.uptimeDelta.load(), 0.5);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 512.0);

    p.blockSizeChanged(128);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 128.0);
    EXPECT_DOUBLE_EQ(p.uptimeDelta.load(), 0.5) << "reading goes on";

    p.blockSizeChanged(0);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 128.0) << "no block is no length";
}

/** A module of a real controller that hosts the network, as a script does. */
struct ReaderHost : public runa::Processor, public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
    explicit ReaderHost(runa::MainController* mc)
        : runa::Processor(mc, "host", 1), runa::ProcessorWithScriptingContent(mc)
    {
    }

    juce::Identifier getType() const override { return "ReaderHost"; }
    float getAttribute(int) const override { return 0.0f; }
    runa::Processor* getChild(int) override { return nullptr; }
    const runa::Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }
    juce::String getDescription() const override { return "hosts a reader"; }
    void applyAttribute(int, float, runa::dispatch::DispatchType) override {}
};

class HostReaderNetworkTest : public test::NetworkTest
{
};

TEST_F(HostReaderNetworkTest, FollowsTheControllersBlockSizeWhileItsNodeLives)
{
    runa::MainController mc;
    auto& sizes = mc.getBlocksizeBroadcaster();
    // Counts are compared with this starting value, so listeners the controller already has do not
    // matter.
    const int before = sizes.getNumListeners();

    auto host = std::make_unique<ReaderHost>(&mc);
    auto* net = host->getOrCreate(network("net", node("container.chain", "root", {node("core.pitch_mod", "p")})));
    auto* n = dynamic_cast<InterpretedNodeBase*>(net->getNodeWithId("p"));
    ASSERT_NE(n, nullptr);
    // The object pointer carries no type, so this cast is unchecked and has to name the exact
    // wrapper around the node; obj is the node inside it.
    auto& reader =
        static_cast<wrap::data<pitch_mod, data::dynamic::displaybuffer>*>(n->getOpaqueNode().getObjectPtr())->obj;
    EXPECT_EQ(sizes.getNumListeners(), before + 1);

    reader.setSourceRate(44100.0, 512, 44100.0);
    // A synchronous message arrives before the call returns, so the new length can be read at
    // once. The step stays at 44100 / 44100 = 1.
    sizes.sendMessage(juce::sendNotificationSync, 128);
    EXPECT_DOUBLE_EQ(reader.uptimeLength.load(), 128.0);
    EXPECT_DOUBLE_EQ(reader.uptimeDelta.load(), 1.0);

    // a notice still pending when the node goes reaches nothing
    sizes.sendMessage(juce::sendNotificationAsync, 64);
    // From here on net, n and reader dangle. The timer callback then delivers the pending 64 by
    // hand, and dangling entries are removed before the count is compared.
    host = nullptr;
    mc.getGlobalUIUpdater()->timerCallback();
    sizes.removeDanglingListeners();
    EXPECT_EQ(sizes.getNumListeners(), before);
}

TEST(HostReader, ThePitchDisplayShowsOctavesFromZeroToOne)
{
    pitch_mod p;
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    p.registerPropertyObject(rb);

    auto* plotter = dynamic_cast<runa::ModPlotter::ModPlotterPropertyObject*>(rb->getPropertyObject().get());
    ASSERT_NE(plotter, nullptr);
    ASSERT_TRUE(plotter->transformFunction);

    // The values are changed in place as (log2(ratio) + 1) / 2: the square root of 2 is half an
    // octave up, so it gives (0.5 + 1) / 2 = 0.75. A ratio of 0, which has no finite logarithm,
    // shows as 0.
    float ratios[] = {0.5f, 1.0f, 2.0f, 2.0f, std::sqrt(2.0f), 0.0f, 1.0f};
    const float shown[] = {0.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.0f, 0.5f};
    plotter->transformFunction(ratios, 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(ratios[i], shown[i], 1e-6f) << i;
}

} // namespace
} // namespace core
} // namespace weavenet

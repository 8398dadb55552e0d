#include "core/util/MemoryBlockText.h"
#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DspNetworkPathFactory.h"
#include "editors/graph/KeyboardPopup.h"
#include "editors/graph/NodeComponentFactory.h"
#include "editors/graph/SerialNodeComponent.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

class GraphEditorTest : public NetworkTest
{
protected:
    DspNetwork* makeChain()
    {
        auto* n = make(network("net", node("container.chain", "net",
                                           {node("test.gain", "g1"), node("test.gain", "g2"),
                                            node("container.chain", "inner", {node("test.gain", "g3")})})));
        n->setEnableUndoManager(true);
        return n;
    }

    static void runMessages(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

TEST(GraphEditorSizes, ColumnsFollowTheParameterCount)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 3},  {4, 4},  {5, 5},  {6, 3}, {7, 4},
                                         {8, 4}, {9, 3}, {10, 5}, {11, 5}, {13, 5}, {14, 2}, {15, 5}};

    for (auto [n, c] : cases)
        EXPECT_EQ(NodeBase::getParameterGridColumns(n), c) << n << " parameters";
}

TEST(GraphEditorIcons, SlugsAndSharedShapes)
{
    NodeComponentFactory f;
    EXPECT_FALSE(f.createPath("2on").isEmpty()) << "the slug drops the leading digit";
    EXPECT_EQ(f.createPath("fix32").toString(),
              NodeComponentFactory::createShape(NodeComponentFactory::Shape::Fix).toString());
    EXPECT_EQ(f.createPath("frame").toString(),
              NodeComponentFactory::createShape(NodeComponentFactory::Shape::Frame).toString());
    EXPECT_EQ(f.createPath("on").toString(), f.createPath("soft_bypass").toString());
    EXPECT_EQ(f.createPath("goto").toString(), f.createPath("drag").toString());
    EXPECT_TRUE(f.createPath("unknown").isEmpty());
    EXPECT_EQ(f.getIds().size(), 26) << "every own id is recorded by any call";
    EXPECT_EQ(f.getId(), "Weavenet");

    DspNetworkPathFactory toolbar;
    EXPECT_EQ(toolbar.getDescription().size(), 32);

    for (const auto& d : toolbar.getDescription())
        EXPECT_FALSE(toolbar.createPath(d.url).isEmpty()) << d.url;

    EXPECT_TRUE(toolbar.getIds().isEmpty());
}

TEST_F(GraphEditorTest, PlainNodeBoundsAndContainerLayout)
{
    auto* n = makeChain();
    auto* g1 = n->getNodeWithId("g1");
    EXPECT_EQ(NodeComponent::getBoundsForColumns(g1, 0), juce::Rectangle<int>(-10, -10, 276, 44));
    EXPECT_EQ(NodeComponent::getBoundsForColumns(g1, 1), juce::Rectangle<int>(-10, -10, 120, 110));

    DspNetworkGraph graph(n);
    auto* root = dynamic_cast<SerialNodeComponent*>(graph.getRootComponent());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildNodeComponents().size(), 3);
    const auto firstY = g1->getPositionInCanvas({10, 58}).getY();
    EXPECT_EQ(root->getChildNodeComponents()[0]->getY(), firstY) << "first child below the header";
    EXPECT_EQ(root->getInsertRuler(0), juce::Rectangle<int>(10, firstY - 7, root->getWidth() - 20, 5));
    EXPECT_EQ(root->getInsertRuler(3), juce::Rectangle<int>(10, root->getHeight() - 31, root->getWidth() - 20, 5));
    EXPECT_FALSE(root->getWorkspaceButton().isVisible()) << "the shown root has no root button";
}

TEST_F(GraphEditorTest, ThreeNodesInOneCycleRebuildOnce)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    runMessages();
    const auto before = graph.getNumRebuilds();
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);

    for (auto id : {"a", "b", "c"})
        nodes.addChild(node("test.gain", id), -1, nullptr);

    runMessages();
    EXPECT_EQ(graph.getNumRebuilds(), before + 1);
}

TEST_F(GraphEditorTest, FoldingKeepsTheComponents)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    runMessages();
    auto* first = graph.getComponent(n->getNodeWithId("g1"));
    n->getNodeWithId("g2")->setTreeProperty(PropertyIds::Folded, true);
    runMessages();
    EXPECT_EQ(graph.getComponent(n->getNodeWithId("g1")), first);
}

TEST_F(GraphEditorTest, SubRootTwiceIsOneTransaction)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    auto* inner = n->getNodeWithId("inner");
    graph.setCurrentRootNode(inner, true, false);
    graph.setCurrentRootNode(inner, true, false);
    EXPECT_EQ(graph.getRootUndoManager().getNumActionsInCurrentTransaction(), 1);
    EXPECT_EQ(graph.getShownRoot(), inner);
    EXPECT_EQ(graph.getHeight(), inner->getPositionInCanvas({10, 10}).getHeight() + 80);
    EXPECT_TRUE(n->isSignalDisplayEnabled()) << "a sub-root shows the signal";

    graph.getRootUndoManager().undo();
    EXPECT_EQ(graph.getShownRoot(), n->getRootNode());
    EXPECT_FALSE(graph.getRootUndoButtons().isVisible());
}

TEST_F(GraphEditorTest, CopiedSnippetDecodesToAnEqualTree)
{
    auto* n = makeChain();
    auto* inner = n->getNodeWithId("inner");
    const auto text = DspNetworkGraph::Actions::createSnippet(inner);
    ASSERT_TRUE(text.startsWith("WeaveNet"));
    const auto tree = runa::base64ToValueTree(text.fromFirstOccurrenceOf("WeaveNet", false, false), true);
    EXPECT_TRUE(tree.isEquivalentTo(inner->getValueTree()));
}

TEST(NodeSnippet, OutsideTextGivesNoTree)
{
    juce::ValueTree notANode("Parameter");
    notANode.setProperty("ID", "x", nullptr);

    // a small text that inflates past the reader's cap
    juce::MemoryOutputStream packed;
    {
        juce::GZIPCompressorOutputStream zipper(packed, 9);
        juce::HeapBlock<char> zeros(1 << 20, true);

        for (int i = 0; i < 65; ++i)
            zipper.write(zeros.get(), 1 << 20);
    }

    const juce::String cases[] = {"",
                                  "WeaveNet",
                                  "WeaveNet!!garbage",
                                  "garbage",
                                  "WeaveNet" + runa::writeValueTreeAsBase64(notANode, true),
                                  "WeaveNet" + runa::MemoryBlockText::encode(packed.getData(), packed.getDataSize())};

    for (const auto& text : cases)
        EXPECT_FALSE(KeyboardPopup::decodeSnippet(text).isValid()) << text.substring(0, 30);
}

TEST_F(GraphEditorTest, CopiedNodeInsertsFromThePopupWithNewIds)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    n->addToSelection(n->getNodeWithId("inner"), 0);
    ASSERT_TRUE(graph.keyPressed(juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0)));

    KeyboardPopup popup(n->getRootNode(), 0);
    auto& items = popup.getList().items;
    ASSERT_FALSE(items.isEmpty());
    ASSERT_EQ(items[0]->entry.type, 0) << "the clipboard row comes first";
    EXPECT_EQ(items[0]->entry.displayString, "inner");

    // the clipboard changes after the rows were built: the row's tree counts
    juce::SystemClipboard::copyTextToClipboard("something else");
    popup.addNodeAndClose(items[0]->entry);
    runMessages();

    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    ASSERT_EQ(nodes.getNumChildren(), 4);
    auto inserted = nodes.getChild(0);
    EXPECT_NE(inserted[PropertyIds::ID].toString(), "inner");
    EXPECT_EQ(inserted[PropertyIds::FactoryPath].toString(), "container.chain");
    EXPECT_EQ(inserted.getChildWithName(PropertyIds::Nodes).getNumChildren(), 1);
    EXPECT_NE(inserted.getChildWithName(PropertyIds::Nodes).getChild(0)[PropertyIds::ID].toString(), "g3");
}

TEST_F(GraphEditorTest, KeysAndActionsEditThroughTheUndoManager)
{
    auto* n = makeChain();
    const auto before = n->getValueTree().createCopy();
    DspNetworkGraph graph(n);
    auto* g2 = n->getNodeWithId("g2");

    n->addToSelection(g2, 0);
    EXPECT_TRUE(DspNetworkGraph::Actions::toggleBypass(graph));
    EXPECT_TRUE(g2->isBypassed());
    EXPECT_TRUE(DspNetworkGraph::Actions::foldSelection(graph));
    EXPECT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::upKey))) << "up selects the previous node";
    EXPECT_TRUE(n->getSelection().isSelected(n->getNodeWithId("g1")));

    n->getSelection().deselectAll();
    n->addToSelection(n->getNodeWithId("g1"), 0);
    n->addToSelection(g2, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(DspNetworkGraph::Actions::handleArrowKey(graph, juce::KeyPress(juce::KeyPress::downKey)))
        << "two selected nodes: no arrow";

    EXPECT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(n->getNodeWithId("g2") != nullptr && n->isInRootContainer(n->getNodeWithId("g2")), false);
    EXPECT_FALSE(graph.keyPressed(juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0)))
        << "only the key code Y redoes";

    auto* um = n->getUndoManager();
    ASSERT_NE(um, nullptr);

    while (um->canUndo())
        um->undo();

    EXPECT_TRUE(n->getValueTree().isEquivalentTo(before));
}

TEST_F(GraphEditorTest, CanvasPaintsItsColours)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    n->addToSelection(n->getNodeWithId("g1"), 0);
    runMessages();
    auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    const auto png = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("graph-canvas.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(image, out);

    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), 0xff1d1d1du);
    auto* root = graph.getRootComponent();
    const auto p = root->getPosition() + juce::Point<int>(root->getWidth() - 6, root->getHeight() - 40);
    EXPECT_NE(image.getPixelAt(p.x, p.y).getARGB(), 0xff1d1d1du) << "the container is drawn";
}

TEST_F(GraphEditorTest, PaintingReadsLevelsWhileAudioRenders)
{
    auto* n = makeChain();
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    ASSERT_TRUE(n->isPrepared());
    n->setCpuProfiling(true);
    DspNetworkGraph graph(n);
    DspNetworkGraph::Actions::toggleSignalDisplay(graph);
    ASSERT_TRUE(n->isSignalDisplayEnabled());

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            Block b(2, 64);

            while (!stop.load())
            {
                auto d = b.data();
                n->process(d);
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
        juce::ignoreUnused(image);
    }

    stop = true;
    audio.join();

    EXPECT_GT(n->getNodeWithId("g1")->getLevelValue(0, 1), 0.0f) << "levels were stored";
    auto* root = dynamic_cast<ContainerComponent*>(graph.getRootComponent());
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->getSignalThickness(0, 0, true), 0.0f);
    EXPECT_EQ(root->getSignalThickness(7, 0, true), 0.0f) << "no such child";
}

} // namespace
} // namespace test
} // namespace weavenet

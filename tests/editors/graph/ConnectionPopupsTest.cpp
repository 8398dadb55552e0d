// The connection columns of a node with several outputs, opened from its
// output strip on a real graph canvas and kept while the graph changes under
// them.
#include "editors/graph/DspNetworkGraph.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/WrapperNode.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using Strip = parameter::ui::dynamic_list_editor;
using Editor = Strip::MultiConnectionEditor;

juce::MouseEvent press(juce::Component& c, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, {}, now, 1, false);
}

/** A crossfader "x" with three outputs in a graph inside a viewport; its
    second output drives "g1" and "g2". */
class ConnectionPopupsTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        net =
            make(network("net", node("container.chain", "net",
                                     {node("control.xfader", "x"), node("core.gain", "g1"), node("core.gain", "g2")})));
        net->setEnableUndoManager(true);
        auto* x = net->getNodeWithId("x");
        x->setNodeProperty(PropertyIds::NumParameters, 3);

        for (auto id : {"g1", "g2"})
            dynamic_cast<WrapperNode*>(x)->addModulationConnection(
                1, net->getNodeWithId(id)->getParameterFromName("Gain"));

        graph = new DspNetworkGraph(net);
        viewport = std::make_unique<runa::ZoomableViewport>(graph);
        viewport->setSize(1200, 800);
        runMessages();
    }

    void TearDown() override
    {
        viewport = nullptr;
        holder = nullptr;
        runMessages();
    }

    static void runMessages(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    Strip* findStrip() const
    {
        Strip* found = nullptr;
        std::function<void(juce::Component&)> visit = [&](juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* s = dynamic_cast<Strip*>(child))
                    found = s;

                visit(*child);
            }
        };
        visit(*graph);
        return found;
    }

    juce::Component* popup() const
    {
        auto* h = viewport->getCurrentModalWindow();
        return h != nullptr ? h->getContent() : nullptr;
    }

    DspNetwork* net = nullptr;
    DspNetworkGraph* graph = nullptr;
    std::unique_ptr<runa::ZoomableViewport> viewport;
};

TEST_F(ConnectionPopupsTest, TheStripOpensAllColumnsOrOneOutputsColumnAsPopup)
{
    auto* strip = findStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getNumDragComponents(), 3);

    strip->getEditButton().triggerClick();
    runMessages();
    auto* all = dynamic_cast<Editor*>(popup());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getName(), "Edit Connections");
    ASSERT_EQ(all->getNumEditors(), 1) << "only the second output has connections";
    EXPECT_EQ(all->getEditor(0)->getName(), "Output 2");
    EXPECT_EQ(all->getBounds().getWidth(), 416);
    EXPECT_EQ(all->getBounds().getHeight(), 48);

    // a right click on the third handle shows that output alone, even without rows
    auto* third = strip->getDragComponent(2);
    third->mouseDown(press(*third, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    runMessages();
    auto* single = dynamic_cast<Editor::WrappedOutputEditor*>(popup());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getName(), "Output 3");
    EXPECT_FALSE(single->hasConnections);

    // a left press starts no popup
    viewport->setCurrentModalWindow(nullptr, {});
    third->mouseDown(press(*third, {}));
    runMessages();
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(ConnectionPopupsTest, AnOpenColumnFollowsItsConnectionsAndOutlivesTheNetwork)
{
    auto* second = findStrip()->getDragComponent(1);
    second->mouseDown(press(*second, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    runMessages();
    auto* column = dynamic_cast<Editor::WrappedOutputEditor*>(popup());
    ASSERT_NE(column, nullptr);
    auto* rows = column->getOutputEditor();
    ASSERT_EQ(rows->getNumRows(), 2);

    // the last row's delete goes through the undo manager and the row goes with it
    rows->getRow(1)->getDeleteButton().triggerClick();
    runMessages();
    ASSERT_EQ(rows->getNumRows(), 1);
    EXPECT_EQ(rows->getRow(0)->getText(), "g1.Gain");
    net->getUndoManager()->undo();
    ASSERT_EQ(rows->getNumRows(), 2);
    EXPECT_EQ(rows->getRow(1)->getText(), "g2.Gain");

    // the network goes while the column is open (the canvas still holds the
    // node): the rows may still be clicked and painted
    juce::Component::SafePointer<juce::Component> open(column);
    holder = nullptr;
    runMessages();

    ASSERT_NE(open, nullptr);
    ASSERT_EQ(rows->getNumRows(), 2);
    rows->getRow(0)->getDeleteButton().triggerClick();
    rows->getRow(0)->getLocalButton().triggerClick();
    runMessages();

    juce::Image img(juce::Image::ARGB, 416, 48, true);
    {
        juce::Graphics g(img);
        open->paintEntireComponent(g, false);
    }

    viewport = nullptr;
    runMessages();
}

} // namespace
} // namespace test
} // namespace weavenet

/*
 * Checks how a connector panel binds to a module of its class and passes that binding to the other
 * panels in its container. Both tests build a controller with transposers, put panels into
 * floating tiles and compare the current modules with the pointers the helper returned. The
 * connector is made after the panels it must reach, and a preset load notice makes it search
 * again. The second test covers a connector with no container around it and one with no module to
 * find.
 */
#include "ui/display_panels/GlobalConnectorPanel.h"

#include "tests/ui/floating_tiles/ProbeBoundPanel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using TransposerConnector = GlobalConnectorPanel<Transposer>;

/** A panel that shows transposers, so the connector hands it its binding. */
struct TransposerView : public test::ProbeBoundPanel
{
    using ProbeBoundPanel::ProbeBoundPanel;
    juce::Identifier getModuleTypeId() const override { return Transposer::getClassType(); }
};

TEST(GlobalConnectorPanel, BindsToTheFirstModuleOfItsClassAndHandsItOn)
{
    test::MasterChainController mc;
    auto* first = test::addTransposer(mc, "First");
    test::addTransposer(mc, "Second");

    FloatingTile root(&mc, nullptr, {});
    root.setSize(300, 200);
    root.setNewContent("HorizontalTile");
    auto* rows = dynamic_cast<FloatingTileContainer*>(root.getCurrentPanel());
    rows->addEmptyTile();

    auto* view = new TransposerView(rows->getComponent(0));
    rows->getComponent(0)->setNewContent(view);
    auto* plain = new test::ProbeBoundPanel(rows->getComponent(1));
    rows->getComponent(1)->setNewContent(plain);

    // The connector comes last, so both neighbours already sit in the container when it registers
    // and hands First on.
    rows->addEmptyTile();
    auto* connector = new TransposerConnector(rows->getComponent(2));
    rows->getComponent(2)->setNewContent(connector);

    EXPECT_EQ(TransposerConnector::getPanelId(), juce::Identifier("GlobalConnectorTransposer"));
    EXPECT_EQ(connector->getCurrentModule(), first) << "told once when it registers";
    EXPECT_EQ(connector->getFixedHeight(), 18);
    EXPECT_FALSE(connector->wantsTitleBar());

    EXPECT_EQ(view->getCurrentModule(), first);
    EXPECT_EQ(view->getCurrentIndex(), 0) << "at least index 0";
    EXPECT_EQ(plain->getCurrentModule(), nullptr) << "another module type is left alone";

    // after a preset load the first transposer may be another one
    first->notifyDeleteListeners();
    mc.getChain().getMidiProcessorChain()->getHandler()->remove(first);
    EXPECT_EQ(view->getCurrentModule(), nullptr);

    // The removal left the view unbound; this notice makes the connector search again, find Second
    // and hand it on.
    mc.getLockFreeDispatcher().sendPresetLoadNotification();
    ASSERT_NE(connector->getCurrentModule(), nullptr);
    EXPECT_EQ(connector->getCurrentModule()->getId(), "Second");
    EXPECT_EQ(view->getCurrentModule(), connector->getCurrentModule());
}

TEST(GlobalConnectorPanel, WithoutAContainerItConnectsOnlyItself)
{
    test::MasterChainController mc;
    auto* module = test::addTransposer(mc, "Only");
    FloatingTile root(&mc, nullptr, {});
    auto* connector = new TransposerConnector(&root);
    root.setNewContent(connector);
    EXPECT_EQ(connector->getCurrentModule(), module);

    // A second controller holds no transposer, so the search comes up empty whatever the first
    // controller contains.
    test::MasterChainController empty;
    FloatingTile other(&empty, nullptr, {});
    auto* lonely = new TransposerConnector(&other);
    other.setNewContent(lonely);
    EXPECT_EQ(lonely->getCurrentModule(), nullptr) << "no module of its class: it stays disconnected";
}

} // namespace
} // namespace runa

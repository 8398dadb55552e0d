/*
 * Checks the window that lists a routing manager's slots: its rows and labels, its layout, its
 * cable meter, and how it behaves across threads and at shutdown. The tests reach a manager
 * through a controller, fill it by asking for slots by id, then open a viewer and compare its
 * state or its rendered pixels with numbers worked out by hand. Expected positions rest on a
 * window of 500 by 300, headers 24 high and rows 28 high.
 */
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"

#include "frontend/MainController.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <thread>

namespace weavenet
{
namespace routing
{
namespace
{

using ViewerSlotType = GlobalRoutingManager::SlotBase::SlotType;
using Viewer = GlobalRoutingManager::DebugComponent;

// Drops the values it gets and serves only to raise a cable's connection count. Every instance
// reports the same id, so the row showing three connections proves that targets are counted by
// object and not by id.
struct ViewerTarget : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "ViewerTarget"; }
    juce::Path getTargetIcon() const override { return {}; }
    void sendValue(double) override {}
};

// getSlotBase makes the slot when the id is new, so calling this is also how the tests create a
// cable. The result is a raw pointer that the manager's own reference keeps alive; do not use it
// after removeUnusedSlots may have dropped the slot.
GlobalRoutingManager::Cable* viewerCable(GlobalRoutingManager& m, const juce::String& id)
{
    return dynamic_cast<GlobalRoutingManager::Cable*>(m.getSlotBase(id, ViewerSlotType::Cable).get());
}

// Takes ownership of the new component. A component of another type would give null here, which
// the first test asserts against.
std::unique_ptr<Viewer> openViewer(runa::MainController& mc)
{
    return std::unique_ptr<Viewer>(dynamic_cast<Viewer*>(GlobalRoutingManager::createDebugComponent(&mc)));
}

} // namespace

TEST(GlobalRoutingViewer, AnEmptyManagerGivesAnEmptyWindow)
{
    runa::MainController mc;
    auto viewer = openViewer(mc);
    ASSERT_NE(viewer, nullptr);

    EXPECT_EQ(viewer->getName(), "Global Routing Viewer");
    EXPECT_EQ(viewer->getBounds(), juce::Rectangle<int>(0, 0, 500, 300));
    EXPECT_EQ(viewer->getNumChildComponents(), 0);
    EXPECT_TRUE(viewer->getHeaderArea(ViewerSlotType::Cable).isEmpty());

    const auto img = runa::test::renderOnBlack(*viewer, "routing_viewer_empty.png");
    EXPECT_EQ(img.getPixelAt(250, 12), juce::Colour(juce::Colours::black));
}

TEST(GlobalRoutingViewer, RowsCountTheirConnections)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    ViewerTarget targets[4];

    viewerCable(*manager, "none");
    viewerCable(*manager, "one")->addTarget(&targets[0]);

    for (int i = 1; i < 4; ++i)
        viewerCable(*manager, "three")->addTarget(&targets[i]);

    // An empty id is a valid key and gets a row of its own. Its label is the empty id followed by
    // the usual suffix, hence the leading space in the last expected label.
    viewerCable(*manager, "");
    manager->getSlotBase("S", ViewerSlotType::Signal);

    auto viewer = openViewer(mc);
    ASSERT_EQ(viewer->getNumItems(ViewerSlotType::Cable), 4);

    const char* labels[] = {"none (no connection)", "one (1 connection)", "three (3 connections)", " (no connection)"};

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viewer->getItem(ViewerSlotType::Cable, i)->getLabel(), labels[i]);

    EXPECT_EQ(viewer->getItem(ViewerSlotType::Signal, 0)->getLabel(), "S (no connection)");

    // header, then one row at 24: the dot's centre is at (14, 24 + 14)
    const auto img = runa::test::renderOnBlack(*viewer, "routing_viewer_rows.png");
    EXPECT_EQ(img.getPixelAt(14, 24 + 14), juce::Colour(static_cast<juce::uint32>(getSlotColour("none"))));
    // Row 3 starts at 24 + 3 * 28 = 108, so a dot would be centred at y = 122.
    EXPECT_EQ(img.getPixelAt(14, 24 + 3 * 28 + 14), juce::Colour(0xFF262626)) << "an empty id has no dot";
}

TEST(GlobalRoutingViewer, LayoutStacksHeadersAndRowsAndClipsAtTheBottom)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);

    for (int i = 0; i < 10; ++i)
        viewerCable(*manager, "c" + juce::String(i));

    manager->getSlotBase("S", ViewerSlotType::Signal);
    auto viewer = openViewer(mc);

    EXPECT_EQ(viewer->getHeaderArea(ViewerSlotType::Cable), juce::Rectangle<float>(0, 0, 500, 24));

    for (int i = 0; i < 10; ++i)
    {
        // Ten rows need 24 + 280 = 304 pixels, 4 more than there are. Row 9 starts at 276 and
        // keeps 24 of its 28.
        const int top = juce::jmin(300, 24 + 28 * i);
        const int height = juce::jlimit(0, 28, 300 - top);
        EXPECT_EQ(viewer->getItem(ViewerSlotType::Cable, i)->getBounds(), juce::Rectangle<int>(0, top, 500, height))
            << i;
    }

    // The signal section would start below the cables at 304, past the bottom edge, so its header
    // and row get no height at all.
    EXPECT_EQ(viewer->getItem(ViewerSlotType::Signal, 0)->getHeight(), 0);
    EXPECT_TRUE(viewer->getHeaderArea(ViewerSlotType::Signal).isEmpty());

    // the "goto" square sits at the right end
    auto* row = viewer->getItem(ViewerSlotType::Cable, 0);
    auto* button = row->getChildComponent(0);
    EXPECT_EQ(button->getName(), "goto");
    // Taking 5 off each side of the 28 pixel square leaves 18 by 18 at (477, 5).
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(472, 0, 28, 28).reduced(5));
}

TEST(GlobalRoutingViewer, TheMeterShowsTheCableValue)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    auto* cable = viewerCable(*manager, "meter");
    auto viewer = openViewer(mc);
    auto* row = dynamic_cast<Viewer::CableItem*>(viewer->getItem(ViewerSlotType::Cable, 0));
    ASSERT_NE(row, nullptr);

    // 500 wide, 28 high: 28 off each side, the right 100, shrunk by 9
    const auto m = row->getMeterArea();
    // Left edge 500 - 28 - 100 + 9 = 381, width 100 - 2 * 9 = 82, height 28 - 2 * 9 = 10.
    EXPECT_EQ(m, juce::Rectangle<float>(500 - 28 - 100 + 9, 9, 82, 10));

    struct Case
    {
        double value;
        int filledUpTo; // the last filled pixel right of the meter's left end
    };

    // the fill is 4 high: at 0 a circle of 4, at 1 the whole 76
    const Case cases[] = {{0.0, 3}, {0.5, 37}, {1.0, 75}};

    // The bar sits 3 inside the meter, which leaves 82 - 6 = 76 by 10 - 6 = 4. Its width is 76
    // times the value but at least 4: 0.5 gives 38, so the last filled offset is 37, and 0 gives
    // 4, so it is 3.
    for (const auto& c : cases)
    {
        cable->sendValue(nullptr, c.value);
        juce::Image img(juce::Image::ARGB, 500, 28, true);
        {
            // The inner scope ends the Graphics object before pixels are read. No message loop
            // runs between sending and painting, so the row has to paint the latest value without
            // waiting for a timer.
            juce::Graphics g(img);
            row->paintEntireComponent(g, false);
        }

        const int left = static_cast<int>(m.getX()) + 3, y = static_cast<int>(m.getCentreY());
        // Sampling one pixel inside the expected end and two beyond it leaves room for a soft
        // edge. For 0.5 these are x = 420 and x = 423.
        EXPECT_GT(img.getPixelAt(left + c.filledUpTo - 1, y).getBrightness(), 0.6f) << c.value;
        EXPECT_LT(img.getPixelAt(left + c.filledUpTo + 2, y).getBrightness(), 0.3f) << c.value;
    }

    // 74 wide less 28 on both sides leaves 18, and shrinking that by 9 on both sides leaves
    // nothing.
    row->setSize(2 * 28 + 18, 28);
    EXPECT_TRUE(row->getMeterArea().isEmpty()) << "a narrow row has no meter";

    cable->sendValue(nullptr, 0.6);
    row->setSize(500, 28);
    runa::test::renderOnBlack(*viewer, "routing_viewer_meter.png");
}

TEST(GlobalRoutingViewer, ListsChangedOnAnotherThreadAreRebuiltOnTheMessageThread)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    viewerCable(*manager, "b");
    manager->getSlotBase("S", ViewerSlotType::Signal);
    auto viewer = openViewer(mc);

    std::thread scriptThread([&]() { viewerCable(*manager, "a"); });
    // Joining first makes the next check exact: the slot exists by then, but no message has been
    // dispatched yet.
    scriptThread.join();

    EXPECT_EQ(viewer->getIds(ViewerSlotType::Cable), juce::StringArray({"b"})) << "no rows made off the message thread";

    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(viewer->getIds(ViewerSlotType::Cable), juce::StringArray({"b", "a"}));
    EXPECT_EQ(viewer->getIds(ViewerSlotType::Signal), juce::StringArray({"S"}));

    // removed on the message thread: at once; a slot gone before the hop is not made again
    manager->removeUnusedSlots(ViewerSlotType::Cable);
    EXPECT_TRUE(viewer->getIds(ViewerSlotType::Cable).isEmpty());
    EXPECT_EQ(manager->getIdList(ViewerSlotType::Cable).size(), 0);

    // a viewer closed while a thread keeps creating slots
    std::atomic<bool> stop{false};
    std::thread creator(
        [&]()
        {
            for (int i = 0; !stop.load(); ++i)
            {
                // Reusing eight ids makes the same slots come and go, so an update often names a
                // slot that has already been removed.
                viewerCable(*manager, "t" + juce::String(i % 8));
                manager->removeUnusedSlots(ViewerSlotType::Cable);
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        // This viewer is destroyed at the end of the pass, possibly with an update from the
        // creator thread still queued for it.
        auto v = openViewer(mc);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }

    stop = true;
    creator.join();
    // Delivers what is still queued after the last of those viewers has closed, while the first
    // viewer is still open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

TEST(GlobalRoutingViewer, AnOpenViewerKeepsTheManagerAlive)
{
    auto mc = std::make_unique<runa::MainController>();
    // The strong reference from getOrCreate ends with this statement, so from here on the
    // controller alone keeps the manager alive.
    juce::WeakReference<GlobalRoutingManager> weak = GlobalRoutingManager::getOrCreate(mc.get()).get();
    viewerCable(*weak, "kept");
    auto viewer = openViewer(*mc);

    mc = nullptr;
    ASSERT_NE(weak.get(), nullptr);
    EXPECT_EQ(viewer->getManager(), weak.get());
    EXPECT_EQ(viewer->getIds(ViewerSlotType::Cable), juce::StringArray({"kept"}));

    // With the controller gone the viewer held the last reference, so closing it destroys the
    // manager.
    viewer = nullptr;
    EXPECT_EQ(weak.get(), nullptr);
}

} // namespace routing
} // namespace weavenet

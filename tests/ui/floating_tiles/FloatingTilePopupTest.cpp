/*
 * Opens popups on a floating tile and checks where they land, who keeps them and when their
 * content is destroyed. A request goes to the root tile, which holds one current popup and a
 * separate list of detached ones; a new request replaces the current popup, and closing one
 * deletes its content. Most tests share a fixture with a 1000 by 800 tile and a target that covers
 * it, so points on the target are also points on the tile. Mouse, key and button input is
 * simulated, and the message loop runs just where a result arrives later. The last tests cover the
 * viewport wrapper and the JSON editor popup.
 */
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/ResizableViewport.h"
#include "ui/frontend/JSONEditor.h"

#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

// Reports its own destruction through a flag that lives outside it, so a test can still ask after
// the popup and its content are gone. Constructing another one on the same flag sets it back to
// false.
struct TrackedContent : public juce::Component
{
    explicit TrackedContent(bool& deletedFlag) : deleted(deletedFlag)
    {
        deleted = false;
        setName("Content");
        setSize(200, 100);
    }

    ~TrackedContent() override { deleted = true; }

    bool& deleted;
};

class FloatingTilePopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tile.setSize(1000, 800);
        target = std::make_unique<juce::Component>();
        target->setBounds(0, 0, 1000, 800);
        tile.addAndMakeVisible(*target);
    }

    // The tile takes over the content. The returned pointer is good until the popup is closed or
    // replaced by the next call.
    FloatingTilePopup* show(juce::Point<int> point)
    {
        return tile.showComponentAsPopup(new TrackedContent(contentDeleted), target.get(), point);
    }

    FloatingTile tile;
    std::unique_ptr<juce::Component> target;
    bool contentDeleted = false;
};

TEST_F(FloatingTilePopups, APopupHangsBelowItsPointOrSitsAboveWhenThereIsNoRoom)
{
    struct Case
    {
        int tileHeight;
        juce::Point<int> point;
        juce::Point<int> expectedPosition;
        int expectedArrowX;
        bool arrowAtBottom;
    };

    // The popup is 240 by 162. Centred on x 300 it starts at 300 - 120 = 180. At x 950 that would
    // be 830, so it stops at 1000 - 240 = 760 and the arrow moves to 950 - 760 = 190. From y 750
    // it would end at 912, past 800, so it goes above: 750 - 30 - 162 = 558. In the 300 high tile,
    // 180 + 162 is too low and 180 - 192 is negative, which leaves y 0 and an arrow of -1.
    const Case cases[] = {
        {800, {300, 50}, {180, 50}, 120, false},  // centred on the point
        {800, {950, 50}, {760, 50}, 190, false},  // against the right edge
        {800, {300, 750}, {180, 558}, 120, true}, // above: 30 pixels plus its height
        {300, {300, 180}, {180, 0}, -1, true},    // no room above either: top edge, no arrow
    };

    for (const auto& c : cases)
    {
        // Only the tile changes height. The target stays 800 high, so the last case shows that the
        // room is measured on the tile.
        tile.setSize(1000, c.tileHeight);
        auto* popup = show(c.point);
        ASSERT_NE(popup, nullptr);

        EXPECT_EQ(popup->getWidth(), 240);
        EXPECT_EQ(popup->getHeight(), 162);
        EXPECT_EQ(popup->getPosition(), c.expectedPosition) << c.point.toString();
        EXPECT_EQ(popup->getArrowX(), c.expectedArrowX) << c.point.toString();
        EXPECT_EQ(popup->isArrowAtBottom(), c.arrowAtBottom) << c.point.toString();
        // The content keeps this offset whichever side the arrow is on. With 20 pixels left, right
        // and below and 42 above, 200 by 100 becomes 240 by 162.
        EXPECT_EQ(popup->getContent()->getPosition(), juce::Point<int>(20, 42));
    }
}

TEST_F(FloatingTilePopups, AResizedContentResizesAndPlacesThePopupAgain)
{
    auto* popup = show({300, 50});
    // Resizing the content is enough, with no layout call on the popup. The new width is 400 + 40
    // = 440, and centring on x 300 gives 300 - 220 = 80.
    popup->getContent()->setSize(400, 100);

    EXPECT_EQ(popup->getWidth(), 440);
    EXPECT_EQ(popup->getPosition(), juce::Point<int>(80, 50));
}

TEST_F(FloatingTilePopups, ReleasingOrDeletingTheTargetClosesThePopup)
{
    show({300, 50})->detachAndClose();
    EXPECT_EQ(tile.getCurrentFloatingPanel(), nullptr);
    EXPECT_TRUE(contentDeleted);

    // The new content sets the flag back to false, so the check below speaks for this popup and
    // not the one closed before.
    show({300, 50});
    target.reset();
    EXPECT_EQ(tile.getCurrentFloatingPanel(), nullptr);
    EXPECT_TRUE(contentDeleted);
}

TEST_F(FloatingTilePopups, ANewPopupReplacesTheCurrentOne)
{
    // The first popup needs its own flag. The second content is built before the first is
    // destroyed, so with a shared flag the old destructor would mark the new content as deleted.
    bool firstDeleted = false;
    tile.showComponentAsPopup(new TrackedContent(firstDeleted), target.get(), {10, 10});
    auto* second = show({20, 20});

    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(tile.getCurrentFloatingPanel(), second);

    // Asking for a popup without a component closes the current one.
    tile.showComponentAsPopup(nullptr, nullptr, {});
    EXPECT_TRUE(contentDeleted);
}

TEST(FloatingTilePopup, APopupOutsideAnyTileStaysWhereItIs)
{
    bool deleted = false;
    juce::Component parent;
    parent.setSize(500, 500);
    juce::Component target;
    parent.addAndMakeVisible(target);

    FloatingTilePopup popup(new TrackedContent(deleted), &target, {10, 10});
    parent.addAndMakeVisible(popup);
    // A place that the point {10, 10} would not lead to, so any placing done while closing would
    // show up. With no tile above it to remove it, the popup just lets go of its target and keeps
    // its content.
    popup.setTopLeftPosition(5, 5);

    popup.detachAndClose();
    EXPECT_EQ(popup.getPosition(), juce::Point<int>(5, 5));
    EXPECT_EQ(popup.getTarget(), nullptr);
    EXPECT_FALSE(deleted);
}

TEST_F(FloatingTilePopups, PopupsLiveOnTheRootAndTheirListenersAreTold)
{
    struct Listener : public FloatingTile::PopupListener
    {
        void popupChanged(juce::Component* c) override { shown.add(c); }
        juce::Array<juce::Component*> shown;
    };

    tile.setNewContent("HorizontalTile");
    auto* child = dynamic_cast<ResizableFloatingTileContainer*>(tile.getCurrentPanel())->getComponent(0);

    Listener listener;
    auto gone = std::make_unique<Listener>();
    tile.addPopupListener(&listener);
    // Added twice on purpose: the two entries expected at the end, one for opening and one for
    // closing, mean that a listener is registered once.
    tile.addPopupListener(&listener);
    tile.addPopupListener(gone.get());
    // Destroyed while still registered. The tile has to notice this by itself, since the popup
    // opened next tells its listeners.
    gone = nullptr;

    auto* popup = child->showComponentAsPopup(new TrackedContent(contentDeleted), target.get(), {300, 50});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(tile.getCurrentPopup(), popup);
    EXPECT_EQ(popup->getParentComponent(), &tile);
    EXPECT_TRUE(child->isPopupShown());
    // Fetched while the popup is open, because closing it below deletes the popup and its content.
    auto* shown = popup->getShownComponent();

    tile.showComponentAsPopup(nullptr, nullptr, {});
    ASSERT_EQ(listener.shown.size(), 2);
    EXPECT_EQ(listener.shown[0], shown);
    EXPECT_EQ(listener.shown[1], nullptr);
    EXPECT_FALSE(tile.isPopupShown());
}

TEST_F(FloatingTilePopups, APopupAskedForInsideAPopupBecomesACallOutBox)
{
    auto* content = new juce::Component();
    content->setSize(200, 100);
    // a component does not own its children
    auto inner = std::make_unique<juce::Component>();
    inner->setBounds(10, 10, 20, 20);
    content->addAndMakeVisible(*inner);
    auto* outer = tile.showComponentAsPopup(content, target.get(), {300, 50});

    auto* nested = new juce::Component();
    nested->setSize(50, 50);
    // The target lies inside the open popup, so replacing that popup would destroy the target as
    // well. The call returns the outer popup unchanged and puts the new component in a call-out
    // box on the root.
    EXPECT_EQ(tile.showComponentAsPopup(nested, inner.get(), {5, 5}), outer);
    EXPECT_EQ(tile.getCurrentPopup(), outer);
    EXPECT_EQ(tile.getNumDetachedPopups(), 0);

    // Searches the children afresh on each call, so the wait at the end never touches a box that
    // has already been deleted.
    const auto findBox = [this]() -> juce::CallOutBox*
    {
        for (auto* c : tile.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*>(c))
                return box;

        return nullptr;
    };

    auto* box = findBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isParentOf(nested));

    // Leaving the modal state does not delete the box at once; that happens from the message loop,
    // which therefore has to run, for at most 2000 ms.
    box->exitModalState(0);
    EXPECT_TRUE(dispatch::test::runMessageLoopUntil([&] { return findBox() == nullptr; }, 2000));
}

TEST_F(FloatingTilePopups, DetachedPopupsMoveBetweenTheListsAndEscapeCloses)
{
    auto* popup = show({300, 50});
    // Toggling moves the same popup object from one list to the other, so the pointer stays valid
    // through both calls.
    tile.toggleDetachPopup(popup);
    EXPECT_EQ(tile.getCurrentPopup(), nullptr);
    EXPECT_EQ(tile.getNumDetachedPopups(), 1);

    tile.toggleDetachPopup(popup);
    EXPECT_EQ(tile.getCurrentPopup(), popup);
    EXPECT_EQ(tile.getNumDetachedPopups(), 0);

    // A key the popup does not use is reported as unhandled. After Escape the popup is gone and
    // must not be used again.
    EXPECT_FALSE(popup->keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(popup->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(tile.getCurrentPopup(), nullptr);
    EXPECT_TRUE(contentDeleted);

    bool detachedDeleted = false;
    // Opened this way the popup goes straight to the detached list, leaves the current slot empty
    // and hides its move button.
    auto* detached = tile.showComponentInDetachedPopup(new TrackedContent(detachedDeleted), target.get(), {300, 50});
    ASSERT_NE(detached, nullptr);
    EXPECT_TRUE(detached->isDetached());
    EXPECT_FALSE(detached->getMoveButton().isVisible());
    EXPECT_EQ(tile.getNumDetachedPopups(), 1);
    EXPECT_EQ(tile.getCurrentPopup(), nullptr);

    tile.removePopup(detached);
    EXPECT_TRUE(detachedDeleted);
    EXPECT_EQ(tile.getNumDetachedPopups(), 0);
}

/** A mouse event on the popup, in its coordinates at the time of the event. */
juce::MouseEvent mouseEventOn(juce::Component& c, juce::Point<int> position, juce::Point<int> downPosition,
                              bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is passed both as receiver and as origin, so the positions count as its own
    // coordinates without conversion.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, downPosition.toFloat(), now, 1, dragged);
}

/** Presses at the point inside the popup and drags it by the offset, in two steps as a mouse would. */
void drag(FloatingTilePopup& popup, juce::Point<int> down, juce::Point<int> offset)
{
    // Both drag steps carry the original press position, so their distances are totals. An offset
    // of {100, 60} gives {50, 30} and then {100, 60}, and the popup has to end 100 by 60 away, not
    // at the sum of both.
    popup.mouseDown(mouseEventOn(popup, down, down, false));
    popup.mouseDrag(mouseEventOn(popup, down + offset / 2, down, true));
    popup.mouseDrag(mouseEventOn(popup, down + offset, down, true));
    popup.mouseUp(mouseEventOn(popup, down + offset, down, true));
}

TEST_F(FloatingTilePopups, OnlyADetachedPopupIsDraggedAndItStaysInsideTheTile)
{
    auto* popup = show({300, 50});
    const auto attachedAt = popup->getPosition();
    // The point {40, 40} is clear of the move button, which ends at 32, and just above the
    // content, which begins at y 42, so the press belongs to the frame.
    drag(*popup, {40, 40}, {100, 60});
    EXPECT_EQ(popup->getPosition(), attachedAt) << "an attached popup hangs at its point";

    // triggerClick only posts the click, so the popup is still attached until the message loop has
    // run.
    popup->getMoveButton().triggerClick();
    ASSERT_TRUE(dispatch::test::runMessageLoopUntil([&] { return popup->isDetached(); }, 2000));
    ASSERT_EQ(tile.getNumDetachedPopups(), 1);
    const auto start = popup->getPosition();
    drag(*popup, {40, 40}, {100, 60});
    EXPECT_EQ(popup->getPosition(), start + juce::Point<int>(100, 60));

    target->setBounds(50, 50, 900, 700);
    EXPECT_EQ(popup->getPosition(), start + juce::Point<int>(100, 60)) << "a detached popup no longer follows";

    // once its content changes size, the whole popup must stay on the tile
    popup->getContent()->setSize(220, 120);
    // The popup is now 260 by 182, so a drag far past the corner has to stop with its top at 800 -
    // 182 = 618. Clamping with the old size would let it hang over the edge.
    drag(*popup, {40, 40}, {5000, 5000});
    EXPECT_TRUE(tile.getLocalBounds().contains(popup->getBounds())) << popup->getBounds().toString();
    EXPECT_EQ(popup->getBottom(), tile.getHeight());
}

TEST_F(FloatingTilePopups, TheFrameHasRoundCornersAndAnArrowToThePoint)
{
    auto* below = show({300, 50});
    EXPECT_EQ(below->getCloseButton().getBounds(), juce::Rectangle<int>(216, 0, 24, 24));
    EXPECT_EQ(below->getMoveButton().getBounds(), juce::Rectangle<int>(14, 14, 18, 18));

    auto outline = below->getBoxOutline().getBounds();
    // The box is inset by 12 on each side, 216 by 138, and the arrow fills the 12 pixels above it.
    // At y 4 the outline is therefore hit at x 120, in the arrow, but not at x 60.
    EXPECT_FLOAT_EQ(outline.getY(), 0.0f) << "the arrow reaches up to the point";
    EXPECT_FLOAT_EQ(outline.getBottom(), 12.0f + 138.0f);
    EXPECT_TRUE(below->getBoxOutline().contains(120.0f, 4.0f));
    EXPECT_FALSE(below->getBoxOutline().contains(60.0f, 4.0f));

    // The shadow is kept at a quarter of the size, rounded down: 60 by 40 for this popup.
    EXPECT_EQ(below->getShadowImage().getWidth(), 240 / 4);
    EXPECT_EQ(below->getShadowImage().getHeight(), 162 / 4);

    tile.setSize(1000, 300);
    auto* top = show({300, 180});
    ASSERT_EQ(top->getArrowX(), -1);
    EXPECT_EQ(top->getBoxOutline().getBounds(), juce::Rectangle<float>(12.0f, 12.0f, 216.0f, 138.0f));
}

TEST_F(FloatingTilePopups, AToggledPopupClosesOnTheSecondPress)
{
    juce::Component button;
    bool showing = false;

    // The call only reports whether to open and updates the flag; the caller shows the popup
    // itself. When the flag is already true, the call closes the current popup and returns false.
    EXPECT_TRUE(tile.toggleComponentPopup(&button, &showing));
    EXPECT_TRUE(showing);
    show({300, 50});

    EXPECT_FALSE(tile.toggleComponentPopup(&button, &showing));
    EXPECT_FALSE(showing);
    EXPECT_EQ(tile.getCurrentPopup(), nullptr);
}

TEST(ResizableViewport, StartsAtThreeQuartersOfTheWindowAndMaximisesWithinIt)
{
    juce::Component window;
    window.setSize(800, 500);
    FloatingTile tile;
    window.addAndMakeVisible(tile);
    tile.setBounds(window.getLocalBounds());

    auto* content = new juce::Component();
    content->setSize(300, 400);
    auto* wrapped = dynamic_cast<ResizableViewport*>(tile.wrapInViewport(content, false));
    ASSERT_NE(wrapped, nullptr);
    // Three quarters of the 500 high window is 375, used although the content is 400 high. The
    // wrapper adds 18 to the height and 24 to the width.
    EXPECT_EQ(wrapped->getHeight(), 375 + 18);
    EXPECT_EQ(wrapped->getWidth(), 300 + 24);
    EXPECT_EQ(wrapped->getContent(), content);

    window.addAndMakeVisible(wrapped);
    // The synchronous notification resizes the wrapper before the call returns, so the height can
    // be read without a message loop.
    wrapped->getMaximiseButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(wrapped->getHeight(), 300);
    EXPECT_FALSE(wrapped->getResizer().isVisible());

    wrapped->getMaximiseButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(wrapped->getHeight(), 393);
    EXPECT_TRUE(wrapped->getResizer().isVisible());
    window.removeChildComponent(wrapped);
    // The window does not own its children, so the test deletes the wrapper.
    delete wrapped;

    // a content that resizes itself is shown as it is
    auto* corner = new juce::Component();
    juce::ResizableCornerComponent handle(corner, nullptr);
    corner->addAndMakeVisible(handle);
    EXPECT_EQ(tile.wrapInViewport(corner, true), corner);
    corner->removeChildComponent(&handle);
    delete corner;
}

TEST_F(FloatingTilePopups, InterfaceEditorJSONPopupsOpenAnEditorInTheTile)
{
    // take the shower the tiles install, then put it back
    auto shower = ScriptComponentEditBroadcaster::setJSONPopupShower({});
    // The setter returns the previous shower and is static, so the change reaches beyond this
    // test. Putting it back before the assertion matters, as a failed one leaves the test at once.
    ScriptComponentEditBroadcaster::setJSONPopupShower(shower);
    ASSERT_TRUE(shower != nullptr);

    ScriptComponentEditBroadcaster::JSONPopup p;
    p.value = juce::JSON::parse("[{\"id\": \"Knob1\"}]");
    p.name = "Editing JSON";
    p.fireOnEveryChange = true;

    // Has no tile among its parents, so the shower finds nowhere to open the editor and returns
    // false.
    juce::Component outside;
    p.target = &outside;
    EXPECT_FALSE(shower(p)) << "no tile holds the component";

    p.target = target.get();
    ASSERT_TRUE(shower(p));
    auto* popup = tile.getCurrentPopup();
    ASSERT_NE(popup, nullptr);
    auto* editor = dynamic_cast<JSONEditor*>(popup->getContent());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Editing JSON");
    EXPECT_EQ(editor->getWidth(), 400);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_TRUE(editor->getDocument().getAllContent().contains("Knob1"));
}

} // namespace
} // namespace runa

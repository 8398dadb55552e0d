/*
 * Follows a quasi-modal component through its life in a window: shown from some component below
 * the window, centred, perhaps over a backdrop, then replaced, closed or removed. A shown
 * component belongs to the window, so the tests create it with new and watch a flag that its
 * destructor sets. Backdrop clicks take effect only through the message loop, which those tests
 * run for a short time before they look at the result.
 */
#include "core/gui/ModalBaseWindow.h"
#include "frontend/MainController.h"
#include "tests/core/gui/GuiTestHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::TestModalWindow;
using test::TrackedModalComponent;

// Builds a single click at (5, 5) with c as both the event's component and its originator, so that
// mouseDown can be called directly with no window on screen.
juce::MouseEvent makeMouseDown(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f},
                            now, 1, false);
}

TEST(ModalBaseWindow, ShowsAComponentFoundFromAnyChildCentredOverABackdrop)
{
    // The component's destructor writes to this flag through a reference, so the flag is declared
    // before the window and outlives whatever the window holds.
    bool deleted = false;
    TestModalWindow window;
    juce::Component inner;
    juce::Component innermost;
    window.addAndMakeVisible(inner);
    inner.addAndMakeVisible(innermost);

    auto* c = new TrackedModalComponent(deleted);
    c->setUseDarkBackdrop(true);

    // The window is two levels above the component passed in, so the search has to climb past
    // inner.
    c->showInModalWindow(&innermost, 0);

    ASSERT_TRUE(window.hasModalComponent());
    EXPECT_EQ(window.getModalComponent(), c);
    EXPECT_EQ(c->getParentComponent(), &window);
    EXPECT_TRUE(c->isShownInWindow());
    EXPECT_TRUE(c->isVisible());
    // Centred in 400 by 300: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(150, 125, 100, 50));

    auto* backdrop = window.getBackdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getBounds(), window.getLocalBounds());
    EXPECT_FALSE(backdrop->closesOnClick());

    // the dimming: dark grey at two thirds opacity over everything
    juce::Image dimmed(juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g(dimmed);
        backdrop->paint(g);
    }
    for (const auto& corner : {juce::Point<int>(0, 0), juce::Point<int>(7, 7)})
    {
        const auto p = dimmed.getPixelAt(corner.x, corner.y);
        // 0xaa is 170, two thirds of 255. The colours get a tolerance of 1 because ARGB images
        // store them multiplied by alpha: 0x16 is 22, stored as 14 or 15, and reading it back
        // cannot restore it exactly.
        EXPECT_EQ(p.getAlpha(), 0xaa);
        EXPECT_NEAR(p.getRed(), 0x16, 1);
        EXPECT_NEAR(p.getBlue(), 0x16, 1);
    }

    // the backdrop follows the window and keeps the component centred
    window.setSize(600, 500);
    EXPECT_EQ(backdrop->getBounds(), window.getLocalBounds());
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(250, 225, 100, 50));

    window.removeModalComponent();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(window.hasModalComponent());
    EXPECT_EQ(window.getBackdrop(), nullptr);
}

TEST(ModalBaseWindow, AnotherComponentReplacesTheShownOneAndKeepsTheBackdrop)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    TestModalWindow window;

    auto* first = new TrackedModalComponent(firstDeleted);
    first->setUseDarkBackdrop(true);
    first->showInModalWindow(&window, 0);
    auto* backdrop = window.getBackdrop();

    // This one never asks for a backdrop, yet the one already up stays: the same object is
    // expected, not a new one.
    auto* second = new TrackedModalComponent(secondDeleted);
    second->showInModalWindow(&window, 0);

    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(window.getModalComponent(), second);
    EXPECT_EQ(window.getBackdrop(), backdrop);

    // closing goes through the window, which deletes the component
    second->close();
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(window.hasModalComponent());
}

TEST(ModalBaseWindow, ShowingTheShownComponentAgainKeepsIt)
{
    bool deleted = false;
    TestModalWindow window;
    auto* c = new TrackedModalComponent(deleted);

    c->showInModalWindow(&window, 0);
    // Showing normally deletes the component it replaces. Here both are the same object, which
    // must survive and stay a child of the window.
    c->showInModalWindow(&window, 0);

    EXPECT_FALSE(deleted);
    EXPECT_EQ(window.getModalComponent(), c);
    EXPECT_EQ(c->getParentComponent(), &window);

    window.removeModalComponent();
    EXPECT_TRUE(deleted);
}

TEST(ModalBaseWindow, NoBackdropUnlessTheComponentAsksForOne)
{
    bool deleted = false;
    TestModalWindow window;
    auto* c = new TrackedModalComponent(deleted);

    c->showInModalWindow(&window, 0);

    EXPECT_EQ(window.getBackdrop(), nullptr);
    EXPECT_EQ(window.getModalComponent(), c);
}

TEST(ModalBaseWindow, ShowingWithoutAWindowAboveDoesNothing)
{
    juce::Component notAWindow;
    bool deleted = false;
    // Lives on the stack, which works only because no window is found and so nothing takes
    // ownership of it.
    TrackedModalComponent c(deleted);

    c.showInModalWindow(&notAWindow, 0);

    EXPECT_FALSE(c.isShownInWindow());
    EXPECT_EQ(c.getParentComponent(), nullptr);
    EXPECT_FALSE(deleted);
}

TEST(ModalBaseWindow, CloseOfAComponentThatIsNotShownInAWindowDeletesIt)
{
    juce::Component parent;
    bool deleted = false;
    // Must come from new, since close deletes the component itself when no window is there to do
    // it. Its destructor also takes it out of the parent.
    auto* c = new TrackedModalComponent(deleted);
    parent.addAndMakeVisible(c);

    c->close();

    EXPECT_TRUE(deleted);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

TEST(ModalBaseWindow, BackdropClickClosesOnlyWhenTheComponentAllowsIt)
{
    for (const bool closeOnClick : {false, true})
    {
        SCOPED_TRACE(closeOnClick);

        bool deleted = false;
        TestModalWindow window;
        auto* c = new TrackedModalComponent(deleted);
        c->setUseDarkBackdrop(true);
        c->setCloseOnBackdropClick(closeOnClick);
        c->showInModalWindow(&window, 0);

        auto* backdrop = window.getBackdrop();
        ASSERT_NE(backdrop, nullptr);
        // Removing the modal component also deletes the backdrop, which is still running its own
        // mouseDown at this point. That is why the window must be unchanged until the loop has
        // run.
        backdrop->mouseDown(makeMouseDown(*backdrop));

        // the removal is posted, never done inside the click
        EXPECT_TRUE(window.hasModalComponent());
        test::runMessageLoopFor(50);

        EXPECT_EQ(deleted, closeOnClick);
        EXPECT_EQ(window.hasModalComponent(), !closeOnClick);
    }
}

TEST(ModalBaseWindow, APostedBackdropCloseOutlivedByItsBackdropClosesNothing)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    TestModalWindow window;

    auto* first = new TrackedModalComponent(firstDeleted);
    first->setUseDarkBackdrop(true);
    first->setCloseOnBackdropClick(true);
    first->showInModalWindow(&window, 0);

    auto* backdrop = window.getBackdrop();
    ASSERT_NE(backdrop, nullptr);
    backdrop->mouseDown(makeMouseDown(*backdrop));

    // closed another way before the posted call runs, then a new one shown
    window.removeModalComponent();
    auto* second = new TrackedModalComponent(secondDeleted);
    second->setUseDarkBackdrop(true);
    second->showInModalWindow(&window, 0);

    test::runMessageLoopFor(50);

    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(window.getModalComponent(), second);
    EXPECT_NE(window.getBackdrop(), nullptr);
}

TEST(ModalBaseWindow, MainControllerComesFromTheOverrideElseNone)
{
    TestModalWindow window;
    EXPECT_EQ(window.getMainController(), nullptr) << "not an editor, no override";

    MainController mc;
    // The window passes on what its override returns and does not own the controller.
    window.controller = &mc;
    EXPECT_EQ(window.getMainController(), &mc);
}

} // namespace
} // namespace runa

/*
 * Checks how a wrapper lays out its menu bar above a viewport, and how bar and bookmark box react
 * to changes. A small subclass fills the bar with fixed items and records the callbacks it gets.
 * Content and bookmark changes arrive through the message loop, so the tests run that loop until
 * the expected state shows up or a timeout ends the wait.
 */
#include "ui/frontend/WrapperWithMenuBarBase.h"

#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Records what the base class calls: the number of fills, the zoom values and the ids of the last
// applied bookmark.
struct TestWrapper : public WrapperWithMenuBarBase
{
    TestWrapper() : WrapperWithMenuBarBase(new juce::Component()) { bookmarks = juce::ValueTree("Bookmarks"); }

    void fillMenuBar() override
    {
        ++fills;
        // The 500 px spacer is wider than the 300 px wrapper of the layout test, so the items
        // after it hit the right edge.
        appendSpacer(50);
        appendSpacer(500);
        appendSpacer(30);
        appendBookmarkBox();
    }

    int createBookmark() override { return -1; }
    void applyBookmark(const juce::StringArray& ids) override { applied = ids; }
    juce::ValueTree getBookmarksRoot() const override { return bookmarks; }

    void zoomChanged(float z) override { zooms.add(z); }

    juce::ValueTree bookmarks;
    juce::StringArray applied;
    juce::Array<float> zooms;
    int fills = 0;
};

TEST(WrapperWithMenuBarBaseTest, BarLayoutAndBookmarks)
{
    TestWrapper w;
    w.setSize(300, 20);
    w.rebuildMenuBar();

    // a 20 px wrapper: the bar takes all of it
    EXPECT_EQ(w.getViewport().getHeight(), 0);
    EXPECT_EQ(w.getViewport().getY(), 20);

    // the running x stops at the right edge
    EXPECT_EQ(w.getMenuItem(0)->getX(), 0);
    // The first spacer is 50 wide and a gap of 3 follows it; 53 + 500 would pass the edge, so the
    // next items sit at 300.
    EXPECT_EQ(w.getMenuItem(1)->getX(), 53);
    EXPECT_EQ(w.getMenuItem(2)->getX(), 300);
    EXPECT_EQ(w.getMenuItem(3)->getX(), 300);

    auto* box = w.getBookmarkBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getNumItems(), 1);
    EXPECT_EQ(box->getItemText(0), "Add new bookmark");

    // Choosing the add entry leaves nothing selected, which id 0 stands for.
    box->setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_EQ(box->getSelectedId(), 0);

    juce::ValueTree b("Bookmark");
    b.setProperty("ID", "Three", nullptr);
    b.setProperty("Value", "a;b;c", nullptr);
    w.bookmarks.appendChild(b, nullptr);
    test::runMessageLoopUntil([&] { return box->getNumItems() == 2; }, 2000);
    ASSERT_EQ(box->getNumItems(), 2);

    // Index 0 is now the new bookmark, whose value is split at the semicolons.
    box->setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_EQ(w.applied, juce::StringArray({"a", "b", "c"}));
}

// The wrapper hears the zoom, caps it at 1.5 and rebuilds its bar for every new content.
TEST(WrapperWithMenuBarBaseTest, FollowsTheViewportsZoomAndContent)
{
    TestWrapper w;
    w.setSize(400, 300);
    EXPECT_EQ(w.fills, 0) << "the bar stays empty until the first content change";
    EXPECT_EQ(w.getNumMenuItems(), 0);

    w.getViewport().setZoomFactor(3.0f, {});
    ASSERT_EQ(w.zooms.size(), 1);
    EXPECT_FLOAT_EQ(w.zooms[0], 1.5f);
    EXPECT_FLOAT_EQ(w.getViewport().getZoomFactor(), 1.5f);

    auto* next = new juce::Component();
    next->setSize(100, 100);
    w.getViewport().setNewContent(next, nullptr);
    test::runMessageLoopUntil([&] { return w.fills > 0; }, 3000);
    EXPECT_EQ(w.fills, 1);
    EXPECT_EQ(w.getViewport().getContentComponent(), next);
    EXPECT_EQ(w.getNumMenuItems(), 4);
}

} // namespace
} // namespace runa

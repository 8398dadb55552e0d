#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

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

    const Case cases[] = {
        {800, {300, 50}, {180, 50}, 120, false},  // centred on the point
        {800, {950, 50}, {760, 50}, 190, false},  // against the right edge
        {800, {300, 750}, {180, 558}, 120, true}, // above: 30 pixels plus its height
        {300, {300, 180}, {180, 0}, -1, true},    // no room above either: top edge, no arrow
    };

    for (const auto& c : cases)
    {
        tile.setSize(1000, c.tileHeight);
        auto* popup = show(c.point);
        ASSERT_NE(popup, nullptr);

        EXPECT_EQ(popup->getWidth(), 240);
        EXPECT_EQ(popup->getHeight(), 162);
        EXPECT_EQ(popup->getPosition(), c.expectedPosition) << c.point.toString();
        EXPECT_EQ(popup->getArrowX(), c.expectedArrowX) << c.point.toString();
        EXPECT_EQ(popup->isArrowAtBottom(), c.arrowAtBottom) << c.point.toString();
        EXPECT_EQ(popup->getContent()->getPosition(), juce::Point<int>(20, 42));
    }
}

TEST_F(FloatingTilePopups, AResizedContentResizesAndPlacesThePopupAgain)
{
    auto* popup = show({300, 50});
    popup->getContent()->setSize(400, 100);

    EXPECT_EQ(popup->getWidth(), 440);
    EXPECT_EQ(popup->getPosition(), juce::Point<int>(80, 50));
}

TEST_F(FloatingTilePopups, ReleasingOrDeletingTheTargetClosesThePopup)
{
    show({300, 50})->detachAndClose();
    EXPECT_EQ(tile.getCurrentFloatingPanel(), nullptr);
    EXPECT_TRUE(contentDeleted);

    show({300, 50});
    target.reset();
    EXPECT_EQ(tile.getCurrentFloatingPanel(), nullptr);
    EXPECT_TRUE(contentDeleted);
}

TEST_F(FloatingTilePopups, ANewPopupReplacesTheCurrentOne)
{
    bool firstDeleted = false;
    tile.showComponentAsPopup(new TrackedContent(firstDeleted), target.get(), {10, 10});
    auto* second = show({20, 20});

    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(tile.getCurrentFloatingPanel(), second);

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
    popup.setTopLeftPosition(5, 5);

    popup.detachAndClose();
    EXPECT_EQ(popup.getPosition(), juce::Point<int>(5, 5));
    EXPECT_EQ(popup.getTarget(), nullptr);
    EXPECT_FALSE(deleted);
}

} // namespace
} // namespace runa

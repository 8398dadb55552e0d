/*
 * Checks how menus, combo boxes, tooltips and property rows are drawn, measured and placed by one
 * look. Drawing is tested by calling the look's methods on an image and reading pixels; sizes and
 * positions are compared with tables of cases. Some results depend on a device type held
 * statically in MainController, which a small scope object sets and resets around the checks that
 * need it.
 */
#include "ui/laf/PopupLookAndFeel.h"

#include "frontend/MainController.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Sets the device type for the length of a block. The destructor resets it even when a test
// returns early, so later tests are not affected. It does not remember an earlier type, so nested
// scopes would not bring the outer one back.
struct DeviceTypeScope
{
    explicit DeviceTypeScope(MainController::DeviceType t) { MainController::setCurrentDeviceType(t); }
    ~DeviceTypeScope() { MainController::resetDeviceType(); }
};

TEST(PopupLookAndFeelTest, DrawsMenuComboBoxAndTooltip)
{
    PopupLookAndFeel laf;
    juce::Image img(juce::Image::ARGB, 240, 300, true);
    juce::Graphics g(img);

    // a menu of 200 x 150 at the top left
    {
        juce::Graphics::ScopedSaveState s(g);
        // The clip keeps each part inside its own area, so no part can paint over pixels that are
        // checked for another.
        g.reduceClipRegion(0, 0, 200, 150);
        laf.drawPopupMenuBackground(g, 200, 150);
        laf.drawPopupMenuSectionHeader(g, {0, 0, 200, 24}, "Header");
        // The flags are, in order, separator, active, highlighted, ticked and submenu. The rows
        // follow one another without gaps: y 24, 46, 68, 90 for the separator, and 100, which is
        // what the pixel checks below rely on.
        laf.drawPopupMenuItem(g, {0, 24, 200, 22}, false, true, false, false, false, "Plain", "Ctrl+P", nullptr,
                              nullptr);
        laf.drawPopupMenuItem(g, {0, 46, 200, 22}, false, true, true, false, true, "Highlighted", {}, nullptr, nullptr);
        laf.drawPopupMenuItem(g, {0, 68, 200, 22}, false, true, false, true, false, "Ticked", {}, nullptr, nullptr);
        laf.drawPopupMenuItem(g, {0, 90, 200, 10}, true, true, false, false, false, {}, {}, nullptr, nullptr);
        laf.drawPopupMenuItem(g, {0, 100, 200, 22}, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
    }

    juce::ComboBox box;
    box.setLookAndFeel(&laf);
    box.setColour(ControlColourIds::fillTop, juce::Colour(0xFF335577));
    box.setColour(ControlColourIds::fillBottom, juce::Colour(0xFF112233));
    box.setColour(ControlColourIds::outline, juce::Colours::white.withAlpha(0.4f));
    box.setColour(ControlColourIds::text, juce::Colours::white);
    box.addItem("Cello", 1);
    box.setSelectedId(1, juce::dontSendNotification);
    box.setBounds(0, 0, 160, 28);
    // The box is painted through its own paint call, which asks the look assigned above, rather
    // than by calling the look directly.
    g.drawImageAt(box.createComponentSnapshot(box.getLocalBounds()), 10, 170);

    {
        juce::Graphics::ScopedSaveState s(g);
        g.setOrigin(10, 220);
        g.reduceClipRegion(0, 0, 180, 30);
        laf.drawTooltip(g, "Bow pressure", 180, 30);
    }

    {
        juce::MenuBarComponent bar;
        juce::Graphics::ScopedSaveState s(g);
        g.setOrigin(0, 260);
        g.reduceClipRegion(0, 0, 240, 24);
        laf.drawMenuBarBackground(g, 240, 24, false, bar);
        laf.drawMenuBarItem(g, 60, 24, 0, "File", true, false, true, bar);
        // This adds to the origin (0, 260), so the second item starts at (60, 260).
        g.setOrigin(60, 0);
        laf.drawMenuBarItem(g, 60, 24, 1, "Edit", false, false, true, bar);
    }

    box.setLookAndFeel(nullptr);
    writePicture(img, "popup_look.png");

    const juce::Colour menuBg(0xFF333333);
    // Compares brightness and alpha only; a difference in hue would go unnoticed.
    auto near = [](juce::Colour a, juce::Colour b)
    { return std::abs(a.getBrightness() - b.getBrightness()) < 0.08f && a.getAlpha() == b.getAlpha(); };

    // the icon column of a plain item stays empty
    EXPECT_TRUE(near(img.getPixelAt(12, 35), menuBg));
    // the tick sits in the icon column of its row
    bool tickDrawn = false;
    // Any bright pixel in this part of the row from y 68 to 90 counts, so the tick's exact shape
    // may change.
    for (int x = 4; x < 24; ++x)
        for (int y = 72; y < 86; ++y)
            tickDrawn |= img.getPixelAt(x, y).getBrightness() > 0.5f;
    EXPECT_TRUE(tickDrawn);
    // highlighted rows are bright, the inactive one too: its highlight is not faded
    EXPECT_GT(img.getPixelAt(12, 50).getBrightness(), 0.7f);
    EXPECT_EQ(img.getPixelAt(12, 104), img.getPixelAt(12, 50));
    // the hovered menu bar item is highlighted, the next one lies on the dark bar
    EXPECT_GT(img.getPixelAt(4, 270).getBrightness(), 0.7f);
    EXPECT_LT(img.getPixelAt(64, 270).getBrightness(), 0.2f);
    // the tooltip's frame and fill
    EXPECT_EQ(img.getPixelAt(15, 225), juce::Colour(0xFF444444));
    EXPECT_GT(img.getPixelAt(10, 225).getBrightness(), 0.7f);
}

TEST(PopupLookAndFeelTest, IdealItemSize)
{
    struct Case
    {
        float fontHeight;
        bool separator;
        int standardHeight, expectedHeight;
    };

    // A standard height of 30 is used for an item, but 12 still gives 18, so it cannot push a row
    // below the font's height. A separator takes half the standard height, 30 giving 15, or 10
    // when there is none.
    const Case cases[] = {
        {14.0f, false, 0, 18}, // 14 x 1.3 rounded
        {10.0f, false, 0, 18}, // the minimum
        {20.0f, false, 0, 26}, {14.0f, false, 30, 30}, {14.0f, false, 12, 18},
        {14.0f, true, 0, 10},  {14.0f, true, 30, 15},
    };

    for (const auto& c : cases)
    {
        PopupLookAndFeel laf;
        laf.setPopupFont(juce::Font(c.fontHeight, juce::Font::bold));
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSize("Sul ponticello", c.separator, c.standardHeight, w, h);
        EXPECT_EQ(h, c.expectedHeight) << c.fontHeight << " " << c.separator << " " << c.standardHeight;

        if (c.separator)
            EXPECT_EQ(w, 50);
        else
            EXPECT_GT(w, 2 * h);
    }

    // Declared after the loop, so the cases above run with the default device type; here only the
    // separator's height changes, not its width.
    DeviceTypeScope mobile(MainController::DeviceType::iPhone);
    PopupLookAndFeel laf;
    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize({}, true, 0, w, h);
    EXPECT_EQ(h, 28);
    EXPECT_EQ(w, 50);
}

TEST(PopupLookAndFeelTest, OnlyOxygenPopupFontIsResized)
{
    PopupLookAndFeel laf;
    const auto initial = laf.getPopupMenuFont();
    EXPECT_FLOAT_EQ(initial.getHeight(), 14.0f);

    // The requested 30 is replaced by 16, or by 24 on the iPad, whereas the other font below keeps
    // its 30.
    laf.setPopupFont(juce::Font("Oxygen", 30.0f, juce::Font::plain));
    EXPECT_FLOAT_EQ(laf.getPopupMenuFont().getHeight(), 16.0f);
    {
        // The inner block ends the iPad type before the next font is checked.
        DeviceTypeScope mobile(MainController::DeviceType::iPad);
        EXPECT_FLOAT_EQ(laf.getPopupMenuFont().getHeight(), 24.0f);
    }

    laf.setPopupFont(juce::Font("Lato", 30.0f, juce::Font::bold));
    EXPECT_FLOAT_EQ(laf.getPopupMenuFont().getHeight(), 30.0f);
}

TEST(PopupLookAndFeelTest, PopupAlignmentMovesTheComboBoxMenu)
{
    PopupLookAndFeel laf;
    juce::Component parent;
    parent.setBounds(0, 0, 400, 400);
    parent.setTransform(juce::AffineTransform::scale(2.0f));
    juce::ComboBox box;
    parent.addAndMakeVisible(box);
    box.setBounds(50, 60, 100, 20);
    juce::Label label;

    // Taken before the property is set, as the reference for the offsets below.
    const auto defaults = laf.getOptionsForComboBoxPopupMenu(box, label).getTargetScreenArea();

    struct Case
    {
        const char* alignment;
        juce::Point<int> offset;
    };

    // Offsets are in screen units: the parent's scale of 2 makes the 100 x 20 box 200 x 40, so
    // "topRight" moves the area by one full width and one height up. The last three cases leave it
    // where it was.
    const Case cases[] = {
        {"topRight", {200, -40}}, {"bottomRight", {200, 0}}, {"top", {0, -40}}, {"", {0, 0}},
        {"topLeft", {0, 0}},      {"bottom", {0, 0}},
    };

    for (const auto& c : cases)
    {
        box.getProperties().set("popupAlignment", c.alignment);
        const auto area = laf.getOptionsForComboBoxPopupMenu(box, label).getTargetScreenArea();
        EXPECT_EQ(area.getPosition() - defaults.getPosition(), c.offset) << c.alignment;
        EXPECT_EQ(area.getWidth(), defaults.getWidth()) << c.alignment;
    }
}

TEST(PopupLookAndFeelTest, ControlBoxOutlineNeedsAnArea)
{
    struct Case
    {
        int w, h;
        bool drawn;
    };

    for (const auto& c : {Case{0, 20, false}, Case{20, 0, false}, Case{20, 20, true}})
    {
        // The image is larger than the biggest box, which ends at 22, so anything drawn is found
        // by the scan.
        juce::Image img(juce::Image::ARGB, 30, 30, true);
        {
            juce::Graphics g(img);
            PopupLookAndFeel::drawControlBox(g, 2, 2, c.w, c.h, nullptr, false);
        }

        bool any = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                any |= img.getPixelAt(x, y).getAlpha() > 0;

        EXPECT_EQ(any, c.drawn) << c.w << "x" << c.h;
    }
}

TEST(PopupLookAndFeelTest, MenusOfExtensionsOpenInTheTopLevelComponent)
{
    PopupLookAndFeel laf;
    juce::Component top, target;
    top.addChildComponent(target);
    const auto options = juce::PopupMenu::Options().withTargetComponent(&target);

    EXPECT_EQ(laf.getParentComponentForMenuOptions(options), nullptr);

    DeviceTypeScope extension(MainController::DeviceType::iPadAUv3);
    EXPECT_EQ(laf.getParentComponentForMenuOptions(options), &top);
    // A parent given explicitly wins over the top-level component. The with... calls return
    // changed copies, so the options above are still without a parent.
    EXPECT_EQ(laf.getParentComponentForMenuOptions(options.withParentComponent(&target)), &target);
}

TEST(PopupLookAndFeelTest, PropertyContentLeavesALabelColumnAndASquare)
{
    PopupLookAndFeel laf;
    juce::BooleanPropertyComponent p(juce::Value(), "Name", "On");

    for (const auto& [w, textW] : {std::pair{900, 200}, std::pair{300, 100}})
    {
        p.setSize(w, 24);
        // The rest is what remains after the label, a square of the row's height and 2 pixels: 900
        // - 24 - 200 - 2 = 674 and 300 - 24 - 100 - 2 = 174. The label gets a third of 300, but
        // only 200 of 900.
        EXPECT_EQ(laf.getPropertyComponentContentPosition(p), juce::Rectangle<int>(textW, 1, w - 24 - textW - 2, 21));
    }
}

} // namespace
} // namespace runa

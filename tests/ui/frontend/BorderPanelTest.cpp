/*
 * Paints BorderPanel into images and compares single pixels, first for the default look of fill,
 * border, gradient and close button, then for a custom routine. The custom drawing is recorded in
 * a DrawActions::Handler by beginDrawing, addDrawAction and flush, in that order, and the panel
 * replays it when it paints. The panel's notice of new actions comes through the message loop, so
 * tests that count notices run the loop first. The last test needs a display and writes two PNG
 * files to look at.
 */
#include "ui/frontend/BorderPanel.h"

#include "scripting/graphics/ScriptedDrawActions.h"
#include "ui/data/RLottieAnimation.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace runa
{
namespace
{

// The fill and border colours are at least 64 apart in red, green and blue (0x60 against 0xa0 is
// the closest pair), so the tolerance of 4 in closeTo can't take one for the other.
const juce::Colour fill(0xff3060c0);
const juce::Colour border(0xffe0a020);
const juce::Colour none(0x00000000);

// Paints the component with its children and needs no window. The component must have a size by
// then. The image starts out cleared, so a pixel nobody painted reads as alpha 0.
juce::Image paintOf(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, true);
    return img;
}

/** Equal but for the rounding of edge coverage. */
bool closeTo(juce::Colour a, juce::Colour b)
{
    // Alpha is compared too, so a clear pixel never passes for an opaque one, whatever its colour.
    const auto near = [](juce::uint8 x, juce::uint8 y)
    { return std::abs(static_cast<int>(x) - static_cast<int>(y)) <= 4; };
    return near(a.getAlpha(), b.getAlpha()) && near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) &&
           near(a.getBlue(), b.getBlue());
}

struct PixelAt
{
    int x, y;
    juce::Colour colour;
};

void writePicture(const juce::Image& img, const juce::String& name)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    // A FileOutputStream on an existing file starts writing at its end, so an old picture has to
    // go first or the new PNG would be added behind it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // On failure this returns from writePicture alone; the calling test goes on.
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
}

// Counts the notices and passes each one on to BorderPanel, so the panel under test still reacts
// as usual.
struct CountingPanel : public BorderPanel
{
    using BorderPanel::BorderPanel;

    void newPaintActionsAvailable() override
    {
        ++numNotices;
        BorderPanel::newPaintActionsAvailable();
    }

    int numNotices = 0;
};

} // namespace

TEST(BorderPanel, TheDefaultLookFillsInsideTheBorder)
{
    // One look and the pixels to sample, mostly in pairs on both sides of an edge.
    struct LookCase
    {
        const char* name;
        float borderSize;
        float radius;
        bool popup;
        std::vector<PixelAt> pixels;
    };

    // With border 2 on a 100 by 50 panel, columns 0 and 1 are border, 2 to 97 fill, 98 and 99
    // border. A popup with a border or a radius is inset by 12 on each side, so the rounded one
    // fills x 12 to 87 and y 12 to 37. A popup with neither fills the whole area up to its
    // corners. A border of 60 leaves no room inside 100 by 50, and nothing is drawn.
    const std::vector<LookCase> cases = {
        {"border 2",
         2.0f,
         0.0f,
         false,
         {{0, 25, border},
          {1, 25, border},
          {2, 25, fill},
          {50, 25, fill},
          {97, 25, fill},
          {98, 25, border},
          {99, 25, border},
          {50, 0, border},
          {50, 1, border},
          {50, 2, fill},
          {50, 47, fill},
          {50, 49, border}}},
        {"popup without border", 0.0f, 0.0f, true, {{0, 0, fill}, {99, 49, fill}, {50, 25, fill}, {5, 45, fill}}},
        {"rounded popup without border",
         0.0f,
         4.0f,
         true,
         {{11, 25, none},
          {12, 25, fill},
          {87, 25, fill},
          {88, 25, none},
          {50, 11, none},
          {50, 12, fill},
          {50, 37, fill},
          {50, 38, none},
          {0, 0, none}}},
        {"border wider than the panel", 60.0f, 0.0f, false, {{50, 25, none}, {0, 0, none}}},
        {"popup border", 2.0f, 0.0f, true, {{12, 25, border}, {15, 25, fill}, {10, 25, none}, {50, 48, none}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BorderPanel panel(nullptr);
        panel.setColours(fill, fill, border);
        panel.setBorderSize(c.borderSize);
        panel.setBorderRadius(c.radius);
        panel.setIsPopupPanel(c.popup);
        panel.setSize(100, 50);

        juce::Image img(juce::Image::ARGB, 100, 50, true);
        juce::Graphics g(img);
        // Calling paint directly leaves out the child components, so the close button of the popup
        // cases isn't in the picture.
        panel.paint(g);

        for (const auto& p : c.pixels)
            EXPECT_TRUE(closeTo(img.getPixelAt(p.x, p.y), p.colour))
                << p.x << ", " << p.y << ": " << img.getPixelAt(p.x, p.y).toDisplayString(true);
    }
}

TEST(BorderPanel, TwoColoursMakeAVerticalGradient)
{
    BorderPanel panel(nullptr);
    // Without a border the gradient reaches rows 0 and 49, which are read below.
    panel.setBorderSize(0.0f);
    panel.setSize(100, 50);
    panel.setColours(juce::Colours::red, juce::Colours::red, border);

    const auto solid = paintOf(panel);
    EXPECT_EQ(solid.getPixelAt(50, 0), solid.getPixelAt(50, 49));

    panel.setColours(juce::Colours::red, juce::Colours::blue, border);
    const auto img = paintOf(panel);
    const auto top = img.getPixelAt(50, 0);
    const auto bottom = img.getPixelAt(50, 49);

    // The centre of row 0 lies at 0.5 / 50, or 1 % of the way, so red is about 252 there and not
    // quite 255. The limits of 240 and 15 leave room for that.
    EXPECT_GT(top.getRed(), 240);
    EXPECT_LT(top.getBlue(), 15);
    EXPECT_GT(bottom.getBlue(), 240);
    EXPECT_LT(bottom.getRed(), 15);
    // Equal colours at the left and right show that the gradient doesn't run sideways.
    EXPECT_EQ(img.getPixelAt(5, 25), img.getPixelAt(95, 25));
    // Row 25 has its centre at 25.5 / 50 = 51 %, which makes red about 125.
    EXPECT_NEAR(img.getPixelAt(50, 25).getRed(), 128, 10);
}

TEST(BorderPanel, OnlyAPopupShowsTheCloseButton)
{
    BorderPanel panel(nullptr);
    panel.setSize(100, 50);
    EXPECT_FALSE(panel.getCloseButton().isVisible());

    panel.setIsPopupPanel(true);
    EXPECT_TRUE(panel.getCloseButton().isVisible());
    // The button is 24 pixels square and sits in the top right corner: 100 - 24 = 76, and after
    // the resize below 300 - 24 = 276.
    EXPECT_EQ(panel.getCloseButton().getBounds(), juce::Rectangle<int>(76, 0, 24, 24));

    panel.setSize(300, 200);
    EXPECT_EQ(panel.getCloseButton().getBounds(), juce::Rectangle<int>(276, 0, 24, 24));

    // The icon is drawn into the button's corner.
    panel.setColours(none, none, none);
    panel.setBorderSize(0.0f);
    const auto img = paintOf(panel);
    // Fill and border are clear, so a visible pixel can come from the button alone. (288, 12) is
    // its centre, 276 + 12 and 0 + 12, while the middle of the panel stays empty.
    EXPECT_GT(img.getPixelAt(288, 12).getAlpha(), 0);
    EXPECT_EQ(img.getPixelAt(150, 100).getAlpha(), 0);

    const auto icon = BorderPanel::createCloseIcon();
    EXPECT_EQ(icon.getWidth(), 48);
    EXPECT_EQ(icon.getHeight(), 48);

    panel.setIsPopupPanel(false);
    EXPECT_FALSE(panel.getCloseButton().isVisible());
}

TEST(BorderPanel, ACustomRoutineReplaysTheRecordedDrawing)
{
    // Declared before the panel, so the panel is destroyed first and its handler is still there.
    DrawActions::Handler handler;
    CountingPanel panel(&handler);
    panel.setSize(100, 50);
    panel.setColours(fill, fill, border);
    panel.setUsingCustomPaintRoutine(true);

    // Nothing recorded yet: a panel that is not opaque stays clear.
    EXPECT_EQ(paintOf(panel).getPixelAt(50, 25).getAlpha(), 0);

    // The order of the actions counts: fillAll brings its own colour, while fillRect uses the one
    // set by the setColour before it.
    handler.beginDrawing();
    handler.addDrawAction(new ScriptedDrawActions::fillAll(juce::Colours::red));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colours::lime));
    handler.addDrawAction(new ScriptedDrawActions::fillRect({10.0f, 10.0f, 20.0f, 20.0f}));
    handler.flush();

    // The notice arrives through the message loop, and one flush is expected to give one notice
    // for all three actions.
    ASSERT_TRUE(test::runMessageLoopUntil([&panel] { return panel.numNotices == 1; }, 5000));

    const auto img = paintOf(panel);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(15, 15), juce::Colours::lime);
    // The rectangle covers 10 up to but not including 30, so pixel 29 is lime and pixel 30 is red
    // again.
    EXPECT_EQ(img.getPixelAt(29, 29), juce::Colours::lime);
    EXPECT_EQ(img.getPixelAt(30, 30), juce::Colours::red);

    // An animation that is not valid leaves the painting to the routine.
    RLottieAnimation animation(nullptr, "{}");
    panel.setAnimation(&animation);
    EXPECT_EQ(paintOf(panel).getPixelAt(15, 15), juce::Colours::lime);

    panel.setUsingCustomPaintRoutine(false);
    // The default look returns as soon as the routine is switched off, although the recording was
    // not removed.
    EXPECT_EQ(paintOf(panel).getPixelAt(50, 25), fill);
}

TEST(BorderPanel, AnOpaquePanelStartsBlackAndAGoneHandlerDrawsNothing)
{
    // Held by a unique_ptr so that the handler can be destroyed while the panel still lives.
    auto handler = std::make_unique<DrawActions::Handler>();
    BorderPanel panel(handler.get());
    panel.setSize(60, 40);
    panel.setOpaque(true);
    panel.setUsingCustomPaintRoutine(true);

    handler->beginDrawing();
    handler->addDrawAction(new ScriptedDrawActions::setColour(juce::Colours::white));
    handler->addDrawAction(new ScriptedDrawActions::fillRect({0.0f, 0.0f, 10.0f, 10.0f}));
    handler->flush();

    // No message loop runs between flush and this paint: the recorded actions can be replayed at
    // once, and just the notice comes later.
    auto img = paintOf(panel);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colours::white);
    // An opaque component has to cover its whole area, so pixels the routine leaves out must be
    // black and not clear.
    EXPECT_EQ(img.getPixelAt(30, 30), juce::Colours::black);

    handler.reset();
    img = paintOf(panel);
    // The pixel that was white is black now: with the handler gone the panel replays nothing and
    // keeps its black ground.
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colours::black);
}

TEST(BorderPanel, APanelWithARecordedRoutineOnScreen)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    DrawActions::Handler handler;
    CountingPanel panel(&handler);
    panel.setUsingCustomPaintRoutine(true);
    panel.setSize(320, 180);
    panel.addToDesktop(0);
    panel.setVisible(true);

    const juce::Rectangle<float> area(0.0f, 0.0f, 320.0f, 180.0f);
    juce::ColourGradient gradient(juce::Colour(0xff1d2a3a), 0.0f, 0.0f, juce::Colour(0xff0b0f16), 0.0f, 180.0f, false);

    handler.beginDrawing();
    // The gradient stays the current fill for the fillRect after it, until the next setColour
    // replaces it.
    handler.addDrawAction(new ScriptedDrawActions::setGradientFill(gradient));
    handler.addDrawAction(new ScriptedDrawActions::fillRect(area));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colour(0xff90ffb1)));
    handler.addDrawAction(new ScriptedDrawActions::drawRoundedRectangle(area.reduced(10.0f), 6.0f, 2.0f, {}));
    handler.addDrawAction(new ScriptedDrawActions::fillEllipse({40.0f, 40.0f, 100.0f, 100.0f}));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colour(0xffff8040)));
    handler.addDrawAction(new ScriptedDrawActions::drawLine(170.0f, 140.0f, 290.0f, 40.0f, 4.0f));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colours::white));
    handler.addDrawAction(new ScriptedDrawActions::setFont(juce::Font(20.0f)));
    handler.addDrawAction(
        new ScriptedDrawActions::drawText("Bow", {170.0f, 120.0f, 120.0f, 40.0f}, juce::Justification::centred));
    handler.flush();

    ASSERT_TRUE(test::runMessageLoopUntil([&panel] { return panel.numNotices == 1; }, 5000));
    // Gives the window time to handle its pending paint messages before the snapshot is taken.
    test::runMessageLoopFor(100);

    const auto img = panel.createComponentSnapshot(panel.getLocalBounds());
    // The ellipse spans 40 to 140 both ways, so (90, 90) is its centre, away from edges, line and
    // text. Setting alpha to 1 on the pixel leaves alpha out of the comparison.
    EXPECT_EQ(img.getPixelAt(90, 90).withAlpha(1.0f), juce::Colour(0xff90ffb1));

    writePicture(img, "border_panel_routine.png");

    // A popup panel with its close button, to look at as well.
    BorderPanel popup(nullptr);
    popup.setColours(juce::Colour(0xff1d2a3a), juce::Colour(0xff0b0f16), juce::Colour(0xff90ffb1));
    popup.setBorderSize(2.0f);
    popup.setBorderRadius(6.0f);
    popup.setIsPopupPanel(true);
    popup.setSize(240, 120);
    writePicture(popup.createComponentSnapshot(popup.getLocalBounds()), "border_panel_popup.png");
}

} // namespace runa

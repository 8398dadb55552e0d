/*
 * Builds whole tile layouts from JSON, paints them into an image in memory and checks single
 * pixels and bounds. Each test loads its layout into a sized root, brings it into the state to be
 * shown, paints it with paintEntireComponent and then samples spots whose colour identifies one
 * part. The picture is also written as a PNG for viewing, but the checks read the image in memory.
 */
#include "ui/floating_tiles/FloatingTile.h"

#include "frontend/MidiControllerAutomationHandler.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The test reaches these tiles by their order in Content: rows 0 to 2 are the toggle bar, the
// columns and Bottom, and columns 0 to 2 are the folded, blue and green spacers. Moving an entry
// changes what the indices below refer to.
const char* nestedLayout = R"({"Type": "HorizontalTile", "Title": "Layout", "LayoutData": {"Folded": -1}, "Content": [
  {"Type": "VisibilityToggleBar"},
  {"Type": "VerticalTile", "Title": "Columns", "LayoutData": {"ID": "columns", "Size": -0.6}, "Content": [
    {"Type": "Spacer", "Title": "Folded", "LayoutData": {"ID": "folded", "Folded": 1},
     "ColourData": {"bgColour": "ff2060a0"}},
    {"Type": "Spacer", "Title": "Blue", "LayoutData": {"ID": "blue", "ForceShowTitle": 2},
     "ColourData": {"bgColour": "ff2060a0"}},
    {"Type": "Spacer", "LayoutData": {"ID": "green"}, "ColourData": {"bgColour": "ff208040"}}]},
  {"Type": "Spacer", "Title": "Bottom", "LayoutData": {"ID": "bottom", "ForceShowTitle": 2},
   "ColourData": {"bgColour": "ff804020"}}]})";

TEST(FloatingTileScreenshot, ANestedLayoutWithAPopupPaintsItsParts)
{
    FloatingTile root;
    root.setSize(600, 400);
    ASSERT_TRUE(root.loadFromJSON(nestedLayout));

    auto* rows = dynamic_cast<ResizableFloatingTileContainer*>(root.getCurrentPanel());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->getNumComponents(), 3);
    auto* columnsTile = rows->getComponent(1);
    auto* columns = dynamic_cast<ResizableFloatingTileContainer*>(columnsTile->getCurrentPanel());
    ASSERT_NE(columns, nullptr);

    auto* content = new juce::Component();
    content->setName("Popup");
    content->setSize(160, 60);
    auto* popup = root.showComponentAsPopup(content, rows->getComponent(2), {300, 10});
    ASSERT_NE(popup, nullptr);
    // No message loop runs before the paint, so the popup is made visible and opaque by hand
    // instead of relying on a fade that would need time.
    popup->setVisible(true);
    popup->setAlpha(1.0f);

    juce::Image image(juce::Image::ARGB, 600, 400, true);
    {
        // The graphics context ends with this scope, so all drawing has reached the image before
        // pixels are read.
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile("floating-tile-layout.png");
    // A FileOutputStream opens an existing file at its end, so without this a second run would
    // append its picture to the old one.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));

    // the root's title strip, the row below it and the 4-pixel bars
    EXPECT_TRUE(root.showTitle());
    EXPECT_EQ(rows->getComponent(0)->getY(), 20);
    const auto strip = image.getPixelAt(300, 1);
    EXPECT_LT(strip.getBrightness(), 0.15f);

    auto* rowBar = rows->getResizer(1);
    // The position is relative to the container but used directly on the image, which holds as
    // long as the container starts at the root's top left corner. One pixel down is still inside
    // the 4-pixel bar.
    const auto barPos = rowBar->getBoundsInParent().getPosition();
    EXPECT_EQ(image.getPixelAt(barPos.x + 100, barPos.y + 1), juce::Colour(0xff373737));

    // the folded column is a 16-pixel strip beside the others
    auto* folded = columns->getComponent(0);
    EXPECT_EQ(folded->getWidth(), 16);
    EXPECT_FALSE(folded->getCurrentPanel() == nullptr);

    // the green spacer fills its tile; the blue one below its title bar
    auto* green = columns->getComponent(2);
    // Subtracting the root's screen position gives image coordinates however deeply the tile is
    // nested.
    const auto greenCentre = green->getScreenBounds().getCentre() - root.getScreenPosition();
    EXPECT_EQ(image.getPixelAt(greenCentre.x, greenCentre.y), juce::Colour(0xff208040));

    auto* blue = columns->getComponent(1);
    const auto blueTop = blue->getScreenPosition() - root.getScreenPosition();
    // At 30 pixels down the sample is below the title bar and shows the spacer's colour; at 5 it
    // lies in the title bar and must not.
    EXPECT_EQ(image.getPixelAt(blueTop.x + blue->getWidth() / 2, blueTop.y + 30), juce::Colour(0xff2060a0));
    EXPECT_NE(image.getPixelAt(blueTop.x + blue->getWidth() / 2, blueTop.y + 5), juce::Colour(0xff2060a0));

    // the popup's frame: dark inside, the arrow above its box
    const auto popupPos = popup->getPosition();
    // This spot is inside the content, a plain component that paints nothing, so the popup's own
    // background shows through.
    EXPECT_LT(image.getPixelAt(popupPos.x + 60, popupPos.y + 60).getBrightness(), 0.2f);
}

TEST(FloatingTileScreenshot, TabsShowTheirBarWithTheCurrentTabRaised)
{
    FloatingTile root;
    root.setSize(500, 200);
    // CurrentTab counts from 0, so Keys with the blue background is the tab in front. The last
    // title is there to exceed the width a tab can have.
    ASSERT_TRUE(root.loadFromJSON(R"({"Type": "Tabs", "CurrentTab": 1, "Content": [
      {"Type": "Spacer", "Title": "Mixer", "ColourData": {"bgColour": "ff804020"}},
      {"Type": "Spacer", "Title": "Keys", "ColourData": {"bgColour": "ff2060a0"}},
      {"Type": "Spacer", "Title": "A title far too long for any tab"}]})"));

    auto* tabs = dynamic_cast<FloatingTabComponent*>(root.getCurrentPanel());
    ASSERT_NE(tabs, nullptr);
    root.resized();

    juce::Image image(juce::Image::ARGB, 500, 200, true);
    {
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }

    writePicture(image, "floating-tabs.png");

    auto& bar = tabs->getTabbedButtonBar();
    const auto current = bar.getTabButton(1)->getBoundsInParent();
    const auto other = bar.getTabButton(0)->getBoundsInParent();

    EXPECT_EQ(bar.getX(), 16) << "the root shows its fold button before the bar";
    // Tab bounds are relative to the bar, so the bar's x is added. Four pixels in is past the cut
    // corner, which is sampled separately at the tab's very edge.
    EXPECT_EQ(image.getPixelAt(bar.getX() + current.getX() + 4, 3), juce::Colour(0xff666666)) << "the raised tab";
    EXPECT_EQ(image.getPixelAt(bar.getX() + other.getX() + 4, 3), juce::Colour(0xff515151)) << "the bar elsewhere";
    EXPECT_EQ(image.getPixelAt(bar.getX() + current.getX(), 1), juce::Colour(0xff515151)) << "a cut corner";
    EXPECT_EQ(image.getPixelAt(490, 22), juce::Colour(0xff666666)) << "the strip under the bar";
    EXPECT_EQ(image.getPixelAt(250, 120), juce::Colour(0xff2060a0)) << "the current tab's content";
}

// HorizontalTile stacks its children and VerticalTile puts them side by side. This gives the LED
// and tooltip row on top, the settings left of the preset browser and MIDI learn panel in the
// middle, and the keyboard at the bottom.
const char* frontendLayout = R"({"Type": "HorizontalTile", "Content": [
  {"Type": "VerticalTile", "LayoutData": {"Size": 32, "ForceShowTitle": 1}, "Content": [
    {"Type": "ActivityLed", "LayoutData": {"ForceShowTitle": 1}, "ColourData": {"textColour": "ffffffff"}},
    {"Type": "TooltipPanel"}]},
  {"Type": "VerticalTile", "LayoutData": {"ForceShowTitle": 1}, "Content": [
    {"Type": "CustomSettings", "LayoutData": {"Size": 340, "ForceShowTitle": 1}},
    {"Type": "HorizontalTile", "Content": [
      {"Type": "PresetBrowser", "Title": "Presets"},
      {"Type": "MidiLearnPanel", "Title": "MIDI Learn", "LayoutData": {"ForceShowTitle": 2},
       "ColourData": {"textColour": "ffdddddd", "itemColour1": "ff406080"}}]}]},
  {"Type": "Keyboard", "LayoutData": {"ForceShowTitle": 1}}]})";

TEST(FloatingTileScreenshot, AFrontEndLayoutOfKeyboardLedSettingsBrowserAndMidiLearn)
{
    // Declared before the root, which keeps a pointer to it, so that it is destroyed after the
    // root.
    test::MasterChainController mc;
    FloatingTile root(&mc, nullptr, {});
    root.setSize(1000, 700);
    ASSERT_TRUE(root.loadFromJSON(frontendLayout));

    auto& learn = *mc.getMidiAutomationHandler();
    // Learning has to begin first: assignController then ties controller 74 to the parameter being
    // learned, which gives the MIDI learn panel an entry to show.
    learn.beginLearning(&mc.getChain(), 0, juce::NormalisableRange<double>(0.0, 1.0), {}, -1);
    learn.assignController(74, juce::sendNotification);
    // Gives pending notifications 100 ms to reach the panels before the single paint.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    juce::Image image(juce::Image::ARGB, 1000, 700, true);
    {
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile("floating-tile-frontend.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));

    // the keyboard strip is 72 high at the bottom, its white keys bright
    float brightest = 0.0f;

    // One pixel could fall on the gap between two keys, so the brightest of 40 neighbours is
    // taken. Row 690 is inside the strip, which starts at 700 - 72 = 628, while row 620 below is
    // just above it.
    for (int x = 480; x < 520; ++x)
        brightest = juce::jmax(brightest, image.getPixelAt(x, 700 - 10).getBrightness());

    EXPECT_GT(brightest, 0.6f);
    EXPECT_LT(image.getPixelAt(500, 700 - 80).getBrightness(), 0.5f) << "above the strip";
}

} // namespace
} // namespace runa

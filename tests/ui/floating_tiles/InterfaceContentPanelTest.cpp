/*
 * Follows the interface panel from finding no interface script to showing one. Scripts are added
 * to the master chain of a test controller and compiled there; the panel then looks for a front
 * interface when it is built, when a preset has loaded or when its refresh button is clicked.
 * Adding a script is therefore followed by one of these triggers before the content is checked.
 * Content pointers are fetched again after each trigger, because a rebuild may replace the
 * component.
 */
#include "ui/floating_tiles/InterfaceContentPanel.h"

#include "modules/midi/MidiProcessorChain.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Hands the new processor to the MIDI chain, then puts the text into its first snippet and
// compiles it. The compile result is dropped, so a script error shows up only as a failed
// expectation in the calling test. The returned pointer serves for comparison, and callers don't
// delete it.
JavascriptMidiProcessor* addScript(test::MasterChainController& mc, const char* id, const juce::String& onInit)
{
    auto* p = new JavascriptMidiProcessor(&mc, id);
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    p->getSnippet(0)->replaceText(onInit);
    p->compileScript([](const JavascriptProcessor::SnippetResult&) {});
    return p;
}

/** Gives a root tile of the size the interface panel. */
InterfaceContentPanel* showInterfacePanel(FloatingTile& tile, int w, int h)
{
    // The size is set first, so the panel is created in a tile that already has its final bounds.
    tile.setSize(w, h);
    tile.setNewContent("InterfacePanel");
    return dynamic_cast<InterfaceContentPanel*>(tile.getContent());
}

TEST(InterfaceContentPanel, ShowsTheFrontInterfaceAndLooksAgainAfterAPresetLoad)
{
    test::MasterChainController mc;
    FloatingTile tile(&mc, nullptr, {});
    auto* panel = showInterfacePanel(tile, 600, 400);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentComponent(), nullptr) << "no interface script yet";

    // a script that is no front interface is not shown
    addScript(mc, "Helper", "Content.addKnob('K', 0, 0);");
    // Makes the panel look again while a script exists. Without this call the null below would
    // prove only that it had not looked yet.
    panel->newPresetLoaded();
    EXPECT_EQ(panel->getContentComponent(), nullptr);

    auto* front = addScript(mc, "Interface", "Content.makeFrontInterface(600, 400); Content.addKnob('A', 10, 20);");
    panel->newPresetLoaded();
    auto* content = panel->getContentComponent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getScriptProcessor(), front);
    EXPECT_EQ(content->getBounds(), panel->getLocalBounds());
    ASSERT_EQ(content->getNumWrappers(), 1);
    // The position given to addKnob in the script has to arrive unchanged at the component.
    EXPECT_EQ(content->getWrapper(0)->getComponent()->getBounds().getPosition(), juce::Point<int>(10, 20));

    // a preset load builds the content again for the same interface
    panel->newPresetLoaded();
    ASSERT_NE(panel->getContentComponent(), nullptr);
    EXPECT_EQ(panel->getContentComponent()->getScriptProcessor(), front);
    EXPECT_EQ(panel->getContentComponent()->getBounds(), panel->getLocalBounds());

    juce::Image image(juce::Image::ARGB, 600, 400, true);
    juce::Graphics g(image);
    tile.paintEntireComponent(g, false);
    // A point well away from the knob at (10, 20), where only the content's background is painted.
    EXPECT_EQ(image.getPixelAt(300, 300), juce::Colour(0xff252525));
}

TEST(InterfaceContentPanel, WithoutAnInterfaceOffersARefreshThatConnectsLater)
{
    test::MasterChainController mc;
    FloatingTile tile(&mc, nullptr, {});
    auto* panel = showInterfacePanel(tile, 600, 400);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(tile.showTitle());
    // With no title shown, nothing is taken off the tile's area for the panel.
    EXPECT_EQ(panel->getBounds(), tile.getLocalBounds());
    ASSERT_NE(panel->getRefreshButton(), nullptr);
    EXPECT_EQ(panel->getRefreshButton()->getButtonText(), "Refresh");
    // Centred in 600 x 400: (600 - 200) / 2 = 200 and (400 - 30) / 2 = 185.
    EXPECT_EQ(panel->getRefreshButton()->getBounds(), juce::Rectangle<int>(200, 185, 200, 30));

    {
        juce::Image image(juce::Image::ARGB, 600, 400, true);
        juce::Graphics g(image);
        tile.paintEntireComponent(g, true);
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile("interface-panel-without-interface.png");
        // A file stream opens at the end of an existing file, so an image left by an earlier run
        // would stay in front of the new one.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
        // The button spans y 185 to 214: the first point lies on it, the second below it.
        EXPECT_NE(image.getPixelAt(300, 200), image.getPixelAt(300, 300)) << "the button is drawn";
    }

    // a refresh that still finds nothing changes nothing
    panel->getRefreshButton()->triggerClick();
    // triggerClick only posts a message; the click is handled while the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(panel->getContentComponent(), nullptr);
    EXPECT_TRUE(panel->getRefreshButton()->isVisible());

    auto* front = addScript(mc, "Interface", "Content.makeFrontInterface(600, 400);");
    panel->getRefreshButton()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_NE(panel->getContentComponent(), nullptr);
    EXPECT_EQ(panel->getContentComponent()->getScriptProcessor(), front);
    EXPECT_EQ(panel->getContentComponent()->getBounds(), panel->getLocalBounds());
    EXPECT_FALSE(panel->getRefreshButton()->isVisible());

    // built while the interface exists: one content over the whole panel at once, no button
    FloatingTile second(&mc, nullptr, {});
    auto* connected = showInterfacePanel(second, 300, 200);
    ASSERT_NE(connected->getContentComponent(), nullptr);
    EXPECT_EQ(connected->getContentComponent()->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    // Unlike the first panel, which keeps its button and hides it, this one never made any.
    EXPECT_EQ(connected->getRefreshButton(), nullptr);

    // Counts the children by type, since getContentComponent would not reveal a second content
    // lying over the first.
    int contents = 0;

    for (auto* c : connected->getChildren())
        if (dynamic_cast<ScriptContentComponent*>(c) != nullptr)
            ++contents;

    EXPECT_EQ(contents, 1);
}

} // namespace
} // namespace runa

/*
 * Drives script buttons from both ends and checks that the widget, the script and the processor's
 * attribute agree. The tests compile a script, open its content and then look the widget up, since
 * widgets are found through the open content. After that a script changes properties or values and
 * the widget is read, or the widget is clicked and the script is read. The fixture's folder holds
 * the picture that the filmstrip test writes.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"
#include "ui/frontend/RuToggleButton.h"
#include "ui/laf/FilmstripLookAndFeel.h"

namespace runa
{
namespace
{

class ButtonWrapperTest : public test::WidgetWrapperTest
{
protected:
    ~ButtonWrapperTest() override { folder.deleteRecursively(); }

    // Null for an unknown name as well as for a widget of another class, so the tests assert on it
    // before use.
    RuToggleButton* button(const char* name) { return dynamic_cast<RuToggleButton*>(widget(name)); }

    juce::File folder = test::uniqueTempFolder("button_wrapper");
};

TEST_F(ButtonWrapperTest, ButtonsAreBoundAndFollowTheirProperties)
{
    compileUi("const var B = Content.addButton('B', 0, 0); B.set('text', 'Go');");
    open();
    run("B.setValue(1)");
    auto* b = button("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getProcessor(), processor);
    EXPECT_EQ(b->getAutomationIndex(), content().getComponentIndex("B"));
    EXPECT_EQ(b->getButtonText(), "Go");
    EXPECT_TRUE(b->getToggleState());

    run("B.set('radioGroup', 3); B.set('isMomentary', true);");
    EXPECT_EQ(b->getRadioGroupId(), 3);
    EXPECT_TRUE(b->isMomentaryButton());

    run("B.set('saveInPreset', false);");
    EXPECT_FALSE(b->canBeMidiLearnedByUser()) << "saving in presets also decides MIDI learn";

    run("B.set('mouseCursor', 'PointingHandCursor');");
    EXPECT_EQ(b->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    run("B.setValue(0);");
    EXPECT_FALSE(b->getToggleState()) << "a script value reaches the widget";
}

TEST_F(ButtonWrapperTest, AClickSetsTheAttribute)
{
    compileUi("var calls = 0; const var B = Content.addButton('B', 0, 0);"
              "inline function onK(c, v) { calls++; } B.setControlCallback(onK);");
    open();
    auto* b = button("B");
    ASSERT_NE(b, nullptr);
    // Zeroed after opening, so that calls made while compiling or opening don't count.
    run("calls = 0");

    // JUCE posts the click as a message, so its effect shows once the message loop has run.
    b->triggerClick();
    waitFor([this] { return eval("calls") != "0"; });
    EXPECT_EQ(processor->getAttribute(content().getComponentIndex("B")), 1.0f);
    EXPECT_EQ(eval("calls"), "1");
}

TEST_F(ButtonWrapperTest, ATwoFrameStripShowsTheSecondFrameWhenOn)
{
    const auto strip = test::writeFilmstrip(folder, "button.png", {juce::Colours::red, juce::Colours::lime}, 30);
    compileUi("const var B = Content.addButton('B', 10, 10); B.set('width', 30); B.set('height', 30);"
              "B.set('filmstripImage', '" +
              strip.getFullPathName() + "'); B.set('numStrips', 2);");
    open(100, 100);
    auto* b = button("B");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(dynamic_cast<FilmstripLookAndFeel*>(&b->getLookAndFeel()), nullptr);

    // The 30 by 30 button at (10, 10) covers pixels 10 to 39, so (25, 25) lies well inside it.
    EXPECT_EQ(snapshot().getPixelAt(25, 25), juce::Colours::red);
    run("B.setValue(1);");
    EXPECT_EQ(snapshot().getPixelAt(25, 25), juce::Colours::lime);
}

TEST_F(ButtonWrapperTest, AMissingStripKeepsTheLook)
{
    compileUi("const var B = Content.addButton('B', 0, 0); B.set('filmstripImage', '/no/such/file.png');");
    open();
    auto* b = button("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dynamic_cast<FilmstripLookAndFeel*>(&b->getLookAndFeel()), nullptr);
}

} // namespace
} // namespace runa

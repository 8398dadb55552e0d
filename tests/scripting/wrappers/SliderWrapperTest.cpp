/*
 * Checks how a script-made knob's properties, value and callbacks reach the slider widget that
 * shows it, and how user input travels back. Each test compiles a small script, opens the
 * interface, changes something by script, property tree or mouse, and compares the live widget
 * with expected numbers. The order matters: the script has to be compiled and the interface opened
 * before a widget can be looked up. Changes written straight into the property tree arrive later,
 * so those tests pump the message loop until the widget has caught up.
 */
#include "scripting/wrappers/SliderWrapper.h"
#include "css/ComponentSelectors.h"
#include "scripting/components/ScriptSlider.h"
#include "tests/scripting/wrappers/WidgetTestHelpers.h"
#include "ui/frontend/RuSlider.h"
#include "ui/laf/FilmstripLookAndFeel.h"

#include <cmath>

namespace runa
{
namespace
{

using Wrapper = ScriptCreatedComponentWrappers::SliderWrapper;

/** One colour per frame of a ten-frame strip. */
juce::Array<juce::Colour> tenHues(float saturation, float brightness)
{
    juce::Array<juce::Colour> colours;

    // Hues lie 0.1 apart, so frame 4 has hue 0.4 and frame 5 has 0.5. The picture tests allow
    // 0.02, which tells neighbouring frames apart.
    for (int i = 0; i < 10; ++i)
        colours.add(juce::Colour::fromHSV(i / 10.0f, saturation, brightness, 1.0f));

    return colours;
}

// Fixture that adds typed lookups and a temporary folder to the widget test base. The lookups go
// by component name on every call and keep no pointer, so calling them again after a rebuild finds
// the current widget.
class SliderWrapperTest : public test::WidgetWrapperTest
{
protected:
    ~SliderWrapperTest() override { folder.deleteRecursively(); }

    // Gives null when the widget of that name is not a RuSlider, which is why the tests assert on
    // the result before using it.
    RuSlider* knob(const char* name) { return dynamic_cast<RuSlider*>(widget(name)); }

    // Goes from name to component index to wrapper, so it relies on the wrappers being indexed in
    // the same order as the content's components. A component with another kind of wrapper gives
    // null.
    Wrapper* wrapperOf(const char* name)
    {
        return dynamic_cast<Wrapper*>(
            contentComponent->getWrapper(content().getComponentIndex(juce::Identifier(name))));
    }

    // The value is pasted in as script code, not as text, so a string has to bring its own quotes:
    // "'Knob'" becomes K.set('style', 'Knob'), while "false" stays a boolean.
    void set(const char* name, const juce::String& property, const juce::String& valueCode)
    {
        run(juce::String(name) + ".set('" + property + "', " + valueCode + ");");
    }

    // The filmstrip tests write their images here, and the destructor removes the folder with
    // everything in it.
    juce::File folder = test::uniqueTempFolder("slider_wrapper");
};

TEST_F(SliderWrapperTest, KnobsGetASliderBoundToTheirAttribute)
{
    compileUi("const var K = Content.addKnob('K', 10, 20);");
    auto& c = open();
    run("K.setValue(0.25)");
    auto* s = knob("K");

    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getProcessor(), processor);
    EXPECT_EQ(s->getAutomationIndex(), content().getComponentIndex("K"));
    EXPECT_DOUBLE_EQ(s->getValue(), 0.25);
    // The bounds are relative to the slider's parent, so they are converted to the content
    // component's space first. The check then holds however deeply the slider is nested.
    EXPECT_EQ(c.getLocalArea(s->getParentComponent(), s->getBounds()).getPosition(), juce::Point<int>(10, 20));
}

TEST_F(SliderWrapperTest, TheAutomationIdReachesTheBoundControl)
{
    compileUi("const var K = Content.addKnob('K', 0, 0); K.set('automationID', 'Cutoff');");
    open();
    ASSERT_NE(knob("K"), nullptr);
    EXPECT_EQ(knob("K")->getCustomAutomationId().toString(), "Cutoff") << "applied when the widget is built";

    set("K", "automationID", "''");
    // Looks the knob up on each poll, so the wait also works if the widget is replaced meanwhile.
    waitFor([&]() { return !knob("K")->getCustomAutomationId().isValid(); });
    EXPECT_FALSE(knob("K")->getCustomAutomationId().isValid());
}

TEST_F(SliderWrapperTest, ADragSetsTheAttributeAndRunsOneControlCallback)
{
    // with values sent while moving, the drag's undo step must not send the last one again
    for (const char* onDrag : {"false", "true"})
    {
        // Names the sendValueOnDrag setting in failure messages, since both rounds run the same
        // checks.
        SCOPED_TRACE(onDrag);
        compileUi(juce::String("var calls = 0; var last = -1; const var K = Content.addKnob('K', 0, 0);"
                               "K.set('style', 'Horizontal'); K.set('width', 200); K.set('height', 30);"
                               "K.set('sendValueOnDrag', ") +
                  onDrag + "); inline function onK(c, v) { calls++; last = v; } K.setControlCallback(onK);");
        open();
        auto* s = knob("K");
        ASSERT_NE(s, nullptr);
        // Clears calls made while compiling and opening, so that only the drag is counted.
        run("calls = 0");

        const auto index = content().getComponentIndex("K");
        // The pointer moves 140 pixels along a 200 pixel wide slider, enough to take the 0 to 1
        // value past one half. The last argument stays at the press position throughout the
        // gesture.
        s->mouseDown(test::widgetMouseEvent(s, {10.0f, 15.0f}, {10.0f, 15.0f}));
        s->mouseDrag(test::widgetMouseEvent(s, {150.0f, 15.0f}, {10.0f, 15.0f}));
        s->mouseUp(test::widgetMouseEvent(s, {150.0f, 15.0f}, {10.0f, 15.0f}));
        waitFor([this] { return eval("calls") != "0"; });
        // The wait above ends at the first callback. Pumping for longer gives a surplus second
        // call time to show up in the count.
        runMessageLoop(50);

        EXPECT_GT(processor->getAttribute(index), 0.5f);
        EXPECT_EQ(eval("calls"), "1");
        EXPECT_NEAR(eval("last").getDoubleValue(), processor->getAttribute(index), 1e-6);
    }
}

TEST_F(SliderWrapperTest, RangesFollowTheModeOrFallBackToADisabledUnitRange)
{
    // One row holds the mode, the range written to the tree and the range and enabled state the
    // slider should end up with.
    struct Case
    {
        const char* mode;
        double min, max, step;
        double start, end, interval;
        bool enabled;
    };

    // TempoSync ignores the given numbers and uses 0 to 18 in whole steps. In Linear mode a step
    // of zero, equal limits or a minimum of -20000000 each give the disabled 0 to 1 range with
    // step 0.01. The last row is usable and passes through unchanged.
    const Case cases[] = {
        {"TempoSync", -5.0, 40.0, 0.01, 0.0, 18.0, 1.0, true}, {"Linear", 0.0, 1.0, 0.0, 0.0, 1.0, 0.01, false},
        {"Linear", 5.0, 5.0, 0.1, 0.0, 1.0, 0.01, false},      {"Linear", -20000000.0, 1.0, 0.1, 0.0, 1.0, 0.01, false},
        {"Linear", 10.0, 20.0, 0.5, 10.0, 20.0, 0.5, true},
    };

    for (const auto& tc : cases)
    {
        compileUi(juce::String("const var K = Content.addKnob('K', 0, 0); K.setMode('") + tc.mode + "');");
        open();
        auto* s = knob("K");
        ASSERT_NE(s, nullptr);

        // straight into the tree: the script setters keep ranges sane
        auto tree = component("K")->getPropertyValueTree();
        // Three separate writes mean the slider may pass through mixed ranges, so the wait below
        // asks for the whole expected combination at once.
        tree.setProperty("min", tc.min, nullptr);
        tree.setProperty("max", tc.max, nullptr);
        tree.setProperty("stepSize", tc.step, nullptr);

        // the change arrives through the dispatcher's timer, later on a loaded machine; a rebuild the
        // compile posted may still replace the widget, which then takes the tree as it stands
        waitFor(
            [&]
            {
                s = knob("K");
                return s != nullptr && s->getMinimum() == tc.start && s->getMaximum() == tc.end &&
                       s->getInterval() == tc.interval && s->isEnabled() == tc.enabled;
            },
            3000);
        ASSERT_NE(s, nullptr);

        // The rows share the same expectations, so the label tells which range failed.
        const auto label = juce::String(tc.mode) + " " + juce::String(tc.min) + ".." + juce::String(tc.max);
        EXPECT_DOUBLE_EQ(s->getMinimum(), tc.start) << label;
        EXPECT_DOUBLE_EQ(s->getMaximum(), tc.end) << label;
        EXPECT_DOUBLE_EQ(s->getInterval(), tc.interval) << label;
        EXPECT_EQ(s->isEnabled(), tc.enabled) << label;
    }
}

TEST_F(SliderWrapperTest, AKnobWithAnInvalidRangeStaysDisabledWhenShownAgain)
{
    compileUi("const var K = Content.addKnob('K', 0, 0);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);

    auto tree = component("K")->getPropertyValueTree();
    // Limits of 5 and 5 span nothing, which disables the knob although the script never asked for
    // that.
    tree.setProperty("min", 5.0, nullptr);
    tree.setProperty("max", 5.0, nullptr);
    waitFor([&] { return !s->isEnabled(); });
    ASSERT_FALSE(s->isEnabled());

    s->refreshFromProcessor(juce::sendNotification);
    EXPECT_FALSE(s->isEnabled()) << "a value refresh keeps it disabled";

    // Both properties end up true, so any disabled state left afterwards can come only from the
    // range and not from the script's own flag.
    run("K.set('visible', false); K.set('visible', true); K.set('enabled', false); K.set('enabled', true);");
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isEnabled());

    // The range is now 5 to 10. Only the maximum changes, so the enabled state has to be worked
    // out again from the range.
    tree.setProperty("max", 10.0, nullptr);
    waitFor([&] { return s->isEnabled(); });
    EXPECT_TRUE(s->isEnabled()) << "a usable range enables it again";
}

TEST_F(SliderWrapperTest, TheMiddleSkewsOnlyInsideTheRange)
{
    compileUi("const var K = Content.addKnob('K', 0, 0); K.set('min', 0); K.set('max', 100);"
              "K.set('stepSize', 1); K.set('defaultValue', 30);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(s->getDoubleClickReturnValue(), 30.0);

    // straight into the tree: the script setter moves a middle outside the range to its centre
    auto tree = component("K")->getPropertyValueTree();
    // The limits 0 and 100 do not count as inside and give a skew of 1. Zero comes again after 10
    // because the slider then starts from a real skew and has to drop it; the first row could pass
    // on the initial value.
    const std::pair<double, double> cases[] = {
        {0.0, 1.0}, {100.0, 1.0}, {10.0, RuSlider::skewForCentre(0.0, 100.0, 10.0)}, {0.0, 1.0}};

    for (const auto& [middle, skew] : cases)
    {
        tree.setProperty("middlePosition", middle, nullptr);
        // A lambda cannot portably capture a structured binding before C++20, hence the copy in
        // the capture list.
        waitFor([&, skew = skew] { return std::abs(s->getSkewFactor() - skew) < 1e-9; }, 500);
        EXPECT_NEAR(s->getSkewFactor(), skew, 1e-9) << middle;
    }

    tree.setProperty("defaultValue", 300.0, nullptr);
    // The expected result is that nothing changes, so there is no condition to wait for. A fixed
    // time lets the new default arrive before the old one is checked.
    runMessageLoop(600);
    EXPECT_DOUBLE_EQ(s->getDoubleClickReturnValue(), 30.0) << "a default outside the range keeps the reset";
}

TEST_F(SliderWrapperTest, TheScriptsMidPointReachesTheKnobWithoutARebuild)
{
    compileUi("const var K = Content.addKnob('K', 0, 0); K.setRange(0, 100, 1);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);
    // Starting from no skew proves that the first midpoint of 10 really changes something.
    ASSERT_DOUBLE_EQ(s->getSkewFactor(), 1.0);

    // outside the range the middle moves to the centre, which is no skew
    const std::pair<const char*, double> cases[] = {{"10", RuSlider::skewForCentre(0.0, 100.0, 10.0)},
                                                    {"500", 1.0},
                                                    {"80", RuSlider::skewForCentre(0.0, 100.0, 80.0)}};

    // The slider pointer is not fetched again, so each midpoint has to land in the widget that
    // already exists. 500 follows 10 so that the return to 1 starts from a skewed state.
    for (const auto& [middle, skew] : cases)
    {
        run(juce::String("K.setMidPoint(") + middle + ")");
        EXPECT_NEAR(s->getSkewFactor(), skew, 1e-9) << middle;
    }
}

TEST_F(SliderWrapperTest, StylesFollowTheDragDirectionAndLinearStylesGetTheirClass)
{
    struct Case
    {
        const char* style;
        const char* direction;
        juce::Slider::SliderStyle expected;
        bool linearClass;
    };

    // The drag direction matters only for Knob. The bar styles are paired with the opposite
    // direction to show that it has no influence there.
    const Case cases[] = {{"Knob", "Horizontal", juce::Slider::RotaryHorizontalDrag, false},
                          {"Knob", "Vertical", juce::Slider::RotaryVerticalDrag, false},
                          {"Knob", "Diagonal", juce::Slider::RotaryHorizontalVerticalDrag, false},
                          {"Horizontal", "Vertical", juce::Slider::LinearBar, true},
                          {"Vertical", "Horizontal", juce::Slider::LinearBarVertical, true},
                          {"Range", "Vertical", juce::Slider::TwoValueHorizontal, false}};

    compileUi("const var K = Content.addKnob('K', 0, 0);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);

    // All rows reuse one slider, so the class must also be taken away again: Range follows
    // Vertical and expects it gone.
    for (const auto& tc : cases)
    {
        run(juce::String("K.set('style', '") + tc.style + "'); K.set('dragDirection', '" + tc.direction + "');");
        EXPECT_EQ(s->getSliderStyle(), tc.expected) << tc.style << " " << tc.direction;
        EXPECT_EQ(simple_css::getClassSelectors(*s).contains(
                      simple_css::Selector(simple_css::SelectorType::Class, "linear-slider")),
                  tc.linearClass)
            << tc.style;
    }

    set("K", "style", "'Knob'");
    set("K", "showTextBox", "false");
    EXPECT_EQ(s->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(s->findColour(juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    set("K", "showTextBox", "true");
    EXPECT_EQ(s->getTextBoxPosition(), juce::Slider::TextBoxAbove);
}

TEST_F(SliderWrapperTest, SensitivityScalesTheDragDistanceUnlessItIsOne)
{
    compileUi("const var K = Content.addKnob('K', 0, 0);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);

    // The row order matters. 0.5 and 2 scale a distance of 250 to 125 and 500, and 0.001 would
    // give 0.25 but is held at 1. A sensitivity of 1.0 leaves the distance as it was, so its
    // expected 1 is carried over from the row before.
    for (const auto& [code, expected] : {std::pair<const char*, int>{"0.5", 125}, {"0.001", 1}, {"1.0", 1}, {"2", 500}})
    {
        set("K", "mouseSensitivity", code);
        EXPECT_EQ(s->getMouseDragSensitivity(), expected) << code;
    }
}

TEST_F(SliderWrapperTest, ColoursReachTheSliderAndTheFrameworkIds)
{
    compileUi("const var K = Content.addKnob('K', 0, 0); K.set('bgColour', 0xff112233);"
              "K.set('itemColour', 0xff445566); K.set('itemColour2', 0xff778899); K.set('textColour', 0xffaabbcc);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);

    // Each script colour is expected under two ids, the JUCE slider's own and the framework's, so
    // drawing code can ask for either one.
    const std::pair<int, juce::uint32> expected[] = {
        {juce::Slider::backgroundColourId, 0xff112233},   {juce::Slider::thumbColourId, 0xff445566},
        {juce::Slider::trackColourId, 0xff778899},        {juce::Slider::textBoxTextColourId, 0xffaabbcc},
        {MacroControlledObject::bgColour, 0xff112233},    {MacroControlledObject::itemColour1, 0xff445566},
        {MacroControlledObject::itemColour2, 0xff778899}, {MacroControlledObject::textColour, 0xffaabbcc}};

    for (const auto& [id, colour] : expected)
        EXPECT_EQ(s->findColour(id).getARGB(), colour) << juce::String::toHexString(id);
}

TEST_F(SliderWrapperTest, ModifiersTakeTheKnobsFlagsOrTheDefaults)
{
    compileUi("const var K = Content.addKnob('K', 0, 0);"
              "K.setModifiers('TextInput', [2, 4, 32]);");
    open();
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);

    using A = SliderWithShiftTextBox::Action;
    // The numbers after the action are anyOf, alsoOneOf and andOneOf. The script's list [2, 4, 32]
    // fills them in that order for TextInput; the other actions are not set by the script and show
    // their defaults.
    const std::tuple<A, std::uint64_t, std::uint64_t, std::uint64_t> expected[] = {
        {A::TextInput, 2, 4, 32}, {A::FineTune, 6, 0, 0}, {A::ResetToDefault, 516, 0, 0}, {A::ContextMenu, 32, 0, 0}};

    for (const auto& [action, a, b, c] : expected)
    {
        const auto m = s->getModifiers(action);
        EXPECT_EQ(m.anyOf, a) << static_cast<int>(action);
        EXPECT_EQ(m.alsoOneOf, b) << static_cast<int>(action);
        EXPECT_EQ(m.andOneOf, c) << static_cast<int>(action);
    }
}

TEST_F(SliderWrapperTest, ValueTooltipsAndPopupTexts)
{
    // K's tooltip holds the {VALUE} placeholder and it has no popup function; P is the reverse, so
    // each knob covers one path and the other's fallback.
    compileUi("const var K = Content.addKnob('K', 0, 0); K.set('tooltip', 'at {VALUE}');"
              "const var P = Content.addKnob('P', 0, 100); P.set('tooltip', 'plain');"
              "P.setValuePopupFunction(function(v) { return 'v=' + v; });");
    open();
    auto* k = knob("K");
    ASSERT_NE(k, nullptr);

    run("K.setValue(0.5); P.setValue(0.5);");
    // The expected text comes from the slider itself, so the test does not depend on how numbers
    // are formatted.
    EXPECT_EQ(k->getTooltip(), "at " + k->getTextFromValue(0.5));
    EXPECT_EQ(knob("P")->getTooltip(), "plain");
    EXPECT_EQ(wrapperOf("P")->getTextForValuePopup(), "v=0.5");
    EXPECT_EQ(wrapperOf("K")->getTextForValuePopup(), k->getTextFromValue(0.5));
}

TEST_F(SliderWrapperTest, PopupPositionsFollowTheSetting)
{
    compileUi("const var K = Content.addKnob('K', 100, 100);");
    open();
    auto* w = wrapperOf("K");
    ASSERT_NE(w, nullptr);
    const juce::Rectangle<int> area(100, 100, 40, 60);

    // The area spans x 100 to 140 and y 100 to 160, with its centre at (120, 130). Above is 25
    // over the top edge, Below sits on the bottom edge, and Left and Right stand 10 outside the
    // sides. With No the position is the origin.
    const std::pair<const char*, juce::Point<int>> cases[] = {
        {"'Above'", {120, 75}}, {"'Below'", {120, 160}}, {"'Left'", {90, 130}}, {"'Right'", {150, 130}}, {"'No'", {}}};

    for (const auto& [where, expected] : cases)
    {
        set("K", "showValuePopup", where);
        EXPECT_EQ(w->getValuePopupPosition(area), expected) << where;
    }
}

TEST_F(SliderWrapperTest, AFilmstripShowsTheFrameOfTheValue)
{
    const auto colours = tenHues(1.0f, 1.0f);

    const auto strip = test::writeFilmstrip(folder, "strip.png", colours, 40);
    compileUi("const var K = Content.addKnob('K', 20, 20); K.set('width', 40); K.set('height', 40);"
              "K.set('filmstripImage', '" +
              strip.getFullPathName() + "'); K.set('numStrips', 10);");
    open(200, 100);
    run("K.setValue(0.5)");
    auto* s = knob("K");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(dynamic_cast<FilmstripLookAndFeel*>(&s->getLookAndFeel()), nullptr);

    // The address serves as the identity of the strip's look and feel, to tell later whether a
    // property change kept it or replaced it.
    auto* laf = &s->getLookAndFeel();
    // Pixel (40, 40) is the middle of the knob, which starts at (20, 20) and is 40 wide and high.
    EXPECT_NEAR(snapshot().getPixelAt(40, 40).getHue(), colours[4].getHue(), 0.02f) << "frame (int)(9 * 0.5)";

    run("K.setValue(1.0);");
    // The top value gives 9 * 1.0, the last of the ten frames, so the index stays inside the
    // strip.
    EXPECT_NEAR(snapshot().getPixelAt(40, 40).getHue(), colours[9].getHue(), 0.02f);

    set("K", "isVertical", "false");
    EXPECT_EQ(&s->getLookAndFeel(), laf) << "the orientation alone keeps the strip";
    set("K", "numStrips", "5");
    EXPECT_NE(&s->getLookAndFeel(), laf);
}

TEST_F(SliderWrapperTest, AnInterfaceOfWidgetsRendersToAPicture)
{
    const auto colours = tenHues(0.8f, 0.9f);

    const auto strip = test::writeFilmstrip(folder, "strip.png", colours, 48);
    compileUi("const var K1 = Content.addKnob('K1', 20, 20); K1.set('text', 'Drive');"
              "const var K2 = Content.addKnob('K2', 160, 20); K2.set('style', 'Horizontal');"
              "K2.set('width', 160); K2.set('height', 30);"
              "const var K3 = Content.addKnob('K3', 360, 20); K3.set('width', 48); K3.set('height', 48);"
              "K3.set('filmstripImage', '" +
              strip.getFullPathName() +
              "'); K3.set('numStrips', 10);"
              "const var H = Content.addKnob('H', 460, 20); H.set('visible', false);"
              "const var B1 = Content.addButton('B1', 20, 120); B1.set('text', 'Bypass');"
              "const var L1 = Content.addLabel('L1', 160, 120); L1.set('bgColour', 0xff334455);"
              "L1.set('textColour', 0xffffffff);"
              "const var C1 = Content.addComboBox('C1', 360, 120); C1.set('items', 'Sine\nSaw\nSquare');");
    open(600, 200);
    run("K1.setValue(0.7); K2.setValue(0.4); K3.setValue(0.6); B1.setValue(1); L1.setValue('Label text');"
        "C1.setValue(2)");

    const auto img = snapshot();
    EXPECT_EQ(img.getPixelAt(480, 40), juce::Colour(0xff252525)) << "the hidden knob leaves background";
    // Five pixels in from the label's corner at (160, 120).
    EXPECT_EQ(img.getPixelAt(165, 125), juce::Colour(0xff334455)) << "the label's background";
    // The middle of K3, 24 pixels in from (360, 20). Its value of 0.6 gives 9 * 0.6 = 5.4, cut
    // down to frame 5.
    EXPECT_NEAR(img.getPixelAt(384, 44).getHue(), colours[5].getHue(), 0.02f);

    // Saved next to the test program and not in the temporary folder, so the picture is still
    // there after the fixture cleans up.
    const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("widgets.png");
    // A JUCE file output stream appends to an existing file, so a picture from an earlier run has
    // to go first.
    file.deleteFile();
    {
        // The inner scope closes the stream, which flushes the data to disk before the file is
        // read back.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
    }

    // A file that cannot be decoded gives an invalid image with empty bounds, so the comparison
    // fails in that case too.
    const auto back = juce::ImageFileFormat::loadFrom(file);
    EXPECT_EQ(back.getBounds(), img.getBounds());
}

} // namespace
} // namespace runa

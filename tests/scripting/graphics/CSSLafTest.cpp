/*
 * Runs small interface scripts that attach a style-sheet look to their components, then checks the
 * outcome from two sides: colours in a rendered snapshot, and the selectors, variables and flags
 * on the live widgets. The first fixture compiles one shared interface and opens it before its
 * tests, which then differ in the script lines or selections they add. The second leaves compiling
 * to its tests, as they need different components. In both, the script has to be compiled and the
 * interface opened before a widget can be looked up. Drawn colours are compared with a small
 * tolerance, not for equality.
 */
#include "scripting/graphics/CSSLaf.h"
#include "css/ComponentSelectors.h"
#include "tests/scripting/wrappers/WidgetTestHelpers.h"
#include "tests/ui/laf/LookPictures.h"
#include "ui/data/AudioDisplayComponent.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"
#include "ui/frontend/PresetBrowser.h"

namespace runa
{
namespace
{

using CSSLaf = ScriptingObjects::ScriptedLookAndFeel::CSSLaf;

// A look in style-sheet mode on a button, a label and a list viewport.
const char* const styledInterface = R"(
const var laf = Content.createLocalLookAndFeel();
laf.setInlineStyleSheet("
  .scriptbutton { background: #203050; }
  .big { background-color: var(--bg); }
  .red { background: #C02020; }
  label { background: #E0C000; color: black; }
  tr { background: #404040; }
  tr:checked { background: #20A0C0; }
");
laf.setStyleSheetProperty("bg", 0xFF30B050, "color");
const var B = Content.addButton('B', 10, 10);
B.setLocalLookAndFeel(laf);
B.setStyleSheetClass('big');
const var C = Content.addButton('C', 150, 10);
C.setLocalLookAndFeel(laf);
const var L = Content.addLabel('L', 10, 60);
L.setLocalLookAndFeel(laf);
const var V = Content.addViewport('V', 10, 100);
V.set('useList', true);
V.set('items', 'a\nb\nc');
V.set('height', 90);
V.setLocalLookAndFeel(laf);
)";

// Its tests start from styledInterface, compiled and open. The helpers find widgets by their
// script names in the live interface, so they can be used only once SetUp is through.
class CSSLafTest : public test::WidgetWrapperTest
{
protected:
    void SetUp() override
    {
        WidgetWrapperTest::SetUp();
        // Compiling comes first because it creates the components that open() shows. The message
        // loop then gets time to run, so that pending updates can reach the widgets before a test
        // reads them.
        compileUi(styledInterface);
        open();
        runMessageLoop(100);
    }

    // Gives null when the widget's look is of another class, so a test can assert on the result.
    // The widget itself has to exist, as it is dereferenced before the cast.
    CSSLaf* look(const char* name) { return dynamic_cast<CSSLaf*>(&widget(name)->getLookAndFeel()); }

    // Asks the content's style sheets anew on each call. Tests call it again after a class change
    // instead of keeping the earlier pointer, which may belong to the sheet resolved before.
    simple_css::StyleSheet::Ptr sheetOf(const char* name)
    {
        return contentComponent->css.getForComponent(widget(name));
    }

    // Takes a new snapshot for each call, so it shows the state after the latest script line. To
    // read many points of one state, take one snapshot and read from that.
    juce::Colour pixel(int x, int y) { return snapshot().getPixelAt(x, y); }
};

TEST_F(CSSLafTest, StyledComponentsCarryTheirSelectorsAndAStyleSheetLook)
{
    struct Case
    {
        const char* name;
        juce::StringArray classes;
    };

    // B has the class set by the script after its own scriptbutton, while C shows that a button
    // without setStyleSheetClass keeps just the one. The order counts, since the arrays are
    // compared element by element.
    const Case cases[] = {{"B", {"scriptbutton", "big"}}, {"C", {"scriptbutton"}}, {"L", {"scriptlabel"}}};

    for (const auto& tc : cases)
    {
        auto* w = widget(tc.name);
        // Has to stop the test here, because look() dereferences the widget on the next line.
        ASSERT_NE(w, nullptr) << tc.name;
        ASSERT_NE(look(tc.name), nullptr) << tc.name;
        // Compares just the first seven characters, the length of "inline_", and leaves the rest
        // of the name open.
        EXPECT_EQ(look(tc.name)->getScriptedLookAndFeel()->getStyleSheetName().substring(0, 7), "inline_");
        EXPECT_EQ(w->getProperties()["id"].toString(), tc.name);

        juce::StringArray classes;

        for (const auto& s : simple_css::getClassSelectors(*w))
            classes.add(s.name);

        EXPECT_EQ(classes, tc.classes) << tc.name;
    }

    EXPECT_EQ(simple_css::getTypeSelector(*widget("L")).toString(), "label")
        << "a label is styled as a label, not as the div JUCE labels map to";
}

TEST_F(CSSLafTest, SheetsPaintTheWidgetsAndThePictureIsWritten)
{
    const auto img = snapshot();
    writePicture(img, "css_styled_interface.png");

    // B sits at (10, 10), so this point is ten pixels inside its corner. Both .scriptbutton and
    // .big match it, and the background of .big, read through var(--bg), has to win.
    EXPECT_TRUE(coloursNear(img.getPixelAt(20, 20), juce::Colour(0xFF30B050), 4))
        << "the class with the look's variable";
    // C sits at (150, 10), so this is the same spot within the button as for B, but without the
    // big class.
    EXPECT_TRUE(coloursNear(img.getPixelAt(160, 20), juce::Colour(0xFF203050), 4)) << "the type selector only";
    EXPECT_TRUE(coloursNear(img.getPixelAt(15, 65), juce::Colour(0xFFE0C000), 4)) << "the label rule";
    // With useList set, the viewport's widget is a juce::ListBox. It starts at y 100, so y 103
    // lies three pixels into row 0, and adding one row height leads to the same spot in row 1. Row
    // 0 counts as checked although the test has selected nothing.
    const int rowHeight = dynamic_cast<juce::ListBox*>(widget("V"))->getRowHeight();
    EXPECT_TRUE(coloursNear(img.getPixelAt(15, 103), juce::Colour(0xFF20A0C0), 4)) << "the selected row 0";
    EXPECT_TRUE(coloursNear(img.getPixelAt(15, 103 + rowHeight), juce::Colour(0xFF404040), 4))
        << "a list row from \"tr\"";
}

TEST_F(CSSLafTest, ScriptChangesBecomeSheetVariablesAndClasses)
{
    // The variable is changed on the look and not on B. The rule .big reads it through var(--bg),
    // so B has to turn from green to blue without a call on the button.
    run("laf.setStyleSheetProperty('bg', 0xFF0000C0, 'color');");
    EXPECT_TRUE(coloursNear(pixel(20, 20), juce::Colour(0xFF0000C0), 4)) << "a later look variable repaints";

    run("B.set('bgColour', 0xFF000000);");
    ASSERT_NE(sheetOf("B"), nullptr);
    ASSERT_NE(sheetOf("B")->variables, nullptr);
    // A colour property of the component arrives in its sheet as a variable of the same name,
    // written as "#" and eight hex digits with alpha first: 0xFF000000 becomes "#FF000000".
    EXPECT_EQ(sheetOf("B")->variables->getProperty("bgColour").toString(), "#FF000000");

    // The variable is set before the class, so the sheet resolved for the new class has to take
    // over both extra and the older bgColour.
    run("B.setStyleSheetProperty('extra', '12px', ''); B.setStyleSheetClass('red');");
    EXPECT_TRUE(coloursNear(pixel(20, 20), juce::Colour(0xFFC02020), 4)) << "the new class is resolved";
    ASSERT_NE(sheetOf("B"), nullptr);
    ASSERT_NE(sheetOf("B")->variables, nullptr);
    EXPECT_EQ(sheetOf("B")->variables->getProperty("extra").toString(), "12px");
    EXPECT_EQ(sheetOf("B")->variables->getProperty("bgColour").toString(), "#FF000000")
        << "variables set before the class change stay";
}

TEST_F(CSSLafTest, APseudoStateFromTheScriptIsStoredAndRepaintsOnce)
{
    auto* b = component("B");
    ASSERT_NE(b, nullptr);
    // Opening the interface may already have asked for repaints, so the test counts from here and
    // expects the script call to add exactly one.
    const auto before = b->getRepaintRequests();

    run("B.setStyleSheetPseudoState(':hover:checked');");
    // Both states of the string end up in one number on the script component.
    EXPECT_EQ(b->getStyleSheetPseudoState(), 264);
    EXPECT_EQ(b->getRepaintRequests(), before + 1);
    EXPECT_EQ(static_cast<int>(widget("B")->getProperties()["manualPseudoState"]), 264)
        << "the widget takes the flags when it is repainted";

    // An empty string clears the stored flags; it does not leave the last ones standing.
    run("B.setStyleSheetPseudoState('');");
    EXPECT_EQ(b->getStyleSheetPseudoState(), 0);
}

TEST_F(CSSLafTest, AClickedListRowIsDrawnChecked)
{
    auto* box = dynamic_cast<juce::ListBox*>(widget("V"));
    ASSERT_NE(box, nullptr);
    // Selects through the list box, not with a mouse event, then lets the message loop run before
    // the picture is taken.
    box->selectRow(1);
    runMessageLoop(50);

    // The middle of row 1: the list starts at 100, row 0 takes one height, and half a height more
    // leads to the centre. For a height of 20 that is 100 + 20 + 10 = 130.
    const int y = 100 + box->getRowHeight() + box->getRowHeight() / 2;
    EXPECT_TRUE(coloursNear(pixel(15, y), juce::Colour(0xFF20A0C0), 4)) << "tr:checked";
    // Three pixels into row 2, which was not selected and has to keep the plain "tr" colour.
    EXPECT_TRUE(coloursNear(pixel(15, 100 + box->getRowHeight() * 2 + 3), juce::Colour(0xFF404040), 4));
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

// Adds nothing to its base: no interface exists until the test itself has called compileUi and
// open.
class CSSDataLafTest : public test::WidgetWrapperTest
{
};

TEST_F(CSSDataLafTest, AWaveformsThumbnailDrawsThroughTheStyleSheetLook)
{
    // W gets the look and F does not, so F is the control that shows the style-sheet look comes
    // from the script call and not from a default.
    compileUi("const var laf = Content.createLocalLookAndFeel();"
              "laf.setInlineStyleSheet('.scriptaudiowaveform { background-color: #102030; }');"
              "const var W = Content.addAudioWaveform('W', 0, 0); W.setLocalLookAndFeel(laf);"
              "const var F = Content.addAudioWaveform('F', 0, 100);");
    open();

    auto* styled = dynamic_cast<MultiChannelAudioBufferDisplay*>(widget("W"));
    auto* plain = dynamic_cast<MultiChannelAudioBufferDisplay*>(widget("F"));
    ASSERT_NE(styled, nullptr);
    ASSERT_NE(plain, nullptr);
    // Compares addresses: the thumbnail has to use the very look object of its display, not
    // another one of the same class.
    EXPECT_EQ(&styled->getThumbnail().getLookAndFeel(), &styled->getLookAndFeel());
    EXPECT_NE(dynamic_cast<CSSLaf*>(&styled->getThumbnail().getLookAndFeel()), nullptr);
    EXPECT_EQ(dynamic_cast<CSSLaf*>(&plain->getThumbnail().getLookAndFeel()), nullptr);
}

TEST_F(CSSDataLafTest, TablesAndSliderPacksHandTheirShapesToTheSheet)
{
    compileUi(R"(
const var laf = Content.createLocalLookAndFeel();
laf.setInlineStyleSheet(".scripttable { background-color: #102030; } .scriptsliderpack { background-color: #301020; }"
                       + " .packslider { background-color: #C0C0C0; }");
const var T = Content.addTable('T', 0, 0);
T.setLocalLookAndFeel(laf);
const var S = Content.addSliderPack('S', 0, 200);
S.setLocalLookAndFeel(laf);
)");
    open();
    runMessageLoop(100);

    auto* table = dynamic_cast<TableEditor*>(widget("T"));
    auto* pack = dynamic_cast<SliderPack*>(widget("S"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(pack, nullptr);
    // The flash check below uses slider 2, so the pack needs at least three.
    ASSERT_GT(pack->getNumSliders(), 2);

    // Painting has to come before the slider checks below, because the slider's class depends on
    // it.
    const auto img = snapshot();
    writePicture(img, "css_table_and_slider_pack.png");
    EXPECT_TRUE(coloursNear(img.getPixelAt(table->getX() + 2, table->getY() + 2), juce::Colour(0xFF102030), 4))
        << "the editor's own background is not drawn over the sheet";

    auto tableSheet = contentComponent->css.getForComponent(table);
    ASSERT_NE(tableSheet, nullptr);
    ASSERT_NE(tableSheet->variables, nullptr);
    // The curve travels as text: the variable holds a juce::MemoryBlock in JUCE's own base64 form,
    // which differs from the standard one, and the bytes are a serialised juce::Path. Non-empty
    // bounds show that a curve arrived; its shape is not compared.
    juce::MemoryBlock data;
    ASSERT_TRUE(data.fromBase64Encoding(tableSheet->variables->getProperty("tablePath").toString()));
    juce::Path curve;
    curve.loadPathFromData(data.getData(), data.getSize());
    EXPECT_FALSE(curve.getBounds().isEmpty()) << "the curve reaches the sheet as a path";

    auto* first = pack->getSlider(0);
    EXPECT_TRUE(simple_css::getClassSelectors(*first).contains(
        simple_css::Selector(simple_css::SelectorType::Class, "packslider")))
        << "the pack's sliders are classed at its first paint";

    auto* look = dynamic_cast<CSSLaf*>(&pack->getLookAndFeel());
    ASSERT_NE(look, nullptr);
    // The image starts fully transparent, so an alpha of 0 after the call means that nothing was
    // painted.
    juce::Image overlay(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(overlay);
    // The strength is not painted here but handed to the sheet of slider 2 as the variable
    // "flash". It is written with four decimals, so 0.5f arrives as "0.5000".
    look->drawSliderPackFlashOverlay(g, *pack, 2, overlay.getBounds(), 0.5f);

    EXPECT_EQ(overlay.getPixelAt(10, 10).getAlpha(), 0) << "no overlay is drawn";
    auto sliderSheet = contentComponent->css.getForComponent(pack->getSlider(2));
    ASSERT_NE(sliderSheet, nullptr);
    ASSERT_NE(sliderSheet->variables, nullptr);
    EXPECT_EQ(sliderSheet->variables->getProperty("flash").toString(), "0.5000");
}

TEST_F(CSSDataLafTest, PresetBrowserPartsAndWaveformEdgesDrawFromTheirSheets)
{
    compileUi(R"(
const var laf = Content.createLocalLookAndFeel();
laf.setInlineStyleSheet(".column { background: #112233; } tr { background: #445566; }"
                       + " tr:checked { background: #20A0C0; } .tag-button { background: #778899; font-size: 20px; }"
                       + " .waveformedge { background: #AA0000; } .waveformedge:first-child { background: #00AA00; }");
const var bare = Content.createLocalLookAndFeel();
bare.setInlineStyleSheet(".other { background: #000000; }");
const var P = Content.addPanel('P', 0, 0);
P.setLocalLookAndFeel(laf);
const var Q = Content.addPanel('Q', 0, 200);
Q.setLocalLookAndFeel(bare);
)");
    open();
    runMessageLoop(100);

    auto* panel = widget("P");
    auto* look = dynamic_cast<CSSLaf*>(&panel->getLookAndFeel());
    auto* bareLook = dynamic_cast<CSSLaf*>(&widget("Q")->getLookAndFeel());
    ASSERT_NE(look, nullptr);
    ASSERT_NE(bareLook, nullptr);

    // No preset browser is built: plain components that carry the right selectors are enough for
    // the draw calls to find their rules.
    juce::Component column, tag;
    PresetBrowser::setStyleSelectors(column, "bank", {"column"});
    PresetBrowser::setStyleSelectors(tag, "", {"tag-button"});

    juce::Component area;
    AudioDisplayComponent::SampleArea::AreaEdge left(&area, juce::ResizableEdgeComponent::leftEdge);
    AudioDisplayComponent::SampleArea::AreaEdge right(&area, juce::ResizableEdgeComponent::rightEdge);

    // The column goes into the panel first, so the left edge is not the panel's first child. The
    // green it has to get from :first-child therefore does not come from the child order.
    for (juce::Component* c :
         {&column, &tag, static_cast<juce::Component*>(&left), static_cast<juce::Component*>(&right)})
    {
        panel->addAndMakeVisible(c);
        c->setBounds(0, 0, 40, 40);
    }

    // Each call draws into a new transparent image, so no case can pass on the colour left by
    // another. The image has the size of the component bounds set above, and its centre is read.
    auto draw = [](const std::function<void(juce::Graphics&)>& f)
    {
        juce::Image img(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(img);
        f(g);
        return img.getPixelAt(20, 20);
    };

    struct Case
    {
        const char* what;
        std::function<void(juce::Graphics&)> f;
        juce::uint32 expected;
    };

    const Case cases[] = {
        {"column",
         [&](juce::Graphics& g) {
             look->drawPresetBrowserColumnBackground(g, column, 0, {0, 0, 40, 40}, "");
         },
         0xff112233},
        {"row",
         [&](juce::Graphics& g) {
             look->drawPresetBrowserListItem(g, column, 0, 1, "", {0, 0, 40, 40}, false, false, false);
         },
         0xff445566},
        {"selected row",
         [&](juce::Graphics& g) {
             // The same call as for "row" but for the first flag after the area, which alone moves
             // the match from "tr" to "tr:checked".
             look->drawPresetBrowserListItem(g, column, 0, 1, "", {0, 0, 40, 40}, true, false, false);
         },
         0xff20a0c0},
        {"tag",
         [&](juce::Graphics& g) {
             look->drawPresetBrowserTag(g, tag, false, false, false, false, "", {0, 0, 40, 40});
         },
         0xff778899},
        {"left edge", [&](juce::Graphics& g) { EXPECT_TRUE(look->drawSampleAreaEdge(g, left, true, false, false)); },
         0xff00aa00},
        {"right edge", [&](juce::Graphics& g) { EXPECT_TRUE(look->drawSampleAreaEdge(g, right, false, false, false)); },
         0xffaa0000},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(coloursNear(draw(c.f), juce::Colour(c.expected), 4)) << c.what;

    // The same call on two looks: laf has a .tag-button rule with a font size of 20px, while bare
    // has no such rule and falls back to 14.
    EXPECT_NEAR(look->getFont(false).getHeight(), 20.0f, 0.5f) << "the tag font of the .tag-button sheet";
    EXPECT_NEAR(bareLook->getFont(false).getHeight(), 14.0f, 0.5f);

    // without a ".waveformedge" sheet the edge keeps the framework's drawing, which is not opaque red
    AudioDisplayComponent::SampleArea::AreaEdge plain(&area, juce::ResizableEdgeComponent::leftEdge);
    widget("Q")->addAndMakeVisible(plain);
    plain.setBounds(0, 0, 40, 40);
    // The return value tells whether the sheet drew the edge: true in the cases above, where a
    // .waveformedge rule exists, and false here, where the sheet has only .other.
    EXPECT_FALSE(
        draw([&](juce::Graphics& g) { EXPECT_FALSE(bareLook->drawSampleAreaEdge(g, plain, true, false, false)); })
            .isOpaque());

    // The panels belong to the interface and outlive these local components, so the children are
    // taken out before they go out of scope.
    for (juce::Component* c :
         {&column, &tag, static_cast<juce::Component*>(&left), static_cast<juce::Component*>(&right)})
        panel->removeChildComponent(c);

    widget("Q")->removeChildComponent(&plain);
}

} // namespace
} // namespace runa

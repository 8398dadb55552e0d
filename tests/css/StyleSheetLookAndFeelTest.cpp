/*
 * Paints widgets through a stylesheet-driven look into off-screen images, or hands single sheets
 * straight to the styling functions, and checks pixels and component settings against the sheet
 * text. Several tests share Panel, a root that owns the look and five child components; the others
 * build a bare StyledRoot with a few rules of their own. Typically a component is added to the
 * root, the root's css collection yields its sheet, and drawing or a state check applies it.
 * Sheets also carry results back, such as the slider's value, as variables that are read after
 * drawing.
 */
#include "css/StyleSheetLookAndFeel.h"
#include "css/ComponentSelectors.h"
#include "css/Parser.h"
#include "tests/css/StyledRoot.h"
#include "ui/frontend/BorderPanel.h"
#include "ui/frontend/MultilineLabel.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

// The colours differ between states and widgets so that one sampled pixel tells which rule painted
// it, for example #224466 for the plain button and #aa3333 for the checked one.
const char* const sheet = R"(
button { margin: 2px 4px 6px 4px; box-shadow: 0px 2px 4px rgba(0, 0, 0, 0.9); background: #224466; color: white; border-radius: 4px; font-size: 14px; text-shadow: 1px 1px 2px black; }
button:hover { background: #336699; }
button:checked { background: #aa3333; }
.range-slider { background: linear-gradient(to right, #2a5, #154); border: 2px solid #ddd; color: #eee; }
label { color: #ffcc00; background: #333; text-align: left; padding: 0px 6px; box-shadow: inset 0px 0px 6px #ffcc00; }
tr { background: #202020; color: #ccc; }
tr:checked { background: #405060; }
)";

// laf is declared before the widgets, so among the members it is built first and destroyed last;
// the widgets find it through their parent and do not outlive it.
struct Panel : public test::StyledRoot
{
    Panel() : StyledRoot(sheet), laf(*this)
    {
        setLookAndFeel(&laf);
        setSize(300, 150);

        for (auto* c : std::initializer_list<juce::Component*>{&button, &toggle, &slider, &label, &plain})
            addAndMakeVisible(c);

        button.setButtonText("Bow");
        button.setBounds(10, 10, 130, 30);
        toggle.setButtonText("Mute");
        // The toggled state is what makes the :checked rule apply when the widget is drawn.
        toggle.setToggleState(true, juce::dontSendNotification);
        toggle.setBounds(160, 10, 130, 30);

        slider.setSliderStyle(juce::Slider::LinearBar);
        slider.setRange(0.0, 10.0);
        slider.setValue(2.5);
        // The skew separates two ways to normalise 2.5 in the range 0 to 10: linear gives 0.25,
        // while the skewed position is 0.25 to the power 0.5, which is 0.5.
        slider.setSkewFactor(0.5);
        // The sheet has no element rule for a slider, so this class name is what ties it to
        // .range-slider.
        writeClassSelectors(slider, {Selector(SelectorType::Class, "range-slider")}, false);
        slider.setBounds(10, 60, 280, 30);

        label.setText("Pressure", juce::dontSendNotification);
        setCustomType(label, Selector(ElementType::Label));
        label.setBounds(10, 100, 130, 30);

        plain.setBounds(160, 100, 130, 30);
    }

    // JUCE requires that a look is no longer set on a component when the look is destroyed. laf is
    // a member and goes before the Component base, so the root lets go of it here.
    ~Panel() override { setLookAndFeel(nullptr); }

    // An opaque mid-grey backdrop gives the shadow check a known brightness to compare against.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff606060)); }

    StyleSheetLookAndFeel laf;
    juce::TextButton button;
    juce::ToggleButton toggle;
    juce::Slider slider;
    juce::Label label;
    juce::Component plain;
};

// Takes dx and dy relative to c, which must be a direct child of the component in the snapshot.
// The snapshot must be at scale 1, otherwise the offsets point at other pixels.
juce::Colour at(const juce::Image& image, juce::Component& c, int dx, int dy)
{
    return image.getPixelAt(c.getX() + dx, c.getY() + dy);
}

TEST(StyleSheetLookAndFeelTest, WidgetsAreDrawnFromTheirSheets)
{
    Panel panel;
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);

    // With a left margin of 4px, x 6 is just inside the box and well left of the centred text, so
    // it shows plain background.
    EXPECT_EQ(at(image, panel.button, 6, 15), juce::Colour(0xff224466));
    EXPECT_EQ(at(image, panel.toggle, 6, 15), juce::Colour(0xffaa3333));
    // x 115 lies right of the left-aligned text and still outside the 6px inner glow at the right
    // edge, which begins near 124 of 130.
    EXPECT_EQ(at(image, panel.label, 115, 15), juce::Colour(0xff333333));
    // Near the left edge the yellow inset shadow lifts red above the 0x33 of the background.
    EXPECT_GT(at(image, panel.label, 1, 15).getRed(), 0x40);
    // The bottom margin is 6px, so the box ends at y 24 of 30. y 26 is on the backdrop below it,
    // where the shadow, moved down by 2px, must have darkened the grey.
    EXPECT_LT(at(image, panel.button, 65, 26).getBrightness(), juce::Colour(0xff606060).getBrightness());
    EXPECT_EQ(at(image, panel.slider, 0, 15), juce::Colour(0xffdddddd));

    bool foundText = false;

    // Glyph positions depend on the font, so the label is searched for a pixel near #ffcc00. The
    // limits leave room for antialiasing, and the #333 background cannot match because its red is
    // far below 0xf0.
    for (int x = 0; x < panel.label.getWidth() && !foundText; x++)
        for (int y = 0; y < panel.label.getHeight() && !foundText; y++)
            foundText = at(image, panel.label, x, y).getRed() > 0xf0 && at(image, panel.label, x, y).getBlue() < 0x20;

    EXPECT_TRUE(foundText);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("css_widgets.png");
    juce::FileOutputStream out(file);

    // FileOutputStream starts at the end of an existing file, so rewinding and truncating are
    // needed to replace a picture from an earlier run. If the file cannot be opened, the picture
    // is skipped and the test result is unaffected.
    if (out.openedOk())
    {
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

TEST(StyleSheetLookAndFeelTest, SliderVariablesAndFixedAnswers)
{
    Panel panel;
    // The picture is dropped; the call is there to run the slider's drawing before its variables
    // are read.
    panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);

    auto sheet = panel.css.getForComponent(&panel.slider);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->variables, nullptr);
    // The variable holds the skewed position as text with four decimals, while getNormalisedValue
    // with false gives the linear share.
    EXPECT_EQ(sheet->variables->getProperty("value").toString(), "0.5000");
    EXPECT_DOUBLE_EQ(StyleSheetLookAndFeel::getNormalisedValue(panel.slider, false), 0.25);

    juce::ScrollBar bar(true);
    bar.setSize(13, 200);
    // For a 13 by 200 bar the smallest thumb is twice the shorter side.
    EXPECT_EQ(panel.laf.getMinimumScrollbarThumbSize(bar), 26);
    EXPECT_FALSE(panel.laf.areScrollbarButtonsVisible());
    EXPECT_EQ(panel.laf.getDefaultScrollbarWidth(), 13);
}

TEST(StyleSheetLookAndFeelTest, ListRowsAnswerWhetherTheyDrew)
{
    Panel panel;
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);

    // Without a row component there is nothing to look a sheet up for, so the call returns false
    // and the caller knows that no row was drawn.
    EXPECT_FALSE(panel.laf.drawListRowWithCSS(g, "row", nullptr, 100, 20, false, false));
    // The first flag picks tr:checked, so the pixel at 1, 1 must be #405060 and not the plain
    // #202020.
    EXPECT_TRUE(panel.laf.drawListRowWithCSS(g, "row", &panel.plain, 100, 20, true, false));
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colour(0xff405060));

    Panel other;
    // An emptied collection leads to the same false answer even though a component is passed.
    other.css = StyleSheet::Collection();
    EXPECT_FALSE(other.laf.drawListRowWithCSS(g, "row", &other.plain, 100, 20, false, false));

    juce::ListBox list;
    other.addAndMakeVisible(list);
    // A JUCE component has one parent at a time, so this second add moves the list from other to
    // panel, whose rules then apply to it.
    panel.addAndMakeVisible(list);
    panel.laf.setupComponentWithCSS(list, Selector(ElementType::TableRow));
    EXPECT_GT(list.getRowHeight(), 10);
}

TEST(StyleSheetLookAndFeelTest, EditorsAndTablesTakeTheirSettingsFromTheSheet)
{
    test::StyledRoot root("input { color: #102030; margin: 2px 3px; padding-left: 5px; caret-color: red; "
                          "font-size: 20px; }\n th { height: 30px; }\n .x { color: red; }");
    juce::TextEditor editor;
    root.addAndMakeVisible(editor);
    editor.setBounds(0, 0, 100, 30);

    // The editor is registered with the watcher first; the check with state 0 then applies the
    // sheet to it.
    root.stateWatcher.registerComponentToUpdate(&editor);
    root.stateWatcher.checkChanges(&editor, root.css.getForComponent(&editor), 0);

    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), juce::Colour(0xff102030));
    EXPECT_EQ(editor.findColour(juce::CaretComponent::caretColourId), juce::Colours::red);
    // BorderSize takes top, left, bottom, right. The left side is 3 of margin plus 5 of padding,
    // and the indent stays 0 so that the padding does not count twice.
    EXPECT_EQ(editor.getBorder(), juce::BorderSize<int>(2, 8, 2, 3)) << "margin and padding";
    EXPECT_EQ(editor.getLeftIndent(), 0);
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 20.0f);

    juce::TableListBox table;
    root.addAndMakeVisible(table);
    // The sheet belongs to the header, from the th rule, yet the height has to reach the table
    // that owns the header.
    root.css.getForComponent(&table.getHeader())->setupComponent(&root, &table.getHeader(), 0);
    EXPECT_EQ(table.getHeaderHeight(), 30);
}

TEST(StyleSheetLookAndFeelTest, EditorBordersFontsAndSelectionColours)
{
    test::StyledRoot root("input { margin: 4px; padding: 2px; font-size: 12px; color: #101010; }\n"
                          "input:focus { font-size: 30px; color: #202020; }\n"
                          "::selection { color: red; background: blue; }");
    juce::TextEditor editor;
    root.addAndMakeVisible(editor);
    editor.setBounds(0, 0, 100, 30);
    auto sheet = root.css.getForComponent(&editor);
    ASSERT_NE(sheet, nullptr);

    // without a root the highlight colours are not touched
    const auto highlight = editor.findColour(juce::TextEditor::highlightColourId);
    // The focus state changes the text colour but not the font, which keeps 12px instead of 30px.
    // The ::selection rule is looked up through the root, which is null here.
    styleTextEditor(nullptr, *sheet, editor, PseudoClassType::Focus);
    EXPECT_EQ(editor.getBorder(), juce::BorderSize<int>(6)) << "margin plus padding";
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 12.0f) << "the font stays that of the plain state";
    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), juce::Colour(0xff202020));
    EXPECT_EQ(editor.findColour(juce::TextEditor::highlightColourId), highlight);

    // Styling the same editor again with state 0 brings back the plain text colour, so nothing of
    // the focus state sticks.
    styleTextEditor(&root, *sheet, editor, 0);
    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), juce::Colour(0xff101010));
    EXPECT_EQ(editor.findColour(juce::TextEditor::highlightedTextColourId), juce::Colours::red);
    EXPECT_EQ(editor.findColour(juce::TextEditor::highlightColourId), juce::Colours::blue);

    // no "::selection" rule: the highlight stays as it was
    test::StyledRoot plain("input { color: #101010; }");
    juce::TextEditor other;
    plain.addAndMakeVisible(other);
    const auto before = other.findColour(juce::TextEditor::highlightColourId);
    styleTextEditor(&plain, *plain.css.getForComponent(&other), other, 0);
    EXPECT_EQ(other.findColour(juce::TextEditor::highlightColourId), before);
}

TEST(StyleSheetLookAndFeelTest, ListRowsAndScrollBarsFollowTheSheet)
{
    test::StyledRoot root("div { font-size: 13.7px; } scrollbar { width: 21.8px; }");
    juce::ListBox list;
    root.addAndMakeVisible(list);
    auto sheet = root.css.getForSelector(Selector(ElementType::Div), &list);
    ASSERT_NE(sheet, nullptr);

    const auto thickness = list.getViewport()->getScrollBarThickness();
    styleListBox(nullptr, *sheet, list, 0);
    EXPECT_EQ(list.getRowHeight(), 13) << "cut toward zero";
    EXPECT_EQ(list.getViewport()->getScrollBarThickness(), thickness) << "no root, no scroll-bar rule";

    // With a root the scrollbar rule is found, and 21.8px is cut to 21 like the row height.
    styleListBox(&root, *sheet, list, 0);
    EXPECT_EQ(list.getViewport()->getScrollBarThickness(), 21);

    test::StyledRoot noScrollbar("div { font-size: 0.2px; }");
    juce::ListBox other;
    noScrollbar.addAndMakeVisible(other);
    const auto otherThickness = other.getViewport()->getScrollBarThickness();
    // 0.2px would be cut to 0, so the lower limit applies to the row height, while the missing
    // scrollbar rule leaves the thickness alone.
    styleListBox(&noScrollbar, *noScrollbar.css.getForSelector(Selector(ElementType::Div), &other), other, 0);
    EXPECT_EQ(other.getRowHeight(), 1) << "rows are at least one pixel high";
    EXPECT_EQ(other.getViewport()->getScrollBarThickness(), otherThickness);
}

TEST(StyleSheetLookAndFeelTest, PopupItemsMeasureTheirPseudoElementsAndBarsTheirProgress)
{
    test::StyledRoot root(".popup-item { font-size: 20px; padding: 2px; }\n"
                          ".popup-item::before { content: ''; width: 12px; }\n"
                          "progress { background: red; }");
    StyleSheetLookAndFeel laf(root);

    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSizeWithOptions("Item", false, 20, w, h, juce::PopupMenu::Options());
    const auto textWidth = laf.getPopupMenuFont().getStringWidthFloat("Item");
    // The 4 is the 2px padding on both sides, and the sum is rounded once at the end. The height
    // is the 20px font plus the same 4.
    EXPECT_EQ(w, juce::roundToInt(textWidth + 12.0f + 4.0f)) << "text, the ::before box and the padding";
    EXPECT_EQ(h, 24);

    // ProgressBar keeps a reference to this variable, so it must be declared before the bar and
    // outlive it.
    double progress = 0.42;
    juce::ProgressBar bar(progress);
    root.addAndMakeVisible(bar);
    bar.setBounds(0, 0, 100, 20);
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    // Drawing directly with 0.42 leaves the share in the bar's sheet as text in whole percent.
    laf.drawProgressBar(g, bar, 100, 20, 0.42, "");
    auto sheet = root.css.getForComponent(&bar);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->variables, nullptr);
    EXPECT_EQ(sheet->variables->getProperty("progress").toString(), "42%");
}

TEST(StyleSheetLookAndFeelTest, WidgetsWithoutSheetsUseTheBaseLook)
{
    Panel panel;
    panel.css = StyleSheet::Collection();
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    EXPECT_NE(at(image, panel.button, 3, 15), juce::Colour(0xff224466));

    juce::TextEditor outside;
    StyleSheetLookAndFeel laf(panel);
    juce::Image editorImage(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(editorImage);
    // This editor has no parent and so no tree to take a sheet from; nothing is drawn and the
    // cleared image stays transparent.
    laf.fillTextEditorBackground(g, 20, 20, outside);
    EXPECT_EQ(editorImage.getPixelAt(10, 10).getARGB(), 0u);
}

TEST(StyleSheetLookAndFeelTest, PanelsAreDrawnFromTheirSheetUnderAStyleSheetLook)
{
    test::StyledRoot root(".styled { background: #123456; content: 'Hi'; color: white; }");
    StyleSheetLookAndFeel laf(root);
    root.setLookAndFeel(&laf);
    root.setSize(100, 60);

    BorderPanel styled(nullptr), plain(nullptr);
    writeClassSelectors(styled, {Selector(SelectorType::Class, "styled")}, false);
    plain.setColours(juce::Colours::red, juce::Colours::red, juce::Colours::red);

    for (auto* p : {&styled, &plain})
        root.addAndMakeVisible(p);

    styled.setBounds(0, 0, 100, 30);
    plain.setBounds(0, 30, 100, 30);

    juce::Image image(juce::Image::ARGB, 100, 60, true);
    {
        // The context ends with this block, so that drawing is finished before pixels are read.
        juce::Graphics g(image);
        root.paintEntireComponent(g, false);
    }

    EXPECT_EQ(image.getPixelAt(3, 3).getARGB(), 0xff123456u);
    EXPECT_EQ(image.getPixelAt(50, 45).getARGB(), 0xffff0000u) << "a panel without a sheet keeps its own look";
    // laf was declared after root and is destroyed before it, so root must drop it first.
    root.setLookAndFeel(nullptr);
}

TEST(StyleSheetLookAndFeelTest, AScriptLabelsEditorIsStyledByTheTreeItSitsIn)
{
    test::StyledRoot root("input { color: #102030; font-size: 20px; }");
    root.setSize(200, 100);
    MultilineLabel label("label");
    root.addAndMakeVisible(label);
    label.setBounds(0, 0, 100, 30);

    // the editor is one of the tree's styled components: its first check applies the sheet
    label.setEditable(true);
    // This call brings up the inner editor, so the editor can be fetched and checked from here on;
    // the label already sits in the root by then.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    root.stateWatcher.checkChanges(editor, root.css.getForComponent(editor), 0);
    EXPECT_EQ(editor->findColour(juce::TextEditor::textColourId), juce::Colour(0xff102030));
    EXPECT_FLOAT_EQ(editor->getFont().getHeight(), 20.0f);
    label.hideEditor(true);
}

} // namespace
} // namespace runa::simple_css

/*
 * Declares the look that turns JUCE's drawing and measuring callbacks into lookups in one CSS
 * root's sheets. The overrides are called by JUCE, while the methods ending in WithCSS are called
 * directly by widgets that paint themselves. Those of them that return bool report whether a sheet
 * was found, so a caller can fall back to its own painting. Several overrides are empty on
 * purpose, because another method already draws that part.
 */
#pragma once

#include "css/CSSRootComponent.h"
#include "css/Renderer.h"

#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/ScrollbarFader.h"
#include "ui/laf/StyleSheetPanelPainter.h"

namespace runa
{
namespace simple_css
{

/** Draws the standard widgets from the style sheets of one CSS root; a
    widget without a sheet is drawn by the base look. */
class StyleSheetLookAndFeel : public GlobalRunaLookAndFeel, public StyleSheetPanelPainter
{
public:
    // Only a reference is kept, so the root has to outlive this object and every widget that still
    // uses it.
    explicit StyleSheetLookAndFeel(CSSRootComponent& r) : root(r) {}
    ~StyleSheetLookAndFeel() override = default;

    // scroll bars
    bool areScrollbarButtonsVisible() override { return false; }
    // Nothing to draw, since the button size below is 0 and the buttons are reported as not
    // visible.
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) override {}
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override { return nullptr; }
    int getMinimumScrollbarThumbSize(juce::ScrollBar& bar) override;
    // With this thickness a bar's thumb is at least 26 pixels long, as the minimum is twice the
    // shorter side.
    int getDefaultScrollbarWidth() override { return 13; }
    // Zero leaves the whole length of the bar to the thumb.
    int getScrollbarButtonSize(juce::ScrollBar&) override { return 0; }

    // buttons
    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& colour, bool highlighted,
                              bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down) override;

    // text editors
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    // Empty because fillTextEditorBackground already draws the border, either from the sheet or
    // through the JUCE outline. Drawing it here would put a second border on top.
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}

    // popup menus
    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& o) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted,
                                      const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& o) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& name, const juce::PopupMenu::Options& o) override;
    // Also sets the font of combo boxes and the text size on which the menu item measurement is
    // based.
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator, int standardHeight,
                                              int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options& o) override;

    // combo boxes
    void drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox& box) override;
    // A combo box takes the font of the popup items, so its closed text matches the list it opens.
    juce::Font getComboBoxFont(juce::ComboBox&) override { return getPopupMenuFont(); }
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    // Empty because drawComboBox writes the box's text itself.
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&, juce::Label&) override {}

    // labels
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

    // sliders
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float pos, float minPos, float maxPos,
                          juce::Slider::SliderStyle style, juce::Slider& s) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos, float startAngle,
                          float endAngle, juce::Slider& s) override;

    // table headers
    void drawTableHeaderBackground(juce::Graphics&, juce::TableHeaderComponent&) override {}
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& name,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    // progress bars
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override;
    // A styled bar may have round corners or a transparent background, so JUCE must keep painting
    // what lies behind it.
    bool isProgressBarOpaque(juce::ProgressBar&) override { return false; }

    // widgets of other parts of the framework
    bool paintPanelFromStyleSheet(juce::Graphics& g, juce::Component& panel) override;
    // Public so that a button which paints itself can use the CSS text alone. False means that no
    // text was drawn.
    bool drawButtonTextWithCSS(juce::Graphics& g, juce::Button& b);
    bool drawImageWithCSS(juce::Graphics& g, juce::Component& c, const juce::Image& image) override;
    // With the default selector the component's own cascade is used; with another one, the sheet
    // of that selector in the component's scope.
    bool drawComponentBackgroundWithCSS(juce::Graphics& g, juce::Component& c, const Selector& s = {});
    // Draws nothing and reports nothing when there is no sheet, so a caller that needs a fallback
    // has to check by other means.
    void drawTextWithCSS(juce::Graphics& g, const juce::String& text, juce::Component& c, const Selector& s = {});

    /** Draws a list row from the "tr" sheet; false when there is none. */
    bool drawListRowWithCSS(juce::Graphics& g, const juce::String& text, juce::Component* row, int width, int height,
                            bool selected, bool hovered);

    /** Applies the sheet of the selector (the component's own with none), for
        example the "tr" rows' height to a list box. */
    void setupComponentWithCSS(juce::Component& c, const Selector& s);

    // True gives the sheet of the entries, false that of the menu's background. The result is null
    // when the CSS has no such class.
    StyleSheet::Ptr getPopupStyleSheet(bool item);

    // The state is a combination of PseudoClassType flags. The caller must make sure that an item
    // sheet exists, as nothing is drawn without one.
    void drawPopupMenuEntry(juce::Graphics& g, juce::Rectangle<float> area, int state, const juce::String& text,
                            bool isSeparator);

    /** The normalised value that the "value" variable of a slider holds. */
    static double getNormalisedValue(const juce::Slider& s, bool useSkew);

    // Holds the sheets and the state watcher that the draw methods share.
    CSSRootComponent& root;

private:
    StyleSheet::Ptr getSheet(juce::Component& c, const Selector& s);
    // Used by drawButtonBackground, which passes the button to the base look when this returns
    // false.
    bool drawButtonBackgroundWithCSS(juce::Graphics& g, juce::Button& b);

    /** A linear slider's value is skewed and its text not cut; a rotary one's neither. */
    bool drawSliderWithCSS(juce::Graphics& g, juce::Slider& s, bool linear);

    // Draws the scroll bars for which the CSS has no sheet. It is a member, so it lasts as long as
    // this look.
    ScrollbarFader::Laf scrollbarLaf;
};

} // namespace simple_css
} // namespace runa

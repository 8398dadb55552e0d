/*
 * Paints JUCE widgets from the style sheets of one CSS root and usually hands a widget without a
 * sheet to a base look. A typical draw method looks up a sheet in root.css, builds a Renderer,
 * settles the pseudo-class state, reports it to a state watcher, and then draws the background and
 * the text on top. Values that change per paint, such as a slider's value or a progress, are
 * written to the sheet before the background is drawn. Popup menu entries have no component, so
 * their state is built from the menu item, and their measuring reads the same sheet as their
 * drawing.
 */
#include "css/StyleSheetLookAndFeel.h"

#include "css/ComponentSelectors.h"
#include "css/ExpressionParser.h"
#include "ui/data/SliderPack.h"

namespace runa
{
namespace simple_css
{

namespace
{
// The search starts at the parent, so a component that is itself a CSS root finds the root around
// it and not itself. Callers take null to mean that the component sits outside CSS content.
CSSRootComponent* findAncestorRoot(juce::Component& c)
{
    return CSSRootComponent::find(c.getParentComponent());
}

juce::Rectangle<float> localArea(juce::Component& c)
{
    return c.getLocalBounds().toFloat();
}
} // namespace

// A selector of type None, which is what a default argument gives, means the component's own
// cascade. Any other selector is looked up with the component as its scope, so the two branches
// can return different sheets for one component.
StyleSheet::Ptr StyleSheetLookAndFeel::getSheet(juce::Component& c, const Selector& s)
{
    if (s.type != SelectorType::None)
        return root.css.getForSelector(s, &c);

    return root.css.getForComponent(&c);
}

// Maps the value to 0..1 within the slider's range. With a range of 0 to 10, a value of 2.5 gives
// 0.25, and a skew factor of 0.5 turns that into 0.5 when useSkew is set.
double StyleSheetLookAndFeel::getNormalisedValue(const juce::Slider& s, bool useSkew)
{
    const auto range = s.getMaximum() - s.getMinimum();
    // An empty range would divide by zero, so it yields 0. The clamp also keeps a negative base
    // out of the pow below, where a fractional exponent would give NaN.
    auto v = range > 0.0 ? juce::jlimit(0.0, 1.0, (s.getValue() - s.getMinimum()) / range) : 0.0;

    if (useSkew && s.getSkewFactor() != 1.0)
        v = std::pow(v, s.getSkewFactor());

    return v;
}

void StyleSheetLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                          bool vertical, int thumbStart, int thumbSize, bool isMouseOver,
                                          bool isMouseDown)
{
    // Bars are matched by element type with the bar as scope, not by the component's own cascade.
    auto sheet = root.css.getForSelector(Selector(ElementType::Scrollbar), &bar);

    if (sheet == nullptr)
    {
        scrollbarLaf.drawScrollbar(g, bar, x, y, width, height, vertical, thumbStart, thumbSize, isMouseOver,
                                   isMouseDown);
        return;
    }

    Renderer r(&bar, &root.stateWatcher);
    int state = 0;

    // A pressed bar counts as hovered too, so its hover rules still apply when a drag carries the
    // mouse off the bar.
    if (isMouseOver || isMouseDown)
        state |= PseudoClassType::Hover;

    if (isMouseDown)
        state |= PseudoClassType::Active;

    // The state must be set before drawing, since it replaces what the renderer would use by
    // itself. The watcher gets the same value, so both work from one state.
    r.setPseudoClassState(state, true);
    root.stateWatcher.checkChanges(&bar, sheet, state);

    // Only the thumb is drawn, not the track. A vertical bar at 0, 0 with width 13, thumbStart 40
    // and thumbSize 60 gives the rectangle 0, 40, 13, 60; a horizontal one swaps the roles of the
    // axes.
    const auto thumb = vertical ? juce::Rectangle<int>(x, y + thumbStart, width, thumbSize)
                                : juce::Rectangle<int>(x + thumbStart, y, thumbSize, height);
    r.drawBackground(g, thumb.toFloat(), sheet);
}

// The thumb stays at least twice as long as the bar is thick: a bar of 13 by 200 gives 26. Taking
// the smaller side makes this work for both orientations.
int StyleSheetLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    return 2 * juce::jmin(bar.getWidth(), bar.getHeight());
}

// Returns false before anything is drawn when there is no enclosing root or no sheet, so the
// caller can still paint the base look without drawing over a half-finished button.
bool StyleSheetLookAndFeel::drawButtonBackgroundWithCSS(juce::Graphics& g, juce::Button& b)
{
    auto* ancestor = findAncestorRoot(b);

    if (ancestor == nullptr)
        return false;

    auto sheet = root.css.getForComponent(&b);

    if (sheet == nullptr)
        return false;

    Renderer r(&b, &root.stateWatcher);
    const auto state = r.getPseudoClassState();
    // The state change is reported to the watcher of the nearest enclosing root, while the
    // renderer works with the watcher of the root that this look belongs to.
    ancestor->stateWatcher.checkChanges(&b, sheet, state);
    // The button's own JUCE colour is handed to the sheet as the default and has to be there
    // before drawBackground reads the sheet.
    sheet->setDefaultColour("background-color", b.findColour(juce::TextButton::buttonColourId));
    r.drawBackground(g, localArea(b), sheet);
    return true;
}

// Makes the same two checks as the background method, so for one button both parts come from CSS
// or both from the base look. The state is not reported again here, as the background pass has
// done that.
bool StyleSheetLookAndFeel::drawButtonTextWithCSS(juce::Graphics& g, juce::Button& b)
{
    if (findAncestorRoot(b) == nullptr)
        return false;

    auto sheet = root.css.getForComponent(&b);

    if (sheet == nullptr)
        return false;

    Renderer r(&b, &root.stateWatcher);
    sheet->setDefaultColour("color", b.findColour(juce::TextButton::textColourOffId));
    r.renderText(g, localArea(b), b.getButtonText(), sheet, PseudoElementType::None, 0, true);
    return true;
}

void StyleSheetLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& colour,
                                                 bool highlighted, bool down)
{
    if (!drawButtonBackgroundWithCSS(g, b))
        AlertWindowLookAndFeel::drawButtonBackground(g, b, colour, highlighted, down);
}

void StyleSheetLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down)
{
    if (!drawButtonTextWithCSS(g, b))
        AlertWindowLookAndFeel::drawButtonText(g, b, highlighted, down);
}

// The test repeats the conditions of drawButtonBackgroundWithCSS. Once it passes,
// drawButtonBackground takes the CSS path, which is why an empty colour can be passed to it.
void StyleSheetLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down)
{
    if (findAncestorRoot(b) == nullptr || root.css.getForComponent(&b) == nullptr)
    {
        GlobalRunaLookAndFeel::drawToggleButton(g, b, highlighted, down);
        return;
    }

    drawButtonBackground(g, b, juce::Colour(), highlighted, down);
    // Called directly because drawButtonText accepts only a TextButton, which a ToggleButton is
    // not.
    drawButtonTextWithCSS(g, b);
}

// An editor outside any CSS root gets no background at all. One inside a root without a sheet gets
// the plain JUCE fill and outline.
void StyleSheetLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    auto* ancestor = findAncestorRoot(editor);

    if (ancestor == nullptr)
        return;

    auto sheet = root.css.getForComponent(&editor);

    if (sheet == nullptr)
    {
        juce::LookAndFeel_V2::fillTextEditorBackground(g, width, height, editor);
        // The outline has to be drawn here by its qualified name, because this class overrides
        // drawTextEditorOutline with an empty body.
        juce::LookAndFeel_V3::drawTextEditorOutline(g, width, height, editor);
        return;
    }

    Renderer r(&editor, &root.stateWatcher);
    ancestor->stateWatcher.checkChanges(&editor, sheet, r.getPseudoClassState());
    sheet->setDefaultColour("background-color", editor.findColour(juce::TextEditor::backgroundColourId));
    sheet->setDefaultColour("color", editor.findColour(juce::TextEditor::textColourId));
    r.drawBackground(g, localArea(editor), sheet);
}

// The lookup passes no scope component, so the menu classes are matched without regard to which
// widget opened the menu.
StyleSheet::Ptr StyleSheetLookAndFeel::getPopupStyleSheet(bool item)
{
    return root.css.getForSelector(Selector(SelectorType::Class, item ? "popup-item" : "popup"));
}

void StyleSheetLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                               const juce::PopupMenu::Options& o)
{
    auto sheet = getPopupStyleSheet(false);

    if (sheet == nullptr)
    {
        juce::ignoreUnused(o);
        drawPopupMenuBackground(g, width, height);
        return;
    }

    // There is no component to ask for a state, so the background is drawn with a null one and an
    // area that starts at 0, 0.
    Renderer r(nullptr, &root.stateWatcher);
    r.drawBackground(g, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, sheet);
}

// Shared by items, separators and section headers, which differ only in the state and the
// separator flag. The entry's background is drawn first in each case, then either the text or a
// line.
void StyleSheetLookAndFeel::drawPopupMenuEntry(juce::Graphics& g, juce::Rectangle<float> area, int state,
                                               const juce::String& text, bool isSeparator)
{
    auto sheet = getPopupStyleSheet(true);

    if (sheet == nullptr)
        return;

    Renderer r(nullptr, &root.stateWatcher);
    r.setPseudoClassState(state);
    r.drawBackground(g, area, sheet);

    if (!isSeparator)
    {
        r.renderText(g, area, text, sheet, PseudoElementType::None, 0, true);
        return;
    }

    // The separator line is kept inside the item's padding, and a sheet for the horizontal rule
    // then narrows that area by its own margin and padding.
    const auto inner = sheet->getArea(area, {"padding", state});

    if (auto hr = root.css.getForSelector(Selector(ElementType::HorizontalRule)))
    {
        auto box = hr->getArea(inner, {"margin", state});
        box = hr->getArea(box, {"padding", state});
        // The line's thickness is the rule's border width, with 0 as the fallback, so a rule sheet
        // without that property leaves no visible line.
        const auto h = hr->getPixelValue(box, {"border-width", state}, 0.0f);
        // Centres the line vertically in the box: a box at y 10 with height 20 and a thickness of
        // 2 puts the line at y 19.
        const auto line = box.withSizeKeepingCentre(box.getWidth(), h).withX(box.getX());
        r.setCurrentBrush(g, hr, line, {"border-color", state}, juce::Colours::black);
        g.fillRoundedRectangle(line, hr->getPixelValue(box, {"border-top-left-radius", state}, 0.0f));
        return;
    }

    // Without a sheet for the rule, a line one pixel high is drawn in the item's text colour, or
    // in black if it has none.
    r.setCurrentBrush(g, sheet, inner, {"color", state}, juce::Colours::black);
    g.fillRect(inner.withSizeKeepingCentre(inner.getWidth(), 1.0f));
}

void StyleSheetLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         bool highlighted, const juce::PopupMenu::Item& item,
                                                         const juce::PopupMenu::Options& o)
{
    // Checked here because drawPopupMenuEntry draws nothing without a sheet, and an unstyled menu
    // must still show its items.
    if (getPopupStyleSheet(true) == nullptr)
    {
        juce::LookAndFeel_V2::drawPopupMenuItemWithOptions(g, area, highlighted, item, o);
        return;
    }

    int state = 0;

    // Separators and section headers cannot be chosen, so they never take the hover state even
    // when the menu highlights them.
    if (highlighted && !item.isSeparator && !item.isSectionHeader)
        state |= PseudoClassType::Hover;

    // Menu properties are expressed through existing pseudo-classes: a ticked item is styled as
    // Active, and an item that opens a submenu as Root.
    if (item.isTicked)
        state |= PseudoClassType::Active;

    if (!item.isEnabled)
        state |= PseudoClassType::Disabled;

    if (item.subMenu != nullptr)
        state |= PseudoClassType::Root;

    drawPopupMenuEntry(g, area.toFloat(), state, item.text, item.isSeparator);
}

void StyleSheetLookAndFeel::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                  const juce::String& name,
                                                                  const juce::PopupMenu::Options&)
{
    // Focus marks a section header, since menu items never set that state. The size method uses
    // the same state for headers.
    drawPopupMenuEntry(g, area.toFloat(), PseudoClassType::Focus, name, false);
}

juce::Font StyleSheetLookAndFeel::getPopupMenuFont()
{
    // Read with state 0 and an empty area, so hover or other state rules do not change the font,
    // and a size relative to the area has nothing to refer to.
    if (auto sheet = getPopupStyleSheet(true))
        return sheet->getFont(0, {});

    return AlertWindowLookAndFeel::getPopupMenuFont();
}

// Builds the size from the inside out: text, generated boxes, padding, then margin. It must follow
// the same sheet as drawPopupMenuEntry, or the text would not fit its entry.
void StyleSheetLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                                 int standardHeight, int& idealWidth, int& idealHeight,
                                                                 const juce::PopupMenu::Options&)
{
    auto sheet = getPopupStyleSheet(true);

    if (sheet == nullptr)
    {
        getIdealPopupMenuItemSize(text, isSeparator, standardHeight, idealWidth, idealHeight);
        return;
    }

    // JUCE passes a standard height of -1 when it measures a section header, so this picks the
    // state that headers are drawn with.
    const auto state = standardHeight == -1 ? static_cast<int>(PseudoClassType::Focus) : 0;
    const auto font = getPopupMenuFont();
    const auto fh = font.getHeight();
    // The text is measured after the sheet's getText has processed it, because the sheet may
    // change what is shown and with it the width.
    auto w = font.getStringWidthFloat(sheet->getText(text, 0));
    auto h = fh;

    // An explicit height replaces the font height. The expression is evaluated against a square
    // whose sides are the font height, since the item has no area of its own yet.
    if (const auto height = sheet->getPropertyValueString({"height", state}); height.isNotEmpty())
        h = ExpressionParser::evaluate(height, {false, {0.0f, 0.0f, fh, fh}, fh});

    // the boxes of "::before" and "::after" take their width beside the text
    const juce::Rectangle<float> textBox(0.0f, 0.0f, w, h);
    const auto extra =
        sheet->getPseudoElementArea(textBox, state, static_cast<int>(PseudoElementType::Before)).getWidth() +
        sheet->getPseudoElementArea(textBox, state, static_cast<int>(PseudoElementType::After)).getWidth();

    if (extra != 0.0f)
        w += extra;

    // Padding is added before margin. Text of 80 by 16 with padding 4 and margin 2 on every side
    // grows to 88 by 24 and then to 92 by 28.
    auto box = sheet->expandArea({0.0f, 0.0f, w, h}, {"padding", state});
    box = sheet->expandArea(box, {"margin", state});

    idealWidth = juce::roundToInt(box.getWidth());
    idealHeight = juce::roundToInt(box.getHeight());
}

void StyleSheetLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                                         int buttonW, int buttonH, juce::ComboBox& box)
{
    auto sheet = root.css.getForComponent(&box);

    if (sheet == nullptr)
    {
        PopupLookAndFeel::drawComboBox(g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    Renderer r(&box, &root.stateWatcher);
    root.stateWatcher.checkChanges(&box, sheet, r.getPseudoClassState());
    r.drawBackground(g, localArea(box), sheet);
    // The box's text is written here, not by its label, which positionComboBoxText hides.
    r.renderText(g, localArea(box), box.getText(), sheet, PseudoElementType::None, 0, true);
}

void StyleSheetLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    PopupLookAndFeel::positionComboBoxText(box, label);
    // A visible label would write the text a second time over the one that drawComboBox renders.
    // The base call before it still sets the label's position.
    label.setVisible(false);
}

void StyleSheetLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    auto sheet = root.css.getForComponent(&label);

    if (sheet == nullptr)
    {
        juce::LookAndFeel_V2::drawLabel(g, label);
        return;
    }

    Renderer r(&label, &root.stateWatcher);
    auto state = r.getPseudoClassState();

    // Focus is made to mean "being edited" for a label, whatever the renderer found, so both the
    // set and the clear are needed.
    if (label.isBeingEdited())
        state |= PseudoClassType::Focus;
    else
        state &= ~PseudoClassType::Focus;

    r.setPseudoClassState(state, true);
    root.stateWatcher.checkChanges(&label, sheet, state);
    r.drawBackground(g, localArea(label), sheet);

    // During editing the label's text editor shows the text, and drawing it here as well would let
    // it show through behind the editor.
    if (!label.isBeingEdited())
        r.renderText(g, localArea(label), label.getText(), sheet, PseudoElementType::None, 0, true);
}

juce::Font StyleSheetLookAndFeel::getLabelFont(juce::Label& label)
{
    if (auto sheet = root.css.getForComponent(&label))
        return sheet->getFont(0, localArea(label));

    return juce::LookAndFeel_V2::getLabelFont(label);
}

// Serves both slider kinds. The pixel position and angles that JUCE computes are not used; the
// position reaches the sheet only as the "value" variable.
bool StyleSheetLookAndFeel::drawSliderWithCSS(juce::Graphics& g, juce::Slider& s, bool linear)
{
    auto sheet = root.css.getForComponent(&s);

    if (sheet == nullptr)
        return false;

    Renderer r(&s, &root.stateWatcher);

    // a slider of a pack takes its hover and drag state from the pack
    if (auto* pack = linear ? s.findParentComponentOfClass<SliderPack>() : nullptr)
        r.setPseudoClassState(pack->getSliderState(&s), true);

    root.stateWatcher.checkChanges(&s, sheet, r.getPseudoClassState());
    // Has to be set before drawBackground, which draws the rules that read it. The number is
    // written with four decimals, so a quarter of the range becomes "0.2500".
    sheet->setPropertyVariable("value", juce::String(getNormalisedValue(s, linear), 4));
    r.drawBackground(g, localArea(s), sheet);
    r.renderText(g, localArea(s), s.getTextFromValue(s.getValue()), sheet, PseudoElementType::None, 0, !linear);
    return true;
}

void StyleSheetLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float pos,
                                             float minPos, float maxPos, juce::Slider::SliderStyle style,
                                             juce::Slider& s)
{
    if (!drawSliderWithCSS(g, s, true))
        GlobalRunaLookAndFeel::drawLinearSlider(g, x, y, width, height, pos, minPos, maxPos, style, s);
}

void StyleSheetLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos,
                                             float startAngle, float endAngle, juce::Slider& s)
{
    if (!drawSliderWithCSS(g, s, false))
        GlobalRunaLookAndFeel::drawRotarySlider(g, x, y, width, height, pos, startAngle, endAngle, s);
}

void StyleSheetLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                  const juce::String& name, int columnId, int width, int height,
                                                  bool isMouseOver, bool isMouseDown, int columnFlags)
{
    auto sheet = root.css.getForComponent(&header);

    if (sheet == nullptr)
    {
        juce::LookAndFeel_V2::drawTableHeaderColumn(g, header, name, columnId, width, height, isMouseOver, isMouseDown,
                                                    columnFlags);
        return;
    }

    int state = 0;

    if (isMouseOver)
        state |= PseudoClassType::Hover;

    if (isMouseDown)
        state |= PseudoClassType::Active;

    // One header sheet serves all columns, so the column id is passed along to tell their states
    // apart. First and Last are added afterwards and are not part of the reported state.
    root.stateWatcher.checkChanges(&header, sheet, state, columnId);

    const auto numVisible = header.getNumColumns(true);

    // Positions count visible columns only, so hiding the first one moves First to its neighbour.
    // A single visible column is both First and Last. The count check keeps the index below from
    // becoming -1.
    if (numVisible > 0 && header.getColumnIdOfIndex(0, true) == columnId)
        state |= PseudoClassType::First;

    if (numVisible > 0 && header.getColumnIdOfIndex(numVisible - 1, true) == columnId)
        state |= PseudoClassType::Last;

    Renderer r(nullptr, &root.stateWatcher);
    r.setPseudoClassState(state);

    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    r.drawBackground(g, area, sheet);
    r.renderText(g, area, name, sheet, PseudoElementType::None, 0, true);
}

void StyleSheetLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                            double progress, const juce::String& text)
{
    auto sheet = root.css.getForComponent(&bar);

    if (sheet == nullptr)
    {
        AlertWindowLookAndFeel::drawProgressBar(g, bar, width, height, progress, text);
        return;
    }

    Renderer r(&bar, &root.stateWatcher);
    root.stateWatcher.checkChanges(&bar, sheet, r.getPseudoClassState());
    // Progress is turned into a percentage, so 0.25 becomes 25 percent, and is set before the
    // background that may use it for the bar's width.
    sheet->setPropertyVariable("progress", juce::String(progress * 100.0) + "%");
    r.drawBackground(g, localArea(bar), sheet);
    r.renderText(g, localArea(bar), text, sheet, PseudoElementType::None, 0, true);
}

bool StyleSheetLookAndFeel::drawImageWithCSS(juce::Graphics& g, juce::Component& c, const juce::Image& image)
{
    auto sheet = root.css.getForSelector(Selector(ElementType::Image), &c);

    if (sheet == nullptr)
        return false;

    Renderer r(&c, &root.stateWatcher);
    root.stateWatcher.checkChanges(&c, sheet, r.getPseudoClassState());
    r.drawImage(g, image, localArea(c), sheet, true);
    return true;
}

bool StyleSheetLookAndFeel::drawComponentBackgroundWithCSS(juce::Graphics& g, juce::Component& c, const Selector& s)
{
    auto sheet = getSheet(c, s);

    if (sheet == nullptr)
        return false;

    Renderer r(&c, &root.stateWatcher);
    root.stateWatcher.checkChanges(&c, sheet, r.getPseudoClassState());
    r.drawBackground(g, localArea(c), sheet);
    return true;
}

// The background step doubles as the test for a sheet. False means that nothing was drawn and the
// caller has to paint the panel itself.
bool StyleSheetLookAndFeel::paintPanelFromStyleSheet(juce::Graphics& g, juce::Component& panel)
{
    if (findAncestorRoot(panel) == nullptr || !drawComponentBackgroundWithCSS(g, panel))
        return false;

    // The text is empty because a panel has none of its own; the call still runs the sheet's text
    // rendering over the panel.
    drawTextWithCSS(g, {}, panel);
    return true;
}

void StyleSheetLookAndFeel::drawTextWithCSS(juce::Graphics& g, const juce::String& text, juce::Component& c,
                                            const Selector& s)
{
    if (auto sheet = getSheet(c, s))
    {
        Renderer r(&c, &root.stateWatcher);
        r.renderText(g, localArea(c), text, sheet, PseudoElementType::None, 0, true);
    }
}

// State comes from the arguments and not from the row component, since selection is known to the
// list and not to the row.
bool StyleSheetLookAndFeel::drawListRowWithCSS(juce::Graphics& g, const juce::String& text, juce::Component* row,
                                               int width, int height, bool selected, bool hovered)
{
    if (row == nullptr)
        return false;

    auto sheet = root.css.getForSelector(Selector(ElementType::TableRow), row);

    if (sheet == nullptr)
        return false;

    int state = 0;

    if (selected)
        state |= PseudoClassType::Checked;

    if (hovered)
    {
        state |= PseudoClassType::Hover;

        // Active needs both a hovered row and a pressed button. The argument true includes child
        // components, because a press lands on a row inside the list and not on the list box
        // itself.
        if (auto* list = row->findParentComponentOfClass<juce::ListBox>();
            list != nullptr && list->isMouseButtonDown(true))
            state |= PseudoClassType::Active;
    }

    Renderer r(row, &root.stateWatcher);
    r.setPseudoClassState(state, true);
    root.stateWatcher.checkChanges(row, sheet, state);

    // The area is taken from the given width and height, not from the row's bounds, so the caller
    // decides how much of the row is painted.
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    r.drawBackground(g, area, sheet);
    r.renderText(g, area, text, sheet, PseudoElementType::None, 0, true);
    return true;
}

void StyleSheetLookAndFeel::setupComponentWithCSS(juce::Component& c, const Selector& s)
{
    // Applies the rules of the normal state, 0, and leaves the component as it is when no sheet
    // matches.
    if (auto sheet = getSheet(c, s))
        sheet->setupComponent(&root, &c, 0);
}

} // namespace simple_css
} // namespace runa

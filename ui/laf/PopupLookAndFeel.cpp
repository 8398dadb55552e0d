/*
 * Draws popup menus, the menu bar, combo boxes and tooltips in one dark style, and decides how
 * large menu items are and where menus open. Measuring and painting are separate calls that must
 * agree: the size method and the item painter both start from getPopupMenuFont and apply the same
 * height limit. The device type changes the font height, the item size and the component a menu is
 * placed in. Combo boxes take their colours from the component, while menus take theirs from the
 * look itself.
 */
#include "ui/laf/PopupLookAndFeel.h"

#include "core/gui/GraphicsUtilities.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"

#include <cmath>

namespace runa
{

namespace
{

// True for every device type except Desktop, so the two AUv3 types count as mobile too.
bool isMobileDevice()
{
    return MainController::getCurrentDeviceType() != MainController::DeviceType::Desktop;
}

bool isExtensionDevice()
{
    const auto t = MainController::getCurrentDeviceType();
    return t == MainController::DeviceType::iPadAUv3 || t == MainController::DeviceType::iPhoneAUv3;
}

// Only sets the fill, so the caller must draw the shape afterwards. The gradient runs from y = 0
// to height in the context's coordinates, wherever the filled shape lies.
void fillVerticalGradient(juce::Graphics& g, juce::Colour c, float topBrightness, float bottomBrightness, float height)
{
    g.setGradientFill(juce::ColourGradient(c.withMultipliedBrightness(topBrightness), 0.0f, 0.0f,
                                           c.withMultipliedBrightness(bottomBrightness), 0.0f, height, false));
}

} // namespace

PopupLookAndFeel::PopupLookAndFeel() : popupFont(getCurrentBoldFont(14.0f))
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xFF333333));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xFFAAAAAA));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFFAAAAAA));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xFF333333));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xFFAAAAAA));
}

PopupLookAndFeel::~PopupLookAndFeel() = default;

void PopupLookAndFeel::drawControlBox(juce::Graphics& g, int x, int y, int width, int height, juce::Component* c,
                                      bool highlighted)
{
    // These colours remain only when c is null; otherwise all three are replaced by colours looked
    // up on c and its parents.
    juce::Colour top(0x66333333), bottom(0xFB111111), outline = juce::Colours::white.withAlpha(0.3f);

    if (c != nullptr)
    {
        top = c->findColour(ControlColourIds::fillTop, true);
        bottom = c->findColour(ControlColourIds::fillBottom, true);
        outline = c->findColour(ControlColourIds::outline, true);
    }

    // The gradient starts at y = 8 and ends 32 below the height, so the lower edge of a box at y =
    // 0 stays short of the full bottom colour. Both points share one x, which keeps it vertical.
    g.setGradientFill(juce::ColourGradient(top.withMultipliedBrightness(highlighted ? 1.6f : 1.1f), 64.0f, 8.0f,
                                           bottom.withMultipliedBrightness(highlighted ? 1.9f : 1.0f), 64.0f,
                                           (float)height + 32.0f, false));

    const juce::Rectangle<float> r((float)x, (float)y, (float)width, (float)height);
    g.fillRect(r);

    if (width > 0 && height > 0)
    {
        g.setColour(outline);
        g.drawRect(r, 1.0f);
    }
}

// Blocks until the menu closes and returns the chosen item's id, or 0 when nothing was chosen. The
// target component is passed on even when the menu opens at the mouse, because
// getParentComponentForMenuOptions may need it to find a parent.
int PopupLookAndFeel::showAtComponent(juce::PopupMenu& menu, juce::Component* target, bool atComponent)
{
    // without a screen no menu can open, and nobody could answer it
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return 0;

    auto options = juce::PopupMenu::Options().withTargetComponent(target);

    if (!atComponent)
    {
        const auto mouse = juce::Desktop::getMousePosition();
        // Must follow withTargetComponent, which sets the target area to the component's own
        // bounds. The empty rectangle makes the menu open at the pointer.
        options = options.withTargetScreenArea({mouse.x, mouse.y, 0, 0});
    }

    return menu.showMenu(options);
}

void PopupLookAndFeel::setPopupFont(const juce::Font& f)
{
    popupFont = f;
}

void PopupLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    fillVerticalGradient(g, findColour(juce::PopupMenu::backgroundColourId), 1.1f, 0.9f, (float)height);
    g.fillRect(0, 0, width, height);
    g.setColour(juce::Colour(0xFF555555));
    g.drawRect(0, 0, width, height, 1);
    g.setColour(findColour(juce::PopupMenu::textColourId));
}

// Paints one item by cutting its rectangle down step by step: the icon column goes from the left,
// then the submenu arrow from the right, and the text gets what remains. The order matters, as
// each step relies on the rectangle the previous one left. An item 20 high is reduced to 18, which
// gives an icon column of 18 * 5 / 4 = 22.
void PopupLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        const auto h = juce::jmax(0, area.getHeight());
        g.setColour(juce::Colour(0x55999999));
        // A separator 10 high gets its line at offset 10 / 2 - 1 = 4.
        g.fillRect(area.getX(), area.getY() + juce::jmin(h / 2 - 1, h), area.getWidth(), 1);
        return;
    }

    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);

    if (isHighlighted)
    {
        fillVerticalGradient(g, findColour(juce::PopupMenu::highlightedBackgroundColourId), 1.4f, 1.1f,
                             (float)r.getHeight());
        g.fillRect(r);
        // Overrides a colour passed by the caller as well, so the text keeps its contrast against
        // the highlight.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour(colour);

    // Has to come after setColour, which would replace the reduced opacity.
    if (!isActive)
        g.setOpacity(0.3f);

    auto font = getPopupMenuFont();
    // An item 26 high allows a font height of at most 20; larger fonts are shrunk to fit.
    const auto maxFontHeight = (float)area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);

    // the icon column stays free also without icon or tick, so texts line up
    const auto iconArea = r.removeFromLeft(juce::jmin(r.getWidth(), r.getHeight() * 5 / 4)).toFloat().reduced(3.0f);

    if (icon != nullptr)
    {
        // A path icon is filled with the current text colour, so it follows the highlighted and
        // inactive states. Other drawables keep their own colours and are shrunk when too large
        // but never enlarged.
        if (auto* dp = dynamic_cast<const juce::DrawablePath*>(icon))
        {
            auto p = dp->getPath();
            g.fillPath(p, p.getTransformToScaleToFit(iconArea, true));
        }
        else
        {
            icon->drawWithin(g, iconArea,
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    }
    else if (isTicked)
    {
        // Reached only without an icon: an item that has both shows the icon and no tick.
        const auto tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea, true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // The strip is removed from r, so the text drawn later cannot run under the arrow. The
        // triangle starts at the strip's left edge and points right.
        const auto x = (float)r.removeFromRight((int)arrowH).getX();
        const auto cy = (float)r.getY() + (float)r.getHeight() / 2.0f;

        juce::Path arrow;
        arrow.addTriangle(x, cy - arrowH / 2.0f, x, cy + arrowH / 2.0f, x + 0.6f * arrowH, cy);
        g.fillPath(arrow);
    }

    r.removeFromRight(3);
    g.setFont(font);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto f2 = font;
        // Three quarters of the item font, so 16 becomes 12. The shortcut is right-aligned in the
        // same rectangle that holds the text.
        f2.setHeight(f2.getHeight() * 0.75f);
        f2.setHorizontalScale(0.95f);
        g.setFont(f2);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void PopupLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont());
    g.setColour(juce::Colours::white);
    // The name sits at the bottom of the upper 80 percent: a header 30 high puts it in the first
    // 24 rows, leaving a gap above the next item.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     (int)((float)area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

// For the Oxygen typeface the stored height is ignored and replaced by 24 or 16 depending on the
// device. Any other font is returned exactly as setPopupFont stored it.
juce::Font PopupLookAndFeel::getPopupMenuFont()
{
    if (popupFont.getTypefaceName() == "Oxygen")
        return popupFont.withHeight(isMobileDevice() ? 24.0f : 16.0f);

    return popupFont;
}

void PopupLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    // Tested first, so on these devices separators also get this size and the standard height is
    // ignored.
    if (isMobileDevice())
    {
        idealHeight = 28;
        idealWidth = getPopupMenuFont().getStringWidth(text) + 50;
        return;
    }

    if (isSeparator)
    {
        idealWidth = 50;
        // A standard height of 24 gives a separator of 12; without a standard height it is 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    int h;

    if (standardMenuItemHeight > 0)
    {
        const auto maxFontHeight = (float)standardMenuItemHeight / 1.3f;

        // The same limit as in drawPopupMenuItem, so the width is measured with the font height
        // that is later drawn.
        if (font.getHeight() > maxFontHeight)
            font.setHeight(maxFontHeight);

        h = standardMenuItemHeight;
    }
    else
    {
        // A font height of 16 gives 20.8, rounded to 21. Dividing 21 by 1.3 again gives about
        // 16.2, so the painter does not shrink the font.
        h = juce::roundToInt(font.getHeight() * 1.3f);
    }

    idealHeight = juce::jmax(h, 18);
    // Two item heights on top of the text make room for the icon column, the arrow and the
    // margins.
    idealWidth = font.getStringWidth(text) + idealHeight * 2;
}

void PopupLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    const juce::Colour base(0xFF282828);
    const auto top = juce::jmin(height, 1);
    // Limits the edge rows to what the bar has: at height 1 the top row takes it all, and the
    // bottom row and the gradient are empty.
    const auto bottom = juce::jmin(height - top, 1);

    g.setColour(base);
    g.fillRect(0, 0, width, top);
    g.fillRect(0, height - bottom, width, bottom);

    g.setGradientFill(juce::ColourGradient(base, 0.0f, 0.0f, base.darker(0.13f), 0.0f, (float)height, false));
    g.fillRect(0, top, width, height - top - bottom);

    g.setColour(juce::Colour(0xFF959595));
    g.drawLine(0.0f, (float)height, (float)width, (float)height);
}

void PopupLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                       bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    // A disabled bar never shows the highlight, even with the mouse over it.
    if (!bar.isEnabled())
    {
        g.setColour(bar.findColour(juce::PopupMenu::textColourId, false));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        fillVerticalGradient(g, findColour(juce::PopupMenu::highlightedBackgroundColourId), 1.4f, 1.1f, (float)height);
        g.fillRect(0, 0, width, height);
        g.setColour(juce::Colour(0xFF444444));
    }
    else
    {
        g.setColour(juce::Colour(0xFFBDBDBD));
    }

    g.setFont(getPopupMenuFont());
    g.drawFittedText(itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

// In an AUv3 extension a menu without an explicit parent is placed inside the target's top-level
// component instead of in a window of its own. With a parent set, without a target, or on other
// devices, the base class decides.
juce::Component* PopupLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    if (isExtensionDevice() && options.getParentComponent() == nullptr)
        if (auto* target = options.getTargetComponent())
            return target->getTopLevelComponent();

    return LookAndFeel_V3::getParentComponentForMenuOptions(options);
}

bool PopupLookAndFeel::shouldPopupMenuScaleWithTargetComponent(const juce::PopupMenu::Options&)
{
    return true;
}

void PopupLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                    juce::ComboBox& box)
{
    const auto textColour = box.findColour(ControlColourIds::text, true);
    // Stored on the box itself, so code that reads the standard combo box text colour gets the
    // same colour as the arrow.
    box.setColour(juce::ComboBox::textColourId, textColour);

    drawControlBox(g, 0, 0, width, height - 2, &box, isButtonDown);

    // Two triangles, one pointing up and one down, 20 by 25 units together. Only their proportions
    // matter, since scaleToFit moves them into a 12 by 12 square and keeps the ratio, giving 9.6
    // by 12. At a height of 28 that square starts at y = 8.
    juce::Path arrow;
    arrow.addTriangle(260.0f, 382.4f, 280.0f, 382.4f, 270.0f, 372.4f);
    arrow.addTriangle(260.0f, 387.4f, 280.0f, 387.4f, 270.0f, 397.4f);
    arrow.scaleToFit((float)width - 20.0f, (float)(height - 12) / 2.0f, 12.0f, 12.0f, true);

    g.setColour(textColour);
    g.fillPath(arrow);
}

juce::Font PopupLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    // Returns the stored font without the height replacement that getPopupMenuFont makes, so the
    // box and its menu can differ in text size.
    return popupFont;
}

void PopupLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(GraphicsUtilities::getPaddedContentBounds(box));
    label.setFont(getComboBoxFont(box));
}

// Shifts the menu's target area by the box's size according to the box's popupAlignment property.
// A missing or unrecognised value leaves the area where the base class put it.
juce::PopupMenu::Options PopupLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    auto options = LookAndFeel_V3::getOptionsForComboBoxPopupMenu(box, label);
    const auto alignment = box.getProperties()["popupAlignment"].toString();

    if (alignment.isEmpty())
        return options;

    float scale = 1.0f;

    // The target area is in screen coordinates but the box's size is not, so the scales of the box
    // and all its parents are multiplied. A box scaled by 1.5 in a parent scaled by 2 gives 3.
    for (auto* c = static_cast<juce::Component*>(&box); c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
        {
            const auto t = c->getTransform();
            scale *= (std::abs(t.mat00) + std::abs(t.mat11)) / 2.0f;
        }

    auto area = options.getTargetScreenArea().toFloat();
    const auto w = (float)box.getWidth() * scale;
    const auto h = (float)box.getHeight() * scale;

    // For a box of 100 by 30 at scale 1.5, topRight moves the area 150 to the right and 45 up.
    if (alignment == "topRight")
        area = area.translated(w, -h);
    else if (alignment == "bottomRight")
        area = area.translated(w, 0.0f);
    else if (alignment == "top")
        area = area.translated(0.0f, -h);

    return options.withTargetScreenArea(area.toNearestInt());
}

void PopupLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // Half the alpha sets the placeholder apart from the text of a chosen item.
    g.setColour(box.findColour(ControlColourIds::text, false).withMultipliedAlpha(0.5f));
    g.setFont(popupFont);
    g.drawFittedText(box.getTextWhenNothingSelected(), label.getBounds(), label.getJustificationType(), 1, 0.0f);
}

void PopupLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto colour = juce::Colours::white.withAlpha(0.8f);

    g.fillAll(juce::Colour(0xFF444444));
    g.setColour(colour);
    g.drawRect(0, 0, width, height, 1);
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(text, 0, 0, width, height, juce::Justification::centred, true);
}

// The name column takes a third of the width, at most 200, and a strip as wide as the row is high
// stays free at the right. A row of 300 by 25 gives x = 100, width 300 - 25 - 100 - 2 = 173 and
// height 22.
juce::Rectangle<int> PopupLookAndFeel::getPropertyComponentContentPosition(juce::PropertyComponent& component)
{
    const auto textW = juce::jmin(200, component.getWidth() / 3);
    return {textW, 1, component.getWidth() - component.getHeight() - textW - 2, component.getHeight() - 3};
}

} // namespace runa

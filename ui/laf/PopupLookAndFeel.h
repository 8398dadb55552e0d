#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Colour ids that framework controls carry; scripted components set them from their colour properties. */
struct ControlColourIds
{
    enum Id : int
    {
        background = (int)0xFF123532u,
        fillTop = (int)0xFF123533u,    // "itemColour1"
        fillBottom = (int)0xFF123534u, // "itemColour2"
        outline = (int)0xFF123535u,    // "bgColour"
        text = (int)0xFF123536u        // "textColour"
    };
};

/** The root of the framework's own looks: dark popup menus, menu bars, combo boxes and tooltips. */
class PopupLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PopupLookAndFeel();
    ~PopupLookAndFeel() override;

    /** The framed gradient box of framework controls; colours come from the component when there is one. */
    static void drawControlBox(juce::Graphics& g, int x, int y, int width, int height, juce::Component* c,
                               bool highlighted);

    /** Shows the menu modally at the target, or at the mouse when atComponent is false; 0 when dismissed and,
        at once, in a process without a display. */
    static int showAtComponent(juce::PopupMenu& menu, juce::Component* target, bool atComponent);

    /** Replaces the font of popup menus and combo boxes. */
    void setPopupFont(const juce::Font& f);

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& bar) override;
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                         juce::MenuBarComponent& bar) override;
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    bool shouldPopupMenuScaleWithTargetComponent(const juce::PopupMenu::Options& options) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    juce::Rectangle<int> getPropertyComponentContentPosition(juce::PropertyComponent& component) override;

private:
    juce::Font popupFont;
};

} // namespace runa

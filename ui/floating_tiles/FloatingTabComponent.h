#pragma once

#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** A container that shows one child at a time, chosen with a tab bar on top;
    tab i shows child i. Each tab has a close button, a right click opens the
    tab menu and a button after the last tab adds an empty one. A cycle key (a
    command of the window's key-mapping table) makes the next tab current
    through the root tile. */
class FloatingTabComponent : public FloatingTileContainer, public juce::TabbedComponent
{
public:
    enum TabProperty
    {
        CurrentTabKey = numContainerProperties,
        CycleKeyPressKey,
        numTabProperties
    };

    enum TabMenuItem
    {
        RenameTab = 1,
        ExportTab,
        ReplaceTab,
        CloseAllTabs,
        MoveToFront,
        SortTabs,
        CloseOtherTabs
    };

    static constexpr int TabBarDepth = 24;

    /** A layout's tabs past this many are kept as read and written back, not
        shown: the toolkit's tab bar lays out every tab at each one added. */
    static constexpr int MaxShownTabs = 256;

    /** Sits on a tab; removes an empty tab at once, asks before removing any other. */
    class CloseButton : public juce::ShapeButton, public juce::Button::Listener
    {
    public:
        CloseButton();
        ~CloseButton() override;

        void buttonClicked(juce::Button* b) override;
    };

    /** The look of the tab bar. */
    class LookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        /** The outline of the rectangle with its top corners cut. */
        static juce::Path createTabShape(juce::Rectangle<float> area);

        int getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth) override;
        juce::Rectangle<int> getTabButtonExtraComponentBounds(const juce::TabBarButton& button,
                                                              juce::Rectangle<int>& textArea,
                                                              juce::Component& extraComp) override;
        void drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
        void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;
    };

    explicit FloatingTabComponent(FloatingTile* parent);
    ~FloatingTabComponent() override;

    static juce::Identifier getPanelId() { return "Tabs"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::String getTitle() const override { return {}; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numTabProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    juce::Rectangle<int> getContainerBounds() const override;

    /** The command whose first key press cycles the tabs; null for none. */
    const juce::Identifier& getCycleKeyPress() const noexcept { return cycleKeyPress; }

    /** Makes the next tab current, after the last the first. */
    void showNextTab();

    /** The number of children whose panel has that type id. */
    int getNumTabsOfType(const juce::Identifier& typeId) const;

    /** What the add button calls; an empty function restores adding an empty tile. */
    void setAddButtonCallback(std::function<void()> f);

    juce::ShapeButton& getAddButton() noexcept { return addButton; }

    /** The close button on the tab, or null. */
    CloseButton* getCloseButton(int tabIndex) const;

    /** The menu of a right click on the tab. */
    juce::PopupMenu createTabMenu(int tabIndex);

    /** Runs a chosen item, 0 for none, when the container and the tab's tile still exist. */
    std::function<void(int)> createTabMenuCallback(int tabIndex);

    /** Runs a menu item on the tab; an index with no child does nothing. */
    void performTabMenuAction(int tabIndex, int itemId);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void popupMenuClickOnTab(int tabIndex, const juce::String& tabName) override;

protected:
    void refreshOwnLayout() override;
    void componentAdded(FloatingTile* tile) override;
    void componentRemoved(FloatingTile* tile) override;

private:
    /** Moves the tab and its child, keeping both in the same order. */
    void moveTabAndTile(int from, int to, bool animate);

    juce::Identifier cycleKeyPress;
    juce::Array<juce::var> unshownTabs;
    juce::ShapeButton addButton;
    PopupLookAndFeel popupLookAndFeel;
    LookAndFeel tabLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(FloatingTabComponent)
};

} // namespace runa

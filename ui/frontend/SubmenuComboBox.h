#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A combo box whose popup can group its items into sub-menus, headers,
    separators and disabled entries written into the item texts:
    "Group::Item" (nested "A::B::Item") goes into a sub-menu, "**Header**"
    is a section header, "___" a separator, "~~Item" disabled, "Item|" ends
    a column and "%SKIP%" only uses up an id.

    While the switch is on, rebuildPopupMenu() turns the flat item list into
    that menu (every item keeps its id) and the sub-menu entries are ticked
    when they hold the selected item. The popup is shown through the
    current dialog presenter. */
class SubmenuComboBox : public juce::ComboBox
{
public:
    explicit SubmenuComboBox(const juce::String& name = {});
    ~SubmenuComboBox() override;

    /** Switches the grouping on or off and rebuilds the popup. */
    void setUseSubmenus(bool shouldUseSubmenus);
    virtual bool isUsingSubmenus() const { return useSubmenus; }

    /** Regroups the current items; nothing while the switch is off. Owners
        call it after filling the items. */
    void rebuildPopupMenu();

    /** Ticks every sub-menu entry that holds the selected id, at any depth. */
    void refreshTickedSubMenus();

    /** The grouped menu of the texts. A group's items, wherever they stand
        in the list, appear in one sub-menu at the place of its first item;
        ids count from 1 in the order the entries appear ("%SKIP%" takes one,
        headers and separators none). The entry whose id is a ticked position
        + 1 is ticked, and so is a sub-menu entry whose own entries hold a
        ticked one. Paths deeper than 32 levels keep the rest of the path in
        the entry's text. */
    static juce::PopupMenu buildMenuFromItems(const juce::StringArray& items, const juce::Array<int>& tickedIndices,
                                              juce::LookAndFeel* laf);

    /** Whether the menu (or one of its sub-menus) has an item of that id. */
    static bool menuContainsId(const juce::PopupMenu& menu, int id);

    /** Shows the popup through the dialog presenter and selects the answer. */
    void showPopup() override;

protected:
    /** Builds the grouped menu from the item texts into the root menu; the
        ids are mapped back to the items afterwards. */
    virtual void createPopupMenu(juce::PopupMenu& menu, const juce::StringArray& items,
                                 const juce::Array<int>& tickedIndices);

private:
    class Updater;

    std::unique_ptr<Updater> updater;
    juce::PopupMenu savedMenu;
    bool useSubmenus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubmenuComboBox)
};

/** The index selector of module-connected panels: more than seven items are
    grouped, "Disconnect" first, the "on..." callbacks under "Callbacks", the
    rest sorted with "/" opening sub-menus. */
class IndexComboBox : public SubmenuComboBox
{
public:
    explicit IndexComboBox(const juce::String& name = {});

protected:
    void createPopupMenu(juce::PopupMenu& menu, const juce::StringArray& items,
                         const juce::Array<int>& tickedIndices) override;
};

} // namespace runa

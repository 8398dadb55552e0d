#include "ui/frontend/SubmenuComboBox.h"

#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** The menu as text: one line per entry, indented per level, with the id,
    "[x]" for ticks, "(off)" for disabled items and "--" for separators. */
void describe(const juce::PopupMenu& menu, juce::StringArray& lines, int depth = 0)
{
    const auto indent = juce::String::repeatedString("  ", depth);

    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        const auto& item = it.getItem();
        const auto tick = juce::String(item.isTicked ? " [x]" : "");

        if (item.isSeparator)
            lines.add(indent + "--");
        else if (item.isSectionHeader)
            lines.add(indent + "# " + item.text);
        else if (item.subMenu != nullptr)
        {
            lines.add(indent + item.text + ":" + tick);
            describe(*item.subMenu, lines, depth + 1);
        }
        else
            lines.add(indent + item.text + " " + juce::String(item.itemID) + tick + (item.isEnabled ? "" : " (off)"));
    }
}

juce::StringArray describe(const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    describe(menu, lines);
    return lines;
}

TEST(SubmenuComboBox, ItemTextsBuildGroupsHeadersSeparatorsAndDisabledItems)
{
    const juce::StringArray items{"**Header**", "A::one", "plain",      "A::two", "___",
                                  "%SKIP%",     "~~off",  "B::C::deep", "last|"};
    const auto menu = SubmenuComboBox::buildMenuFromItems(items, {2}, nullptr);

    const juce::StringArray expected{"# Header",    "A: [x]", "  one 1", "  two 3 [x]", "plain 2", "--",
                                     "off 5 (off)", "B:",     "  C:",    "    deep 6",  "last 7"};
    EXPECT_EQ(describe(menu).joinIntoString("\n"), expected.joinIntoString("\n"));
}

TEST(SubmenuComboBox, GroupedItemsKeepTheirIdsAndTheirGroupIsTicked)
{
    SubmenuComboBox box;
    box.addItem("Filters::Low", 10);
    box.addItem("Filters::High", 20);
    box.addItem("Dry", 30);
    box.setUseSubmenus(true);

    EXPECT_EQ(describe(*box.getRootMenu()).joinIntoString("\n"), "Filters:\n  Low 10\n  High 20\nDry 30");

    box.setSelectedId(20, juce::sendNotificationSync);
    EXPECT_EQ(box.getText(), "High");
    EXPECT_EQ(describe(*box.getRootMenu())[0], "Filters: [x]");

    box.setSelectedId(30, juce::sendNotificationSync);
    EXPECT_EQ(describe(*box.getRootMenu())[0], "Filters:");

    // switched off the box neither rebuilds nor ticks
    box.setUseSubmenus(false);
    box.setSelectedId(10, juce::sendNotificationSync);
    EXPECT_EQ(describe(*box.getRootMenu())[0], "Filters:");
}

TEST(SubmenuComboBox, TheIndexBoxGroupsLongListsOnly)
{
    IndexComboBox box;
    int id = 1;

    for (auto t : {"Disconnect", "onInit", "onControl", "A/B", "A/C", "D", "E", "F"})
        box.addItem(t, id++);

    box.rebuildPopupMenu();
    EXPECT_EQ(describe(*box.getRootMenu()).joinIntoString("\n"),
              "Disconnect 1\nCallbacks:\n  onInit 2\n  onControl 3\nA:\n  B 4\n  C 5\nD 6\nE 7\nF 8");

    IndexComboBox shortBox;
    id = 1;

    for (auto t : {"Disconnect", "onInit", "A/B", "D"})
        shortBox.addItem(t, id++);

    shortBox.rebuildPopupMenu();
    EXPECT_EQ(describe(*shortBox.getRootMenu()).joinIntoString("\n"), "Disconnect 1\nonInit 2\nA/B 3\nD 4");
}

TEST(SubmenuComboBox, ThePopupGoesThroughThePresenterAndSelectsTheAnswer)
{
    test::ScriptedDialogPresenter presenter;

    struct Counter : juce::ComboBox::Listener
    {
        void comboBoxChanged(juce::ComboBox*) override { ++n; }
        int n = 0;
    } counter;

    SubmenuComboBox box;
    box.addListener(&counter);
    box.addItem("G::x", 1);
    box.addItem("y", 2);
    box.setUseSubmenus(true);
    box.setSelectedId(2, juce::dontSendNotification);

    presenter.onMenu = [](const juce::PopupMenu& m)
    {
        EXPECT_EQ(describe(m).joinIntoString("\n"), "G:\n  x 1\ny 2 [x]");
        return 1;
    };

    box.showPopup();
    EXPECT_EQ(box.getSelectedId(), 1);
    EXPECT_EQ(counter.n, 1);
    EXPECT_FALSE(box.isPopupActive());

    presenter.onMenu = nullptr;
    presenter.menuAnswer = 0;
    box.showPopup();
    EXPECT_EQ(box.getSelectedId(), 1) << "a dismissed menu changes nothing";
    EXPECT_EQ(counter.n, 1);
    EXPECT_EQ(presenter.menuTargets.back(), &box);
    box.removeListener(&counter);
}

} // namespace
} // namespace runa

/*
 * Checks how a combo box turns flat item texts into a popup menu with groups, and how the ticks on
 * those groups follow the selection. The two describe() overloads flatten a juce::PopupMenu to
 * text lines, so a whole menu can be compared with one expected string. The first tests call the
 * static buildMenuFromItems(); the later ones fill a box, build its menu and read getRootMenu()
 * after each change. The thread test pumps the message loop itself, and the last test answers the
 * popup through a scripted presenter.
 */
#include "ui/frontend/SubmenuComboBox.h"

#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

/** The menu as text: one line per entry, indented per level, with the id,
    "[x]" for ticks, "(off)" for disabled items and "--" for separators. */
void describe(const juce::PopupMenu& menu, juce::StringArray& lines, int depth = 0)
{
    const auto indent = juce::String::repeatedString("  ", depth);

    // The false keeps the iterator on this level. Submenus are entered by the recursion below
    // instead, which gives each level its own indent.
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
            // A group line shows its tick but no id, so a numbered line in the expected texts is a
            // plain entry.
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
    // Numbers follow the menu order: one and two take 1 and 2, plain takes 3, the skipped entry
    // uses up 4 without a row, so off is 5. Header and separator take no number. The 2 in the
    // ticked list counts from zero and marks the entry with id 3.
    const auto menu = SubmenuComboBox::buildMenuFromItems(items, {2}, nullptr);

    // a group's items appear together at its first item, numbered as they appear
    const juce::StringArray expected{"# Header",    "A:", "  one 1", "  two 2",    "plain 3 [x]", "--",
                                     "off 5 (off)", "B:", "  C:",    "    deep 6", "last 7"};
    EXPECT_EQ(describe(menu).joinIntoString("\n"), expected.joinIntoString("\n"));
}

TEST(SubmenuComboBox, MarkedItemTexts)
{
    struct Case
    {
        const char* name;
        juce::StringArray items;
        juce::Array<int> ticked;
        // The describe() lines joined with "|" in place of line breaks.
        const char* menu;
    };

    // With G::a, x, H::b, G::c the group G is completed first, so c gets 2 and x gets 3: an id
    // does not tell the entry's place in the source list. A skip uses up a number, while an entry
    // with a group but no name, like G::, uses none, which is why x is 1 in that case.
    const Case cases[] = {
        {"a group", {"A", "Group::B", "Group::C", "D"}, {}, "A 1|Group:|  B 2|  C 3|D 4"},
        {"a skipped id", {"A", "%SKIP%", "B"}, {}, "A 1|B 3"},
        {"a header and a separator", {"**Title**", "A", "___", "B"}, {}, "# Title|A 1|--|B 2"},
        {"a disabled entry", {"~~x~~", "y"}, {}, "x 1 (off)|y 2"},
        {"a header wins over the other marks", {"**a___b~~**"}, {}, "# a___b~~"},
        {"groups apart in the list", {"G::a", "x", "H::b", "G::c"}, {}, "G:|  a 1|  c 2|x 3|H:|  b 4"},
        {"a skip inside a group", {"G::a", "G::%SKIP%", "G::b", "c"}, {}, "G:|  a 1|  b 3|c 4"},
        {"an empty entry fills no group", {"G::", "x", "H::", "H::y"}, {}, "x 1|H:|  y 2"},
        {"a ticked entry ticks its group", {"x", "G::a", "G::b"}, {2}, "x 1|G: [x]|  a 2|  b 3 [x]"},
    };

    for (const auto& c : cases)
    {
        const auto menu = SubmenuComboBox::buildMenuFromItems(c.items, c.ticked, nullptr);
        EXPECT_EQ(describe(menu).joinIntoString("|"), c.menu) << c.name;
    }

    // a column break follows the marked entry, which shows without the mark
    const auto menu = SubmenuComboBox::buildMenuFromItems({"a|", "b"}, {}, nullptr);
    EXPECT_EQ(describe(menu).joinIntoString("|"), "a 1|b 2");
    juce::PopupMenu::MenuItemIterator it(menu, false);
    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().shouldBreakAfter);
    ASSERT_TRUE(it.next());
    EXPECT_FALSE(it.getItem().shouldBreakAfter);
}

// Script texts may nest sub-menus without end: 32 levels are built and the
// rest of the path stays in the entry's text.
TEST(SubmenuComboBox, DeepPathsStopAtThirtyTwoLevels)
{
    juce::StringArray levels;

    for (int i = 0; i < 40; ++i)
        levels.add("L" + juce::String(i));

    // L0 to L31 become submenus; everything from L32 on stays together as the text of one entry.
    const auto menu = SubmenuComboBox::buildMenuFromItems({levels.joinIntoString("::") + "::leaf"}, {}, nullptr);

    int depth = 0;
    const juce::PopupMenu* m = &menu;

    // Each level built from the single path holds one entry, so the walk has only one way down. A
    // level with another count ends it.
    while (m->getNumItems() == 1)
    {
        juce::PopupMenu::MenuItemIterator it(*m, false);
        it.next();

        if (it.getItem().subMenu == nullptr)
        {
            EXPECT_EQ(it.getItem().text, "L32::L33::L34::L35::L36::L37::L38::L39::leaf");
            EXPECT_EQ(it.getItem().itemID, 1);
            break;
        }

        // The submenu belongs to its item inside menu, which outlives the walk, so the pointer
        // stays good after the iterator is gone.
        m = it.getItem().subMenu.get();
        ++depth;
    }

    EXPECT_EQ(depth, 32);
}

TEST(SubmenuComboBox, GroupedItemsKeepTheirIdsAndTheirGroupIsTicked)
{
    SubmenuComboBox box;
    box.addItem("Filters::Low", 10);
    box.addItem("Filters::High", 20);
    box.addItem("Dry", 30);
    // Switching on rebuilds the menu from the items already in the box, so they are added first.
    // The ids given to addItem() are kept, unlike in buildMenuFromItems(), which counts for
    // itself.
    box.setUseSubmenus(true);

    EXPECT_EQ(describe(*box.getRootMenu()).joinIntoString("\n"), "Filters:\n  Low 10\n  High 20\nDry 30");

    // The synchronous notification refreshes the ticks before the next lines read the menu. The
    // text shown is the entry's own name, without its group.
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

TEST(SubmenuComboBox, TheSwitchRebuildsOnceAndOffStopsTheTicks)
{
    // Counts the builds at the overridable createPopupMenu() and then lets the base class do its
    // work, so the tick checks below still see a real menu.
    struct Counting : public SubmenuComboBox
    {
        void createPopupMenu(juce::PopupMenu& menu, const juce::StringArray& items,
                             const juce::Array<int>& ticked) override
        {
            ++builds;
            SubmenuComboBox::createPopupMenu(menu, items, ticked);
        }

        int builds = 0;
    } box;

    box.addItem("A::x", 1);
    box.addItem("A::y", 2);
    box.addItem("b", 3);
    box.setUseSubmenus(true);
    // Setting the value it already has must not build the menu again.
    box.setUseSubmenus(true);
    EXPECT_EQ(box.builds, 1);
    EXPECT_TRUE(box.isUsingSubmenus());

    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(describe(*box.getRootMenu())[0], "A: [x]");
    box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(describe(*box.getRootMenu())[0], "A:");

    box.setUseSubmenus(false);
    EXPECT_EQ(box.builds, 1) << "nothing is rebuilt while the switch is off";
    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(describe(*box.getRootMenu())[0], "A:") << "the listener is gone";
}

TEST(SubmenuComboBox, AChangeFromAnotherThreadIsPostedAndDroppedWithTheBox)
{
    auto box = std::make_unique<SubmenuComboBox>();
    box->addItem("A::x", 1);
    box->addItem("b", 2);
    box->setUseSubmenus(true);

    // the change is reported on a worker that holds the message-manager lock,
    // and the box goes before the message thread runs the posted refresh
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            // The lock lets this thread touch the box; it is granted only while the message thread
            // is held inside its dispatch loop.
            const juce::MessageManagerLock lock;
            box->setSelectedId(1, juce::sendNotificationSync);
            EXPECT_EQ(describe(*box->getRootMenu())[0], "A:") << "not refreshed on the worker";
            box.reset();
            done = true;
        });

    auto* mm = juce::MessageManager::getInstance();

    // Joining at once would deadlock, because the worker waits for a message thread that would be
    // waiting for the worker. Pumping lets the lock through, for at most 200 rounds of 5 ms.
    for (int i = 0; i < 200 && !done; i++)
        mm->runDispatchLoopUntil(5);

    worker.join();
    // Gives the refresh posted by the worker time to run now that its box is gone.
    mm->runDispatchLoopUntil(20);
    EXPECT_TRUE(done);
    EXPECT_EQ(box, nullptr);

    // with the box alive the posted refresh ticks the group
    SubmenuComboBox alive;
    alive.addItem("A::x", 1);
    alive.addItem("b", 2);
    alive.setUseSubmenus(true);
    std::thread other(
        [&]
        {
            const juce::MessageManagerLock lock;
            alive.setSelectedId(1, juce::sendNotificationSync);
        });

    // The worker changes the box while this thread is held inside a dispatch round, so reading the
    // menu between rounds does not overlap with it.
    for (int i = 0; i < 200 && describe(*alive.getRootMenu())[0] != "A: [x]"; i++)
        mm->runDispatchLoopUntil(5);

    other.join();
    EXPECT_EQ(describe(*alive.getRootMenu())[0], "A: [x]");
}

TEST(SubmenuComboBox, TheIndexBoxGroupsLongListsOnly)
{
    IndexComboBox box;
    int id = 1;

    // Eight entries are grouped and the four of the second box are not; the exact threshold
    // between them is not fixed here. Texts starting with "on" go under Callbacks and a slash
    // splits off a group, while the ids stay as added.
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
    // Set without a notification, so that the counter still stands at 0 when the popup opens.
    box.setSelectedId(2, juce::dontSendNotification);

    // Receives the menu about to be shown and returns the id to pick: 1 is x in group G.
    presenter.onMenu = [](const juce::PopupMenu& m)
    {
        EXPECT_EQ(describe(m).joinIntoString("\n"), "G:\n  x 1\ny 2 [x]");
        return 1;
    };

    box.showPopup();
    EXPECT_EQ(box.getSelectedId(), 1);
    EXPECT_EQ(counter.n, 1);
    EXPECT_FALSE(box.isPopupActive());

    // Without a callback the fixed menuAnswer is used; 0 is what JUCE menus return when closed
    // without a choice.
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

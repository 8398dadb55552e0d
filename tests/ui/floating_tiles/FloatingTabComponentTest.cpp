/*
 * Exercises a tab container built inside a root FloatingTile: reading and writing its JSON,
 * choosing the current tab, the tab menu, the close and add buttons, and the layout of the tab
 * bar. Tests build a root, fetch its panel as a FloatingTabComponent, act on it, then compare the
 * tab bar with the child tiles, since tab i has to show child i. Menu actions are mostly called
 * directly by tab index and item id, while button clicks arrive through the message loop and have
 * to be waited for. The tests for renaming and for the close buttons answer dialogs from a script
 * and are skipped where no window can be shown.
 */
#include "ui/floating_tiles/FloatingTabComponent.h"

#include "ui/floating_tiles/FloatingTile.h"

#include "tests/ClipboardLock.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/floating_tiles/ProbeBoundPanel.h"
#include "tests/ui/frontend/SnapshotOutput.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::var parse(const juce::String& text)
{
    return juce::JSON::parse(text);
}

// Gives null when the tile's current panel is not a tab container, because the dynamic_cast fails.
// Callers that build the content themselves mostly use the pointer unchecked.
FloatingTabComponent* tabsOf(FloatingTile& t)
{
    return dynamic_cast<FloatingTabComponent*>(t.getCurrentPanel());
}

/** A root of tabs read from the children's JSON objects. */
FloatingTabComponent* makeTabs(FloatingTile& root, const juce::String& children, const juce::String& extra = {})
{
    root.setSize(600, 400);
    // The extra text is spliced in ahead of "Content", so it has to be empty or end in a comma.
    // For example, "CurrentTab": 0, gives {"Type": "Tabs", "CurrentTab": 0, "Content": [...]}.
    root.setContent(parse(R"({"Type": "Tabs", )" + extra + R"("Content": [)" + children + "]}"));
    return tabsOf(root);
}

// Has no surrounding brackets, so that makeTabs can put it inside the "Content" array and a test
// can append a further child after a comma.
const char* threeSpacers = R"({"Type": "Spacer", "Title": "A"}, {"Type": "Spacer", "Title": "B"},
                              {"Type": "Spacer", "Title": "C"})";

juce::StringArray tabNames(const FloatingTabComponent& tabs)
{
    return tabs.getTabNames();
}

// Reads the titles from the child tiles, not from the tab bar, so comparing the result with
// tabNames checks two separate lists against each other. Each child must hold a panel, as the
// pointer is used unchecked.
juce::StringArray childTitles(FloatingTabComponent& tabs)
{
    juce::StringArray titles;

    for (int i = 0; i < tabs.getNumComponents(); ++i)
        titles.add(tabs.getComponent(i)->getCurrentPanel()->getBestTitle());

    return titles;
}

TEST(FloatingTabComponent, ANewContainerHasOneEmptyTab)
{
    FloatingTile root;
    root.setSize(400, 300);
    root.setNewContent("Tabs");
    auto* tabs = tabsOf(root);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getNumTabs(), 1);

    // Laying out by hand brings the tab names and button positions up to date before they are
    // read.
    tabs->resized();
    EXPECT_EQ(tabNames(*tabs), juce::StringArray({"Empty"})) << "the best title of an empty panel";
    EXPECT_NE(tabs->getCloseButton(0), nullptr);
    EXPECT_TRUE(tabs->getAddButton().isVisible());
    EXPECT_EQ(tabs->getAddButton().getX(), tabs->getTabbedButtonBar().getTabButton(0)->getRight() + 4);
    // The tab bar takes the top 24 pixels, and the content gets the rest: 300 - 24 = 276.
    EXPECT_EQ(tabs->getContainerBounds(), juce::Rectangle<int>(0, 24, 400, 276));
}

TEST(FloatingTabComponent, ReadsTheCurrentTabAndNeverFoldsChildren)
{
    // There are three tabs, so only 0 to 2 can be current. A missing value or one past the end,
    // such as 7, gives -1 for no current tab, and 1.9 is cut down to 1.
    struct Case
    {
        const char* extra;
        int current;
    };

    // a number beyond the int range is the nearest int, past the tabs
    for (const auto& c : {Case{R"("CurrentTab": 1, )", 1}, Case{"", -1}, Case{R"("CurrentTab": 7, )", -1},
                          Case{R"("CurrentTab": 1e308, )", -1}, Case{R"("CurrentTab": 1.9, )", 1}})
    {
        SCOPED_TRACE(c.extra);
        FloatingTile root;
        // Two children ask to be folded and the third says nothing. All three must come out
        // unfolded, both in the live tiles and in the JSON written back.
        auto* tabs = makeTabs(root, R"({"Type": "Spacer", "LayoutData": {"Folded": 1}},
                                      {"Type": "Spacer", "LayoutData": {"Folded": 1}}, {"Type": "Spacer"})",
                              c.extra);
        ASSERT_EQ(tabs->getNumTabs(), 3);
        EXPECT_EQ(tabs->getCurrentTabIndex(), c.current);

        // With no current tab the index is -1, which names no child to compare with.
        if (c.current >= 0)
        {
            EXPECT_EQ(tabs->getCurrentContentComponent(), tabs->getComponent(c.current));
        }

        const auto written = tabs->toDynamicObject();

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(tabs->getComponent(i)->isFolded());
            EXPECT_EQ((int)written["Content"][i]["LayoutData"]["Folded"], 0);
        }

        EXPECT_EQ((int)written["CurrentTab"], c.current);
        EXPECT_EQ(written["CycleKeyPress"].toString(), "");
    }
}

TEST(FloatingTabComponent, EnsuringVisibilitySelectsTheTabsOnTheWayUp)
{
    FloatingTile root;
    auto* tabs = makeTabs(root, R"({"Type": "Spacer", "Title": "A"},
                                  {"Type": "Tabs", "Content": [{"Type": "Spacer"}, {"Type": "Spacer"}]},
                                  {"Type": "VerticalTile", "Content": [{"Type": "Spacer"}, {"Type": "Spacer"}]})",
                          R"("CurrentTab": 0, )");
    ASSERT_EQ(tabs->getNumTabs(), 3);

    // a tile of a container in the last tab, then a tab of a tab container in the second
    auto* nested = tabs->getComponent(2)->getCurrentPanel();
    auto* inner = tabsOf(*tabs->getComponent(1));
    ASSERT_NE(inner, nullptr);
    // Both tab containers start on tab 0, so each selection checked below has to come from
    // ensureVisibility.
    inner->setCurrentTabIndex(0);
    ASSERT_EQ(tabs->getCurrentTabIndex(), 0);

    // The tile's direct parent is the vertical container, not the tabs, so the request has to
    // climb through it to reach the outer container and select tab 2.
    dynamic_cast<FloatingTileContainer*>(nested)->getComponent(1)->ensureVisibility();
    EXPECT_EQ(tabs->getCurrentTabIndex(), 2);
    EXPECT_EQ((int)tabs->toDynamicObject()["CurrentTab"], 2);

    // Two levels have to change in one call: the inner container goes from 0 to 1, and the outer
    // one from 2 to 1, the tab that holds the inner container.
    inner->getComponent(1)->ensureVisibility();
    EXPECT_EQ(inner->getCurrentTabIndex(), 1);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1);
    test::writeSnapshotIfAsked(root.createComponentSnapshot(root.getLocalBounds()), "tabs-after-ensure-visibility.png");
}

TEST(FloatingTabComponent, AFixedContainerHasNoCloseOrAddButtons)
{
    FloatingTile root;
    auto* tabs = makeTabs(root, threeSpacers, R"("Dynamic": false, )");
    tabs->resized();

    for (int i = 0; i < tabs->getNumTabs(); ++i)
        EXPECT_EQ(tabs->getCloseButton(i), nullptr);

    EXPECT_FALSE(tabs->getAddButton().isVisible());
}

TEST(FloatingTabComponent, TheTabMenuOffersItsItemsByState)
{
    FloatingTile root;
    auto* tabs = makeTabs(root, threeSpacers);

    struct Expected
    {
        int id;
        bool enabled, ticked;
    };

    // Compares the full list of texts, separators included, for every menu, but the state only of
    // the ids passed in. Separators go into the texts as "---" and are left out of the map of
    // items.
    auto check = [](const juce::PopupMenu& m, std::initializer_list<Expected> expected)
    {
        std::map<int, std::pair<bool, bool>> items;
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        {
            if (it.getItem().isSeparator)
            {
                texts.add("---");
                continue;
            }

            items[it.getItem().itemID] = {it.getItem().isEnabled, it.getItem().isTicked};
            texts.add(it.getItem().text);
        }

        EXPECT_EQ(texts,
                  juce::StringArray({"Rename Tab", "---", "Export Tab as JSON", "Replace Tab with JSON in clipboard",
                                     "Close all tabs", "Close other tabs", "Move to front", "Sort tabs"}));

        for (const auto& e : expected)
        {
            SCOPED_TRACE(e.id);
            EXPECT_EQ(items[e.id].first, e.enabled);
            EXPECT_EQ(items[e.id].second, e.ticked);
        }
    };

    // Id 5 is ticked for the first tab but not for the third. Id 7 is enabled while there are
    // three tabs and disabled below, once a single tab is left.
    check(tabs->createTabMenu(0), {{4, true, false}, {7, true, false}, {5, true, true}});
    check(tabs->createTabMenu(2), {{5, true, false}});

    tabs->performTabMenuAction(0, FloatingTabComponent::CloseOtherTabs);
    check(tabs->createTabMenu(0), {{7, false, false}});
}

TEST(FloatingTabComponent, MenuActionsMoveAndCloseTabs)
{
    struct Case
    {
        int tab, item;
        juce::StringArray titlesAfter;
    };

    // Moving a tab to the front keeps the others in order: C moved out of A, B, C, D gives C, A,
    // B, D. Tab 9 does not exist, so even closing all tabs leaves the four in place.
    for (const auto& c : {Case{2, FloatingTabComponent::CloseOtherTabs, {"C"}},
                          Case{2, FloatingTabComponent::MoveToFront, {"C", "A", "B", "D"}},
                          Case{0, FloatingTabComponent::MoveToFront, {"A", "B", "C", "D"}},
                          Case{1, FloatingTabComponent::CloseAllTabs, {}},
                          Case{9, FloatingTabComponent::CloseAllTabs, {"A", "B", "C", "D"}}})
    {
        SCOPED_TRACE(juce::String(c.tab) + " " + juce::String(c.item));
        FloatingTile root;
        auto* tabs = makeTabs(root, juce::String(threeSpacers) + R"(, {"Type": "Spacer", "Title": "D"})");

        tabs->performTabMenuAction(c.tab, c.item);
        tabs->resized();
        EXPECT_EQ(childTitles(*tabs), c.titlesAfter);
        EXPECT_EQ(tabNames(*tabs), c.titlesAfter) << "tab i shows child i";

        // Equal titles do not prove that a tab shows the right tile, so the pointers are compared
        // as well.
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            EXPECT_EQ(tabs->getTabContentComponent(i), tabs->getComponent(i));
    }
}

TEST(FloatingTabComponent, SortTabsPutsModuleBoundPanelsFirstByIndex)
{
    // Sorting puts bound panels in rising order of index and plain tabs after them: {2, -9, -9, 0}
    // becomes {0, 2, -9, -9}. The marker -9 is numerically lowest yet comes last, so sorting on
    // the bare numbers would not pass.
    struct Case
    {
        std::vector<int> indexes; // -9 for a plain tab
        std::vector<int> sorted;
    };

    for (const auto& c : {Case{{3, 1, 2, -9}, {1, 2, 3, -9}}, Case{{-9, 3, 1, 2}, {1, 2, 3, -9}},
                          Case{{2, -9, -9, 0}, {0, 2, -9, -9}}, Case{{-9, -9}, {-9, -9}}})
    {
        // Declared before the root, which is given its address, so the controller is destroyed
        // after the tiles that may refer to it.
        test::MasterChainController mc;
        auto* module = test::addTransposer(mc, "Bound");
        FloatingTile root(&mc, nullptr, {});
        root.setSize(600, 400);
        root.setNewContent("Tabs");
        auto* tabs = tabsOf(root);
        // A new container starts with one empty tab. Removing it leaves exactly one tab for each
        // entry in the case.
        tabs->removeAllTiles();

        for (int index : c.indexes)
        {
            tabs->addEmptyTile();
            // A new tile is appended at the end, so the last child is the one just added.
            auto* tile = tabs->getComponent(tabs->getNumComponents() - 1);

            if (index == -9)
            {
                tile->setNewContent("Spacer");
                continue;
            }

            // The test keeps using this pointer after handing the panel to the tile and never
            // deletes it, so the tile has to hold this very object.
            auto* panel = new test::ProbeBoundPanel(tile, true);
            tile->setNewContent(panel);
            panel->connectWithUndo(module, index);
        }

        tabs->performTabMenuAction(0, FloatingTabComponent::SortTabs);

        std::vector<int> order;

        for (int i = 0; i < tabs->getNumComponents(); ++i)
        {
            auto* bound = dynamic_cast<PanelWithProcessorConnection*>(tabs->getComponent(i)->getCurrentPanel());
            // A plain tab fails the cast and is recorded as -9 again, which makes the order
            // comparable with the case's list.
            order.push_back(bound != nullptr ? bound->getCurrentIndex() : -9);
            EXPECT_EQ(tabs->getTabContentComponent(i), tabs->getComponent(i));
        }

        EXPECT_EQ(order, c.sorted);
    }
}

TEST(FloatingTabComponent, TabsAreExportedAndReplacedThroughTheClipboard)
{
    // Held until the test ends, because the system clipboard is shared and its text must stay the
    // same between each copy and the action that reads it.
    const runa::test::ClipboardLock clipboard;
    FloatingTile root;
    auto* tabs = makeTabs(root, threeSpacers);

    tabs->performTabMenuAction(1, FloatingTabComponent::ExportTab);
    const auto exported = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ(parse(exported)["Title"].toString(), "B");
    EXPECT_TRUE(exported.containsChar('\n')) << "written over several lines";

    juce::SystemClipboard::copyTextToClipboard(R"({"Type": "Spacer", "Title": "Pasted"})");
    tabs->performTabMenuAction(0, FloatingTabComponent::ReplaceTab);
    EXPECT_EQ(childTitles(*tabs), juce::StringArray({"Pasted", "B", "C"}));

    juce::SystemClipboard::copyTextToClipboard("{ not json");
    tabs->performTabMenuAction(0, FloatingTabComponent::ReplaceTab);
    EXPECT_EQ(childTitles(*tabs), juce::StringArray({"Pasted", "B", "C"})) << "bad text changes nothing";

    // nor does text nested deeper than a tile tree may be, which the
    // toolkit's reader would read by recursion, however deep
    juce::SystemClipboard::copyTextToClipboard(R"({"Type": "Spacer", "Title": "Deep", "x": )" +
                                               juce::String::repeatedString("[", 1000) +
                                               juce::String::repeatedString("]", 1000) + "}");
    // The brackets balance and the type and title are usable, so it is the depth of 1000 arrays
    // that has to get the text refused. If it were accepted, the first title would become Deep.
    tabs->performTabMenuAction(0, FloatingTabComponent::ReplaceTab);
    EXPECT_EQ(childTitles(*tabs), juce::StringArray({"Pasted", "B", "C"}));
}

TEST(FloatingTabComponent, RenamingAsksForTheNameAndAMenuOnAGoneTabDoesNothing)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    FloatingTile root;
    auto* tabs = makeTabs(root, threeSpacers);
    test::ScriptedDialogPresenter presenter;
    // Plays the user: types the new name into the dialog's "Name" field and returns 1, the result
    // with which the rename goes through.
    presenter.onWindow = [](IconAlertWindow& w)
    {
        w.getWindow().getTextEditor("Name")->setText("Renamed");
        return 1;
    };

    // The callback is tied to its tab when it is created and later receives only the chosen item,
    // so tabs can be moved or removed between opening the menu and the choice.
    auto callback = tabs->createTabMenuCallback(1);
    tabs->performTabMenuAction(0, FloatingTabComponent::MoveToFront);
    callback(FloatingTabComponent::RenameTab);

    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].bodyText, "Enter the tab name");
    tabs->resized();
    EXPECT_EQ(tabNames(*tabs), juce::StringArray({"A", "Renamed", "C"})) << "the clicked tab, wherever it is now";

    auto late = tabs->createTabMenuCallback(2);
    tabs->removeFloatingTile(tabs->getComponent(2));
    // Closing all tabs would leave none if it ran. The two remaining tabs show that the callback
    // stops once its own tab has been removed.
    late(FloatingTabComponent::CloseAllTabs);
    EXPECT_EQ(tabs->getNumTabs(), 2) << "the clicked tab is gone";
}

TEST(FloatingTabComponent, CloseButtonsRemoveEmptyTabsAtOnceAndAskForOthers)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // The field tabsLeft still counts the empty tab that is closed first, so the final count is
    // one lower: answer 0 keeps the titled tab (2 - 1 = 1) and answer 1 deletes it (1 - 1 = 0).
    struct Case
    {
        int answer;
        int tabsLeft;
    };

    for (const auto& c : {Case{0, 2}, Case{1, 1}})
    {
        FloatingTile root;
        auto* tabs = makeTabs(root, R"({"Type": "Spacer", "Title": "Kept"}, {"Type": "Empty"})");
        test::ScriptedDialogPresenter presenter;
        presenter.answer = c.answer;

        // triggerClick only posts the click, so nothing has happened until the message loop runs.
        // The empty tab at index 1 goes first, which leaves the other at index 0.
        tabs->getCloseButton(1)->triggerClick();
        ASSERT_TRUE(dispatch::test::runMessageLoopUntil([&] { return tabs->getNumTabs() == 1; }, 2000));
        EXPECT_TRUE(presenter.windows.empty()) << "no question for an empty tab";

        tabs->getCloseButton(0)->triggerClick();
        ASSERT_TRUE(dispatch::test::runMessageLoopUntil([&] { return presenter.windows.size() == 1; }, 2000));
        EXPECT_EQ(presenter.windows[0].title, "Delete tab");
        EXPECT_EQ(presenter.windows[0].bodyText, "Do you want to delete the tab Spacer");
        EXPECT_EQ(presenter.windows[0].iconType, 2);
        // The condition is never true, so the loop runs for its whole limit. This gives the answer
        // time to take effect, and a wrong removal after answer 0 time to show up.
        dispatch::test::runMessageLoopUntil([] { return false; }, 50);
        EXPECT_EQ(tabs->getNumTabs(), c.tabsLeft - 1);
    }
}

TEST(FloatingTabComponent, TheTabBarLookPlacesTheCloseButtonAndFitsTheText)
{
    FloatingTile root;
    auto* tabs = makeTabs(root, R"({"Type": "Spacer", "Title": "Short"},
                                  {"Type": "Spacer", "Title": "A much longer title"})");
    tabs->resized();

    // A separate instance works out the expected width, so the bar's buttons must match what this
    // look computes for a bar 24 deep.
    FloatingTabComponent::LookAndFeel laf;
    auto& bar = tabs->getTabbedButtonBar();

    for (int i = 0; i < 2; ++i)
    {
        auto* b = bar.getTabButton(i);
        EXPECT_EQ(b->getWidth(), laf.getTabButtonBestWidth(*b, 24));
        // A 16 pixel button placed 18 from the right edge leaves a 2 pixel margin: on a tab 100
        // wide it spans 82 to 98.
        EXPECT_EQ(tabs->getCloseButton(i)->getBounds(), juce::Rectangle<int>(b->getWidth() - 18, 2, 16, 16));
    }

    EXPECT_GT(bar.getTabButton(1)->getWidth(), bar.getTabButton(0)->getWidth() + 40);
    EXPECT_EQ(tabs->getNumTabsOfType("Spacer"), 2);
    EXPECT_EQ(tabs->getNumTabsOfType("Empty"), 0);

    int added = 0;
    // A callback set here takes the click in place of the default. It refers to a local variable,
    // and the empty callback set further down replaces it before that variable goes out of scope.
    tabs->setAddButtonCallback([&added] { ++added; });
    tabs->getAddButton().triggerClick();
    dispatch::test::runMessageLoopUntil([&] { return added > 0; }, 1000);
    EXPECT_EQ(added, 1);

    tabs->setAddButtonCallback({});
    tabs->getAddButton().triggerClick();
    // An empty callback brings back the default action, which takes the two tabs to three. The
    // wait ends as soon as the third appears.
    dispatch::test::runMessageLoopUntil([&] { return tabs->getNumTabs() == 3; }, 1000);
    EXPECT_EQ(tabs->getNumTabs(), 3) << "the default adds an empty tab";
}

} // namespace
} // namespace runa

// The watch table over a real script processor: its rows, view settings,
// menus, refresh rates and the views opened from it across recompilations.

#include "editors/watch/ScriptWatchTable.h"

#include "scripting/api/ScriptBroadcasterDisplay.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "scripting/objects/fixobj/StackViewer.h"
#include "tests/RenderedImage.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "tests/ui/floating_tiles/ProbeBoundPanel.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/JSONEditor.h"

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

using Table = ScriptWatchTable;

/** var, const, reg, a namespace, an inline function, a callback, a
    broadcaster, a stack and an object that holds itself. */
const char* const watchedScript = "var v = 1.5;"
                                  "const var k = 7;"
                                  "reg r = 3;"
                                  "namespace N { reg nr = 2; const var text = 'hello'; }"
                                  "inline function twice(x) { return x * 2; }"
                                  "const var bc = Engine.createBroadcaster({id: 'bc', args: ['a', 'b']});"
                                  "const var f = Engine.createFixObjectFactory({i: 0});"
                                  "const var stack = f.createStack(3);"
                                  "const var self = {};"
                                  "self.me = self;";

// Goes into snippet 1 and isn't run by compiling, so r still shows 3 in the rows although this
// body sets 4.
const char* const onNoteOn = "function onNoteOn() { r = 4; }";

class WatchTableTest : public test::ScriptCodeTest
{
protected:
    void SetUp() override
    {
        // The script is compiled before the table gets its holder, so each test starts with a
        // filled table.
        compileWatched(watchedScript);
        table.setSize(700, 400);
        table.setHolder(processor);
    }

    // Passes the note callback each time, so its row stays when a test compiles another onInit
    // text.
    void compileWatched(const juce::String& script) { compileOk(script, {{1, onNoteOn}}); }

    /** The visible names, trimmed, joined by "|". */
    juce::String visibleNames()
    {
        juce::StringArray names;

        for (int i = 0; i < table.getNumRows(); ++i)
            names.add(table.getVisibleNode(i)->name.trim());

        return names.joinIntoString("|");
    }

    // Searches the whole tree, including nodes that are collapsed or filtered out, and returns
    // null when there is none. Names are trimmed because those of child nodes begin with a blank.
    // The node belongs to the table, so tests look it up again instead of keeping it.
    Table::Info* node(const juce::String& name)
    {
        Table::Info* found = nullptr;

        for (int i = 0; i < table.getNumNodes() && found == nullptr; ++i)
            table.getNode(i)->forEachNode(
                [&](Table::Info& n)
                {
                    // forEachNode goes on after a match, so the null check is what keeps the first
                    // one.
                    if (found == nullptr && n.name.trim() == name)
                        found = &n;
                });

        return found;
    }

    // Unlike node(), this looks at the visible rows, and -1 means hidden, collapsed or gone. A
    // pinned entry is shown twice, and the result is then its copy at the top.
    int rowOf(const juce::String& name)
    {
        for (int i = 0; i < table.getNumRows(); ++i)
            if (table.getVisibleNode(i)->name.trim() == name)
                return i;

        return -1;
    }

    juce::MouseEvent eventAt(juce::Point<int> tablePosition, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = tablePosition.toFloat();
        // The event is made relative to the inner list component, with one click and no drag, and
        // is then handed directly to the table's handlers.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &table.getTable(), &table.getTable(), now, p, now, 1, false);
    }

    /** A click at x (table coordinates) on the row. */
    juce::MouseEvent eventOnRow(int row, int x = 100, juce::ModifierKeys mods = {})
    {
        // The last argument asks for a position relative to the component, not to the scrolled
        // content. The row sets the height and x stays free: 10 lies in the first column, which
        // opens nodes, and the default 100 beside it.
        const auto cell = table.getTable().getCellPosition(Table::NameColumn, row, true);
        return eventAt({x, cell.getCentreY()}, mods);
    }

    void search(const juce::String& text)
    {
        // The true makes the field report the change, and the message loop then gives the table
        // time to apply the new filter.
        table.getSearchField().setText(text, true);
        runMessageLoop(20);
    }

    /** The value of a script constant. */
    juce::var constant(const juce::String& name)
    {
        // The engine is shared with the script thread, so the expression is evaluated under the
        // script lock.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(name);
    }

    void toggle(const juce::String& name, int list)
    {
        // Uses the node's own name, which may have a leading blank the trimmed argument lacks. The
        // name has to exist, since the node isn't checked. Changing the list alone doesn't filter
        // the rows again, hence the second step.
        table.getViewSettings().toggleInList(node(name)->name, list);
        table.applyFilter();
    }

    Table table;
};

TEST_F(WatchTableTest, TheRowsOfACompiledScript)
{
    EXPECT_EQ(table.getName(), "Watch Script Variable");
    EXPECT_EQ(table.getTimerInterval(), 400);

    // the cells' font (0.7 of a row) is the code font, whichever way the size arrives
    for (const float size : {14.0f, 15.0f, 16.0f, 19.0f, 23.0f})
    {
        mc.setCodeFontSize(size);
        table.setHolder(processor);
        const int fromHolder = table.getTable().getRowHeight();
        // The row height is a whole number, so the font can be off by half a pixel times 0.7,
        // which is 0.35. A size of 15 needs 21.43, gets 21 and ends at 14.7.
        EXPECT_NEAR(fromHolder * 0.7, size, 0.35) << size;

        table.setFontSize(size);
        EXPECT_EQ(table.getTable().getRowHeight(), fromHolder) << size;
    }

    struct Expected
    {
        const char* name;
        char letter;
        juce::uint32 colour;
        const char* dataType;
        const char* value;
    };

    // a var is listed as an external function, as the interpreter's rows do
    const Expected rows[] = {
        {"k", 'C', 0xffd3a05c, "int", "7"},
        {"bc", 'C', 0xffd3a05c, "Broadcaster", ""},
        {"r", 'R', 0xff5ca0d3, "int", "3"},
        {"v", 'F', 0xffd37a5c, "double", "1.5"},
        {"N", 'N', 0xff8c8cd3, "Namespace", "N"},
        {"twice(x)", 'I', 0xffc05cd3, "twice(x)", ""},
        {"onNoteOn()", 'F', 0xffd35c5c, "Callback", ""},
    };

    for (const auto& e : rows)
    {
        auto* n = node(e.name);
        ASSERT_NE(n, nullptr) << e.name;
        EXPECT_EQ(n->level, 0) << e.name;
        EXPECT_EQ(n->typeLetter, e.letter) << e.name;
        EXPECT_EQ(n->typeColour, juce::Colour(e.colour)) << e.name;

        EXPECT_EQ(table.getCellText(Table::DataTypeColumn, *n, false), e.dataType) << e.name;

        // An empty value in the table above means that the cell isn't checked, not that it has to
        // be empty.
        if (*e.value != 0)
        {
            EXPECT_EQ(table.getCellText(Table::ValueColumn, *n, false), e.value) << e.name;
        }
    }

    // rows hidden from the watch table make no node
    EXPECT_EQ(node("Array"), nullptr);
    EXPECT_EQ(node("String"), nullptr);

    // a namespace's children, named after it; the names column shows the member
    auto* ns = node("N");
    // Stops before the children are indexed when their number is wrong.
    ASSERT_EQ(ns->children.size(), 2);
    EXPECT_EQ(ns->children[0]->name, " N.nr");
    EXPECT_EQ(ns->children[1]->name, " N.text");
    // The row already stands below N, so the names column drops the namespace but keeps the blank
    // that indents it.
    EXPECT_EQ(table.getCellText(Table::NameColumn, *ns->children[0], false), " nr");

    // the object that holds itself ends at level 10
    auto* self = node("self");
    ASSERT_NE(self, nullptr);
    // The script sets self.me = self, so the tree would have no end without a limit on the level.
    int deepest = 0;
    self->forEachNode([&](Table::Info& n) { deepest = juce::jmax(deepest, n.level); });
    EXPECT_EQ(deepest, Table::MaxLevel);

    // only top-level nodes show while nothing is expanded
    for (int i = 0; i < table.getNumRows(); ++i)
        EXPECT_EQ(table.getVisibleNode(i)->level, 0);
}

TEST_F(WatchTableTest, ExpandingSearchingAndTheRoot)
{
    auto& vs = table.getViewSettings();
    // Later counts are given relative to this number, so a change to the watched script doesn't
    // alter them.
    const auto topLevel = table.getNumRows();

    // a click in the first column opens a node and remembers it
    table.mouseDown(eventOnRow(rowOf("N"), 10));
    EXPECT_TRUE(node("N")->expanded);
    EXPECT_EQ(table.getNumRows(), topLevel + 2);
    // The name is remembered in the settings and not just in the node, which is how an expansion
    // can outlive a rebuild of the nodes.
    EXPECT_EQ(vs.getList(Table::ExpandedEntries), juce::StringArray("N"));
    table.mouseDown(eventOnRow(rowOf("N"), 10));
    EXPECT_EQ(table.getNumRows(), topLevel);
    EXPECT_TRUE(vs.getList(Table::ExpandedEntries).isEmpty());

    // a search descends into collapsed nodes and matches names and data types
    search("nr");
    // The match is shown without its parent, although N is collapsed and doesn't fit the text
    // itself.
    EXPECT_EQ(visibleNames(), "N.nr");
    // Found through the data type "Namespace" and regardless of case. The children of N don't have
    // that type and stay away.
    search("NAMESPACE");
    EXPECT_EQ(visibleNames(), "N");
    search("nothing at all");
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_EQ(table.getEmptyMessage(), "No matching search results");
    search("");

    // expand all shows every level
    table.buttonClicked(&table.getButton("expand"));
    // The object that holds itself adds ten rows, one for each level from 1 to 10, and the
    // namespace adds two more, so the count exceeds ten.
    EXPECT_GT(table.getNumRows(), topLevel + 10);
    table.buttonClicked(&table.getButton("expand"));
    EXPECT_EQ(table.getNumRows(), topLevel);

    // a root shows only its own part
    vs.toggleRoot(node("N")->name);
    EXPECT_EQ(visibleNames(), "N");
    table.mouseDown(eventOnRow(rowOf("N"), 10));
    EXPECT_EQ(visibleNames(), "N|N.nr|N.text");
    vs.toggleRoot(node("N")->name);
    EXPECT_EQ(vs.getRoot(), "");
}

TEST_F(WatchTableTest, PinnedEntriesComeFirstAndAgainInPlace)
{
    auto& vs = table.getViewSettings();
    // Taken before pinning, because the copy at the top then moves the other rows down by one.
    const int place = rowOf("r");
    toggle("r", Table::PinnedEntries);

    ASSERT_EQ(table.getVisibleNode(0)->name, "r");
    EXPECT_EQ(table.getVisibleNode(place + 1)->name, "r") << "and again at its place";
    EXPECT_EQ(table.getCellText(Table::NameColumn, *table.getVisibleNode(0), false), "r");

    auto& pinnedButton = table.getButton("pinned");
    // Sets the state without a notification, so the handler runs once, through the direct call
    // below.
    pinnedButton.setToggleState(true, juce::dontSendNotification);
    table.buttonClicked(&pinnedButton);
    EXPECT_EQ(visibleNames(), "r");

    // The view still shows pinned entries only, so clearing the list leaves no rows, and the
    // message names this reason instead of missing data.
    vs.clearList(Table::PinnedEntries);
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_EQ(table.getEmptyMessage(), "No pinned values");
}

TEST_F(WatchTableTest, DataTypesAndTheirMenu)
{
    auto& vs = table.getViewSettings();
    const int all = table.getNumRows();

    // no entries: every type shows
    EXPECT_TRUE(vs.isDataTypeShown(*node("k")));

    // Three names but two indices: Constants gets 2, Registers 0, and Namespaces falls back to 0.
    // Two entries may therefore share an index.
    vs.setDataTypes({"Constants", "Registers", "Namespaces"}, {2, 0});
    ASSERT_EQ(vs.getDataTypes().size(), 3);
    EXPECT_EQ(vs.getDataTypes()[2].typeIndex, 0) << "a missing index is 0";

    // The result minus the offset is a type index, here 2 for the constants. The true says that
    // the result was a data type item and has been dealt with.
    EXPECT_TRUE(vs.handleDataTypeMenuResult(Table::DataTypeOffset + 2));
    EXPECT_EQ(rowOf("k"), -1);
    EXPECT_NE(rowOf("v"), -1) << "types without an entry stay";

    // "Toggle all" inverts each entry: the mixed choice stays mixed
    vs.handleDataTypeMenuResult(Table::ToggleAllDataTypes);
    EXPECT_TRUE(vs.getDataTypes()[0].shown);
    EXPECT_FALSE(vs.getDataTypes()[1].shown);
    EXPECT_FALSE(vs.getDataTypes()[2].shown);
    // An id outside the data type items is refused, which leaves it to the caller's other menu
    // entries.
    EXPECT_FALSE(vs.handleDataTypeMenuResult(Table::LogValue));

    juce::PopupMenu m;
    vs.addDataTypesToMenu(m);
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        items.add(juce::String(it.getItem().itemID) + (it.getItem().isTicked ? "+" : ""));

    // Each id is 70000 plus the type index, so Registers and Namespaces both appear as 70000. The
    // "+" marks a ticked item: the constants are shown again after the inversion and the other two
    // are hidden.
    EXPECT_EQ(items.joinIntoString(" "), "70002+ 70000 70000 80000+");

    // an empty list of shown types hides every type that has an entry
    vs.restoreState(juce::JSON::parse("{\"DataTypes\": []}"));
    EXPECT_EQ(rowOf("k"), -1);
    EXPECT_EQ(rowOf("r"), -1);
    EXPECT_NE(rowOf("v"), -1);

    vs.resetState();
    EXPECT_EQ(table.getNumRows(), all);
}

TEST_F(WatchTableTest, ChangedValuesAreMarkedAndLoggedEntriesReported)
{
    juce::StringArray log;
    // The function keeps a reference to log, which collects one string for each reported change.
    table.setLogFunction([&log](const juce::String& line) { log.add(line); });
    toggle("r", Table::LoggedEntries);
    // The star marks a logged entry. With true as the last argument the cell text is the bare
    // value.
    EXPECT_EQ(table.getCellText(Table::ValueColumn, *node("r"), false), "3*");
    EXPECT_EQ(table.getCellText(Table::ValueColumn, *node("r"), true), "3");

    // Nothing has changed since the table was filled, so a refresh must not report the entry
    // merely because it is logged.
    table.updateValues();
    EXPECT_TRUE(log.isEmpty());

    run("r = 5; v = 2.5;");
    // Compares each value with the one from the refresh before. Both r and v differ now, but v
    // isn't in the logged list and is marked without a report.
    table.updateValues();
    EXPECT_TRUE(table.valueChangedInRow(rowOf("r")));
    EXPECT_TRUE(table.valueChangedInRow(rowOf("v")));
    EXPECT_FALSE(table.valueChangedInRow(rowOf("k")));
    EXPECT_EQ(log.joinIntoString("|"), "r: 5") << "only logged entries";

    // A mark lasts for one refresh: this one finds the same values again, so the marks go and
    // nothing is added to the log.
    table.updateValues();
    EXPECT_FALSE(table.valueChangedInRow(rowOf("r")));
    EXPECT_EQ(log.size(), 1);
}

TEST_F(WatchTableTest, RecompilingKeepsTheViewAndDropsAGoneRoot)
{
    auto& vs = table.getViewSettings();
    toggle("N", Table::ExpandedEntries);
    toggle("k", Table::PinnedEntries);
    toggle("r", Table::LoggedEntries);
    // With N as the root the pinned k is out of view as well, which is why the names expected
    // below don't contain it.
    vs.toggleRoot(node("N")->name);
    compileWatched(watchedScript);
    EXPECT_EQ(visibleNames(), "N|N.nr|N.text") << "rebuilt with the same root and expansion";
    EXPECT_EQ(vs.getList(Table::PinnedEntries), juce::StringArray("k"));

    // The new script has no N. If the root stayed, the filter would leave nothing to show, so it
    // is dropped and the row of only appears.
    compileWatched("var only = 1;");
    EXPECT_EQ(vs.getRoot(), "");
    EXPECT_NE(rowOf("only"), -1);
    EXPECT_EQ(rowOf("k"), -1);
    EXPECT_EQ(vs.getList(Table::LoggedEntries), juce::StringArray("r")) << "names stay when their rows go";
}

TEST_F(WatchTableTest, TheClearMessageEmptiesTheTableOnTheMessageThread)
{
    ASSERT_GT(table.getNumRows(), 0);

    // The call comes from another thread, as it does during a compilation, and the join ends it
    // before the check. The rows stay until the message loop runs.
    std::thread([&] { table.providerCleared(); }).join();
    EXPECT_GT(table.getNumRows(), 0) << "not on the compiling thread";
    runMessageLoop(20);
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_EQ(table.getEmptyMessage(), "No data values");

    // a rebuild that comes before the clearing step wins
    table.providerCleared();
    table.rebuildLines();
    runMessageLoop(20);
    EXPECT_GT(table.getNumRows(), 0);

    // Taking the holder away empties the table within the call and stops the refresh timer, since
    // there is nothing left to read.
    table.setHolder(nullptr);
    EXPECT_EQ(table.getNumRows(), 0);
    EXPECT_FALSE(table.isTimerRunning());
}

TEST_F(WatchTableTest, ViewSettingsGoToAFileAndBackByteForByte)
{
    test::ScriptedDialogPresenter presenter;
    auto& vs = table.getViewSettings();
    vs.setDataTypes({"Constants", "Registers"}, {2, 0});
    // Turns the entry with index 0 off, which is Registers. The exported list then holds Constants
    // alone, because it names the types that are shown.
    vs.handleDataTypeMenuResult(Table::DataTypeOffset + 0);
    toggle("N", Table::ExpandedEntries);
    toggle("k", Table::PinnedEntries);
    toggle("r", Table::LoggedEntries);
    vs.toggleRoot(node("N")->name);

    // The second file takes the export made after the import, and its text has to equal the first
    // one.
    const juce::TemporaryFile first(".json"), second(".json");
    presenter.chosenFile = first.getFile();
    table.handleSettingsMenuResult(Table::ExportSettings);
    ASSERT_EQ(presenter.choosers.size(), 1u);
    EXPECT_EQ(presenter.choosers.back().title, "Save watch table configuration");
    EXPECT_EQ(presenter.choosers.back().kind, DialogPresenter::ChooserKind::SaveFile);
    EXPECT_EQ(presenter.choosers.back().wildcard, "*.json");

    const auto text = first.getFile().loadFileAsString();
    const auto state = juce::JSON::parse(text);
    EXPECT_EQ(state["Root"].toString(), "N");
    EXPECT_EQ(state["PinnedEntries"][0].toString(), "k");
    // The list of logged entries is stored under the key DebugEntries, so the key in the file
    // differs from the name in the code.
    EXPECT_EQ(state["DebugEntries"][0].toString(), "r");
    EXPECT_EQ(state["ExpandedEntries"][0].toString(), "N");
    ASSERT_EQ(state["DataTypes"].size(), 1);
    EXPECT_EQ(state["DataTypes"][0].toString(), "Constants");

    // Drops the settings in memory, so whatever is found after the import must come from the file.
    vs.resetState();
    EXPECT_EQ(vs.getRoot(), "");

    // The presenter still has the first file as its answer, so the import reads what was just
    // exported.
    table.handleSettingsMenuResult(Table::ImportSettings);
    EXPECT_EQ(presenter.choosers.back().title, "Load watch table configuration");
    EXPECT_EQ(presenter.choosers.back().kind, DialogPresenter::ChooserKind::LoadFile);
    EXPECT_EQ(vs.getRoot(), "N");
    // N.nr is a register and is filtered out even though its parent is the root and is expanded:
    // the data types apply to children too.
    EXPECT_EQ(visibleNames(), "N|N.text") << "registers hidden";

    presenter.chosenFile = second.getFile();
    table.handleSettingsMenuResult(Table::ExportSettings);
    EXPECT_EQ(second.getFile().loadFileAsString(), text);
}

TEST_F(WatchTableTest, RestoringSettings)
{
    auto& vs = table.getViewSettings();
    // One entry is enough to tell the cases apart: Constants is shown or hidden depending on the
    // list in the JSON.
    vs.setDataTypes({"Constants"}, {2});

    struct Case
    {
        const char* json;
        const char* root;
        int numPinned;
        bool constantsShown;
    };

    // A missing key or one that isn't an array leaves the data types shown, whereas an array
    // without "Constants" hides them. A root that no node has is cleared. JSON that isn't an
    // object, like the last row, acts as an empty state.
    const Case cases[] = {
        {R"({"Root": "N", "PinnedEntries": ["a", "b"], "DataTypes": ["Constants"]})", "N", 2, true},
        {R"({"PinnedEntries": ["a"]})", "", 1, true},
        {R"({"Root": "gone", "DataTypes": "none"})", "", 0, true},
        {R"({"DataTypes": ["Other"]})", "", 0, false},
        {R"([1, 2])", "", 0, true},
    };

    for (const auto& c : cases)
    {
        // Adds an entry that none of the texts contains. The counts then show that restoring
        // replaces the list: the first case ends with 2 and not 3.
        vs.toggleInList("left over", Table::PinnedEntries);
        vs.restoreState(juce::JSON::parse(c.json));
        EXPECT_EQ(vs.getRoot(), c.root) << c.json << " (a root no node carries is cleared)";
        EXPECT_EQ(vs.getList(Table::PinnedEntries).size(), c.numPinned) << c.json;
        EXPECT_EQ(vs.getDataTypes()[0].shown, c.constantsShown) << c.json;
    }

    // broken text changes nothing and says why
    toggle("k", Table::PinnedEntries);

    // This way in is stricter than restoreState(): "[1]" and "\"text\"" can be parsed but aren't
    // settings objects, and they are refused instead of resetting the view.
    for (const auto* text : {"{\"Root\": ", "[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]", "[1]", "\"text\""})
    {
        juce::String error;
        EXPECT_FALSE(table.restoreSettingsFromText(text, error)) << text;
        EXPECT_TRUE(error.isNotEmpty()) << text;
        // The pinned k from before the loop has to survive each refused text, so the check comes
        // before anything is applied.
        EXPECT_EQ(vs.getList(Table::PinnedEntries), juce::StringArray("k")) << text;
    }

    // The import errors below open windows. Without a display the test ends here as skipped, after
    // the checks that need none.
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    const juce::TemporaryFile big(".json"), broken(".json");
    // Each blank is one byte, so the file is exactly one byte over the limit.
    ASSERT_TRUE(big.getFile().replaceWithText(
        juce::String::repeatedString(" ", static_cast<int>(Table::MaxSettingsFileBytes) + 1)));
    // The byte 0xff doesn't occur in valid UTF-8, while the rest is a well-formed object. It is
    // written as 12 raw bytes without a terminating zero, so no text conversion can alter it.
    const char bytes[] = {'{', '"', 'R', 'o', 'o', 't', '"', ':', '"', static_cast<char>(0xff), '"', '}'};
    ASSERT_TRUE(broken.getFile().replaceWithData(bytes, sizeof(bytes)));

    for (const auto& f : {big.getFile(), broken.getFile()})
    {
        presenter.chosenFile = f;
        table.importSettings();
        EXPECT_EQ(presenter.windows.back().title, "Load watch table configuration");
        EXPECT_EQ(presenter.windows.back().iconType, 3);
        EXPECT_EQ(vs.getList(Table::PinnedEntries), juce::StringArray("k"));
    }

    // One window for each of the two files, so neither error is reported twice.
    EXPECT_EQ(presenter.windows.size(), 2u);
}

TEST_F(WatchTableTest, RefreshRates)
{
    test::ScriptedDialogPresenter presenter;

    // the list sub-menu's items: "+" when ticked, "-" when disabled
    auto listItems = [&]
    {
        juce::StringArray items;

        // The handler records the items and returns 0, which stands for no choice. It writes to
        // the local array, so menus in this test are shown through this helper.
        presenter.onMenu = [&](const juce::PopupMenu& m)
        {
            for (juce::PopupMenu::MenuItemIterator it(m, true); it.next();)
            {
                const auto& item = it.getItem();

                // A list rate has the id of its interval plus 1, and a value rate has the interval
                // itself: 1001 refreshes the list every 1000 ms, while 2000 reads the values every
                // 2000 ms. The remainder of 1 picks the list items out of both sub-menus.
                if (item.itemID == Table::ListOnlyOnCompilation || (item.itemID > 50 && item.itemID % 10 == 1))
                    items.add(juce::String(item.itemID) + (item.isTicked ? "+" : "") + (item.isEnabled ? "" : "-"));
            }

            return 0;
        };

        table.showSettingsMenu();
        return items.joinIntoString(" ");
    };

    EXPECT_EQ(table.getValueInterval(), 500);
    EXPECT_EQ(table.getListDivider(), 0);
    // The list can't refresh more often than the values, so at 500 ms the items for 50 and 100 are
    // disabled. The divider is 0 and the item for compilations carries the tick.
    EXPECT_EQ(listItems(), "49+ 51- 101- 501 1001 2001 10001");

    table.handleSettingsMenuResult(1001);
    // The list has no timer of its own: 1000 ms at a value interval of 500 means each second tick,
    // so the divider is 2.
    EXPECT_EQ(table.getListDivider(), 2);
    EXPECT_EQ(table.getTimerInterval(), 500);
    EXPECT_EQ(listItems(), "49 51- 101- 501 1001+ 2001 10001");

    table.handleSettingsMenuResult(2000);
    EXPECT_EQ(table.getValueInterval(), 2000);
    EXPECT_EQ(table.getListDivider(), 2) << "the list now refreshes every 4000 ms";
    // The divider stays when the value interval changes. Twice 2000 is 4000, for which there is no
    // item, so none is ticked.
    EXPECT_EQ(listItems(), "49 51- 101- 501- 1001- 2001 10001");

    table.handleSettingsMenuResult(50);
    // The same divider now gives 2 times 50, or 100 ms, so 101 gets the tick, and the rates that
    // were too fast before are available again.
    EXPECT_EQ(listItems(), "49 51 101+ 501 1001 2001 10001");

    table.handleSettingsMenuResult(Table::ListOnlyOnCompilation);
    // A divider of 0 stands for no rebuild on ticks.
    EXPECT_EQ(table.getListDivider(), 0);

    // the list is rebuilt every divider-th tick
    table.handleSettingsMenuResult(101);
    ASSERT_EQ(table.getListDivider(), 2);
    run("var added = 1;");
    // The engine now lists the new variable, but the table doesn't read that list yet. The
    // callback is run by hand: the first tick refreshes values and the second, with a divider of
    // 2, rebuilds the rows.
    processor->getScriptEngine()->rebuildDebugRows();
    table.timerCallback();
    EXPECT_EQ(node("added"), nullptr);
    table.timerCallback();
    EXPECT_NE(node("added"), nullptr);
}

TEST_F(WatchTableTest, TheContextMenu)
{
    test::ScriptedDialogPresenter presenter;
    juce::StringArray items;

    // Records the ids of each menu, with "-" for disabled and "+" for ticked items. Entries with
    // id 0 are no commands and are left out. The answer is read when the menu is shown, so it can
    // be changed between calls.
    presenter.onMenu = [&](const juce::PopupMenu& m)
    {
        items.clear();

        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().itemID != 0)
                items.add(juce::String(it.getItem().itemID) + (it.getItem().isEnabled ? "" : "-") +
                          (it.getItem().isTicked ? "+" : ""));

        return presenter.menuAnswer;
    };

    // nothing selected, a plain value under the mouse
    table.showContextMenu(rowOf("k"), eventOnRow(rowOf("k")));
    // The row under the mouse isn't enough for these commands: without a selected row each of them
    // is disabled.
    EXPECT_EQ(items.joinIntoString(" "), "10000- 10001- 1010- 1011- 1000- 1001-");

    // pinning the selected rows
    table.getTable().selectRow(rowOf("k"));
    // The last argument keeps the rows already selected, so k and r are both pinned by one
    // command. The selection is cleared afterwards.
    table.getTable().selectRow(rowOf("r"), false, false);
    presenter.menuAnswer = Table::PinValue;
    table.showContextMenu(rowOf("k"), eventOnRow(rowOf("k")));
    EXPECT_EQ(table.getViewSettings().getList(Table::PinnedEntries), juce::StringArray({"k", "r"}));
    EXPECT_EQ(table.getTable().getNumSelectedRows(), 0);

    table.getTable().selectRow(rowOf("k"));
    presenter.menuAnswer = 0;
    table.showContextMenu(rowOf("k"), eventOnRow(rowOf("k")));
    // 1010 is ticked because k is pinned by now, and 1011 is enabled because there is something to
    // clear. 1001 stays disabled since no entry is logged, and 10000 because a plain number has no
    // view.
    EXPECT_EQ(items.joinIntoString(" "), "10000- 10001 1010+ 1011 1000 1001-");

    presenter.menuAnswer = Table::ClearPinned;
    table.showContextMenu(rowOf("k"), eventOnRow(rowOf("k")));
    EXPECT_TRUE(table.getViewSettings().getList(Table::PinnedEntries).isEmpty());

    // "View in popup" hands the broadcaster's view to the popup function
    std::unique_ptr<juce::Component> shown;
    juce::Point<int> shownAt;
    table.setPopupFunction(
        [&](Table&, juce::Point<int> p, juce::Component* c)
        {
            // The popup function receives a plain pointer and has to take ownership of the
            // component, which the unique_ptr does here.
            shown.reset(c);
            shownAt = p;
        });

    const int bcRow = rowOf("bc");
    table.getTable().selectRow(bcRow);
    presenter.menuAnswer = Table::ViewInPopup;
    table.showContextMenu(bcRow, eventOnRow(bcRow));
    EXPECT_EQ(items[0], "10000");
    auto* display = dynamic_cast<ScriptingObjects::ScriptBroadcaster::Display*>(shown.get());
    ASSERT_NE(display, nullptr);
    // The view carries the expression and not just the object, so it can look the object up again
    // later.
    EXPECT_EQ(display->getExpression(), "bc");
    // The popup is placed at half the table's width and 16 pixels below the event's height,
    // independent of where the mouse is across the row.
    EXPECT_EQ(shownAt, juce::Point<int>(table.getTable().getWidth() / 2, eventOnRow(bcRow).y + 16));

    presenter.menuAnswer = Table::SetAsRoot;
    table.showContextMenu(bcRow, eventOnRow(bcRow));
    EXPECT_EQ(table.getViewSettings().getRoot(), node("bc")->name);
}

TEST_F(WatchTableTest, TheWheelTooltipsAndTheEscapeKey)
{
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::MouseWheelDetails down{0.0f, -1.0f, false, false, false};
    const juce::MouseWheelDetails up{0.0f, 1.0f, false, false, false};

    table.setFontSize(14.7f);
    // 14.7 divided by 0.7 is 21, a whole row height, so the steps below start from a known number
    // without rounding.
    ASSERT_EQ(table.getTable().getRowHeight(), 21);
    table.mouseWheelMove(eventAt({10, 10}, ctrl), down);
    EXPECT_EQ(table.getTable().getRowHeight(), 24);
    table.mouseWheelMove(eventAt({10, 10}, ctrl), up);
    EXPECT_EQ(table.getTable().getRowHeight(), 25);
    table.mouseWheelMove(eventAt({10, 10}), up);
    EXPECT_EQ(table.getTable().getRowHeight(), 25) << "only with the command key";

    // Many more steps than needed, to show that the row height ends at 60 instead of growing
    // further.
    for (int i = 0; i < 50; ++i)
        table.mouseWheelMove(eventAt({10, 10}, ctrl), up);

    EXPECT_EQ(table.getTable().getRowHeight(), 60);

    // a long value gets a hover text after 800 ms, a short one none
    table.setFontSize(14.7f);
    run("v = 'a long text that does not fit into the value column of the table, not by far';");
    table.updateValues();

    // A hover text depends on the cell under the mouse, so the events are aimed at the middle of
    // the value column.
    auto cellCentre = [&](int row)
    { return table.getTable().getCellPosition(Table::ValueColumn, row, true).getCentre(); };

    table.mouseMove(eventAt(cellCentre(rowOf("k"))));
    EXPECT_EQ(table.getHoverTooltip(), nullptr);

    const int vRow = rowOf("v");
    table.mouseMove(eventAt(cellCentre(vRow)));
    // The hover text is made as soon as the mouse enters the cell but stays invisible until its
    // delay is over. Both states are checked, in this order.
    ASSERT_NE(table.getHoverTooltip(), nullptr);
    EXPECT_FALSE(table.getHoverTooltip()->visible);
    // Waits for the condition with the message loop running, since a blocked message thread would
    // keep the timer from firing.
    EXPECT_TRUE(loopUntil([&] { return table.getHoverTooltip()->visible; }));
    EXPECT_EQ(table.getHoverTooltip()->row, vRow);
    EXPECT_EQ(table.getHoverTooltip()->columnId, Table::ValueColumn);

    table.getTable().selectRow(0);
    // Escape clears the selection but returns false, so the key is passed on and a parent
    // component can react to it too.
    EXPECT_FALSE(table.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(table.getTable().getNumSelectedRows(), 0);
}

TEST_F(WatchTableTest, APictureOfTheTable)
{
    // Sets up the states a row can have before drawing: opened, pinned, logged, selected and
    // changed. v has to change before updateValues(), which sets its mark.
    table.mouseDown(eventOnRow(rowOf("N"), 10));
    toggle("r", Table::PinnedEntries);
    toggle("r", Table::LoggedEntries);
    table.getTable().selectRow(rowOf("k"));
    run("v = 2.5;");
    table.updateValues();

    const auto img = test::renderOnBlack(table, "watch-table.png");

    // the top bar left of the search icon and the list area below the rows
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colour(0xff353535));
    // The point lies 12 pixels from the right edge and 2 from the bottom, below the last row. A
    // difference of 3 is allowed, so a red value from 35 to 41 passes.
    EXPECT_NEAR(img.getPixelAt(table.getWidth() - 12, table.getHeight() - 2).getRed(), 0x26, 3);
}

// Compiles on the script thread while the table refreshes and two views
// tick on the message thread: views find their objects again after each
// compilation, and no read meets a compile (ThreadSanitizer).
TEST_F(WatchTableTest, RecompilingWhileTheTableAndTwoViewsRefresh)
{
    auto* bc = dynamic_cast<ScriptingObjects::ScriptBroadcaster*>(constant("bc").getObject());
    auto* stack = dynamic_cast<fixobj::Stack*>(constant("stack").getObject());
    ASSERT_NE(bc, nullptr);
    ASSERT_NE(stack, nullptr);
    // The views find their objects by this expression. A compilation makes new objects, so a
    // pointer alone would not lead to them.
    bc->expressionText = "bc";
    stack->expressionText = "stack";

    ScriptingObjects::ScriptBroadcaster::Display display(bc, processor);
    fixobj::Stack::Viewer viewer(stack, nullptr, &mc, processor);
    // Stops the timers of both views, so they tick where the loop below calls them and the number
    // of reads doesn't depend on the timers.
    display.stop();
    viewer.stop();

    constexpr int numCompiles = 200;
    std::atomic<int> compiled{0};
    auto& pool = mc.getJavascriptThreadPool();

    std::thread pusher(
        [&]
        {
            for (int i = 0; i < numCompiles; ++i)
            {
                pool.pushCompilationForModule(processor,
                                              [&compiled](Processor* p)
                                              {
                                                  dynamic_cast<JavascriptProcessor*>(p)->compileScript(
                                                      [&compiled](const JavascriptProcessor::SnippetResult&)
                                                      { ++compiled; });
                                                  return SafeFunctionCall::done;
                                              });

                // one compile at a time: a compile's follow-up on the message
                // thread and the next compile do not run side by side
                while (compiled < i + 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    auto lastRefresh = juce::Time::getMillisecondCounter();
    const auto deadline = lastRefresh + 60000;

    while (compiled < numCompiles && juce::Time::getMillisecondCounter() < deadline)
    {
        runMessageLoop(5);

        // The table is refreshed at most every 50 ms, while the views tick in each round of about
        // 5 ms, so reads fall at many different points of a compilation.
        if (juce::Time::getMillisecondCounter() - lastRefresh >= 50)
        {
            lastRefresh = juce::Time::getMillisecondCounter();
            table.updateValues();
        }

        display.timerCallback();
        viewer.refresh();
    }

    pusher.join();
    ASSERT_EQ(compiled.load(), numCompiles);
    // Delivers the messages of the last compilation first, so the final tick of both views finds
    // the newest objects.
    runMessageLoop(50);
    display.timerCallback();
    viewer.refresh();

    // Compared with the object looked up by name now. The bc and stack pointers from the start
    // belong to the first compilation and must not be used any more.
    EXPECT_EQ(display.getObject(), dynamic_cast<DebugableObjectBase*>(constant("bc").getObject()));
    EXPECT_NE(display.getObject(), nullptr);
    EXPECT_EQ(viewer.getObject(), dynamic_cast<DebugableObjectBase*>(constant("stack").getObject()));
    // The stack was made with createStack(3), and the viewer has one row for each of its three
    // places, used or not.
    EXPECT_EQ(viewer.getNumRows(), 3);
    EXPECT_NE(node("bc"), nullptr);
}

// Object and array values open their JSON in a popup; a double click on a
// script component's row selects it in the interface editor, but not from
// inside a module-bound panel.
TEST_F(WatchTableTest, ValueRowsShowTheirJSONAndSelectTheirComponent)
{
    // Appended to the usual script, so its rows remain and the three new constants follow them.
    compileWatched(juce::String(watchedScript) + "const var list = [1, 2, {a: 3}];"
                                                 "const var knob = Content.addKnob('Knob1', 0, 0);"
                                                 "const var other = Content.addKnob('Knob2', 0, 50);");
    table.rebuildLines();
    runMessageLoop(20);

    test::ScriptedDialogPresenter presenter;
    presenter.menuAnswer = Table::ViewInPopup;
    std::unique_ptr<juce::Component> shown;
    table.setPopupFunction([&](Table&, juce::Point<int>, juce::Component* c) { shown.reset(c); });

    const struct
    {
        const char *row, *name, *contains;
    } cases[] = {{"list", "Show Array: list", "\"a\": 3"},
                 {"self", "Show Object: self", "\"me\": \"(circular reference)\""}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        const int row = rowOf(c.row);
        ASSERT_GE(row, 0);
        // Drops the previous popup, so a case that opens none can't succeed with the editor of the
        // case before.
        shown = nullptr;
        table.showContextMenu(row, eventOnRow(row));
        auto* editor = dynamic_cast<JSONEditor*>(shown.get());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getName(), c.name);
        EXPECT_EQ(editor->getBounds().getWidth(), 500);
        EXPECT_EQ(editor->getBounds().getHeight(), 500);
        // The object that holds itself is written with a text in place of the inner reference,
        // otherwise its JSON would have no end.
        EXPECT_TRUE(editor->getDocument().getAllContent().contains(c.contains))
            << editor->getDocument().getAllContent();
    }

    // a plain number has nothing to show
    shown = nullptr;
    table.showContextMenu(rowOf("k"), eventOnRow(rowOf("k")));
    EXPECT_EQ(shown, nullptr);

    auto* broadcaster = mc.getScriptComponentEditBroadcaster();
    ASSERT_NE(broadcaster, nullptr);
    auto* knob = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(constant("knob").getObject());
    ASSERT_NE(knob, nullptr);

    auto doubleClickOn = [&](const juce::String& name)
    {
        // The row is looked up for each double click, and the same row is selected and clicked, as
        // a real double click would do.
        table.getTable().selectRow(rowOf(name));
        table.mouseDoubleClick(eventOnRow(rowOf(name)));
    };

    // inside a module-bound panel nothing is selected
    {
        FloatingTile tile(&mc, nullptr, {});
        auto* panel = new test::ProbeBoundPanel(&tile);
        tile.setNewContent(panel);
        // The table becomes a child of the panel, so the double click can find the panel among its
        // parents.
        panel->addAndMakeVisible(table);
        doubleClickOn("knob");
        EXPECT_EQ(broadcaster->getNumSelected(), 0);
        // The table belongs to the fixture and outlives the tile. It is also taken out so that the
        // next double click happens outside a bound panel.
        panel->removeChildComponent(&table);
    }

    auto* other = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(constant("other").getObject());
    ASSERT_NE(other, nullptr);
    // Another component is selected beforehand. A count of 1 with knob as the first then shows
    // that the double click replaces the selection and doesn't add to it.
    broadcaster->selectComponent(other, false);
    doubleClickOn("knob");
    ASSERT_EQ(broadcaster->getNumSelected(), 1);
    EXPECT_EQ(broadcaster->firstSelected(), knob);

    // a row of a plain value changes no selection
    doubleClickOn("k");
    // The value of k is the number 7 and no component, so knob stays selected: the selection isn't
    // cleared either.
    EXPECT_EQ(broadcaster->getNumSelected(), 1);
}

} // namespace
} // namespace runa

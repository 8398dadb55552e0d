/*
 * Checks the dialog table at three levels: static parsing of column and item text, a live table
 * built from page JSON, and the pixels it draws. makeTable builds a page with six rows of two
 * columns and splices in the properties under test. The tests then act on the table through
 * sendEvent, row selection or mouse events on its cells, and read back the stored value, the
 * callback events or a painted image. A filter function is bound by name after the page exists, so
 * postInit is called to apply it.
 */
#include "dialogs/Table.h"

#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

using factory::Table;

// Widths are worked out for a table 400 wide: 50% gives 200, 5 is raised to 10, 2000 is cut to
// 1000 and no width gives 100. The minimum defaults to 30 but does not lift the width, as the 10
// shows. A negative maximum becomes -1, quotes protect a semicolon in a name and the unknown color
// key is skipped.
TEST(TableColumnsTest, ColumnLinesAndLimits)
{
    struct Case
    {
        const char* line;
        juce::String name;
        int width, minWidth, maxWidth;
    };

    const Case cases[] = {{"name:Title; width: 50%", "Title", 200, 30, -1},
                          {"width: 5", "", 10, 30, -1},
                          {"min-width: 2000; max-width: -5", "", 100, 1000, -1},
                          {"name: 'a;b'; width: 2000; color: red", "a;b", 1000, 30, -1},
                          {"", "", 100, 30, -1}};

    for (const auto& c : cases)
    {
        const auto info = Table::parseColumn(c.line, 400);
        EXPECT_EQ(info.name, c.name) << c.line;
        EXPECT_EQ(info.width, c.width) << c.line;
        EXPECT_EQ(info.minWidth, c.minWidth) << c.line;
        EXPECT_EQ(info.maxWidth, c.maxWidth) << c.line;
    }
}

TEST(TableColumnsTest, ItemsParseAndPrintBack)
{
    const auto rows = Table::parseItems("a | b\nc | d\n");
    ASSERT_EQ(rows.size(), 3) << "a trailing line break adds an empty row";
    EXPECT_EQ(rows[1][1].toString(), "d");
    EXPECT_EQ(rows[2].getArray()->size(), 0);
    EXPECT_EQ(Table::parseItems("\"x | y\" | z")[0].getArray()->size(), 2);

    // Each cell is followed by a separator, the last one too, so printing does not give back the
    // exact input. Text passes through unchanged and a number gives an empty string.
    EXPECT_EQ(Table::itemsToText(juce::var(Table::parseItems("a | b"))), "a | b | \n");
    EXPECT_EQ(Table::itemsToText("kept"), "kept");
    EXPECT_EQ(Table::itemsToText(5), "");
}

class TableTest : public test::DialogFixture
{
protected:
    // extra follows the last property inside the object, so it must start with a comma or be
    // empty. A second call builds a new page: use the table it returns, not the earlier one.
    Table& makeTable(const juce::String& extra)
    {
        makePage(
            R"([{"Type": "Table", "ID": "t", "Columns": "name:A\nname:B", "Items": "a | 1\nb | 2\nc | 3\nd | 4\ne | 5\nf | 6")" +
                extra + "}]",
            "{}", "Dark", "table { color: #fff; font-size: 16px; text-align: center; }");
        auto* t = find<Table>("t");
        EXPECT_NE(t, nullptr);
        return *t;
    }

    juce::Array<juce::var> events;
};

TEST_F(TableTest, CellsEventsAndValueModes)
{
    auto& t = makeTable(R"(, "Code": "{BIND::onEvent}")");
    state->setCustomFunction("onEvent",
                             [this](const juce::var::NativeFunctionArgs& a)
                             {
                                 events.add(a.arguments[1]);
                                 return juce::var();
                             });

    EXPECT_EQ(t.getNumRows(), 6);
    EXPECT_EQ(t.listBox.getHeader().getNumColumns(true), 2);
    // Columns count from 1 and rows from 0: column 2 of row 1 is the 2 of "b | 2". There is no
    // column 3, which gives an empty text.
    EXPECT_EQ(t.getCellText(2, 1), "2");
    EXPECT_EQ(t.getCellText(3, 1), "");

    // a single click without "SelectOnClick" writes nothing but reports
    t.sendEvent(0, 1, 1);
    EXPECT_TRUE(value("t").isVoid());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]["eventType"].toString(), "click");

    // The third argument is the number of clicks; two make a dblclick, which stores row 3 as the
    // value.
    t.sendEvent(2, 3, 2);
    EXPECT_EQ(static_cast<int>(value("t")), 3);
    EXPECT_EQ(events[1]["eventType"].toString(), "dblclick");
    EXPECT_EQ(static_cast<int>(events[1]["originalRow"]), 3);

    // clicking the background deselects and clears the source row
    t.listBox.selectRow(2);
    EXPECT_EQ(t.getLastSourceRow(), 2);
    t.listBox.deselectAllRows();
    EXPECT_EQ(t.getLastSourceRow(), -1);
    EXPECT_EQ(events.getLast()["eventType"].toString(), "select");

    auto& other = makeTable(R"(, "ValueMode": "Other", "Code": "{BIND::onEvent}")");
    events.clear();
    other.sendEvent(2, 1, 1);
    EXPECT_TRUE(value("t").isVoid());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TableTest, FiltersKeepTheSelectionBySourceRow)
{
    int minimum = 4;
    auto& t = makeTable(R"(, "FilterFunction": "{BIND::filter}", "EmptyText": "Nothing here")");
    state->setCustomFunction("filter", [&](const juce::var::NativeFunctionArgs& a)
                             { return juce::var(static_cast<int>(a.arguments[0]) >= minimum); });

    // The filter gets the source row and accepts 4 and 5, so "e" is the first row shown. The
    // lambda reads minimum by reference, which lets each later postInit filter with a new limit.
    t.postInit();
    EXPECT_EQ(t.getNumRows(), 2);
    EXPECT_EQ(t.getCellText(1, 0), "e");

    // shown row 1 is source row 5; a wider filter shows it at position 5
    t.listBox.selectRow(1);
    EXPECT_EQ(t.getLastSourceRow(), 5);
    minimum = 0;
    t.postInit();
    EXPECT_EQ(t.getNumRows(), 6);
    EXPECT_EQ(t.listBox.getSelectedRow(), 5);

    // Only source row 5 is left, now shown at position 0; the selection follows it there.
    minimum = 5;
    t.postInit();
    EXPECT_EQ(t.listBox.getSelectedRow(), 0);

    // refusing every row paints the empty text
    minimum = 100;
    t.postInit();
    EXPECT_EQ(t.getNumRows(), 0);

    auto paintTable = [&]
    {
        juce::Image img(juce::Image::ARGB, t.getWidth(), t.getHeight(), true);
        juce::Graphics g(img);
        t.paintEntireComponent(g, false);
        return img;
    };

    const auto withText = paintTable();
    // The text is the one thing changed between the two images, so differing pixels must come from
    // it.
    t.getInfoObject().getDynamicObject()->setProperty("EmptyText", "");
    const auto without = paintTable();

    int differing = 0;

    for (int y = 0; y < withText.getHeight(); ++y)
        for (int x = 0; x < withText.getWidth(); ++x)
            differing += withText.getPixelAt(x, y) != without.getPixelAt(x, y) ? 1 : 0;

    EXPECT_GT(differing, 20);
}

TEST_F(TableTest, AnUnboundFilterShowsEveryRow)
{
    auto& t = makeTable(R"(, "FilterFunction": "{BIND::missing}")");
    EXPECT_EQ(t.getNumRows(), 6);
}

TEST_F(TableTest, ACellClickTakesOneSelectionStep)
{
    auto& t = makeTable(R"(, "Multiline": true)");
    // Cell components exist only for rows on screen, so the table needs a size and an update
    // before any can be clicked.
    t.setSize(400, 300);
    t.listBox.updateContent();
    test::runMessages(20);

    auto click = [&t](int row, juce::ModifierKeys mods)
    {
        auto* cell = t.listBox.getCellComponent(1, row);
        ASSERT_NE(cell, nullptr) << row;
        const juce::Point<float> p(2.0f, 2.0f);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent down(source, p, mods.withFlags(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, cell, cell, now, p, now, 1, false);
        const juce::MouseEvent up(source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, cell, cell, now, p, now, 1, false);
        cell->mouseDown(down);
        cell->mouseUp(up);
    };

    auto selected = [&t]
    {
        juce::StringArray rows;

        for (int i = 0; i < t.getNumRows(); ++i)
            if (t.listBox.isRowSelected(i))
                rows.add(juce::String(i));

        return rows.joinIntoString(",");
    };

    const auto command = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);

    // A command click toggles one row: 3 goes on, then off again, and a second selection step for
    // the same click would cancel the first. Shift extends from the last clicked row 0 to 2, and a
    // plain click leaves only its own row.
    const std::tuple<int, juce::ModifierKeys, const char*> steps[] = {
        {1, {}, "1"}, {3, command, "1,3"}, {3, command, "1"}, {1, command, ""},
        {0, {}, "0"}, {2, shift, "0,1,2"}, {1, {}, "1"},
    };

    for (const auto& [row, mods, expected] : steps)
    {
        click(row, mods);
        EXPECT_EQ(selected(), expected) << "row " << row;
    }
}

// The bright template's tables read: header captions and cells stand out
// from what they are drawn on.
TEST_F(TableTest, TheBrightTemplatesTableIsReadable)
{
    makePage(
        R"([{"Type": "Table", "ID": "t", "Columns": "name:Instrument\nname:Bank", "Items": "Violin | 1\nCello | 2"}])",
        "{}", "Bright");
    auto* t = find<Table>("t");
    ASSERT_NE(t, nullptr);
    test::runMessages(30);

    const auto img = runa::test::renderOnBlack(*dialog, "multipage_bright_table.png");
    const auto area = dialog->getLocalArea(&t->listBox, t->listBox.getLocalBounds());

    // the largest brightness step from the background inside the first
    // column of a band (its edges and the column lines left out)
    const int firstColumn = t->listBox.getHeader().getColumnWidth(1);

    // Takes the pixel 4 from the left edge at half height as background and returns the largest
    // brightness difference from it, on a scale of 0 to 1.
    auto contrast = [&](int top, int bottom)
    {
        const auto base = img.getPixelAt(area.getX() + 4, (top + bottom) / 2).getPerceivedBrightness();
        float most = 0.0f;

        for (int y = top + 3; y < bottom - 3; ++y)
            for (int x = area.getX() + 6; x < area.getX() + firstColumn - 6; ++x)
                most = juce::jmax(most, std::abs(img.getPixelAt(x, y).getPerceivedBrightness() - base));

        return most;
    };

    const int headerBottom = area.getY() + t->listBox.getHeaderHeight();
    EXPECT_GT(contrast(area.getY(), headerBottom), 0.35f) << "the captions";
    EXPECT_GT(contrast(headerBottom, headerBottom + t->listBox.getRowHeight()), 0.35f) << "the first row";
}

} // namespace
} // namespace runa::multipage

/*
 * Feeds a table model with rows, columns and a callback that live in a script engine, then checks
 * what comes back to the script. Clicks and key presses go in through direct calls on the model or
 * its key listener, and the resulting events are delivered later on the message loop, where the
 * script callback pushes them into its "events" array. The tests therefore pump the loop until the
 * expected count is there and read the array back by evaluating script expressions. Column ids
 * passed with clicks and sorting start at 1, while getCellValue takes a column index from 0.
 * Wherever a list box is used, it is detached from the model before the test ends.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "frontend/LockHelpers.h"
#include "scripting/graphics/ScriptTableListModel.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"

namespace runa
{
namespace
{

class TableModelTest : public test::ScriptModuleTest
{
protected:
    // The script globals "events", "rows" and "columns" are what the helpers below look up by
    // name. The levels 3, 1, 2 are deliberately unsorted, so a sort by level gives b, c, a and
    // cannot be mistaken for the input order.
    void SetUp() override
    {
        const auto r = compile("var events = []; function onCell(e) { events.push(e); }"
                               "var rows = [{name: 'a', level: 3}, {name: 'b', level: 1}, {name: 'c', level: 2}];"
                               "var columns = [{ID: 'name', Label: 'Name', Width: 80},"
                               "               {ID: 'level', Label: 'Level', Width: 60, MinWidth: 0}];");
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    juce::var value(const juce::String& expression)
    {
        // The script lock is held for the whole evaluation, so reading or changing script
        // variables from the test does not overlap with a callback that runs under the same lock.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    ScriptTableListModel::Ptr makeModel(bool multiColumn)
    {
        // The raw object is reference counted and becomes owned by the juce::var that wraps it in
        // the constructor call below, so it needs no delete.
        auto* metadata = new juce::DynamicObject();
        metadata->setProperty("MultiColumnMode", multiColumn);
        metadata->setProperty("Sortable", true);
        ScriptTableListModel::Ptr m = new ScriptTableListModel(processor, juce::var(metadata));
        m->setTableColumns(value("columns"));
        m->setRowData(value("rows"));
        m->setCallback(value("onCell"));
        return m;
    }

    int numEvents() { return static_cast<int>(value("events.length")); }

    // Stops as soon as the count is reached and gives up after 100 rounds, so a lost event ends in
    // a failed expectation instead of a hang. Surplus events are not noticed here, which is why
    // callers pump the loop a little longer before they compare the exact count.
    void waitForEvents(int count)
    {
        for (int i = 0; i < 100 && numEvents() < count; ++i)
            runMessageLoop(10);
    }

    // Builds a single click without drag, modifiers or position. The row and column are handed to
    // cellClicked as separate arguments, so the coordinates can stay at zero.
    static juce::MouseEvent click(juce::Component& c)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false);
    }
};

TEST_F(TableModelTest, AClickOnATextCellQueuesOneEventWithTheRow)
{
    auto model = makeModel(false);
    juce::TableListBox table;
    table.setSize(140, 100);
    model->setup(&table);
    EXPECT_EQ(table.getHeader().getNumColumns(true), 2);
    // The header knows its columns by id, so 2 is the second column, "level", with its Width of
    // 60.
    EXPECT_EQ(table.getHeader().getColumnWidth(2), 60);
    EXPECT_EQ(model->getNumRows(), 3);

    model->cellClicked(1, 1, click(table));
    waitForEvents(1);
    // An unwanted second event would arrive in this extra time and break the exact count below.
    runMessageLoop(30);

    ASSERT_EQ(numEvents(), 1);
    EXPECT_EQ(value("events[0].Type").toString(), "Click");
    EXPECT_EQ(static_cast<int>(value("events[0].rowIndex")), 1);
    EXPECT_EQ(value("events[0].columnID").toString(), "name");
    // The event carries the whole row object as its value, not just the text of the cell, so the
    // name is read through it.
    EXPECT_EQ(value("events[0].value.name").toString(), "b");

    // cells outside the rows or columns stay empty and send nothing
    EXPECT_TRUE(model->getCellValue(7, 0).isVoid());
    EXPECT_TRUE(model->getCellValue(0, 5).isVoid());
    // Row 9 of 3 must be ignored. There is no event to wait for, so the loop simply runs for a
    // fixed time and the count has to stay at 1.
    model->cellClicked(9, 1, click(table));
    runMessageLoop(30);
    EXPECT_EQ(numEvents(), 1);
    // A list box keeps a plain pointer to its model, so the link is cut while both objects still
    // exist.
    table.setModel(nullptr);
}

// In multi-column mode, clicks that arrive before the message loop runs again are merged into one
// event, and the latest click replaces the earlier ones.
TEST_F(TableModelTest, MultiColumnClicksOfOneTurnComeOnce)
{
    auto model = makeModel(true);
    juce::TableListBox table;
    table.setSize(140, 100);
    model->setup(&table);

    // The loop must not run between these three calls, otherwise the first click could be
    // delivered on its own and the count would be higher than 1.
    model->cellClicked(0, 1, click(table));
    model->cellClicked(1, 2, click(table));
    model->cellClicked(2, 2, click(table));
    waitForEvents(1);
    runMessageLoop(50);

    ASSERT_EQ(numEvents(), 1);
    EXPECT_EQ(static_cast<int>(value("events[0].rowIndex")), 2) << "the last one";
    EXPECT_EQ(value("events[0].columnID").toString(), "level");
    table.setModel(nullptr);
}

TEST_F(TableModelTest, RowsAreCopiesAndSortingKeepsTheOriginalIndex)
{
    auto model = makeModel(false);

    // The script changes its own array after the model has taken the rows. The model must still
    // show "a" and three rows, since it works on its own copy.
    value("rows[0].name = 'changed'; rows.push({name: 'd', level: 0})");
    EXPECT_EQ(model->getCellValue(0, 0).toString(), "a");
    EXPECT_EQ(model->getNumRows(), 3);

    // Sorts forwards by column id 2, "level". The levels 3, 1, 2 become 1, 2, 3, so the display
    // order is b, c, a: display row 0 was row 1 of the input, display row 2 was row 0, and display
    // row 5 does not exist and gives -1.
    model->sortOrderChanged(2, true);
    EXPECT_EQ(model->getCellValue(0, 0).toString(), "b");
    EXPECT_EQ(model->getOriginalRowIndex(0), 1);
    EXPECT_EQ(model->getOriginalRowIndex(2), 0);
    EXPECT_EQ(model->getOriginalRowIndex(5), -1);

    // a comparator that contradicts itself leaves every row in the table
    const auto r = compile("var flip = 0; function sorter(a, b) { flip = 1 - flip; return flip ? -1 : 1; }");
    ASSERT_TRUE(r.r.wasOk());
    // The answer of this comparator alternates between -1 and 1 whatever the two rows are, so it
    // defines no valid order. A sort that relies on a consistent comparator could lose or repeat
    // rows, or read past the end.
    model->setSortFunction(value("sorter"));
    model->sortOrderChanged(1, false);
    juce::StringArray names;

    for (int i = 0; i < 3; ++i)
        names.add(model->getCellValue(i, 0).toString());

    // No particular order can be expected from such a comparator, so the names are sorted first.
    // The comparison then proves that each row is there exactly once.
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "a,b,c");
}

TEST_F(TableModelTest, SetValueForTheClickedCellSendsNothingAndKeysSendTheirEvent)
{
    auto* metadata = new juce::DynamicObject();
    metadata->setProperty("ProcessSpaceKey", true);
    ScriptTableListModel::Ptr model = new ScriptTableListModel(processor, juce::var(metadata));
    auto columns = value("columns");
    // The limit has to be in the column object before setTableColumns reads it. The Width of 60 is
    // then clipped to 40, which the header check below confirms.
    columns[1].getDynamicObject()->setProperty("MaxWidth", 40);
    model->setTableColumns(columns);
    model->setRowData(value("rows"));
    model->setCallback(value("onCell"));

    juce::TableListBox table;
    table.setSize(140, 100);
    model->setup(&table);
    EXPECT_EQ(table.getHeader().getColumnWidth(2), 40) << "Width clipped to MaxWidth";

    // This click makes row 2, column 1 the clicked cell, which is what causes the SetValue for the
    // same cell to be dropped.
    model->cellClicked(2, 1, click(table));
    waitForEvents(1);
    model->sendCallback(2, 1, 0, ScriptTableListModel::EventType::SetValue, juce::sendNotificationAsync);
    // An Undo for another row follows the silent SetValue so that there is a second event to wait
    // for. If SetValue had been sent too, the count would be 3, or events[1] would not be the
    // Undo.
    model->sendCallback(0, 1, 0, ScriptTableListModel::EventType::Undo, juce::sendNotificationAsync);
    waitForEvents(2);
    runMessageLoop(30);
    ASSERT_EQ(numEvents(), 2) << "the clicked cell's SetValue sent nothing";
    EXPECT_EQ(value("events[1].Type").toString(), "Undo");
    EXPECT_EQ(value("events[1].value.name").toString(), "a") << "the row object as value";

    // The key listener is built and called directly, so the test needs neither a window nor
    // keyboard focus. A true result means the key was used up, false lets it travel on.
    ScriptTableListModel::TableRepainter keys(&table, *model);
    EXPECT_TRUE(keys.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey), &table));
    waitForEvents(3);
    EXPECT_EQ(value("events[events.length - 1].Type").toString(), "SpaceKey");
    // The key event reports row 0, even though the last cell click named row 2.
    EXPECT_EQ(static_cast<int>(value("events[events.length - 1].rowIndex")), 0);
    EXPECT_FALSE(keys.keyPressed(juce::KeyPress('x'), &table));
    table.setModel(nullptr);
}

// The error names the entry that was refused: "SingleClick" is accepted before "Undo", so only
// "Undo" is reported. A known event that is not allowed here, an unknown name and a value that is
// no array have different messages.
TEST_F(TableModelTest, ValueCallbackTypesAreChecked)
{
    auto model = makeModel(false);

    struct Case
    {
        juce::var list;
        const char* error;
    };

    for (const auto& tc :
         {Case{juce::Array<juce::var>{"SingleClick", "Undo"}, "illegal event type for value callback: Undo"},
          Case{juce::Array<juce::var>{"3"}, "unknown event type: 3"}, Case{5, "event type list is not an array"},
          Case{juce::Array<juce::var>{"DoubleClick", "ReturnKey"}, ""}})
    {
        EXPECT_EQ(model->setEventTypesForValueCallback(tc.list).getErrorMessage(), tc.error);
    }
}

TEST_F(TableModelTest, CellComponentsCarryTheirRowAndGoWithTheirValue)
{
    auto* column = new juce::DynamicObject();
    column->setProperty("ID", "on");
    column->setProperty("Type", "Button");
    column->setProperty("Toggle", true);
    const auto r = compile("var events = []; function onCell(e) { events.push(e); }"
                           "var rows = [{on: true}, {on: false}];");
    // Compiling again replaces the rows of the fixture with two rows that have just the boolean
    // "on", the ID of the button column.
    ASSERT_TRUE(r.r.wasOk());

    ScriptTableListModel::Ptr model = new ScriptTableListModel(processor, {});
    model->setTableColumns(juce::Array<juce::var>{juce::var(column)});
    model->setRowData(value("rows"));
    model->setCallback(value("onCell"));

    // With no existing component passed in, the model creates one, and the caller owns it. Row 1
    // has "on" set to false, hence the untoggled button.
    std::unique_ptr<juce::Component> cell(model->refreshComponentForCell(1, 1, false, nullptr));
    auto* b = dynamic_cast<juce::ToggleButton*>(cell.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<int>(b->getProperties()["RowIndex"]), 1);
    EXPECT_FALSE(b->getToggleState());

    // The state is changed silently and the click handler is then called by hand, so the handler
    // runs once and finds the new state already in place.
    b->setToggleState(true, juce::dontSendNotification);
    b->onClick();
    waitForEvents(1);
    EXPECT_EQ(value("events[0].Type").toString(), "Button");
    EXPECT_TRUE(static_cast<bool>(model->getCellValue(1, 0))) << "the row takes the new value";

    // Release hands the component to the model, which deletes it because row 5 has no value.
    // Keeping it in the unique_ptr would delete it twice, and "b" must not be used after this
    // call.
    EXPECT_EQ(model->refreshComponentForCell(5, 1, false, cell.release()), nullptr)
        << "no value: the existing component is deleted";
}

/** A small interface: a filmstrip knob, two scripted toggles and a table. */
TEST_F(TableModelTest, ASmallInterfacePaints)
{
    const auto r =
        compile("const var laf = Content.createLocalLookAndFeel();"
                "laf.registerFunction('drawToggleButton', function(g, obj) {"
                "  var a = [0, 0, obj.area[2], obj.area[3]];"
                "  g.setColour(obj.value ? 0xFF3A6EA5 : 0xFF2B2B2B); g.fillRoundedRectangle(a, 4);"
                "  g.setColour(0xFFE8DCC0); g.setFont('Lato Bold', 14);"
                "  g.drawAlignedText(obj.text, a, 'centred'); });"
                "var events = []; function onCell(e) { events.push(e); }"
                "var rows = [{name: 'Violin', level: 3}, {name: 'Viola', level: 1}, {name: 'Cello', level: 2}];"
                "var columns = [{ID: 'name', Label: 'Name', Width: 100}, {ID: 'level', Label: 'Level', Width: 60}];");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    auto* object = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*>(value("laf").getObject());
    ASSERT_NE(object, nullptr);
    // The adapter lets ordinary JUCE components draw through the functions registered on the
    // script object. It is declared before the components that use it, so it is destroyed after
    // them.
    ScriptingObjects::ScriptedLookAndFeel::LocalLaf laf(object);

    // a 16-frame filmstrip of a knob, drawn frame 10 by the strip action
    juce::Image strip(juce::Image::ARGB, 64, 64 * 16, true);
    {
        juce::Graphics g(strip);

        for (int i = 0; i < 16; ++i)
        {
            // Frame i starts at y = 64 * i, and the 6 pixel margin leaves a disc 52 pixels wide.
            const auto frame = juce::Rectangle<float>(0.0f, 64.0f * static_cast<float>(i), 64.0f, 64.0f).reduced(6.0f);
            g.setColour(juce::Colour(0xff303030));
            g.fillEllipse(frame);
            g.setColour(juce::Colour(0xffe8dcc0));
            // Spreads the pointer evenly from -2.4 to 2.4 radians over the 16 frames. Frame 10
            // gives -2.4 + 4.8 * 10 / 15 = 0.8, so the line points up and to the right.
            const auto angle = -2.4f + 4.8f * static_cast<float>(i) / 15.0f;
            const auto c = frame.getCentre();
            g.drawLine(c.x, c.y, c.x + 22.0f * std::sin(angle), c.y - 22.0f * std::cos(angle), 3.0f);
        }
    }

    juce::Component root;
    root.setSize(360, 160);

    struct Knob : public juce::Component
    {
        juce::Image strip;
        void paint(juce::Graphics& g) override
        {
            // The offset is in strip pixels: 64 * 10 = 640 is the top of frame 10, and at scale 1
            // the 64 pixel high area shows just that frame.
            ScriptedDrawActions::drawImage(strip, getLocalBounds().toFloat(), 1.0f, 64 * 10).perform(g);
        }
    } knob;
    knob.strip = strip;
    root.addAndMakeVisible(knob);
    knob.setBounds(10, 10, 64, 64);

    juce::ToggleButton bow("Bow"), mute("Mute");
    bow.setToggleState(true, juce::dontSendNotification);

    for (auto* b : {&bow, &mute})
    {
        b->setLookAndFeel(&laf);
        root.addAndMakeVisible(b);
    }

    bow.setBounds(10, 90, 80, 26);
    mute.setBounds(10, 122, 80, 26);

    auto model = makeModel(false);
    model->setTableColours(juce::Colour(0xffe8dcc0), juce::Colour(0xff202020), juce::Colour(0xff3a3a3a),
                           juce::Colour(0xff101010));
    juce::TableListBox table;
    root.addAndMakeVisible(table);
    table.setBounds(110, 10, 240, 140);
    model->setup(&table);
    // Brings the rows up to date at once, so the snapshot does not depend on a later message loop
    // turn.
    table.updateContent();

    const auto img = root.createComponentSnapshot(root.getLocalBounds());
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("script_interface.png");
    // A JUCE file stream appends to a file that is already there, so an older picture has to go
    // first.
    file.deleteFile();
    {
        // The inner scope closes the stream and flushes the picture before the test continues.
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(img, out);
    }

    // The buttons start at (10, 90) and (10, 122), so both probes lie at (2, 10) inside their
    // button: below the rounded corner and left of the centred text, where the plain background
    // shows.
    EXPECT_EQ(img.getPixelAt(12, 100), juce::Colour(0xff3a6ea5)) << "the script drew the pressed toggle";
    EXPECT_EQ(img.getPixelAt(12, 132), juce::Colour(0xff2b2b2b));

    // The buttons let go of the local look while it still exists.
    for (auto* b : {&bow, &mute})
        b->setLookAndFeel(nullptr);

    table.setModel(nullptr);
    table.setLookAndFeel(nullptr);
}

} // namespace
} // namespace runa

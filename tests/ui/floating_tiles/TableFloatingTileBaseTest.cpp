/*
 * Checks the table panels for MIDI assignments and macro connections, the text conversion of range
 * sliders, and drawing from style sheets. The fixture compiles a two-knob script on a master chain
 * and shows a panel of the chosen type. Tests then change state through the controller handler,
 * the macro data or the cell components, and read it back from the other side. Rows, cells and
 * button clicks update through the message loop, so learn and refresh run it before the results
 * are read.
 */
#include "ui/floating_tiles/TableFloatingTileBase.h"

#include "css/ComponentSelectors.h"
#include "frontend/MacroSettings.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/css/StyledRoot.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FrontendMacroPanel.h"
#include "ui/floating_tiles/MidiLearnPanel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Range = juce::NormalisableRange<double>;

// Runs the message loop for 30 ms so that posted updates and clicks are delivered. Without it a
// test would read cells and button texts from before the change.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

/** A script with two knobs, one named for the host, on a controller with a
    master chain, and a table panel of the type on a root tile. */
struct TableFixture
{
    // The script is in the chain and compiled before the panel is made, so the knobs that
    // assignments refer to already exist.
    explicit TableFixture(const juce::Identifier& type) : tile(&mc, nullptr, {})
    {
        script = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(script, nullptr);
        // Attribute 0 is Knob1, which has a host name, and attribute 1 is Knob2, which has none;
        // the tests use the pair to compare both ways of naming a parameter.
        script->getSnippet(0)->replaceText("const var K = Content.addKnob('Knob1', 0, 0);"
                                           "K.set('pluginParameterName', 'Bow Pressure');"
                                           "const var L = Content.addKnob('Knob2', 0, 50);");
        script->compileScript([](const JavascriptProcessor::SnippetResult&) {});

        tile.setSize(500, 300);
        tile.setNewContent(type);
        table()->setBounds(0, 0, 500, 300);
    }

    TableFloatingTileBase* table() { return dynamic_cast<TableFloatingTileBase*>(tile.getCurrentPanel()); }

    MidiControllerAutomationHandler& handler() { return *mc.getMidiAutomationHandler(); }

    // Takes the same two steps as a user: the parameter waits for a controller, then the next
    // controller number is bound to it. assignController has no parameter argument, so
    // beginLearning must come first.
    void learn(int attribute, int cc, Range range)
    {
        handler().beginLearning(script, attribute, range, {}, -1);
        handler().assignController(cc, juce::sendNotification);
        runMessages();
    }

    // Makes the table match its row count and create the cell components, so call it before using
    // cell().
    void refresh()
    {
        table()->getTable().updateContent();
        runMessages();
    }

    // Gives null when the cell has no component or one of another type. The column comes first and
    // is a column id counted from 1, whereas getCellText takes the row first.
    template <typename T>
    T* cell(int column, int row)
    {
        return dynamic_cast<T*>(table()->getTable().getCellComponent(column, row));
    }

    // Declared before the tile, whose constructor takes its address, so the controller also
    // outlives the tile.
    test::MasterChainController mc;
    JavascriptMidiProcessor* script = nullptr;
    FloatingTile tile;
};

TEST(MidiLearnPanel, ShowsTheHeaderAndOneRowPerAssignment)
{
    TableFixture f(MidiLearnPanel::getPanelId());
    auto* t = f.table();
    ASSERT_NE(t, nullptr) << "registered in place of the placeholder";
    EXPECT_EQ(t->getName(), "MIDI Control List");

    auto& header = t->getTable().getHeader();
    ASSERT_EQ(header.getNumColumns(true), 5);
    const char* captions[] = {"CC #", "Parameter", "Inverted", "Min", "Max"};

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(header.getColumnName(i + 1), captions[i]);

    EXPECT_EQ(t->getNumRows(), 0);

    f.learn(0, 74, Range(0.0, 1.0));
    f.learn(1, 20, Range(0.0, 1.0));
    EXPECT_EQ(t->getNumRows(), 2);

    // rows run in controller order
    EXPECT_EQ(t->getCellText(0, 1), "20");
    EXPECT_EQ(t->getCellText(0, 2), "Knob2") << "no host name: the parameter id";
    EXPECT_EQ(t->getCellText(1, 1), "74");
    EXPECT_EQ(t->getCellText(1, 2), "Bow Pressure");
    EXPECT_EQ(t->getCellText(1, 3), "");

    // past the end: empty and default
    EXPECT_EQ(t->getCellText(2, 1), "");
    EXPECT_FALSE(t->isValidRow(2));
    // A row without an assignment reports a default range that ends at 1.
    EXPECT_EQ(t->getRange(2).end, 1.0);
}

TEST(MidiLearnPanel, RangeSlidersKeepTheMinimumBelowTheMaximum)
{
    TableFixture f(MidiLearnPanel::getPanelId());
    f.learn(0, 74, Range(0.0, 1.0));
    // The narrowed range is written straight to the handler, so the cells must be refreshed to
    // show it. The full range stays 0 to 1.
    f.handler().setParameterRangeAt(0, Range(0.2, 0.8));
    f.refresh();

    auto* minCell = f.cell<TableFloatingTileBase::ValueSliderColumn>(4, 0);
    auto* maxCell = f.cell<TableFloatingTileBase::ValueSliderColumn>(5, 0);
    ASSERT_NE(minCell, nullptr);
    ASSERT_NE(maxCell, nullptr);
    EXPECT_DOUBLE_EQ(minCell->slider.getValue(), 0.2);
    EXPECT_DOUBLE_EQ(maxCell->slider.getValue(), 0.8);

    struct Case
    {
        TableFloatingTileBase::ValueSliderColumn* cell;
        double drag, shown, start, end;
    };

    // The cases build on each other, so their order matters. Dragging Min to 0.9 passes the
    // maximum of 0.8: the slider shows 0.8 but the stored range keeps its start of 0.2. Dragging
    // it to 0.3 is then stored, and this is the limit the Max slider snaps to when dragged to 0.1.
    const Case cases[] = {
        {minCell, 0.9, 0.8, 0.2, 0.8}, // refused: snaps to the maximum
        {minCell, 0.3, 0.3, 0.3, 0.8},
        {maxCell, 0.1, 0.3, 0.3, 0.8}, // refused: snaps to the minimum
        {maxCell, 0.6, 0.6, 0.3, 0.6},
    };

    for (const auto& c : cases)
    {
        // The synchronous notification makes the cell react inside this call, so the handler can
        // be read on the next lines without running the message loop.
        c.cell->slider.setValue(c.drag, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(c.cell->slider.getValue(), c.shown) << c.drag;
        const auto r = f.handler().getDataFromIndex(0).parameterRange;
        EXPECT_DOUBLE_EQ(r.start, c.start) << c.drag;
        EXPECT_DOUBLE_EQ(r.end, c.end) << c.drag;
    }

    // a double click returns the Max slider to the full range's end
    EXPECT_TRUE(maxCell->slider.isDoubleClickReturnEnabled());
    // These values come from the full range of 0 to 1, not from the 0.3 to 0.6 the cases have left
    // behind.
    EXPECT_DOUBLE_EQ(maxCell->slider.getDoubleClickReturnValue(), 1.0);
    EXPECT_DOUBLE_EQ(minCell->slider.getDoubleClickReturnValue(), 0.0);
}

TEST(MidiLearnPanel, TheToggleInvertsAndDeleteRemovesEveryAssignmentOfTheParameter)
{
    TableFixture f(MidiLearnPanel::getPanelId());
    f.learn(0, 74, Range(0.0, 1.0));
    f.learn(0, 75, Range(0.0, 1.0));
    f.learn(1, 76, Range(0.0, 1.0));
    f.refresh();

    auto* toggle = f.cell<TableFloatingTileBase::InvertedButton>(3, 0);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->button.getButtonText(), "Normal");

    // triggerClick only posts the click, so the message loop has to run before the text and the
    // handler change.
    toggle->button.triggerClick();
    runMessages();
    EXPECT_EQ(toggle->button.getButtonText(), "Inverted");
    EXPECT_TRUE(f.handler().getDataFromIndex(0).inverted);

    toggle->button.triggerClick();
    runMessages();
    EXPECT_EQ(toggle->button.getButtonText(), "Normal");
    EXPECT_FALSE(f.handler().getDataFromIndex(0).inverted);

    // The row stands for its parameter: controllers 74 and 75 both drive attribute 0, so deleting
    // row 0 removes both and leaves 76.
    f.table()->deleteKeyPressed(0);
    runMessages();
    ASSERT_EQ(f.table()->getNumRows(), 1) << "both assignments of the first knob go";
    EXPECT_EQ(f.table()->getCellText(0, 1), "76");

    f.table()->deleteKeyPressed(5);
    EXPECT_EQ(f.table()->getNumRows(), 1) << "a row past the end removes nothing";
}

TEST(FrontendMacroPanel, ListsConnectionsOnlyWhileMacrosAreOnTheFrontInterface)
{
    TableFixture f(FrontendMacroPanel::getPanelId());
    auto* t = f.table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getName(), "Macro Edit Table");
    EXPECT_EQ(t->getTable().getHeader().getColumnName(1), "Source");

    auto* macro = f.mc.getChain().getMacroControlData(2);
    macro->setName("Pressure");
    // The connection exists from here on, so the empty table below is due to the macro setting
    // alone.
    macro->addConnection(f.script, 0, "Knob1", {}, Range(0.0, 10.0), false, false, juce::dontSendNotification);
    EXPECT_EQ(t->getNumRows(), 0) << "macros are off";

    // the red notice is drawn in the middle
    juce::Image off(juce::Image::ARGB, 500, 300, true);
    {
        juce::Graphics g(off);
        t->paintEntireComponent(g, false);
    }

    bool red = false;

    // Searches a 200 x 20 area around the centre (250, 150) for a strongly red pixel with little
    // green. One match is enough, so the check does not depend on the exact shape of the letters.
    for (int x = 150; x < 350 && !red; ++x)
        for (int y = 140; y < 160 && !red; ++y)
            red = off.getPixelAt(x, y).getRed() > 0x50 && off.getPixelAt(x, y).getGreen() < 0x30;

    EXPECT_TRUE(red);

    f.mc.getMacroSettings().setFrontEndMacrosEnabled(true);
    // The row count follows the setting at once, with no refresh of the table between.
    ASSERT_EQ(t->getNumRows(), 1);
    EXPECT_EQ(t->getCellText(0, 1), "Pressure");
    EXPECT_EQ(t->getCellText(0, 2), "Knob1");

    EXPECT_TRUE(t->setRange(0, Range(2.0, 8.0)));
    // Editing the row changes the sweep range of the connection itself; the full range keeps its
    // end of 10, so the sliders can be widened again.
    EXPECT_DOUBLE_EQ(macro->getConnection(0)->getSweepRange().start, 2.0);
    EXPECT_DOUBLE_EQ(macro->getConnection(0)->getSweepRange().end, 8.0);
    EXPECT_DOUBLE_EQ(t->getFullRange(0).end, 10.0);

    t->setInverted(0, true);
    EXPECT_TRUE(macro->getConnection(0)->isInverted());

    t->deleteKeyPressed(0);
    runMessages();
    EXPECT_EQ(macro->getNumConnections(), 0);
    EXPECT_EQ(t->getNumRows(), 0);
    EXPECT_FALSE(t->setRange(0, Range(0.0, 1.0))) << "a row past the end";
}

TEST(ValueToTextConverter, TextsOfTheRangeSliders)
{
    struct Case
    {
        bool active;
        juce::StringArray items;
        double step;
        double value;
        juce::String text;
    };

    // The step sets the decimals: 0.01 gives two, 1.0 gives none, and 0.00001 is held at four.
    // With items the value is rounded to an index, so 0.6 gives B; a negative one gives the first
    // item and one past the end gives an empty text. An inactive converter adds no suffix.
    const Case cases[] = {
        {true, {}, 0.01, 3.14159, "3.14 Hz"}, {true, {}, 0.00001, 3.14159265, "3.1416 Hz"},
        {true, {}, 1.0, 3.6, "4 Hz"},         {true, {"A", "B"}, 0.01, 1.0, "B"},
        {true, {"A", "B"}, 0.01, 0.6, "B"},   {true, {"A", "B"}, 0.01, 2.0, ""}, // one past the last item
        {true, {"A", "B"}, 0.01, 99.0, ""},   {true, {"A", "B"}, 0.01, -3.0, "A"},
        {false, {}, 0.01, 0.5, "0.5"},
    };

    for (const auto& c : cases)
    {
        ValueToTextConverter v;
        v.active = c.active;
        v.itemList = c.items;
        v.stepSize = c.step;
        v.suffix = " Hz";
        EXPECT_EQ(v.getTextForValue(c.value), c.text) << c.value;
    }

    ValueToTextConverter items;
    items.active = true;
    items.itemList = {"A", "B"};
    EXPECT_EQ(items.getValueForText("A"), 0.0);
    // An unknown text gives -1, which cannot be mistaken for an item's index.
    EXPECT_EQ(items.getValueForText("C"), -1.0);

    ValueToTextConverter plain;
    EXPECT_DOUBLE_EQ(plain.getValueForText("0.25"), 0.25);
}

// Inside a styled tree the table draws from the tree's sheets: the panel
// from "table", the header from "th", rows and cells from "tr" and "td",
// toggles and sliders through the style-sheet look.
TEST(MidiLearnPanel, StyleSheetsDrawTheTableInsideAStyledTree)
{
    simple_css::test::StyledRoot root(R"(
        table { background: #1c2630; padding: 8px; }
        th { background: #3a6ea5; color: #ffffff; font-size: 14px; padding: 4px 8px; }
        tr { background: #26323d; }
        tr:focus { background: #8a5a18; }
        td { color: #f3e6c8; font-size: 14px; padding: 5px 8px; }
        button { background: #44525e; color: #ffffff; width: 76px; border-radius: 3px; }
        .range-slider { background: #30404c; color: #ffffff; width: 88px; }
    )");
    root.setSize(520, 160);

    // Declared after the styled root, so the fixture's tile is destroyed first and leaves its
    // parent while that still exists.
    TableFixture f(MidiLearnPanel::getPanelId());
    f.tile.setBounds(root.getLocalBounds());
    root.addAndMakeVisible(f.tile);
    f.table()->setBounds(f.tile.getLocalBounds());

    f.learn(0, 74, Range(0.0, 1.0));
    f.learn(1, 20, Range(0.0, 1.0));
    // The style-sheet look is made along with the first cell, so rows must exist and be refreshed
    // before it is checked.
    f.refresh();

    auto* t = f.table();
    ASSERT_NE(t->getStyleSheets(), nullptr);
    ASSERT_NE(t->getStyleSheetLookAndFeel(), nullptr) << "made with the first cell";
    EXPECT_EQ(&t->getTable().getHeader().getLookAndFeel(), t->getStyleSheetLookAndFeel());

    // Lays the panel out again now that cells and look exist; the widths checked next come from
    // the sheet's button and .range-slider rules.
    t->resized();
    auto& header = t->getTable().getHeader();
    EXPECT_EQ(header.getColumnWidth(TableFloatingTileBase::InvertedColumn), 76);
    EXPECT_EQ(header.getColumnWidth(TableFloatingTileBase::MinColumn), 88);
    EXPECT_EQ(header.getColumnWidth(TableFloatingTileBase::MaxColumn), 88);
    // The table rule's 8 pixel padding is kept free on each side.
    EXPECT_EQ(t->getTable().getBounds(), t->getLocalBounds().reduced(8));

    // A selected row is drawn with the tr:focus rule, which gives row 1 another background than
    // row 0.
    t->getTable().selectRow(1);
    f.refresh();

    auto* toggle = f.cell<TableFloatingTileBase::InvertedButton>(3, 0);
    auto* slider = f.cell<TableFloatingTileBase::ValueSliderColumn>(4, 0);
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(&toggle->button.getLookAndFeel(), t->getStyleSheetLookAndFeel());
    EXPECT_EQ(&slider->slider.getLookAndFeel(), t->getStyleSheetLookAndFeel());
    EXPECT_TRUE(simple_css::getClassSelectors(slider->slider).contains(simple_css::Selector(".range-slider")));

    const auto img = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    writePicture(img, "styled_midi_learn_table.png");

    const auto tableArea = t->getTable().getBoundsInParent();
    const int headerHeight = t->getTable().getHeaderHeight();
    const int rowHeight = t->getTable().getRowHeight();
    // Three pixels in from the left is within the cells' 8 pixel side padding, so the samples hit
    // plain background and no text.
    const int x = tableArea.getX() + 3;
    EXPECT_EQ(img.getPixelAt(2, 2), juce::Colour(0xff1c2630)) << "the panel, outside the table's padding";
    EXPECT_EQ(img.getPixelAt(x, tableArea.getY() + 2), juce::Colour(0xff3a6ea5)) << "the header";
    EXPECT_EQ(img.getPixelAt(x, tableArea.getY() + headerHeight + 2), juce::Colour(0xff26323d)) << "row 0";
    EXPECT_EQ(img.getPixelAt(x, tableArea.getY() + headerHeight + rowHeight + 2), juce::Colour(0xff8a5a18))
        << "the selected row";
}

} // namespace
} // namespace runa

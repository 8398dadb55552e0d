/*
 * Drives a floating tile from compiled script and checks what panel it ends up showing. A test
 * compiles an interface, opens it and lets the message loop run briefly before it looks at the
 * tile or changes it by script. The last two tests play the user instead, one by calling the list
 * models of a sample map browser, the other by sending mouse events through the window. Both then
 * wait for the script's got array to fill, because the script may answer later than the click.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "resources/files/FrontendHandler.h"
#include "scripting/wrappers/FloatingTileWrapper.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/SampleMapBrowser.h"
#include "ui/frontend/PresetBrowser.h"

#include "tests/RenderedImage.h"

namespace runa
{
namespace
{

class FloatingTileWrapperTest : public test::WidgetWrapperTest
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so these tests open no window on a
        // machine without a display.
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();
    }

    // Gives null when the widget is not a FloatingTile, so the tests assert on it before the first
    // use. The name ties every script here to a component called FT.
    FloatingTile* tile() { return dynamic_cast<FloatingTile*>(widget("FT")); }

    /** The list's own component of a row. */
    static juce::Component* rowComponent(juce::ListBox& list, int row)
    {
        // The row position is asked for relative to the list box itself, so scrolling is already
        // accounted for. getComponentAt returns the deepest component at that point.
        return list.getComponentAt(list.getRowPosition(row, true).getCentre());
    }
};

TEST_F(FloatingTileWrapperTest, ShowsThePanelTheComponentDescribes)
{
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);"
              "FT.setContentData({'Type': 'Keyboard', 'FontSize': 20});");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    EXPECT_EQ(tile()->getName(), "FT");
    EXPECT_FALSE(tile()->isOpaque());
    EXPECT_EQ(tile()->getCurrentContentType(), "Keyboard");
    ASSERT_NE(tile()->getCurrentPanel(), nullptr);
    EXPECT_FLOAT_EQ(tile()->getCurrentPanel()->getFontSize(), 20.0f);

    // a description change rebuilds the panel while one is shown
    auto* before = tile()->getCurrentPanel();
    run("FT.set('FontSize', 31)");
    ASSERT_NE(tile()->getCurrentPanel(), nullptr);
    // Just the address of the old panel is compared. The rebuild may have deleted it, so before
    // must not be dereferenced from here on.
    EXPECT_NE(tile()->getCurrentPanel(), before);
    EXPECT_FLOAT_EQ(tile()->getCurrentPanel()->getFontSize(), 31.0f);
}

TEST_F(FloatingTileWrapperTest, ChangesBeforeAPanelIsShownAreLeftToTheNextRebuild)
{
    // No content data is set, so the tile has no panel that a property change could rebuild.
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    ASSERT_TRUE(tile()->isEmpty());
    run("FT.set('FontSize', 31)");
    EXPECT_TRUE(tile()->isEmpty());
}

TEST_F(FloatingTileWrapperTest, TheValueRebuildsOnlyWithUpdateAfterInit)
{
    // Both settings run through the same steps, so the one thing that can make the outcomes differ
    // is updateAfterInit.
    for (const bool update : {false, true})
    {
        SCOPED_TRACE(update);
        compileUi(juce::String("const var FT = Content.addFloatingTile('FT', 0, 0);"
                               "FT.setContentData({'Type': 'Keyboard'});FT.set('updateAfterInit', ") +
                  (update ? "true" : "false") + ");");
        open();
        runMessageLoop(50);
        ASSERT_NE(tile(), nullptr);

        auto* before = tile()->getCurrentPanel();
        ScriptCreatedComponentWrapper* wrapper = nullptr;

        // The wrapper is found by the script component it serves, not by a fixed index.
        for (int i = 0; i < contentComponent->getNumWrappers(); ++i)
            if (contentComponent->getWrapper(i)->getScriptComponent() == component("FT"))
                wrapper = contentComponent->getWrapper(i);

        ASSERT_NE(wrapper, nullptr);
        wrapper->refreshWidgetValue(1);
        // With update false the panel must be the same object as before, with update true a
        // different one, so one comparison covers both rounds.
        EXPECT_EQ(tile()->getCurrentPanel() != before, update);
    }
}

TEST_F(FloatingTileWrapperTest, ASampleMapBrowserSetsTheTilesValueAndRunsItsCallback)
{
    // Each sample map has two column entries, which gives the two columns expected below. With
    // Strings chosen, the second column holds Violins in row 0 and Cellos in row 1, in the order
    // of the list. The callback stores the text 'void' for an undefined value, so that a folder
    // click still leaves an entry that can be counted and joined.
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);"
              "FT.set('width', 400); FT.set('height', 200);"
              "FT.setContentData({'Type': 'SampleMapBrowser', 'SampleList': ["
              "{'Columns': ['Strings', 'Violins'], 'ID': 'vln'}, {'Columns': ['Strings', 'Cellos'], 'ID': 'vc'},"
              "{'Columns': ['Winds', 'Flute'], 'ID': 'fl'}]});"
              "var got = [];"
              "inline function onFT(c, v) { got.push(isDefined(v) ? v : 'void'); }"
              "FT.setControlCallback(onFT);");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    auto* browser = dynamic_cast<SampleMapBrowser*>(tile()->getCurrentPanel());
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->getNumColumns(), 2);

    // a folder passes a void value, a sample map its id
    browser->getColumn(0)->getListBox().selectRow(0);
    // itemClicked is called on the model directly and bypasses the mouse handling of the list box,
    // which would otherwise select the row. The selection is therefore set by hand first.
    browser->getColumn(0)->getModel().itemClicked(0);
    waitFor([&] { return evalVar("got.length") == juce::var(1); });
    EXPECT_FALSE(static_cast<bool>(evalVar("isDefined(FT.getValue())")));

    browser->getColumn(1)->getListBox().selectRow(1);
    browser->getColumn(1)->getModel().itemClicked(1);
    waitFor([&] { return evalVar("got.length") == juce::var(2); });
    EXPECT_EQ(evalVar("got.join(',')").toString(), "void,vc");
    EXPECT_EQ(evalVar("FT.getValue()").toString(), "vc");

    const auto image = test::renderOnBlack(*tile(), "sample_map_browser.png");
    // The width comes from the script property, which shows that the tile took the size set there.
    EXPECT_EQ(image.getWidth(), 400);
}

TEST_F(FloatingTileWrapperTest, APresetBrowsersMouseListenerHearsWhichRowOrButtonWasClicked)
{
    // the browser shows the user presets below the test program's own home
    const auto root = FrontendHandler::getUserPresetDirectory();
    // The two folder levels fill the first two columns: Pads is the bank, Warm the category. They
    // have to exist before the interface is opened, so that there are rows to click.
    const auto preset = root.getChildFile("Pads/Warm/Glass.preset");
    preset.getParentDirectory().createDirectory();
    preset.replaceWithText("<Preset Version=\"1.0.0\"/>");

    // The listener turns each click into one line of text. A list row gives target, row, column
    // and file joined with '|', the favourite button adds its state, and other targets give just
    // their name. Events without clicked are dropped, so five clicks leave five entries.
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);"
              "FT.set('width', 600); FT.set('height', 400);"
              "FT.setContentData({'Type': 'PresetBrowser'});"
              "var got = [];"
              "const var b = Engine.createBroadcaster({c: 0, e: 0});"
              "b.attachToComponentMouseEvents('FT', 'Clicks Only', 'clicks');"
              "b.addListener('', 'record', function(c, e) {"
              "  if (!e.clicked) return;"
              "  if (e.target == 'listItem') got.push([e.target, e.rowIndex, e.columnIndex, e.file].join('|'));"
              "  else if (e.target == 'favoriteButton') got.push(e.target + '|' + (e.buttonState ? 'on' : 'off'));"
              "  else got.push(e.target);"
              "});");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    auto* panel = dynamic_cast<juce::Component*>(tile()->getCurrentPanel());
    ASSERT_NE(panel, nullptr);
    PresetBrowser* browser = nullptr;

    for (auto* c : panel->getChildren())
        if (auto* p = dynamic_cast<PresetBrowser*>(c))
            browser = p;

    ASSERT_NE(browser, nullptr);
    auto& b = *browser;

    contentComponent->setTopLeftPosition(0, 0);
    // Being on the desktop gives the component a native peer, without which the click helper below
    // has no window to send its events through.
    contentComponent->addToDesktop(0);
    contentComponent->setVisible(true);
    runMessageLoop(100);

    // each click through the window, as the display sends it, a second apart
    auto clickTime = juce::Time::currentTimeMillis();
    const auto click = [&](juce::Component& target)
    {
        auto* peer = contentComponent->getPeer();
        ASSERT_NE(peer, nullptr);
        // The centre of the target goes to screen coordinates first and then to those of the peer,
        // so targets at any depth can be clicked.
        const auto at = peer->globalToLocal(target.localPointToGlobal(target.getLocalBounds().getCentre()).toFloat());
        const auto send = [&](juce::ModifierKeys mods)
        {
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   clickTime);
            clickTime += 10;
        };

        // Moves the mouse over the target, presses the left button and releases it, 10 ms apart in
        // event time.
        send({});
        send(juce::ModifierKeys::leftButtonModifier);
        send({});
        // The event times are made up, so no real waiting is needed. Two presses lie 1030 ms
        // apart, which keeps the two clicks on the favourite button from counting as a double
        // click.
        clickTime += 1000;
        runMessageLoop(50);
    };

    // The row is looked up when called, so the category row is taken from the list as it stands
    // after the bank was clicked.
    const auto rowOf = [&](int column, int row) { return rowComponent(b.getColumn(column)->getListBox(), row); };

    auto* bankRow = rowOf(0, 0);
    ASSERT_NE(bankRow, nullptr);
    click(*bankRow);
    auto* categoryRow = rowOf(1, 0);
    ASSERT_NE(categoryRow, nullptr);
    click(*categoryRow);
    click(b.saveButton);
    // Two clicks make the button report both states, 'off' for the first and 'on' for the second.
    click(b.favoriteButton);
    click(b.favoriteButton);

    const juce::StringArray expected{"listItem|0|0|" + root.getChildFile("Pads").getFullPathName(),
                                     "listItem|0|1|" + root.getChildFile("Pads/Warm").getFullPathName(), "saveButton",
                                     "favoriteButton|off", "favoriteButton|on"};

    // Waiting for the full count before comparing means that a missing event shows up as a
    // difference in the joined text.
    waitFor([&] { return static_cast<int>(evalVar("got.length")) == expected.size(); });
    EXPECT_EQ(evalVar("got.join('\\n')").toString(), expected.joinIntoString("\n"));

    // The browser goes before the folder it shows. The whole user preset directory is then
    // removed, not just the file created above, so nothing is left for other tests to find.
    contentComponent = nullptr;
    root.deleteRecursively();
}

} // namespace
} // namespace runa

/*
 * Drives the MPE panel without a window: a fixture builds a controller, three MPE modulators and a
 * tile, and the tests change the MPE data or the panel and compare the two. Changes to the data
 * reach the panel through a notifier that only marks itself pending, so a test calls settle()
 * before it looks at rows or status text. The tests cover the list and its add row, voice modes,
 * the row menu with its clipboard, selection with curve and plot, and the icons. They also cover a
 * modulator deleted under its row, and pictures of the panel.
 */
#include "ui/display_panels/MPEPanel.h"

#include "modules/modulators/MPEModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Row = MPEPanel::Model::Row;
using MPEData = MidiControllerAutomationHandler::MPEData;

/** An MPE panel over a master chain whose gain chain holds two MPE
    modulators, and a pan-mode one outside the tree. */
struct MpePanelFixture
{
    // Press and slide go into the gain chain before the panel is made. The panel gets its own size
    // after the tile's, which gives the list room to create components for its rows.
    MpePanelFixture() : tile(&mc, nullptr, {})
    {
        press = add("MPEPress", Modulation::GainMode);
        slide = add("MPESlideAmount", Modulation::GainMode);
        panOwner = std::make_unique<MPEModulator>(&mc, "MPEPan", 4, Modulation::PanMode);
        pan = panOwner.get();

        tile.setSize(800, 500);
        tile.setNewContent(MPEPanel::getPanelId());
        panel = dynamic_cast<MPEPanel*>(tile.getCurrentPanel());
        panel->setSize(800, 480);
    }

    MPEModulator* add(const juce::String& id, int mode)
    {
        auto* m = new MPEModulator(&mc, id, 4, mode);
        mc.getChain().getGainChain()->getHandler()->add(m, nullptr);
        return m;
    }

    MPEData& data() { return mc.getMidiAutomationHandler()->getMPEData(); }

    /** The panel as the notifier leaves it after the data's notices. */
    void settle()
    {
        // The update is run by hand, so a test needs no message loop. It also works when the data
        // was changed with dontSendNotification, because it does not wait for the pending flag.
        // The list then asks its model again, and row() returns what matches the data.
        panel->getNotifier().update();
        panel->getListBox().updateContent();
    }

    // Gives null both for a row without a component and for the add row, which is another class,
    // so tests assert on the result before they use it.
    Row* row(int index) { return dynamic_cast<Row*>(panel->getListBox().getComponentForRowNumber(index)); }

    /** MPE on with these modulators active, the panel up to date. */
    void activate(std::initializer_list<MPEModulator*> modulators)
    {
        // Connecting adds to what is already active and disconnects nothing, so a second call in
        // the same test extends the list. An empty list of modulators just switches MPE on and
        // brings the panel up to date.
        data().setMpeEnabled(true);

        for (auto* m : modulators)
            data().connectModulator(m, juce::dontSendNotification);

        settle();
    }

    // The order of these members matters. The modulators and the tile are given the controller's
    // address, so it must be built first and destroyed last; the tile, and the panel in it, go
    // before the pan modulator they may show.
    test::MasterChainController mc;
    std::unique_ptr<MPEModulator> panOwner;
    FloatingTile tile;
    MPEPanel* panel = nullptr;
    MPEModulator *press = nullptr, *slide = nullptr, *pan = nullptr;
};

TEST(MPEPanel, ShowsWhatTheModeAndTheActiveModulatorsAllow)
{
    MpePanelFixture f;
    f.settle();

    EXPECT_EQ(f.panel->getStatusText(), "MPE is disabled");
    EXPECT_FALSE(f.panel->getListBox().isVisible());
    EXPECT_FALSE(f.panel->getModeButton().getToggleState());

    f.data().setMpeEnabled(true);
    EXPECT_TRUE(f.panel->getNotifier().pending) << "a notice only sets the flag";
    f.settle();

    EXPECT_TRUE(f.panel->getModeButton().getToggleState());
    EXPECT_TRUE(f.panel->getListBox().isVisible());
    EXPECT_EQ(f.panel->getStatusText(), "No Active Modulations");
    ASSERT_EQ(f.panel->getListBox().getModel()->getNumRows(), 1) << "the add row alone";
    EXPECT_NE(dynamic_cast<MPEPanel::Model::LastRow*>(f.panel->getListBox().getComponentForRowNumber(0)), nullptr);

    f.data().connectModulator(f.press, juce::dontSendNotification);
    f.settle();
    EXPECT_EQ(f.panel->getStatusText(), "");
    EXPECT_EQ(f.panel->getListBox().getModel()->getNumRows(), 2);
    ASSERT_NE(f.row(0), nullptr);
    EXPECT_EQ(f.row(0)->getModulator(), f.press);

    f.data().connectModulator(f.slide, juce::dontSendNotification);
    f.settle();
    // The count is the active modulators plus one add row while something is left to add: 0 + 1,
    // then 1 + 1, now 2 + 0. The pan modulator sits outside the tree and does not count as left to
    // add.
    EXPECT_EQ(f.panel->getListBox().getModel()->getNumRows(), 2) << "every modulator active: no add row";
}

TEST(MPEPanel, AnUpdateKeepsRowsThatStillShowTheirModulator)
{
    MpePanelFixture f;
    f.activate({f.press, f.slide});

    // The safe pointer turns null if the row is deleted, which a raw pointer could not tell from a
    // new row at the same address.
    juce::Component::SafePointer<Row> first(f.row(0));
    ASSERT_NE(first, nullptr);
    f.panel->getListBox().updateContent();
    EXPECT_NE(first, nullptr) << "an update does not rebuild a row";
    EXPECT_EQ(f.row(0), first.getComponent());

    // Slide moves from row 1 to row 0, and since press can be added again, the add row comes back
    // at row 1.
    f.data().disconnectModulator(f.press, juce::dontSendNotification);
    f.settle();
    ASSERT_NE(f.row(0), nullptr);
    EXPECT_EQ(f.row(0)->getModulator(), f.slide) << "the row slot follows the list";
    EXPECT_NE(dynamic_cast<MPEPanel::Model::LastRow*>(f.panel->getListBox().getComponentForRowNumber(1)), nullptr);
}

TEST(MPEPanel, VoiceModesSetMonophonicRetriggerAndBipolar)
{
    MpePanelFixture f;
    f.activate({f.press, f.pan});

    ASSERT_NE(f.row(0), nullptr);
    ASSERT_NE(f.row(1), nullptr);
    EXPECT_EQ(f.row(0)->voiceMode.getNumItems(), 3);
    EXPECT_EQ(f.row(1)->voiceMode.getNumItems(), 6) << "pan mode adds the bipolar modes";

    struct Case
    {
        int row, id;
        bool monophonic, retrigger, bipolar;
    };

    // The order of the cases matters for id 1, which expects the retrigger flag its predecessor
    // left. On row 0 it follows id 3 and expects true; on row 1 it follows id 5 and expects false.
    // Swapping cases would change the expected values.
    for (const auto& c : {Case{0, 2, true, false, false}, Case{0, 3, true, true, false}, Case{0, 1, false, true, false},
                          Case{1, 6, true, true, true}, Case{1, 5, true, false, true}, Case{1, 1, false, false, false}})
    {
        SCOPED_TRACE(juce::String(c.row) + " " + juce::String(c.id));
        auto* r = f.row(c.row);
        auto* m = r->getModulator();
        // The synchronous notification runs the row's handler before the call returns, so the
        // modulator can be checked on the next lines.
        r->voiceMode.setSelectedId(c.id, juce::sendNotificationSync);

        EXPECT_EQ(m->isInMonophonicMode(), c.monophonic);
        EXPECT_EQ(m->shouldRetrigger(), c.retrigger);
        EXPECT_EQ(m->isBipolar(), c.bipolar);

        // Clearing the box silently leaves the modulator as it is. The refresh must then work out
        // the id from the modulator's flags; without this step the check would just see the id set
        // above.
        r->voiceMode.setSelectedId(0, juce::dontSendNotification);
        r->refresh();
        EXPECT_EQ(r->voiceMode.getSelectedId(), c.id) << "the row reads the mode back";
    }
}

TEST(MPEPanel, RowMenuJudgesTheClipboardAndPastesOnlyModuleStates)
{
    MpePanelFixture f;
    f.activate({f.press});
    auto* r = f.row(0);
    ASSERT_NE(r, nullptr);

    struct MenuCase
    {
        juce::String clipboard;
        bool curveTicked, curvePaste, valuesTicked, valuesPaste;
    };

    const auto xml = f.slide->saveToValueTree().toXmlString();

    // The first text counts as a curve, the second as module values and the third as neither. A
    // tick on a copy item marks what the clipboard holds, and the matching paste item is enabled
    // with it.
    for (const auto& c : {MenuCase{"24..abc", true, true, false, false}, MenuCase{xml, false, false, true, true},
                          MenuCase{"hello", false, false, false, false}})
    {
        SCOPED_TRACE(c.clipboard.substring(0, 20));
        juce::PopupMenu m;
        r->fillMenu(m, c.clipboard);
        std::map<int, std::pair<bool, bool>> items;

        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().itemID != 0)
                items[it.getItem().itemID] = {it.getItem().isEnabled, it.getItem().isTicked};

        // The count comes before the lookups because operator[] on the map adds a missing id with
        // both flags false, which would pass for a disabled, unticked item.
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[Row::CopyCurve].second, c.curveTicked);
        EXPECT_EQ(items[Row::PasteCurve].first, c.curvePaste);
        EXPECT_EQ(items[Row::CopyValues].second, c.valuesTicked);
        EXPECT_EQ(items[Row::PasteValues].first, c.valuesPaste);
    }

    // Slide is moved away from the values that the reset below restores, 200 and Press, so a paste
    // that did nothing would show on the target.
    f.slide->setAttribute(MPEModulator::SmoothingTime, 750.0f, dispatch::DispatchType::dontSendNotification);
    f.slide->setAttribute(MPEModulator::GestureCC, MPEModulator::Lift, dispatch::DispatchType::dontSendNotification);

    EXPECT_TRUE(r->pasteValues(f.slide->saveToValueTree().toXmlString()));
    EXPECT_EQ(f.press->getId(), "MPEPress") << "the target keeps its id";
    EXPECT_EQ(f.press->getAttribute(MPEModulator::SmoothingTime), 750.0f);
    EXPECT_EQ(f.press->getAttribute(MPEModulator::GestureCC), (float)MPEModulator::Lift);

    // These are text that is no XML, an element with another name, and a Processor element that
    // names the type but carries nothing else. Each must be refused through the menu action, which
    // reports this by returning false.
    for (const juce::String bad : {"hello", "<Other ID=\"x\"/>", "<Processor Type=\"MPEModulator\"/>"})
        EXPECT_FALSE(r->performMenuAction(Row::PasteValues, bad)) << bad;

    EXPECT_FALSE(r->performMenuAction(Row::PasteCurve, "no curve"));
    EXPECT_EQ(f.press->getAttribute(MPEModulator::SmoothingTime), 750.0f) << "a refused paste changes nothing";

    // Reset ignores the clipboard, so an empty string will do. It takes the smoothing time from
    // the pasted 750 back to 200 and the gesture from Lift to Press.
    EXPECT_TRUE(r->performMenuAction(Row::Reset, {}));
    EXPECT_EQ(f.press->getAttribute(MPEModulator::SmoothingTime), 200.0f);
    EXPECT_EQ(f.press->getAttribute(MPEModulator::GestureCC), (float)MPEModulator::Press);
}

TEST(MPEPanel, SelectionShowsCurveAndPlotAndEscapeClearsIt)
{
    MpePanelFixture f;
    f.activate({f.press});

    f.panel->setSelectedModulator(f.press);
    EXPECT_EQ(f.panel->getSelectedModulator(), f.press);
    EXPECT_TRUE(f.panel->getCurveEditor().isVisible());
    EXPECT_EQ(f.panel->getCurveEditor().getAttachedTable(), f.press->getTableUnchecked(0));
    ASSERT_NE(f.panel->getPlotter(), nullptr);
    // The link runs both ways: the panel holds the plotter and the modulator points to the same
    // one. Clearing the selection has to undo both ends, or the modulator would keep a plotter the
    // panel has dropped.
    EXPECT_EQ(f.press->getPlotter(), f.panel->getPlotter());

    auto* plotter = f.panel->getPlotter();
    f.panel->setSelectedModulator(f.press);
    EXPECT_EQ(f.panel->getPlotter(), plotter) << "selecting the selected one again keeps its plot";

    EXPECT_TRUE(f.panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(f.panel->getSelectedModulator(), nullptr);
    EXPECT_EQ(f.panel->getPlotter(), nullptr);
    EXPECT_FALSE(f.panel->getCurveEditor().isVisible());
    EXPECT_FALSE(f.press->hasPlotter());
}

TEST(MPEPanel, AddsAndRemovesModulatorsThroughTheData)
{
    MpePanelFixture f;
    f.activate({});

    f.panel->addModulator("MPESlideAmount");
    EXPECT_TRUE(f.data().isConnected(f.slide));
    // The connection is made at once but the selection arrives through the message loop, so the
    // loop has to run until the condition holds.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return f.panel->getSelectedModulator() == f.slide; }))
        << "the new modulator is selected a moment later";
    EXPECT_EQ(f.panel->getListBox().getSelectedRow(), 0);

    // An id that matches no modulator is ignored, so the count stays at the one connected above.
    f.panel->addModulator("Nobody");
    EXPECT_EQ(f.data().getNumConnectedModulators(), 1);

    f.settle();
    f.panel->removeModulator(f.slide);
    EXPECT_FALSE(f.data().isConnected(f.slide));
    EXPECT_EQ(f.panel->getSelectedModulator(), nullptr);

    // Slide was disconnected above, so press becomes the sole active modulator and takes row 0,
    // the row the delete key is sent to.
    f.activate({f.press});
    f.panel->setSelectedModulator(f.press);
    f.panel->getListBox().getModel()->deleteKeyPressed(0);
    EXPECT_FALSE(f.data().isConnected(f.press)) << "the delete key removes the row's modulator";
    EXPECT_EQ(f.panel->getSelectedModulator(), nullptr);
}

TEST(MPEPanel, TheModeButtonSwitchesMpe)
{
    MpePanelFixture f;
    f.settle();

    f.panel->getModeButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(f.data().isMpeEnabled());

    f.panel->getModeButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(f.data().isMpeEnabled());
}

TEST(MPEPanel, DeletedModulatorLeavesAnInertRow)
{
    MpePanelFixture f;
    f.activate({f.press});
    auto* r = f.row(0);
    ASSERT_NE(r, nullptr);

    // No settle() follows, so r stays the row built for the removed modulator. It has to report
    // null, accept a reset and a click, and still paint, because a real list may also be drawn
    // before the next update.
    f.mc.getChain().getGainChain()->getHandler()->remove(f.press);
    EXPECT_EQ(r->getModulator(), nullptr);
    EXPECT_TRUE(r->performMenuAction(Row::Reset, {}));
    r->deleteButton.triggerClick();

    juce::Image image(juce::Image::ARGB, 200, 30, true);
    juce::Graphics g(image);
    r->paintEntireComponent(g, true);
}

TEST(MPEPanel, FactoryServesItsSevenIcons)
{
    MPEPanel::Factory f;
    EXPECT_EQ(f.getId(), "MPE Icons");

    // Nine names lead to seven icons: Press and Glide with a capital find the same entries as
    // their lower case forms. An unknown name gives an empty path instead of an error.
    for (const juce::String name : {"delete", "bypass", "stroke", "press", "glide", "lift", "slide", "Press", "Glide"})
        EXPECT_FALSE(f.createPath(name).isEmpty()) << name;

    EXPECT_TRUE(f.createPath("unknown").isEmpty());
    EXPECT_EQ(f.getIds(), juce::StringArray({"delete", "bypass", "stroke", "press", "glide", "lift", "slide"}));
}

TEST(MPEPanel, RendersOffTheAddRowAndRowsWithCurveAndPlot)
{
    const auto picture = [](MPEPanel& comp, const juce::String& name)
    {
        juce::Image image(juce::Image::ARGB, comp.getWidth(), comp.getHeight(), true);
        {
            // The inner block ends the Graphics before the image is written and returned, so its
            // drawing is complete by then.
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff202020));
            comp.paintEntireComponent(g, true);
        }
        writePicture(image, name);
        return image;
    };

    MpePanelFixture f;
    f.settle();
    const auto off = picture(*f.panel, "mpe-panel-off.png");
    EXPECT_FALSE(f.panel->getListBox().isVisible()) << "MPE off: only the button and the message";

    f.activate({});
    EXPECT_EQ(f.panel->getListBox().getModel()->getNumRows(), 1) << "the add row alone";
    picture(*f.panel, "mpe-panel-add-row.png");

    f.activate({f.press, f.pan});
    f.panel->setSelectedModulator(f.press);
    const auto image = picture(*f.panel, "mpe-panel.png");

    // the column titles sit on cells of item colour 1 at alpha 0.1
    const auto header = image.getPixelAt(5, 32 + 30 + 15);
    // The titles lighten the 0xff202020 fill beneath them. Both pictures are read at the same
    // point, y = 32 + 30 + 15 = 77; with MPE off the list is hidden, so that pixel must differ.
    EXPECT_GT(header.getBrightness(), juce::Colour(0xff202020).getBrightness());
    EXPECT_NE(off.getPixelAt(5, 32 + 30 + 15), header);
}

} // namespace
} // namespace runa

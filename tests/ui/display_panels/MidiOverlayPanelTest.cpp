/*
 * Runs the MIDI overlay views against a real MidiPlayer in a master chain and checks them through
 * their getters, painted pixels and simulated mouse events. PlayerFixture builds the chain and the
 * player, and the views are then created on that player, alone or through a panel on a
 * FloatingTile. The data flows both ways: a sequence given to the player reaches the views through
 * its update message, while clicks, drops and buttons on a view change the player. Updates are
 * sent synchronously where the next line reads the result, whereas button clicks, the chooser and
 * the menus need the message loop to run first. Several tests destroy a view or the player early,
 * because neither may reach into the other afterwards.
 */
#include "ui/display_panels/MidiOverlayPanel.h"

#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"
#include "ui/display_panels/MidiFileDragAndDropper.h"
#include "ui/display_panels/MidiLooper.h"
#include "ui/display_panels/MidiOverlayFactory.h"
#include "ui/display_panels/SimpleCCViewer.h"
#include "ui/display_panels/SimpleMidiViewer.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using editor_test::mouseAt;
using editor_test::paintOf;

/** A master chain with a MIDI player holding one 4/4 bar: notes 60 (first
    quarter) and 72 (third quarter), and controller 1 rising from 0 to 127
    plus one value of controller 7. */
struct PlayerFixture
{
    // The player is created raw and handed to the handler of the chain's MIDI processors. The
    // fixture does not delete it, so it goes when the controller goes, which
    // FollowThePlayerUntilEitherIsGone relies on. Preparing the processor chain comes last, once
    // the player is part of it.
    PlayerFixture()
    {
        player = new MidiPlayer(&mc, "Player");
        player->setOwnerSynth(&mc.getChain());
        mc.getChain().getMidiProcessorChain()->getHandler()->add(player, nullptr);
        mc.getChain().getMidiProcessorChain()->prepareToPlay(44100.0, 512);
    }

    // Times are in ticks at 960 per quarter, so the bar is 3840 ticks long. Note 60 covers 0 to
    // 0.25 of it, note 72 covers 0.5 to 0.75, and controller 1 reaches 127 at 1920 / 3840 = 0.5.
    // The pixel positions expected in the tests below are derived from these fractions, so moving
    // an event here changes them too.
    static RunaMidiSequence::Ptr makeSequence()
    {
        RunaMidiSequence::TimeSignature sig;
        sig.numBars = 1.0;
        auto s = RunaMidiSequence::createEmpty(sig);
        auto t = std::make_unique<juce::MidiMessageSequence>();
        t->addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0.0);
        t->addEvent(juce::MidiMessage::noteOff(1, 60), 960.0);
        t->addEvent(juce::MidiMessage::noteOn(1, 72, static_cast<std::uint8_t>(100)), 1920.0);
        t->addEvent(juce::MidiMessage::noteOff(1, 72), 2880.0);
        t->addEvent(juce::MidiMessage::controllerEvent(1, 1, 0), 0.0);
        t->addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 1920.0);
        t->addEvent(juce::MidiMessage::controllerEvent(1, 7, 64), 960.0);
        t->sort();
        // Links each note-on to its note-off. Without the link a note has no end, and so no length
        // to draw.
        t->updateMatchedPairs();
        // The track's ownership moves into the sequence, so t is empty from here on.
        s->swapCurrentTrack(std::move(t));
        return s;
    }

    void addSequence() { player->addSequence(makeSequence(), true); }

    test::MasterChainController mc;
    // Points at the player that lives in the chain of mc, and is valid only as long as mc is.
    MidiPlayer* player = nullptr;
};

// Connects one panel to the same player with one index after another, so each step also has to
// replace the overlay of the step before.
TEST(MidiOverlayPanel, ShowsTheOverlayOfTheIndexForAPlayer)
{
    PlayerFixture f;
    FloatingTile tile(&f.mc, nullptr, {});
    tile.setSize(300, 200);
    tile.setNewContent(MidiOverlayPanel::getPanelId());
    auto* panel = dynamic_cast<MidiOverlayPanel*>(tile.getCurrentPanel());
    ASSERT_NE(panel, nullptr);

    juce::StringArray ids, names;
    panel->fillModuleIds(ids);
    panel->fillIndexNames(names);
    // The master chain is a module as well, but only the MIDI player is offered for connection.
    EXPECT_EQ(ids, juce::StringArray({"Player"}));
    EXPECT_EQ(names, juce::StringArray({"Drag 'n Drop", "Midi Viewer", "Looper", "CC Viewer"}));
    EXPECT_TRUE(panel->requiresIndex());

    // One index with the overlay it has to give: the fixed height the panel reports, which is 0
    // without an overlay, and a check of the content's type.
    struct Case
    {
        int index;
        int height;
        std::function<bool(juce::Component*)> isType;
    };

    // Index 4 is one past the last name and -1 lies before the first. Both have to leave the panel
    // without content, and since 4 follows 3, the CC viewer of the step before has to go.
    const Case cases[] = {
        {0, 40, [](juce::Component* c) { return dynamic_cast<MidiFileDragAndDropper*>(c) != nullptr; }},
        {1, 80, [](juce::Component* c) { return dynamic_cast<SimpleMidiViewer*>(c) != nullptr; }},
        {2, 92, [](juce::Component* c) { return dynamic_cast<MidiLooper*>(c) != nullptr; }},
        {3, 200, [](juce::Component* c) { return dynamic_cast<SimpleCCViewer*>(c) != nullptr; }},
        {4, 0, [](juce::Component* c) { return c == nullptr; }},
        {-1, 0, [](juce::Component* c) { return c == nullptr; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        panel->connectWithUndo(f.player, c.index);
        EXPECT_TRUE(c.isType(panel->getContent()));
        EXPECT_EQ(panel->getFixedHeight(), c.height);

        if (auto* content = panel->getContent())
        {
            // The colours have to be set on the overlay itself for findColour to return them here.
            // The background is black at an alpha of 0x25, or 37 of 255, so what lies behind the
            // overlay shines through.
            EXPECT_EQ(content->findColour(MidiOverlayFactory::backgroundColour), juce::Colour(0x25000000));
            EXPECT_EQ(content->findColour(MidiOverlayFactory::itemColour1), juce::Colour(0xff888888));
            EXPECT_EQ(content->findColour(MidiOverlayFactory::itemColour2), juce::Colour(0xff444444));
        }
    }

    // another kind of module gives no overlay
    panel->connectWithUndo(&f.mc.getChain(), 1);
    // Index 1 gave a viewer for the player above, so it is the module's type that is refused here
    // and not the index.
    EXPECT_EQ(panel->getContent(), nullptr);
}

// The fixture is held by pointer so that the player can be destroyed while a viewer still exists.
TEST(MidiPlayerViews, FollowThePlayerUntilEitherIsGone)
{
    auto f = std::make_unique<PlayerFixture>();
    auto viewer = std::make_unique<SimpleMidiViewer>(f->player);
    auto gone = std::make_unique<SimpleMidiViewer>(f->player);
    viewer->setSize(400, 80);

    EXPECT_EQ(viewer->getNoteRectangles().getNumRectangles(), 0);
    // This viewer goes before the first update is sent. The player must have dropped it by then,
    // or the update below would call a destroyed object.
    gone.reset();

    f->addSequence();
    // Sent synchronously, so the viewer has rebuilt its rectangles by the time the next line
    // counts them.
    f->player->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(viewer->getNoteRectangles().getNumRectangles(), 2);

    f->player->clearSequences(dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(viewer->getNoteRectangles().getNumRectangles(), 0);

    // Destroys the controller and the player with it. The viewer stays and has to read its player
    // as null rather than keep the old address.
    f.reset();
    EXPECT_EQ(viewer->getPlayer(), nullptr);
    viewer->repaint();

    // A viewer may also be built without a player, and then behaves like one whose player has
    // gone.
    SimpleMidiViewer orphan(nullptr);
    EXPECT_EQ(orphan.getPlayer(), nullptr);
}

// At a width of 400 a position in the bar and a pixel convert directly: x = position * 400. The
// note rectangles, the line and the mouse positions below all follow from that.
TEST(SimpleMidiViewer, DrawsNotesAndThePositionAndSeeksWhileDragged)
{
    PlayerFixture f;
    f.addSequence();
    SimpleMidiViewer viewer(f.player);
    viewer.setSize(400, 80);

    ASSERT_EQ(viewer.getNoteRectangles().getNumRectangles(), 2);
    const auto first = viewer.getNoteRectangles().getRectangle(0);
    EXPECT_FLOAT_EQ(first.getX(), 0.0f);
    // One quarter of a 4/4 bar: 960 / 3840 * 400 = 100 pixels.
    EXPECT_FLOAT_EQ(first.getWidth(), 100.0f);

    ASSERT_TRUE(f.player->play(0));
    // Puts the line at 0.75 * 400 = 300, which is the column the picture is checked at.
    f.player->setAttribute(MidiPlayer::CurrentPosition, 0.75f, dispatch::DispatchType::dontSendNotification);

    auto image = paintOf(viewer);
    EXPECT_EQ(image.getPixelAt(300, 40), juce::Colour(0xffffffff)) << "the position line";
    // The centre of the first note is at x = 50. A hundred pixels further, x = 150 lies between
    // the first note, which ends at 100, and the second, which starts at 200.
    const auto inNote = first.getCentre().toInt();
    EXPECT_NE(image.getPixelAt(inNote.x, inNote.y), image.getPixelAt(inNote.x + 100, inNote.y))
        << "a note and the background";

    // dragging while playing stops, then seeks and plays on
    viewer.mouseDown(mouseAt(viewer, {40.0f, 10.0f}));
    // Pressing the button only stops the player and remembers the place, 40 / 400 = 0.1. The seek
    // itself waits for the release.
    EXPECT_EQ(f.player->getPlayState(), MidiPlayer::PlayState::Stop);
    EXPECT_DOUBLE_EQ(viewer.getDragPosition(), 0.1);

    viewer.mouseDrag(mouseAt(viewer, {100.0f, 10.0f}, editor_test::leftButton, {40.0f, 10.0f}));
    image = paintOf(viewer);
    EXPECT_EQ(image.getPixelAt(100, 40), juce::Colour(0xffffffff)) << "the line follows the drag";

    // Released at 200, further right than the last drag at 100. The player has to continue from
    // 200 / 400 = 0.5, so the release position counts and not the 0.25 of the drag.
    viewer.mouseUp(mouseAt(viewer, {200.0f, 10.0f}, editor_test::leftButton, {40.0f, 10.0f}));
    EXPECT_EQ(f.player->getPlayState(), MidiPlayer::PlayState::Play);
    EXPECT_NEAR(f.player->getAttribute(MidiPlayer::CurrentPosition), 0.5, 1e-6);
    // -1 stands for no drag in progress, as 0 is a valid position.
    EXPECT_DOUBLE_EQ(viewer.getDragPosition(), -1.0);

    // a stopped player is not started and not moved
    f.player->stop(0);
    // A seek to this place would leave the position at 300 / 400 = 0.75. It has to read 0
    // afterwards.
    viewer.mouseDown(mouseAt(viewer, {300.0f, 10.0f}));
    viewer.mouseUp(mouseAt(viewer, {300.0f, 10.0f}));
    EXPECT_EQ(f.player->getPlayState(), MidiPlayer::PlayState::Stop);
    EXPECT_DOUBLE_EQ(f.player->getAttribute(MidiPlayer::CurrentPosition), 0.0);
}

// Follows the tables from the first build over switching their lanes to a rebuild with no events.
// The width of 330 leaves 300 pixels for the curves beside a column of 30.
TEST(SimpleCCViewer, KeepsOneCurvePerControllerAndTogglesItsLanes)
{
    PlayerFixture f;
    f.addSequence();
    SimpleCCViewer viewer(f.player);
    viewer.setSize(330, 200);

    ASSERT_EQ(viewer.getNumCCTables(), 2);
    EXPECT_EQ(viewer.getCCTable(0)->controllerNumber, 1);
    EXPECT_EQ(viewer.getCCTable(1)->controllerNumber, 7);

    // the flat start, then the values at their place in the bar
    const auto& t = viewer.getCCTable(0)->table;
    // Four points for two events: the table's own start and end enclose one point for the value 0
    // at tick 0 and one for 127 at tick 1920. The end stays at x = 1 with y = 0, although the last
    // controller value was 127.
    ASSERT_EQ(t.getNumPoints(), 4);
    EXPECT_FLOAT_EQ(t.getPoint(1).x, 0.0f);
    EXPECT_FLOAT_EQ(t.getPoint(2).x, 0.5f);
    EXPECT_FLOAT_EQ(t.getPoint(2).y, 1.0f);
    EXPECT_FLOAT_EQ(t.getPoint(3).x, 1.0f);
    EXPECT_FLOAT_EQ(t.getPoint(3).y, 0.0f);
    EXPECT_EQ(viewer.getNoteViewer().getBounds(), juce::Rectangle<int>(30, 0, 300, 200));

    // Switched on in reverse, to show that lanes stack in the order they were opened and not in
    // the order of the tables: lane 0 shows table 1.
    viewer.toggleLane(1);
    viewer.toggleLane(0);
    ASSERT_EQ(viewer.getNumLanes(), 2);
    EXPECT_EQ(viewer.getLane(0)->getAttachedTable(), &viewer.getCCTable(1)->table);
    // Two lanes share the height of 200, so the second one starts at 100.
    EXPECT_EQ(viewer.getLane(1)->getBounds(), juce::Rectangle<int>(30, 100, 300, 100));

    // A second toggle of the same table closes its lane. The remaining lane moves up and takes the
    // whole height.
    viewer.toggleLane(1);
    ASSERT_EQ(viewer.getNumLanes(), 1);
    EXPECT_EQ(viewer.getLane(0)->getAttachedTable(), &viewer.getCCTable(0)->table);
    EXPECT_EQ(viewer.getLane(0)->getBounds(), juce::Rectangle<int>(30, 0, 300, 200));
    // An index without a table is ignored.
    viewer.toggleLane(9);
    EXPECT_EQ(viewer.getNumLanes(), 1);

    // a rebuild keeps the tables and starts each flat again
    f.player->flushEdit({}, RunaMidiSequence::TimestampFormat::Ticks);
    // The sequence holds no events now. Both tables are still there, and the first is back to its
    // start and end point only.
    f.player->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(viewer.getNumCCTables(), 2);
    EXPECT_EQ(viewer.getCCTable(0)->table.getNumPoints(), 2);
}

// Goes through the whole life of the box: what it accepts, a file dropped in, a pool item dropped
// in, and the current track written out again.
TEST(MidiFileDragAndDropper, TakesOneMidiFileOrPoolItemAndDragsTheTrackOut)
{
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };

    // The extension counts in upper and lower case, and it has to belong to the file itself:
    // neither a file called mid nor one in a folder called a.mid qualifies. Two MIDI files at once
    // are refused, and so is an empty list.
    const Case cases[] = {{{"/a/loop.mid"}, true},           {{"/a/loop.MID"}, true},
                          {{"/a/loop.MIDI"}, true},          {{"/a/loop.midi"}, true},
                          {{"/a/loop.midx"}, false},         {{"/a/loop.txt"}, false},
                          {{"/a/loop.wav"}, false},          {{"/a/mid"}, false},
                          {{"/a.mid/x.wav"}, false},         {{"/a.mid/x"}, false},
                          {{"/a/1.mid", "/a/2.mid"}, false}, {{}, false}};

    PlayerFixture f;
    MidiFileDragAndDropper box(f.player);
    box.setSize(300, 40);

    for (const auto& c : cases)
        EXPECT_EQ(box.isInterestedInFileDrag(c.files), c.interested) << c.files.joinIntoString(",");

    EXPECT_EQ(box.getText(), "Drop MIDI file here");
    // Without a sequence there is nothing to write, and the returned file does not exist.
    EXPECT_FALSE(box.writeCurrentTrackToTempFile().exists());

    // A plain string is not the description of a pool item, even if it looks like a file name.
    juce::DragAndDropTarget::SourceDetails notAReference(juce::var("x.mid"), nullptr, {});
    EXPECT_FALSE(box.isInterestedInDragSource(notAReference));

    // a file dropped from outside becomes the current sequence
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("Drop", ".mid");
    {
        // The inner block closes the stream at its end, so the whole file is on disk before the
        // box reads it.
        juce::MidiFile m;
        m.setTicksPerQuarterNote(960);
        // addTrack copies the events, so the temporary sequence may go at the end of the
        // statement.
        m.addTrack(*PlayerFixture::makeSequence()->getReadPointer());
        // A second, empty track makes the dropped file differ from the file written out below,
        // which has to hold one track.
        m.addTrack(juce::MidiMessageSequence());
        juce::FileOutputStream out(file);
        ASSERT_TRUE(m.writeTo(out, 1));
    }

    box.fileDragEnter({file.getFullPathName()}, 0, 0);
    EXPECT_TRUE(box.isHovered());
    box.filesDropped({file.getFullPathName()}, 0, 0);
    EXPECT_FALSE(box.isHovered());
    ASSERT_EQ(f.player->getNumSequences(), 1);
    f.player->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(box.getText(), "Drop MIDI file or Drag to external target");

    // a pool reference of a MIDI file is taken too
    const PoolReference r(&f.mc, file.getFullPathName(), FileHandlerBase::MidiFiles);
    juce::DragAndDropTarget::SourceDetails item(r.createValue(), nullptr, {});
    EXPECT_TRUE(box.isInterestedInDragSource(item));
    box.itemDropped(item);
    // The second drop adds a sequence and leaves the first in place.
    EXPECT_EQ(f.player->getNumSequences(), 2);

    // what is dragged out is the player's current track alone
    const auto out = box.writeCurrentTrackToTempFile();
    ASSERT_TRUE(out.existsAsFile());
    juce::MidiFile written;
    juce::FileInputStream in(out);
    ASSERT_TRUE(written.readFrom(in));
    EXPECT_EQ(written.getNumTracks(), 1);
    EXPECT_EQ(written.getTimeFormat(), 960);

    int notes = 0;

    // isNoteOn gives true or false, which adds 1 or 0, so the sum is the number of notes: 60 and
    // 72 give 2.
    for (const auto* e : *written.getTrack(0))
        notes += e->message.isNoteOn();

    EXPECT_EQ(notes, 2);

    f.player->clearSequences(dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(box.getText(), "Drop MIDI file here");
    EXPECT_EQ(box.getCurrentSequence(), nullptr);

    out.deleteFile();
    file.deleteFile();
}

// Both windows report back later through the message loop, so each view is deleted while its
// window is or may still be open, and the loop then runs once more to deliver what is left.
TEST(MidiOverlays, TheChooserAndTheLaneMenuDoNotBlockAndMayOutliveTheirOwner)
{
    PlayerFixture f;
    f.addSequence();
    juce::Component host;
    host.setSize(400, 300);
    // The menu and the chooser need a parent that is on the desktop.
    host.addToDesktop(0);

    // the drop box's right button opens the file chooser and returns at once
    auto box = std::make_unique<MidiFileDragAndDropper>(f.player);
    box->setSize(300, 40);
    host.addAndMakeVisible(*box);
    box->mouseDown(mouseAt(*box, {10.0f, 10.0f}, editor_test::rightButton));
    editor_test::runMessageLoop(50);
    box = nullptr;
    editor_test::runMessageLoop(50);
    // Only the fixture's own sequence is there: closing the chooser along with its box imported
    // nothing.
    EXPECT_EQ(f.player->getNumSequences(), 1);

    // the controller viewer's lane menu likewise. Asked before the message
    // loop runs: the toolkit closes a menu once its process loses the focus,
    // which another test's window on the same display may take
    auto cc = std::make_unique<SimpleCCViewer>(f.player);
    cc->setBounds(0, 50, 300, 200);
    host.addAndMakeVisible(*cc);
    cc->mouseDown(mouseAt(*cc, {10.0f, 10.0f}));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "the menu is open";
    editor_test::runMessageLoop(50);
    cc->mouseDown(mouseAt(*cc, {10.0f, 10.0f}));
    // The viewer goes while its menu is open. The result of the dismissal then arrives without an
    // owner and must not touch it.
    cc = nullptr;
    juce::PopupMenu::dismissAllActiveMenus();
    editor_test::runMessageLoop(50);
}

// The buttons are pressed with triggerClick, which posts a message, so the loop has to run before
// a result can be read. The length selector is set synchronously and needs no wait.
TEST(MidiLooper, SetsTheLoopLengthAddsLoopsAndClearsWithUndo)
{
    PlayerFixture f;
    // Passing null does not switch undo off: the undo button at the end still brings the events
    // back.
    f.player->setUndoManager(nullptr);
    MidiLooper looper(f.player);
    looper.setSize(400, 92);

    EXPECT_EQ(looper.getLengthSelector().getSelectedId(), 1);
    EXPECT_EQ(looper.getLengthSelector().getBounds(), juce::Rectangle<int>(0, 0, 128, 32));
    EXPECT_EQ(looper.getAddButton().getBounds(), juce::Rectangle<int>(128, 0, 70, 32));
    EXPECT_EQ(looper.getUndoButton().getBounds(), juce::Rectangle<int>(268, 0, 70, 32));
    EXPECT_EQ(looper.getRollArea(), juce::Rectangle<float>(0.0f, 32.0f, 400.0f, 60.0f));

    // no sequence: choosing a length changes nothing
    looper.getLengthSelector().setSelectedId(2, juce::sendNotificationSync);

    looper.getAddButton().triggerClick();
    looper.getAddButton().triggerClick();
    editor_test::runMessageLoop(50);
    ASSERT_EQ(f.player->getNumSequences(), 2);
    EXPECT_EQ(f.player->getCurrentSequence()->getId().toString(), "Loop 2");
    // Two bars of four quarters. The length chosen while there was no sequence had nothing to
    // change then, but it sets the length of the loops added later.
    EXPECT_DOUBLE_EQ(f.player->getCurrentSequence()->getLengthInQuarters(), 8.0);

    looper.getLengthSelector().setSelectedId(4, juce::sendNotificationSync);
    // With a current sequence the choice applies to it at once: 4 bars * 4 quarters = 16.
    EXPECT_DOUBLE_EQ(f.player->getCurrentSequence()->getLengthInQuarters(), 16.0);
    EXPECT_DOUBLE_EQ(f.player->getCurrentSequence()->getTimeSignature().numBars, 4.0);

    f.player->flushEdit(
        PlayerFixture::makeSequence()->getEventList(44100.0, 120.0, RunaMidiSequence::TimestampFormat::Ticks),
        RunaMidiSequence::TimestampFormat::Ticks);
    ASSERT_GT(f.player->getCurrentSequence()->getNumEvents(), 0);

    // note 60 in the first sixteenth of the 4-bar loop, in the roll below the
    // top row (y = 32 + 67 / 128 * 60)
    const auto image = paintOf(looper);
    // The 4-bar loop has 15360 ticks, so note 60 reaches from x = 0 to 960 / 15360 * 400 = 25.
    // Pixel 10 is inside it, while pixel 200 starts the empty third bar.
    EXPECT_NE(image.getPixelAt(10, 63), image.getPixelAt(200, 63));

    looper.getClearButton().triggerClick();
    editor_test::runMessageLoop(50);
    EXPECT_EQ(f.player->getCurrentSequence()->getNumEvents(), 0);

    looper.getUndoButton().triggerClick();
    editor_test::runMessageLoop(50);
    // Undo takes back the clearing alone, so the events written by flushEdit are there again.
    EXPECT_GT(f.player->getCurrentSequence()->getNumEvents(), 0);
}

TEST(MidiLooper, TheLengthSelectorTakesTheControllersLookAndPopupColours)
{
    PlayerFixture f;
    MidiLooper looper(f.player);
    auto& box = looper.getLengthSelector();

    // Compares addresses: the selector has to use the controller's own look and feel object, not
    // an equal one.
    EXPECT_EQ(&box.getLookAndFeel(), &f.mc.getGlobalLookAndFeel());
    EXPECT_EQ(box.findColour(0xff123534), juce::Colour(0xfb111111));
    EXPECT_EQ(box.findColour(0xff123536), juce::Colours::white);
}

// Draws the four views below each other into one picture file, then checks the looper's position
// line by a pixel.
TEST(MidiOverlays, Pictures)
{
    PlayerFixture f;
    f.addSequence();
    f.player->play(0);
    f.player->setAttribute(MidiPlayer::CurrentPosition, 0.6f, dispatch::DispatchType::dontSendNotification);

    SimpleMidiViewer viewer(f.player);
    SimpleCCViewer cc(f.player);
    MidiLooper looper(f.player);
    MidiFileDragAndDropper box(f.player);

    juce::Component* all[] = {&box, &viewer, &looper, &cc};
    const int heights[] = {40, 80, 92, 200};
    cc.toggleLane(0);

    // The heights add up to 412, with three gaps of 4 between the views.
    juce::Image picture(juce::Image::ARGB, 400, 412 + 3 * 4, true);
    juce::Graphics g(picture);
    g.fillAll(juce::Colour(0xff505a60));
    int y = 0;

    for (int i = 0; i < 4; ++i)
    {
        all[i]->setSize(400, heights[i]);
        const auto image = all[i]->createComponentSnapshot(all[i]->getLocalBounds(), true, 1.0f);
        g.drawImageAt(image, 0, y);
        // The views start at 0, 44, 128 and 224, and the last one ends at 424, the picture's
        // height.
        y += heights[i] + 4;
    }

    writePicture(picture, "midi-overlays.png");

    // the looper's position line lies at 60 % of its width, below the top row
    const auto looperImage = looper.createComponentSnapshot(looper.getLocalBounds(), true, 1.0f);
    // x = 0.6 * 400 = 240. Row 80 lies in the roll far below both notes, and the snapshot is
    // transparent where nothing opaque is painted, so a full alpha here can only come from the
    // line.
    EXPECT_EQ(looperImage.getPixelAt(240, 80).getAlpha(), 255);
}

} // namespace
} // namespace runa

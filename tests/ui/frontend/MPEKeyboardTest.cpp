/*
 * Plays the on-screen keyboard with hand-made pointer events and reads what it sends from the
 * controller's keyboard state. In the other direction, notes and gestures put into that state
 * become visible when handleAsyncUpdate drains them, which the tests call directly instead of
 * running a message loop. The same geometry links pixels to pitch, slide and pressure both ways.
 */
#include "ui/frontend/MPEKeyboard.h"

#include "core/events/RunaEventBuffer.h"
#include "core/gui/CustomKeyboardState.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <thread>

#include <vector>

namespace runa
{
namespace
{

/** A press, drag or release of the main mouse at pos with a pressure. */
juce::MouseEvent pointer(juce::Component& c, juce::Point<float> pos, float pressure, juce::Point<float> downPos)
{
    const auto now = juce::Time::getCurrentTime();
    // The source is the main mouse in each call, so several presses made with this helper belong
    // to one pointer.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                            juce::ModifierKeys(editor_test::leftButton), pressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            downPos, now, 1, downPos != pos);
}

class MPEKeyboardTest : public ::testing::Test
{
protected:
    MPEKeyboardTest()
    {
        keyboard = std::make_unique<MPEKeyboard>(&mc);
        // The size fixes the mapping: 480 pixels at 20 per key are 24 keys. The lowest is note 36,
        // as x = 50 lies on the third key and gives 38.
        keyboard->setSize(480, 120); // keys of 20 pixels
        keyboard->setNextChannel(2);
    }

    std::vector<RunaEvent> takeEvents()
    {
        // takePendingEvents empties the queue into b, so a call returns what has arrived since the
        // previous one.
        RunaEventBuffer b;
        mc.getKeyboardState().takePendingEvents(b);
        return {b.begin(), b.begin() + b.getNumUsed()};
    }

    test::MasterChainController mc;
    std::unique_ptr<MPEKeyboard> keyboard;
};

TEST_F(MPEKeyboardTest, PressesTakeTheirOwnChannelsAndDragsSendTheGestures)
{
    const std::vector<juce::Point<float>> presses{{10.0f, 120.0f}, {50.0f, 120.0f}, {90.0f, 120.0f}};

    for (auto p : presses)
        keyboard->mouseDown(pointer(*keyboard, p, 0.5f, p));

    ASSERT_EQ(keyboard->getNumNotes(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(keyboard->getNote(i).channel, 2 + i);
        // 0.5 * 127 = 63.5 is cut to 63. Pressure does not affect the note-on velocity, which is
        // 127 below.
        EXPECT_EQ(keyboard->getNote(i).pressureValue, 63);
    }

    EXPECT_EQ(keyboard->getNote(1).noteNumber, 38);

    auto played = takeEvents();
    ASSERT_EQ(played.size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(played[(size_t)i].isNoteOn());
        EXPECT_EQ(played[(size_t)i].getChannel(), 2 + i);
        EXPECT_EQ(played[(size_t)i].getVelocity(), 127);
    }

    // 24 keys to the right and the full height upwards, harder
    const juce::Point<float> down{10.0f, 120.0f};
    keyboard->mouseDrag(pointer(*keyboard, {490.0f, 0.0f}, 0.99f, down));

    const auto gestures = takeEvents();
    // The three notes share the pointer, so one drag sends pressure, glide and slide for each of
    // them: 3 * 3 = 9, grouped by note.
    ASSERT_EQ(gestures.size(), 9u);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto* e = &gestures[(size_t)(i * 3)];
        EXPECT_TRUE(e[0].isAftertouch());
        EXPECT_EQ(e[0].getChannel(), 2 + i);
        EXPECT_EQ(e[0].getNumber(), 125);
        EXPECT_TRUE(e[1].isPitchWheel());
        // The centre is 8192 and 48 keys would reach the end, so 24 keys add 24 / 48 * 8192 =
        // 4096, giving 12288.
        EXPECT_EQ(e[1].getPitchWheelValue(), 12288);
        EXPECT_TRUE(e[2].isController());
        EXPECT_EQ(e[2].getControllerNumber(), 74);
        EXPECT_EQ(e[2].getValue(), 127);
    }

    editor_test::savePicture(*keyboard, "mpe_keyboard_gestures.png");

    // Far past the right and bottom edges, the glide stops at the 14-bit maximum and the slide at
    // 0 instead of overflowing.
    keyboard->mouseDrag(pointer(*keyboard, {4000.0f, 500.0f}, 0.0f, down));
    EXPECT_EQ(keyboard->getNote(0).glideValue, 16383);
    EXPECT_EQ(keyboard->getNote(0).slideValue, 0);
    // Drops the drag's events so that the release can be counted alone.
    takeEvents();

    keyboard->mouseUp(pointer(*keyboard, {10.0f, 120.0f}, 0.0f, down));
    // The release ends one note, the first pressed, although the drag moved all three.
    EXPECT_EQ(keyboard->getNumNotes(), 2);
    const auto released = takeEvents();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_TRUE(released[0].isNoteOff());
    EXPECT_EQ(released[0].getChannel(), 2);
}

TEST_F(MPEKeyboardTest, ChannelsWrapAfterTheEndOfTheRange)
{
    keyboard->setNextChannel(16);
    const juce::Point<float> p{10.0f, 60.0f};
    keyboard->mouseDown(pointer(*keyboard, p, 0.0f, p));
    EXPECT_EQ(keyboard->getNote(0).channel, 16);
    EXPECT_EQ(keyboard->getNote(0).pressureValue, 0) << "no pressure reported";
    // Channel 1 is outside the range, so the step after 16 leads to 2.
    EXPECT_EQ(keyboard->getNextChannel(), 2);
}

TEST_F(MPEKeyboardTest, ShowsIncomingNotesOfItsChannelsAfterTheDrain)
{
    auto& state = mc.getKeyboardState();
    state.noteOn(1, 60, 1.0f);
    state.noteOn(5, 50, 0.5f);
    EXPECT_EQ(keyboard->getNumNotes(), 0) << "nothing before the updater runs";

    keyboard->handleAsyncUpdate();
    ASSERT_EQ(keyboard->getNumNotes(), 1) << "channel 1 is outside 2..16";
    EXPECT_EQ(keyboard->getNote(0).channel, 5);
    // 0.5 * 127 = 63.5 is rounded up here, whereas a pointer's pressure is cut down.
    EXPECT_EQ(keyboard->getNote(0).strokeValue, 64);
    EXPECT_EQ(keyboard->getNote(0).isFromPointer, 0);

    // a controller's gestures reach the keyboard through the keyboard state,
    // from any thread
    std::thread controller(
        [&state]
        {
            state.addPendingMessage(juce::MidiMessage::pitchWheel(5, 12288));
            state.addPendingMessage(juce::MidiMessage::channelPressureChange(5, 100));
            state.addPendingMessage(juce::MidiMessage::controllerEvent(5, 74, 127));
        });
    // Joined before the update, so the three messages are already queued when it drains them.
    controller.join();
    keyboard->handleAsyncUpdate();
    const auto& n = keyboard->getNote(0);
    EXPECT_EQ(n.glideValue, 12288);
    // The drag mapping in reverse: (12288 - 8192) / 8192 * 48 keys * 20 pixels = 480.
    EXPECT_EQ(n.currentX, n.startX + 480);
    EXPECT_EQ(n.pressureValue, 100);
    EXPECT_LT(n.currentY, n.startY);

    editor_test::savePicture(*keyboard, "mpe_keyboard_incoming.png");

    // a release of a pointer that owns no note releases them all
    const juce::Point<float> p{10.0f, 60.0f};
    keyboard->mouseUp(pointer(*keyboard, p, 0.0f, p));
    EXPECT_EQ(keyboard->getNumNotes(), 0);

    state.noteOff(5, 50, 0.0f);
    keyboard->handleAsyncUpdate();
    EXPECT_EQ(keyboard->getNumNotes(), 0);
}

} // namespace
} // namespace runa

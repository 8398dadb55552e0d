/*
 * Checks CustomKeyboard against the keyboard state of a test controller: the key range, latching
 * by mouse, key styles and key colours. The fixture makes a new controller and keyboard for each
 * test. Notes and key colours are set on the controller's state, and the keyboard paints from it,
 * so the tests change the state and compare pixels. The latching test needs a shown window and is
 * skipped without a display.
 */
#include "ui/frontend/CustomKeyboard.h"

#include "core/gui/CustomKeyboardState.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/data/EditorTestEvents.h"

#include "tests/ui/frontend/SnapshotOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace runa
{
namespace
{

// Counts the events of any channel and note; the tests compare the totals.
struct NoteCounter : public juce::MidiKeyboardState::Listener
{
    void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override { ++ons; }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override { ++offs; }
    int ons = 0, offs = 0;
};

struct CustomKeyboardTest : public ::testing::Test
{
    void SetUp() override
    {
        keyboard = std::make_unique<CustomKeyboard>(&mc);
        keyboard->setSize(900, 72);
        keyboard->setLowestVisibleKey(36);
    }

    // Samples the key's middle column at 60 % of its height. The note must lie in the visible
    // part, since getPixelAt gives a transparent colour outside the image.
    juce::Colour pixelOfKey(int note)
    {
        const auto r = keyboard->getRectangleForKey(note);
        const auto img = editor_test::paintOf(*keyboard);
        return img.getPixelAt(int(r.getCentreX()), int(r.getY() + r.getHeight() * 0.6f));
    }

    // Declared before the keyboard, which was given its address and so has to be destroyed first.
    test::MasterChainController mc;
    std::unique_ptr<CustomKeyboard> keyboard;
};

TEST_F(CustomKeyboardTest, KeyRangeIsClamped)
{
    EXPECT_EQ(keyboard->getFirstKey(), 12);
    EXPECT_EQ(keyboard->getLastKey(), 127);
    // The stored first key and the start of the shown range are separate values, 12 and 9 before
    // setKeyRange is called.
    EXPECT_EQ(keyboard->getRangeStart(), 9);

    // Each end is limited on its own, so 120 and 5 become 100 and 10 and are not put in order. A
    // last key of 200 is stored as 128 but shown as 127, the highest MIDI note.
    const struct
    {
        int first, last, storedFirst, storedLast, shownLast;
    } cases[] = {{120, 5, 100, 10, 10}, {-3, 200, 0, 128, 127}, {24, 96, 24, 96, 96}};

    for (const auto& c : cases)
    {
        keyboard->setKeyRange(c.first, c.last);
        EXPECT_EQ(keyboard->getFirstKey(), c.storedFirst);
        EXPECT_EQ(keyboard->getLastKey(), c.storedLast);
        EXPECT_EQ(keyboard->getRangeEnd(), c.shownLast);
    }
}

TEST_F(CustomKeyboardTest, LatchingTogglesNotesAndReleasesSendNothing)
{
    // the toolkit finds the key under the pointer only on a shown window
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    keyboard->addToDesktop(0);
    keyboard->setVisible(true);

    NoteCounter counter;
    static_cast<juce::MidiKeyboardState&>(mc.getKeyboardState()).addListener(&counter);
    keyboard->setLatching(true);

    const auto at = keyboard->getRectangleForKey(60).getCentre().translated(0.0f, 20.0f);

    // With latching, the first press switches the note on and the second switches it off. The
    // releases add nothing, so two rounds give one of each and not two.
    for (int i = 0; i < 2; ++i)
    {
        keyboard->mouseDown(editor_test::mouseAt(*keyboard, at));
        keyboard->mouseUp(editor_test::mouseAt(*keyboard, at));
    }

    EXPECT_EQ(counter.ons, 1);
    EXPECT_EQ(counter.offs, 1);
    EXPECT_FALSE(mc.getKeyboardState().isNoteOnForChannels(0xffff, 60));

    bool intercepted = false;
    keyboard->setMouseInterceptor(
        [&](const juce::MouseEvent&, bool down)
        {
            intercepted = down;
            return true;
        });
    // The interceptor returns true, which keeps the click from the keyboard: the count of notes
    // stays at 1.
    keyboard->mouseDown(editor_test::mouseAt(*keyboard, at));
    EXPECT_TRUE(intercepted);
    EXPECT_EQ(counter.ons, 1);

    // The counter is local and goes before the controller does, so the state would be left with a
    // dangling listener.
    static_cast<juce::MidiKeyboardState&>(mc.getKeyboardState()).removeListener(&counter);
}

TEST_F(CustomKeyboardTest, LabelsStylesAndImages)
{
    // Note 60 is C3 here: 60 / 12 - 2 = 3.
    EXPECT_EQ(CustomKeyboard::getNoteText(60), "C3");
    EXPECT_EQ(CustomKeyboard::getNoteText(61), "C#3");

    // no key images in the pool: the keys stay drawn by the look
    keyboard->setDrawKeyImages(true);
    EXPECT_FALSE(keyboard->drawsKeyImages());

    EXPECT_NE(dynamic_cast<CustomKeyboardLookAndFeelBase*>(&keyboard->getLookAndFeel()), nullptr);
    EXPECT_TRUE(keyboard->isOpaque());
    keyboard->setKeyStyle(true, true);
    EXPECT_TRUE(keyboard->drawsFlatKeys());
    EXPECT_FALSE(keyboard->isOpaque());
}

TEST_F(CustomKeyboardTest, KeyColoursTintTheShadedLookOnly)
{
    for (bool flat : {false, true})
    {
        keyboard->setKeyStyle(true, flat);
        // A fully transparent key colour means no tint, which gives the picture to compare with.
        mc.getKeyboardState().setColourForSingleKey(60, juce::Colours::transparentBlack);
        const auto plain = pixelOfKey(60);
        mc.getKeyboardState().setColourForSingleKey(60, juce::Colours::red.withAlpha(0.5f));
        const auto tinted = pixelOfKey(60);

        // In the shaded look the two pixels must differ, in the flat look they must be equal.
        EXPECT_EQ(plain != tinted, !flat) << (flat ? "flat" : "shaded");
    }
}

TEST_F(CustomKeyboardTest, RendersToAnImage)
{
    keyboard->setShowOctaveLabels(true);
    mc.getKeyboardState().setColourForSingleKey(64, juce::Colours::orange.withAlpha(0.4f));
    mc.getKeyboardState().noteOn(1, 62, 1.0f);
    const auto image = editor_test::paintOf(*keyboard);
    EXPECT_EQ(image.getWidth(), 900);

    test::writeSnapshotIfAsked(image, "keyboard.png");
}

} // namespace
} // namespace runa

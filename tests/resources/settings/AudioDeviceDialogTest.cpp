/*
 * Builds an AudioDeviceDialog over fake output devices and checks its children, its layout and
 * what its two buttons do to the running device and to the settings file. The fixture opens the
 * default device, deletes the file that this wrote and then shows the dialog, so a file found
 * later came from the dialog. Controls are found by walking the component tree for their visible
 * text and are worked through JUCE's own clicks and combo box notifications. The settings file
 * outlives the objects of a test, so it is removed before and after. The last test needs no
 * device: its dialogs get a driver without a device manager, or no driver.
 */
#include "resources/settings/AudioDeviceDialog.h"

#include "resources/settings/AudioProcessorDriver.h"
#include "tests/resources/settings/FakeAudioDevice.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace runa
{
namespace
{

/** Two output devices, "Dialog Out A" (the default) and "Dialog Out B". */
std::unique_ptr<test::FakeAudioDeviceType> makeDialogDeviceType()
{
    // Exactly two channels per device: the selector test expects no list of output channels, which
    // holds because there is nothing to pick between.
    const juce::StringArray stereo{"Left", "Right"};
    auto type = std::make_unique<test::FakeAudioDeviceType>(
        "Dialog Fake Audio",
        std::vector<test::FakeAudioDeviceType::Device>{{"Dialog Out A", stereo}, {"Dialog Out B", stereo}});
    type->sampleRates = {44100.0, 48000.0};
    type->bufferSizes = {128, 256, 512};
    type->inputsListTheOutputs = true;
    return type;
}

/** A processor that is its own device driver, as the plug-in processor is. */
using DialogDriverProcessor = test::DriverProcessorWith<>;

//==============================================================================
void forEachDescendant(juce::Component& parent, const std::function<void(juce::Component&)>& f)
{
    // Depth first, each child before its own children; the parent itself is not passed to f. The
    // loop walks the live child list, so a callback that adds or removes children here would upset
    // it.
    for (auto* c : parent.getChildren())
    {
        f(*c);
        forEachDescendant(*c, f);
    }
}

// Matches the exact text, at any depth. The walk does not stop at a match, so of two buttons with
// the same text the one visited last is returned; null when there is none.
juce::TextButton* findTextButton(juce::Component& parent, const juce::String& text)
{
    juce::TextButton* found = nullptr;

    forEachDescendant(parent,
                      [&](juce::Component& c)
                      {
                          if (auto* b = dynamic_cast<juce::TextButton*>(&c); b != nullptr && b->getButtonText() == text)
                              found = b;
                      });

    return found;
}

// Compares the whole text, so the colon JUCE puts at the end of its captions must be part of the
// argument. Visibility is not looked at.
bool hasLabel(juce::Component& parent, const juce::String& text)
{
    bool found = false;

    forEachDescendant(parent,
                      [&](juce::Component& c)
                      {
                          if (auto* l = dynamic_cast<juce::Label*>(&c); l != nullptr && l->getText() == text)
                              found = true;
                      });

    return found;
}

// Looks at direct children only, so the selector must sit in the dialog itself and not in a nested
// component. The dialog's child stays where it is; callers get a plain pointer, or null.
juce::AudioDeviceSelectorComponent* findSelector(juce::Component& dialog)
{
    for (auto* c : dialog.getChildren())
        if (auto* s = dynamic_cast<juce::AudioDeviceSelectorComponent*>(c))
            return s;

    return nullptr;
}

/** Picks an entry of the selector's combo boxes the way the user does. */
bool chooseInSelector(juce::Component& selector, const juce::String& itemText)
{
    bool chosen = false;

    forEachDescendant(selector,
                      [&](juce::Component& c)
                      {
                          auto* box = dynamic_cast<juce::ComboBox*>(&c);

                          // The walk cannot be cut short, so the flag makes it pass over the
                          // remaining boxes; otherwise a second box that lists the same text would
                          // be changed as well.
                          if (box == nullptr || chosen)
                              return;

                          for (int i = 0; i < box->getNumItems(); ++i)
                          {
                              if (box->getItemText(i) == itemText)
                              {
                                  // Item ids are not indices in JUCE, hence the lookup. The
                                  // synchronous notification runs the selector's handler before
                                  // this call returns, so the caller can read the new device name
                                  // straight away.
                                  box->setSelectedId(box->getItemId(i), juce::sendNotificationSync);
                                  chosen = true;
                                  return;
                              }
                          }
                      });

    return chosen;
}

// JUCE's triggerClick posts a message instead of calling the handler, so the dispatch loop has to
// run (here for 30 ms) before the effect of a click can be checked.
void clickAndDeliver(juce::Button& b)
{
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

//==============================================================================
/** A standalone driver over the fake devices, opened with the defaults, and
    a dialog for it. */
class AudioDeviceDialogTest : public ::testing::Test, protected test::FakeStandaloneSetup<DialogDriverProcessor>
{
protected:
    void SetUp() override
    {
        test::removeDriverSettingsFiles();

        startProcessor(test::makeDeviceTypes(makeDialogDeviceType()));
        processor->initialiseAudioDriver(nullptr);

        // the first opening stores the defaults; what the dialog writes is the question here
        AudioProcessorDriver::getDeviceSettingsFile().deleteFile();

        // The dialog takes a plain pointer to the driver, so the processor has to exist first and
        // outlive it.
        dialog = std::make_unique<AudioDeviceDialog>(processor.get());
        dialog->setSize(400, 300);
        // Adding the dialog to the holder passes no ownership; the unique_ptr still deletes it,
        // and a JUCE component leaves its parent when it is destroyed.
        holder.addAndMakeVisible(*dialog);
    }

    // The reverse of SetUp: the dialog goes while the driver it points to is alive. The files go
    // last because stopping a driver can write them again.
    void TearDown() override
    {
        dialog = nullptr;
        stopProcessor();
        test::removeDriverSettingsFiles();
    }

    juce::Component holder; // stands in for the window that shows the dialog
    std::unique_ptr<AudioDeviceDialog> dialog;
};

TEST_F(AudioDeviceDialogTest, HoldsTheSelectorAndBothButtonsWithTheAlertLook)
{
    EXPECT_EQ(dialog->getName(), "Audio Settings");
    EXPECT_FALSE(dialog->isOpaque());
    ASSERT_EQ(dialog->getNumChildComponents(), 3);

    auto* selector = findSelector(*dialog);
    auto* apply = findTextButton(*dialog, "Apply changes & close window");
    auto* cancel = findTextButton(*dialog, "Cancel");

    ASSERT_NE(selector, nullptr);
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(cancel, nullptr);

    // The list type is spelled out because the selector and the buttons have different pointer
    // types, from which none could be deduced.
    for (auto* c : std::initializer_list<juce::Component*>{selector, apply, cancel})
    {
        EXPECT_EQ(c->getParentComponent(), dialog.get());
        EXPECT_TRUE(c->isVisible());
    }

    // A JUCE component without a look of its own reports its parent's, so these checks hold
    // whether the look is set on the dialog alone or on the children too.
    EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(&dialog->getLookAndFeel()), nullptr);
    EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(&selector->getLookAndFeel()), nullptr);
    EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(&apply->getLookAndFeel()), nullptr);
}

TEST_F(AudioDeviceDialogTest, SelectorShowsOutputsAndMidiInputsOnly)
{
    auto* selector = findSelector(*dialog);
    ASSERT_NE(selector, nullptr);
    selector->resized();

    struct Case
    {
        const char* label;
        bool shown;
    };

    const Case cases[] = {
        {"Device:", true},                  // the output device
        {"Sample rate:", true},             // advanced options are not behind a button
        {"Audio buffer size:", true},       //
        {"Active MIDI inputs:", true},      // MIDI input selection
        {"MIDI Output:", false},            // no MIDI output selection
        {"Active input channels:", false},  // no audio inputs
        {"Active output channels:", false}, // exactly two outputs leave nothing to pick
    };

    for (const auto& c : cases)
        EXPECT_EQ(hasLabel(*selector, c.label), c.shown) << c.label;

    EXPECT_EQ(findTextButton(*selector, "Show advanced settings..."), nullptr);
}

TEST_F(AudioDeviceDialogTest, LayoutKeepsTheButtonsInTheBottomStrip)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> selector, cancel, apply;
    };

    // The buttons start 36 below the selector's share of the height and are 32 tall, which leaves
    // 4 under them. At 400 x 300 their top is 300 - 36 = 264; Cancel starts at 400 - 100 = 300,
    // which leaves 20 to its right, and Apply stays at 20 whatever the width.
    const Case cases[] = {
        {400, 300, {0, 0, 400, 264}, {300, 264, 80, 32}, {20, 264, 200, 32}},
        {640, 480, {0, 0, 640, 444}, {540, 444, 80, 32}, {20, 444, 200, 32}},
        {250, 100, {0, 0, 250, 64}, {150, 64, 80, 32}, {20, 64, 200, 32}},
    };

    auto* selector = findSelector(*dialog);
    auto* apply = findTextButton(*dialog, "Apply changes & close window");
    auto* cancel = findTextButton(*dialog, "Cancel");
    ASSERT_TRUE(selector != nullptr && apply != nullptr && cancel != nullptr);

    for (const auto& c : cases)
    {
        dialog->setSize(c.width, c.height);
        // JUCE's selector fits its own height to its controls; where it
        // sits and how wide it is come from the dialog.
        EXPECT_EQ(selector->getPosition(), c.selector.getPosition()) << c.width << "x" << c.height;
        EXPECT_EQ(selector->getWidth(), c.selector.getWidth()) << c.width << "x" << c.height;
        EXPECT_EQ(cancel->getBounds(), c.cancel) << c.width << "x" << c.height;
        EXPECT_EQ(apply->getBounds(), c.apply) << c.width << "x" << c.height;
    }
}

TEST_F(AudioDeviceDialogTest, ApplyStoresTheChosenDeviceAndCancelStoresNothing)
{
    struct Case
    {
        const char* name;
        const char* chosenDevice; // picked in the selector first, or null
        const char* button;
        bool fileWritten;
        bool reopened;
    };

    const Case cases[] = {
        {"apply after a choice", "Dialog Out B", "Apply changes & close window", true, true},
        {"cancel after a choice", "Dialog Out B", "Cancel", false, false},
        // the defaults it reopens are stored as any first opening's
        {"apply without a choice", nullptr, "Apply changes & close window", true, true},
        {"cancel without a choice", nullptr, "Cancel", false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each row tears that down and starts
        // afresh; a device or file left by the row before would decide this one. The framework's
        // own TearDown then ends the last row.
        TearDown();
        SetUp();

        auto* selector = findSelector(*dialog);
        ASSERT_NE(selector, nullptr);

        const juce::String expectedDevice = c.chosenDevice != nullptr ? c.chosenDevice : "Dialog Out A";

        if (c.chosenDevice != nullptr)
        {
            ASSERT_TRUE(chooseInSelector(*selector, c.chosenDevice));
        }

        // The choice reaches the device before a button is clicked. Cancel therefore does not undo
        // it: the same name is expected again after the click.
        ASSERT_EQ(currentDeviceName(), expectedDevice);

        // Counted after the choice, since changing the device prepares the processor too and only
        // what the button causes is in question.
        const auto preparesBefore = processor->numPrepares;
        auto* button = findTextButton(*dialog, c.button);
        ASSERT_NE(button, nullptr);
        clickAndDeliver(*button);

        EXPECT_EQ(AudioProcessorDriver::getDeviceSettingsFile().existsAsFile(), c.fileWritten);
        // Only a rise is asked for, so the test does not fix how many times one reopening prepares
        // the processor.
        EXPECT_EQ(processor->numPrepares > preparesBefore, c.reopened);
        EXPECT_EQ(currentDeviceName(), expectedDevice);
        EXPECT_EQ(player->getCurrentProcessor(), processor.get());
        EXPECT_TRUE(dialog->isVisible() && dialog->getParentComponent() == &holder) << "the dialog closes nothing";

        if (c.fileWritten)
        {
            // JUCE's createStateXml returns null while no setup has been chosen explicitly, so
            // that branch is accepted for the row without a choice alone. Where there is a state,
            // the comparison below also demands the same order of attributes.
            auto stored = AudioProcessorDriver::getSettings();
            ASSERT_NE(stored, nullptr);
            EXPECT_TRUE(stored->hasTagName("DEVICESETUP"));
            EXPECT_EQ(stored->getStringAttribute("deviceType"), "Dialog Fake Audio");
            EXPECT_EQ(stored->getStringAttribute("audioOutputDeviceName"), expectedDevice);

            // a chosen setup is the device manager's own state
            if (auto state = deviceManager->createStateXml())
                EXPECT_TRUE(stored->isEquivalentTo(state.get(), false));
            else
                EXPECT_EQ(c.chosenDevice, nullptr);
        }
    }
}

TEST_F(AudioDeviceDialogTest, AppliedSettingsOpenTheSameDeviceAfterARestart)
{
    ASSERT_TRUE(chooseInSelector(*findSelector(*dialog), "Dialog Out B"));
    clickAndDeliver(*findTextButton(*dialog, "Apply changes & close window"));

    auto stored = AudioProcessorDriver::getSettings();
    ASSERT_NE(stored, nullptr);

    // A second manager with device types of its own stands for the restarted program; the stored
    // XML is the one thing that carries the choice over.
    juce::AudioDeviceManager freshManager;
    freshManager.addAudioDeviceType(makeDialogDeviceType());

    {
        // The inner block ends the driver before the manager it points to is closed and destroyed.
        DialogDriverProcessor fresh(&freshManager, nullptr);
        fresh.initialiseAudioDriver(stored.get());

        auto* d = freshManager.getCurrentAudioDevice();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getName(), "Dialog Out B");
    }

    freshManager.closeAudioDevice();
}

//==============================================================================
TEST(AudioDeviceDialogWithoutDevices, ShowsOnlyTheButtonsAndDoesNothing)
{
    test::removeDriverSettingsFiles();

    {
        // The inner block destroys the driver before the last check for a file, so a write during
        // its destruction would be noticed as well.
        DialogDriverProcessor pluginDriver(nullptr, nullptr);

        for (auto* owner :
             {static_cast<AudioProcessorDriver*>(&pluginDriver), static_cast<AudioProcessorDriver*>(nullptr)})
        {
            SCOPED_TRACE(owner != nullptr ? "driver without device manager" : "no driver");

            AudioDeviceDialog dialog(owner);
            dialog.setSize(400, 300);

            EXPECT_EQ(findSelector(dialog), nullptr);
            EXPECT_EQ(dialog.getNumChildComponents(), 2);

            auto* apply = findTextButton(dialog, "Apply changes & close window");
            auto* cancel = findTextButton(dialog, "Cancel");
            ASSERT_TRUE(apply != nullptr && cancel != nullptr);
            // The same places as in a 400 x 300 dialog with a selector: the buttons do not move up
            // when it is absent.
            EXPECT_EQ(cancel->getBounds(), juce::Rectangle<int>(300, 264, 80, 32));
            EXPECT_EQ(apply->getBounds(), juce::Rectangle<int>(20, 264, 200, 32));

            // Both clicks go to one dialog, so Apply must leave it and its Cancel button alive.
            clickAndDeliver(*apply);
            clickAndDeliver(*cancel);

            EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
            EXPECT_EQ(pluginDriver.numPrepares, 0);
        }
    }

    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
    test::removeDriverSettingsFiles();
}

} // namespace
} // namespace runa

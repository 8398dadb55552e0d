#include "ui/frontend/CombinedSettingsWindow.h"

#include "resources/settings/AudioProcessorDriver.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A controller with a device manager of its own, as the standalone wrapper gives it. */
struct DriverController : public AudioProcessorDriver, public test::MasterChainController
{
    explicit DriverController(juce::AudioDeviceManager* dm) : AudioProcessorDriver(dm, nullptr) {}
};

TEST(CombinedSettingsWindowTest, StacksTheSettingsOverTheMidiInputsAndFollowsTheirCount)
{
    juce::AudioDeviceManager dm;
    DriverController mc(&dm);
    CombinedSettingsWindow w(&mc);

    const auto listHeight = w.getMidiInputList().getHeight();
    EXPECT_EQ(w.getWidth(), 600);
    EXPECT_EQ(w.getHeight(), listHeight + w.getSettingsWindow().getHeight() + 70);
    EXPECT_EQ(w.getSettingsWindow().getPosition(), juce::Point<int>(140, 40));
    EXPECT_EQ(w.getMidiInputList().getY(), w.getSettingsWindow().getBottom() + 15);

    w.midiInputNames = [] { return juce::StringArray{"A", "B", "C"}; };
    w.onPeriodicCheck(&w.getMidiInputList());
    EXPECT_EQ(w.getMidiInputList().getNumButtons(), 3);
    EXPECT_EQ(w.getMidiInputList().getHeight(), 84);

    // the same count with other names changes nothing
    w.midiInputNames = [] { return juce::StringArray{"X", "Y", "Z"}; };
    w.onPeriodicCheck(&w.getMidiInputList());
    EXPECT_EQ(w.getMidiInputList().getButton(0)->getButtonText(), "A");

    // an input outside the list and the close button without an enclosing window do nothing
    w.onToggleClicked(&w.getMidiInputList(), 7, true);
    w.closeButton.triggerClick();
    test::runMessageLoopFor(20);
}

TEST(CombinedSettingsWindowTest, OutputPairOnADeviceManagerWithoutDevice)
{
    // pairs outside the 64 of a device setup are refused, the others reach a manager that has no device
    juce::AudioDeviceManager dm;

    for (int pair : {-1, 0, 3, 64})
        CustomSettingsWindow::setOutputChannelPair(&dm, pair);

    EXPECT_EQ(dm.getCurrentAudioDevice(), nullptr);
}

} // namespace
} // namespace runa

/*
 * Lays JUCE's device selector above two buttons and passes an applied choice on to the driver. The
 * selector works directly on the driver's device manager, so a choice takes effect there at once;
 * the apply button then has the driver store the setup and reopen the devices from it.
 */
#include "resources/settings/AudioDeviceDialog.h"

#include "resources/settings/AudioProcessorDriver.h"
#include "ui/laf/AlertWindowLookAndFeel.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace runa
{

struct AudioDeviceDialog::LookAndFeels
{
    RuPropertyPanelLookAndFeel propertyLaf;
    AlertWindowLookAndFeel alertLaf;
};

namespace
{

constexpr int deviceDialogButtonAreaHeight = 36;

} // namespace

AudioDeviceDialog::AudioDeviceDialog(AudioProcessorDriver* owner)
    : ownerProcessor(owner), lookAndFeels(std::make_unique<LookAndFeels>())
{
    setName("Audio Settings");
    setOpaque(false);

    if (auto* dm = ownerProcessor != nullptr ? ownerProcessor->getDeviceManager() : nullptr)
    {
        // No inputs (0 to 0), exactly two outputs, MIDI inputs shown, no MIDI output, channels as
        // stereo pairs and the advanced options visible without an extra button.
        selector = std::make_unique<juce::AudioDeviceSelectorComponent>(*dm, 0, 0, 2, 2, true, false, true, false);
        addAndMakeVisible(*selector);
    }

    setLookAndFeel(&lookAndFeels->alertLaf);

    if (selector != nullptr)
        selector->setLookAndFeel(&lookAndFeels->alertLaf);

    cancelButton = std::make_unique<juce::TextButton>("Cancel");
    applyButton = std::make_unique<juce::TextButton>("Apply changes & close window");

    cancelButton->addListener(this);
    applyButton->addListener(this);

    addAndMakeVisible(*cancelButton);
    addAndMakeVisible(*applyButton);
}

AudioDeviceDialog::~AudioDeviceDialog()
{
    // The look-and-feels go first (they sit behind the components), so
    // nothing may still use them when they do.
    if (selector != nullptr)
        selector->setLookAndFeel(nullptr);

    setLookAndFeel(nullptr);

    cancelButton->removeListener(this);
    applyButton->removeListener(this);
}

void AudioDeviceDialog::resized()
{
    const int buttonY = getHeight() - deviceDialogButtonAreaHeight;

    // jmax() keeps the height from going negative when the dialog is lower than the button strip.
    if (selector != nullptr)
        selector->setBounds(0, 0, getWidth(), juce::jmax(0, buttonY));

    cancelButton->setBounds(getWidth() - 100, buttonY, 80, 32);
    applyButton->setBounds(20, buttonY, 200, 32);
}

void AudioDeviceDialog::buttonClicked(juce::Button* b)
{
    if (b != applyButton.get() || ownerProcessor == nullptr)
        return;

    auto* dm = ownerProcessor->getDeviceManager();

    if (dm == nullptr)
        return;

    // Stored before the reopening, since initialiseAudioDriver() takes its own outcome as the new
    // reference that later saves compare with.
    ownerProcessor->saveDeviceSettingsAsXml();

    const auto state = dm->createStateXml();
    // The state is null when no setup was chosen explicitly; the driver then opens the default
    // devices.
    ownerProcessor->initialiseAudioDriver(state.get());
}

} // namespace runa

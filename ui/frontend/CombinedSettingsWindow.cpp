/*
 * Combines the audio settings and a list of MIDI inputs in one dialog and passes changes on to the
 * driver. The constructor builds both parts, starts the list's timer and sizes the window from
 * their heights. Toggles go to the driver at once, while the periodic check rebuilds the list when
 * the number of inputs changes. Closing saves the device settings, restarts the device manager
 * from its state and removes the modal window. The driver is found by a cast from the controller,
 * and the steps that need it are skipped when the cast fails.
 */
#include "ui/frontend/CombinedSettingsWindow.h"

#include "core/gui/ModalBaseWindow.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace runa
{

CombinedSettingsWindow::CombinedSettingsWindow(MainController* m)
    : closeButton("Close", juce::Colours::white.withAlpha(0.6f), juce::Colours::white, juce::Colours::white), mc(m)
{
    setLookAndFeel(&laf);

    closeButton.setShape(PresetBrowserLookAndFeelMethods::createCloseIcon(), true, true, true);
    addAndMakeVisible(closeButton);
    closeButton.addListener(this);

    settings = std::make_unique<CustomSettingsWindow>(mc, true);
    addAndMakeVisible(*settings);

    const auto names = midiInputNames();
    numMidiDevices = names.size();
    midiSources = std::make_unique<ToggleButtonList>(names, this);
    addAndMakeVisible(*midiSources);
    midiSources->startTimer(4000);

    settings->setLookAndFeel(&laf);

    // The buttons were created from names alone; the driver now updates them.
    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
        driver->updateMidiToggleList(mc, midiSources.get());

    // Comes after both parts exist, because setSize leads to resized(), which uses them without a
    // check. The 70 covers 40 above the settings, 15 between the parts and 15 below the list.
    setSize(600, midiSources->getHeight() + settings->getHeight() + 70);
    closeButton.setTooltip("Close this dialog");
}

CombinedSettingsWindow::~CombinedSettingsWindow()
{
    closeButton.removeListener(this);
    midiSources->stopTimer();
    // A component must not keep a pointer to a look and feel that is being destroyed, and laf is
    // destroyed before the Component base of this window.
    settings->setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

juce::StringArray CombinedSettingsWindow::getMidiInputNames()
{
    juce::StringArray names;

    for (const auto& d : juce::MidiInput::getAvailableDevices())
        names.add(d.name);

    return names;
}

void CombinedSettingsWindow::onToggleClicked(ToggleButtonList*, int index, bool value)
{
    const auto names = midiInputNames();

    // The list reports a position, while the driver wants a name, so the index is looked up in the
    // same source the buttons were built from.
    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
        driver->toggleMidiInput(names[index], value);
}

void CombinedSettingsWindow::onPeriodicCheck(ToggleButtonList* list)
{
    const auto names = midiInputNames();

    if (names.size() == numMidiDevices)
        return;

    // The rebuild has to precede the driver's update, which would otherwise go to the buttons
    // about to be replaced.
    list->rebuildButtons(names);
    numMidiDevices = names.size();

    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
        driver->updateMidiToggleList(mc, list);
}

void CombinedSettingsWindow::buttonClicked(juce::Button*)
{
    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
    {
        driver->saveDeviceSettingsAsXml();

        if (auto* dm = driver->getDeviceManager())
            if (auto state = dm->createStateXml())
                dm->initialise(0, 2, state.get(), true);
    }

    // Kept as the last step, so no member is touched once the window has been removed.
    if (auto* window = findParentComponentOfClass<ModalBaseWindow>())
        window->removeModalComponent();
}

void CombinedSettingsWindow::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll(juce::Colour(0xff111111).withAlpha(0.92f));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.drawRect(getLocalBounds(), 1);

    const juce::Rectangle<int> top(1, 1, w - 2, 25), midi(1, settings->getBottom() - 22, w - 2, 25);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(top);
    g.fillRect(midi);

    g.setColour(juce::Colours::white);
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText("Audio Settings", top, juce::Justification::centred);
    g.drawText("MIDI Inputs", midi, juce::Justification::centred);
}

// Both parts share the width of the settings and are centred. With settings 400 wide and 300 high
// in a window of 600, they start at x = 100, the settings end at y = 340 and the list begins at
// 355.
void CombinedSettingsWindow::resized()
{
    const auto w = getWidth();
    closeButton.setBounds(w - 24, 2, 20, 20);
    settings->setTopLeftPosition((w - settings->getWidth()) / 2, 40);
    midiSources->setBounds((w - settings->getWidth()) / 2, settings->getBottom() + 15, settings->getWidth(),
                           midiSources->getHeight());
}

} // namespace runa

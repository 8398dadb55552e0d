/*
 * Lists the system's MIDI inputs as toggles and passes clicks on to the audio driver. The main
 * controller is cast to AudioProcessorDriver at each use, and the name list is empty when that
 * cast or the device manager gives null. The list's timer drives onPeriodicCheck, which rebuilds
 * the buttons when the number of inputs changes and then copies the open state from the driver.
 * Building, layout and release of the list go through MidiChannelPanel's static helpers.
 */
#include "ui/display_panels/MidiSourcePanel.h"

#include "frontend/MainController.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "ui/display_panels/MidiChannelPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace runa
{

MidiSourcePanel::MidiSourcePanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff000000));
    setStyleColour(textColour, juce::Colour(0xffffffff));

    list = std::make_unique<ToggleButtonList>(juce::StringArray(), this);
    auto* mc = getMainController();
    MidiChannelPanel::showList(*this, mc, viewport, *list, laf);

    list->startTimer(4000);

    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
        driver->updateMidiToggleList(mc, list.get());
}

MidiSourcePanel::~MidiSourcePanel()
{
    // The timer stops first, so no periodic check reaches a list that is being released.
    list->stopTimer();
    MidiChannelPanel::releaseList(viewport, list);
}

juce::StringArray MidiSourcePanel::getMidiInputNames(MainController* mc)
{
    juce::StringArray names;
    auto* driver = dynamic_cast<AudioProcessorDriver*>(mc);

    if (driver == nullptr || driver->getDeviceManager() == nullptr)
        return names;

    for (const auto& d : juce::MidiInput::getAvailableDevices())
        names.add(d.name);

    return names;
}

void MidiSourcePanel::onToggleClicked(ToggleButtonList*, int index, bool value)
{
    auto* mc = getMainController();

    // an index past the list gives an empty name, which the driver ignores
    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
        driver->toggleMidiInput(getMidiInputNames(mc)[index], value);
}

void MidiSourcePanel::onPeriodicCheck(ToggleButtonList* l)
{
    auto* mc = getMainController();
    const auto names = getMidiInputNames(mc);

    // numDevices starts at 0, so the first check that finds an input builds the buttons.
    if (names.size() == numDevices)
        return;

    l->rebuildButtons(names);
    numDevices = names.size();
    resized();

    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(mc))
    {
        driver->updateMidiToggleList(mc, l);

        // the toggles show which inputs the device manager has open
        const auto open = driver->getMidiInputState();

        // Set without notification, so that mirroring the driver's state doesn't count as a click.
        for (int i = 0; i < l->getNumButtons(); ++i)
            l->setToggleAt(i, open[i], juce::dontSendNotification);
    }
}

void MidiSourcePanel::resized()
{
    MidiChannelPanel::layOutList(*this, viewport, *list);
}

} // namespace runa

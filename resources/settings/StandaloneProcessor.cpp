/*
 * Builds the product's processor through an installed factory and runs it on an audio device, or
 * without one when none opens. The constructor creates the device manager and player, passes both
 * to the factory, then lets the processor's driver open the devices. Problems met on the way are
 * kept as texts, from which getMessages() works out its answer at each call. The factory must be
 * installed before construction, since it is read only then.
 */
#include "resources/settings/StandaloneProcessor.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "resources/settings/AudioProcessorDriver.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdio>

namespace runa
{

std::atomic<StandaloneProcessor::ProcessorFactory> StandaloneProcessor::factory{nullptr};

void StandaloneProcessor::setProcessorFactory(ProcessorFactory newFactory) noexcept
{
    factory.store(newFactory);
}

StandaloneProcessor::ProcessorFactory StandaloneProcessor::getProcessorFactory() noexcept
{
    return factory.load();
}

StandaloneProcessor::StandaloneProcessor()
    : deviceManager(std::make_unique<juce::AudioDeviceManager>()),
      callback(std::make_unique<juce::AudioProcessorPlayer>(false))
{
    // Made in the body, not the initialiser list: the factory receives the manager and the player,
    // and processor is declared before both.
    processor.reset(createProcessor());

    const auto settings = AudioProcessorDriver::getSettings(settingsProblem);

    if (processor == nullptr)
        return;

    // this application owns its message loop; a plug-in never stops its host's
    if (auto* mc = dynamic_cast<MainController*>(processor.get()))
        mc->getKillStateHandler().setQuitsApplicationOnShutdown(true);

    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(processor.get()))
    {
        driver->initialiseAudioDriver(settings.get());
        deviceProblem = driver->getDeviceProblem();
    }

    // Runs while preparedWithoutDevice is still false, so a problem reported alongside a device
    // that did open is printed too.
    for (const auto& message : getMessages())
        std::fprintf(stderr, "%s: %s\n", getProductName().toRawUTF8(), message.toRawUTF8());

    if (deviceManager->getCurrentAudioDevice() == nullptr)
    {
        // no device prepares it: the banks load and show their state all the same
        processor->setRateAndBufferSizeDetails(rateWithoutDevice, blockSizeWithoutDevice);
        processor->prepareToPlay(rateWithoutDevice, blockSizeWithoutDevice);
        preparedWithoutDevice = true;
    }
}

StandaloneProcessor::~StandaloneProcessor()
{
    // The player is detached from audio and MIDI input before the device closes, so no callback
    // reaches it while it is being deleted.
    deviceManager->removeAudioCallback(callback.get());
    deviceManager->removeMidiInputDeviceCallback({}, callback.get());
    deviceManager->closeAudioDevice();

    // Balances the constructor's own prepareToPlay(); the flag is set only where a processor
    // exists, so no null check is needed.
    if (preparedWithoutDevice)
        processor->releaseResources();

    // The order matters: the processor was given raw pointers to the manager, and default member
    // destruction would delete the manager before it.
    callback = nullptr;
    processor = nullptr;
    deviceManager = nullptr;
    midiInput = nullptr;
}

juce::AudioProcessor* StandaloneProcessor::createProcessor()
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // replaces the factory in between.
    if (auto* f = factory.load())
        return f(deviceManager.get(), callback.get());

    return nullptr;
}

juce::AudioProcessorEditor* StandaloneProcessor::createEditor()
{
    // JUCE returns the editor already open, if there is one, rather than building a second.
    return processor != nullptr ? processor->createEditorIfNeeded() : nullptr;
}

juce::StringArray StandaloneProcessor::getMessages() const
{
    juce::StringArray messages;

    if (processor == nullptr)
        return messages;

    if (settingsProblem.isNotEmpty())
        messages.add(settingsProblem + ".");

    if (deviceManager->getCurrentAudioDevice() == nullptr)
    {
        if (deviceProblem.isNotEmpty())
            messages.add(deviceProblem);

        messages.add("Nothing is heard or played until a device opens: choose one in " +
                     AudioProcessorDriver::getDeviceSettingsFile().getFullPathName() +
                     " (the README says how) and start the program again.");
    }
    else if (deviceProblem.isNotEmpty() && !preparedWithoutDevice)
    {
        // a device opened since (another setup chosen) ends the complaint that none opened
        messages.add(deviceProblem);
    }

    return messages;
}

void StandaloneProcessor::requestQuit()
{
    juce::JUCEApplicationBase::quit();
}

} // namespace runa

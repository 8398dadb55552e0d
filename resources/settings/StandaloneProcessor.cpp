#include "resources/settings/StandaloneProcessor.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "resources/settings/AudioProcessorDriver.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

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
    processor.reset(createProcessor());

    const auto settings = AudioProcessorDriver::getSettings();

    if (processor == nullptr)
        return;

    // this application owns its message loop; a plug-in never stops its host's
    if (auto* mc = dynamic_cast<MainController*>(processor.get()))
        mc->getKillStateHandler().setQuitsApplicationOnShutdown(true);

    if (auto* driver = dynamic_cast<AudioProcessorDriver*>(processor.get()))
        driver->initialiseAudioDriver(settings.get());
}

StandaloneProcessor::~StandaloneProcessor()
{
    deviceManager->removeAudioCallback(callback.get());
    deviceManager->removeMidiInputDeviceCallback({}, callback.get());
    deviceManager->closeAudioDevice();

    callback = nullptr;
    processor = nullptr;
    deviceManager = nullptr;
    midiInput = nullptr;
}

juce::AudioProcessor* StandaloneProcessor::createProcessor()
{
    if (auto* f = factory.load())
        return f(deviceManager.get(), callback.get());

    return nullptr;
}

juce::AudioProcessorEditor* StandaloneProcessor::createEditor()
{
    return processor != nullptr ? processor->createEditorIfNeeded() : nullptr;
}

void StandaloneProcessor::requestQuit()
{
    juce::JUCEApplicationBase::quit();
}

} // namespace runa

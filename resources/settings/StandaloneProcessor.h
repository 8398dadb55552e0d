#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace juce
{
class AudioDeviceManager;
class AudioProcessor;
class AudioProcessorEditor;
class AudioProcessorPlayer;
class MidiInput;
} // namespace juce

namespace runa
{

/** What a standalone application window owns: the audio device manager, the
    processor player and the product's processor, which plays through them.

    The processor comes from the project's standalone entry. A plug-in build
    installs none, so there the wrapper holds no processor and opens no
    device. With a processor its device driver opens the devices from
    "DeviceSettings.xml" (or the defaults) and connects the player, and its
    kill-state handler is told that this application owns the message loop.
*/
class StandaloneProcessor
{
public:
    /** The project's standalone entry: builds the processor for the given
        device manager and player (neither owned by it). */
    using ProcessorFactory = juce::AudioProcessor* (*)(juce::AudioDeviceManager* deviceManager,
                                                       juce::AudioProcessorPlayer* callback);

    /** Installs the entry the next wrappers use (null removes it). The
        standalone application sets it before it opens its window. */
    static void setProcessorFactory(ProcessorFactory newFactory) noexcept;
    static ProcessorFactory getProcessorFactory() noexcept;

    StandaloneProcessor();

    /** Detaches the player, closes the device, then deletes the player, the
        processor (which writes its settings files) and the device manager. */
    ~StandaloneProcessor();

    /** The processor's editor (owned by the caller), null without a
        processor or when it has none. */
    juce::AudioProcessorEditor* createEditor();

    float getScaleFactor() const noexcept { return scaleFactor; }

    juce::AudioProcessor* getCurrentProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager* getDeviceManager() const noexcept { return deviceManager.get(); }
    juce::AudioProcessorPlayer* getCallback() const noexcept { return callback.get(); }

    /** Asks the application to quit: its message loop stops. */
    void requestQuit();

private:
    /** The project's entry with this wrapper's device manager and player. */
    juce::AudioProcessor* createProcessor();

    static std::atomic<ProcessorFactory> factory;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::AudioProcessorPlayer> callback;
    std::unique_ptr<juce::MidiInput> midiInput; // never opened here
    float scaleFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE(StandaloneProcessor)
};

} // namespace runa

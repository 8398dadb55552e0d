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

    What the user must know of the devices (a settings file that cannot be
    used, devices that did not open) goes to stderr and getMessages(). When
    no device opens, the processor is prepared at 48 kHz all the same, so
    that it loads what it plays and shows that as it is.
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

    /** What the user must know of the audio devices, one text a fact: the
        settings file's problem, the devices that did not open and, while no
        device is open, where another one is chosen. Empty while all is
        well; without a processor too. */
    juce::StringArray getMessages() const;

    /** The rate and block size a processor without a device is prepared at. */
    static constexpr double rateWithoutDevice = 48000.0;
    static constexpr int blockSizeWithoutDevice = 512;

private:
    /** The project's entry with this wrapper's device manager and player. */
    juce::AudioProcessor* createProcessor();

    static std::atomic<ProcessorFactory> factory;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::AudioProcessorPlayer> callback;
    std::unique_ptr<juce::MidiInput> midiInput; // never opened here
    float scaleFactor = 1.0f;
    juce::String settingsProblem;
    juce::String deviceProblem;
    bool preparedWithoutDevice = false;

    JUCE_DECLARE_NON_COPYABLE(StandaloneProcessor)
};

} // namespace runa

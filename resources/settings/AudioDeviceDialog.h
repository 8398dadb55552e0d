#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class AudioDeviceSelectorComponent;
} // namespace juce

namespace runa
{

class AudioProcessorDriver;

/** A small dialog around JUCE's device selector for the standalone
    application: two stereo outputs, no inputs, MIDI inputs only.

    "Apply changes & close window" stores the device setup and reopens the
    devices from it; "Cancel" does nothing here. Closing the dialog is left
    to the window that holds it.

    A driver without a device manager (inside a host) gets no selector, and
    both buttons then do nothing. */
class AudioDeviceDialog : public juce::Component, public juce::Button::Listener
{
public:
    explicit AudioDeviceDialog(AudioProcessorDriver* ownerProcessor);
    ~AudioDeviceDialog() override;

    void resized() override;
    void buttonClicked(juce::Button* b) override;

private:
    struct LookAndFeels;

    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::unique_ptr<juce::TextButton> applyButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    AudioProcessorDriver* ownerProcessor = nullptr;
    std::unique_ptr<LookAndFeels> lookAndFeels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioDeviceDialog)
};

} // namespace runa

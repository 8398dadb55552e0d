#pragma once

#include "core/logging/DebugLogger.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

/** The strip that shows while the debug logger is on: the error summary,
    the warning level, a button that opens the log folder and one that stops
    logging and shows the file. It flashes red when errors were written. */
class DebugLoggerComponent : public juce::Component,
                             public DebugLogger::Listener,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Timer
{
public:
    static constexpr int FlashDurationMs = 100;

    using FileRevealer = std::function<void(const juce::File&)>;

    explicit DebugLoggerComponent(DebugLogger& l);
    ~DebugLoggerComponent() override;

    void loggingStarted() override;
    void loggingStopped() override;
    void errorsWritten() override;

    void buttonClicked(juce::Button* b) override;
    void comboBoxChanged(juce::ComboBox* c) override;

    /** Ends the flash. */
    void timerCallback() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isFlashing() const noexcept { return flashing; }

    juce::ComboBox& getWarningLevelSelector() noexcept { return *levelSelector; }
    juce::TextButton& getOpenFolderButton() noexcept { return *openFolderButton; }
    juce::TextButton& getStopButton() noexcept { return *stopButton; }

    /** What shows a file or folder in the system's file browser; by default
        Platform::revealToUser(). */
    void setFileRevealer(FileRevealer f) { revealer = std::move(f); }

private:
    /** Where the texts go: the bounds less 20 on every side, w - 200 wide. */
    juce::Rectangle<int> getTextArea() const;

    void reveal(const juce::File& f) const;

    static juce::Font getBoldFont(float height);

    DebugLogger& logger;
    bool flashing = false;

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TextButton> openFolderButton;
    std::unique_ptr<juce::TextButton> stopButton;
    std::unique_ptr<juce::ComboBox> levelSelector;

    FileRevealer revealer;

    JUCE_DECLARE_NON_COPYABLE(DebugLoggerComponent)
};

} // namespace runa

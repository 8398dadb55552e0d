#pragma once

#include "core/logging/DebugLogger.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    juce::ComboBox& getWarningLevelSelector() noexcept { return levelSelector; }

private:
    /** Where the texts go: inset 20 from the left and top, 200 narrower and 40 lower. */
    juce::Rectangle<int> getTextArea() const;

    DebugLogger& logger;
    bool flashing = false;

    juce::TextButton openFolderButton{"Open log folder"};
    juce::TextButton stopButton{"Stop & show file"};
    juce::ComboBox levelSelector{"Warning Level"};

    JUCE_DECLARE_NON_COPYABLE(DebugLoggerComponent)
};

} // namespace runa

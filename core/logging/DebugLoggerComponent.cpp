#include "core/logging/DebugLoggerComponent.h"

namespace runa
{

DebugLoggerComponent::DebugLoggerComponent(DebugLogger& l) : logger(l)
{
    logger.addListener(this);

    addAndMakeVisible(openFolderButton);
    addAndMakeVisible(stopButton);
    addAndMakeVisible(levelSelector);

    openFolderButton.addListener(this);
    stopButton.addListener(this);

    levelSelector.addItem("Low", 1);
    levelSelector.addItem("Mid", 2);
    levelSelector.addItem("High", 3);
    levelSelector.setSelectedId(3, juce::dontSendNotification);
    levelSelector.addListener(this);

    setVisible(logger.isLogging());
}

DebugLoggerComponent::~DebugLoggerComponent()
{
    logger.removeListener(this);
    openFolderButton.removeListener(this);
    stopButton.removeListener(this);
    levelSelector.removeListener(this);
}

void DebugLoggerComponent::loggingStarted()
{
    setVisible(true);
}

void DebugLoggerComponent::loggingStopped()
{
    setVisible(false);
}

void DebugLoggerComponent::errorsWritten()
{
    flashing = true;
    repaint();
    startTimer(FlashDurationMs);
}

void DebugLoggerComponent::buttonClicked(juce::Button* b)
{
    if (b == &openFolderButton)
    {
        logger.showLogFolder();
    }
    else if (b == &stopButton)
    {
        const auto f = logger.getCurrentLogFile();
        logger.stopLogging();
        f.revealToUser();
    }
}

void DebugLoggerComponent::comboBoxChanged(juce::ComboBox* c)
{
    if (c == &levelSelector)
        logger.setWarningLevel(levelSelector.getSelectedItemIndex());
}

void DebugLoggerComponent::timerCallback()
{
    flashing = false;
    stopTimer();
    repaint();
}

juce::Rectangle<int> DebugLoggerComponent::getTextArea() const
{
    return {20, 20, getWidth() - 200, getHeight() - 40};
}

void DebugLoggerComponent::paint(juce::Graphics& g)
{
    g.fillAll((flashing ? juce::Colours::red : juce::Colours::black).withAlpha(0.8f));

    g.setColour(juce::Colours::white.withAlpha(0.4f));
    g.fillRect(0, 0, getWidth(), 2);

    const auto area = getTextArea();

    g.setFont(juce::Font(40.0f, juce::Font::bold));
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawText("DEBUG LOG ENABLED", area, juce::Justification::centred, true);

    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.setColour(juce::Colours::white);
    g.drawText(logger.getErrorSummary(), area, juce::Justification::centredLeft, true);
    g.drawText("Warning Level:", juce::Rectangle<int>(levelSelector.getX(), 5, 140, 20), juce::Justification::centred,
               true);
}

void DebugLoggerComponent::resized()
{
    const int w = getWidth();
    openFolderButton.setBounds(w - 120, 5, 100, 20);
    stopButton.setBounds(w - 120, 35, 100, 20);
    levelSelector.setBounds(w - 280, 25, 140, 30);
}

} // namespace runa

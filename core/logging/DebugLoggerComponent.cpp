/*
 * Builds the strip's controls and keeps its look in step with the logger. The constructor
 * registers with the logger, so start, stop and error notifications arrive until the destructor
 * unregisters. Errors set the flashing flag, which paint() reads to pick the background, and the
 * timer clears it again. Button and combo box callbacks pass the user's choices back to the
 * logger.
 */
#include "core/logging/DebugLoggerComponent.h"

#include "core/gui/DialogServices.h"
#include "core/platform/Platform.h"

namespace runa
{

DebugLoggerComponent::DebugLoggerComponent(DebugLogger& l) : logger(l)
{
    logger.addListener(this);

    openFolderButton = std::make_unique<juce::TextButton>("Open log folder");
    stopButton = std::make_unique<juce::TextButton>("Stop & show file");
    addAndMakeVisible(*openFolderButton);
    addAndMakeVisible(*stopButton);

    levelSelector = std::make_unique<juce::ComboBox>("Warning Level");
    addAndMakeVisible(*levelSelector);

    lookAndFeel.reset(DialogServices::createAlertWindowLookAndFeel(logger.getMainController()));

    levelSelector->addItem("Low", 1);
    levelSelector->addItem("Mid", 2);
    levelSelector->addItem("High", 3);
    // Shows 2, the logger's initial level, without a notification, because setWarningLevel() would
    // also record a text message.
    levelSelector->setSelectedId(2, juce::dontSendNotification);
    levelSelector->addListener(this);
    levelSelector->setLookAndFeel(lookAndFeel.get());

    for (auto* b : {openFolderButton.get(), stopButton.get()})
    {
        b->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        b->setLookAndFeel(lookAndFeel.get());
        b->addListener(this);
    }

    // the owner decides when to show it; the logger's notifications do so later
    setVisible(logger.isLogging());

    // The first tick just clears the flag, repaints and stops the timer; after that
    // errorsWritten() is what starts it again.
    startTimer(30);
}

DebugLoggerComponent::~DebugLoggerComponent()
{
    logger.removeListener(this);

    // The controls refer to the look and feel without owning it, so they are deleted before it.
    levelSelector = nullptr;
    stopButton = nullptr;
    openFolderButton = nullptr;
    lookAndFeel = nullptr;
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
    // Restarts the countdown if a flash is under way. With flushes every 200 ms and a flash of 100
    // ms, repeated errors show as blinking.
    startTimer(FlashDurationMs);
}

void DebugLoggerComponent::buttonClicked(juce::Button* b)
{
    if (b == openFolderButton.get())
    {
        reveal(logger.getLogFolder());
    }
    else if (b == stopButton.get())
    {
        // The file is fetched before stopping, so the one revealed is the log that was in use.
        // Stopping does not flush, so records still pending are missing from it.
        const auto f = logger.getCurrentLogFile();
        logger.stopLogging();
        reveal(f);
    }
}

void DebugLoggerComponent::comboBoxChanged(juce::ComboBox* c)
{
    // Id 0 means that nothing is selected in a JUCE combo box; it is not a warning level.
    if (c == levelSelector.get() && levelSelector->getSelectedId() != 0)
        logger.setWarningLevel(levelSelector->getSelectedId());
}

void DebugLoggerComponent::timerCallback()
{
    flashing = false;
    stopTimer();
    repaint();
}

juce::Rectangle<int> DebugLoggerComponent::getTextArea() const
{
    return getLocalBounds().reduced(20).withWidth(getWidth() - 200);
}

void DebugLoggerComponent::reveal(const juce::File& f) const
{
    if (revealer)
        revealer(f);
    else
        Platform::revealToUser(f);
}

juce::Font DebugLoggerComponent::getBoldFont(float height)
{
    return juce::Font("Lato", height, juce::Font::bold);
}

void DebugLoggerComponent::paint(juce::Graphics& g)
{
    g.fillAll((flashing ? juce::Colours::red : juce::Colours::black).withAlpha(0.8f));

    g.setColour(juce::Colours::white.withAlpha(0.4f));
    g.drawLine(0.0f, 0.0f, static_cast<float>(getWidth()), 0.0f, 2.0f);

    const auto area = getTextArea();

    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.setFont(getBoldFont(40.0f));
    g.drawText("DEBUG LOG ENABLED", area, juce::Justification::centred, true);

    g.setColour(juce::Colours::white);
    g.setFont(getBoldFont(14.0f));
    g.drawText(logger.getErrorSummary(), area, juce::Justification::centredLeft, true);
    g.drawText("Warning Level:", juce::Rectangle<int>(levelSelector->getX(), 5, 140, 20), juce::Justification::centred,
               true);
}

void DebugLoggerComponent::resized()
{
    const int w = getWidth();
    openFolderButton->setBounds(w - 120, 5, 100, 20);
    stopButton->setBounds(w - 120, 35, 100, 20);
    levelSelector->setBounds(w - 280, 25, 140, 30);
}

} // namespace runa

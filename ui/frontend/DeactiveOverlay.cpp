#include "ui/frontend/DeactiveOverlay.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"

namespace runa
{

DeactiveOverlay::DeactiveOverlay(MainController* controller) : mc(controller)
{
    addChildComponent(chooseFolderButton);
    addChildComponent(dismissButton);

    chooseFolderButton.onClick = [this] { chooseSampleFolder(); };

    dismissButton.onClick = [this]
    {
        const auto shown = getShownState();

        if (shown != OverlayMessageBroadcaster::CriticalCustomErrorMessage)
            setState(shown, false);
    };

    if (auto* b = getBroadcaster())
    {
        b->registerOverlayListener(this);

        // a message sent before this overlay existed is shown at once
        if (b->hasOverlayMessage())
        {
            const auto state = b->getCurrentOverlayState();

            if (state >= 0 && state < MaxStates)
                senderTexts[static_cast<size_t>(state)] = b->getCurrentOverlayMessage();

            setState(state, true);
            return;
        }
    }

    refresh();
}

DeactiveOverlay::~DeactiveOverlay()
{
    if (auto* b = getBroadcaster())
        b->unregisterOverlayListener(this);
}

OverlayMessageBroadcaster* DeactiveOverlay::getBroadcaster() const noexcept
{
    return mc;
}

void DeactiveOverlay::overlayChanged(int newState, const juce::String& message)
{
    if (newState >= 0 && newState < MaxStates)
        senderTexts[static_cast<size_t>(newState)] = message;

    setState(newState, true);
}

void DeactiveOverlay::setState(int state, bool shouldBeActive)
{
    if (state < 0 || state >= MaxStates)
        return;

    const auto bit = 1u << static_cast<uint32_t>(state);

    if (shouldBeActive)
        activeStates |= bit;
    else
        activeStates &= ~bit;

    refresh();
}

bool DeactiveOverlay::isStateActive(int state) const noexcept
{
    return state >= 0 && state < MaxStates && (activeStates & (1u << static_cast<uint32_t>(state))) != 0;
}

void DeactiveOverlay::clearAllStates()
{
    activeStates = 0;
    refresh();
}

int DeactiveOverlay::getShownState() const noexcept
{
    for (int i = 0; i < MaxStates; ++i)
        if (isStateActive(i))
            return i;

    return -1;
}

juce::String DeactiveOverlay::getTextForState(int state) const
{
    if (state < 0 || state >= MaxStates)
        return {};

    auto fixed = OverlayMessageBroadcaster::getStateText(state);

    if (fixed.isNotEmpty())
        return fixed;

    return senderTexts[static_cast<size_t>(state)];
}

void DeactiveOverlay::refresh()
{
    const auto shown = getShownState();

    chooseFolderButton.setVisible(shown == OverlayMessageBroadcaster::SamplesNotInstalled ||
                                  shown == OverlayMessageBroadcaster::SamplesNotFound);

    dismissButton.setVisible(shown == OverlayMessageBroadcaster::CustomErrorMessage ||
                             shown == OverlayMessageBroadcaster::CustomInformation);

    setVisible(hasActiveStates());

    resized();
    repaint();
}

void DeactiveOverlay::chooseSampleFolder()
{
    juce::Component::SafePointer<DeactiveOverlay> safeThis(this);

    auto onChosen = [safeThis](const juce::File& folder)
    {
        if (safeThis != nullptr && folder != juce::File())
            safeThis->relocateSampleFolder(folder);
    };

    if (folderChooser)
    {
        folderChooser(onChosen);
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser>("Choose the sample folder", juce::File(), "*", true);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             [onChosen](const juce::FileChooser& fc) { onChosen(fc.getResult()); });
}

void DeactiveOverlay::relocateSampleFolder(const juce::File& folder)
{
    if (mc == nullptr || folder == juce::File())
        return;

    auto& handler = mc->getSampleManager().getProjectHandler();
    handler.setGlobalSampleFolder(folder);
    handler.checkAllSampleReferences();

    if (handler.areAllSamplesFound())
    {
        setState(OverlayMessageBroadcaster::SamplesNotInstalled, false);
        setState(OverlayMessageBroadcaster::SamplesNotFound, false);
    }

    const juce::String text = "The sample folder was changed to " + folder.getFullPathName() +
                              ". You might need to open a new instance of the plug-in to load the samples.";

    if (notifier)
        notifier(text);
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, "Sample Folder changed", text);
}

void DeactiveOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.88f));

    const auto text = getShownText();

    if (text.isEmpty())
        return;

    auto area = getLocalBounds().withSizeKeepingCentre(juce::jmin(getWidth() - 40, 500), 140);

    g.setColour(juce::Colours::white);
    g.setFont(juce::Font("Lato", 16.0f, juce::Font::bold));
    g.drawFittedText(text, area, juce::Justification::centred, 6);
}

void DeactiveOverlay::resized()
{
    const auto buttonArea =
        juce::Rectangle<int>(0, getHeight() / 2 + 80, 200, 30).withCentre({getWidth() / 2, getHeight() / 2 + 95});

    chooseFolderButton.setBounds(buttonArea);
    dismissButton.setBounds(buttonArea);
}

} // namespace runa

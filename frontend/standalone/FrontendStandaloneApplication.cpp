#include "frontend/standalone/FrontendStandaloneApplication.h"

#include "frontend/ProjectIdentity.h"
#include "resources/settings/StandaloneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace runa
{

//==============================================================================
FrontendStandaloneApplication::AudioWrapper::AudioWrapper()
{
    setOpaque(true);

    standaloneProcessor = std::make_unique<StandaloneProcessor>();
    editor.reset(standaloneProcessor->createEditor());

    // a plug-in build delivers no processor: the wrapper stays empty
    if (editor == nullptr)
        return;

    addAndMakeVisible(*editor);

    const auto scale = standaloneProcessor->getScaleFactor();
    setSize(static_cast<int>(static_cast<float>(editor->getWidth()) * scale),
            static_cast<int>(static_cast<float>(editor->getHeight()) * scale));
}

FrontendStandaloneApplication::AudioWrapper::~AudioWrapper()
{
    editor = nullptr;
    standaloneProcessor = nullptr;
}

void FrontendStandaloneApplication::AudioWrapper::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void FrontendStandaloneApplication::AudioWrapper::resized()
{
    if (editor != nullptr)
        editor->setBounds(0, 0, editor->getWidth(), editor->getHeight());
}

//==============================================================================
FrontendStandaloneApplication::MainWindow::MainWindow(const juce::String& title)
    : juce::DocumentWindow(title, juce::Colour(211, 211, 211), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new AudioWrapper(), true);
    centreWithSize(getWidth(), getHeight());
    setResizable(false, false);
    setVisible(true);
}

void FrontendStandaloneApplication::MainWindow::closeButtonPressed()
{
    if (auto* wrapper = getWrapper())
        wrapper->getStandaloneProcessor()->requestQuit();
}

FrontendStandaloneApplication::AudioWrapper* FrontendStandaloneApplication::MainWindow::getWrapper() const
{
    return dynamic_cast<AudioWrapper*>(getContentComponent());
}

//==============================================================================
FrontendStandaloneApplication::FrontendStandaloneApplication() = default;

FrontendStandaloneApplication::~FrontendStandaloneApplication() = default;

const juce::String FrontendStandaloneApplication::getApplicationName()
{
    return getProductName();
}

const juce::String FrontendStandaloneApplication::getApplicationVersion()
{
    return getProductVersion();
}

void FrontendStandaloneApplication::initialise(const juce::String& commandLine)
{
    juce::ignoreUnused(commandLine);
    mainWindow = std::make_unique<MainWindow>(getApplicationName());
}

void FrontendStandaloneApplication::shutdown()
{
    mainWindow = nullptr;
}

} // namespace runa

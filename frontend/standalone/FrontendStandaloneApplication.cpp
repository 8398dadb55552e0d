#include "frontend/standalone/FrontendStandaloneApplication.h"

#include "frontend/FallbackTypeface.h"
#include "frontend/ProjectIdentity.h"
#include "resources/settings/StandaloneProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace runa
{

//==============================================================================
/** Word-wrapped light text on a dark red band, in a face that takes the
    characters it lacks (a path's, say) from a system face. */
class FrontendStandaloneApplication::AudioWrapper::MessageBar : public juce::Component
{
public:
    MessageBar() : font(FallbackTypeface::withFallback(juce::Font(15.0f))) { setOpaque(true); }

    void setText(const juce::String& newText)
    {
        text = newText;
        repaint();
    }

    const juce::String& getText() const noexcept { return text; }

    int getHeightForWidth(int width) const
    {
        return text.isEmpty() ? 0 : static_cast<int>(std::ceil(layoutFor(width).getHeight())) + 2 * padding;
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff5a1e16));
        layoutFor(getWidth()).draw(g, getLocalBounds().reduced(padding).toFloat());
    }

private:
    static constexpr int padding = 8;

    juce::TextLayout layoutFor(int width) const
    {
        juce::AttributedString s;
        s.setWordWrap(juce::AttributedString::byWord);
        s.append(text, font, juce::Colour(0xfff4e4c4));

        juce::TextLayout layout;
        layout.createLayout(s, static_cast<float>(juce::jmax(1, width - 2 * padding)));
        return layout;
    }

    juce::Font font;
    juce::String text;
};

//==============================================================================
FrontendStandaloneApplication::AudioWrapper::AudioWrapper()
{
    setOpaque(true);

    standaloneProcessor = std::make_unique<StandaloneProcessor>();
    editor.reset(standaloneProcessor->createEditor());

    // a plug-in build delivers no processor: the wrapper stays empty
    if (editor == nullptr)
        return;

    messageBar = std::make_unique<MessageBar>();
    addChildComponent(*messageBar);
    addAndMakeVisible(*editor);

    updateDeviceMessage();

    editor->addComponentListener(this);
    standaloneProcessor->getDeviceManager()->addChangeListener(this);
}

FrontendStandaloneApplication::AudioWrapper::~AudioWrapper()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener(this);
        standaloneProcessor->getDeviceManager()->removeChangeListener(this);
    }

    editor = nullptr;
    standaloneProcessor = nullptr;
}

void FrontendStandaloneApplication::AudioWrapper::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void FrontendStandaloneApplication::AudioWrapper::resized()
{
    const int barHeight = getDeviceMessageHeight();

    if (messageBar != nullptr)
    {
        messageBar->setVisible(barHeight > 0);
        messageBar->setBounds(0, 0, getWidth(), barHeight);
    }

    if (editor != nullptr)
        editor->setBounds(0, barHeight, editor->getWidth(), editor->getHeight());
}

juce::String FrontendStandaloneApplication::AudioWrapper::getDeviceMessage() const
{
    return messageBar != nullptr ? messageBar->getText() : juce::String();
}

int FrontendStandaloneApplication::AudioWrapper::getDeviceMessageHeight() const
{
    return messageBar != nullptr && editor != nullptr ? messageBar->getHeightForWidth(editor->getWidth()) : 0;
}

void FrontendStandaloneApplication::AudioWrapper::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        updateSize();
}

void FrontendStandaloneApplication::AudioWrapper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateDeviceMessage();
}

void FrontendStandaloneApplication::AudioWrapper::updateDeviceMessage()
{
    messageBar->setText(standaloneProcessor->getMessages().joinIntoString("\n"));
    updateSize();
    resized();
}

void FrontendStandaloneApplication::AudioWrapper::updateSize()
{
    const auto scale = standaloneProcessor->getScaleFactor();
    setSize(static_cast<int>(static_cast<float>(editor->getWidth()) * scale),
            static_cast<int>(static_cast<float>(editor->getHeight()) * scale) + getDeviceMessageHeight());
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

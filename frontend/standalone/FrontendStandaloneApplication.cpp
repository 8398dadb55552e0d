/*
 * Puts the application's editor in a desktop window, with a bar for the audio device's messages
 * above it. The window's content creates the standalone processor and takes its editor, and that
 * editor's size determines everything else: a resized editor resizes the wrapper, and the window
 * follows its content. Device changes refresh the bar's text and may shift the editor down. A
 * scale change runs the fit to the screen, which may lower the scale in both the editor and the
 * global settings. Teardown runs from shutdown() through the window to the wrapper, which lets the
 * editor go before the processor.
 */
#include "frontend/standalone/FrontendStandaloneApplication.h"

#include "frontend/FallbackTypeface.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/plugin/FrontendProcessorEditor.h"
#include "resources/settings/StandaloneProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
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

    // Leaves the component's bounds alone; a new text may need another height, which
    // updateDeviceMessage() applies.
    void setText(const juce::String& newText)
    {
        text = newText;
        repaint();
    }

    const juce::String& getText() const noexcept { return text; }

    // An empty text gives 0, which resized() takes as the sign to hide the bar. Otherwise the
    // height is rounded up so the last line is not cut: a layout 17.4 high needs 18 + 16 = 34.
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

    // Measuring and painting share this layout, so the height reserved matches the lines drawn. A
    // bar 1280 wide wraps at 1264; the lower bound of 1 covers a bar that has no width yet.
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

    // Gives the wrapper its first size, before it listens to the editor.
    updateDeviceMessage();

    editor->addComponentListener(this);
    standaloneProcessor->getDeviceManager()->addChangeListener(this);

    // told after the editor, which has then taken the new scale
    if (auto* settings = dynamic_cast<GlobalSettingManager*>(standaloneProcessor->getCurrentProcessor()))
        settings->addScaleFactorListener(this);

    fitToScreen();
}

FrontendStandaloneApplication::AudioWrapper::~AudioWrapper()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener(this);
        standaloneProcessor->getDeviceManager()->removeChangeListener(this);

        if (auto* settings = dynamic_cast<GlobalSettingManager*>(standaloneProcessor->getCurrentProcessor()))
            settings->removeScaleFactorListener(this);
    }

    // A FrontendProcessorEditor still calls its processor and settings while it is destroyed, so
    // the processor must outlive it.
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

    // Only the position changes here. The editor reports a move without a resize, so
    // componentMovedOrResized() does not start another round of sizing.
    if (editor != nullptr)
        editor->setBounds(0, barHeight, editor->getWidth(), editor->getHeight());
}

juce::String FrontendStandaloneApplication::AudioWrapper::getDeviceMessage() const
{
    return messageBar != nullptr ? messageBar->getText() : juce::String();
}

// Measured at the editor's width, not the wrapper's, because updateSize() needs the height before
// the wrapper has its new size.
int FrontendStandaloneApplication::AudioWrapper::getDeviceMessageHeight() const
{
    return messageBar != nullptr && editor != nullptr ? messageBar->getHeightForWidth(editor->getWidth()) : 0;
}

// On a scale change the editor first sizes this wrapper without the bar, then itself. Its own
// resize arrives here, and updateSize() adds the bar's height again.
void FrontendStandaloneApplication::AudioWrapper::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        updateSize();
}

void FrontendStandaloneApplication::AudioWrapper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateDeviceMessage();
}

// The value passed is not needed: fitToScreen() reads the scale from the editor.
void FrontendStandaloneApplication::AudioWrapper::scaleFactorChanged(float)
{
    fitToScreen();
}

// Returns the largest whole-percent scale, at most the wanted one, at which interface, bar and
// frame fit the user area. For 1280 x 760 wanted at 1.0 on 1366 x 728, with a frame 30 high and no
// bar, the width allows 1.067 and the height 698 / 760 = 0.918, so the result is 0.91; the second
// round finds the same and stops.
float FrontendStandaloneApplication::AudioWrapper::findFittingScale(float wanted, juce::Rectangle<int> userArea,
                                                                    juce::Point<int> interfaceSize,
                                                                    juce::BorderSize<int> frame,
                                                                    const std::function<int(int)>& barHeightForWidth)
{
    // A lower limit even where the screen is smaller still, so the window may then exceed it. It
    // stays above 0.2, which the editor's setScaleFactor() refuses.
    constexpr float smallest = 0.25f;
    const auto width = static_cast<double>(juce::jmax(1, interfaceSize.x));
    const auto height = static_cast<double>(juce::jmax(1, interfaceSize.y));
    auto scale = wanted;

    // the bar grows as the window narrows: a few rounds settle it
    for (int round = 0; round < 4; ++round)
    {
        const int bar = barHeightForWidth(static_cast<int>(static_cast<float>(interfaceSize.x) * scale));
        // The tighter direction decides. The small addition below keeps rounding errors from
        // costing a percent: 0.29 * 100 is just under 29 as a double and would be floored to 28.
        const auto fits = std::min((userArea.getWidth() - frame.getLeftAndRight()) / width,
                                   (userArea.getHeight() - frame.getTopAndBottom() - bar) / height);

        // whole percent, as the interface names it
        const auto next = juce::jlimit(smallest, wanted, static_cast<float>(std::floor(fits * 100.0 + 1.0e-6) / 100.0));

        if (next == scale && round > 0)
            break;

        // The scale only ever shrinks, so a bar that changes height between rounds cannot make it
        // swing back and forth.
        scale = juce::jmin(scale, next);
    }

    return scale;
}

// Only lowers the editor's scale, since the current one is the upper limit. Storing the result
// notifies synchronously and re-enters this method through scaleFactorChanged().
void FrontendStandaloneApplication::AudioWrapper::fitToScreen()
{
    auto* fe = dynamic_cast<FrontendProcessorEditor*>(editor.get());
    auto* settings = dynamic_cast<GlobalSettingManager*>(standaloneProcessor->getCurrentProcessor());
    auto* window = getTopLevelComponent();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // During construction the wrapper has no parent and is its own top-level component, not on the
    // desktop, so the primary display is used.
    const auto* display =
        window->isOnDesktop() ? displays.getDisplayForRect(window->getScreenBounds()) : displays.getPrimaryDisplay();

    if (fe == nullptr || settings == nullptr || display == nullptr)
        return;

    // the window system's frame once it is known, the title bar's allowance at least
    juce::BorderSize<int> frame;

    if (auto* peer = window->getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;

    // Top and bottom together then take at least the title bar's allowance, even with no known
    // frame.
    frame.setTop(juce::jmax(titleBarAllowance - frame.getBottom(), frame.getTop()));

    // Recovers the unscaled size. The editor truncates, so this can be a pixel short: 1280 at 0.91
    // is 1164 wide and comes back as 1279.
    const auto scale = fe->getScaleFactor();
    const juce::Point<int> size(juce::roundToInt(static_cast<float>(fe->getWidth()) / scale),
                                juce::roundToInt(static_cast<float>(fe->getHeight()) / scale));
    const auto used = findFittingScale(scale, display->userArea, size, frame,
                                       [this](int width) { return messageBar->getHeightForWidth(width); });

    if (used != scale)
        fe->setScaleFactor(used, false);

    // what the interface shows as its size (its listeners are told; this one finds it fits),
    // stored as the decimals it has rather than the float's
    if (settings->getGlobalScaleFactor() != used)
        settings->setGlobalScaleFactor(std::round(static_cast<double>(used) * 10000.0) / 10000.0,
                                       juce::sendNotificationSync);

    // a window grown from where it stood is moved back onto the screen
    if (window != this && window->isOnDesktop())
        window->setBounds(window->getBounds().constrainedWithin(frame.subtractedFrom(display->userArea)));
}

void FrontendStandaloneApplication::AudioWrapper::updateDeviceMessage()
{
    messageBar->setText(standaloneProcessor->getMessages().joinIntoString("\n"));
    updateSize();
    // setSize() calls resized() only when the size changes; the bar and editor must be placed in
    // the other case too.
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
    // The window owns the wrapper and, through the second argument, follows its size. The user
    // cannot resize the window, so this is how it adapts to a new scale or message.
    setContentOwned(new AudioWrapper(), true);
    centreWithSize(getWidth(), getHeight());
    setResizable(false, false);
    setVisible(true);
}

// The window is not deleted here; it stays until shutdown() releases it.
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

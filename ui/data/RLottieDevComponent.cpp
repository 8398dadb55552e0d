/*
 * Lays out an animation view, a timeline and a JSON editor, and keeps them in step. Text goes from
 * the clipboard or the editor to the view; the play state goes from the toggle button to two
 * timers, the view's own, which steps frames, and the panel's, which moves the timeline after
 * them. Moving the timeline by hand switches the button off first, so playback ends before the
 * seek.
 */
#include "ui/data/RLottieDevComponent.h"

#include "core/compression/ZCompressor.h"
#include "ui/data/RLottieManager.h"

namespace runa
{

RLottieDevComponent::RLottieDevComponent(RLottieManager* m) : manager(m), animationView(m), editor(document, nullptr)
{
    setLookAndFeel(&laf);
    playButton.setClickingTogglesState(true);

    addAndMakeVisible(animationView);
    addAndMakeVisible(editor);
    addAndMakeVisible(loadButton);
    addAndMakeVisible(applyButton);
    addAndMakeVisible(playButton);
    addAndMakeVisible(timeline);
    addAndMakeVisible(compressButton);

    // The children are hidden only here, after they have been made visible, while paint asks for
    // the message again on each call.
    if (getErrorMessage().isNotEmpty())
        for (auto* c : getChildren())
            c->setVisible(false);

    timeline.setColour(juce::Slider::thumbColourId, juce::Colour(0xff888888));
    editor.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colour(0xff333333));
    editor.setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colours::white.withAlpha(0.8f));

    loadButton.onClick = [this] { load(); };
    applyButton.onClick = [this] { applyChanges(); };
    compressButton.onClick = [this] { compress(); };
    playButton.onClick = [this] { updatePlayState(); };
    timeline.onValueChange = [this]
    {
        // The synchronous notification runs the button's onClick, so updatePlayState has stopped
        // both timers before the view seeks.
        playButton.setToggleState(false, juce::sendNotificationSync);
        animationView.setFrameNormalised(timeline.getValue());
    };

    timeline.setSliderStyle(juce::Slider::LinearBar);
    timeline.setRange(0.0, 1.0, 0.001);
    timeline.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    setSize(800, 600);
}

RLottieDevComponent::~RLottieDevComponent()
{
    stopTimer();
    // laf is a member and is destroyed before the Component base, which must not keep pointing at
    // it.
    setLookAndFeel(nullptr);
}

juce::String RLottieDevComponent::getErrorMessage() const
{
    // the panel expects a living manager; without one it says so
    if (manager == nullptr)
        return "The animation library is not available";

    return manager->getStatusText();
}

void RLottieDevComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff555555));

    if (const auto error = getErrorMessage(); error.isNotEmpty())
    {
        g.setColour(juce::Colours::white);
        g.setFont(getLookAndFeel().getPopupMenuFont());
        g.drawText(error, getLocalBounds(), juce::Justification::centred, true);
    }
}

void RLottieDevComponent::resized()
{
    auto b = getLocalBounds();
    // At 800 x 600 the editor takes 200 pixels, the button row 28 and the view the 372 above; each
    // jmin keeps a small panel from cutting more than is left.
    editor.setBounds(b.removeFromBottom(juce::jmin(b.getHeight(), getHeight() / 3)));

    auto row = b.removeFromBottom(juce::jmin(b.getHeight(), 28));
    loadButton.setBounds(row.removeFromLeft(juce::jmin(100, row.getWidth())));
    b.removeFromLeft(juce::jmin(5, b.getWidth()));
    applyButton.setBounds(row.removeFromLeft(juce::jmin(100, row.getWidth())));
    compressButton.setBounds(row.removeFromRight(juce::jmin(80, row.getWidth())));
    playButton.setBounds(row.removeFromRight(juce::jmin(80, row.getWidth())));

    const auto x = juce::jmin(row.getWidth(), 5), y = juce::jmin(row.getHeight(), 2);
    timeline.setBounds(row.getX() + x, row.getY() + y, juce::jmax(0, row.getWidth() - 10),
                       juce::jmax(0, row.getHeight() - 4));

    animationView.setBounds(b);
}

void RLottieDevComponent::timerCallback()
{
    // Setting the value without notification matters: with one, the timeline's callback would
    // switch playback off at the first tick.
    if (playButton.getToggleState())
        timeline.setValue(animationView.getFrameNormalised(), juce::dontSendNotification);
}

void RLottieDevComponent::load()
{
    const auto decoded = RLottieComponent::decodeAnimationText(juce::SystemClipboard::getTextFromClipboard());
    // A failed parse gives a void value, which marks the text as no JSON; the view gets the
    // decoded text, not the reprinted one.
    const auto parsed = juce::JSON::parse(decoded);

    // text that is no JSON is shown as it came
    document.replaceAllContent(parsed.isVoid() ? decoded : juce::JSON::toString(parsed, false, 15));
    animationView.loadAnimation(decoded, true);
}

void RLottieDevComponent::applyChanges()
{
    // plays what the editor holds, as the label promises
    animationView.loadAnimation(document.getAllContent(), true);
}

juce::String RLottieDevComponent::compressAnimation(const juce::String& json)
{
    const auto parsed = juce::JSON::parse(json);
    const auto oneLine = juce::JSON::toString(parsed, true, 15);

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock block;

    if (compressor.compress(oneLine, block).failed())
        return {};

    return block.toBase64Encoding();
}

void RLottieDevComponent::compress()
{
    // The compressed text takes the JSON's place in the editor; applyChanges can still play it, as
    // the animation accepts both forms.
    document.replaceAllContent(compressAnimation(document.getAllContent()));
}

void RLottieDevComponent::updatePlayState()
{
    const bool playing = playButton.getToggleState();
    timeline.setEnabled(!playing);

    if (playing)
    {
        startTimer(50);
        animationView.play();
        playButton.setButtonText("Stop");
    }
    else
    {
        stopTimer();
        animationView.stop();
        playButton.setButtonText("Play");
    }
}

} // namespace runa

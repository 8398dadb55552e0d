/*
 * Shows the summed CPU load and voice count of its controllers, with the tempo and MIDI light of
 * the first one. A timer drives refresh(), which pulls the figures into the child components,
 * while listener callbacks only store the preload, record and pause states and ask for a repaint.
 * Those states meet in getOverlayText(): while it returns text, paint() draws nothing and
 * paintOverChildren() covers the strip with that text.
 */
#include "ui/frontend/VoiceCpuBpmComponent.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{
namespace
{

/** A warning triangle with a bar and a dot. */
juce::Path panicIcon()
{
    juce::Path p;
    p.addTriangle(6.0f, 0.0f, 12.0f, 11.0f, 0.0f, 11.0f);
    juce::Path mark;
    mark.addRectangle(5.3f, 3.5f, 1.4f, 4.2f);
    mark.addEllipse(5.3f, 8.5f, 1.4f, 1.4f);
    p.addPath(mark);
    // Even-odd filling turns the bar and the dot into holes, because they lie inside the triangle
    // and are covered twice.
    p.setUsingNonZeroWinding(false);
    return p;
}

/** A round connector with five pins. */
juce::Path midiIcon()
{
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 12.0f, 12.0f);

    for (int i = 0; i < 5; ++i)
    {
        // The pins sit 67.5 degrees apart, from 135 degrees (upper left) through 270 (bottom, i =
        // 2) to 405 (upper right), which leaves the gap at the top. The sine is subtracted because
        // y grows downwards, and the 0.9 centres each 1.8 wide dot on its point.
        const auto a = juce::MathConstants<float>::pi * (0.75f + 0.375f * i);
        p.addEllipse(6.0f + 3.6f * std::cos(a) - 0.9f, 6.0f - 3.6f * std::sin(a) - 0.9f, 1.8f, 1.8f);
    }

    p.setUsingNonZeroWinding(false);
    return p;
}

void styleLabel(juce::Label& l)
{
    l.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(0.7f));
    l.setColour(juce::Label::outlineColourId, juce::Colours::white.withAlpha(0.4f));
    l.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    l.setFont(getCurrentRegularFont(10.0f));
    l.setEditable(false);
}

} // namespace

VoiceCpuBpmComponent::InternalSleepListener::InternalSleepListener(VoiceCpuBpmComponent& p, MainController* mc)
    : ControlledObject(mc), parent(p)
{
    mc->getJavascriptThreadPool().addSleepListener(this);
}

VoiceCpuBpmComponent::InternalSleepListener::~InternalSleepListener()
{
    getMainController()->getJavascriptThreadPool().removeSleepListener(this);
}

void VoiceCpuBpmComponent::InternalSleepListener::sleepStateChanged(const juce::Identifier& id, int lineNumber,
                                                                    bool isPaused)
{
    sleepText = isPaused ? id.toString() + "(" + juce::String(lineNumber) + ")" : juce::String();

    // Hidden children take no mouse clicks, so while paused a click anywhere on the strip reaches
    // mouseDown().
    for (auto* c : parent.getChildren())
        c->setVisible(!isPaused);

    parent.repaint();
}

//==============================================================================
VoiceCpuBpmComponent::VoiceCpuBpmComponent(MainController* mc)
    : ControlledObject(mc), PreloadListener(mc->getSampleManager()),
      panicButton("Panic", juce::Colours::white.withAlpha(0.6f), juce::Colours::white.withAlpha(0.8f),
                  juce::Colour(0xff90ffb1)),
      midiButton("MIDI Input", juce::Colours::white.withAlpha(0.6f), juce::Colours::white.withAlpha(0.8f),
                 juce::Colours::white),
      cpuMeter(0.0f, 0.0f, VuMeter::MonoHorizontal)
{
    sleepListener = std::make_unique<InternalSleepListener>(*this, mc);
    controllers.add(mc);
    // Reads the state as it stands now, since loading may already be pending when the strip is
    // created; loadingStateChanged() updates it from then on.
    preloading = mc->getSampleManager().isLoadingPending();
    mc->getDebugLogger().addListener(this);

    addAndMakeVisible(cpuMeter);
    cpuMeter.setColour(VuMeter::backgroundColour, juce::Colours::transparentBlack);
    cpuMeter.setColour(VuMeter::ledColour, juce::Colours::white.withAlpha(0.45f));
    cpuMeter.setColour(VuMeter::outlineColour, juce::Colours::white.withAlpha(0.4f));
    cpuMeter.setOpaque(false);

    for (auto* l : {&voiceLabel, &bpmLabel})
    {
        addAndMakeVisible(l);
        styleLabel(*l);
    }

    addAndMakeVisible(panicButton);
    panicButton.setShape(panicIcon(), true, true, false);
    panicButton.addListener(this);
    panicButton.setTooltip("MIDI Panic (all notes off)");

    addAndMakeVisible(midiButton);
    midiButton.setShape(midiIcon(), true, true, false);
    midiButton.setEnabled(false);
    midiButton.setTooltip("MIDI Activity LED");

    setColour(backgroundColourId, juce::Colours::transparentBlack);
    setSize(114, 28);
    startTimer(300);
}

VoiceCpuBpmComponent::~VoiceCpuBpmComponent()
{
    getMainController()->getDebugLogger().removeListener(this);
    panicButton.removeListener(this);
    // Destroying the listener here takes it off the thread pool while the children that
    // sleepStateChanged() shows and hides still exist.
    sleepListener = nullptr;
}

void VoiceCpuBpmComponent::addController(MainController* mc)
{
    // A controller entered twice would have its voices and CPU counted twice. The array holds
    // plain pointers that refresh() and buttonClicked() dereference, so an entry must not outlive
    // its controller.
    controllers.addIfNotAlreadyThere(mc);
}

void VoiceCpuBpmComponent::removeController(MainController* mc)
{
    controllers.removeAllInstancesOf(mc);
}

void VoiceCpuBpmComponent::refresh()
{
    if (preloading)
        return;

    const auto bg = findColour(backgroundColourId);
    cpuMeter.setColour(VuMeter::backgroundColour, bg);
    voiceLabel.setColour(juce::Label::backgroundColourId, bg);

    cpuSum = 0.0f;
    int voices = 0;

    for (auto* mc : controllers)
    {
        // Percentages become fractions before they are summed: controllers at 30 and 25 give 0.55,
        // which is the meter's peak and reads "55.0%" in getCpuText().
        cpuSum += mc->getCpuUsage() / 100.0f;
        voices += mc->getNumActiveVoices();
    }

    cpuMeter.setPeak(cpuSum, 0.0f);
    voiceLabel.setText(juce::String(voices), juce::dontSendNotification);

    // Tempo and MIDI light can't be summed, so they come from the first controller only. With no
    // controllers left, both keep their last look.
    if (auto* first = controllers.getFirst())
    {
        const auto bpm = first->getBpm();
        // A tempo of zero or below is shown as 120.
        bpmLabel.setText(juce::String(bpm > 0.0 ? bpm : 120.0), juce::dontSendNotification);

        const auto c =
            first->checkAndResetMidiInputFlag() ? juce::Colour(0xff90ffb1) : juce::Colours::white.withAlpha(0.6f);
        midiButton.setColours(c, c, c);
        midiButton.repaint();
    }

    repaint();
}

void VoiceCpuBpmComponent::buttonClicked(juce::Button*)
{
    // The button argument can be ignored because this listener is registered with panicButton
    // alone. The call goes to every controller in the list, not just the one the strip was built
    // with.
    for (auto* mc : controllers)
        mc->allNotesOff(true);
}

void VoiceCpuBpmComponent::loadingStateChanged(bool isPreloading)
{
    preloading = isPreloading;
    startTimer(preloading ? 30 : 300);
    repaint();
}

void VoiceCpuBpmComponent::recordStateChanged(int state)
{
    // States 1 and 2 switch on the red tint in paint(), and any other value switches it off.
    dumpActive = state == 1 || state == 2;
    repaint();
}

void VoiceCpuBpmComponent::mouseDown(const juce::MouseEvent&)
{
    // A click does something only while a script is paused; it then resumes the thread pool.
    if (sleepListener->sleepText.isNotEmpty())
        getMainController()->getJavascriptThreadPool().resume();
}

void VoiceCpuBpmComponent::resized()
{
    // The positions are fixed for the 114 px width: the three 30 px fields start at 17, 48 and 79
    // and end at 109, under the captions that paint() draws.
    panicButton.setBounds(0, 0, 12, 12);
    midiButton.setBounds(0, 14, 12, 12);
    voiceLabel.setBounds(17, 13, 30, 14);
    bpmLabel.setBounds(48, 13, 30, 14);
    cpuMeter.setBounds(79, 13, 30, 14);
}

juce::String VoiceCpuBpmComponent::getOverlayText()
{
    // A paused script wins over preloading. While preloading, the manager's own message is
    // preferred, and an empty one falls back to the progress, so 0.42 reads "Preloading: 42%".
    if (sleepListener->sleepText.isNotEmpty())
        return sleepListener->sleepText;

    if (!preloading)
        return {};

    auto& sm = getMainController()->getSampleManager();
    const auto message = sm.getLoadingMessage();

    if (message.isNotEmpty())
        return message;

    return "Preloading: " + juce::String(juce::roundToInt(sm.getLoadingProgress() * 100.0)) + "%";
}

juce::String VoiceCpuBpmComponent::getCpuText() const
{
    return juce::String(cpuSum * 100.0f, 1) + "%";
}

void VoiceCpuBpmComponent::paint(juce::Graphics& g)
{
    // paintOverChildren() will fill the whole strip with an opaque colour, so anything drawn here
    // would be hidden.
    if (getOverlayText().isNotEmpty())
        return;

    if (isOpaque())
        g.fillAll(findColour(backgroundColourId));

    if (dumpActive)
    {
        g.setColour(juce::Colours::red.withAlpha(0.3f));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 2.0f);
    }

    g.setColour(juce::Colours::white.withAlpha(0.4f));
    g.setFont(getCurrentBoldFont(10.0f));
    g.drawText("Voices", 18, 1, 50, 11, juce::Justification::left, true);
    g.drawText("BPM", 42, 1, 30, 11, juce::Justification::right, true);
    g.drawText("CPU", 74, 1, 30, 11, juce::Justification::right, true);
}

void VoiceCpuBpmComponent::paintOverChildren(juce::Graphics& g)
{
    const auto text = getOverlayText();

    if (text.isNotEmpty())
    {
        // This has to happen after the children are painted, because they stay visible during
        // preloading and would otherwise show on top of the message.
        g.fillAll(juce::Colour(0xff515151));
        g.setColour(juce::Colour(0xff444444));
        g.drawRect(getLocalBounds(), 1);
        g.setColour(juce::Colours::white.withAlpha(0.7f));
        g.setFont(getCurrentRegularFont(13.0f));
        g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.setFont(getCurrentRegularFont(10.0f));
    // The CPU text is drawn here rather than in paint() because the meter is a child and would
    // cover it.
    g.drawText(getCpuText(), cpuMeter.getBounds(), juce::Justification::centred, true);
}

} // namespace runa

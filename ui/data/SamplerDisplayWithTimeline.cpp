/*
 * Draws a time ruler above a sampler waveform and manages an optional table editor lying over it.
 * The child waveform holds the sound with its length and rate; painting copies these into the
 * ruler's own properties, and formatTime() turns them into text for the ruler, the envelope editor
 * and the waveform's hover display alike. The unit menu writes to both sets of properties through
 * setTimeUnit(), so they stay in step.
 */
#include "ui/data/SamplerDisplayWithTimeline.h"

#include "modules/sampler/EnvelopeTable.h"
#include "ui/data/EnvelopeLaf.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <cmath>

namespace runa
{

SamplerDisplayWithTimeline::SamplerDisplayWithTimeline(std::unique_ptr<SamplerSoundWaveform> w) : waveform(std::move(w))
{
    if (waveform != nullptr)
        addAndMakeVisible(*waveform);
}

SamplerDisplayWithTimeline::~SamplerDisplayWithTimeline() = default;

// Looks the waveform up as child 0, not through the member. The envelope editor is added later and
// gets a higher index; without a waveform the editor itself is child 0 and the cast gives null.
SamplerSoundWaveform* SamplerDisplayWithTimeline::getWaveform() const
{
    return getNumChildComponents() > 0 ? dynamic_cast<SamplerSoundWaveform*>(getChildComponent(0)) : nullptr;
}

void SamplerDisplayWithTimeline::setTimeUnit(int newUnit)
{
    properties.timeUnit = newUnit;

    if (auto* w = getWaveform())
        w->getTimeProperties().timeUnit = newUnit;

    repaint();
}

void SamplerDisplayWithTimeline::resized()
{
    const auto area = getLocalBounds().withTrimmedTop(TimelineHeight);

    if (auto* w = getWaveform())
        w->setBounds(area);

    // The editor reaches one pixel past the waveform on the right and bottom: in an 800 by 200
    // component the waveform gets 800 by 176, the editor 801 by 177.
    if (envelopeEditor != nullptr)
        envelopeEditor->setBounds(area.withSize(area.getWidth() + 1, area.getHeight() + 1));
}

void SamplerDisplayWithTimeline::setEnvelope(int kind, ModulatorSamplerSound* sound, bool show)
{
    envelopeKind = kind;

    Table* table = nullptr;

    if (show && sound != nullptr && juce::isPositiveAndBelow(kind, 3))
        if (auto* e = sound->getEnvelope(kind))
            table = e->getTable();

    if (table == nullptr)
    {
        envelopeEditor = nullptr;
        resized();
        return;
    }

    envelopeEditor = std::make_unique<TableEditor>(nullptr, table);
    addAndMakeVisible(*envelopeEditor);
    envelopeEditor->setAlwaysOnTop(true);
    envelopeEditor->setUseFlatDesign(true);
    envelopeEditor->setSpecialLookAndFeel(new EnvelopeLaf(), true);

    const auto c = getColourForKind(kind + 8);
    envelopeEditor->setColour(TableEditor::bgColour, juce::Colours::transparentBlack);
    envelopeEditor->setColour(TableEditor::lineColour, c);
    envelopeEditor->setColour(TableEditor::fillColour, c.withAlpha(0.1f));

    // The table keeps the converter and may outlive this component, so the waveform is reached
    // through a SafePointer. The unit is read at each call, so a later setTimeUnit() applies
    // without a new converter.
    juce::Component::SafePointer<SamplerSoundWaveform> w(getWaveform());

    table->setXTextConverter(
        [w](float x)
        {
            if (auto* wf = w.getComponent())
                return formatTime(wf->getTimeProperties(), x);

            return juce::String();
        });

    // The editor covers the waveform and would keep its mouse moves from it. Both share a top left
    // corner, so an x in the editor is the same x in the waveform.
    if (auto* wf = w.getComponent())
        envelopeEditor->addMouseListener(wf, false);

    resized();
}

void SamplerDisplayWithTimeline::paint(juce::Graphics& g)
{
    g.setFont(juce::Font("Lato", 13.0f, juce::Font::plain));

    if (auto* w = getWaveform(); w != nullptr && w->getCurrentSound() != nullptr)
    {
        properties.sampleLength = w->getTimeProperties().sampleLength;
        properties.sampleRate = w->getTimeProperties().sampleRate;
    }

    // With 88200 samples at 44100 Hz and a width of 800, the tick at 200 stands at 0.25, which is
    // sample 22050 or "500 ms".
    for (int x = 0; x < getWidth(); x += 200)
    {
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.drawVerticalLine(x, 3.0f, static_cast<float>(TimelineHeight));
        g.setColour(juce::Colours::white.withAlpha(0.4f));
        g.drawText(formatTime(properties, static_cast<double>(x) / getWidth()), x + 5, 0, 190, TimelineHeight,
                   juce::Justification::centredLeft);
    }
}

void SamplerDisplayWithTimeline::mouseDown(const juce::MouseEvent&)
{
    juce::PopupMenu m;
    m.setLookAndFeel(&popupLaf);
    // Item ids are the unit plus one, because a dismissed menu returns 0.
    m.addItem(1, "Samples", true, properties.timeUnit == 0);
    m.addItem(2, "Milliseconds", true, properties.timeUnit == 1);
    m.addItem(3, "Seconds", true, properties.timeUnit == 2);

    juce::Component::SafePointer<SamplerDisplayWithTimeline> safe(this);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                    [safe](int result)
                    {
                        if (safe != nullptr && result > 0)
                            safe->setTimeUnit(result - 1);
                    });
}

juce::String SamplerDisplayWithTimeline::formatTime(const SamplerSoundWaveform::TimeProperties& p,
                                                    double normalisedPosition)
{
    if (p.sampleRate <= 0.0)
        return {};

    const auto sample = std::nearbyint(normalisedPosition * p.sampleLength);
    const auto ms = static_cast<juce::int64>(std::nearbyint(sample / juce::jmax(p.sampleRate, 1.0) * 1000.0));

    switch (p.timeUnit)
    {
    case 0:
        return juce::String(static_cast<juce::int64>(sample));
    case 1:
        return juce::String(ms) + " ms";
    default:
    {
        // For 3991050 samples at 44100 Hz, ms is 90500, which gives "01:30:500".
        const auto minutes = (ms / 60000) % 60;
        const auto seconds = (ms / 1000) % 60;
        return juce::String(minutes).paddedLeft('0', 2) + ":" + juce::String(seconds).paddedLeft('0', 2) + ":" +
               juce::String(ms % 1000).paddedLeft('0', 3);
    }
    }
}

juce::Colour SamplerDisplayWithTimeline::getColourForKind(int kind)
{
    static const juce::uint32 envelopeColours[] = {0xFFBE952C, 0xFF7559A4, 0xFF3A6666};

    if (kind >= 3 && kind <= 6)
        return AudioDisplayComponent::SampleArea::getAreaColour(kind - 3);

    if (kind >= 8 && kind <= 10)
        return juce::Colour(envelopeColours[kind - 8]);

    return juce::Colours::white;
}

} // namespace runa

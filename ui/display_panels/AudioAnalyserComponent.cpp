#include "ui/display_panels/AudioAnalyserComponent.h"

#include "modules/effects/AnalyserEffect.h"

namespace runa
{

AudioAnalyserComponent::AudioAnalyserComponent(Processor* p) : processor(p)
{
    setColour(RingBufferComponentBase::bgColour, juce::Colours::transparentBlack);
    startTimer(30);
}

AudioAnalyserComponent::~AudioAnalyserComponent()
{
    stopTimer();
}

juce::Colour AudioAnalyserComponent::getAnalyserColour(int colourId) const
{
    const auto* panel = findParentComponentOfClass<Panel>();

    switch (colourId)
    {
    case RingBufferComponentBase::bgColour:
        return panel != nullptr ? panel->getStyleColour(FloatingTileContent::bgColour)
                                : findColour(RingBufferComponentBase::bgColour);
    case RingBufferComponentBase::fillColour:
        return panel != nullptr ? panel->getStyleColour(FloatingTileContent::itemColour1) : juce::Colour(0xff555555);
    case RingBufferComponentBase::lineColour:
        return panel != nullptr ? panel->getStyleColour(FloatingTileContent::itemColour2) : juce::Colour(0xff555555);
    default:
        return juce::Colours::transparentBlack;
    }
}

//==============================================================================
Goniometer::Goniometer(Processor* p, SimpleRingBuffer* buffer) : AudioAnalyserComponent(p)
{
    applyOwnedLookAndFeel();
    setComplexDataUIBase(buffer);
}

Goniometer::~Goniometer()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

void Goniometer::paint(juce::Graphics& g)
{
    getRingBufferLookAndFeel().drawAnalyserBackground(g, *this, getLocalBounds().toFloat());
    paintSpacialDots(g);
}

Oscilloscope::Oscilloscope(Processor* p, SimpleRingBuffer* buffer) : AudioAnalyserComponent(p)
{
    applyOwnedLookAndFeel();
    setComplexDataUIBase(buffer);
}

Oscilloscope::~Oscilloscope()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

AnalyserSpectrum::AnalyserSpectrum(Processor* p, SimpleRingBuffer* buffer) : AudioAnalyserComponent(p)
{
    applyOwnedLookAndFeel();
    setComplexDataUIBase(buffer);
}

AnalyserSpectrum::~AnalyserSpectrum()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

//==============================================================================
AudioAnalyserComponent::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff1c1c1c));
    setStyleColour(itemColour1, juce::Colours::white.withAlpha(0.7f));
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.35f));
}

void AudioAnalyserComponent::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<AnalyserEffect>(ids);
}

void AudioAnalyserComponent::Panel::fillIndexNames(juce::StringArray& names)
{
    names.addArray({"Goniometer", "Oscilloscope", "Spectral Analyser"});
}

juce::Component* AudioAnalyserComponent::Panel::createContent(int index)
{
    auto* module = getConnectedModule();
    juce::Component* c = nullptr;

    if (auto* analyser = dynamic_cast<AnalyserEffect*>(module))
    {
        auto* rb = analyser->getAnalyserBuffer();

        switch (index)
        {
        case GoniometerView:
            c = new Goniometer(module, rb);
            break;
        case OscilloscopeView:
            c = new Oscilloscope(module, rb);
            break;
        case SpectrumView:
            c = new AnalyserSpectrum(module, rb);
            break;
        default:
            return nullptr;
        }
    }
    else if (auto* holder = dynamic_cast<ProcessorWithExternalData*>(module))
    {
        if (!juce::isPositiveAndBelow(index,
                                      holder->getNumDataObjects(ProcessorWithExternalData::DataType::DisplayBuffer)))
            return nullptr;

        auto* rb = holder->getDisplayBuffer(index);
        auto properties = rb != nullptr ? rb->getPropertyObject() : nullptr;
        auto* editor = properties != nullptr ? properties->createComponent() : nullptr;
        c = dynamic_cast<juce::Component*>(editor);

        if (c == nullptr)
        {
            delete editor;
            return nullptr;
        }

        editor->setComplexDataUIBase(rb);
        c->setColour(RingBufferComponentBase::bgColour, getStyleColour(bgColour));
        c->setColour(RingBufferComponentBase::fillColour, getStyleColour(itemColour1));
        c->setColour(RingBufferComponentBase::lineColour, getStyleColour(itemColour2));
    }

    if (c != nullptr && getStyleColour(bgColour).isOpaque())
        c->setOpaque(true);

    return c;
}

} // namespace runa

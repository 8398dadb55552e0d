/*
 * Builds the waveform display for the connected synth and passes on the panel's three style
 * colours, whose defaults are set in the constructor.
 */
#include "ui/display_panels/WaveformComponentPanel.h"

#include "modules/synth/WavetableSynth.h"

namespace runa
{

WaveformComponent::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(itemColour1, juce::Colours::white);
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.5f));
}

void WaveformComponent::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<WavetableSynth>(ids);
}

juce::Component* WaveformComponent::Panel::createContent(int index)
{
    auto* c = new WaveformComponent(getConnectedModule(), index == -1 ? 0 : index);
    // the display's colour ids, not the panel's
    c->setColour(RingBufferComponentBase::bgColour, getStyleColour(bgColour));
    c->setColour(RingBufferComponentBase::fillColour, getStyleColour(itemColour1));
    c->setColour(RingBufferComponentBase::lineColour, getStyleColour(itemColour2));

    // JUCE paints nothing behind an opaque component, so this waits for a background of full
    // alpha; the default background is fully transparent and leaves the flag unset.
    if (getStyleColour(bgColour).isOpaque())
        c->setOpaque(true);

    return c;
}

} // namespace runa

#pragma once

#include "ui/data/WaveformComponent.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

/** A floating tile that shows a table of a wavetable synth. */
class WaveformComponent::Panel : public PanelWithProcessorConnection
{
public:
    explicit Panel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Waveform"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return "WavetableSynth"; }

    void fillModuleIds(juce::StringArray& ids) override;

    /** A display of the table at the index (table 0 without one). */
    juce::Component* createContent(int index) override;
};

} // namespace runa

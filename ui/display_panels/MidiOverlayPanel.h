#pragma once

#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

/** Shows one MIDI overlay of the overlay factory, chosen by index, for a
    MIDI player module; its height follows the overlay. */
class MidiOverlayPanel : public PanelWithProcessorConnection
{
public:
    explicit MidiOverlayPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "MidiOverlayPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return "MidiPlayer"; }

    void fillModuleIds(juce::StringArray& ids) override;
    void fillIndexNames(juce::StringArray& names) override;
    bool requiresIndex() const override { return true; }

    juce::Component* createContent(int index) override;
    int getFixedHeight() const override;
};

} // namespace runa

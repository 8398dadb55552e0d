#pragma once

#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

/** Shows the running curve of a modulator or modulation chain. */
class PlotterPanel : public PanelWithProcessorConnection
{
public:
    explicit PlotterPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Plotter"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return "LFO"; }

    void fillModuleIds(juce::StringArray& ids) override;

    /** A plotter in every case, attached to the module when it is a modulation. */
    juce::Component* createContent(int index) override;
};

} // namespace runa

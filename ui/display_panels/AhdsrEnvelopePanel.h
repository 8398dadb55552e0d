#pragma once

#include "modules/modulators/AhdsrEnvelope.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

class AhdsrGraph;

/** "AHDSRGraph": shows the envelope graph of an AHDSR envelope of the
    module tree, drawn with the panel's colours (the background and the
    three item colours). */
class AhdsrEnvelope::Panel : public PanelWithProcessorConnection
{
public:
    explicit Panel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "AHDSRGraph"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return AhdsrEnvelope::getClassType(); }

    /** The ids of every AHDSR envelope, depth-first under the iteration
        lock. */
    void fillModuleIds(juce::StringArray& ids) override;

    /** The graph of the envelope's ring buffer; nothing for another module. */
    juce::Component* createContent(int index) override;

    AhdsrGraph* getGraph() const;
};

} // namespace runa

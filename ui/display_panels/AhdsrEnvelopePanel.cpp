/*
 * Builds the graph of an AHDSR envelope for a panel connected to a module. The panel's colours,
 * and a scripted look and feel where there is one, are set on a new graph before it is attached to
 * the envelope's ring buffer.
 */
#include "ui/display_panels/AhdsrEnvelopePanel.h"

#include "core/gui/DialogServices.h"
#include "frontend/MainController.h"
#include "ui/data/AhdsrGraph.h"

namespace runa
{

AhdsrEnvelope::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colours::transparentBlack);
    setStyleColour(itemColour1, juce::Colours::white.withAlpha(0.1f));
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.5f));
    setStyleColour(itemColour3, juce::Colours::white.withAlpha(0.05f));
}

void AhdsrEnvelope::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<AhdsrEnvelope>(ids);
}

juce::Component* AhdsrEnvelope::Panel::createContent(int)
{
    auto* envelope = dynamic_cast<AhdsrEnvelope*>(getConnectedModule());

    // The cast gives null for no module or one of another type; the panel then has no content.
    if (envelope == nullptr || envelope->getRingBuffer() == nullptr)
        return nullptr;

    auto* graph = new AhdsrGraph();
    graph->setColour(AhdsrGraph::backgroundColour, getStyleColour(bgColour));
    graph->setColour(AhdsrGraph::envelopeFillColour, getStyleColour(itemColour1));
    graph->setColour(AhdsrGraph::envelopeLineColour, getStyleColour(itemColour2));
    graph->setColour(AhdsrGraph::outlineColour, getStyleColour(itemColour3));
    graph->setUseFlatDesign(true);
    graph->setOpaque(getStyleColour(bgColour).isOpaque());

    auto* mc = getMainController();

    if (mc != nullptr && mc->getCurrentScriptLookAndFeel() != nullptr)
    {
        std::unique_ptr<juce::LookAndFeel> laf(DialogServices::createAlertWindowLookAndFeel(mc));

        // Only a look and feel that can draw this graph is handed over, with its ownership.
        // Otherwise the unique_ptr deletes it here.
        if (dynamic_cast<AhdsrGraph::LookAndFeelMethods*>(laf.get()) != nullptr)
            graph->setSpecialLookAndFeel(laf.release(), true);
    }

    graph->setComplexDataUIBase(envelope->getRingBuffer());
    return graph;
}

AhdsrGraph* AhdsrEnvelope::Panel::getGraph() const
{
    // Null while the panel has no graph, so callers must check.
    return dynamic_cast<AhdsrGraph*>(getContent());
}

} // namespace runa

/*
 * Creates a plotter for the connected modulation and gives it the panel's colours and font. The
 * module list offers TimeModulation objects, while createContent takes a connected module that
 * casts to Modulation. The plotter gets its updates from the main controller's UI updater, or a
 * null updater when there is no controller.
 */
#include "ui/display_panels/PlotterPanel.h"

#include "modules/modulators/Modulation.h"
#include "modules/modulators/TimeModulation.h"
#include "ui/data/Plotter.h"

namespace runa
{

PlotterPanel::PlotterPanel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(itemColour1, juce::Colour(0x88ffffff));
    setStyleColour(itemColour2, juce::Colour(0x44ffffff));
    setStyleColour(itemColour3, juce::Colour(0x00ffffff));
    setStyleColour(textColour, juce::Colour(0xffffffff));
}

void PlotterPanel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<TimeModulation>(ids);
}

juce::Component* PlotterPanel::createContent(int)
{
    auto* mc = getMainController();
    auto* plotter = new Plotter(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr);

    // When the cast fails, the plotter is returned unattached, with the colours and font it was
    // constructed with.
    if (auto* modulation = dynamic_cast<Modulation*>(getConnectedModule()))
    {
        modulation->attachPlotter(plotter);
        plotter->setColour(Plotter::backgroundColour, getStyleColour(bgColour));
        plotter->setColour(Plotter::pathColour, getStyleColour(itemColour1));
        plotter->setColour(Plotter::pathColour2, getStyleColour(itemColour2));
        plotter->setColour(16, getStyleColour(itemColour3));
        plotter->setColour(Plotter::textColour, getStyleColour(textColour));
        plotter->setFont(getFont());
    }

    return plotter;
}

} // namespace runa

#include "ui/display_panels/FilterGraphPanel.h"

#include "modules/effects/CurveEq.h"
#include "modules/effects/FilterEffect.h"
#include "weavenet/hosting/ExternalDataHolder.h"

#include <algorithm>

namespace runa
{

FilterGraph::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff333333));
    setStyleColour(textColour, juce::Colour(0xffffffff));
    setStyleColour(itemColour1, juce::Colour(0xffffffff));
    setStyleColour(itemColour2, juce::Colour(0x80ffffff));
    setStyleColour(itemColour3, juce::Colour(0x33ffffff));
}

FilterGraph::Panel::~Panel()
{
    updater = nullptr;
    hasLastCoefficients = false;
    stopTimer();
}

void FilterGraph::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<CurveEq>(ids);
    fillModuleIdsOfType<FilterEffect>(ids);
}

juce::Component* FilterGraph::Panel::createContent(int index)
{
    auto* module = getConnectedModule();

    if (module == nullptr)
        return nullptr;

    updater = nullptr;

    auto* graph = new FilterGraph(1, FilterGraph::AroundZero);
    graph->setFlatResponse(false);
    graph->setShowGrid(true);
    graph->setColour(FilterGraph::bgColour, getStyleColour(bgColour));
    graph->setColour(FilterGraph::lineColour, getStyleColour(itemColour1));
    graph->setColour(FilterGraph::fillColour, getStyleColour(itemColour2));
    graph->setColour(FilterGraph::gridColour, getStyleColour(itemColour3));
    graph->setColour(FilterGraph::textColour, getStyleColour(textColour));
    graph->setOpaque(getStyleColour(bgColour).isOpaque());

    // the graph starts with one entry; a module fills its own list
    graph->clearBands();

    if (dynamic_cast<FilterEffect*>(module) != nullptr)
    {
        graph->addFilter(0);
        startTimer(30);
    }
    else if (auto* eq = dynamic_cast<CurveEq*>(module))
    {
        stopTimer();
        rebuildBands(*graph, *eq);
    }
    else if (auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(module))
    {
        if (juce::isPositiveAndBelow(index, holder->getNumDataObjects(kolt::ExternalData::DataType::Filter)))
            graph->setComplexDataUIBase(holder->getFilterData(index));
    }

    updater = std::make_unique<Updater>(*this, module);
    return graph;
}

void FilterGraph::Panel::timerCallback()
{
    auto* module = getCurrentModule();
    auto* filter = dynamic_cast<FilterEffect*>(module);
    auto* graph = getGraph();

    if (filter == nullptr || graph == nullptr)
        return;

    graph->setFlatResponse(module->isBypassed());

    const auto c = filter->getCurrentCoefficients();

    if (hasLastCoefficients && c.numStages == lastCoefficients.numStages &&
        std::equal(std::begin(c.obj.coefficients), std::end(c.obj.coefficients),
                   std::begin(lastCoefficients.obj.coefficients)))
        return;

    lastCoefficients = c;
    hasLastCoefficients = true;
    graph->setCoefficients(0, module->getSampleRate(), c);
}

namespace filter_graph_panel_detail
{
FilterDataObject::CoefficientData bandData(const CurveEq& eq, int index)
{
    FilterDataObject::CoefficientData d;
    d.obj = eq.getCoefficients(index);
    d.numStages = 1;
    return d;
}

bool bandEnabled(CurveEq& eq, int index)
{
    const ReadWriteSpinLock::ScopedReadLock sl(eq.getBandLock());
    auto* band = eq.getFilterBand(index);
    return band != nullptr && band->enabled.load();
}
} // namespace filter_graph_panel_detail

void FilterGraph::Panel::updateFromBands()
{
    using namespace filter_graph_panel_detail;

    auto* graph = getGraph();
    auto* eq = dynamic_cast<CurveEq*>(getCurrentModule());

    if (graph == nullptr || eq == nullptr)
        return;

    if (eq->getNumFilterBands() != graph->getNumFilters())
    {
        rebuildBands(*graph, *eq);
        return;
    }

    for (int i = 0; i < eq->getNumFilterBands(); ++i)
    {
        graph->setFilterEnabled(i, bandEnabled(*eq, i));
        graph->setCoefficients(i, eq->getSampleRate(), bandData(*eq, i));
    }

    graph->repaint();
}

void FilterGraph::Panel::rebuildBands(FilterGraph& graph, CurveEq& eq)
{
    using namespace filter_graph_panel_detail;

    graph.clearBands();

    for (int i = 0; i < eq.getNumFilterBands(); ++i)
    {
        graph.addEqBand(2);
        graph.setCoefficients(i, eq.getSampleRate(), bandData(eq, i));
        graph.setFilterEnabled(i, bandEnabled(eq, i));
    }

    graph.repaint();
}

juce::var FilterGraph::Panel::toDynamicObject() const
{
    auto object = PanelWithProcessorConnection::toDynamicObject();

    if (getGraph() != nullptr)
    {
        storePropertyInObject(object, GainRangeKey, gainRange);
        storePropertyInObject(object, ShowLinesKey, showLines);
    }

    return object;
}

void FilterGraph::Panel::fromDynamicObject(const juce::var& data)
{
    PanelWithProcessorConnection::fromDynamicObject(data);

    if (auto* graph = getGraph())
    {
        showLines = (bool)getPropertyWithDefault(data, ShowLinesKey);
        gainRange = (double)getPropertyWithDefault(data, GainRangeKey);
        graph->setGainRange((float)gainRange);
        graph->setShowGrid(showLines);
    }
}

juce::var FilterGraph::Panel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ShowLinesKey:
        return false;
    case GainRangeKey:
        return 24.0;
    default:
        return PanelWithProcessorConnection::getDefaultProperty(index);
    }
}

juce::Identifier FilterGraph::Panel::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case ShowLinesKey:
        return "ShowLines";
    case GainRangeKey:
        return "GainRange";
    default:
        return PanelWithProcessorConnection::getDefaultablePropertyId(index);
    }
}

} // namespace runa

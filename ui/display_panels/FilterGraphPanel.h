#pragma once

#include "ui/data/FilterGraph.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <memory>

namespace runa
{

class CurveEq;

/** Draws the frequency response of an equaliser, a filter effect or a
    module's filter data object. A filter effect is polled every 30 ms; an
    equaliser redraws on its "other" changes. */
class FilterGraph::Panel : public PanelWithProcessorConnection, public juce::Timer
{
public:
    enum FilterDisplayProperty
    {
        ShowLinesKey = numConnectionProperties,
        GainRangeKey,
        numFilterDisplayProperties
    };

    explicit Panel(FloatingTile* parent);
    ~Panel() override;

    static juce::Identifier getPanelId() { return "FilterDisplay"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return "PolyphonicFilter"; }

    /** The equalisers, then the filter effects. */
    void fillModuleIds(juce::StringArray& ids) override;
    juce::Component* createContent(int index) override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numFilterDisplayProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    void timerCallback() override;

    /** Follows an equaliser's band list and band attributes. */
    void updateFromBands();

    FilterGraph* getGraph() const { return dynamic_cast<FilterGraph*>(getContent()); }

private:
    /** Tells the panel about the module's "other" changes. */
    struct Updater : public Processor::OtherListener
    {
        Updater(Panel& p, Processor* module) : OtherListener(module, 0), panel(p) {}
        void otherChange(Processor*) override { panel.updateFromBands(); }
        Panel& panel;
    };

    void rebuildBands(FilterGraph& graph, CurveEq& eq);

    std::unique_ptr<Updater> updater;
    double gainRange = 24.0;
    bool showLines = true;
    FilterDataObject::CoefficientData lastCoefficients;
    bool hasLastCoefficients = false;
};

} // namespace runa

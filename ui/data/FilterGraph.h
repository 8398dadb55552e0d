#pragma once

#include "ui/data/FilterDataObject.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

/** The frequency response of a list of filters on a log axis, in dB, with a
    grid, its range labels and a tooltip of frequency and gain (or phase).
    It follows a FilterDataObject, or its owner drives the list directly. */
class FilterGraph : public juce::Component,
                    public juce::SettableTooltipClient,
                    public ComplexDataUIUpdaterBase::EventListener,
                    public ComplexDataUIBase::EditorBase
{
public:
    enum ColourIds
    {
        bgColour = 1024,
        lineColour,
        fillColour,
        gridColour,
        textColour
    };

    /** 0 filled to the bottom, 1 filled to the 0 dB line, 2 the plain white look. */
    enum DrawType
    {
        Filled = 0,
        AroundZero,
        Plain
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual void drawFilterBackground(juce::Graphics& g, FilterGraph& graph);
        virtual void drawFilterPath(juce::Graphics& g, FilterGraph& graph, const juce::Path& p);
        virtual void drawFilterGridLines(juce::Graphics& g, FilterGraph& graph, const juce::Path& grid);
    };

    struct DefaultLookAndFeel : public PopupLookAndFeel, public LookAndFeelMethods
    {
    };

    /** One drawn filter. */
    struct FilterInfo
    {
        /** The magnitude (times the gain) or the phase at a frequency in Hz. */
        double getMagnitude(double frequency) const;
        double getPhase(double frequency) const;

        FilterDataObject::CoefficientData data;
        double sampleRate = 44100.0;
        double gain = 1.0;
        bool enabled = true;
    };

    /** The floating-tile panel "FilterDisplay" (ui/display_panels/FilterGraphPanel). */
    class Panel;

    FilterGraph(int numFilters, int drawType);
    ~FilterGraph() override;

    /** Follows the data object (none for other kinds). */
    void setComplexDataUIBase(ComplexDataUIBase* newData) override;

    /** Display values re-read the data object's coefficients on the message thread. */
    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

    /** 0 low-pass, 1 high-pass at 100 Hz. */
    void addFilter(int type);

    /** 0 low shelf, 1 high shelf, 2 peak at 100 Hz. */
    void addEqBand(int type);

    void setFilter(int index, double sampleRate, double frequency, int type);
    void setEqBand(int index, double sampleRate, double frequency, double q, float gainFactor, int type);
    void setFilterGain(int index, double gain);
    void setFilterEnabled(int index, bool shouldBeEnabled);
    void setCoefficients(int index, double sampleRate, const FilterDataObject::CoefficientData& data);
    void clearBands();

    void setFreqRange(float low, float high);
    void setGainRange(float value);
    void setNumGridLines(int numLines);
    void setFlatResponse(bool shouldBeFlat);
    void setShowGrid(bool shouldShowGrid);
    void setUseFlatDesign(bool shouldUseFlatDesign);

    /** 0 frequency and gain, 1 frequency and phase. */
    void setTooltipMode(int newMode);

    float xToFreq(float x) const;
    float freqToX(float frequency) const;
    float yToGain(float y, float range) const;
    float gainToY(float gain, float range) const;

    /** The tooltip text for a mouse x; empty without filters. */
    juce::String getTooltipForX(float x) const;

    int getNumFilters() const noexcept { return numFilters; }
    float getDecibelRange() const noexcept { return decibelRange; }
    int getNumGridLines() const noexcept { return numGridLines; }
    bool isUsingFlatDesign() const noexcept { return flatDesign; }
    bool isShowingGrid() const noexcept { return showGrid; }
    bool isDrawingFlat() const noexcept { return flatResponse; }
    const FilterInfo* getFilterInfo(int index) const;

    /** As built by the last paint. */
    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    const juce::Path& getGridPath() const noexcept { return gridPath; }

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;

private:
    void updateFromData();
    void buildResponsePath();
    void buildFlatPath();
    void buildGridPath();
    double getMagnitudeProduct(double frequency, bool enabledOnly) const;
    FilterInfo* getInfo(int index);
    LookAndFeelMethods& getFilterLookAndFeel();

    float decibelRange = 18.0f;
    int tooltipMode = 0;
    int numGridLines = 7;
    float lowFreq = 20.0f;
    float highFreq = 20000.0f;
    double sampleRate = 44100.0;
    int drawType;
    FilterDataObject::Ptr filterData;
    std::vector<std::unique_ptr<FilterInfo>> infos;
    juce::Path gridPath, responsePath;
    int numFilters;
    bool flatResponse = false;
    bool showGrid = true;
    bool flatDesign = false;
    LookAndFeelMethods fallback;

    JUCE_DECLARE_NON_COPYABLE(FilterGraph)
};

} // namespace runa

/*
 * Draws the combined magnitude response of a list of filters over a logarithmic frequency axis.
 * The list is filled either from a FilterDataObject, whose display values lead to updateFromData,
 * or by a host that adds filters and then changes them by index. The setters store state and ask
 * for a repaint where the picture changes; paint then builds the paths anew from the list, the
 * ranges and the size. The look and feel draws these paths, except for the Plain type, which paint
 * draws itself. The tooltip evaluates the same filters at the mouse position.
 */
#include "ui/data/FilterGraph.h"

#include "core/gui/SafeAsyncCall.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <cmath>
#include <complex>

namespace runa
{

namespace filter_graph_helpers
{

// All zeros is what a source holds before it has delivered coefficients; updateFromData uses this
// to switch such a filter off.
bool allZero(const juce::IIRCoefficients& c)
{
    for (const auto v : c.coefficients)
        if (v != 0.0f)
            return false;

    return true;
}

bool sameCoefficients(const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    for (int i = 0; i < 5; ++i)
        if (a.coefficients[i] != b.coefficients[i])
            return false;

    return true;
}

// Evaluates the biquad on the unit circle. JUCE stores b0, b1, b2, a1, a2 with a0 divided out,
// hence the constant 1 in the denominator. At frequency 0, z is 1 and the result is (b0 + b1 + b2)
// / (1 + a1 + a2).
std::complex<double> transfer(const juce::IIRCoefficients& c, double normalisedFrequency)
{
    const auto z = std::polar(1.0, juce::MathConstants<double>::twoPi * normalisedFrequency);
    const auto* k = c.coefficients;
    const auto num = static_cast<double>(k[0]) + static_cast<double>(k[1]) * z + static_cast<double>(k[2]) * z * z;
    const auto den = 1.0 + static_cast<double>(k[3]) * z + static_cast<double>(k[4]) * z * z;
    return num / den;
}

// a rate that is not yet known draws as 44.1 kHz
double usableRate(double sr)
{
    return sr > 0.0 ? sr : 44100.0;
}

} // namespace filter_graph_helpers

//==============================================================================
double FilterGraph::FilterInfo::getMagnitude(double frequency) const
{
    // Custom functions and transfer both expect the frequency as a fraction of the sample rate, so
    // 11025 Hz at 44.1 kHz is 0.25. The rate must not be 0, which is why the rates stored here
    // pass through usableRate.
    const auto x = frequency / sampleRate;
    double m;

    if (data.customFunction != nullptr)
        m = data.customFunction(data.customObject != nullptr ? data.customObject
                                                             : const_cast<FilterDataObject::CoefficientData*>(&data),
                                true, x);
    else
        m = std::pow(std::abs(filter_graph_helpers::transfer(data.obj, x)), static_cast<double>(data.numStages));

    return m * gain;
}

double FilterGraph::FilterInfo::getPhase(double frequency) const
{
    const auto x = frequency / sampleRate;

    // The custom function is the same one that serves getMagnitude; the false flag asks it for
    // radians instead of a linear magnitude.
    if (data.customFunction != nullptr)
        return data.customFunction(data.customObject != nullptr ? data.customObject
                                                                : const_cast<FilterDataObject::CoefficientData*>(&data),
                                   false, x);

    return std::arg(filter_graph_helpers::transfer(data.obj, x));
}

//==============================================================================
FilterGraph::LookAndFeelMethods::~LookAndFeelMethods() = default;

void FilterGraph::LookAndFeelMethods::drawFilterBackground(juce::Graphics& g, FilterGraph& graph)
{
    if (graph.isUsingFlatDesign())
    {
        g.fillAll(graph.findColour(bgColour));
        return;
    }

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff444444), 0.0f, 0.0f, juce::Colour(0xff222222), 0.0f,
                                           static_cast<float>(graph.getHeight()), false));
    g.fillAll();
    g.setColour(juce::Colour(0xffd3d3d3).withAlpha(0.4f));
    g.drawRect(graph.getLocalBounds(), 1);
}

void FilterGraph::LookAndFeelMethods::drawFilterPath(juce::Graphics& g, FilterGraph& graph, const juce::Path& p)
{
    if (graph.isUsingFlatDesign())
    {
        g.setColour(graph.findColour(fillColour));
        g.fillPath(p);
        g.setColour(graph.findColour(lineColour));
        g.strokePath(p, juce::PathStrokeType(1.0f));
        return;
    }

    GlobalRunaLookAndFeel::drawCurvePath(g, p, static_cast<float>(graph.getWidth()),
                                         static_cast<float>(graph.getHeight()), true);
}

void FilterGraph::LookAndFeelMethods::drawFilterGridLines(juce::Graphics& g, FilterGraph& graph, const juce::Path& grid)
{
    g.setColour(juce::Colour(0x22ffffff));

    const auto label = juce::String(graph.getDecibelRange(), 1) + "dB";
    g.setFont(getCurrentRegularFont(13.0f));

    auto area = graph.getLocalBounds().toFloat();
    // Insets the labels by 4 pixels and limits their width. The clamped heights below keep them
    // apart on a short graph: of 20 pixels left, the upper label takes 18 and the lower one 2.
    area = {area.getX() + 4.0f, area.getY() + 4.0f, juce::jmax(0.0f, juce::jmin(area.getWidth(), 300.0f) - 8.0f),
            juce::jmax(0.0f, area.getHeight() - 8.0f)};

    g.drawText(label, area.removeFromTop(juce::jmin(area.getHeight(), 18.0f)), juce::Justification::centredLeft);
    g.drawText("-" + label, area.removeFromBottom(juce::jmin(area.getHeight(), 18.0f)),
               juce::Justification::centredLeft);

    g.strokePath(grid, juce::PathStrokeType(0.5f));
}

//==============================================================================
FilterGraph::FilterGraph(int numFiltersToUse, int drawTypeToUse) : drawType(drawTypeToUse), numFilters(numFiltersToUse)
{
    // the weak-reference master must exist before another thread asks for it
    juce::WeakReference<juce::Component> anchor(this);

    setColour(bgColour, juce::Colour(0xff333333));
    setColour(lineColour, juce::Colours::white);
    setColour(fillColour, juce::Colours::white.withAlpha(0.5f));
    setColour(gridColour, juce::Colours::white.withAlpha(0.2f));
    setColour(textColour, juce::Colours::white);
    setSpecialLookAndFeel(new DefaultLookAndFeel(), true);
    // An opaque component must paint its whole area, so a look and feel that replaces the
    // background drawing has to fill it completely.
    setOpaque(true);
    setSize(500, 300);
}

FilterGraph::~FilterGraph()
{
    if (filterData != nullptr)
        filterData->getUpdater().removeEventListener(this);

    // A component must not keep pointing at a look and feel that is about to be deleted.
    setLookAndFeel(nullptr);
}

void FilterGraph::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    // Leaves the old bus before the pointer changes; otherwise the previous data object would go
    // on calling this graph.
    if (filterData != nullptr)
        filterData->getUpdater().removeEventListener(this);

    infos.clear();
    numFilters = 0;
    repaint();

    filterData = dynamic_cast<FilterDataObject*>(newData);

    // Null and data of another type both end here, with an empty graph that listens to nothing.
    if (filterData == nullptr)
        return;

    numFilters = filterData->getNumCoefficients();
    const auto sr = filter_graph_helpers::usableRate(filterData->getSampleRate());

    for (int i = 0; i < numFilters; ++i)
    {
        auto info = std::make_unique<FilterInfo>();
        // A source removed since the count was read yields default data here instead of an invalid
        // access, because getCoefficients checks the index under its own lock.
        info->data = filterData->getCoefficients(i);
        info->sampleRate = sr;
        infos.push_back(std::move(info));
    }

    filterData->getUpdater().addEventListener(this);
    repaint();
}

void FilterGraph::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayValue)
        return;

    // The event arrives on the delivering thread, while paint reads infos. The list is therefore
    // not touched here but in the deferred call, which reads the count again and does not use the
    // value sent with the event.
    SafeAsyncCall::call(static_cast<juce::Component&>(*this),
                        [](juce::Component& c) { static_cast<FilterGraph&>(c).updateFromData(); });
}

void FilterGraph::updateFromData()
{
    if (filterData == nullptr)
        return;

    const auto count = filterData->getNumCoefficients();

    // With an unchanged count the infos are reused, so a gain set through setFilterGain survives
    // the update. A changed count starts with new infos and their default gain.
    if (count != numFilters || static_cast<int>(infos.size()) != count)
    {
        infos.clear();

        for (int i = 0; i < count; ++i)
            infos.push_back(std::make_unique<FilterInfo>());

        numFilters = count;
    }

    const auto sr = filter_graph_helpers::usableRate(filterData->getSampleRate());

    for (int i = 0; i < count; ++i)
    {
        auto& info = *infos[static_cast<size_t>(i)];
        info.data = filterData->getCoefficients(i);
        // Overrides any earlier setFilterEnabled: with a data object attached, each update decides
        // anew from the coefficients.
        info.enabled = !filter_graph_helpers::allZero(info.data.obj);
        info.sampleRate = sr;
    }

    sampleRate = sr;
    repaint();
}

// Appends a high pass for type 1 and a low pass otherwise, at 100 Hz and the last known sample
// rate. The new filter's index is the old list size, and setFilter replaces the frequency through
// it.
void FilterGraph::addFilter(int type)
{
    auto info = std::make_unique<FilterInfo>();
    info->sampleRate = sampleRate;
    info->data.numStages = 1;
    info->data.obj = type == 1 ? juce::IIRCoefficients::makeHighPass(sampleRate, 100.0)
                               : juce::IIRCoefficients::makeLowPass(sampleRate, 100.0);
    infos.push_back(std::move(info));
    numFilters = static_cast<int>(infos.size());
}

namespace filter_graph_helpers
{
// Type 0 is a low shelf, 1 a high shelf and any other value a peak. The gain is a linear factor,
// so 1 is flat and 2 is about +6 dB.
juce::IIRCoefficients makeEqBand(int type, double sr, double frequency, double q, float gainFactor)
{
    switch (type)
    {
    case 0:
        return juce::IIRCoefficients::makeLowShelf(sr, frequency, q, gainFactor);
    case 1:
        return juce::IIRCoefficients::makeHighShelf(sr, frequency, q, gainFactor);
    default:
        return juce::IIRCoefficients::makePeakFilter(sr, frequency, q, gainFactor);
    }
}
} // namespace filter_graph_helpers

void FilterGraph::addEqBand(int type)
{
    auto info = std::make_unique<FilterInfo>();
    info->sampleRate = sampleRate;
    info->data.numStages = 1;

    // a gain factor of 0 gives no usable coefficients: a new band starts flat
    info->data.obj = filter_graph_helpers::makeEqBand(type, sampleRate, 100.0, 1.0, 1.0f);
    infos.push_back(std::move(info));
    numFilters = static_cast<int>(infos.size());
}

FilterGraph::FilterInfo* FilterGraph::getInfo(int index)
{
    // Gives null for an index outside the list, which makes the setters below ignore it.
    return juce::isPositiveAndBelow(index, static_cast<int>(infos.size())) ? infos[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

const FilterGraph::FilterInfo* FilterGraph::getFilterInfo(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(infos.size())) ? infos[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

void FilterGraph::setFilter(int index, double newSampleRate, double frequency, int type)
{
    if (auto* info = getInfo(index))
    {
        const auto sr = filter_graph_helpers::usableRate(newSampleRate);
        info->sampleRate = sr;
        info->data.numStages = 1;
        // JUCE requires a frequency above 0 and no higher than half the sample rate; the caller
        // has to keep to this.
        info->data.obj = type == 1 ? juce::IIRCoefficients::makeHighPass(sr, frequency)
                                   : juce::IIRCoefficients::makeLowPass(sr, frequency);
        // Remembered for the graph too, so that filters added later start at this rate.
        sampleRate = sr;
        repaint();
    }
}

void FilterGraph::setEqBand(int index, double newSampleRate, double frequency, double q, float gainFactor, int type)
{
    if (auto* info = getInfo(index))
    {
        const auto sr = filter_graph_helpers::usableRate(newSampleRate);
        info->sampleRate = sr;
        info->data.numStages = 1;
        info->data.obj = filter_graph_helpers::makeEqBand(type, sr, frequency, q, gainFactor);
        sampleRate = sr;
        repaint();
    }
}

void FilterGraph::setFilterGain(int index, double gain)
{
    if (auto* info = getInfo(index))
    {
        // A linear factor on the magnitude: 0.5 lowers the curve by about 6 dB. With a gain of 0
        // on an enabled filter the product is 0 and buildResponsePath leaves the curve empty.
        info->gain = gain;
        repaint();
    }
}

void FilterGraph::setFilterEnabled(int index, bool shouldBeEnabled)
{
    if (auto* info = getInfo(index); info != nullptr && info->enabled != shouldBeEnabled)
    {
        info->enabled = shouldBeEnabled;
        repaint();
    }
}

void FilterGraph::setCoefficients(int index, double newSampleRate, const FilterDataObject::CoefficientData& data)
{
    auto* info = getInfo(index);

    // Comparing the five floats exactly spares a repaint when the same coefficients are sent
    // again.
    if (info == nullptr || filter_graph_helpers::sameCoefficients(info->data.obj, data.obj))
        return;

    const auto sr = filter_graph_helpers::usableRate(newSampleRate);
    info->sampleRate = sr;
    info->data = data;
    sampleRate = sr;
    repaint();
}

void FilterGraph::clearBands()
{
    // An attached data object stays attached: its next display value finds the count changed and
    // fills the list again.
    infos.clear();
    numFilters = 0;
    repaint();
}

void FilterGraph::setFreqRange(float low, float high)
{
    // The offset keeps a low end of 0 usable: it becomes 0.1 Hz, where the logarithms in freqToX
    // and buildGridPath would otherwise have no finite value.
    lowFreq = std::abs(low + 0.1f);
    highFreq = std::abs(high);
    repaint();
}

void FilterGraph::setGainRange(float value)
{
    // A value of 24 gives a range of 18 dB and 18 / 3 + 1 = 7 lines. The outermost lines then mark
    // +18 and -18 dB, the fourth marks 0, and neighbours are 6 dB apart.
    decibelRange = value - 6.0f;
    numGridLines = juce::roundToInt((value - 6.0f) / 3.0f) + 1;
    repaint();
}

void FilterGraph::setNumGridLines(int numLines)
{
    // This also changes the height of the curve, because buildResponsePath scales it so that the
    // outer grid lines meet the decibel range.
    numGridLines = numLines;
    repaint();
}

void FilterGraph::setFlatResponse(bool shouldBeFlat)
{
    if (flatResponse != shouldBeFlat)
    {
        flatResponse = shouldBeFlat;
        repaint();
    }
}

void FilterGraph::setShowGrid(bool shouldShowGrid)
{
    showGrid = shouldShowGrid;
    repaint();
}

void FilterGraph::setUseFlatDesign(bool shouldUseFlatDesign)
{
    flatDesign = shouldUseFlatDesign;
    repaint();
}

void FilterGraph::setTooltipMode(int newMode)
{
    // Needs no repaint, since the mode is read when the next tooltip text is made.
    tooltipMode = newMode;
}

float FilterGraph::xToFreq(float x) const
{
    // Maps x = 2.5 to the low end and width - 2.5 to the high end, with equal ratios over equal
    // distances. From 20 Hz to 20 kHz the centre is about 632 Hz. Columns inside the margins fall
    // slightly outside the range.
    return lowFreq * std::pow(highFreq / lowFreq, (x - 2.5f) / (static_cast<float>(getWidth()) - 5.0f));
}

float FilterGraph::freqToX(float frequency) const
{
    return std::log(frequency / lowFreq) / std::log(highFreq / lowFreq) * (static_cast<float>(getWidth()) - 5.0f) +
           2.5f;
}

float FilterGraph::yToGain(float y, float range) const
{
    if (getHeight() == 0)
        return 0.0f;

    // The top is +range and the bottom -range: with a range of 18, a quarter of the way down is 18
    // - 36 * 0.25 = 9. gainToY reverses this and clamps likewise.
    return range - 2.0f * range * juce::jlimit(0.0f, 1.0f, y / static_cast<float>(getHeight()));
}

float FilterGraph::gainToY(float gain, float range) const
{
    return static_cast<float>(getHeight()) * juce::jlimit(0.0f, 1.0f, 0.5f - gain / (2.0f * range));
}

// Filters in series multiply, so their decibels add up; an empty list gives 1, or 0 dB. The curve
// asks for enabled filters only, while the tooltip counts all of them.
double FilterGraph::getMagnitudeProduct(double frequency, bool enabledOnly) const
{
    double m = 1.0;
    const auto n = juce::jmin(numFilters, static_cast<int>(infos.size()));

    for (int i = 0; i < n; ++i)
    {
        const auto& info = *infos[static_cast<size_t>(i)];

        if (!enabledOnly || info.enabled)
            m *= info.getMagnitude(frequency);
    }

    return m;
}

void FilterGraph::buildFlatPath()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto half = h / 2.0f;

    // This type gets an open line along the middle with its ends outside the component. It is
    // added to responsePath, which the caller must have cleared.
    if (drawType == AroundZero)
    {
        responsePath.startNewSubPath(-3.0f, half);
        responsePath.lineTo(w + 3.0f, half);
        return;
    }

    // The Plain shape is only filled and fits the bounds exactly. The other one may also be
    // stroked, so its side and bottom edges lie one pixel outside, where the outline does not
    // show.
    const auto e = drawType == Plain ? 0.0f : -1.0f;
    const auto right = drawType == Plain ? w : w + 1.0f;
    const auto b = drawType == Plain ? h : h + 1.0f;

    responsePath.startNewSubPath(e, b);
    responsePath.lineTo(e, half);
    responsePath.lineTo(right, half);
    responsePath.lineTo(right, b);
    responsePath.closeSubPath();
}

void FilterGraph::buildResponsePath()
{
    responsePath.clear();

    const auto n = juce::jmin(numFilters, static_cast<int>(infos.size()));
    bool anyEnabled = false;

    for (int i = 0; i < n; ++i)
        anyEnabled = anyEnabled || infos[static_cast<size_t>(i)]->enabled;

    if (n == 0 || flatResponse || !anyEnabled)
    {
        buildFlatPath();
        return;
    }

    // The low end decides whether there is a curve at all and supplies the level for leading
    // columns that have no finite one.
    const auto m0 = getMagnitudeProduct(lowFreq, true);

    // nothing to draw for a silent (or meaningless) response
    if (!(m0 > 0.0) || !std::isfinite(m0))
        return;

    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto half = h / 2.0f;
    // Pixels per decibel, chosen so that the range ends on the outer grid lines. With height 305,
    // 7 lines and 18 dB this is (152.5 - 37.5 - 2.5) / 18 = 6.25, which puts +18 dB at y = 40,
    // exactly on the first line.
    auto scale = (half - (h - 5.0f) / static_cast<float>(numGridLines + 1) - 2.5f) / decibelRange;

    // A decibel range of 0, as setGainRange(6) produces, would divide by zero; the curve then
    // stays on the middle line.
    if (!std::isfinite(scale))
        scale = 0.0f;

    const auto startLevel = static_cast<float>(20.0 * std::log10(m0));

    // These two points draw nothing but stretch the path's bounds to fixed corners, so the bounds
    // do not vary with the shape of the curve.
    responsePath.startNewSubPath(-3.0f, -3.0f);
    responsePath.startNewSubPath(w + 6.0f, h + 6.0f);

    if (drawType == AroundZero)
    {
        responsePath.startNewSubPath(-3.0f, half);
    }
    else if (drawType == Plain)
    {
        responsePath.startNewSubPath(0.0f, h);
    }
    else
    {
        responsePath.startNewSubPath(-1.0f, h + 1.0f);
        responsePath.lineTo(-1.0f, half - startLevel * scale);
    }

    auto level = startLevel;

    for (int u = 0; u < getWidth(); ++u)
    {
        const auto m = getMagnitudeProduct(xToFreq(static_cast<float>(u)), true);
        const auto l = static_cast<float>(20.0 * std::log10(m));

        // a column without a finite level keeps the last one
        if (std::isfinite(l))
            level = l;

        responsePath.lineTo(static_cast<float>(u), juce::jlimit(0.0f, h, half - level * scale));
    }

    // Both ends lie on the middle line, so the area between the curve and 0 dB is what gets
    // filled, above and below it.
    if (drawType == AroundZero)
        return responsePath.lineTo(w + 3.0f, half);

    if (drawType == Filled)
    {
        responsePath.lineTo(w + 1.0f, half - level * scale);
        responsePath.lineTo(w + 1.0f, h + 1.0f);
    }
    else
    {
        responsePath.lineTo(w, h);
    }

    responsePath.closeSubPath();
}

void FilterGraph::buildGridPath()
{
    gridPath.clear();

    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    for (int i = 1; i <= numGridLines; ++i)
    {
        // Must use the same spacing as the scale in buildResponsePath, or the curve no longer
        // agrees with the lines and their labels.
        const auto y = static_cast<float>(i) * (h - 5.0f) / static_cast<float>(numGridLines + 1) + 2.5f;
        gridPath.startNewSubPath(0.0f, y);
        gridPath.lineTo(w, y);
    }

    // The negated comparisons also reject NaN. A low end of 0 has no decade to start from, and an
    // infinite high end would keep the loop below running forever.
    if (!(lowFreq > 0.0f) || !(highFreq > lowFreq) || !std::isfinite(highFreq))
        return;

    // 30, 40 .. 90, 100, 200 .. from the defaults; the step grows by decades
    auto decade = std::pow(10.0, std::floor(std::log10(static_cast<double>(lowFreq))));
    auto f = (std::floor(lowFreq / decade) + 1.0) * decade;

    while (f < static_cast<double>(highFreq))
    {
        // The tolerance absorbs rounding: steps of 0.1 may add up to just under 1.0, and the
        // switch to the next decade would then come one line late.
        if (f >= 10.0 * decade * 0.999999)
            decade *= 10.0;

        const auto x = freqToX(static_cast<float>(f));
        gridPath.startNewSubPath(x, 2.5f);
        gridPath.lineTo(x, h - 2.5f);
        f += decade;
    }
}

FilterGraph::LookAndFeelMethods& FilterGraph::getFilterLookAndFeel()
{
    // A look and feel set from outside need not implement the filter methods; the graph then draws
    // with its own fallback.
    if (auto* m = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        return *m;

    return fallback;
}

void FilterGraph::paint(juce::Graphics& g)
{
    if (drawType == Plain)
    {
        g.fillAll(juce::Colour(0xff111111));
        buildResponsePath();

        const juce::ColourGradient grad(juce::Colour(0xaaffffff), 0.0f, 0.0f, juce::Colour(0x55ffffff), 0.0f,
                                        static_cast<float>(getHeight()), false);
        g.setGradientFill(grad);
        g.fillPath(responsePath);
        g.drawRect(getLocalBounds(), 1);
        return;
    }

    auto& l = getFilterLookAndFeel();
    l.drawFilterBackground(g, *this);

    if (showGrid)
    {
        buildGridPath();
        l.drawFilterGridLines(g, *this, gridPath);
    }

    // Drawn after the grid so that the curve lies on top. The path is rebuilt on each paint, which
    // is why changing a setting takes no more than a repaint.
    buildResponsePath();
    l.drawFilterPath(g, *this, responsePath);
}

juce::String FilterGraph::getTooltipForX(float x) const
{
    if (infos.empty())
        return {};

    const auto f = xToFreq(x);
    const auto text = juce::String(f, 1) + "Hz, ";

    // Mode 0 shows the level, so a product of 0.5 at 1 kHz reads "1000.0Hz, -6.0dB". Other modes
    // add up the phases, as filters in series do, and show the sum in multiples of pi: half a pi
    // reads 0.50.
    if (tooltipMode == 0)
        return text + juce::String(20.0 * std::log10(getMagnitudeProduct(f, false)), 1) + "dB";

    double phase = 0.0;
    const auto n = juce::jmin(numFilters, static_cast<int>(infos.size()));

    for (int i = 0; i < n; ++i)
        phase += infos[static_cast<size_t>(i)]->getPhase(f);

    return text + juce::String(phase / juce::MathConstants<double>::pi, 2) +
           juce::String(juce::CharPointer_UTF8("\xcf\x80")) + "rad";
}

void FilterGraph::mouseMove(const juce::MouseEvent& e)
{
    if (drawType == Plain)
        return;

    const auto text = getTooltipForX(static_cast<float>(e.x));

    if (text.isNotEmpty())
        setTooltip(text);
}

} // namespace runa

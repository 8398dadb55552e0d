/*
 * Shows the levels of a routing matrix's channels as bars or rows of segments. createContent()
 * makes an InternalComp for the connected module, copies the panel's settings into it and finally
 * registers the channels to be metered. From then on a UI timer drives refreshPeaks(), which reads
 * the gains, updates held peaks and asks for a repaint if something changed. Painting goes to the
 * current look and feel if it implements LookAndFeelMethods, else to a default one.
 */
#include "ui/display_panels/MatrixPeakMeter.h"

#include "core/util/FloatSanitizers.h"
#include "modules/routing/RoutableProcessor.h"

#include <cmath>

namespace runa
{

// Draws one strip per channel, side by side across the meter. With a segment size below 1 each
// strip is a solid bar; otherwise the segments of all channels are collected in three lists and
// filled together at the end. A null maxPeaks turns the held peaks off.
void MatrixPeakMeter::LookAndFeelMethods::drawMatrixPeakMeter(juce::Graphics& g, const float* peaks,
                                                              const float* maxPeaks, int numChannels, bool isVertical,
                                                              float segmentSize, float paddingSize,
                                                              juce::Component* meter)
{
    if (meter == nullptr || numChannels <= 0)
        return;

    g.fillAll(meter->findColour(backgroundColourId));

    const auto b = meter->getLocalBounds().toFloat();
    const juce::Rectangle<float> area(b.getX() + paddingSize, b.getY() + paddingSize,
                                      juce::jmax(0.0f, b.getWidth() - 2.0f * paddingSize),
                                      juce::jmax(0.0f, b.getHeight() - 2.0f * paddingSize));

    const float across = isVertical ? area.getWidth() : area.getHeight();
    const float length = isVertical ? area.getHeight() : area.getWidth();
    // The gaps between strips are taken off before dividing. With 100 pixels across, 2 channels
    // and a padding of 4, each strip is 48 wide and they start at 0 and 52.
    const float stripSize = (across - (float)(numChannels - 1) * paddingSize) / (float)numChannels;

    juce::RectangleList<float> lit, unlit, held;
    float next = 0.0f;

    for (int k = 0; k < numChannels; ++k)
    {
        // Limiting size and gap to what is left keeps rounding errors from pushing the last strip
        // over the edge.
        const float left = across - next;
        const float size = juce::jmin(stripSize, left);
        const auto strip = isVertical ? juce::Rectangle<float>(area.getX() + next, area.getY(), size, area.getHeight())
                                      : juce::Rectangle<float>(area.getX(), area.getY() + next, area.getWidth(), size);
        next += size;
        next += juce::jmin(paddingSize, across - next);

        if (segmentSize < 1.0f)
        {
            g.setColour(meter->findColour(trackColourId));
            g.fillRect(strip);

            g.setColour(meter->findColour(peakColourId));

            if (isVertical)
            {
                // Vertical bars grow upwards from the bottom. With a length of 200, a peak of 0.25
                // gives 50 pixels; peaks above 1 stop at the full strip.
                const float h = juce::jmin(length * peaks[k], strip.getHeight());
                g.fillRect(strip.getX(), strip.getBottom() - h, strip.getWidth(), h);
            }
            else
            {
                g.fillRect(strip.getX(), strip.getY(), juce::jmin(length * peaks[k], strip.getWidth()),
                           strip.getHeight());
            }

            if (maxPeaks != nullptr && maxPeaks[k] > 0.0f)
            {
                g.setColour(meter->findColour(maxPeakColourId));

                if (isVertical)
                {
                    const float m = juce::jmin(length * maxPeaks[k], strip.getHeight());
                    g.fillRect(strip.getX(), strip.getBottom() - m, strip.getWidth(), 2.0f);
                }
                else
                {
                    const float m = juce::jmin(length * maxPeaks[k], strip.getWidth());
                    // The marker ends at the held level, so it is narrowed when that is under 2
                    // pixels; otherwise it would start left of the strip.
                    const float w = juce::jmin(m, 2.0f);
                    g.fillRect(strip.getX() + m - w, strip.getY(), w, strip.getHeight());
                }
            }

            continue;
        }

        // A step is a segment plus its gap. With a length of 100, segments of 8 and a padding of 2
        // there are 10 steps; a peak of 0.5 lights segments 0 to 4, and a held peak of 0.8 marks
        // segment 8. Without held peaks the index is -1, which matches no segment.
        const float step = segmentSize + paddingSize;
        const int numSegments = juce::roundToInt(length / step);
        const int numLit = juce::roundToInt((float)numSegments * peaks[k]);
        const int heldIndex = maxPeaks != nullptr ? juce::roundToInt((float)numSegments * maxPeaks[k]) : -1;
        float position = 0.0f;

        for (int j = 0; j < numSegments; ++j)
        {
            // The number of steps is rounded, so the last one may not fit whole. A length of 96
            // with steps of 10 gives 10 steps, the last only 6 long, which leaves a segment of 4
            // after a padding of 2.
            const float stepLength = juce::jmin(step, length - position);
            const float segment = stepLength - juce::jmin(stepLength, paddingSize);

            const auto r =
                isVertical ? juce::Rectangle<float>(strip.getX(), strip.getBottom() - position - segment,
                                                    strip.getWidth(), segment)
                           : juce::Rectangle<float>(strip.getX() + position, strip.getY(), segment, strip.getHeight());
            position += stepLength;

            if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
                continue;

            (j < numLit ? lit : unlit).addWithoutMerging(r);

            if (j == heldIndex)
                held.addWithoutMerging(r);
        }
    }

    if (lit.isEmpty() && unlit.isEmpty())
        return;

    g.setColour(meter->findColour(peakColourId));
    g.fillRectList(lit);
    g.setColour(meter->findColour(trackColourId));
    g.fillRectList(unlit);
    // A held segment is also in the lit or unlit list, so this list has to be filled last to stay
    // visible.
    g.setColour(meter->findColour(maxPeakColourId));
    g.fillRectList(held);
}

//==============================================================================

MatrixPeakMeter::InternalComp::InternalComp(MainController* mc, Processor* routableModule)
    : ControlledObject(mc), PooledUIUpdater::SimpleTimer(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr),
      module(routableModule)
{
    start();
}

MatrixPeakMeter::InternalComp::~InternalComp()
{
    stop();

    // only take back what was registered: an empty list registers every channel
    registerChannels(false);
}

// Looked up afresh on each use. The result is null if there is no module or it is not routable, so
// callers must check it.
RoutableProcessor* MatrixPeakMeter::InternalComp::getRoutable() const
{
    return dynamic_cast<RoutableProcessor*>(module.get());
}

// Tells the matrix which channels this meter reads, or takes that back. registeredChannels
// remembers exactly what was added, so removal still matches if the index list or the channel
// count has changed since. With 2 channels, the list 0, 5, 1 is registered as 0 and 1, since 5 is
// clamped to 1 and duplicates are dropped.
void MatrixPeakMeter::InternalComp::registerChannels(bool add)
{
    auto* r = getRoutable();

    if (r == nullptr)
        return;

    auto& matrix = r->getMatrix();

    if (add)
    {
        // Only listened channels are metered: register what the meter reads,
        // the first channels for an empty list and clamped entries otherwise.
        registeredChannels.clearQuick();
        const int n = useSource ? matrix.getNumSourceChannels() : matrix.getNumDestinationChannels();

        if (channelIndexes.isEmpty())
            for (int c = 0; c < NumMaxChannels; ++c)
                registeredChannels.add(c);
        else
            for (int c : channelIndexes)
                registeredChannels.addIfNotAlreadyThere(juce::jlimit(0, juce::jmax(0, n - 1), c));
    }

    // The matrix gets a copy, so registeredChannels is unaffected by whatever the call does with
    // its argument.
    auto copy = registeredChannels;
    matrix.setMeterListeners(copy, add);

    if (!add)
        registeredChannels.clearQuick();
}

void MatrixPeakMeter::InternalComp::setChannelIndexes(const juce::Array<int>& indexes)
{
    // Must come first: adding clears registeredChannels, and the old channels could then no longer
    // be taken back.
    registerChannels(false);
    channelIndexes = indexes;
    registerChannels(true);
}

void MatrixPeakMeter::InternalComp::timerCallback()
{
    // While the meter is hidden no gains are read and the hold counters stand still.
    if (isShowing())
        refreshPeaks();
}

void MatrixPeakMeter::InternalComp::refreshPeaks()
{
    auto* r = getRoutable();

    if (r == nullptr)
        return;

    auto& matrix = r->getMatrix();
    const int n = useSource ? matrix.getNumSourceChannels() : matrix.getNumDestinationChannels();
    // A list shorter than the channel count sets the number of strips; otherwise every channel
    // gets one, up to NumMaxChannels. With 8 channels, 3 indexes give 3 strips, while an empty
    // list or 10 indexes give 8.
    const int count =
        juce::jmin(NumMaxChannels, !channelIndexes.isEmpty() && channelIndexes.size() < n ? channelIndexes.size() : n);
    bool changed = count != numChannels;
    numChannels = count;

    for (int i = 0; i < count; ++i)
    {
        int c = i;

        // Uses the same clamping as registerChannels(), so the channel read here is one that was
        // registered.
        if (i < channelIndexes.size())
            c = juce::jlimit(0, juce::jmax(0, n - 1), channelIndexes[i]);

        float value = 0.0f;
        auto& lock = matrix.getLock();

        // If the write lock is reported as held, the gain is read directly. Otherwise the read
        // lock is only tried, so the UI timer does not wait for it; if that fails, the value is 0
        // for this tick.
        if (lock.holdsWriteLock())
        {
            value = matrix.getGainValue(c, useSource);
        }
        else if (lock.tryEnterRead())
        {
            value = matrix.getGainValue(c, useSource);
            lock.exitRead();
        }

        // A skew below 1 lifts low levels: 0.25 with a skew of 0.5 shows as 0.5. A skew of 1
        // changes nothing.
        const float v = std::pow(value, skew);
        const auto ci = (size_t)i;

        if (showMaxPeak)
        {
            // A higher value replaces the held peak and restarts its counter. Without one, the
            // peak is cleared HoldTicks ticks later, and the next value above 0 sets a new one.
            // Testing for exactly 0 makes the clearing happen once per hold.
            if (v > maxPeaks[ci])
            {
                maxPeaks[ci] = v;
                holdCounters[ci] = HoldTicks;
                changed = true;
            }
            else if (--holdCounters[ci] == 0)
            {
                maxPeaks[ci] = 0.0f;
                changed = true;
            }
        }

        // Differences that count as silence do not trigger a repaint, though the value is stored
        // anyway.
        if (FloatSanitizers::isNotSilence(v - peaks[ci]))
            changed = true;

        peaks[ci] = v;
    }

    if (changed)
        repaint();
}

void MatrixPeakMeter::InternalComp::paint(juce::Graphics& g)
{
    if (getRoutable() == nullptr || numChannels <= 0)
        return;

    auto* laf = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel());

    if (laf == nullptr)
        laf = &defaultLaf;

    // A meter taller than it is wide is vertical; a square one is horizontal.
    laf->drawMatrixPeakMeter(g, peaks.data(), showMaxPeak ? maxPeaks.data() : nullptr, numChannels,
                             getWidth() < getHeight(), segmentSize, padding, this);
}

//==============================================================================

MatrixPeakMeter::MatrixPeakMeter(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff000000));
    setStyleColour(textColour, juce::Colour(0xffffffff));
    setStyleColour(itemColour1, juce::Colour(0xff555555));
    setStyleColour(itemColour2, juce::Colour(0xff222222));
}

// Computes exp(-2 pi * 1000 / (timeMs * blocksPerSecond)), so longer times come closer to 1. At
// 100 blocks per second, 1000 ms gives exp(-0.063), about 0.94. A zero time or a rate that is not
// positive returns 1 before any division by it.
float MatrixPeakMeter::getDecayCoefficient(double blocksPerSecond, float timeMs)
{
    if (blocksPerSecond <= 0.0 || timeMs == 0.0f)
        return 1.0f;

    const float exponent = (float)((double)((1000.0f / timeMs) * -juce::MathConstants<float>::twoPi) / blocksPerSecond);
    float v = std::exp(exponent);
    FloatSanitizers::sanitizeFloatNumber(v);
    return v;
}

juce::var MatrixPeakMeter::toDynamicObject() const
{
    auto object = PanelWithProcessorConnection::toDynamicObject();
    storePropertyInObject(object, SegmentLedSizeKey, segmentSize);
    storePropertyInObject(object, UpDecayTimeKey, upDecayTime);
    storePropertyInObject(object, DownDecayTimeKey, downDecayTime);
    storePropertyInObject(object, UseSourceChannelsKey, useSourceChannels);
    storePropertyInObject(object, SkewFactorKey, skewFactor);
    storePropertyInObject(object, PaddingSizeKey, paddingSize);
    storePropertyInObject(object, ShowMaxPeakKey, showMaxPeak);

    // Stays a void value when no indexes are set, rather than becoming an empty array.
    juce::var indexes;

    if (!channelIndexes.isEmpty())
    {
        juce::Array<juce::var> list;

        for (int c : channelIndexes)
            list.add(c);

        indexes = list;
    }

    storePropertyInObject(object, ChannelIndexesKey, indexes);
    return object;
}

void MatrixPeakMeter::fromDynamicObject(const juce::var& data)
{
    segmentSize = getFloatPropertyWithDefault(data, SegmentLedSizeKey);
    upDecayTime = getFloatPropertyWithDefault(data, UpDecayTimeKey);
    downDecayTime = getFloatPropertyWithDefault(data, DownDecayTimeKey);
    skewFactor = getFloatPropertyWithDefault(data, SkewFactorKey);
    paddingSize = getFloatPropertyWithDefault(data, PaddingSizeKey);
    showMaxPeak = getFloatPropertyWithDefault(data, ShowMaxPeakKey);
    useSourceChannels = (bool)getPropertyWithDefault(data, UseSourceChannelsKey);

    const auto indexes = getPropertyWithDefault(data, ChannelIndexesKey);

    // Only an array replaces the current list; with another kind of value the list stays as it
    // was.
    if (auto* list = indexes.getArray())
    {
        channelIndexes.clearQuick();

        // stored numbers may be anything: out-of-range ones are clamped before the cast
        for (const auto& v : *list)
            channelIndexes.add(FloatSanitizers::toClampedInt(static_cast<double>(v), -1, 65536, 0));
    }

    // Called after the fields are set, so that content created from here on sees the new values.
    PanelWithProcessorConnection::fromDynamicObject(data);
}

// These defaults give solid bars, decay coefficients of 1, a linear scale and a strip for each
// destination channel up to the maximum.
juce::var MatrixPeakMeter::getDefaultProperty(int index) const
{
    switch (index)
    {
    case SegmentLedSizeKey:
    case UpDecayTimeKey:
    case DownDecayTimeKey:
        return 0.0f;
    case UseSourceChannelsKey:
        return false;
    case ChannelIndexesKey:
        return juce::Array<juce::var>();
    case SkewFactorKey:
    case PaddingSizeKey:
        return 1.0f;
    case ShowMaxPeakKey:
        return true;
    default:
        return PanelWithProcessorConnection::getDefaultProperty(index);
    }
}

juce::Identifier MatrixPeakMeter::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case SegmentLedSizeKey:
        return "SegmentLedSize";
    case UseSourceChannelsKey:
        return "UseSourceChannels";
    case ChannelIndexesKey:
        return "ChannelIndexes";
    case UpDecayTimeKey:
        return "UpDecayTime";
    case DownDecayTimeKey:
        return "DownDecayTime";
    case SkewFactorKey:
        return "SkewFactor";
    case PaddingSizeKey:
        return "PaddingSize";
    case ShowMaxPeakKey:
        return "ShowMaxPeak";
    default:
        return PanelWithProcessorConnection::getDefaultablePropertyId(index);
    }
}

void MatrixPeakMeter::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<RoutableProcessor>(ids);
}

juce::Component* MatrixPeakMeter::createContent(int)
{
    auto* module = getConnectedModule();
    auto* routable = dynamic_cast<RoutableProcessor*>(module);

    if (routable == nullptr)
        return nullptr;

    auto* meter = new InternalComp(getMainController(), module);
    // registerChannels() picks the source or destination count by this flag, so it is set before
    // setChannelIndexes() below.
    meter->useSource = useSourceChannels;

    // Blocks per second, the rate the coefficients are based on: 48000 Hz with blocks of 512 gives
    // 93.75.
    const double rate = module->getSampleRate() / (double)module->getBlockSize();
    const float up = getDecayCoefficient(rate, upDecayTime);
    const float down = getDecayCoefficient(rate, downDecayTime);
    // The smoothing is set on the module's matrix, not on the meter. A negative time would give a
    // coefficient above 1, which the limits catch.
    routable->getMatrix().setMeterSmoothing(juce::jlimit(0.0f, 1.0f, up), juce::jlimit(0.0f, 1.0f, down));

    meter->setColour(backgroundColourId, getStyleColour(bgColour));
    meter->setColour(peakColourId, getStyleColour(itemColour1));
    meter->setColour(trackColourId, getStyleColour(itemColour2));
    meter->setColour(maxPeakColourId, getStyleColour(textColour));
    // An opaque component must cover its whole area, so this holds only for a background colour
    // without transparency.
    meter->setOpaque(getStyleColour(bgColour).isOpaque());

    meter->skew = skewFactor;
    meter->segmentSize = segmentSize;
    meter->padding = paddingSize;
    meter->showMaxPeak = showMaxPeak != 0.0f;
    // Comes last, as it registers the channels using the settings above.
    meter->setChannelIndexes(channelIndexes);
    return meter;
}

} // namespace runa

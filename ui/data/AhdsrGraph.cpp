/*
 * Turns seven envelope values (times in ms, levels in dB and a curve amount) into an outline and
 * shows how far the running envelope has got. Display-value events store an atomic position and
 * ask for a repaint, while refresh() copies the values under the read-buffer lock and rebuilds the
 * cached paths when they differ. paint() combines those paths with the position to tint the active
 * region and place the ball. createPath() works out the same outline straight from the buffer, so
 * its geometry and that of rebuildPaths() have to change together to stay alike.
 */
#include "ui/data/AhdsrGraph.h"

#include "core/gui/SafeAsyncCall.h"

#include <cmath>

namespace runa
{

namespace ahdsr_graph_helpers
{

// 0 at the top for 0 dB, 1 at the bottom for -100 dB
float levelFraction(float decibels)
{
    // The clamp keeps the base of pow() from going negative and pins levels outside -100 to 0 dB
    // to the edges. The exponent spreads out the loud end: -10 dB gives 0.1^0.4 = 0.40, so the top
    // 10 dB take 40% of the height.
    const auto base = juce::jlimit(0.0f, 1.0f, 1.0f - (decibels + 100.0f) / 100.0f);
    return std::pow(base, 0.4f);
}

// 20 s fill one segment
float timeWidth(float milliseconds, float segment)
{
    // A plain ratio would make short times invisible: 20 ms is 0.1% of 20 s but gets 0.001^0.2 =
    // 25% of the segment. Negative times count as zero, because pow() of a negative base with this
    // exponent is NaN. There is no upper clamp, so times above 20 s run past the segment.
    return std::pow(juce::jmax(0.0f, milliseconds) / 20000.0f, 0.2f) * segment;
}

// A single NaN or infinity would spread into the path coordinates, so both path builders stop when
// this fails.
bool isFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;

    return true;
}

} // namespace ahdsr_graph_helpers

AhdsrRingBufferProperties::Source::~Source() = default;

AhdsrRingBufferProperties::AhdsrRingBufferProperties(SimpleRingBuffer::WriterBase* writer)
    : PropertyObject(writer), source(dynamic_cast<Source*>(writer))
{
}

RingBufferComponentBase* AhdsrRingBufferProperties::createComponent()
{
    return new AhdsrGraph();
}

bool AhdsrRingBufferProperties::validateInt(const juce::Identifier& id, int& value) const
{
    return forceSize(id, value, NumValues, 1);
}

void AhdsrRingBufferProperties::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    // The weak reference is null for a writer that is no Source and after an envelope has
    // detached; the buffer then stays as it is. The length check matters because
    // getDisplayValues() gets a bare pointer and can't see how much room there is.
    if (auto* s = source.get(); s != nullptr && b.getNumChannels() > 0 && b.getNumSamples() == NumValues)
    {
        s->getDisplayValues(b.getWritePointer(0));
        // JUCE's buffer operations treat a buffer flagged as clear as silence, so the flag must be
        // off once values are in it.
        b.setNotClear();
    }
}

juce::Path AhdsrRingBufferProperties::createPath(juce::Range<int>, juce::Range<float>,
                                                 juce::Rectangle<float> targetBounds, double) const
{
    using namespace ahdsr_graph_helpers;

    juce::Path p;
    auto* b = buffer.get();

    if (b == nullptr || b->getReadBuffer().getNumChannels() == 0 || b->getReadBuffer().getNumSamples() != NumValues)
        return p;

    const auto* v = b->getReadBuffer().getReadPointer(0);

    // The outline uses indices 0 to 6, so the writer's own last two values may hold anything.
    if (!isFinite(v, 7))
        return p;

    // Three pixels stay free on each side. A width of 106 gives w = 100, segments of 20 and a
    // release that starts at x = 80.
    const auto w = targetBounds.getWidth() - 6.0f;
    const auto h = targetBounds.getHeight() - 6.0f;
    const auto segment = w * 0.2f;

    const auto yS = levelFraction(v[4]);
    // The smaller fraction is the higher level, so an attack level below the sustain level is
    // drawn at the sustain height.
    const auto yTop = juce::jmin(yS, levelFraction(v[1]));
    const auto a = timeWidth(v[0], segment);
    const auto hd = timeWidth(v[2], segment);
    const auto d = timeWidth(v[3], segment);
    const auto rl = timeWidth(v[5], segment);

    // This lone point draws nothing, but it stretches the path's bounds to the top left corner, so
    // they don't shrink with a low peak.
    p.startNewSubPath(3.0f, 3.0f);
    p.startNewSubPath(3.0f, h + 3.0f);

    const auto x1 = a + 3.0f;
    const auto yPeak = h * yTop + 3.0f;
    // v[6] moves the control point between peak height (0, a fast rise that levels off) and the
    // bottom (1, a slow start); 0.5 puts it on the straight line.
    p.quadraticTo((x1 + 3.0f) * 0.5f, (h - h * yTop) * v[6] + yPeak, x1, yPeak);
    p.lineTo(x1 + hd, yPeak);

    const auto xS = w * 0.8f;
    const auto ySus = h * yS + 3.0f;
    p.quadraticTo(x1 + hd, ySus, juce::jmin(xS, x1 + hd + 4.0f * d), ySus);
    p.lineTo(xS, ySus);
    p.quadraticTo(xS, h + 3.0f, xS + rl, h + 3.0f);
    return p;
}

//==============================================================================
AhdsrGraph::LookAndFeelMethods::~LookAndFeelMethods() = default;

void AhdsrGraph::LookAndFeelMethods::drawAhdsrBackground(juce::Graphics& g, AhdsrGraph& graph)
{
    g.setColour(graph.getColourForAnalyserBase(RingBufferComponentBase::bgColour));
    g.fillRect(graph.getLocalBounds());
}

void AhdsrGraph::LookAndFeelMethods::drawAhdsrPath(juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p,
                                                   bool isActive)
{
    // The active region is laid over an outline that is already painted, so it just adds a faint
    // tint. Going on to the flat design's fillAll() would wipe that outline out.
    if (isActive)
    {
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.fillPath(p);
        return;
    }

    const auto bounds = graph.getLocalBounds().toFloat();

    if (graph.isUsingFlatDesign())
    {
        g.fillAll(graph.findColour(backgroundColour));
        g.setColour(graph.findColour(envelopeFillColour));
        g.fillPath(p);
        g.setColour(graph.findColour(envelopeLineColour));
        g.strokePath(p, juce::PathStrokeType(1.0f));
        g.setColour(graph.findColour(outlineColour));
        g.drawRect(bounds, 1.0f);
        return;
    }

    GlobalRunaLookAndFeel::drawCurvePath(g, p, bounds.getWidth(), bounds.getHeight(), true);
    g.setColour(graph.findColour(envelopeLineColour));
    g.strokePath(p, juce::PathStrokeType(1.0f));
    g.setColour(juce::Colours::lightgrey.withAlpha(0.1f));
    g.drawRect(bounds, 1.0f);
}

void AhdsrGraph::LookAndFeelMethods::drawAhdsrBall(juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> p)
{
    g.setColour(graph.findColour(envelopeLineColour).withAlpha(1.0f));
    g.drawEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre(p), 2.0f);
}

//==============================================================================
AhdsrGraph::AhdsrGraph()
{
    setSpecialLookAndFeel(new DefaultLookAndFeel(), true);
    // JUCE now keeps the painted result as an image, so a state change shows up only after a
    // repaint().
    setBufferedToImage(true);
    setColour(envelopeLineColour, juce::Colours::lightgrey.withAlpha(0.3f));
}

AhdsrGraph::~AhdsrGraph()
{
    releaseLookAndFeel();
}

void AhdsrGraph::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
    {
        // The position is stored before the call is posted, so the repaint finds this value or a
        // newer one. The paths don't depend on it and stay as they are.
        position = static_cast<float>(v);
        SafeAsyncCall::call(static_cast<RingBufferComponentBase&>(*this),
                            [](RingBufferComponentBase& c) { dynamic_cast<AhdsrGraph&>(c).repaint(); });
        return;
    }

    // the paths are painted on the message thread, so they are built there too
    RingBufferComponentBase::onComplexDataEvent(t, v);
}

void AhdsrGraph::refresh()
{
    if (rb == nullptr)
        return;

    std::array<float, 7> newValues{};

    {
        // The lock covers just the copy into a local array; comparing and building paths happen
        // after it is released, so the buffer isn't held up by drawing work.
        const juce::ScopedLock sl(rb->getReadBufferLock());
        const auto& b = rb->getReadBuffer();

        if (b.getNumChannels() == 0 || b.getNumSamples() != AhdsrRingBufferProperties::NumValues)
            return;

        for (size_t i = 0; i < newValues.size(); ++i)
            newValues[i] = b.getSample(0, static_cast<int>(i));
    }

    if (newValues != values)
    {
        values = newValues;
        rebuildPaths();
    }

    repaint();
}

void AhdsrGraph::setUseFlatDesign(bool shouldUseFlatDesign)
{
    flatDesign = shouldUseFlatDesign;
    repaint();
}

void AhdsrGraph::resized()
{
    rebuildPaths();
}

void AhdsrGraph::rebuildPaths()
{
    using namespace ahdsr_graph_helpers;

    // Clearing comes before the checks, so a zero size or a non-finite value leaves empty paths
    // rather than the previous outline.
    envelopePath.clear();

    for (auto& r : regions)
        r.clear();

    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    if (w <= 0.0f || h <= 0.0f || !isFinite(values.data(), static_cast<int>(values.size())))
        return;

    const auto W = w - 6.0f;
    const auto H = h - 6.0f;
    const auto bottom = H + 3.0f;
    const auto segment = 0.2f * W;

    const auto attack = values[0];
    const auto attackLevel = values[1];
    const auto hold = values[2];
    const auto decay = values[3];
    const auto sustain = values[4];
    const auto release = values[5];
    const auto curve = values[6];

    auto& attackRegion = regions[AttackRegion];
    auto& holdRegion = regions[HoldRegion];
    auto& decayRegion = regions[DecayRegion];
    auto& releaseRegion = regions[ReleaseRegion];

    // The envelope stays an open line for stroking, while each region is closed along the bottom
    // so that it can be filled by itself. Both use the same corner points, which keeps the tint
    // flush with the outline.
    envelopePath.startNewSubPath(3.0f, bottom);
    attackRegion.startNewSubPath(3.0f, bottom);

    const auto A = timeWidth(attack, segment) + 3.0f;
    const auto top = juce::jmin(levelFraction(sustain), levelFraction(attackLevel));
    const auto P = H * top + 3.0f;
    const juce::Point<float> attackControl((A + 3.0f) / 2.0f, (H - H * top) * curve + P);

    envelopePath.quadraticTo(attackControl, {A, P});
    attackRegion.quadraticTo(attackControl, {A, P});
    attackRegion.lineTo(A, bottom);
    attackRegion.closeSubPath();

    const auto D = A + timeWidth(hold, segment);
    holdRegion.startNewSubPath(A, bottom);
    holdRegion.lineTo(A, P);
    holdRegion.lineTo(D, P);
    holdRegion.lineTo(D, bottom);
    holdRegion.closeSubPath();
    envelopePath.lineTo(D, P);

    const auto S = H * levelFraction(sustain) + 3.0f;
    // The release start is fixed at 80% of the width, whatever the earlier times are. The decay
    // curve spans up to four segments but is cut off here, and a flat sustain line fills what is
    // left, so the decay region covers the sustain as well.
    const auto R = 0.8f * W;
    const auto E = juce::jmin(R, 4.0f * timeWidth(decay, segment) + D);

    envelopePath.quadraticTo({D, S}, {E, S});
    envelopePath.lineTo(R, S);
    decayRegion.startNewSubPath(D, bottom);
    decayRegion.lineTo(D, P);
    decayRegion.quadraticTo({D, S}, {E, S});
    decayRegion.lineTo(R, S);
    decayRegion.lineTo(R, bottom);
    decayRegion.closeSubPath();

    const auto end = R + timeWidth(release, segment);
    envelopePath.quadraticTo({R, bottom}, {end, bottom});
    releaseRegion.startNewSubPath(R, bottom);
    releaseRegion.lineTo(R, S);
    releaseRegion.quadraticTo({R, bottom}, {end, bottom});
    releaseRegion.closeSubPath();
}

AhdsrGraph::LookAndFeelMethods& AhdsrGraph::getAhdsrLookAndFeel()
{
    // A look that doesn't implement the interface gets the stock drawing from the fallback member,
    // so callers need no null check.
    if (auto* m = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        return *m;

    return fallback;
}

namespace ahdsr_graph_helpers
{
// the region of a position, -1 for retrigger, idle and anything else
int regionOf(float position)
{
    // floor() matters for negative positions: a plain cast would turn -0.5 into 0 and light up the
    // attack.
    switch (static_cast<int>(std::floor(position)))
    {
    case 0:
        return AhdsrGraph::AttackRegion;
    case 1:
        return AhdsrGraph::HoldRegion;
    case 2:
        return AhdsrGraph::DecayRegion;
    case 3:
    case 5:
        return AhdsrGraph::ReleaseRegion;
    default:
        return -1;
    }
}
} // namespace ahdsr_graph_helpers

bool AhdsrGraph::getBallPosition(juce::Point<float>& p) const
{
    const auto pos = position.load();

    if (!std::isfinite(pos))
        return false;

    const auto r = ahdsr_graph_helpers::regionOf(pos);

    if (r < 0)
        return false;

    // The fraction of the position is the progress through the region: 2.25 is a quarter of the
    // way across the decay region, so bounds from 100 to 180 give x = 120.
    const auto b = regions[static_cast<size_t>(r)].getBounds();
    const auto x = b.getX() + std::fmod(pos, 1.0f) * b.getWidth();
    // Clips a vertical line to the inside of the envelope, which moves its start down to the
    // outline. It ends at height - 4, one pixel above the path's bottom edge at height - 3, so
    // that its end lies inside the shape.
    const auto line = envelopePath.getClippedLine({x, 0.0f, x, static_cast<float>(getHeight() - 4)}, false);

    // Nothing is left where the outline lies on the bottom edge, as with a sustain of -100 dB, and
    // no ball is drawn there.
    if (line.getLength() == 0.0f)
        return false;

    p = line.getStart();
    return true;
}

void AhdsrGraph::paint(juce::Graphics& g)
{
    // The order is the layering: background, whole envelope, tinted region, ball. Idle and
    // unmapped positions stop after the envelope.
    auto& l = getAhdsrLookAndFeel();
    l.drawAhdsrBackground(g, *this);
    l.drawAhdsrPath(g, *this, envelopePath, false);

    const auto r = ahdsr_graph_helpers::regionOf(position.load());

    if (r < 0)
        return;

    l.drawAhdsrPath(g, *this, regions[static_cast<size_t>(r)], true);

    juce::Point<float> ball;

    if (getBallPosition(ball))
        l.drawAhdsrBall(g, *this, ball);
}

} // namespace runa

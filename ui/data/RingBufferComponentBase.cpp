/*
 * Subscribes displays to a ring buffer and draws them as oscilloscope, spectrum or goniometer. A
 * data event, whatever its type, is sent on to the message thread and ends in refresh(); the
 * drawing methods read the buffer under its locks, build paths or dots, and leave colours and
 * painting to the look-and-feel methods. The base is not a component itself, so it reaches the
 * component side by dynamic_cast, which works only while the concrete part exists.
 */
#include "ui/data/RingBufferComponentBase.h"

#include "core/gui/SafeAsyncCall.h"
#include "ui/data/FFTTools.h"

#include <cmath>

namespace runa
{

RingBufferComponentBase::LookAndFeelMethods::~LookAndFeelMethods() = default;

void RingBufferComponentBase::LookAndFeelMethods::drawAnalyserBackground(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                         juce::Rectangle<float> area)
{
    g.setColour(ac.getColourForAnalyserBase(bgColour));
    g.fillRect(area);
}

void RingBufferComponentBase::LookAndFeelMethods::drawAnalyserPath(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                   const juce::Path& p)
{
    g.setColour(ac.getColourForAnalyserBase(fillColour));
    g.fillPath(p);
}

void RingBufferComponentBase::LookAndFeelMethods::drawGonioMeterDots(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                     const juce::RectangleList<float>& dots, int index)
{
    static constexpr float alphas[GoniometerBase::NumDotLists] = {1.0f, 0.5f, 0.3f, 0.2f, 0.1f, 0.05f};

    // withAlpha replaces the alpha of the colour, so the newest list is opaque even with the
    // default fill, whose own alpha is 0.05.
    g.setColour(ac.getColourForAnalyserBase(fillColour).withAlpha(alphas[juce::jlimit(0, 5, index)]));
    g.fillRectList(dots);
}

void RingBufferComponentBase::LookAndFeelMethods::drawAnalyserGrid(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                   const juce::Path& grid)
{
    g.setColour(ac.getColourForAnalyserBase(lineColour));
    g.strokePath(grid, juce::PathStrokeType(1.0f));
}

//==============================================================================
RingBufferComponentBase::RingBufferComponentBase()
{
    // the weak-reference master must exist before another thread asks for it
    juce::WeakReference<RingBufferComponentBase> anchor(this);
    setSpecialLookAndFeel(new DefaultLookAndFeel(), true);
}

RingBufferComponentBase::~RingBufferComponentBase()
{
    if (rb != nullptr)
        rb->getUpdater().removeEventListener(this);

    // Weak references held elsewhere turn null here, after the listener has been removed and
    // before the members go.
    masterReference.clear();
}

void RingBufferComponentBase::applyOwnedLookAndFeel()
{
    if (auto* c = dynamic_cast<juce::Component*>(this))
        c->setLookAndFeel(laf);
}

void RingBufferComponentBase::releaseLookAndFeel()
{
    if (auto* c = dynamic_cast<juce::Component*>(this))
        c->setLookAndFeel(nullptr);
}

void RingBufferComponentBase::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    // The listener leaves the old buffer before rb is replaced, since the assignment may drop the
    // last reference to it.
    if (rb != nullptr)
        rb->getUpdater().removeEventListener(this);

    rb = SimpleRingBuffer::fromComplexData(newData);

    if (rb != nullptr)
        rb->getUpdater().addEventListener(this);

    refresh();
}

juce::Colour RingBufferComponentBase::getColourForAnalyserBase(int colourId)
{
    // Only a colour set on this component itself counts; one set in its look-and-feel does not
    // replace the defaults below.
    if (auto* c = dynamic_cast<juce::Component*>(this); c != nullptr && c->isColourSpecified(colourId))
        return c->findColour(colourId);

    switch (colourId)
    {
    case fillColour:
        return juce::Colours::white.withAlpha(0.05f);
    case lineColour:
        return juce::Colours::white.withAlpha(0.9f);
    default:
        return juce::Colours::transparentBlack;
    }
}

void RingBufferComponentBase::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType, juce::var)
{
    SafeAsyncCall::call(*this, [](RingBufferComponentBase& c) { c.refresh(); });
}

RingBufferComponentBase::LookAndFeelMethods& RingBufferComponentBase::getRingBufferLookAndFeel()
{
    if (auto* c = dynamic_cast<juce::Component*>(this))
        if (auto* m = dynamic_cast<LookAndFeelMethods*>(&c->getLookAndFeel()))
            return *m;

    return fallbackLaf;
}

juce::Path RingBufferComponentBase::createPathFromSamples(const float* data, int numSamples, float width)
{
    juce::Path p;

    if (data == nullptr || numSamples <= 0)
        return p;

    // These starts draw nothing but stretch the path's bounds to -1..1, so a quiet signal keeps
    // its relative height when the path is fitted to an area.
    p.startNewSubPath(0.0f, 1.0f);
    p.startNewSubPath(0.0f, -1.0f);
    p.startNewSubPath(0.0f, 0.0f);

    const auto ratio = width > 0.0f ? static_cast<float>(numSamples) / width : static_cast<float>(numSamples);
    // A block holds the samples of about two pixels: 1000 samples over 100 pixels give blocks of
    // 20 and 50 points. A width of 0 puts all samples into a single block, and below half a sample
    // per pixel jmax keeps the loop moving.
    const auto samplesPerPoint = juce::jmax(1, 2 * juce::roundToInt(ratio));
    const auto outline = samplesPerPoint > 100;
    int lastStart = 0;

    for (int i = 0; i < numSamples; i += samplesPerPoint)
    {
        const auto m = juce::FloatVectorOperations::findMaximum(data + i, juce::jmin(samplesPerPoint, numSamples - i));
        p.lineTo(static_cast<float>(i), -(outline ? juce::jmax(0.0f, m) : m));
        lastStart = i;
    }

    if (!outline)
    {
        p.lineTo(static_cast<float>(numSamples), 0.0f);
        return p;
    }

    // Starting at the last block of the forward run puts each minimum at the same x as its
    // maximum, so the two runs enclose a closed shape.
    for (int i = lastStart; i >= 0; i -= samplesPerPoint)
    {
        const auto m = juce::FloatVectorOperations::findMinimum(data + i, juce::jmin(samplesPerPoint, numSamples - i));
        p.lineTo(static_cast<float>(i), -juce::jmin(0.0f, m));
    }

    p.lineTo(0.0f, 0.0f);
    return p;
}

//==============================================================================
juce::Path OscilloscopeBase::createGrid(juce::Rectangle<float> b)
{
    juce::Path grid;
    const auto half = b.getHeight() / 2.0f;
    const auto left = b.getX() + 2.0f;
    const auto right = left + juce::jmax(b.getWidth() - 4.0f, 0.0f);

    // At a height of 200 the lines are at 50 and 150 and the divider at 100; jmax keeps the inset
    // of 2 pixels a side from giving negative sizes in tiny areas.
    const auto upper = b.getY() + 2.0f + juce::jmax(half - 4.0f, 0.0f) / 2.0f;
    const auto lower = b.getY() + half + 2.0f + juce::jmax(b.getHeight() - half - 4.0f, 0.0f) / 2.0f;

    grid.startNewSubPath(left, upper);
    grid.lineTo(right, upper);
    grid.startNewSubPath(left, lower);
    grid.lineTo(right, lower);
    grid.startNewSubPath(b.getX(), b.getY() + half);
    grid.lineTo(b.getRight(), b.getY() + half);
    return grid;
}

void OscilloscopeBase::drawWaveform(juce::Graphics& g)
{
    auto* c = dynamic_cast<juce::Component*>(this);

    if (rb == nullptr || c == nullptr)
        return;

    ReadWriteSpinLock::ScopedTryReadLock sl(rb->getDataLock());

    if (!sl.isLocked())
        return;

    auto& l = getRingBufferLookAndFeel();
    const auto b = c->getLocalBounds().toFloat();
    l.drawAnalyserBackground(g, *this, b);
    l.drawAnalyserGrid(g, *this, createGrid(b));

    if (auto po = rb->getPropertyObject())
    {
        // Held over both the size query and createPath, so that the two see one state of the read
        // buffer.
        const juce::ScopedLock rl(rb->getReadBufferLock());
        const auto p = po->createPath({0, rb->getReadBuffer().getNumSamples()}, {-1.0f, 1.0f}, b, 0.0);
        l.drawAnalyserPath(g, *this, p);
    }
}

//==============================================================================
float FFTDisplayBase::getXForFrequency(float frequency, float width)
{
    return FFTTools::getPositionForFrequency(frequency, width);
}

juce::Path FFTDisplayBase::createGrid(juce::Rectangle<float> b)
{
    juce::Path grid;

    for (const auto f : {100.0f, 1000.0f, 10000.0f})
    {
        const auto x = b.getX() + getXForFrequency(f, b.getWidth());
        grid.startNewSubPath(x, b.getY());
        grid.lineTo(x, b.getBottom());
    }

    return grid;
}

void FFTDisplayBase::drawSpectrum(juce::Graphics& g)
{
    auto* c = dynamic_cast<juce::Component*>(this);

    if (c == nullptr)
        return;

    auto& l = getRingBufferLookAndFeel();
    const auto b = c->getLocalBounds().toFloat();
    l.drawAnalyserBackground(g, *this, b);

    // Without a buffer the background is still painted, unlike in the oscilloscope, which then
    // draws nothing.
    if (rb == nullptr)
        return;

    juce::Path p;

    if (auto po = rb->getPropertyObject())
    {
        const juce::ScopedLock rl(rb->getReadBufferLock());
        p = po->createPath({}, {}, b, 0.0);
    }

    l.drawAnalyserGrid(g, *this, createGrid(b));
    l.drawAnalyserPath(g, *this, p);
}

//==============================================================================
void GoniometerBase::paintSpacialDots(juce::Graphics& g)
{
    auto* c = dynamic_cast<juce::Component*>(this);

    if (rb == nullptr || c == nullptr)
        return;

    ReadWriteSpinLock::ScopedTryReadLock sl(rb->getDataLock());

    if (!sl.isLocked())
        return;

    const juce::ScopedLock rl(rb->getReadBufferLock());
    const auto& b = rb->getReadBuffer();

    if (b.getNumChannels() < 2)
        return;

    const auto side = static_cast<float>(juce::jmin(c->getWidth(), c->getHeight()));
    const auto square = c->getLocalBounds().toFloat().withSizeKeepingCentre(side, side);

    juce::Path grid;
    grid.startNewSubPath(square.getTopLeft());
    grid.lineTo(square.getBottomRight());
    grid.startNewSubPath(square.getBottomLeft());
    grid.lineTo(square.getTopRight());

    auto& l = getRingBufferLookAndFeel();
    l.drawAnalyserGrid(g, *this, grid);

    // Advances only after the checks above, so a skipped paint does not use up a slot of the six.
    currentIndex = (currentIndex + 1) % NumDotLists;
    auto& dots = dotLists[static_cast<size_t>(currentIndex)];
    dots.clear();

    // With 4096 samples every 32nd one becomes a dot; with 1 to 127 samples the stride is 0 and
    // the dots all show the first sample.
    const auto stride = b.getNumSamples() / NumDots;
    const auto* left = b.getReadPointer(0);
    const auto* right = b.getReadPointer(1);

    // The signed square root spreads quiet signals away from the centre: 0.25 becomes 0.5, -0.04
    // becomes -0.2.
    auto shape = [](float v) { return std::copysign(std::sqrt(std::abs(v)), v); };

    for (int k = 0; k < NumDots; ++k)
    {
        const auto i = k * stride;
        const auto lv = shape(left[i]);
        const auto rv = shape(right[i]);
        const auto v = rv / 2.0f + 0.5f;
        const auto u = 0.5f - lv / 2.0f;
        // This turns the left/right plane by 45 degrees. Silence gives u = v = 0.5 and the centre;
        // both channels at 1 give v = 1, u = 0 and the top centre; left alone at 1 gives x and y
        // at a quarter of the side, on the falling diagonal; opposite signs lie towards the left
        // and right edges.
        dots.addWithoutMerging(
            {square.getX() + (v + u) / 2.0f * side, square.getY() + (u + 1.0f - v) / 2.0f * side, 2.0f, 2.0f});
    }

    for (int i = 0; i < NumDotLists; ++i)
        l.drawGonioMeterDots(g, *this, dotLists[static_cast<size_t>((i + currentIndex) % NumDotLists)], i);
}

} // namespace runa

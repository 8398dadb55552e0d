/*
 * Computes the oscillator waveforms for sound and for the picture in the interface. A changed
 * setting calls refreshDisplay(), which sends a message to the linked ring buffer; the property
 * object then fills the read buffer from uiData, createPath() turns it into a curve, and
 * osc_display strokes it. Both the audio and the display go through waveformAt(), so they share
 * their formulas. The property object holds its provider weakly, because it may outlive the node.
 */
#include "weavenet/core/OscillatorDisplayProvider.h"

#include "weavenet/core/RandomSource.h"

#include <cmath>

namespace weavenet
{

namespace
{
// one sample at table position c; dt is the advance per sample as a fraction of a period
double waveformAt(OscillatorDisplayProvider::Mode mode, const float* table, double c, double dt) noexcept
{
    using Mode = OscillatorDisplayProvider::Mode;
    using W = OscillatorDisplayProvider::Waveforms;

    // Noise yields 0 because this function has no random source; callers that want noise draw it
    // themselves.
    switch (mode)
    {
    case Mode::Sine:
        return W::sine(table, c);
    case Mode::Saw:
        return W::saw(c, dt);
    case Mode::Triangle:
        return W::triangle(c, dt);
    case Mode::Square:
        return W::square(c, dt);
    case Mode::Noise:
    default:
        return 0.0;
    }
}
} // namespace

//==============================================================================
OscillatorDisplayProvider::OscillatorDisplayProvider()
    : random(core::RandomSource::nextSeed()), sinTable(SharedSineTable::acquire())
{
}

OscillatorDisplayProvider::~OscillatorDisplayProvider()
{
    // The weak references are cleared first, so a display object finds null instead of a provider
    // whose table has been released. The release pairs with acquire() in the constructor.
    masterReference.clear();
    SharedSineTable::release();
}

void OscillatorDisplayProvider::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    if (b != nullptr)
        b->setPropertyIndex(PropertyIndex);
}

void OscillatorDisplayProvider::refreshDisplay()
{
    if (const ScopedBuffer b{*this})
        b->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationAsync, true);
}

float OscillatorDisplayProvider::tickWaveform(OscVoiceData& v) const noexcept
{
    // The sample is taken at the position before the step, so a restarted voice begins exactly at
    // its phase.
    const auto u = v.uptime;
    v.uptime = u + v.uptimeDelta * v.multiplier;

    return static_cast<float>(
        waveformAt(static_cast<Mode>(currentMode), sinTable, u + v.phase, v.uptimeDelta / SineTableSize));
}

//==============================================================================
OscillatorDisplayProvider::OscillatorDisplayObject::OscillatorDisplayObject(runa::SimpleRingBuffer::WriterBase* w)
    : PropertyObject(w), provider(dynamic_cast<OscillatorDisplayProvider*>(w))
{
}

runa::RingBufferComponentBase* OscillatorDisplayProvider::OscillatorDisplayObject::createComponent()
{
    // No pointer is kept here, so the caller has to take ownership.
    return new osc_display();
}

bool OscillatorDisplayProvider::OscillatorDisplayObject::validateInt(const juce::Identifier& id, int& value) const
{
    // Both properties are fixed, so a requested value is overwritten and the result tells whether
    // it differed: a BufferLength of 512 becomes 256 and gives true, while 256 gives false.
    const auto before = value;

    if (id.toString() == "BufferLength")
        value = DisplaySize;
    else if (id.toString() == "NumChannels")
        value = 1;
    else
        return false;

    return value != before;
}

void OscillatorDisplayProvider::OscillatorDisplayObject::initialiseRingBuffer(runa::SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer(b);

    if (b != nullptr)
        b->setRingBufferSize(1, DisplaySize);
}

void OscillatorDisplayProvider::OscillatorDisplayObject::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    auto* p = provider.get();

    // The provider is null when it has been destroyed or when the writer was of another type; the
    // buffer then keeps its content.
    if (p == nullptr || b.getNumChannels() == 0)
        return;

    const auto& v = p->uiData;
    // A local position, so drawing does not move the stored one.
    auto u = v.uptime;
    const auto numSamples = juce::jmin(DisplaySize, b.getNumSamples());
    auto* data = b.getWritePointer(0);
    constexpr double dt = 1.0 / DisplaySize;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mode = static_cast<Mode>(p->currentMode);
        const auto value =
            mode == Mode::Noise ? p->random.nextFloat() * 2.0 - 1.0 : waveformAt(mode, p->sinTable, u + v.phase, dt);

        data[i] = static_cast<float>(value);

        // 2048 table entries over 256 points make 8 per point, so a multiplier of 1 shows one
        // period and 2 shows two.
        if (p->currentMode != static_cast<int>(Mode::Noise))
            u += 8.0 * v.multiplier;
    }
}

juce::Path OscillatorDisplayProvider::OscillatorDisplayObject::createPath(juce::Range<int>, juce::Range<float>,
                                                                          juce::Rectangle<float> targetBounds,
                                                                          double startValue) const
{
    juce::Path p;

    if (buffer == nullptr)
        return p;

    juce::AudioSampleBuffer copy;
    // The curve is built from a copy of the read buffer.
    copy.makeCopyOf(buffer->getReadBuffer());

    p.startNewSubPath(0.0f, static_cast<float>(startValue));

    const auto numSamples = copy.getNumChannels() > 0 ? juce::jmin(DisplaySize, copy.getNumSamples()) : 0;

    // Samples are negated because y grows downwards on the screen.
    for (int i = 0; i < numSamples; ++i)
        p.lineTo(static_cast<float>(i), -copy.getSample(0, i));

    // Ends the curve on the zero line, as a saw, for example, stops far from it.
    p.lineTo(static_cast<float>(DisplaySize - 1), 0.0f);

    const auto bounds = p.getBounds();

    // A flat curve has no height to scale by, so it stays unscaled, and paint() skips it. Other
    // curves are stretched to the full area, whatever their level.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        p.scaleToFit(targetBounds.getX(), targetBounds.getY(), targetBounds.getWidth(), targetBounds.getHeight(),
                     false);

    return p;
}

//==============================================================================
OscillatorDisplayProvider::osc_display::~osc_display()
{
    // Unlinks the data while the path and the component still exist; the base destructors run
    // after this.
    setComplexDataUIBase(nullptr);
}

juce::Rectangle<int> OscillatorDisplayProvider::osc_display::getWaveformArea() const
{
    auto b = getLocalBounds();
    // The limits keep the padding from exceeding a very small component.
    b = b.reduced(juce::jmin(10, b.getWidth() / 2), juce::jmin(3, b.getHeight() / 2));

    // In a component of 256 by 100, the padded bounds are 236 by 94 and the area starts at x = 38,
    // y = 3 with 180 by 94.
    const auto w = 180;
    const auto h = juce::jmax(0, getHeight() - 6);
    return {b.getX() + (b.getWidth() - w) / 2, b.getY() + (b.getHeight() - h) / 2, w, h};
}

void OscillatorDisplayProvider::osc_display::refresh()
{
    if (rb == nullptr)
        return;

    // Without a property object the previous path is kept and painted again.
    if (auto po = rb->getPropertyObject())
        path = po->createPath({0, DisplaySize}, {-1.0f, 1.0f}, getWaveformArea().toFloat(), 0.0);

    repaint();
}

void OscillatorDisplayProvider::osc_display::paint(juce::Graphics& g)
{
    const auto area = getWaveformArea();
    // Three pixels more on each side: an area of 180 by 94 gets a background of 186 by 100.
    const auto background = area.expanded(3).withHeight(juce::jmax(0, area.getHeight() + 6));

    g.setColour(juce::Colour(0xff232323));
    g.fillRect(background);

    juce::Path grid;
    grid.addRectangle(area.toFloat());
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.strokePath(grid, juce::PathStrokeType(1.0f));

    if (!path.getBounds().isEmpty())
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }
}

} // namespace weavenet

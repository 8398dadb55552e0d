/*
 * Carries a module's periodic tables to the components that draw them. A data event only sets an
 * atomic flag; the timer takes it and pushes each table to the displays with that index, which
 * then rebuild their path and repaint. A display keeps a raw pointer into the table, not a copy,
 * so the values must stay in place as long as it may refresh. The two sides hold each other
 * through weak references, so either may be destroyed first.
 */
#include "ui/data/WaveformComponent.h"

#include "modules/core/Processor.h"

namespace runa
{

//==============================================================================
WaveformComponent::Broadcaster::Updater::Updater(Broadcaster& p) : parent(p)
{
    startTimer(30);
}

void WaveformComponent::Broadcaster::Updater::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // Display-value events leave the flag alone, so they cost no path rebuild.
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayValue)
        setPending();
}

void WaveformComponent::Broadcaster::Updater::timerCallback()
{
    // Reading and clearing in one step keeps an event that arrives during the push: it sets the
    // flag again and is handled on the next tick.
    if (pending.exchange(0) != 0)
        parent.pushTablesToDisplays();
}

//==============================================================================
WaveformComponent::Broadcaster::BroadcasterPropertyObject::BroadcasterPropertyObject(Broadcaster* b)
    : PropertyObject(nullptr), broadcaster(b)
{
}

// Forces both sizes and returns false when it had to change one: a BufferLength of 512 becomes 128
// and gives false, 128 gives true, and other ids pass untouched.
bool WaveformComponent::Broadcaster::BroadcasterPropertyObject::validateInt(const juce::Identifier& id,
                                                                            int& value) const
{
    const auto before = value;

    if (id == juce::Identifier("BufferLength"))
        value = 128;
    else if (id == juce::Identifier("NumChannels"))
        value = 1;

    return value == before;
}

void WaveformComponent::Broadcaster::BroadcasterPropertyObject::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    auto* bc = broadcaster.get();

    if (bc == nullptr || b.getNumChannels() == 0)
        return;

    const float* data = nullptr;
    int size = 0;
    float normalise = 1.0f;
    bc->getWaveformTableValues(0, data, size, normalise);

    // Only a table of exactly the length validateInt() enforces is copied; otherwise the buffer
    // keeps its own samples.
    if (data != nullptr && size == 128 && b.getNumSamples() >= 128)
    {
        juce::FloatVectorOperations::copy(b.getWritePointer(0), data, 128);
        b.setNotClear();
    }
}

juce::Path WaveformComponent::Broadcaster::BroadcasterPropertyObject::createPath(juce::Range<int>, juce::Range<float>,
                                                                                 juce::Rectangle<float> targetBounds,
                                                                                 double startValue) const
{
    juce::Path p;
    auto* bc = broadcaster.get();

    if (bc == nullptr)
        return p;

    const float* data = nullptr;
    int size = 0;
    float normalise = 1.0f;
    bc->getWaveformTableValues(0, data, size, normalise);

    // the three starts keep 0, -1 and the start value inside the bounds
    p.startNewSubPath(0.0f, 0.0f);
    p.startNewSubPath(0.0f, -1.0f);
    p.startNewSubPath(0.0f, -static_cast<float>(startValue));

    // Values are negated because y grows downwards. The first line runs at x 0 from the start
    // value to the first sample.
    for (int i = 0; data != nullptr && i < size; ++i)
        p.lineTo(static_cast<float>(i), -data[i]);

    const auto b = p.getBounds();

    // Without a table the width is 0 and scaling would divide by it, so the path is then returned
    // unscaled.
    if (b.getWidth() > 0.0f && b.getHeight() > 0.0f && targetBounds.getWidth() > 0.0f &&
        targetBounds.getHeight() > 0.0f)
        p.scaleToFit(targetBounds.getX(), targetBounds.getY(), targetBounds.getWidth(), targetBounds.getHeight(),
                     false);

    return p;
}

//==============================================================================
WaveformComponent::Broadcaster::Broadcaster() : updater(*this)
{
    // made here so that components on other threads never race to create it
    juce::WeakReference<Broadcaster> anchor(this);
}

WaveformComponent::Broadcaster::~Broadcaster()
{
    // Without a broadcaster refreshPath() returns early, so a display left behind no longer reads
    // the table pointer it still holds.
    for (auto& d : displays)
        if (auto* c = d.get())
            c->broadcaster = nullptr;

    masterReference.clear();
}

void WaveformComponent::Broadcaster::suspendStateChanged(bool shouldBeSuspended)
{
    updater.suspendTimer(shouldBeSuspended);
}

void WaveformComponent::Broadcaster::addDisplay(WaveformComponent* c)
{
    if (c == nullptr)
        return;

    // Set before the duplicate check, so adding a component twice renews the link without a second
    // entry, which would rebuild its path twice per push.
    c->broadcaster = this;

    for (auto& d : displays)
        if (d.get() == c)
            return;

    displays.add(c);
}

void WaveformComponent::Broadcaster::removeDisplay(WaveformComponent* c)
{
    if (c == nullptr)
        return;

    c->broadcaster = nullptr;

    // Runs backwards so that a removal doesn't shift entries still to be visited.
    for (int i = displays.size(); --i >= 0;)
        if (displays.getReference(i).get() == c)
            displays.remove(i);
}

void WaveformComponent::Broadcaster::pushTablesToDisplays()
{
    for (int t = 0; t < getNumTables(); ++t)
    {
        const float* data = nullptr;
        int size = 0;
        float normalise = 1.0f;
        getWaveformTableValues(t, data, size, normalise);

        for (auto& d : displays)
        {
            if (auto* c = d.get(); c != nullptr && c->getTableIndex() == t)
            {
                c->setTable(data, size, normalise);
                c->refreshPath();
            }
        }
    }
}

void WaveformComponent::Broadcaster::attachToDataObject(ComplexDataUIBase* data, bool attach)
{
    if (data == nullptr)
        return;

    if (!attach)
    {
        // Detaching stops the events but leaves the property object on the ring buffer; its weak
        // reference makes it return an empty path once the broadcaster is gone.
        data->getUpdater().removeEventListener(&updater);
        return;
    }

    data->getUpdater().addEventListener(&updater);

    if (auto* rb = dynamic_cast<SimpleRingBuffer*>(data))
        rb->setPropertyObject(new BroadcasterPropertyObject(this));
}

//==============================================================================
WaveformComponent::WaveformComponent(Processor* p, int index) : tableIndex(index), processor(p)
{
    setColour(bgColour, juce::Colour(0x00000000));
    setColour(lineColour, juce::Colours::white);
    setColour(fillColour, juce::Colours::white.withAlpha(0.5f));
    applyOwnedLookAndFeel();

    // A null module, or one that is no broadcaster, leaves the link empty, and refreshPath() then
    // builds no line.
    if (auto* b = dynamic_cast<Broadcaster*>(p))
    {
        b->addDisplay(this);
        b->getWaveformTableValues(tableIndex, tableValues, tableLength, normalizeValue);
    }

    // The drawing is cached in an image, so a new path shows only after repaint().
    setBufferedToImage(true);
}

WaveformComponent::~WaveformComponent()
{
    if (auto* b = broadcaster.get(); b != nullptr && processor.get() != nullptr)
        b->removeDisplay(this);

    releaseLookAndFeel();
    setLookAndFeel(nullptr);
}

void WaveformComponent::setTable(const float* values, int numValues, float normalise)
{
    tableValues = values;
    tableLength = numValues;
    normalizeValue = normalise;
}

void WaveformComponent::setBypassedState(bool shouldBeBypassed)
{
    if (bypassed == shouldBeBypassed)
        return;

    bypassed = shouldBeBypassed;
    refreshPath();
}

void WaveformComponent::refreshPath()
{
    path.clear();

    if (bypassed)
    {
        repaint();
        return;
    }

    auto* b = broadcaster.get();

    if (b == nullptr || processor.get() == nullptr)
        return;

    const int w = getWidth();

    // nothing to sample across without a width
    if (tableLength <= 0 || w <= 0)
    {
        repaint();
        return;
    }

    const auto h = static_cast<float>(getHeight());
    path.startNewSubPath(0.0f, h * 0.5f);

    if (tableValues != nullptr)
    {
        // Table positions per pixel: 128 values over 256 pixels give 0.5, so x = 3 reads position
        // 1.5, halfway between values 1 and 2.
        const float step = static_cast<float>(tableLength) / static_cast<float>(w);
        const bool interpolate = b->getInterpolationMode() == 1;

        for (int x = 0; x < w; ++x)
        {
            const float pos = static_cast<float>(x) * step;
            const int i = juce::jlimit(0, tableLength - 1, static_cast<int>(pos));
            float value = tableValues[i];

            if (interpolate)
            {
                const float alpha = pos - static_cast<float>(i);
                // The table is periodic, so the last value blends into the first: position 127.5
                // of 128 mixes values 127 and 0.
                value = (1.0f - alpha) * value + alpha * tableValues[(i + 1) % tableLength];
            }

            const float v = b->transformValue(value);
            // Leaves one pixel free at the top and bottom: with h = 102 and a normalisation of 1,
            // a value of 1 lands on y = 1 and -1 on y = 101.
            path.lineTo(static_cast<float>(x), h * 0.5f - v * normalizeValue * (h - 2.0f) * 0.5f);
        }
    }

    path.lineTo(static_cast<float>(w), h * 0.5f);
    repaint();
}

void WaveformComponent::paint(juce::Graphics& g)
{
    auto& l = getRingBufferLookAndFeel();
    l.drawAnalyserBackground(g, *this, getLocalBounds().toFloat());
    l.drawAnalyserPath(g, *this, path);
}

void WaveformComponent::refresh()
{
    if (rb == nullptr)
        return;

    const auto& readBuffer = rb->getReadBuffer();

    // Points into the read buffer without copying it. A buffer with no channels keeps the table
    // set before.
    if (readBuffer.getNumChannels() > 0)
        setTable(readBuffer.getReadPointer(0), readBuffer.getNumSamples(), 1.0f);

    refreshPath();
}

// Shapes fill a unit square with y = 0 at the top, so the caller has to scale them; a sine's peak,
// at i = 16 of 64, has y = 0.
juce::Path WaveformComponent::makeBasicWaveformPath(int type)
{
    juce::Path p;
    constexpr int numPoints = 64;

    switch (type)
    {
    case 1:
        p.startNewSubPath(0.0f, 0.5f);
        for (int i = 1; i <= numPoints; ++i)
            p.lineTo(static_cast<float>(i) / numPoints,
                     0.5f - 0.5f * std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / numPoints));
        break;
    case 2:
        p.startNewSubPath(0.0f, 0.5f);
        p.lineTo(0.25f, 0.0f);
        p.lineTo(0.75f, 1.0f);
        p.lineTo(1.0f, 0.5f);
        break;
    case 3:
        p.startNewSubPath(0.0f, 1.0f);
        p.lineTo(1.0f, 0.0f);
        p.lineTo(1.0f, 1.0f);
        break;
    case 4:
        p.startNewSubPath(0.0f, 1.0f);
        p.lineTo(0.0f, 0.0f);
        p.lineTo(0.5f, 0.0f);
        p.lineTo(0.5f, 1.0f);
        p.lineTo(1.0f, 1.0f);
        p.lineTo(1.0f, 0.0f);
        break;
    case 5:
    {
        // The fixed seed gives the same noise picture on every call.
        juce::Random r(5);
        p.startNewSubPath(0.0f, 0.5f);
        for (int i = 1; i <= numPoints / 2; ++i)
            p.lineTo(static_cast<float>(i) / (numPoints / 2), r.nextFloat());
        break;
    }
    default:
        break;
    }

    return p;
}

} // namespace runa

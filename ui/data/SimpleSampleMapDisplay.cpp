/*
 * Draws the items of an audio buffer as rounded boxes on a grid of 128 by 128 steps and keeps the
 * drawing as a path. A new buffer, a resize or a buffer event other than DisplayValue leads to
 * rebuildMap(), which copies the items and turns each into a box through getItemBounds(). paint()
 * fills the finished path and never reads the buffer. When the buffer changes, the listener moves
 * from the old updater to the new one.
 */
#include "ui/data/SimpleSampleMapDisplay.h"

#include "core/gui/SafeAsyncCall.h"

namespace runa
{

SimpleSampleMapDisplay::SimpleSampleMapDisplay() = default;

SimpleSampleMapDisplay::~SimpleSampleMapDisplay()
{
    if (auto* b = buffer.get())
        b->getUpdater().removeEventListener(this);

    // Weak references to this display turn null here, before its members go.
    masterReference.clear();
}

void SimpleSampleMapDisplay::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    if (auto* old = buffer.get())
        old->getUpdater().removeEventListener(this);

    // Data of another type becomes null, which leaves an empty map.
    buffer = dynamic_cast<MultiChannelAudioBuffer*>(newData);

    if (auto* b = buffer.get())
        b->getUpdater().addEventListener(this);

    rebuildMap();
}

void SimpleSampleMapDisplay::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
        return;

    // loads may report from the loading thread: the map is built on the message thread
    SafeAsyncCall::call(*this, [](SimpleSampleMapDisplay& d) { d.rebuildMap(); });
}

void SimpleSampleMapDisplay::resized()
{
    area = getLocalBounds().toFloat().reduced(3.0f);
    area.setSize(juce::jmax(0.0f, area.getWidth()), juce::jmax(0.0f, area.getHeight()));
    rebuildMap();
}

juce::Rectangle<float> SimpleSampleMapDisplay::getItemBounds(const MultiChannelAudioBuffer::XYZItem& item) const
{
    const float kw = area.getWidth() / 128.0f;
    const float vh = area.getHeight() / 128.0f;

    // Velocity grows upwards, so the top comes from the range's end. With the area at x = 3 and
    // 256 wide, a key is 2 pixels: start 60 and length 4 give x = 124 and width 6.
    return {area.getX() + (float)item.keyRange.getStart() * kw + 1.0f,
            area.getY() + area.getHeight() - (float)item.veloRange.getEnd() * vh + 1.0f,
            juce::jmax(0.0f, (float)item.keyRange.getLength() * kw - 2.0f),
            juce::jmax(0.0f, (float)item.veloRange.getLength() * vh - 2.0f)};
}

void SimpleSampleMapDisplay::rebuildMap()
{
    mapPath.clear();

    if (auto* b = buffer.get())
    {
        juce::Array<MultiChannelAudioBuffer::XYZItem> items;

        {
            // a load on another thread swaps the items under the write lock
            const ReadWriteSpinLock::ScopedReadLock sl(b->getDataLock());
            // The copy keeps the lock short; the path is built after its release.
            items = b->getXYZItems();
        }

        const float corner = 0.3f * area.getWidth() / 128.0f;

        for (const auto& item : items)
        {
            const auto r = getItemBounds(item);
            mapPath.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner);
        }
    }

    repaint();
}

void SimpleSampleMapDisplay::paint(juce::Graphics& g)
{
    const auto full = area.expanded(3.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRect(full, 1.0f);
    g.fillRect(full);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.fillPath(mapPath);
}

void SimpleSampleMapDisplay::mouseDoubleClick(const juce::MouseEvent&)
{
    if (auto* b = buffer.get())
        b->fromBase64String({});
}

} // namespace runa

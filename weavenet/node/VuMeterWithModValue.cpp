/*
 * Shows a modulation value on a mono horizontal meter: a pooled UI timer polls the source function
 * and passes on the values it reports as new.
 */
#include "weavenet/node/VuMeterWithModValue.h"

namespace weavenet
{

VuMeterWithModValue::VuMeterWithModValue(runa::PooledUIUpdater* updater)
    : VuMeter(0.0f, 0.0f, MonoHorizontal), SimpleTimer(updater)
{
    setColour(backgroundColour, juce::Colour(0xff333333));
    setColour(outlineColour, juce::Colour(0x45ffffff));
    setColour(ledColour, juce::Colour(0xff808080));
    start();
}

VuMeterWithModValue::~VuMeterWithModValue() = default;

void VuMeterWithModValue::timerCallback()
{
    float v = 0.0f;

    // The timer already runs from construction, so ticks before a source is set must do nothing.
    if (source && source(v))
        setPeak(v, 0.0f);
}

} // namespace weavenet

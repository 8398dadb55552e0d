/*
 * Sets up one delay line per channel and passes the node's parameters on to all of them. The delay
 * time is also stored in the node, so it survives a rebuild of the lines and can be set before
 * there are any.
 */
#include "weavenet/core/FixDelay.h"

#include "core/util/FloatSanitizers.h"
#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace core
{

void fix_delay::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    P::add(list, "DelayTime", {0.0, 1000.0, 0.1}, 100.0, 100.0, this,
           [](void* o, double v) { static_cast<fix_delay*>(o)->setDelayTime(v); });
    P::add(list, "FadeTime", {0.0, 1024.0, 1.0}, P::linear(), 512.0, this,
           [](void* o, double v) { static_cast<fix_delay*>(o)->setFadeTime(v); });
}

void fix_delay::prepare(PrepareSpecs ps)
{
    // Lines are kept when the channel count is unchanged, which saves allocating them again.
    if (lines.size() != ps.numChannels)
    {
        lines.clear();

        for (int c = 0; c < ps.numChannels; ++c)
            lines.add(new Line());
    }

    for (auto* l : lines)
    {
        l->reset();
        l->setSampleRate(ps.sampleRate);
    }

    // Applied after the lines have their rate, and needed for newly made lines. The setter takes
    // milliseconds, so the stored 0.1 s goes in as 100.
    setDelayTime(delayTimeSeconds * 1000.0);
}

void fix_delay::reset()
{
    for (auto* l : lines)
        l->reset();
}

void fix_delay::setDelayTime(double ms)
{
    delayTimeSeconds = ms * 0.001;

    for (auto* l : lines)
        l->setDelayTimeSeconds(delayTimeSeconds);
}

void fix_delay::setFadeTime(double samples)
{
    // NaN keeps the current length
    const auto current = lines.isEmpty() ? Line::DefaultFadeLength : lines.getFirst()->getFadeTimeSamples();
    // Bounds the fade to the line's capacity of 65536 samples.
    const auto n = runa::FloatSanitizers::toClampedInt(samples, 0, Capacity, current);

    for (auto* l : lines)
        l->setFadeTimeSamples(n);
}

} // namespace core
} // namespace weavenet

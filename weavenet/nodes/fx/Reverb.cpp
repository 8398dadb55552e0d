/*
 * Sets up a wet-only JUCE reverb and takes its settings. The setters only store a value clamped to
 * 0..1 and raise a flag; applyPendingSettings hands the values over before the next processing or
 * reset.
 */
#include "weavenet/nodes/fx/Reverb.h"

#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace fx
{

namespace
{
float reverbUnitValue(double v) noexcept
{
    // NaN reads as 0
    return v > 0.0 ? static_cast<float>(juce::jmin(1.0, v)) : 0.0f;
}
} // namespace

reverb::reverb()
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.5f;
    p.damping = 0.5f;
    p.wetLevel = 0.33f;
    p.dryLevel = 0.4f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    r.setParameters(p);
    r.setSampleRate(44100.0);

    // setSampleRate makes JUCE's smoothed gains jump to their targets, so a dry level set after it
    // fades to 0 over a short ramp, unless prepare sets the rate again first.
    p.dryLevel = 0.0f;
    r.setParameters(p);
}

void reverb::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    P::add(list, "Damping", {0.0, 1.0}, P::linear(), 0.5, this,
           [](void* o, double v) { static_cast<reverb*>(o)->setDamping(v); });
    P::add(list, "Width", {0.0, 1.0}, P::linear(), 0.5, this,
           [](void* o, double v) { static_cast<reverb*>(o)->setWidth(v); });
    P::add(list, "Size", {0.0, 1.0}, P::linear(), 0.5, this,
           [](void* o, double v) { static_cast<reverb*>(o)->setSize(v); });
}

void reverb::prepare(PrepareSpecs ps)
{
    if (ps.sampleRate > 0.0)
        r.setSampleRate(ps.sampleRate);
}

void reverb::change(std::atomic<float>& target, double v) noexcept
{
    target.store(reverbUnitValue(v), std::memory_order_relaxed);
    // Raised after the store, with release paired to the acquire in applyPendingSettings: a thread
    // that sees the flag also sees the value. In the other order the flag could be used up on the
    // old value.
    pending.store(true, std::memory_order_release);
}

void reverb::setDamping(double v)
{
    change(damping, v);
}

void reverb::setWidth(double v)
{
    change(width, v);
}

void reverb::setSize(double v)
{
    change(size, v);
}

} // namespace fx
} // namespace weavenet

/*
 * Computes an attack-release envelope sample by sample and draws a preview of it for a display.
 * Each tick() moves a linear ramp and a follower towards the target and blends them by the curve
 * setting. The preview runs the same tick() on a temporary voice_state, so it follows the audio
 * maths without touching a playing voice. Its times and curve come from the atomic display values,
 * which setDisplayValue() stores before it notifies the displays.
 */
#include "weavenet/core/SimpleArBase.h"

#include <cmath>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{

// Has to run again after a change to the follower's times or sample rate. An attack of 20 ms at
// 48000 Hz is 960 samples, so the ramp rises by 1/960 per sample; the same release falls by
// 0.9/960 and takes about 1067 samples.
void simple_ar_base::voice_state::recalculateDeltas()
{
    const auto fs = follower.getSampleRate();
    const double attackSamples = follower.getAttack() * 0.001 * fs;
    const double releaseSamples = follower.getRelease() * 0.001 * fs;

    attackDelta = attackSamples > 0.0 ? 1.0 / attackSamples : 1.0;
    releaseDelta = releaseSamples > 0.0 ? 0.9 / releaseSamples : 1.0;
}

float simple_ar_base::voice_state::tick()
{
    // Nothing in here sets active again, so whoever changes the target has to do so, or the output
    // jumps straight to the new target.
    if (!active)
        return targetValue;

    if (targetValue == 1.0f)
        linearRamp = juce::jmin(1.0, linearRamp + attackDelta);
    else
        linearRamp = juce::jmax(0.0, linearRamp - releaseDelta);

    // Runs for each curve setting, even where the result goes unused, so that the follower keeps
    // pace if the curve later drops below 0.5.
    const auto followed = follower.process(targetValue);
    const auto ramp = static_cast<float>(linearRamp);
    // Read once, as another thread may change the setting between the comparisons and the blend.
    const float curve = this->curve;
    float output = ramp;

    // Both branches meet the plain ramp at 0.5. A curve of 0.25 mixes follower and ramp half and
    // half; 0.75 gives h = 0.5, half ramp and half ramp^pi.
    if (curve < 0.5f)
    {
        output = (1.0f - 2.0f * curve) * followed + 2.0f * curve * ramp;
    }
    else if (curve > 0.5f)
    {
        const auto h = (curve - 0.5f) * 2.0f;
        output = h * std::pow(ramp, 3.1415927f) + (1.0f - h) * ramp;
    }

    value = output;
    // Within 0.0001 of the target the envelope comes to rest and the next tick returns the target
    // exactly. An open gate keeps playing true at rest; a finished release clears it.
    active = std::abs(static_cast<double>(targetValue) - static_cast<double>(output)) > 0.0001;
    playing = active || targetValue == 1.0f;
    return output;
}

//==============================================================================
simple_ar_base::PropertyObject::PropertyObject(runa::SimpleRingBuffer::WriterBase* writer, simple_ar_base* e)
    : runa::SimpleRingBuffer::PropertyObject(writer), envelope(e)
{
}

bool simple_ar_base::PropertyObject::validateInt(const juce::Identifier& id, int& value) const
{
    return forceSize(id, value, PreviewLength, 1);
}

double simple_ar_base::PropertyObject::getPreviewSampleRate(double attackMs, double releaseMs) noexcept
{
    // The added 0.1 s keeps the divisor above zero when both times are 0. For 100 ms and 300 ms
    // the rate is 512 / 0.5 = 1024 Hz, so 1024 samples span one second.
    return 512.0 / ((attackMs + releaseMs) * 0.001 + 0.1);
}

void simple_ar_base::PropertyObject::renderPreview(float* data, int numSamples, double attackMs, double releaseMs,
                                                   double curve)
{
    voice_state s;
    s.follower = runa::AttackReleaseFollower(static_cast<float>(attackMs), static_cast<float>(releaseMs));
    s.follower.setSampleRate(getPreviewSampleRate(attackMs, releaseMs));
    // Must follow the sample rate call, because the steps are derived from the follower's rate.
    s.recalculateDeltas();
    s.curve = static_cast<float>(curve);
    s.targetValue = 1.0f;
    s.active = true;

    // the attack until it settles, one more sample, then the release
    int phase = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        data[i] = s.tick();

        // With a 100 ms attack, a 300 ms release and a curve of 0.5, the ramp reaches 1 at sample
        // 102, sample 103 holds it, and the release starts at 104.
        if (phase == 0 && !s.active)
        {
            phase = 1;
        }
        else if (phase == 1)
        {
            s.targetValue = 0.0f;
            s.active = true;
            phase = 2;
        }
    }
}

void simple_ar_base::PropertyObject::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    auto* e = static_cast<simple_ar_base*>(envelope.get());

    if (e == nullptr || b.getNumChannels() == 0)
        return;

    b.setNotClear();
    renderPreview(b.getWritePointer(0), juce::jmin(b.getNumSamples(), PreviewLength),
                  e->getDisplayValue(AttackTimeValue), e->getDisplayValue(ReleaseTimeValue),
                  e->getDisplayValue(AttackCurveValue));
}

//==============================================================================
simple_ar_base::~simple_ar_base()
{
    // the preview lets go of the envelope before its display connection goes
    mothernode::masterReference.clear();
}

void simple_ar_base::setDisplayValue(int index, double value)
{
    const ScopedBuffer b(*this);

    // Handled before the range check, which would reject it: its index equals the size of
    // uiValues.
    if (index == GateValue)
    {
        if (b)
            b->getUpdater().sendDisplayValueMessage(static_cast<float>(value), juce::sendNotificationAsync, true);

        return;
    }

    if (!juce::isPositiveAndBelow(index, static_cast<int>(NumDisplayValues)))
        return;

    // Stored even with no buffer attached, and before the message, so a display reacting to it
    // reads the new value.
    uiValues[index].store(value, std::memory_order_relaxed);

    if (b)
        b->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, index);
}

double simple_ar_base::getDisplayValue(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, static_cast<int>(NumDisplayValues))
               ? uiValues[index].load(std::memory_order_relaxed)
               : 0.0;
}

void simple_ar_base::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    if (b != nullptr)
        b->setPropertyIndex(PropertyIndex);
}

} // namespace pimpl
} // namespace envelope
} // namespace weavenet

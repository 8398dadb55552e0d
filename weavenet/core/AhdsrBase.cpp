/*
 * Turns the envelope's settings into coefficients for the recursion v = coef * v + base that a
 * voice's tick runs. The envelope's setters store a bounded input and derive the shared decay and
 * release pairs. The rate setters of voice_state copy those pairs at modulation factors of 1 and
 * otherwise derive the voice's own, so the envelope's setter has to run before the voice's.
 * Display values take a separate path, through atomics to the ring buffer's displays.
 */
#include "weavenet/core/AhdsrBase.h"

#include "core/util/FloatSanitizers.h"

#include <cmath>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{

namespace ahdsr_detail
{
float sanitised(float v) noexcept
{
    runa::FloatSanitizers::sanitizeFloatNumber(v);
    return v;
}

// Callers sanitise first: NaN fails both comparisons in jlimit and would come out unchanged.
float clamped(float v, float low, float high) noexcept
{
    return juce::jlimit(low, high, v);
}
} // namespace ahdsr_detail

using ahdsr_detail::clamped;
using ahdsr_detail::sanitised;

ahdsr_base::ahdsr_base()
{
    // Derives both coefficient pairs from the default times; the member initialisers leave them at
    // 0.
    setDecayCurve(0.0f);
}

ahdsr_base::~ahdsr_base()
{
    // displays let go of the envelope before its display connection goes
    mothernode::masterReference.clear();
    detachFromDisplays();
}

float ahdsr_base::calcCoefficient(float timeMs, float ratio) const noexcept
{
    // Example: r = 1e-7 and 300 ms at 44100 Hz spread ln(1e7) = 16.1 over 13230 samples, a factor
    // of about 0.99878. The ratio must be above 0.
    return std::exp(-std::log((ratio + 1.0f) / ratio) / (static_cast<float>(sampleRate) * 0.001f * timeMs));
}

void ahdsr_base::setAttackTime(float ms)
{
    attack = clamped(sanitised(ms), 0.0f, 30000.0f);
}

void ahdsr_base::setHoldTime(float ms)
{
    hold = clamped(sanitised(ms), 0.0f, 30000.0f);
    // Uses the rate stored at this moment, so setSampleRate comes first; 10 ms at 44100 Hz are 441
    // samples.
    holdTimeSamples = (static_cast<float>(sampleRate) / 1000.0f) * hold;
}

void ahdsr_base::setDecayTime(float ms)
{
    decay = clamped(sanitised(ms), 1.0f, 30000.0f);
    decayCoef = calcCoefficient(decay, targetRatioDR);
    // The recursion settles at base / (1 - coef), which this makes sustain - r.
    decayBase = (sustain - targetRatioDR) * (1.0f - decayCoef);
}

void ahdsr_base::setReleaseTime(float ms)
{
    release = clamped(sanitised(ms), 1.0f, 30000.0f);
    releaseCoef = calcCoefficient(release, targetRatioDR);
    releaseBase = -targetRatioDR * (1.0f - releaseCoef);
}

void ahdsr_base::setSustainLevel(float level)
{
    sustain = clamped(sanitised(level), 0.0f, 1.0f);
    // The coefficient depends on time and ratio alone, so a new level only moves the base.
    decayBase = (sustain - targetRatioDR) * (1.0f - decayCoef);
}

void ahdsr_base::setAttackCurve(float curve)
{
    const auto x = sanitised(curve);
    attackCurve = clamped(x, 0.0f, 1.0f);

    // 1.2 strictly between 0.4999 and 0.5001: the bounds themselves give 50 and 0.02
    if (x >= 0.5001f)
        attackBase = (x - 0.5f) * 2.0f * 100.0f;
    else if (x <= 0.4999f)
        attackBase = 1.0f / ((1.0f - 2.0f * x) * 100.0f);
    else
        attackBase = 1.2f;

    attackBase = sanitised(attackBase);
}

void ahdsr_base::setDecayCurve(float curve)
{
    decayCurve = clamped(sanitised(curve), 0.0f, 1.0f);
    // Stored before the two time setters below, which read it. A curve of 0.5 gives 5e-5; a curve
    // of 0 would give 0 and a division by zero without the floor.
    targetRatioDR = juce::jmax(1.0e-7f, decayCurve * 0.0001f);
    updateDecayAndReleaseBases();
    setDecayTime(decay);
    setReleaseTime(release);
}

void ahdsr_base::setTargetRatioDR(float ratio)
{
    targetRatioDR = juce::jmax(1.0e-7f, ratio);
    updateDecayAndReleaseBases();
}

void ahdsr_base::updateDecayAndReleaseBases()
{
    decayBase = sanitised((sustain - targetRatioDR) * (1.0f - decayCoef));
    releaseBase = sanitised(-targetRatioDR * (1.0f - releaseCoef));
}

void ahdsr_base::setDisplayValue(int index, float value)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(NumDisplayValues)))
        return;

    // Stored before the message goes out, so a display that reacts to it reads the new value.
    uiValues[index].store(value, std::memory_order_relaxed);

    const ScopedBuffer b(*this);

    if (!b)
        return;

    // Only tries the lock, so the caller never waits. If it is taken, the message is dropped but
    // the value stays stored.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(b->getDataLock());

    if (sl.isLocked())
        b->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, index);
}

float ahdsr_base::getDisplayValue(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, static_cast<int>(NumDisplayValues))
               ? uiValues[index].load(std::memory_order_relaxed)
               : 0.0f;
}

void ahdsr_base::getDisplayValues(float* nineValues) const
{
    // The array needs room for NumDisplayValues floats. Each value is loaded on its own, so the
    // set is not one snapshot.
    for (int i = 0; i < NumDisplayValues; ++i)
        nineValues[i] = uiValues[i].load(std::memory_order_relaxed);
}

void ahdsr_base::registerPropertyObject(runa::SimpleRingBuffer::Ptr b)
{
    if (b != nullptr)
        b->setPropertyIndex(PropertyIndex);
}

//==============================================================================
void ahdsr_base::voice_state::setAttackRate(float ms)
{
    const auto m = clamped(sanitised(modValues[AttackTimeMod]), 0.0f, 1.0f);

    if (m == 0.0f)
    {
        // With these two the next attack tick gives 0 * v + 1 = 1, whatever the value was.
        attackCoef = 0.0f;
        attackBase = 1.0f;
        return;
    }

    attackTime = m == 1.0f ? ms : m * ms;
    calculateAttack();
}

void ahdsr_base::voice_state::calculateAttack()
{
    if (attackTime < 1.0f)
    {
        attackCoef = 0.0f;
        attackBase = 1.0f;
        return;
    }

    const float c = envelope->attackBase;
    const auto numSamples = envelope->getSampleRate() * (attackTime / 1000.0f);
    // After N samples the coefficient has multiplied up to c: 20 ms at 44100 Hz are 882 samples,
    // and c = 0.01 gives about 0.9948.
    attackCoef = sanitised(std::pow(c, 1.0f / numSamples));
    const auto d = 1.0f / (c - 1.0f);
    // Equals attackLevel * (coef - 1) / (c - 1). The level is baked in here, so a changed
    // attackLevel needs another call.
    attackBase = sanitised((d * attackCoef - d) * attackLevel);
}

void ahdsr_base::voice_state::setDecayRate(float ms)
{
    const auto dm = clamped(sanitised(modValues[DecayTimeMod]), 0.0f, 1.0f);
    const auto sm = clamped(sanitised(modValues[SustainLevelMod]), 0.0f, 1.0f);
    const auto s = clamped(sanitised(sm * envelope->sustain), 0.0f, 1.0f);

    if (dm == 0.0f)
    {
        decayTime = ms;
        decayBase = s;
        decayCoef = 0.0f;
    }
    else if (dm == 1.0f && sm == 1.0f)
    {
        decayTime = ms;
        decayCoef = envelope->decayCoef;
        decayBase = envelope->decayBase;
    }
    else
    {
        // A decay factor of 1 lands here when only the sustain is modulated; the time then comes
        // from the envelope, not from ms.
        decayTime = dm == 1.0f ? envelope->decay.get() : dm * ms;
        calculateDecay();
    }
}

void ahdsr_base::voice_state::calculateDecay()
{
    const float r = envelope->targetRatioDR;
    const auto k = clamped(sanitised(envelope->calcCoefficient(decayTime, r)), 0.0f, 1.0f);
    decayCoef = k;
    // The target follows the modulated sustain: 0.8 with a factor of 0.5 heads for 0.4 - r.
    decayBase = sanitised((envelope->sustain * modValues[SustainLevelMod] - r) * (1.0f - k));
}

void ahdsr_base::voice_state::setReleaseRate(float ms)
{
    const auto rm = clamped(sanitised(modValues[ReleaseTimeMod]), 0.0f, 1.0f);

    if (rm == 1.0f)
    {
        releaseTime = ms;
        releaseCoef = envelope->releaseCoef;
        releaseBase = envelope->releaseBase;
        return;
    }

    // A factor of 0 has no branch of its own: the zero time makes the exponent minus infinity, so
    // k becomes 0 and the base -r.
    releaseTime = rm * ms;
    calculateRelease();
}

void ahdsr_base::voice_state::calculateRelease()
{
    const float r = envelope->targetRatioDR;
    const auto k = clamped(sanitised(envelope->calcCoefficient(releaseTime, r)), 0.0f, 1.0f);
    releaseCoef = k;
    releaseBase = sanitised(-r * (1.0f - k));
}

float ahdsr_base::voice_state::getUIPosition(double msInState) const
{
    const auto fraction = [msInState](double time)
    { return time != 0.0 ? static_cast<float>(msInState / time) : 0.0f; };

    // The offsets match the order of EnvelopeState. Example: 150 ms into a 300 ms decay gives 2.5.
    // The fraction is not capped at 1.
    switch (current_state)
    {
    case Attack:
    case Retrigger:
        return fraction(attackTime) + static_cast<float>(current_state);
    case Hold:
        return fraction(envelope->hold) + 1.0f;
    case Decay:
        return fraction(decayTime) + 2.0f;
    case Sustain:
        return 3.0f;
    case Release:
        return fraction(releaseTime) + 5.0f;
    default:
        return -1.0f;
    }
}

} // namespace pimpl
} // namespace envelope
} // namespace weavenet

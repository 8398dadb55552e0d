#pragma once

#include "core/util/FloatSanitizers.h"
#include "core/util/RelaxedAtomic.h"
#include "ui/data/AhdsrGraph.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/Mothernode.h"

#include <atomic>
#include <cstdint>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{

/** The shared core of the attack-hold-decay-sustain-release envelopes: the
    settings and the coefficients derived from them, and nine display values
    for the envelope graph of its ring buffer. The per-voice part is a
    voice_state, which runs the state machine one sample at a time. All
    arithmetic is single precision.

    Decay and release approach a target beyond their goal by the ratio r
    (1e-7..1e-4): the decay heads for sustain - r, the release for -r, with a
    coefficient k of k^N = r / (r + 1) over the N samples of the set time.

    Owners (the AHDSR node, the AHDSR envelope modulator) call the setters
    and the voices' tick from their own parameter and processing code, no
    lock: the settings and a voice's coefficients are relaxed atomics, its
    stage and value belong to the ticking thread. A changed time reaches a
    running voice only when the owner calls the voice's rate setter again.
*/
struct ahdsr_base : public mothernode, public data::display_buffer_base, public runa::AhdsrRingBufferProperties::Source
{
    using AhdsrRingBufferProperties = runa::AhdsrRingBufferProperties;

    static constexpr int PropertyIndex = AhdsrRingBufferProperties::PropertyIndex;

    enum EnvelopeState
    {
        Attack = 0,
        Hold,
        Decay,
        Sustain,
        Retrigger,
        Release,
        Idle
    };

    /** The display values, in the order of the AHDSR node's parameters. */
    enum DisplayValue
    {
        AttackTimeValue = 0,
        AttackLevelValue, // dB
        HoldTimeValue,
        DecayTimeValue,
        SustainLevelValue, // dB
        ReleaseTimeValue,
        AttackCurveValue,
        RetriggerValue,
        GateValue,
        NumDisplayValues
    };

    /** The modulation factors of a voice. */
    enum ModValue
    {
        AttackTimeMod = 0,
        AttackLevelMod, // applied by the owner when it sets the voice's attack level
        DecayTimeMod,
        SustainLevelMod,
        ReleaseTimeMod,
        NumModValues
    };

    using Setting = runa::RelaxedAtomic<float>;

    /** One voice of the envelope: its state, value and the coefficients of
        its times, which may be scaled by its modulation factors. */
    struct voice_state
    {
        /** m = 0 gives an instant attack; 1 takes the time, else m times it. */
        void setAttackRate(float ms);

        /** A time below 1 ms jumps; otherwise the recursion v = coef * v + base
            rises from 0 to attackLevel in N samples along the curve
            (c^(n/N) - 1) / (c - 1) of the envelope's attack base c. */
        void calculateAttack();

        /** A decay factor of 0 lands on the sustain level in the next tick;
            both factors 1 take the envelope's coefficients. */
        void setDecayRate(float ms);
        void calculateDecay();

        void setReleaseRate(float ms);
        void calculateRelease();

        /** One sample of the state machine; the new value. */
        float tick();

        /** The state number plus the progress through it (msInState over its
            time; 0 for a zero time); 3 in sustain, -1 when idle. */
        float getUIPosition(double msInState) const;

        ahdsr_base* envelope = nullptr;

        // the ticking thread's
        std::int32_t holdCounter = 0;
        float current_value = 0.0f;
        float lastSustainValue = 1.0f;
        bool active = false;
        std::int32_t current_state = Idle;

        // settings: the owner's parameter code may write them on another
        // thread while the voice ticks
        Setting modValues[NumModValues] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        Setting attackTime{0.0f};
        Setting attackLevel{1.0f};
        Setting attackCoef{0.0f};
        Setting attackBase{1.0f};
        Setting decayTime{0.0f};
        Setting decayCoef{0.0f};
        Setting decayBase{1.0f};
        Setting releaseTime{0.0f};
        Setting releaseCoef{0.0f};
        Setting releaseBase{1.0f};
    };

    /** The name the AHDSR envelope modulator knows the voice state by. */
    using state_base = voice_state;

    ahdsr_base();
    ~ahdsr_base() override;

    // Each input is sanitised first (denormal, infinite and NaN become 0).
    void setAttackTime(float ms);
    void setHoldTime(float ms);
    void setDecayTime(float ms);
    void setReleaseTime(float ms);
    void setSustainLevel(float level);

    /** 0..1; the curve base comes from the unclamped value and is not
        monotonic: 0 gives 0.01, up to 0.4999 it grows large (50 there),
        between it and 0.5001 it is 1.2, from 0.5001 (0.02) it grows to 100
        at 1. */
    void setAttackCurve(float curve);

    /** 0..1: the target ratio goes from 1e-7 to 1e-4 and the decay and
        release coefficients are recomputed. */
    void setDecayCurve(float curve);

    /** At least 1e-7; the decay and release bases follow, not the coefficients. */
    void setTargetRatioDR(float ratio);

    /** Only stores the rate: the owner applies its times again. */
    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    float getSampleRate() const noexcept { return static_cast<float>(sampleRate); }

    /** exp(-ln((r + 1) / r) / (sampleRate * 0.001 * t)): the per-sample factor
        that covers the way to the target beyond the goal in t ms. */
    float calcCoefficient(float timeMs, float ratio) const noexcept;

    /** Stores a display value (levels in dB) and tells the ring buffer's
        displays which one changed, when its data lock is free. */
    void setDisplayValue(int index, float value);
    float getDisplayValue(int index) const noexcept;

    void getDisplayValues(float* nineValues) const override;

    /** Stamps the ring buffer with the AHDSR property type. */
    void registerPropertyObject(runa::SimpleRingBuffer::Ptr b) override;

    // The settings change on the message thread while the voices tick on the
    // audio thread: each is a relaxed atomic.
    runa::RelaxedAtomic<double> sampleRate{44100.0};
    runa::RelaxedAtomic<float> attack{20.0f};
    runa::RelaxedAtomic<float> attackLevel{1.0f};
    runa::RelaxedAtomic<float> attackCurve{0.0f};
    runa::RelaxedAtomic<float> decayCurve{0.0f};
    runa::RelaxedAtomic<float> hold{10.0f};
    runa::RelaxedAtomic<float> holdTimeSamples{441.0f};
    runa::RelaxedAtomic<float> attackBase{0.01f};
    runa::RelaxedAtomic<float> decay{300.0f};
    runa::RelaxedAtomic<float> decayCoef{0.0f};
    runa::RelaxedAtomic<float> decayBase{0.0f};
    runa::RelaxedAtomic<float> targetRatioDR{1.0e-7f};
    runa::RelaxedAtomic<float> sustain{1.0f};
    runa::RelaxedAtomic<float> release{20.0f};
    runa::RelaxedAtomic<float> releaseCoef{0.0f};
    runa::RelaxedAtomic<float> releaseBase{0.0f};

    /** Written by the owner, read by the displays on another thread. */
    std::atomic<float> uiValues[NumDisplayValues] = {};

private:
    void updateDecayAndReleaseBases();
};

// inline: it runs once per sample and voice in the owners' loops
inline float ahdsr_base::voice_state::tick()
{
    const auto& e = *envelope;
    const auto target = modValues[SustainLevelMod] * e.sustain;
    active = current_state != Idle;

    // a state may hand over to the next within the same sample
    switch (current_state)
    {
    case Retrigger:
        current_state = Attack;
        active = true;
        [[fallthrough]];
    case Attack:
        if (e.attack == 0.0f)
        {
            current_value = attackLevel;
            holdCounter = 0;
            current_state = Hold;
            goto hold;
        }

        current_value = attackCoef * current_value + attackBase;

        if (attackLevel > target)
        {
            if (current_value >= attackLevel)
            {
                current_value = attackLevel;
                holdCounter = 0;
                current_state = Hold;
            }
        }
        else if (current_value >= target)
        {
            // hold and decay are skipped
            current_value = target;
            current_state = Sustain;
        }
        else if (current_value >= attackLevel)
        {
            // a curve below 0.5 never rises past the level: the sustain
            // takes over at it instead of leaving the voice in the attack
            current_state = Sustain;
        }

        break;
    case Hold:
    hold:
        ++holdCounter;

        if (static_cast<float>(holdCounter) >= e.holdTimeSamples)
        {
            current_state = Decay;
            goto decay;
        }

        current_value = attackLevel;
        break;
    case Decay:
    decay:
        if (e.decay == 0.0f)
        {
            current_value = target;
        }
        else
        {
            current_value = decayCoef * current_value + decayBase;

            if (!runa::FloatSanitizers::isSilence(current_value - target))
                break;
        }

        lastSustainValue = current_value;
        current_state = target == 0.0f ? Idle : Sustain;
        break;
    case Sustain:
        // sustain modulation takes effect at once
        current_value = target;
        break;
    case Release:
        if (e.release == 0.0f)
        {
            current_value = 0.0f;
            current_state = Idle;
            break;
        }

        current_value = releaseCoef * current_value + releaseBase;

        if (runa::FloatSanitizers::isSilence(current_value))
        {
            current_value = 0.0f;
            current_state = Idle;
        }

        break;
    default:
        break;
    }

    runa::FloatSanitizers::sanitizeFloatNumber(current_value);
    return current_value;
}

} // namespace pimpl
} // namespace envelope
} // namespace weavenet

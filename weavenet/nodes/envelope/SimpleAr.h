/*
 * Runs an attack-release envelope for each voice, multiplies the signal by it and passes value and
 * gate on to the outputs. Gates arrive in two ways: note events call setGate() directly, while the
 * Gate parameter is parked in gates and applied when getCurrentState() next fetches a voice. Each
 * tick() then advances the voice state, and postProcess() receives the state before and after.
 * prepare() must come before processing, because it sets the sample rate from which the voices
 * work.
 */
#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/SimpleArBase.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/nodes/envelope/EnvelopeBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace envelope
{

/** "envelope.simple_ar": an attack-release envelope per voice that
    multiplies its signal and sends its value on "CV" and its gate on "GT". */
template <int NV, class ParameterType>
struct simple_ar : public pimpl::envelope_base<ParameterType>, public pimpl::simple_ar_base
{
    using Base = pimpl::envelope_base<ParameterType>;
    using State = pimpl::simple_ar_base::voice_state;

    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;

    enum Parameters
    {
        Attack = 0,
        Release,
        Gate,
        AttackCurve,
        numParameters
    };

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("simple_ar");
        return id;
    }

    static const char* getDescription() { return "A simple attack / release envelope"; }

    simple_ar() : Base(getStaticId()) {}

    ~simple_ar() override { mothernode::masterReference.clear(); }

    void initialise(NodeBase* n) { Base::initialise(n); }

    void setExternalData(const kolt::ExternalData& d, int index) { simple_ar_base::setExternalData(d, index); }

    // Storage comes first, then the sample rate of each voice, then the deltas, which are
    // recalculated after each change to the follower's rate or times. The reset at the end makes
    // the voices start closed.
    void prepare(PrepareSpecs ps)
    {
        states.prepare(ps);
        display_buffer_base::prepare(ps);

        for (int i = 0; i < NV; ++i)
        {
            auto& s = states.getVoice(i);
            s.follower.setSampleRate(ps.sampleRate);
            s.recalculateDeltas();
        }

        reset();
    }

    void reset()
    {
        // Attack, release and curve are left alone by clear(), so a reset keeps the parameter
        // settings.
        for (auto& s : states)
            clear(s);

        this->resetOutputs();
    }

    void process(ProcessData& d)
    {
        auto& s = getCurrentState();
        // Read before the ticks, which can change playing; postProcess() needs both values to see
        // the envelope start or end. Fetching the state first lets a parked gate take effect in
        // this block.
        const bool wasActive = s.playing;
        Base::applyEnvelope(d, [&s] { return s.tick(); });
        this->postProcess(wasActive, s.playing, s.value);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        // The same steps as process(), but with the outputs updated after each frame and not once
        // per block.
        auto& s = getCurrentState();
        const bool wasActive = s.playing;
        Base::applyEnvelope(frame, [&s] { return s.tick(); });
        this->postProcess(wasActive, s.playing, s.value);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        auto& s = getCurrentState();

        // With several voices each note gates its own voice. The single voice leaves it to
        // handleKeyEvent() to decide whether an event changes the gate, and the gate value is used
        // only when that returns true.
        if constexpr (NV > 1)
        {
            if (e.isNoteOnOrOff())
                setGate(s, e.isNoteOn());
        }
        else
        {
            bool gate = false;

            if (Base::handleKeyEvent(e, gate))
                setGate(s, gate);
        }
    }

    template <int P>
    void setParameter(double value)
    {
        auto v = static_cast<float>(value);
        runa::FloatSanitizers::sanitizeFloatNumber(v);

        // Attack and Release use their parameter number as the display slot, so renumbering them
        // would move their values. Gate and AttackCurve have slots of their own.
        if constexpr (P == Gate)
            setDisplayValue(GateValue, v);
        else
            setDisplayValue(P == AttackCurve ? static_cast<int>(AttackCurveValue) : P, v);

        if constexpr (P == Attack)
        {
            // A negative time becomes 0 before it reaches the follower.
            const auto ms = juce::jmax(0.0f, v);
            states.forEachVoice(
                [ms](State& s)
                {
                    s.follower.setAttack(ms);
                    s.recalculateDeltas();
                });
        }
        else if constexpr (P == Release)
        {
            const auto ms = juce::jmax(0.0f, v);
            states.forEachVoice(
                [ms](State& s)
                {
                    s.follower.setRelease(ms);
                    s.recalculateDeltas();
                });
        }
        else if constexpr (P == Gate)
        {
            // Not applied to the voices here; getCurrentState() hands it to setGate(). Exactly 0.5
            // counts as off.
            gates.set(v > 0.5f);
        }
        else if constexpr (P == AttackCurve)
        {
            const auto c = juce::jlimit(0.0f, 1.0f, v);
            states.forEachVoice([c](State& s) { s.curve = c; });
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using A = simple_ar;
        // Both times run from 0 to 1000 in steps of 0.1 and default to 10.
        const runa::ParameterRange time(0.0, 1000.0, 0.1);

        NodeParameters::add(list, "Attack", time, 100.0, 10.0, this, StaticCallbacks::setParameter<A, Attack>);
        NodeParameters::add(list, "Release", time, 100.0, 10.0, this, StaticCallbacks::setParameter<A, Release>);
        NodeParameters::add(list, "Gate", {0.0, 1.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<A, Gate>);
        NodeParameters::add(list, "AttackCurve", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<A, AttackCurve>);
    }

    State& getState() noexcept { return states.get(); }
    State& getVoiceState(int voice) noexcept { return states.getVoice(voice); }

    PolyData<State, NV> states;
    pimpl::pending_gates<NV> gates;

private:
    /** The state of the voice rendering now, after the gate set for it. */
    State& getCurrentState() noexcept { return gates.current(states, setGate); }

    // The target has to return to 0, or setGate() would take the next gate-on for a repeat and
    // ignore it.
    static void clear(State& s) noexcept
    {
        s.active = false;
        s.playing = false;
        s.follower.setValue(0.0);
        s.targetValue = 0.0f;
        s.value = 0.0f;
        s.linearRamp = 0.0;
    }

    // Reacts to changes only: on, on, off sets the target to 1, does nothing, then sets it to 0.
    // The exact comparison works because clear() and this method store just 0 or 1. The current
    // value is not touched, so a new gate does not jump.
    static void setGate(State& s, bool on) noexcept
    {
        if (on && s.targetValue != 1.0f)
        {
            s.targetValue = 1.0f;
            s.active = true;
        }
        else if (!on && s.targetValue == 1.0f)
        {
            s.targetValue = 0.0f;
            s.active = true;
        }
    }
};

} // namespace envelope
} // namespace weavenet

/*
 * Scales audio by an envelope that each voice steps once per sample or frame. Notes and the Gate
 * parameter do not touch the signal directly: they move a voice to another stage through setGate,
 * and the next ticks follow it. Notes do so in the event handler, while a Gate value waits in a
 * slot until getCurrentState collects it at the start of a block, frame or event. After rendering,
 * the change of the voice's active flag decides what goes to the outputs, and the display is
 * updated last. prepare has to come first, as it supplies the sample rate and the voice handling.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/AhdsrBase.h"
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

/** "envelope.ahdsr": multiplies its signal by an attack-hold-decay-sustain-
    release envelope per voice and sends the envelope on "CV" and its gate
    on "GT". The monophonic form counts keys (sustain pedal, optional
    retrigger), the polyphonic one gates each voice by its note.

    Parameters may change on any thread while the voices render: times and
    levels go into the voices' relaxed-atomic settings at once, a "Gate"
    waits for the voice's next block or event. */
template <int NV, class ParameterType>
struct ahdsr : public pimpl::envelope_base<ParameterType>, public pimpl::ahdsr_base
{
    using Base = pimpl::envelope_base<ParameterType>;
    using State = pimpl::ahdsr_base::voice_state;

    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;

    // The values are the template arguments of setParameter and the indices given to
    // setDisplayValue, and createParameters adds its entries in the same order. A new parameter
    // has to be placed alike in all of them.
    enum Parameters
    {
        Attack = 0,
        AttackLevel,
        Hold,
        Decay,
        Sustain,
        Release,
        AttackCurve,
        Retrigger,
        Gate,
        numParameters
    };

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("ahdsr");
        return id;
    }

    static const char* getDescription() { return "The AHDSR envelope from RUNA"; }

    ahdsr() : Base(getStaticId())
    {
        // This level belongs to the whole node. The Sustain parameter leaves it alone and writes
        // each voice's SustainLevelMod instead.
        sustain = 1.0f;

        for (int i = 0; i < NV; ++i)
        {
            auto& s = states.getVoice(i);
            // Each voice points back to this node, so the node must stay at its address: voices
            // copied elsewhere would still refer to the old one.
            s.envelope = this;
            s.modValues[AttackTimeMod] = 0.5f;
            s.modValues[DecayTimeMod] = 0.5f;
            s.modValues[ReleaseTimeMod] = 0.5f;
        }
    }

    // Weak references turn null here, before the voices and gates below are destroyed, so a
    // display holding one does not reach into a half-destroyed node.
    ~ahdsr() override { mothernode::masterReference.clear(); }

    void initialise(NodeBase* n) { Base::initialise(n); }

    void setExternalData(const kolt::ExternalData& d, int index) { ahdsr_base::setExternalData(d, index); }

    void prepare(PrepareSpecs ps)
    {
        // States and gates are prepared with the same specs, so that both address the same voice
        // from the same thread.
        handler = ps.polyHandler;
        states.prepare(ps);
        gates.prepare(ps);
        display_buffer_base::prepare(ps);
        setSampleRate(ps.sampleRate);

        // A block size of 0 would divide by zero. The lower limit of 1 likewise keeps the
        // remainder in updateDisplay from dividing by zero.
        if (ps.blockSize > 0)
        {
            displayInterval = juce::jmax(1, juce::roundToInt(ps.sampleRate / ps.blockSize / displayRate));
            displayCounter = 0;
        }

        // the hold length follows the rate as the times do
        setHoldTime(hold);
        setDecayTime(decay);
        setReleaseTime(release);

        // Runs over all voices by index, not just those the calling thread addresses, since a new
        // sample rate concerns every one.
        for (int i = 0; i < NV; ++i)
        {
            auto& s = states.getVoice(i);
            s.calculateAttack();
            s.calculateDecay();
            s.calculateRelease();
        }
    }

    void reset()
    {
        for (int i = 0; i < NV; ++i)
        {
            // A gate still waiting is dropped as well; otherwise one set before the reset would
            // start the voice at its next block.
            gates.clear(i);
            states.getVoice(i).current_state = pimpl::ahdsr_base::Idle;
        }

        this->resetOutputs();
    }

    void process(ProcessData& d)
    {
        auto& s = getCurrentState();
        // Read before the ticks, because postProcess compares it with the flag afterwards to send
        // GT when the envelope starts or ends. CV gets one value per block, that of the last tick.
        const bool wasActive = s.active;
        Base::applyEnvelope(d, [&s] { return s.tick(); });
        this->postProcess(wasActive, s.active, s.current_value);
        updateDisplay(s, d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        // The same steps as for a block, but for a single tick, so CV is sent for every frame
        // while the envelope runs.
        auto& s = getCurrentState();
        const bool wasActive = s.active;
        Base::applyEnvelope(frame, [&s] { return s.tick(); });
        this->postProcess(wasActive, s.active, s.current_value);
        updateDisplay(s, 1);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        auto& s = getCurrentState();

        // A polyphonic voice follows its own note, so no keys are counted.
        if constexpr (NV > 1)
        {
            if (e.isNoteOn())
                setGate(s, true);
            else if (e.isNoteOff())
                setGate(s, false);
        }
        else
        {
            if (e.isNoteOn() && retrigger)
            {
                // The answer of the count is ignored, as every note restarts the envelope, but the
                // key must still be counted. With two keys held the first release takes the count
                // from 2 to 1 and the envelope goes on; the second one releases it.
                bool counted = false;
                Base::handleKeyEvent(e, counted);
                setGate(s, true);
                return;
            }

            bool gate = false;

            // Without retrigger a second key raises the count to 2 and returns false, so the
            // running envelope is left as it is.
            if (Base::handleKeyEvent(e, gate))
                setGate(s, gate);
        }
    }

    template <int P>
    void setParameter(double value)
    {
        auto v = static_cast<float>(value);
        // Cleans the value before it reaches the voices, where a NaN would spread into the rates
        // and the audio.
        runa::FloatSanitizers::sanitizeFloatNumber(v);
        const bool isLevel = P == AttackLevel || P == Sustain;
        setDisplayValue(P, isLevel ? toDecibels(v) : v);

        if constexpr (P == Attack)
        {
            setAttackTime(v);
            states.forEachVoice([v](State& s) { s.setAttackRate(2.0f * v); });
        }
        else if constexpr (P == AttackLevel)
        {
            states.forEachVoice(
                [v](State& s)
                {
                    s.attackLevel = v;
                    s.calculateAttack();
                });
        }
        else if constexpr (P == Hold)
        {
            // Hold is set once for the node and, unlike the other times, has no step per voice.
            setHoldTime(v);
        }
        else if constexpr (P == Decay)
        {
            setDecayTime(v);
            states.forEachVoice([v](State& s) { s.setDecayRate(2.0f * v); });
        }
        else if constexpr (P == Sustain)
        {
            states.forEachVoice(
                [v](State& s)
                {
                    s.modValues[SustainLevelMod] = v;
                    s.calculateRelease();
                    s.calculateDecay();
                });
        }
        else if constexpr (P == Release)
        {
            setReleaseTime(v);
            states.forEachVoice([v](State& s) { s.setReleaseRate(2.0f * v); });
        }
        else if constexpr (P == AttackCurve)
        {
            // The curve is shared by the voices, so it is set first and each addressed voice then
            // works out its attack again.
            setAttackCurve(v);
            states.forEachVoice([](State& s) { s.calculateAttack(); });
        }
        else if constexpr (P == Retrigger)
        {
            retrigger = v > 0.5f;
        }
        else if constexpr (P == Gate)
        {
            // Only leaves the value in the slots of the addressed voices. Each slot holds one
            // value, so on followed by off before the voice's next block arrives as off alone.
            gates.set(v > 0.5f);
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using A = ahdsr;
        // The exponent, about 0.198, is the one that raises 0.03 to 0.5: it ties 3 percent of the
        // range, 300 of 10000, to the midpoint and leaves more travel for short times.
        const runa::ParameterRange time(0.0, 10000.0, 0.1, std::log(0.5) / std::log(0.03));
        const auto keep = NodeParameters::linear();

        NodeParameters::add(list, "Attack", time, keep, 10.0, this, StaticCallbacks::setParameter<A, Attack>);
        NodeParameters::add(list, "AttackLevel", {0.0, 1.0}, keep, 1.0, this,
                            StaticCallbacks::setParameter<A, AttackLevel>);
        NodeParameters::add(list, "Hold", time, keep, 20.0, this, StaticCallbacks::setParameter<A, Hold>);
        NodeParameters::add(list, "Decay", time, keep, 300.0, this, StaticCallbacks::setParameter<A, Decay>);
        NodeParameters::add(list, "Sustain", {0.0, 1.0}, keep, 0.5, this, StaticCallbacks::setParameter<A, Sustain>);
        NodeParameters::add(list, "Release", time, keep, 20.0, this, StaticCallbacks::setParameter<A, Release>);
        NodeParameters::add(list, "AttackCurve", {0.0, 1.0}, keep, 0.5, this,
                            StaticCallbacks::setParameter<A, AttackCurve>);
        NodeParameters::add(list, "Retrigger", {0.0, 1.0, 1.0}, keep, 0.0, this,
                            StaticCallbacks::setParameter<A, Retrigger>);
        NodeParameters::add(list, "Gate", {0.0, 1.0, 1.0}, keep, 0.0, this, StaticCallbacks::setParameter<A, Gate>);
    }

    /** The voice the calling thread addresses (the first outside a voice). */
    State& getState() noexcept { return states.get(); }
    State& getVoiceState(int voice) noexcept { return states.getVoice(voice); }

    static float toDecibels(float level) noexcept
    {
        // Limits the level first, and gives zero the floor of -100 because its logarithm is not
        // finite. A level of 1 gives 0 dB, 0.5 about -6 dB.
        const auto l = juce::jlimit(0.0f, 1.0f, level);
        return l > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(l)) : -100.0f;
    }

    PolyData<State, NV> states;
    // Carries Gate values from the thread that sets them to the one that renders, so the stage
    // itself is changed by the rendering voice.
    pimpl::pending_gates<NV> gates;
    runa::PolyHandler* handler = nullptr;
    runa::RelaxedAtomic<bool> retrigger{false};
    double displayRate = 30.0;
    int displayInterval = 1;
    int displayCounter = 0;
    int lastDisplayedStage = pimpl::ahdsr_base::Idle;
    int stageSamples = 0;

private:
    // the stages, which the parameter names hide
    using Stage = pimpl::ahdsr_base::EnvelopeState;

    /** The state of the voice rendering now, after the gate set for it. */
    State& getCurrentState() noexcept { return gates.current(states, setGate); }

    static void setGate(State& s, bool on) noexcept
    {
        // A gate on starts an idle voice with its attack, while one still sounding, even in its
        // release, goes to Retrigger. A gate off on an idle voice is ignored; it would otherwise
        // enter a release that never had an attack.
        if (on)
            s.current_state = s.current_state == Stage::Idle ? Stage::Attack : Stage::Retrigger;
        else if (s.current_state != Stage::Idle)
            s.current_state = Stage::Release;
    }

    void updateDisplay(const State& s, int numSamples)
    {
        displayCounter += numSamples;

        if (displayCounter >= displayInterval)
        {
            displayCounter %= displayInterval;

            // Without a display buffer nothing is sent and the stage is not looked at.
            if (const ScopedBuffer b{*this})
            {
                // A new stage restarts the elapsed time, so its first position is taken at 0 ms.
                // Later, 441 samples at 44100 Hz count as 10 ms.
                if (s.current_state != lastDisplayedStage)
                {
                    stageSamples = 0;
                    lastDisplayedStage = s.current_state;
                }

                const auto ms = static_cast<double>(stageSamples) * 1000.0 / sampleRate.get();
                b->getUpdater().sendDisplayValueIfIdle(s.getUIPosition(ms));
            }
        }

        stageSamples += numSamples;
    }
};

} // namespace envelope
} // namespace weavenet

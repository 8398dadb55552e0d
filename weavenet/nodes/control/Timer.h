/*
 * Produces a modulation value whenever a voice's sample countdown runs out, and also on reset or
 * when "Active" changes. Block and frame processing both feed count, which works on the current
 * voice only. The logic object picks the value through getNext; the voice's State keeps it with a
 * pending flag until handleModulation collects it. The interval is stored in milliseconds and
 * turned into samples again whenever it or the sample rate changes.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace control
{

/** The value logic of the timer node, chosen by "Mode": "Ping" gives 1,
    "Toggle" flips each reached voice between 0 and 1, "Random" draws from
    the shared system generator, "Custom" (no custom code in this build)
    and an unknown text give 0. */
template <int NV>
struct kolt_timer
{
    // The order must match the name list passed to mode in the constructor, because getNext and
    // the mode callback compare the mode number with these values.
    enum Mode
    {
        Ping,
        Toggle,
        Random,
        Custom
    };

    kolt_timer() : mode({"Ping", "Toggle", "Random", "Custom"}, "Ping") {}

    void initialise(NodeBase* n)
    {
        mode.initialise(n,
                        [this](int m)
                        {
                            // Entering Toggle starts from 0, so the first value after the switch
                            // is 1.
                            if (m == Toggle)
                                clearToggles();
                        });
    }

    void clearToggles() noexcept
    {
        for (auto& t : toggles)
            t = 0.0;
    }

    /** The next value; voice is the reached voice (-1: all of them). */
    double getNext(int voice) noexcept
    {
        double v = 0.0;

        switch (mode.getMode())
        {
        case Ping:
            v = 1.0;
            break;
        case Toggle:
            if (voice == -1)
            {
                // Without a single reached voice every slot flips, and the value returned is that
                // of the last slot.
                for (auto& t : toggles)
                    v = t = 1.0 - t;
            }
            else
            {
                // The limit keeps the index inside the array whatever voice number comes in.
                auto& t = toggles[static_cast<size_t>(juce::jlimit(0, NV - 1, voice))];
                v = t = 1.0 - t;
            }
            break;
        case Random:
            // nextFloat stays below 1, so this mode also keeps to the normalised range.
            v = static_cast<double>(juce::Random::getSystemRandom().nextFloat());
            break;
        default:
            break;
        }

        lastValue = v;
        hasNewValue = true;
        return v;
    }

    ModeSelector mode;
    std::array<runa::RelaxedAtomic<double>, NV> toggles{};
    runa::RelaxedAtomic<double> lastValue{0.0};
    runa::RelaxedAtomic<bool> hasNewValue{false};
};

// Keeps the logic object in a base that depends on TimerType alone. As that base is a dependent
// type, timer has to write this->t to reach the member.
template <class TimerType>
struct timer_base : public mothernode
{
    TimerType t;
};

/** A modulation value every "Interval" milliseconds while "Active". A
    block longer than the interval fires once; the remainder carries on. */
template <int NV, class TimerType>
struct timer : public timer_base<TimerType>, public polyphonic_base, public pimpl::templated_mode
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = true;

    // One voice's countdown and its latest value. samplesLeft runs down from samplesBetween, and
    // pending is 1 while value waits to be collected. The default of 22050 samples equals the
    // default 500 ms at 44100 Hz.
    struct State
    {
        runa::RelaxedAtomic<bool> active{false};
        runa::RelaxedAtomic<int> samplesBetween{22050};
        runa::RelaxedAtomic<int> samplesLeft{22050};
        runa::RelaxedAtomic<int> pending{0};
        runa::RelaxedAtomic<float> value{0.0f};
    };

    timer() : polyphonic_base("timer", false), pimpl::templated_mode("timer", "timer_logic") {}

    void initialise(NodeBase* n) { this->t.initialise(n); }

    void prepare(PrepareSpecs& ps)
    {
        sampleRate = ps.sampleRate;
        states.prepare(ps);
        // Must follow the sampleRate assignment, or the interval would be computed with the
        // previous rate.
        applyInterval();
    }

    void reset() noexcept
    {
        // Clearing comes before getNext, so in Toggle mode the value sent on reset is 1.
        if (this->t.mode.getMode() == TimerType::Toggle)
            this->t.clearToggles();

        const auto v = static_cast<float>(this->t.getNext(states.getVoiceIndex()));

        states.forEachVoice(
            [v](State& s)
            {
                s.samplesLeft = s.samplesBetween.get();
                s.pending = 1;
                s.value = v;
            });
    }

    void process(ProcessData& d) noexcept { count(d.numSamples); }

    template <size_t C>
    void processFrame(std::array<float, C>&) noexcept
    {
        count(1);
    }

    bool handleModulation(double& v) noexcept
    {
        auto& s = states.get();

        // Taking the flag with an exchange reports each pending value once. If the timer fires
        // twice before this call, only the later value is seen; v stays untouched when nothing is
        // pending.
        if (s.pending.exchange(0) == 0)
            return false;

        v = static_cast<double>(s.value.get());
        return true;
    }

    template <int P>
    void setParameter(double v)
    {
        // NaN would pass through jlimit unchanged and reach lround, which has no defined result
        // for it.
        if (std::isnan(v))
            return;

        if constexpr (P == 0)
        {
            const auto next = static_cast<float>(this->t.getNext(voiceIndexForWrite()));
            const bool on = v > 0.5;

            states.forEachVoice(
                [on, next](State& s)
                {
                    // A voice already in the requested state keeps its countdown. A real change,
                    // on or off, restarts the full interval and makes a value pending at once.
                    if (s.active.get() == on)
                        return;

                    s.active = on;
                    s.samplesLeft = s.samplesBetween.get();
                    s.pending = 1;
                    s.value = next;
                });
        }
        else
        {
            intervalMs = v;
            applyInterval();
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::add(list, "Active", {0.0, 1.0, 1.0}, P::linear(), 1.0, this, StaticCallbacks::setParameter<timer, 0>);
        P::add(list, "Interval", {0.0, 2000.0, 0.1}, P::linear(), 500.0, this, StaticCallbacks::setParameter<timer, 1>);
    }

    State& getState(int voice) noexcept { return states.getVoice(voice); }

private:
    int voiceIndexForWrite() noexcept
    {
        int index = -1;
        states.forEachVoice([](State&) {});
        index = states.getVoiceIndex();
        return index;
    }

    void applyInterval() noexcept
    {
        // For example, 500 ms at 44100 Hz gives 500 * 0.001 * 44100 = 22050 samples. Only
        // samplesBetween is written, so a running countdown finishes at its old length and the new
        // interval applies from the next reload.
        const auto samples =
            static_cast<int>(std::lround(juce::jlimit(0.0, 2000.0, intervalMs.get()) * 0.001 * sampleRate.get()));
        states.forEachVoice([samples](State& s) { s.samplesBetween = samples; });
    }

    void count(int numSamples) noexcept
    {
        auto& s = states.get();

        if (!s.active)
            return;

        s.samplesLeft = s.samplesLeft - numSamples;

        if (s.samplesLeft <= 0)
        {
            s.value = static_cast<float>(this->t.getNext(states.getVoiceIndex()));
            s.pending = 1;
            // Adding the interval instead of assigning it carries the overshoot on, so block
            // boundaries cause no drift. With 22050 samples and blocks of 512, 34 are left after
            // 43 blocks; the next block gives -478, and the reload gives 21572.
            s.samplesLeft = s.samplesLeft + s.samplesBetween;
        }
    }

    runa::RelaxedAtomic<double> sampleRate{44100.0};
    runa::RelaxedAtomic<double> intervalMs{500.0};
    PolyData<State, NV> states;
};

} // namespace control
} // namespace weavenet

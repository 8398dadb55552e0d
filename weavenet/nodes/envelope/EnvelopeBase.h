#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/RelaxedAtomic.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/ParameterNodeBase.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{

/** What the envelope nodes share: two outputs, "CV" (the envelope value)
    and "GT" (1 while the envelope runs), and the key counting of the
    monophonic forms with the sustain pedal. */
template <class ParameterType>
struct envelope_base : public control::pimpl::parameter_node_base<ParameterType>, public polyphonic_base
{
    enum Outputs
    {
        CV = 0,
        GT,
        NumOutputs
    };

    envelope_base(const juce::Identifier& id)
        : control::pimpl::parameter_node_base<ParameterType>(id), polyphonic_base(id)
    {
    }

    static juce::String getOutputName(int index) { return index == CV ? "CV" : (index == GT ? "GT" : ""); }

    /** Binds the outputs and gives a new node its two. */
    void initialise(NodeBase* n)
    {
        control::pimpl::parameter_node_base<ParameterType>::initialise(n);

        if (n != nullptr && n->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getNumChildren() == 0)
            n->setNodeProperty(PropertyIds::NumParameters, static_cast<int>(NumOutputs));
    }

    /** Multiplies a block by one tick per sample: one channel, or the first
        two by the same tick. */
    template <class Tick>
    static void applyEnvelope(ProcessData& d, Tick&& tick)
    {
        if (d.numChannels == 1)
        {
            for (int i = 0; i < d.numSamples; ++i)
                d.data[0][i] *= tick();
        }
        else if (d.numChannels >= 2)
        {
            for (int i = 0; i < d.numSamples; ++i)
            {
                const auto v = tick();
                d.data[0][i] *= v;
                d.data[1][i] *= v;
            }
        }
    }

    /** Multiplies every sample of a frame by one tick. */
    template <size_t C, class Tick>
    static void applyEnvelope(std::array<float, C>& frame, Tick&& tick)
    {
        const auto v = tick();

        for (auto& x : frame)
            x *= v;
    }

    /** Sends the value after an envelope's block: CV while it runs, and on
        a change of the gate GT then a CV of 0. */
    void postProcess(bool wasActive, bool isActive, float value)
    {
        auto& o = this->getParameter();

        if (isActive)
        {
            runa::FloatSanitizers::sanitizeFloatNumber(value);
            o.call(CV, value);
        }

        if (wasActive != isActive)
        {
            o.call(GT, isActive ? 1.0 : 0.0);
            o.call(CV, 0.0);
        }
    }

    /** Resets the keys and sends GT 0, then CV 0. */
    void resetOutputs()
    {
        keyCounter = 0;
        pendingReleases = 0;
        auto& o = this->getParameter();
        o.call(GT, 0.0);
        o.call(CV, 0.0);
    }

    /** The key counting of the monophonic forms: true when the gate
        changed, with the new gate in gate. */
    bool handleKeyEvent(const runa::RunaEvent& e, bool& gate)
    {
        if (e.isAllNotesOff())
        {
            keyCounter = 0;
            pendingReleases = 0;
            gate = false;
            return true;
        }

        if (e.isController() && e.getControllerNumber() == 64)
        {
            const bool wasDown = pedalDown;
            pedalDown = static_cast<int>(e.getValue()) > 64;

            if (wasDown && !pedalDown)
            {
                keyCounter = juce::jmax(0, keyCounter - pendingReleases);
                pendingReleases = 0;
                gate = false;
                return keyCounter == 0;
            }

            return false;
        }

        if (e.isNoteOn())
        {
            gate = true;
            return ++keyCounter == 1;
        }

        if (e.isNoteOff())
        {
            if (pedalDown)
            {
                ++pendingReleases;
                return false;
            }

            gate = false;

            if (keyCounter <= 1)
            {
                keyCounter = 0;
                return true;
            }

            --keyCounter;
            return false;
        }

        return false;
    }

    int keyCounter = 0;
    int pendingReleases = 0;
    bool pedalDown = false;
};

/** The "Gate" values set for voices that have not taken them yet: the
    parameter may come from any thread, a voice takes its gate on the audio
    thread before its next block or event. */
template <int NV>
class pending_gates
{
public:
    void prepare(const PrepareSpecs& ps) noexcept { gates.prepare(ps); }

    /** For the voices the calling thread addresses. */
    void set(bool on) noexcept
    {
        const int g = on ? On : Off;
        gates.forEachVoice([g](runa::RelaxedAtomic<int>& x) { x = g; });
    }

    /** The gate set for a voice since it last took one: -1 for none, else 0 or 1. */
    int take(int voice) noexcept
    {
        auto& g = gates.getVoice(voice);
        const auto v = g.get() != None ? g.exchange(None) : None;
        return v == None ? -1 : (v == On ? 1 : 0);
    }

    void clear(int voice) noexcept { gates.getVoice(voice) = None; }

    /** The state of the voice rendering now, after the gate set for it. */
    template <class State, class SetGate>
    State& current(PolyData<State, NV>& states, SetGate&& setGate) noexcept
    {
        auto& s = states.get();
        const auto gate = take(static_cast<int>(&s - &states.getVoice(0)));

        if (gate != -1)
            setGate(s, gate == 1);

        return s;
    }

private:
    enum Value
    {
        None = 0,
        On,
        Off
    };

    PolyData<runa::RelaxedAtomic<int>, NV> gates;
};

} // namespace pimpl
} // namespace envelope
} // namespace weavenet

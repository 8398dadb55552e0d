#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/DynamicBase.h"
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

/** The logic states of the combining control nodes. Each has the setters
    of its parameters (set<P>), the pending flag the send routine tests and
    the value it sends (getValue() clears the flag). Fields are relaxed
    atomics: parameter callbacks come from any thread while the audio thread
    flushes and editors copy the state. */
namespace multilogic
{

using runa::RelaxedAtomic;

/** Sends the stored "Value" when "Bang" is set above 0.5. */
struct bang
{
    static constexpr const char* id = "bang";
    static constexpr bool isNormalisedModulation = false;
    static juce::StringArray getUnscaledParameters() { return {"Value"}; }

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            value = v;
        else
            dirty = v > 0.5;
    }

    bool isPending() const noexcept { return dirty; }
    double getValue() noexcept
    {
        dirty = false;
        return value;
    }

    RelaxedAtomic<double> value{0.0};
    RelaxedAtomic<bool> dirty{false};
};

/** 0.5 ± scale × the (gamma-shaped) distance of "Value" from 0.5. */
struct bipolar
{
    static constexpr const char* id = "bipolar";
    static constexpr bool isNormalisedModulation = true;

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            value = v;
        else if constexpr (P == 1)
            scale = v;
        else
            gamma = v;

        dirty = true;
    }

    bool isPending() const noexcept { return dirty; }

    double getValue() noexcept
    {
        dirty = false;
        auto d = value - 0.5;
        const double g = gamma;

        if (g != 1.0)
            d = (d >= 0.0 ? 1.0 : -1.0) * 0.5 * std::pow(std::abs(2.0 * d), g);

        return 0.5 + scale * d;
    }

    RelaxedAtomic<double> value{0.5};
    RelaxedAtomic<double> scale{0.0};
    RelaxedAtomic<double> gamma{1.0};
    RelaxedAtomic<bool> dirty{false};
};

/** (1 - "Alpha") × "Value1" + "Alpha" × "Value2". */
struct blend
{
    static constexpr const char* id = "blend";
    static constexpr bool isNormalisedModulation = false;

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            alpha = v;
        else if constexpr (P == 1)
            value1 = v;
        else
            value2 = v;

        dirty = true;
    }

    bool isPending() const noexcept { return dirty; }
    double getValue() noexcept
    {
        dirty = false;
        return (1.0 - alpha) * value1 + alpha * value2;
    }

    RelaxedAtomic<double> alpha{0.0};
    RelaxedAtomic<double> value1{0.0};
    RelaxedAtomic<double> value2{0.0};
    RelaxedAtomic<bool> dirty{false};
};

/** Sends "Value" only when it differs from the stored one (NaN counts as different). */
struct change
{
    static constexpr const char* id = "change";
    static constexpr bool isNormalisedModulation = false;
    static juce::StringArray getUnscaledParameters() { return {"Value"}; }

    template <int P>
    void set(double v) noexcept
    {
        dirty = !(v == value.get());
        value = v;
    }

    bool isPending() const noexcept { return dirty; }
    double getValue() noexcept
    {
        dirty = false;
        return value;
    }

    RelaxedAtomic<double> value{0.0};
    RelaxedAtomic<bool> dirty{false};
};

/** Sends "Value" at the first processing call whose samples since the
    value reach "DelayTimeSamples". */
struct delay_cable
{
    static constexpr const char* id = "delay_cable";
    static constexpr bool isNormalisedModulation = false;
    static juce::StringArray getUnscaledParameters() { return {"Value"}; }

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
        {
            ready = false;
            value = v;
            elapsed = 0.0;
            counting = true;
        }
        else
            delay = v;
    }

    void advance(int numSamples) noexcept
    {
        if (!counting)
            return;

        elapsed = elapsed + static_cast<double>(numSamples);

        if (elapsed >= delay)
        {
            counting = false;
            elapsed = 0.0;
            ready = true;
        }
    }

    bool isPending() const noexcept { return ready; }
    double getValue() noexcept
    {
        ready = false;
        return value;
    }

    RelaxedAtomic<double> value{0.0};
    RelaxedAtomic<double> delay{0.0};
    RelaxedAtomic<double> elapsed{0.0};
    RelaxedAtomic<bool> counting{false};
    RelaxedAtomic<bool> ready{false};
};

/** "Intensity" × "Value" + (1 - "Intensity"). */
struct intensity
{
    static constexpr const char* id = "intensity";
    static constexpr bool isNormalisedModulation = true;

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            value = v;
        else
            amount = juce::jlimit(0.0, 1.0, v);

        dirty = true;
    }

    bool isPending() const noexcept { return dirty; }
    double getValue() noexcept
    {
        dirty = false;
        return amount * value + (1.0 - amount);
    }

    RelaxedAtomic<double> amount{1.0};
    RelaxedAtomic<double> value{1.0};
    RelaxedAtomic<bool> dirty{false};
};

/** "Left" and "Right" (on above 0.5) combined by AND, OR or XOR. */
struct logic_op
{
    static constexpr const char* id = "logic_op";
    static constexpr bool isNormalisedModulation = true;

    enum Input
    {
        Unset = 0,
        Off = 1,
        On = 2
    };

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 2)
        {
            // a NaN keeps the operator
            if (!std::isnan(v))
                op = static_cast<int>(juce::jlimit(0.0, 2.0, v));

            dirty = true;
        }
        else
        {
            auto& input = P == 0 ? left : right;
            const auto& other = P == 0 ? right : left;
            const int next = v > 0.5 ? On : Off;
            const int old = input.exchange(next);

            if (next != old && other.get() != Unset)
                dirty = true;
        }
    }

    void clear() noexcept
    {
        left = Unset;
        right = Unset;
        dirty = false;
    }

    bool isPending() const noexcept { return dirty; }

    double getValue() noexcept
    {
        dirty = false;
        const bool l = left.get() == On;
        const bool r = right.get() == On;

        switch (op.get())
        {
        case 0:
            return l && r ? 1.0 : 0.0;
        case 1:
            return l || r ? 1.0 : 0.0;
        default:
            return l != r ? 1.0 : 0.0;
        }
    }

    RelaxedAtomic<int> left{Unset};
    RelaxedAtomic<int> right{Unset};
    RelaxedAtomic<int> op{0};
    RelaxedAtomic<bool> dirty{false};
};

/** "Value" converted from 0..1 into the range the other five parameters
    give, snapped to its step and clamped into it. */
struct minmax
{
    static constexpr const char* id = "minmax";
    static constexpr bool isNormalisedModulation = false;
    static juce::StringArray getUnscaledParameters() { return {}; }

    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            value = v;
        else if constexpr (P == 1)
            start = v;
        else if constexpr (P == 2)
            end = v;
        else if constexpr (P == 3)
            skew = juce::jlimit(0.1, 10.0, v);
        else if constexpr (P == 4)
            interval = v;
        else
            inverted = v > 0.5;

        dirty = true;
    }

    runa::ParameterRange getRange() const noexcept
    {
        runa::ParameterRange r(start, end, interval, skew);
        r.inverted = inverted;
        r.checkIfIdentity();
        return r;
    }

    bool isPending() const noexcept { return dirty; }

    double getValue() noexcept
    {
        dirty = false;
        const auto r = getRange();
        auto x = r.convertFrom0to1(value, true);

        if (r.interval > 0.0)
            x = r.start + r.interval * std::floor((x - r.start) / r.interval + 0.5);

        if (r.start >= r.end)
            return r.start;

        return juce::jlimit(r.start, r.end, x);
    }

    RelaxedAtomic<double> value{0.0};
    RelaxedAtomic<double> start{0.0};
    RelaxedAtomic<double> end{1.0};
    RelaxedAtomic<double> skew{1.0};
    RelaxedAtomic<double> interval{0.0};
    RelaxedAtomic<bool> inverted{false};
    RelaxedAtomic<bool> dirty{false};
};

/** The fields of the multiply-add nodes. */
struct pma_base
{
    template <int P>
    void set(double v) noexcept
    {
        if constexpr (P == 0)
            value = v;
        else if constexpr (P == 1)
            multiply = v;
        else
            add = v;

        dirty = true;
    }

    bool isPending() const noexcept { return dirty; }

    RelaxedAtomic<double> value{0.0};
    RelaxedAtomic<double> multiply{1.0};
    RelaxedAtomic<double> add{0.0};
    RelaxedAtomic<bool> dirty{false};
};

/** "Value" × "Multiply" + "Add", clamped to 0..1. */
struct pma : public pma_base
{
    static constexpr const char* id = "pma";
    static constexpr bool isNormalisedModulation = true;

    double getValue() noexcept
    {
        dirty = false;
        return juce::jlimit(0.0, 1.0, multiply * value + add);
    }
};

/** "Value" × "Multiply" + "Add", unclamped. */
struct pma_unscaled : public pma_base
{
    static constexpr const char* id = "pma_unscaled";
    static constexpr bool isNormalisedModulation = false;
    static juce::StringArray getUnscaledParameters() { return {"Value", "Add"}; }

    double getValue() noexcept
    {
        dirty = false;
        return multiply * value + add;
    }
};

} // namespace multilogic

namespace pimpl
{

/** What editors of a combining node see: a copy of voice 0's state. */
template <class L>
struct combined_parameter_base
{
    virtual ~combined_parameter_base() { masterReference.clear(); }
    virtual L getUIData() const = 0;

    juce::NormalisableRange<double> displayRange{0.0, 1.0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(combined_parameter_base)
};

} // namespace pimpl

/** A control node that combines its parameters by logic L into one value
    sent through its output. NV is 1 (one state) or 256 (one per voice).

    A parameter change applies to every state the calling thread reaches
    and is sent at once for the current state: always in the mono node,
    in the poly node only while a voice renders. What is left pending goes
    out at the next processing call of that voice. */
template <int NV, class ParameterType, class L>
struct multi_parameter : public mothernode,
                         public polyphonic_base,
                         public pimpl::combined_parameter_base<L>,
                         public pimpl::parameter_node_base<ParameterType>,
                         public pimpl::no_processing
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = L::isNormalisedModulation;

    /** The logics that record their node under "UseUnnormalisedModulation". */
    static constexpr bool hasRawInputs = std::is_same_v<L, multilogic::bang> || std::is_same_v<L, multilogic::change> ||
                                         std::is_same_v<L, multilogic::delay_cable> ||
                                         std::is_same_v<L, multilogic::minmax> ||
                                         std::is_same_v<L, multilogic::pma_unscaled>;

    multi_parameter()
        : polyphonic_base(juce::Identifier(L::id), false), pimpl::parameter_node_base<ParameterType>(L::id)
    {
        if constexpr (hasRawInputs)
            pimpl::no_mod_normalisation(L::id, L::getUnscaledParameters());
    }

    void prepare(PrepareSpecs& ps)
    {
        handler.store(ps.polyHandler, std::memory_order_relaxed);
        states.prepare(ps);
    }

    void initialise(NodeBase*) {}

    void reset() noexcept
    {
        if constexpr (std::is_same_v<L, multilogic::logic_op>)
            states.forEachVoice([](L& s) { s.clear(); });
    }

    void process(ProcessData& d) noexcept { flush(d.numSamples); }

    template <size_t C>
    void processFrame(std::array<float, C>&) noexcept
    {
        flush(1);
    }

    template <int P>
    void setParameter(double v)
    {
        states.forEachVoice([v](L& s) { s.template set<P>(v); });

        if (rendersCurrentVoice())
            sendIfPending(states.get());
    }

    L getUIData() const override { return states.getVoice(0); }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        using M = multi_parameter;
        constexpr auto lin = P::linear();

        if constexpr (std::is_same_v<L, multilogic::bang>)
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Bang", {0.0, 1.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
        }
        else if constexpr (std::is_same_v<L, multilogic::bipolar>)
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Scale", {-1.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
            P::add(list, "Gamma", {0.5, 2.0}, 1.0, 1.0, this, StaticCallbacks::setParameter<M, 2>);
        }
        else if constexpr (std::is_same_v<L, multilogic::blend>)
        {
            P::add(list, "Alpha", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Value1", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
            P::add(list, "Value2", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 2>);
        }
        else if constexpr (std::is_same_v<L, multilogic::change>)
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
        else if constexpr (std::is_same_v<L, multilogic::delay_cable>)
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "DelayTimeSamples", {0.0, 44100.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
        }
        else if constexpr (std::is_same_v<L, multilogic::intensity>)
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Intensity", {0.0, 1.0}, lin, 1.0, this, StaticCallbacks::setParameter<M, 1>);
        }
        else if constexpr (std::is_same_v<L, multilogic::logic_op>)
        {
            P::add(list, "Left", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Right", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
            P::addNamed(list, "Operator", {"AND", "OR", "XOR"}, 0.0, this, StaticCallbacks::setParameter<M, 2>);
        }
        else if constexpr (std::is_same_v<L, multilogic::minmax>)
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Minimum", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 1>);
            P::add(list, "Maximum", {0.0, 1.0}, lin, 1.0, this, StaticCallbacks::setParameter<M, 2>);
            P::add(list, "Skew", {0.1, 10.0}, 1.0, 1.0, this, StaticCallbacks::setParameter<M, 3>);
            P::add(list, "Step", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 4>);
            P::addNamed(list, "Polarity", {"Normal", "Inverted"}, 0.0, this, StaticCallbacks::setParameter<M, 5>);
        }
        else
        {
            P::add(list, "Value", {0.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 0>);
            P::add(list, "Multiply", {-1.0, 1.0}, lin, 1.0, this, StaticCallbacks::setParameter<M, 1>);
            P::add(list, "Add", {-1.0, 1.0}, lin, 0.0, this, StaticCallbacks::setParameter<M, 2>);
        }
    }

    /** The state of the voice being rendered (state 0 outside a voice). */
    L& getCurrentState() noexcept { return states.get(); }

private:
    bool rendersCurrentVoice() const noexcept
    {
        if constexpr (NV == 1)
            return true;
        else
            return runa::PolyHandler::getVoiceIndex(handler.load(std::memory_order_relaxed)) != -1;
    }

    void flush(int numSamples) noexcept
    {
        if constexpr (std::is_same_v<L, multilogic::delay_cable>)
            states.get().advance(numSamples);
        else
            juce::ignoreUnused(numSamples);

        if (rendersCurrentVoice())
            sendIfPending(states.get());
    }

    void sendIfPending(L& s)
    {
        if (s.isPending())
            this->getParameter().call(s.getValue());
    }

    std::atomic<runa::PolyHandler*> handler{nullptr};
    PolyData<L, NV> states;
};

} // namespace control
} // namespace weavenet

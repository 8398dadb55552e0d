#pragma once

#include "weavenet/callbacks/PendingModulation.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{

namespace control
{

/** The shared part of the control nodes that pass their "Value" (0..1) on
    to their output as it arrives: whether a target receives it scaled into
    its range follows the node's isNormalisedModulation flag. */
template <class ParameterType>
struct forwarder : public mothernode, public pimpl::parameter_node_base<ParameterType>, public pimpl::no_processing
{
    explicit forwarder(const juce::Identifier& nodeId) : pimpl::parameter_node_base<ParameterType>(nodeId) {}

    template <int P>
    void setParameter(double v)
    {
        static_assert(P == 0, "a forwarder has one parameter");
        this->getParameter().call(v);
    }

    void createParameters(ParameterDescriptionList& list);
    void initialise(NodeBase*) {}
};

/** "control.normaliser": the incoming connection has normalised the value. */
template <class ParameterType>
struct normaliser : public forwarder<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;
    normaliser();
};

/** "control.locked_mod": shown as a scaled modulation dragger on its locked container. */
template <class ParameterType>
struct locked_mod : public forwarder<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;
    locked_mod();
};

/** "control.unscaler": forwards the raw parameter value. */
template <class ParameterType>
struct unscaler : public forwarder<ParameterType>, public pimpl::no_mod_normalisation
{
    unscaler();
};

/** "control.locked_mod_unscaled": an unscaled dragger on its locked container. */
template <class ParameterType>
struct locked_mod_unscaled : public forwarder<ParameterType>, public pimpl::no_mod_normalisation
{
    locked_mod_unscaled();
};

/** "control.random": each "Value" change sends a new uniform number in
    [0, 1) from a generator seeded when the node is built. */
template <class ParameterType>
struct random : public mothernode, public pimpl::parameter_node_base<ParameterType>, public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = true;

    random() : pimpl::parameter_node_base<ParameterType>("random"), generator(core::RandomSource::create()) {}

    template <int P>
    void setParameter(double)
    {
        static_assert(P == 0, "random has one parameter");
        this->getParameter().call(generator.nextDouble());
    }

    void createParameters(ParameterDescriptionList& list);
    void initialise(NodeBase*) {}

    juce::Random generator;
};

/** "control.resetter": each "Value" change sends 0 and then 1, so that a
    gate-like target restarts. */
template <class ParameterType>
struct resetter : public mothernode, public pimpl::no_processing, public pimpl::parameter_node_base<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;

    resetter() : pimpl::parameter_node_base<ParameterType>("resetter") {}

    template <int P>
    void setParameter(double)
    {
        static_assert(P == 0, "resetter has one parameter");
        ++triggers;
        this->getParameter().call(0.0);
        this->getParameter().call(1.0);
    }

    void createParameters(ParameterDescriptionList& list);
    void initialise(NodeBase*) {}

    std::atomic<int> triggers{0};
};

/** "routing.public_mod": writes "Value" into the public modulation slot of
    the compiled node or nested network that hosts the network, taken from
    the voice handler at the first prepare. A value equal to the slot's
    changes nothing; before a host provides a slot "Value" does nothing. */
struct public_mod : public mothernode, public pimpl::no_parameter
{
    public_mod();

    void prepare(const PrepareSpecs& ps);

    template <int P>
    void setParameter(double v)
    {
        static_assert(P == 0, "public_mod has one parameter");
        setValue(v);
    }

    void setValue(double v);
    void createParameters(ParameterDescriptionList& list);

    PendingModulation* slot = nullptr;
};

/** "control.xy": "X" (0..1) goes to output 0 and "Y" (-1..1) to output 1,
    when those outputs exist; initialise gives the list its two outputs. */
template <class ParameterType>
struct xy : public pimpl::parameter_node_base<ParameterType>, public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = true;

    xy();
    ~xy() { masterReference.clear(); }

    void initialise(NodeBase* n);

    template <int P>
    void setParameter(double v)
    {
        static_assert(P == 0 || P == 1, "xy has two parameters");
        auto& outputs = this->getParameter();

        if (P < outputs.getNumParameters())
            outputs.call(P, v);
    }

    void createParameters(ParameterDescriptionList& list);

    // the pad editor holds the node weakly
    JUCE_DECLARE_WEAK_REFERENCEABLE(xy)
};

extern template struct forwarder<parameter::dynamic_base_holder>;
extern template struct normaliser<parameter::dynamic_base_holder>;
extern template struct locked_mod<parameter::dynamic_base_holder>;
extern template struct unscaler<parameter::dynamic_base_holder>;
extern template struct locked_mod_unscaled<parameter::dynamic_base_holder>;
extern template struct xy<parameter::dynamic_list>;
extern template struct random<parameter::dynamic_base_holder>;
extern template struct resetter<parameter::dynamic_base_holder>;

} // namespace control
} // namespace weavenet

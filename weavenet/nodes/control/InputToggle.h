/*
 * Switches between two stored values and sends the chosen one to the node's parameter target.
 * Everything runs through setParameter: parameter 0 makes the choice, while 1 and 2 store a value.
 * The choice and the values are relaxed atomics, so that the editor can read the choice while
 * parameters change.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{
namespace control
{

/** "control.input_toggle": sends "Value1" while "Input" is below 0.5, else
    "Value2", unchanged. "Input" sends on every call; a value parameter only
    while it is the selected one. */
template <class ParameterType>
struct input_toggle : public pimpl::parameter_node_base<ParameterType>,
                      public pimpl::no_mod_normalisation,
                      public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = false;

    input_toggle()
        : pimpl::parameter_node_base<ParameterType>("input_toggle"), pimpl::no_mod_normalisation("input_toggle",
                                                                                                 {"Value1", "Value2"})
    {
    }

    // Weak holders such as the editor see null from here on, before the members are destroyed.
    ~input_toggle() { masterReference.clear(); }

    template <int P>
    void setParameter(double v)
    {
        if constexpr (P == 0)
        {
            // The limit belongs to the second value: 0.49 selects Value1, 0.5 selects Value2.
            useFirst = v < 0.5;
            this->getParameter().call(useFirst ? value1 : value2);
        }
        else
        {
            (P == 1 ? value1 : value2) = v;

            // True for Value1 while useFirst is set and for Value2 while it is clear. With Value1
            // selected, a new Value2 of 0.7 is only stored; it goes out when Input next arrives at
            // 0.5 or more.
            if (useFirst.get() == (P == 1))
                this->getParameter().call(v);
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        // The callback numbers 0, 1 and 2 are the P values on which setParameter branches.
        N::add(list, "Input", {0.0, 1.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<input_toggle, 0>);
        N::add(list, "Value1", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<input_toggle, 1>);
        N::add(list, "Value2", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<input_toggle, 2>);
    }

    runa::RelaxedAtomic<bool> useFirst{false};
    runa::RelaxedAtomic<double> value1{0.0};
    runa::RelaxedAtomic<double> value2{0.0};

    // the editor holds the node weakly
    JUCE_DECLARE_WEAK_REFERENCEABLE(input_toggle)
};

} // namespace control
} // namespace weavenet

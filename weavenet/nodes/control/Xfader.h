/*
 * Spreads one input value over several outputs as fade gains. setParameter does all the work when
 * the value arrives: it records the value for observers, asks the fader for each output's gain and
 * sends it on. No audio processing is involved.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/control/Faders.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{
namespace control
{

/** "control.xfader": one fade value per output (at most nine) from "Value"
    by the curve "Mode" selects. A new crossfader starts with two outputs. */
template <class ParameterType, class FaderClass>
struct xfader : public pimpl::parameter_node_base<ParameterType>,
                public pimpl::templated_mode,
                public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = true;

    xfader() : pimpl::parameter_node_base<ParameterType>("xfader"), pimpl::templated_mode("xfader", "faders") {}

    // Clears the weak references first, so that holders see null before the members are destroyed.
    ~xfader() { masterReference.clear(); }

    void initialise(NodeBase* n)
    {
        pimpl::parameter_node_base<ParameterType>::initialise(n);
        fader.initialise(n);

        // No switch targets means a node without saved outputs; one that has them keeps its count.
        if (n != nullptr && n->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getNumChildren() == 0)
            n->setNodeProperty(PropertyIds::NumParameters, 2);
    }

    template <int P>
    void setParameter(double v)
    {
        const auto f = static_cast<float>(v);

        // The flag marks real changes only, but the outputs below are called even for a repeated
        // value. As lastValue starts at 0, a first value of 0 doesn't raise it.
        if (f != lastValue.get())
        {
            lastValue = f;
            changed = true;
        }

        auto& outputs = this->getParameter();
        const int n = outputs.getNumParameters();

        // The fader gets the full count n, while the loop stops at MaxOutputs.
        for (int i = 0; i < juce::jmin(n, FaderClass::MaxOutputs); ++i)
            outputs.call(i, fader.getFadeValue(i, n, v));
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<xfader, 0>);
    }

    runa::RelaxedAtomic<bool> changed{false};
    runa::RelaxedAtomic<float> lastValue{0.0f};
    FaderClass fader;

    JUCE_DECLARE_WEAK_REFERENCEABLE(xfader)
};

} // namespace control
} // namespace weavenet

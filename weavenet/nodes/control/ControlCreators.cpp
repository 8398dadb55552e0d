#include "weavenet/nodes/control/ControlCreators.h"

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/nodes/control/ClockBase.h"
#include "weavenet/nodes/control/Forwarder.h"
#include "weavenet/nodes/control/MultiParameter.h"
#include "weavenet/nodes/control/Timer.h"

namespace weavenet
{
namespace control
{

namespace control_creators_cpp
{

using Holder = parameter::dynamic_base_holder;
using C = NodeCreators;

/** The modulation drag source alone, at its size on screen. */
C::Editor dragSource(int w = 256, int h = 28)
{
    return [w, h](void*, runa::PooledUIUpdater* u) -> juce::Component*
    {
        auto* c = new ModulationSourceBaseComponent(u);
        c->setSize(w, h);
        return c;
    };
}

C::Editor noEditor()
{
    return [](void*, runa::PooledUIUpdater*) -> juce::Component* { return nullptr; };
}

template <class T>
C::Creator cable(C::Editor editor = dragSource())
{
    return [editor](DspNetwork* n, juce::ValueTree d) { return C::createCableNode<T>(n, d, editor); };
}

template <class T>
C::Creator mod(C::Editor editor)
{
    return [editor](DspNetwork* n, juce::ValueTree d) { return C::createModNode<T>(n, d, editor); };
}

template <class L>
NodeCreators multi(int w, int h)
{
    return {L::id, cable<multi_parameter<1, Holder, L>>(dragSource(w, h)),
            cable<multi_parameter<256, Holder, L>>(dragSource(w, h))};
}

template <template <int> class T>
NodeCreators clock(const char* name, C::Editor editor)
{
    return {name, mod<T<1>>(editor), mod<T<256>>(editor)};
}

} // namespace control_creators_cpp

std::vector<NodeCreators> ControlCreators::getAll()
{
    using namespace control_creators_cpp;
    using namespace multilogic;

    return {multi<bipolar>(256, 256),
            multi<blend>(256, 50),
            multi<intensity>(256, 256),
            multi<pma>(300, 120),
            multi<pma_unscaled>(300, 120),
            multi<minmax>(256, 128),
            multi<logic_op>(256, 60),
            multi<bang>(256, 28),
            multi<change>(256, 28),
            multi<delay_cable>(256, 28),
            {"normaliser", cable<normaliser<Holder>>(), {}},
            {"unscaler", cable<unscaler<Holder>>(), {}},
            {"locked_mod", cable<locked_mod<Holder>>(), {}},
            {"locked_mod_unscaled", cable<locked_mod_unscaled<Holder>>(), {}},
            {"timer", mod<timer<1, kolt_timer<1>>>(noEditor()), mod<timer<256, kolt_timer<256>>>(noEditor())},
            clock<tempo_sync>("tempo_sync", dragSource(200, 40)),
            clock<transport>("transport", dragSource(128, 32)),
            clock<ppq>("ppq", dragSource(128, 32))};
}

} // namespace control
} // namespace weavenet
